#pragma once
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavrel {

// The keyboard as a desktop has it: it "shows" when an editable widget inside
// `root` takes the focus and "hides" when the focus leaves every such widget.
// Each is reported once per change, however the focus moves between fields.
class KeyboardWatch {
public:
    KeyboardWatch(std::function<void()> didShow, std::function<void()> willHide)
        : didShow_(std::move(didShow)), willHide_(std::move(willHide)) {}
    ~KeyboardWatch() { stop(); }
    KeyboardWatch(const KeyboardWatch&) = delete;
    KeyboardWatch& operator=(const KeyboardWatch&) = delete;

    void start(QWidget* root);
    // Ends the watching; a keyboard still up counts as gone, silently.
    void stop();
    bool watching() const { return bool(connection_); }
    bool keyboardUp() const { return up_; }

private:
    void focusChanged(QWidget* now);

    std::function<void()> didShow_;
    std::function<void()> willHide_;
    QPointer<QWidget> root_;
    QMetaObject::Connection connection_;
    bool up_ = false;
};

}  // namespace tavrel
