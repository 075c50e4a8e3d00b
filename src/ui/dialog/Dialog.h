#pragma once
#include <QPointer>
#include <QString>
#include <functional>

#include "brain/core/BrainSeams.h"
#include "brain/core/VoiceListeners.h"
#include "ui/dialog/KeyboardWatch.h"
#include "ui/dialog/OptionsView.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrel {

// The shared spoken dialog (tag 333): a title, a message, up to two buttons
// and, on a confirmation, a text field. It speaks its message through the
// voice controller, may hide itself after reading, and a confirmation
// answers the coordinator with the same "yes" or "no" a spoken answer
// would give. Each showing is numbered: delayed work of an earlier showing
// (a hide after reading, a retry of the speech) does nothing to a later one.
class Dialog : public DialogInterface, public SentencePromptListener {
public:
    static constexpr int kConfirmationType = 7;
    static constexpr int kHideAfterReadingMs = 1000;
    static constexpr int kHideWithoutSpeechMs = 5000;
    static constexpr int kSpeechRetryMs = 50;

    // `window` answers the application's first window; `now` the time in
    // seconds since 1970.
    Dialog(std::function<QWidget*()> window, std::function<double()> now, const QString& title,
           const QString& message, DialogDelegate* delegate, const QString& spokenSentence);
    ~Dialog() override;

    // OptionsViewInterface
    bool isShown() const override { return isShown_; }
    void show() override;
    void hide() override;
    void setQuestionText(const QString& text) override { setMessage(text); }

    // DialogInterface
    void setButton1Text(const QString& text) override;
    void setButton2Text(const QString& text) override;
    void setDialogType(int dialogType) override { dialogType_ = dialogType; }
    void setMessage(const QString& message) override;
    void setTitle(const QString& title) override;
    void setSpokenSentence(const QString& sentence) override { spokenSentence_ = sentence; }
    void setAutoDismiss(bool autoDismiss) override { autoDismiss_ = autoDismiss; }
    void setSpeakable(bool speakable) override { isSpeakable_ = speakable; }
    void setEnableInput(bool enableInput) override { enableInput_ = enableInput; }
    double timeSinceShown() const override { return timeSinceShown_; }
    void hideDialogWithDismissClicked() override;
    QString inputText() const override;

    // SentencePromptListener
    void sentenceFinishedReading() override;
    bool sentenceDropped() override;
    bool sentenceRejected() override;
    bool sentenceInterupted() override;

    // Whether a message read aloud is heard (there is a speaker); unset: it
    // is. One that nobody heard and that has a button to answer stays until
    // it is answered.
    void setSpeechHeard(std::function<bool()> heard) { speechHeard_ = std::move(heard); }

    // Scales the delayed hides and retries (tests set 0: at the next turn
    // of the event loop).
    static void setDelayScale(double scale);

    // A button press: 1 the first button, 2 the second.
    void clickButtonAtIndex(int index);
    void cleanTextField();
    // The input field took or gave up the keyboard: the box moves up into
    // what the keyboard leaves free (never past the window's top) or back to
    // the middle; the panel keeps dimming the whole window.
    void keyboardDidShow();
    void keyboardWillHide();
    bool keyboardUp() const { return keyboard_.keyboardUp(); }
    void setTimeSinceShown(double t) { timeSinceShown_ = t; }

    // No button, no input and not spoken: a message that only says what is
    // being waited for.
    bool isWaitMessage() const {
        return !isSpeakable_ && button1Text_.isEmpty() && button2Text_.isEmpty() && !enableInput_;
    }
    QString message() const { return message_; }
    QString title() const { return title_; }
    QString spokenMessage() const { return spokenMessage_; }
    int presentation() const { return presentation_; }
    OptionsPanel* panel() const { return panel_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QWidget* buttonsView() const { return buttonsView_; }
    QPushButton* button1() const { return button1_; }
    QPushButton* button2() const { return button2_; }
    QPlainTextEdit* inputField() const { return inputField_; }
    QPushButton* clearButton() const { return clearButton_; }

private:
    void layoutButtons();
    void placeInput();
    void fitToKeyboard(bool up);
    // The box for the message laid out now, lifted above the keyboard while it is up.
    QRect boxFrame(bool withInput) const;
    void speakMessage();
    void later(int ms, void (Dialog::*action)());
    double labelHeight() const { return messageHeight_; }

    std::function<QWidget*()> window_;
    std::function<double()> now_;
    std::function<bool()> speechHeard_;
    QPointer<OptionsPanel> panel_;
    QPointer<QWidget> focusBefore_;  // given back when the dialog closes
    QLabel* titleLabel_ = nullptr;
    QWidget* buttonsView_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPlainTextEdit* inputField_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    DialogDelegate* delegate_ = nullptr;

    QString message_;
    QString title_;
    QString button1Text_;
    QString button2Text_;
    QString spokenSentence_;
    QString spokenMessage_;
    bool isSpeakable_ = false;
    bool autoDismiss_ = false;
    bool enableInput_ = false;
    bool isShown_ = false;
    int dialogType_ = 0;
    double timeSinceShown_ = 0;
    double messageHeight_ = 240;
    int presentation_ = 0;
    KeyboardWatch keyboard_{[this] { keyboardDidShow(); }, [this] { keyboardWillHide(); }};
};

// The user's name in place of every "###NAME###" tag, taken literally.
QString fillNameTags(const QString& sentence, const QString& userName);

}  // namespace tavrel
