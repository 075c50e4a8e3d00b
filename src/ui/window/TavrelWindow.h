#pragma once
// The application's window: watches for the user's touches and typing,
// locks the screen after a whole idle minute, and chooses which overlay
// takes the keyboard.
//
//   TavrelWindow window;
//   window.setLockedScreenView(new LockedScreenView(&window));
//   window.startWatching();                 // touches, typing, keyboard focus
//   QTimer idle; idle.callOnTimeout(&window, &TavrelWindow::checkIdle); idle.start(60000);
//   window.show();
//
// Every touch (a mouse press, drag or release, or a real touch event) sets
// the assistant's navigation mode; only a touch that begins or ends counts
// as activity and removes the lock screen. Typing, in this window or another
// of the application's (the typed console), and a command heard by voice
// count as activity too but do not remove a lock screen already shown.
#include <QPointer>

#include "ui/kit/Window.h"
#include "ui/window/LockedScreenView.h"

namespace tavrel {

class TavrelWindow : public kit::Window {
    Q_OBJECT
public:
    // Overlay tags, in the order they are offered the keyboard.
    static constexpr int kAdOverlayTag = 555;
    static constexpr int kLockScreenTag = 999;
    static constexpr int kOptionsViewTag = 111;
    static constexpr int kDialogTag = 333;

    explicit TavrelWindow(QWidget* parent = nullptr);
    ~TavrelWindow() override;

    // Takes the lock screen (the window becomes its parent and owner).
    void setLockedScreenView(LockedScreenView* view);
    LockedScreenView* lockedScreenView() const { return lockedScreenView_; }
    bool isIdle() const { return isIdle_; }

    // Installs the application-wide event watching (idempotent).
    void startWatching();
    void stopWatching();

    // The idle tick (every 60 s).
    void checkIdle();
    // Text changed somewhere in the application.
    void keyPressed();
    // A command heard from the user: talking to the assistant is being at
    // work as typing is (a lock screen already shown stays, as for typing).
    void commandHeard();
    // An editable widget took the keyboard.
    void keyboardDidShow();
    // Activity: takes the lock screen away.
    void activateTavrelWindow();

    // What a touch does (the event filter calls it): `beganOrEnded` is false
    // for a touch that only moves.
    void touchSeen(bool beganOrEnded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ownsTarget(QObject* watched) const;
    QPointer<LockedScreenView> lockedScreenView_;
    bool isIdle_ = true;
    bool watching_ = false;
    QMetaObject::Connection focusConnection_;
};

}  // namespace tavrel
