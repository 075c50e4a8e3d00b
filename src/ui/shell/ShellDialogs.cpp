/*
 * Builds the shell's modal dialogs and its question view, and carries a dialog's answer back to
 * the delegate or to TavrelBrain. The factory fills in the texts; buttons, type and input have to
 * be set before show(), which picks the form by them. A dialog with nothing to press or type
 * becomes a status text in the window, any other a box over it. Clicks and keys meet in answer(),
 * which hides the box and then reports. The options view uses the window's question area instead
 * of a box.
 */
#include "ui/shell/ShellDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "brain/core/TavrelBrain.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/voice/VoiceWiring.h"
#include "ui/shell/ShellWindow.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

namespace {
double secondsNow() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }
}  // namespace

// Returns the panel to fill, and the overlay to show through the out parameter. With a window the
// overlay is its child; without one it is a top-level dialog that the caller must delete. The
// stretches split the free height as 1 to stretchBelow: with 400 pixels free, 1 centres the panel,
// and 3 leaves 100 above and 300 below.
QFrame* makeModalOverlay(QWidget* window, const QString& name, const QString& panelName, QWidget** overlay,
                         int stretchBelow) {
    auto* o = new QWidget(window, window ? Qt::Widget : Qt::Dialog);
    o->setObjectName(name);
    o->setAttribute(Qt::WA_StyledBackground);
    o->setStyleSheet(QStringLiteral("QWidget#%1 { background: rgba(0, 0, 0, 110); }"
                                    "QFrame#%2 { background: palette(window); border: 1px solid palette(mid);"
                                    " border-radius: 8px; }")
                         .arg(name, panelName));
    o->hide();
    auto* outer = new QVBoxLayout(o);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* panel = new QFrame(o);
    panel->setObjectName(panelName);
    outer->addStretch(1);
    outer->addWidget(panel);
    outer->addStretch(stretchBelow);
    *overlay = o;
    return panel;
}

ShellDialog::ShellDialog(ShellWindow* window, DialogDelegate* delegate) : window_(window), delegate_(delegate) {
    // The box itself in the middle.
    QWidget* overlay = nullptr;
    QFrame* panel = makeModalOverlay(window, QStringLiteral("sharedDialog"), QStringLiteral("dialogPanel"), &overlay);
    dialog_ = overlay;
    auto* column = new QVBoxLayout(panel);
    title_ = new QLabel(panel);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    message_ = new QLabel(panel);
    message_->setWordWrap(true);
    input_ = new QLineEdit(panel);
    input_->hide();
    column->addWidget(title_);
    column->addWidget(message_);
    column->addWidget(input_);
    auto* buttons = new QHBoxLayout;
    button1_ = new QPushButton(panel);
    button2_ = new QPushButton(panel);
    buttons->addStretch(1);
    buttons->addWidget(button1_);
    buttons->addWidget(button2_);
    column->addLayout(buttons);
    button1_->hide();
    button2_->hide();
    // The overlay is the context of these connections, so they end with it if the window deletes
    // it first.
    QObject::connect(button1_, &QPushButton::clicked, dialog_, [this] { answer(0); });
    QObject::connect(button2_, &QPushButton::clicked, dialog_, [this] { answer(1); });
    // Enter presses the focused button (the first one by default); Escape
    // answers as the last button (a confirmation's "No").
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The shortcut works only while the focus is inside the overlay, which is why show() moves
        // it there.
        auto* enter = new QShortcut(QKeySequence(key), dialog_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        QObject::connect(enter, &QShortcut::activated, dialog_, [this] {
            // Enter in the input field, or with the focus on neither button, counts as the first
            // button.
            if (input_->hasFocus() || button1_->hasFocus() || !button2_->hasFocus()) {
                if (!button1_->isHidden()) answer(0);
            } else {
                answer(1);
            }
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), dialog_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, dialog_, [this] {
        if (!button2_->isHidden())
            answer(1);
        else if (!button1_->isHidden())
            answer(0);
    });
}

// The pointer is null if the window has already deleted its child overlay, and deleting null does
// nothing.
ShellDialog::~ShellDialog() { delete dialog_.data(); }

bool ShellDialog::isShown() const { return progressShown_ || (dialog_ && !dialog_->isHidden()); }

// isHidden() reports a button's own setting even while the overlay is hidden, so this works before
// show(), when isVisible() would be false for both.
bool ShellDialog::isProgress() const { return button1_->isHidden() && button2_->isHidden() && !enableInput_; }

void ShellDialog::show() {
    if (!dialog_) return;
    shownAt_ = secondsNow();
    // Numbers this showing for the auto-dismiss timer below. If showing 2 begins before the timer
    // of showing 1 fires, that timer finds showCount_ at 2 and leaves the newer one alone.
    const int showing = ++showCount_;
    // A progress message ends here: it is not added to the transcript, spoken or dismissed by the
    // timer.
    if (isProgress()) {
        dialog_->hide();
        progressShown_ = true;
        if (window_) window_->setListStatus(message_->text());
        return;
    }
    progressShown_ = false;
    Transcript::shared().add(Transcript::Speaker::Note,
                             title_->text().isEmpty() ? message_->text()
                                                      : title_->text() + QStringLiteral(": ") + message_->text());
    dialog_->setWindowTitle(title_->text().isEmpty() ? QStringLiteral("Tavrel") : title_->text());
    if (window_) dialog_->setGeometry(window_->rect());
    // Remembered only if the box was hidden: on a second show() the focus may be on the box's own
    // button, and hide() could not give it back to the earlier widget.
    if (dialog_->isHidden()) previousFocus_ = QApplication::focusWidget();
    dialog_->show();
    dialog_->raise();
    (!button1_->isHidden() ? static_cast<QWidget*>(button1_) : dialog_.data())->setFocus();
    if (speakable_) {
        const QString sentence = spokenSentence_.isEmpty() ? message_->text() : spokenSentence_;
        if (auto* vic = TavrelBrain::getVIC()) vic->readInterruptedSentence(sentence, nullptr, false, false);
    }
    if (autoDismiss_) {
        QTimer::singleShot(kAutoDismissMs, dialog_, [this, showing] {
            // The timer only hides; the delegate gets no answer.
            if (showing == showCount_ && isShown()) hide();
        });
    }
}

void ShellDialog::hide() {
    if (progressShown_) {
        progressShown_ = false;
        if (window_) window_->setListStatus(QString());
    }
    if (dialog_ && !dialog_->isHidden()) {
        dialog_->hide();
        // Typing goes on where it was.
        if (previousFocus_ && !previousFocus_->isHidden()) previousFocus_->setFocus();
        previousFocus_ = nullptr;
    }
}

void ShellDialog::setButton1Text(const QString& text) {
    button1_->setText(text);
    // A null text takes the button away, while an empty one keeps a blank button.
    button1_->setVisible(!text.isNull());
}

void ShellDialog::setButton2Text(const QString& text) {
    button2_->setText(text);
    button2_->setVisible(!text.isNull());
}

void ShellDialog::setMessage(const QString& message) { message_->setText(message); }
void ShellDialog::setTitle(const QString& title) { title_->setText(title); }

void ShellDialog::setEnableInput(bool enableInput) {
    enableInput_ = enableInput;
    // Switching the input either way drops the text of an earlier question.
    input_->clear();
    input_->setVisible(enableInput);
}

void ShellDialog::hideDialogWithDismissClicked() {
    if (!isShown()) return;
    // Dismissing a confirmation counts as "no"; other types report index 0 to the delegate.
    if (dialogType_ == kConfirmationType) {
        answer(1);
        return;
    }
    hide();
    if (delegate_) delegate_->didDismissDialogWithIndex(0);
}

QString ShellDialog::inputText() const { return enableInput_ ? input_->text() : QString(); }

void ShellDialog::press(int index) { answer(index); }

QString ShellDialog::title() const { return title_->text(); }
QString ShellDialog::message() const { return message_->text(); }

void ShellDialog::answer(int index) {
    if (!dialog_) return;
    // The box goes away before the answer is reported, so a handler may show this dialog again
    // without having it hidden afterwards.
    hide();
    // A confirmation is answered to the brain as a voice command, not to the delegate. Button 0
    // sends "yes" with 1, button 1 sends "no" with 0.
    if (dialogType_ == kConfirmationType) {
        // Index 1 is yes, 0 no: the first button says "Yes".
        const bool yes = index == 0;
        Transcript::shared().add(Transcript::Speaker::User, yes ? QStringLiteral("yes") : QStringLiteral("no"));
        TavrelBrainPort().respondToVoiceCommand(yes ? QStringLiteral("yes") : QStringLiteral("no"),
                                                yes ? QStringLiteral("yes") : QStringLiteral("no"), yes ? 1 : 0, 7,
                                                0.99f, 100.0f);
        return;
    }
    if (delegate_) delegate_->didDismissDialogWithIndex(index);
}

bool ShellOptionsView::isShown() const { return shown_; }

void ShellOptionsView::show() {
    shown_ = true;
    // The question stands in the window, so shown_ is this view's own record of whether it is up.
    if (window_) window_->setQuestion(text_, true);
    Transcript::shared().add(Transcript::Speaker::Note, text_);
}

void ShellOptionsView::hide() {
    shown_ = false;
    if (window_) window_->setQuestion(QString(), false);
}

std::shared_ptr<DialogInterface> ShellDialogFactory::createDialog(const QString& title, const QString& message,
                                                                  DialogDelegate* delegate,
                                                                  const QString& spokenSentence) {
    auto dialog = std::make_shared<ShellDialog>(window_, delegate);
    dialog->setTitle(title);
    dialog->setMessage(message);
    dialog->setSpokenSentence(spokenSentence);
    return dialog;
}

std::shared_ptr<OptionsViewInterface> ShellDialogFactory::createOptionsView(const QString& question,
                                                                            DialogDelegate* /*delegate*/) {
    auto view = std::make_shared<ShellOptionsView>(window_);
    view->setQuestionText(question);
    return view;
}

}  // namespace tavrel
