/*
 * Builds a modal text prompt as a hidden overlay and reports its closing to a delegate. Buttons,
 * Enter and Escape all end in one private method, which tells the delegate, records the text,
 * hides the overlay, gives the focus back and tells the delegate again. The overlay is a separate
 * widget that may be destroyed before the prompt, so a guarded pointer to it decides whether the
 * child widgets may still be touched. A prompt can be shown again after it has closed.
 */
#include "ui/shell/ShellPrompts.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

namespace {

// Enter in the text field sends the prompt; Shift+Enter keeps a new line.
class EnterSends : public QObject {
public:
    // The text field is the parent and so owns the filter.
    EnterSends(QObject* parent, std::function<void()> send) : QObject(parent), send_(std::move(send)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                send_();
                // Consumes the key, so the field does not also insert a line break.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> send_;
};

}  // namespace

ShellPrompt::ShellPrompt(ShellWindow* window, const PromptDescription& d, PromptAlertDelegate* delegate)
    : window_(window), delegate_(delegate), tag_(d.tag), clearTag_(d.clearButtonTag) {
    // Above the middle, clear of an on-screen keyboard.
    QWidget* overlay = nullptr;
    // The last argument gives twice as much room below as above: 300 spare pixels split into 100
    // above and 200 below.
    QFrame* panel = makeModalOverlay(window, QStringLiteral("prompt"), QStringLiteral("promptPanel"), &overlay, 2);
    overlay_ = overlay;
    overlay_->setWindowTitle(d.title);
    auto* column = new QVBoxLayout(panel);

    title_ = new QLabel(d.title, panel);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setWordWrap(true);
    column->addWidget(title_);
    // The message is only blank lines that make room for the text field.
    if (!d.message.trimmed().isEmpty()) {
        auto* message = new QLabel(d.message.trimmed(), panel);
        message->setWordWrap(true);
        column->addWidget(message);
    }

    text_ = new QPlainTextEdit(panel);
    text_->setObjectName(QStringLiteral("promptText"));
    text_->setProperty("tag", d.textViewTag);
    text_->setPlainText(d.text);
    QFont font = text_->font();
    // A size of 0 or less falls back to 16 pixels, as a missing frame height falls back to 100
    // below.
    font.setPixelSize(d.fontSize > 0 ? d.fontSize : 16);
    text_->setFont(font);
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); border-radius: %1px; }")
                             .arg(d.cornerRadius));
    text_->setFixedHeight(d.textViewFrame.height() > 0 ? d.textViewFrame.height() : 100);
    enterSends_ = new EnterSends(text_, [this] { dismiss(kOtherIndex); });
    text_->installEventFilter(enterSends_);
    column->addWidget(text_);

    auto* buttons = new QHBoxLayout;
    if (d.hasClearButton) {
        clear_ = new QPushButton(panel);
        clear_->setObjectName(QStringLiteral("promptClear"));
        clear_->setProperty("tag", d.clearButtonTag);
        clear_->setToolTip(QStringLiteral("Clear"));
        const QString image = d.clearButtonImage.isEmpty() ? QString() : DeploymentSettings::resourcePath(d.clearButtonImage);
        // A missing picture file falls back to the word, so the button is never blank.
        if (!image.isEmpty() && QFile::exists(image))
            clear_->setIcon(QIcon(image));
        else
            clear_->setText(QStringLiteral("Clear"));
        // A touch-down, as the delegate expects.
        QObject::connect(clear_, &QPushButton::pressed, overlay_, [this] { pressClear(); });
        buttons->addWidget(clear_);
    }
    buttons->addStretch(1);
    cancel_ = new QPushButton(d.cancelButtonTitle.isEmpty() ? QStringLiteral("Cancel") : d.cancelButtonTitle, panel);
    cancel_->setObjectName(QStringLiteral("promptCancel"));
    other_ = new QPushButton(d.otherButtonTitle, panel);
    other_->setObjectName(QStringLiteral("promptOther"));
    // Without a title the second button is hidden, but Enter still answers with its index.
    other_->setVisible(!d.otherButtonTitle.isEmpty());
    buttons->addWidget(cancel_);
    buttons->addWidget(other_);
    column->addLayout(buttons);
    // The overlay is the context object of these connections, so they end with it; the destructor
    // cuts them when the prompt goes first.
    QObject::connect(cancel_, &QPushButton::clicked, overlay_, [this] { dismiss(kCancelIndex); });
    QObject::connect(other_, &QPushButton::clicked, overlay_, [this] { dismiss(kOtherIndex); });
    // Works only while the focus is on the overlay or inside it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), overlay_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, overlay_, [this] { dismiss(kCancelIndex); });
    escape_ = escape;
}

// When the overlay has already gone, its children went with it and their plain pointers must not
// be used, so everything here depends on the guarded one.
ShellPrompt::~ShellPrompt() {
    // The prompt may go from inside its own button's signal: let Qt finish first.
    if (overlay_) {
        // Nothing may reach this object once it has gone.
        for (QObject* sender : {static_cast<QObject*>(cancel_), static_cast<QObject*>(other_),
                                static_cast<QObject*>(clear_), escape_})
            if (sender) QObject::disconnect(sender, nullptr, nullptr, nullptr);
        if (enterSends_) {
            text_->removeEventFilter(enterSends_);
            enterSends_->deleteLater();  // it may be the one calling
        }
        // Hidden at once, because deleteLater() acts only when control is back in the event loop.
        overlay_->hide();
        overlay_->deleteLater();
    }
}

// Asks whether the overlay itself was hidden, not whether it is visible on screen, so a prompt
// stays up while its window is not showing.
bool ShellPrompt::hasSuperview() const { return overlay_ && !overlay_->isHidden(); }

QString ShellPrompt::text() const { return text_ ? text_->toPlainText() : QString(); }

void ShellPrompt::setText(const QString& text) {
    if (text_) text_->setPlainText(text);
}

void ShellPrompt::becomeFirstResponder() {
    if (!hasSuperview()) return;
    text_->setFocus();
    // Typing carries on after any text the field already holds.
    text_->moveCursor(QTextCursor::End);
}

void ShellPrompt::resignFirstResponder() {
    if (text_ && text_->hasFocus()) text_->clearFocus();
}

void ShellPrompt::show() {
    // A second call while the prompt is up must not replace the remembered focus with the prompt's
    // own field.
    if (!overlay_ || hasSuperview()) return;
    dismissing_ = false;
    previousFocus_ = QApplication::focusWidget();
    // The window may have changed size since the overlay was built.
    if (window_) overlay_->setGeometry(window_->rect());
    overlay_->show();
    overlay_->raise();
}

// Any index but 0 counts as the other button: press(5) answers 1.
void ShellPrompt::press(int index) { dismiss(index == kCancelIndex ? kCancelIndex : kOtherIndex); }

// The field is not emptied here; the delegate is told which clear button was pressed and decides.
void ShellPrompt::pressClear() {
    if (clear_ && delegate_ && hasSuperview()) delegate_->cleanQuestionTextField(*this, clearTag_);
}

void ShellPrompt::dismiss(int index) {
    // One answer per showing (a double click or Enter after a click).
    if (!hasSuperview() || dismissing_) return;
    // Set before the delegate is called, so a press arriving during that call is ignored. It stays
    // set until show() resets it.
    dismissing_ = true;
    // The delegate may let go of the prompt while it is told.
    std::shared_ptr<ShellPrompt> keep = weak_from_this().lock();
    if (delegate_) delegate_->alertViewWillDismissWithButtonIndex(*this, index);
    // Read after the first delegate call, so text the delegate sets there is what gets recorded. "
    // hi " is recorded as "hi"; blank or cancelled text is not.
    const QString typed = text().trimmed();
    if (index != kCancelIndex && !typed.isEmpty()) Transcript::shared().add(Transcript::Speaker::User, typed);
    overlay_->hide();
    // The focus goes back before the second delegate call, so the delegate can still move it or
    // show the prompt again.
    if (previousFocus_ && !previousFocus_->isHidden()) previousFocus_->setFocus();
    previousFocus_ = nullptr;
    if (delegate_) delegate_->alertViewDidDismissWithButtonIndex(*this, index);
}

std::shared_ptr<PromptAlert> ShellPromptFactory::createPrompt(const PromptDescription& description,
                                                              PromptAlertDelegate* delegate) {
    // Shared ownership from the start is what lets a closing prompt keep itself alive while its
    // delegate lets go.
    return std::make_shared<ShellPrompt>(window_, description, delegate);
}

}  // namespace tavrel
