/*
 * Runs a dialog from one showing to the next. show() puts the panel on the window, lays out the
 * message, buttons and answer field, and then either has the message read aloud or starts a timed
 * hide. The voice controller reports back through the sentence callbacks, which close the dialog
 * or speak again after a delay. A button press closes the panel, answers the coordinator if this
 * is a confirmation, and tells the delegate last. Delayed work checks isShown_ and presentation_
 * before acting, and messageHeight_, measured in setMessage(), is the base from which the box,
 * button strip and field are placed.
 */
#include "ui/dialog/Dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/language/SentenceGenerator.h"
#include "core/Log.h"
#include "data/session/TavrelSession.h"
#include "ui/dialog/DialogGeometry.h"
#include "ui/dialog/DialogLook.h"
#include "ui/dialog/Stacking.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace geo = dialoggeometry;

namespace {
// One value for the whole process, read by later() when a delay starts: at 0.5 the 5000 ms hide
// comes after 2500 ms, and timers already running keep their time.
double gDelayScale = 1.0;
}

void Dialog::setDelayScale(double scale) { gDelayScale = scale < 0 ? 0 : scale; }

// Any text without a "#" counts as the tag's name, in either case. With the name "Ann", "Hi
// ###NAME###!" becomes "Hi Ann!", while "######" has nothing between its marks and stays as it is.
QString fillNameTags(const QString& sentence, const QString& userName) {
    static const QRegularExpression tag(QStringLiteral("###[^#]+###"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    // End of the last tag copied, so each turn adds only the plain text between two tags.
    qsizetype from = 0;
    for (auto it = tag.globalMatch(sentence); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sentence).mid(from, m.capturedStart() - from);
        out += userName;  // appended as it is: "$1" or "\\" in a name stay
        from = m.capturedEnd();
    }
    // The rest after the last tag, or the whole sentence when no tag matched.
    out += QStringView(sentence).mid(from);
    return out;
}

Dialog::Dialog(std::function<QWidget*()> window, std::function<double()> now, const QString& title,
               const QString& message, DialogDelegate* delegate, const QString& spokenSentence)
    : window_(std::move(window)), now_(std::move(now)),
      panel_(new OptionsPanel(overlaytag::kDialog, PanelBox::Look::Framed)), delegate_(delegate) {
    PanelBox* box = panel_->box();
    titleLabel_ = new QLabel(box);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setGeometry(geo::dialogTitleFrame().toRect());
    titleLabel_->setFont(geo::titleFont());
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setWordWrap(true);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    titleLabel_->setText(QStringLiteral("Title"));
    titleLabel_->stackUnder(panel_->questionLabel());
    panel_->questionLabel()->setGeometry(QRectF(10, 40, 240, 240).toRect());
    panel_->questionLabel()->setAccessibleName(QStringLiteral("Message"));

    buttonsView_ = new QWidget(box);
    buttonsView_->setObjectName(QStringLiteral("buttonsView"));
    button1_ = makeDialogButton(buttonsView_, 1);
    button2_ = makeDialogButton(buttonsView_, 2);
    for (QPushButton* b : {button1_, button2_}) {
        // With the panel as context object the connection ends when the panel is destroyed, even
        // if its parent window does that before the dialog goes.
        QObject::connect(b, &QPushButton::clicked, panel_, [this, b] {
            const int tag = b->property("tavrelTag").toInt();
            logDebug("Dialog", QStringLiteral("-----> %1").arg(tag));
            clickButtonAtIndex(tag);
        });
    }

    inputField_ = new QPlainTextEdit(box);
    inputField_->setObjectName(QStringLiteral("inputField"));
    inputField_->setAccessibleName(QStringLiteral("Your answer"));
    inputField_->setGeometry(QRectF(10, 40, 240, geo::kInputHeight).toRect());
    inputField_->setFont(geo::inputFont());
    inputField_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: white; color: #1a1a1a; border-radius: 5px; border: 1px solid #8a93a6;"
        " padding: 2px 30px 2px 4px; }"));
    inputField_->hide();
    clearButton_ = makeClearButton(box);
    // The clear button acts as soon as it is touched.
    QObject::connect(clearButton_, &QPushButton::pressed, panel_, [this] { cleanTextField(); });
    clearButton_->hide();

    // A touch on the panel away from the field puts the keyboard down.
    panel_->setTouchHandler([this] {
        if (enableInput_ && inputField_->hasFocus()) inputField_->clearFocus();
    });

    // Has to follow the creation of the widgets: setMessage() asks whether the field is visible
    // and places the label, the box and the button strip.
    setMessage(message);
    setTitle(title);
    setSpokenSentence(spokenSentence);
}

Dialog::~Dialog() {
    // The watch calls back into this dialog, so it is stopped before the panel goes. The pointer
    // is null if the window has already deleted the panel as its child, and deleting null does
    // nothing.
    keyboard_.stop();
    delete panel_.data();
}

// An empty text means there is no such button. The text only reaches the layout in
// layoutButtons(), so set it before show().
void Dialog::setButton1Text(const QString& text) {
    button1Text_ = text;
    button1_->setText(text);
    button1_->setAccessibleName(text);
}

void Dialog::setButton2Text(const QString& text) {
    button2Text_ = text;
    button2_->setText(text);
    button2_->setAccessibleName(text);
}

void Dialog::setTitle(const QString& title) {
    title_ = title;
    titleLabel_->setText(kit::breakableText(title, geo::titleFont(), int(geo::kLabelWidth)));
}

// Keeps the message as given in message_ but measures the text with its added break points, since
// that is what the label wraps. The box and the button strip are moved at once, so the message can
// also change while the dialog is up.
void Dialog::setMessage(const QString& message) {
    message_ = message;
    QLabel* label = panel_->questionLabel();
    // A long address or word wraps inside the box instead of running past its edges.
    const QString shown = kit::breakableText(message, geo::titleFont(), int(geo::kLabelWidth));
    label->setText(shown);
    label->setFont(geo::titleFont());
    messageHeight_ = geo::messageHeight(shown);
    label->setGeometry(geo::dialogMessageFrame(messageHeight_).toRect());
    label->raise();
    // Visibility relative to the box tells whether the field belongs to the layout, even while the
    // panel itself is hidden.
    const bool withInput = inputField_->isVisibleTo(panel_->box());
    panel_->box()->setGeometry(boxFrame(withInput));
    buttonsView_->setGeometry(geo::dialogButtonsFrame(messageHeight_, withInput).toRect());
}

QRect Dialog::boxFrame(bool withInput) const {
    return geo::boxAboveKeyboard(geo::dialogBoxFrame(panel_->size(), messageHeight_, withInput), panel_->size(),
                                 keyboardUp())
        .toRect();
}

void Dialog::show() {
    // Where the keyboard was goes back to it when the dialog closes (the
    // password field after a failed sign-in), not to the window's first field.
    if (QWidget* focus = QApplication::focusWidget(); focus && !(panel_ && panel_->isAncestorOf(focus)))
        focusBefore_ = focus;
    QWidget* window = panelTargetWindow(window_ ? window_() : nullptr);
    if (window) panel_->showOn(window);
    // A wait (a message nobody answers or hears: "Loading ...") keeps the
    // rest of the screen beneath it, but not the way out: back, home,
    // logout and the sound bar stay usable, and leaving stops the wait.
    panel_->setLetsLiveWidgetsThrough(isWaitMessage());
    isShown_ = true;
    ++presentation_;
    timeSinceShown_ = now_ ? now_() : 0;

    QString shown = message_;
    // The text on screen follows the spoken sentence when that can be formatted; a null result
    // leaves the message as set. setMessage() below stores the choice, so message() returns the
    // shown text from then on.
    if (!spokenSentence_.isEmpty()) {
        const QString formatted = SentenceGenerator::getFormattedSentence(spokenSentence_);
        if (!formatted.isNull()) shown = SentenceGenerator::getPlainText(formatted);
    }
    // The field is hidden first so that setMessage() measures a box without it; placeInput()
    // brings it back if this showing needs it.
    inputField_->hide();
    clearButton_->hide();
    setMessage(shown);
    // Filled at each showing, so the name is that of the user signed in now and not when the
    // sentence was set.
    spokenMessage_ = fillNameTags(spokenSentence_, TavrelSession::getUsername());
    layoutButtons();
    placeInput();

    // A spoken dialog starts no timer here: its hide is set off by sentenceFinishedReading().
    if (isSpeakable_)
        speakMessage();
    else if (autoDismiss_)
        later(kHideWithoutSpeechMs, &Dialog::hide);
    if (!enableInput_) panel_->setFocus();
}

void Dialog::layoutButtons() {
    button1_->setVisible(true);
    button2_->setVisible(true);
    // A missing width takes the button out of the row, and the one that is left is centred alone.
    const bool has1 = !button1Text_.isEmpty(), has2 = !button2Text_.isEmpty();
    const auto frames = geo::dialogButtonFrames(
        buttonsView_->size(), has1 ? std::optional(geo::buttonWidthForTitle(button1Text_)) : std::nullopt,
        has2 ? std::optional(geo::buttonWidthForTitle(button2Text_)) : std::nullopt);
    if (frames.first) button1_->setGeometry(frames.first->toRect());
    if (frames.second) button2_->setGeometry(frames.second->toRect());
    button1_->setVisible(bool(frames.first));
    button2_->setVisible(bool(frames.second));
}

void Dialog::placeInput() {
    // Both are needed: a dialog of another type shows no field even with input enabled.
    // inputText() applies the same test.
    const bool withInput = enableInput_ && dialogType_ == kConfirmationType;
    inputField_->setVisible(withInput);
    clearButton_->setVisible(withInput);
    if (withInput) {
        inputField_->setGeometry(geo::dialogInputFrame(messageHeight_).toRect());
        clearButton_->setGeometry(geo::dialogClearButtonFrame(messageHeight_).toRect());
        clearButton_->raise();
    }
    panel_->box()->setGeometry(boxFrame(withInput));
    // The strip gets its size before layoutButtons(), which centres the buttons within it.
    buttonsView_->setGeometry(geo::dialogButtonsFrame(messageHeight_, withInput).toRect());
    layoutButtons();
    if (withInput) {
        // Each question starts with an empty answer, never the one given before.
        cleanTextField();
        // The watch runs before the field takes the focus, so that this focus change falls within
        // it.
        keyboard_.start(panel_);
        inputField_->setFocus();
    } else {
        keyboard_.stop();
    }
}

void Dialog::keyboardDidShow() { fitToKeyboard(true); }
void Dialog::keyboardWillHide() { fitToKeyboard(false); }

// The argument is not used: boxFrame() asks the watch itself whether the keyboard is up. A panel
// that has no parent yet has no screen to fit.
void Dialog::fitToKeyboard(bool) {
    QWidget* screen = panel_ ? panel_->parentWidget() : nullptr;
    if (!screen) return;
    // The dim stays over the whole window; only the box moves.
    panel_->setGeometry(screen->rect());
    const bool withInput = inputField_->isVisibleTo(panel_->box());
    kit::animate(panel_->box(), "geometry", boxFrame(withInput), geo::kKeyboardAnimationMs);
}

void Dialog::speakMessage() {
    // Checked again here because a retry arrives through later(), after the settings may have
    // changed.
    if (!isSpeakable_ || !isShown_) return;
    if (VoiceInteractionControllerInterface* vic = TavrelBrain::getVIC())
        vic->readUnInterruptedSentence(spokenMessage_, this, 1, false, false);
}

void Dialog::later(int ms, void (Dialog::*action)()) {
    // The number is copied now and compared when the timer fires. A hide set in showing 3 finds 4
    // after the dialog was shown again and does nothing. The panel as context drops the timer when
    // it is destroyed.
    const int presentation = presentation_;
    QTimer::singleShot(int(ms * gDelayScale), panel_, [this, presentation, action] {
        // Work of an earlier showing leaves a later one alone.
        if (presentation != presentation_ || !isShown_) return;
        (this->*action)();
    });
}

void Dialog::hide() {
    if (enableInput_) inputField_->clearFocus();
    keyboard_.stop();
    QWidget* focus = QApplication::focusWidget();
    // Taken before the panel is hidden, as hiding moves the focus. No focus at all counts as ours,
    // because clearing the field above leaves that state. If the user has moved to a widget
    // outside the panel, the focus stays there.
    const bool hadFocus = !focus || (panel_ && (focus == panel_ || panel_->isAncestorOf(focus)));
    if (panel_) {
        // A slide still running must not move the next showing.
        kit::stopAnimation(panel_->box(), "geometry");
        panel_->hidePanel();
    }
    isShown_ = false;
    if (hadFocus && focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    focusBefore_ = nullptr;
}

void Dialog::clickButtonAtIndex(int index) {
    // Closing comes first: with isShown_ false, an interruption reported for the sentence cut
    // short below starts no retry, and a delegate that shows the dialog again does not have it
    // closed afterwards.
    hide();
    if (isSpeakable_) {
        // Cuts the dialog's own sentence short.
        if (VoiceInteractionControllerInterface* vic = TavrelBrain::getVIC())
            vic->readUnInterruptedSentence(QStringLiteral("."), nullptr, 2, false, false);
    }
    if (dialogType_ == kConfirmationType) {
        // Any index other than 1 is a "no".
        const bool yes = index == 1;
        auto command = VoiceCommand::synthetic(yes ? QStringLiteral("yes") : QStringLiteral("no"),
                                               yes ? QStringLiteral("yes") : QStringLiteral("no"), yes ? 1 : 0,
                                               kConfirmationType);
        TavrelBrain::respondToStimulus(*AcousticStimulus::initWithStimulusData(command, 0));
    }
    // Told for every dialog type. The typed answer can still be read with inputText(), since
    // hide() leaves the field's text and only the next showing with input empties it.
    if (delegate_) delegate_->didDismissDialogWithIndex(index);
}

// Dismissing a confirmation counts as its second button, "no"; other dialogs report their first.
void Dialog::hideDialogWithDismissClicked() { clickButtonAtIndex(dialogType_ == kConfirmationType ? 2 : 1); }

QString Dialog::inputText() const {
    if (!(enableInput_ && dialogType_ == kConfirmationType)) return QString();
    return inputField_->toPlainText();
}

void Dialog::cleanTextField() { inputField_->setPlainText(QString()); }

void Dialog::sentenceFinishedReading() {
    if (!autoDismiss_) return;
    // Read where nobody hears it: going by itself would leave the user a
    // message on screen for a second. One with a button waits for it.
    const bool heard = !speechHeard_ || speechHeard_();
    if (!heard && (!button1Text_.isEmpty() || !button2Text_.isEmpty())) return;
    later(kHideAfterReadingMs, &Dialog::hide);
}

bool Dialog::sentenceDropped() {
    // A dropped sentence without buttons is treated as read, so an auto-dismissing message does
    // not stay up for good. With a button the dialog waits for the press.
    if (isSpeakable_ && button1Text_.isEmpty() && button2Text_.isEmpty()) sentenceFinishedReading();
    return true;
}

bool Dialog::sentenceRejected() {
    // Starts the sentence over after 50 ms, and again after each further refusal, until it is
    // taken or the dialog is hidden.
    if (isSpeakable_ && isShown_) later(kSpeechRetryMs, &Dialog::speakMessage);
    return true;
}

bool Dialog::sentenceInterupted() { return sentenceRejected(); }

}  // namespace tavrel
