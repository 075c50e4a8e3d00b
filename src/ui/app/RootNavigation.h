#pragma once
#include <QPointer>
#include <QWidget>

#include "ui/app/AppParts.h"

class QLabel;
class QPushButton;

namespace tavrel {

// The root of the skills screens until the dashboard takes its place: a
// title bar greeting the user, an empty root screen and a toolbar with
// "Ask", "Feedback" and "Log out".
class RootNavigation : public AppNavigationController {
public:
    RootNavigation();
    ~RootNavigation() override;

    QWidget* view() override { return view_; }
    void popToRootViewControllerAnimated(bool animated) override;
    void cleanDashboard() override;
    void refreshTopViewController() override;
    void showMicHint() override {}

    // NavigationHost
    BrainViewProtocol* topView() override { return nullptr; }
    bool isTutorialOnScreen() override { return false; }
    BrainViewProtocol* tutorialView() override { return nullptr; }
    // The root screen stands for the dashboard, a skeleton-built screen.
    bool topControllerIsTavrelViewController() override { return true; }
    bool topControllerModelIsItemModel() override { return false; }
    bool topViewIsHelpView() override { return false; }
    void titleTouch() override { popToRootViewControllerAnimated(true); }
    void showHelp() override;
    void popViewControllerAnimated(bool animated) override;

    QLabel* titleLabel() const { return title_; }
    QPushButton* logoutButton() const { return logout_; }
    QPushButton* askButton() const { return ask_; }
    QPushButton* feedbackButton() const { return feedback_; }

private:
    QPointer<QWidget> view_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QPushButton* ask_ = nullptr;
    QPushButton* feedback_ = nullptr;
    QPushButton* logout_ = nullptr;
};

}  // namespace tavrel
