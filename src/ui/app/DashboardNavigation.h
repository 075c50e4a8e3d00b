#pragma once
#include <QPointer>

#include "ui/app/AppParts.h"
#include "ui/screens/TavrelNavigationController.h"

namespace tavrel {


// The skills screens as the application delegate drives them: the
// navigation controller with the dashboard at its root, made once at launch.
class DashboardNavigation : public AppNavigationController {
public:
    explicit DashboardNavigation(QWidget* window);
    ~DashboardNavigation() override;

    TavrelNavigationController* controller() const { return nav_.data(); }

    QWidget* view() override;
    NavigationHost* host() override;
    void popToRootViewControllerAnimated(bool animated) override;
    void returnToRoot() override;
    void cleanDashboard() override;
    void refreshTopViewController() override;
    void showMicHint() override;
    void setListeningAvailable(bool available) override;
    void cancelRequests() override;

private:
    QPointer<TavrelNavigationController> nav_;
};

}  // namespace tavrel
