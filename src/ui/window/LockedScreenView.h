#pragma once
// The black lock screen with the screen-saver picture (tag 999). The window
// shows it after a whole idle tick and hides it on the next touch.
//
//   auto* lock = new LockedScreenView(window);   // the window owns it
//   window->setLockedScreenView(lock);
//   lock->showLockScreen();  lock->isShown();  lock->hideLockScreen();
//
// Alerts: while an alert window is active when the screen locks, every alert
// is answered with its first button. An alert is a top-level QMessageBox, or
// any window or window child whose class name contains "Alert" and that has
// an invokable dismissWithClickedButtonIndex(int, bool).
#include "ui/kit/Controls.h"
#include "ui/kit/Overlay.h"

namespace tavrel {

class LockedScreenView : public kit::Overlay {
    Q_OBJECT
public:
    static constexpr int kTag = 999;
    explicit LockedScreenView(QWidget* window = nullptr);
    void initView();

    // Puts the lock screen on top of its window and gives it the keyboard.
    void showLockScreen();
    // Takes it off the screen (its window keeps it for the next time).
    void hideLockScreen();
    bool isShown() const { return isShown_; }
    kit::ImageView* blackView() const { return blackView_; }

    // Answers every alert of the application with its first button, without animation.
    static void dismissShowingAlertView();
    static bool isAlert(const QWidget* w);

private:
    kit::ImageView* blackView_ = nullptr;
    bool isShown_ = false;
    QWidget* window_ = nullptr;
};

}  // namespace tavrel
