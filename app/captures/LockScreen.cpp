/*
 * Raises the window's lock screen directly, without waiting for an idle spell, and pictures the
 * window under it.
 */
#include <QTimer>

#include "../ScreenCaptures.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/window/TavrelWindow.h"

using namespace tavrel;

// The lock screen the window puts up after an idle spell.
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("lock_screen"), 900, false, [](CaptureContext& c, QString* error) -> QWidget* {
    auto* window = qobject_cast<TavrelWindow*>(c.app.window());
    LockedScreenView* lock = window ? window->lockedScreenView() : nullptr;
    if (!lock) {
        *error = QStringLiteral("the window has no lock screen");
        return nullptr;
    }
    lock->showLockScreen();
    if (!lock->isShown()) {
        *error = QStringLiteral("the lock screen did not show");
        return nullptr;
    }
    // The guarded pointer turns null if the lock screen is destroyed before the timer fires, and
    // then there is nothing to hide.
    QPointer<LockedScreenView> guard(lock);
    QTimer::singleShot(0, [guard] {
        if (guard) guard->hideLockScreen();
    });
    return window;
}});
