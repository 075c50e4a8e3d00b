#pragma once
#include <functional>

#include "ui/alerts/TavrelAlert.h"

class QPlainTextEdit;

namespace tavrel {

// The terms-of-service alert (tag 20100): the service's terms, fetched from
// the server, in a scrollable text view, with a cancel and a confirm
// button. It stays empty when the terms cannot be fetched; the buttons work
// all the same.
class TermOfUse : public TavrelAlert {
    Q_OBJECT
public:
    static constexpr int kTag = 20100;
    static constexpr const char* kTermsPath = "/resources/terms.txt";

    TermOfUse(const QString& title, const QString& cancelButtonTitle, const QString& confirmButtonTitle);

    QPlainTextEdit* termsText() const { return termsText_; }
    void refreshText(const QString& text);

private:
    QPlainTextEdit* termsText_;
};

}  // namespace tavrel
