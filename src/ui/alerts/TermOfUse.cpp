/*
 * Builds an alert around a read-only text view and asks the server for the text as soon as it is
 * constructed. The alert can be shown before the answer arrives; the text is filled in through a
 * callback whenever it comes.
 */
#include "ui/alerts/TermOfUse.h"

#include <QPlainTextEdit>
#include <QPointer>

#include "data/net/ResourceHandler.h"
#include "ui/dialog/DialogGeometry.h"

namespace tavrel {

TermOfUse::TermOfUse(const QString& title, const QString& cancelButtonTitle, const QString& confirmButtonTitle)
    : TavrelAlert(title, QString(), cancelButtonTitle, {confirmButtonTitle}), termsText_(new QPlainTextEdit) {
    termsText_->setObjectName(QStringLiteral("termsText"));
    termsText_->setAccessibleName(QStringLiteral("Terms of service"));
    termsText_->setReadOnly(true);
    QFont font = dialoggeometry::inputFont();
    termsText_->setFont(font);
    termsText_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: white; color: #1a1a1a; border-radius: 5px; border: 1px solid #8a93a6; }"));
    setAccessory(termsText_, 230);
    setTag(kTag);
    // The user may dismiss the alert while the request is still running. The guarded pointer turns
    // null when the alert is deleted, and a late answer is then dropped instead of reaching a dead
    // object.
    QPointer<TermOfUse> self(this);
    ResourceComponent component;
    component.keep = std::make_shared<int>(0);
    component.setText = [self](const QString& text) {
        if (self) self->refreshText(text);
    };
    ResourceHandler::fetchResourceByPathWithoutCaching(QString::fromLatin1(kTermsPath), QStringLiteral("text"),
                                                       component);
}

void TermOfUse::refreshText(const QString& text) {
    termsText_->setPlainText(QString());
    termsText_->setPlainText(text);
}

}  // namespace tavrel
