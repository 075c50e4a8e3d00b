/*
 * Builds the typed prompt by putting a text view, and on request a clear button, into an alert
 * box, and passes that alert's events on to a delegate. The alert is a widget of its own, held
 * through a guarded pointer, so most calls check that it still exists. Its callbacks point back at
 * the prompt, which is why the destructor cuts them first.
 */
#include "ui/alerts/TavrelPrompt.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/dialog/DialogGeometry.h"
#include "ui/dialog/DialogLook.h"

namespace tavrel {

TavrelPrompt::TavrelPrompt(const PromptDescription& d, PromptAlertDelegate* delegate)
    : alert_(new TavrelAlert(d.title, QString(), d.cancelButtonTitle,
                             d.otherButtonTitle.isNull() ? QStringList() : QStringList{d.otherButtonTitle})),
      delegate_(delegate), tag_(d.tag) {
    alert_->setTag(d.tag);
    auto* holder = new QWidget;
    textView_ = new QPlainTextEdit(holder);
    textView_->setObjectName(QStringLiteral("promptText"));
    textView_->setAccessibleName(d.title);
    textView_->setProperty("tavrelTag", d.textViewTag);
    QFont font = dialoggeometry::inputFont();
    // A size of zero or less falls back to 16 pixels.
    font.setPixelSize(d.fontSize > 0 ? d.fontSize : 16);
    textView_->setFont(font);
    textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: #1a1a1a; border-radius: %1px;"
                                            " border: 1px solid #8a93a6; padding-right: %2px; }")
                                 .arg(d.cornerRadius)
                                 .arg(d.hasClearButton ? 28 : 2));
    textView_->setPlainText(d.text);
    if (d.selectText) textView_->selectAll();
    // Only the height of the asked-for frame counts: a frame 300 wide and 0 high gives a box of
    // 252 by 90.
    const int height = d.textViewFrame.height() > 0 ? d.textViewFrame.height() : 90;
    holder->resize(252, height);
    textView_->setGeometry(0, 0, 252, height);
    if (d.hasClearButton) {
        clearButton_ = makeClearButton(holder);
        clearButton_->setProperty("tavrelTag", d.clearButtonTag);
        // The bottom right corner: at a height of 90 the button starts at 222, 60.
        clearButton_->setGeometry(252 - 30, height - 30, 30, 30);
        // The alert is the context object, so the connection ends with it. The tag is copied
        // because the description is only a reference and need not outlive the constructor.
        QObject::connect(clearButton_, &QPushButton::pressed, alert_, [this, tag = d.clearButtonTag] {
            if (delegate_) delegate_->cleanQuestionTextField(*this, tag);
        });
    }
    alert_->setAccessory(holder, height);
    // Both callbacks capture the bare prompt pointer, so they must not outlast it.
    alert_->willDismiss = [this](int index) {
        if (delegate_) delegate_->alertViewWillDismissWithButtonIndex(*this, index);
    };
    alert_->didDismiss = [this](int index) {
        if (delegate_) delegate_->alertViewDidDismissWithButtonIndex(*this, index);
    };
}

TavrelPrompt::~TavrelPrompt() {
    if (!alert_) return;
    // It may be telling its delegate right now.
    alert_->willDismiss = nullptr;
    alert_->didDismiss = nullptr;
    alert_->hide();
    // Deletion waits for the event loop, since one of the alert's own functions may still be
    // running further up the stack.
    alert_->deleteLater();
}

// Without an alert this answers 0, whereas a live alert that has no cancel button answers -1.
int TavrelPrompt::cancelButtonIndex() const { return alert_ ? alert_->cancelButtonIndex() : 0; }
bool TavrelPrompt::hasSuperview() const { return alert_ && alert_->isVisible(); }
QString TavrelPrompt::text() const { return textView_ ? textView_->toPlainText() : QString(); }
void TavrelPrompt::setText(const QString& text) {
    if (textView_) textView_->setPlainText(text);
}
void TavrelPrompt::becomeFirstResponder() {
    if (textView_) textView_->setFocus();
}
void TavrelPrompt::resignFirstResponder() {
    if (textView_) textView_->clearFocus();
}
void TavrelPrompt::show() {
    if (alert_) alert_->show();
}

std::shared_ptr<PromptAlert> TavrelPromptFactory::createPrompt(const PromptDescription& description,
                                                               PromptAlertDelegate* delegate) {
    return std::make_shared<TavrelPrompt>(description, delegate);
}

}  // namespace tavrel
