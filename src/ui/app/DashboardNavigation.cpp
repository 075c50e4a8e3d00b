#include "ui/app/DashboardNavigation.h"

#include "ui/screens/TavrelNavigationController.h"
#include "ui/sound/SoundControlView.h"

namespace tavrel {

DashboardNavigation::DashboardNavigation(QWidget* window)
    : nav_(TavrelNavigationController::initTavrelNavController(window)) {
    // Put on the window at the first sign-in.
    nav_->hide();
}

DashboardNavigation::~DashboardNavigation() { delete nav_.data(); }

QWidget* DashboardNavigation::view() { return nav_; }

NavigationHost* DashboardNavigation::host() { return nav_; }

void DashboardNavigation::popToRootViewControllerAnimated(bool animated) {
    if (nav_) nav_->popToRootViewControllerAnimated(animated);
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

}  // namespace tavrel
