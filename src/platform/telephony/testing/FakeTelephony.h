#pragma once
#include <QStringList>

#include "platform/telephony/Telephony.h"

namespace tavrel::fakes {

// Records every address it is asked to open.
class FakeUrlOpener : public UrlOpener {
public:
    bool accept = true;
    QStringList opened;
    bool openUrl(const QUrl& url) override {
        opened.append(url.toString());
        return accept;
    }
};

class FakeTelephony : public Telephony {
public:
    QString carrier = QStringLiteral("Tavrel Mobile");
    bool accept = true;
    QStringList opened;  // the addresses, as text
    QString carrierName() override { return carrier; }
    bool openURL(const QUrl& url) override {
        opened.append(url.toString());
        return accept;
    }
};

}  // namespace tavrel::fakes
