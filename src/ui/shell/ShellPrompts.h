#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

#include "brain/questions/QuestionPorts.h"
#include "ui/shell/ShellWindow.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrel {

// A typed prompt (the question or the feedback box) drawn over the whole
// window, so nothing beneath can be touched while it is up: a title, a
// multi-line text field, an optional clear button and two buttons, the
// cancel button first (index 0) and the other one (index 1). Enter sends
// (Shift+Enter starts a new line), Escape cancels. Closing tells the
// delegate before and after the prompt has left the window.
class ShellPrompt : public PromptAlert, public std::enable_shared_from_this<ShellPrompt> {
public:
    static constexpr int kCancelIndex = 0;
    static constexpr int kOtherIndex = 1;

    ShellPrompt(ShellWindow* window, const PromptDescription& description, PromptAlertDelegate* delegate);
    ~ShellPrompt() override;

    // PromptAlert
    int tag() const override { return tag_; }
    int cancelButtonIndex() const override { return kCancelIndex; }
    bool hasSuperview() const override;
    QString text() const override;
    void setText(const QString& text) override;
    void becomeFirstResponder() override;
    void resignFirstResponder() override;
    void show() override;

    // A button press as the user would make it (0 cancel, 1 the other).
    void press(int index);
    void pressClear();
    QWidget* widget() const { return overlay_; }
    QPlainTextEdit* textField() const { return text_; }

private:
    void dismiss(int index);

    QPointer<ShellWindow> window_;
    QPointer<QWidget> overlay_;
    QPointer<QWidget> previousFocus_;
    QLabel* title_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* other_ = nullptr;
    QPushButton* clear_ = nullptr;
    QObject* escape_ = nullptr;
    QObject* enterSends_ = nullptr;
    PromptAlertDelegate* delegate_ = nullptr;
    int tag_ = 0;
    int clearTag_ = 0;
    bool dismissing_ = false;
};

class ShellPromptFactory : public PromptFactory {
public:
    explicit ShellPromptFactory(ShellWindow* window) : window_(window) {}
    std::shared_ptr<PromptAlert> createPrompt(const PromptDescription& description,
                                              PromptAlertDelegate* delegate) override;

private:
    QPointer<ShellWindow> window_;
};

}  // namespace tavrel
