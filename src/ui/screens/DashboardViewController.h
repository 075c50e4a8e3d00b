#pragma once
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "data/records/Skill.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/screens/TavrelViewController.h"

class QAbstractButton;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrel {

class DashboardViewController;

// One row of the skill activation panel: the skill's icon and name, a
// switch that turns it on or off, and the "new" mark on new skills.
class SkillActCell : public QWidget {
    Q_OBJECT
public:
    SkillActCell(QWidget* parent, std::function<void(const SkillPtr&, int)> changed);
    void redrawForSkill(const SkillPtr& skill, int index);
    QAbstractButton* inSwitch() const { return inSwitch_; }
    bool showsNewMark() const { return newMark_->isVisible(); }
    const SkillPtr& skill() const { return skill_; }
    QString text() const { return name_->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changeSwitch(bool on);

    SkillPtr skill_;
    int currentIndex_ = 0;
    QLabel* icon_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* newMark_ = nullptr;
    QAbstractButton* inSwitch_ = nullptr;
    std::function<void(const SkillPtr&, int)> changed_;
};

// The panel that slides up over the dashboard with an on/off switch per
// skill. Closing it counts as having seen the new skills.
class SkillActivationView : public QWidget {
    Q_OBJECT
public:
    SkillActivationView(DashboardViewController* delegate, QWidget* superView);

    bool isAway() const { return away_; }
    void show();
    void hide();
    void showHide();
    // Rebuilds the rows from the dashboard's skills.
    void refresh();
    QList<SkillActCell*> cells() const;
    QPushButton* hideButton() const { return hideButton_; }
    // The first row showing a new skill (-1 for none).
    int firstNewSkillIndex() const { return firstNewSkillIndex_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    DashboardViewController* delegate_;  // not owned
    QPointer<QWidget> superView_;
    QWidget* box_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* hideButton_ = nullptr;
    QScrollArea* table_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    bool away_ = true;
    bool hold_ = false;
    int firstNewSkillIndex_ = -1;
};

// The root screen: the grid of the user's skills, the skills panel with its
// badge of new skills, "Logout", the settings (configuration) button, the
// help of every skill and the first-time tutorial.
class DashboardViewController : public TavrelViewController, public TavrelConfigurationControllerDelegate {
    Q_OBJECT
public:
    explicit DashboardViewController(QObject* parent = nullptr);
    ~DashboardViewController() override;

    bool initWithControllerSkeleton(const ControllerSkeletonPtr& skeleton, TavrelNavigationController* nav) override;
    void setToolbarItems(const QList<ToolbarEntry>& items) override;
    void handleModelNotifications(const Notification& notification) override;
    void refresh() override;
    void showHelp() override;
    void showSettings() override;
    void selectItemAtIndex(int index) override;
    AttributePtr attributeStructureForID(const QString& attributeID) override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;

    // Fetches the skills when they never arrived or their last fetch failed,
    // unless a fetch is on its way; answers whether it sent one.
    bool getListIfNeeded();

    // The configuration screen takes the grid's place (listening held
    // while it is up) and gives it back.
    void showConfiguration();
    TavrelConfigurationViewController* configurationController() const { return configurationController_; }
    bool isShowingConfiguration() const { return configurationShown_; }

    // TavrelConfigurationControllerDelegate.
    void setTitleBarItem(const QString& title) override { setTitleText(title); }
    void setLeftBarButtonItem(QAction* item) override { setNavigationItems(item, navRight_); }
    void setRightBarButtonItem(QAction* item) override { setNavigationItems(navLeft_, item); }
    void hideConfiguration(bool animated) override;
    void setToolbarEnabled(bool enabled) override;
    void refreshNewSkillsNumber();
    void markAllSkillsOld();
    void didHideView();

    SkillActivationView* skillActView() const { return skillActView_; }
    // The badge label on the skills button (hidden at 0).
    QLabel* badge() const { return badge_; }
    QAction* logoutButton() const { return logoutItem_; }
    QAction* settingsItem() const { return settingsItem_; }
    QAction* skillsItem() const { return skillsItem_; }
    const QList<HelpEntityPtr>& helpEntities() const { return helpEntities_; }
    // The skill the settings were last opened for.
    SkillPtr selectedSkill() const;

    // Saves a skill switched on or off in the panel.
    void updateSkill(const SkillPtr& skill, int index);

private:
    void checkTutorial();
    void placeBadge();

    SkillActivationView* skillActView_ = nullptr;
    TavrelConfigurationViewController* configurationController_ = nullptr;  // child of the container
    bool configurationShown_ = false;
    bool configurationHold_ = false;
    QPointer<QLabel> badge_;
    QAction* skillsItem_ = nullptr;
    QAction* settingsItem_ = nullptr;
    QAction* logoutItem_ = nullptr;
    QList<HelpEntityPtr> helpEntities_;
};

}  // namespace tavrel
