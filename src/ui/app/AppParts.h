#pragma once
#include <QWidget>

#include "brain/core/BrainSeams.h"

namespace tavrel {

// Told by the login controller after every successful sign-in (typed,
// silent or after registration).
class LoginControllerDelegate {
public:
    virtual ~LoginControllerDelegate() = default;
    virtual void userDidFinishAuthentication() = 0;
};

// The login screen as the application delegate drives it.
class AppLoginController {
public:
    virtual ~AppLoginController() = default;
    virtual QWidget* view() = 0;
    virtual void setDelegate(LoginControllerDelegate* delegate) = 0;
    // Puts the login panel up: the coordinator is told the user is out and
    // listening is held ("Login") until the sign-in.
    virtual void showLoginWindow() = 0;
    // The view is being put on the window (a remembered user signs in silently).
    virtual void viewWillAppear() {}
    // A sign-in is under way (a remembered user's, straight after the panel
    // was put up).
    virtual bool isSigningIn() const { return false; }
};

// The root of the skills screens as the application delegate drives it.
class AppNavigationController {
public:
    virtual ~AppNavigationController() = default;
    virtual QWidget* view() = 0;
    // What the coordinator navigates (the real navigation controller).
    virtual NavigationHost* host() = 0;
    virtual void popToRootViewControllerAnimated(bool animated) = 0;
    // A sign-out: every screen goes back and the root shows its own view.
    virtual void returnToRoot() { popToRootViewControllerAnimated(false); }
    // Nothing of the previous user stays (a sign-in by someone else).
    virtual void cleanDashboard() = 0;
    virtual void refreshTopViewController() = 0;
    // The sound bar's hint at the microphone button.
    virtual void showMicHint() = 0;
    // Without a microphone nothing invites the user to talk.
    virtual void setListeningAvailable(bool available) { (void)available; }
    // Stops every request the screens are waiting for, telling nobody (the
    // user has signed out).
    virtual void cancelRequests() {}
};

}  // namespace tavrel
