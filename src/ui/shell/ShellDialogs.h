#pragma once
#include <QPointer>
#include <QWidget>

#include "ui/shell/ShellWindow.h"
#include <memory>

#include "brain/core/BrainSeams.h"


class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrel {

// A modal box drawn over the whole window, so nothing beneath can be
// touched while it is up: a dimmed hidden overlay named `name`, and in it a
// panel named `panelName` (answered), `stretchBelow` times as much room below
// it as above. Without a window the overlay is a top-level dialog.
QFrame* makeModalOverlay(QWidget* window, const QString& name, const QString& panelName, QWidget** overlay,
                         int stretchBelow = 1);


// The shared spoken dialog as a small modal box over the window: title,
// message, an optional input line and up to two buttons. One with neither
// buttons nor input is a progress notice ("Loading ..."): it shows on the
// window's status line instead of blocking the window. A confirmation
// (dialog type 7) answers the coordinator with a confirmation command
// (index 1 yes, 0 no), as a spoken yes or no would; other dialogs tell
// their delegate which button closed them.
class ShellDialog : public DialogInterface {
public:
    static constexpr int kConfirmationType = 7;
    static constexpr int kAutoDismissMs = 5000;

    ShellDialog(ShellWindow* window, DialogDelegate* delegate);
    ~ShellDialog() override;

    // OptionsViewInterface
    bool isShown() const override;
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
    void setSpeakable(bool speakable) override { speakable_ = speakable; }
    void setEnableInput(bool enableInput) override;
    double timeSinceShown() const override { return shownAt_; }
    void hideDialogWithDismissClicked() override;
    QString inputText() const override;

    // A button press as the user would make it (0 the first button).
    void press(int index);
    QWidget* widget() const { return dialog_; }
    QString title() const;
    QString message() const;

private:
    void answer(int index);

    bool isProgress() const;

    QPointer<ShellWindow> window_;
    QPointer<QWidget> dialog_;
    bool progressShown_ = false;
    QPointer<QWidget> previousFocus_;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QLineEdit* input_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    DialogDelegate* delegate_ = nullptr;
    int dialogType_ = 0;
    QString spokenSentence_;
    bool autoDismiss_ = false;
    bool speakable_ = false;
    bool enableInput_ = false;
    double shownAt_ = 0;
    int showCount_ = 0;
};

// The question panel: a line on the window above the transcript.
class ShellOptionsView : public OptionsViewInterface {
public:
    explicit ShellOptionsView(ShellWindow* window) : window_(window) {}
    bool isShown() const override;
    void show() override;
    void hide() override;
    void setQuestionText(const QString& text) override { text_ = text; }

private:
    QPointer<ShellWindow> window_;
    QString text_;
    bool shown_ = false;
};

class ShellDialogFactory : public DialogFactory {
public:
    explicit ShellDialogFactory(ShellWindow* window) : window_(window) {}
    std::shared_ptr<DialogInterface> createDialog(const QString& title, const QString& message, DialogDelegate* delegate,
                                                  const QString& spokenSentence) override;
    std::shared_ptr<OptionsViewInterface> createOptionsView(const QString& question, DialogDelegate* delegate) override;

private:
    QPointer<ShellWindow> window_;
};

}  // namespace tavrel
