#pragma once
// Plays the user's browser for tests: loads the authorisation page and
// follows its redirect to the loopback address, as a browser would after the
// user agreed. Header only; never opens a real browser.
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "platform/social/SocialBrowser.h"

namespace tavrel::fakes {

class RedirectFollowingBrowser : public SocialBrowser {
public:
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        if (!works) return false;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = net.get(request);
        QObject::connect(reply, &QNetworkReply::finished, [this, reply] {
            reply->deleteLater();
            const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
            if (!location.isValid()) return;
            redirectedTo = location;
            QNetworkReply* back = net.get(QNetworkRequest(location));
            QObject::connect(back, &QNetworkReply::finished, [this, back] {
                back->deleteLater();
                loopbackStatus = back->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                loopbackPage = back->readAll();
            });
        });
        return true;
    }

    QNetworkAccessManager net;
    bool works = true;
    QList<QUrl> opened;
    QUrl redirectedTo;
    int loopbackStatus = 0;
    QByteArray loopbackPage;
};

}  // namespace tavrel::fakes
