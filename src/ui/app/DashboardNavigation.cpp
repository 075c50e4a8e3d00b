/*
 * Forwards the application delegate's calls to one TavrelNavigationController, which is both the
 * widget put on the window and the host the coordinator navigates. The pointer to it turns null if
 * the widget is destroyed elsewhere, and from then on the forwarding calls do nothing. Returning
 * to the root also puts the dashboard's own state back, where a plain pop only passes the request
 * on.
 */
#include "ui/app/DashboardNavigation.h"

#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/sound/SoundControlView.h"

namespace tavrel {

DashboardNavigation::DashboardNavigation(QWidget* window)
    : nav_(TavrelNavigationController::initTavrelNavController(window)) {
    // Put on the window at the first sign-in.
    nav_->hide();
}

// If the widget has already gone, nav_ is null and the delete does nothing.
DashboardNavigation::~DashboardNavigation() { delete nav_.data(); }

QWidget* DashboardNavigation::view() { return nav_; }

NavigationHost* DashboardNavigation::host() { return nav_; }

void DashboardNavigation::popToRootViewControllerAnimated(bool animated) {
    if (nav_) nav_->popToRootViewControllerAnimated(animated);
}

void DashboardNavigation::returnToRoot() {
    if (!nav_) return;
    nav_->popToRootViewControllerAnimated(false);
    // The dashboard itself back on its grid: no configuration, help or form.
    DashboardViewController* dash = nav_->dashBoardViewController();
    dash->hideConfiguration(false);
    if (!dash->isShowingMainView()) dash->switchBackToMainView();
    // Looked at last, once the main view is back; mainView() may be null.
    if (dash->mainView() && dash->mainView()->isEditing()) dash->endEditing();
}

void DashboardNavigation::cleanDashboard() {
    if (nav_) nav_->cleanDashboard();
}

void DashboardNavigation::refreshTopViewController() {
    if (nav_) nav_->refreshTopViewController();
}

void DashboardNavigation::cancelRequests() {
    if (nav_) nav_->cancelAllRequests();
}

void DashboardNavigation::showMicHint() {
    if (nav_ && nav_->soundControl()) nav_->soundControl()->showMicHint();
}

void DashboardNavigation::setListeningAvailable(bool available) {
    if (nav_ && nav_->soundControl()) nav_->soundControl()->setListeningAvailable(available);
}

}  // namespace tavrel
