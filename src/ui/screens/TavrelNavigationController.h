#pragma once
#include <QAction>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "brain/core/BrainSeams.h"
#include "data/models/TavrelModel.h"
#include "data/records/Skill.h"
#include "ui/kit/Controls.h"
#include "ui/sound/SoundBarHost.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrel {

class DashboardViewController;
class SoundControlView;
class TavrelViewController;
class TutorialViewController;

// The root of the skill screens: a navigation bar (back button, title,
// left and right items), the stack of screens and the toolbar, with the
// dashboard at the root. Activating a skill turns its screen skeletons into
// a flow of pooled controllers; each selection pushes the next one; going
// back puts the popped controller back at the head of the flow; going home
// returns every controller to the pool. It tells the coordinator of every
// screen change and is the coordinator's navigation host.
//
// The application delegate creates it once (initTavrelNavController), calls
// cleanDashboard() after a different user signed in and
// refreshTopViewController() when it needs the screen on top fetched again.
// The sound control bar is installed with setSoundControl().
class TavrelNavigationController : public QWidget, public NavigationHost, public SoundBarHost {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 44;
    static const char* const kDashboardSkeleton;

    // Creates the navigation controller with its dashboard, registers it with
    // the coordinator and raises fear by 10 % between 02:00 and 05:59.
    static TavrelNavigationController* initTavrelNavController(QWidget* parent = nullptr);
    explicit TavrelNavigationController(QWidget* parent = nullptr);
    ~TavrelNavigationController() override;

    // Skill flow.
    void activateSkill(const SkillPtr& skill);
    void pushNextControllerWithTavrelItem(const TavrelItemPtr& item, int index);
    // The plain push of a configured controller (the flow pushes through it).
    void pushViewController(TavrelViewController* controller, bool animated);
    // The popped controller (null at the root).
    TavrelViewController* popViewController(bool animated);
    QList<TavrelViewController*> popToRootViewControllerAnimated(bool animated);
    std::shared_ptr<TavrelModel> getTavrelModelByID(const QString& modelID);

    void cleanDashboard();
    void refreshTopViewController();
    // Stops what every screen on the stack is waiting for; nobody is told.
    void cancelAllRequests();
    void showTutorial();
    void askQuestion();

    // Accessors.
    DashboardViewController* dashBoardViewController() const { return dashboard_; }
    TutorialViewController* tutorialVC() const { return tutorial_; }
    const SkillPtr& activeSkill() const { return activeSkill_; }
    void setActiveSkill(const SkillPtr& skill);
    const TavrelItemPtr& activeSource() const { return activeSource_; }
    const QList<TavrelViewController*>& flow() const { return flow_; }
    const QList<TavrelViewController*>& poolOfTavrelControllers() const { return pool_; }
    const QList<TavrelViewController*>& viewControllers() const { return stack_; }
    TavrelViewController* topViewController() const { return stack_.isEmpty() ? nullptr : stack_.last(); }

    // The sound control bar: its widget (shown above the toolbar), its
    // toolbar item and microphone button. All optional.
    void setSoundControl(QWidget* bar, QAction* item, QAction* microphone);
    QAction* soundBarItem() const { return soundItem_; }
    QAction* microphoneItem() const { return microphoneItem_; }
    // The application's bar: its speaker and microphone become toolbar
    // items and hideSoundCrtl() slides its panel down.
    void setSoundControl(SoundControlView* bar);
    SoundControlView* soundControl() const;
    void hideSoundCrtl();

    // SoundBarHost
    QWidget* soundBarParent() override { return this; }
    QWidget* soundBarToolbar() override { return toolbar_; }
    // Free on a grid or a list where no tile, row, header or footer lies in
    // the area; never on a story, a form, help or a settings page, which fill
    // the screen.
    bool isAreaFree(const QRect& area) override;

    // The navigation bar's widgets (tests and the screenshots tool use them).
    kit::FittingPushButton* backButton() const { return backButton_; }
    kit::FittingPushButton* titleButton() const { return titleButton_; }
    QWidget* toolbar() const { return toolbar_; }
    QList<QToolButton*> toolbarButtons() const;
    QToolButton* toolbarButtonFor(QAction* action) const;
    QToolButton* leftItemButton() const { return leftButton_; }
    QToolButton* rightItemButton() const { return rightButton_; }
    // The area screens are shown in.
    QWidget* contentArea() const;

    // Tutorial delegate.
    void tutorialWillAppear();
    void tutorialWillDisappear();

    // NavigationHost
    BrainViewProtocol* topView() override;
    bool isTutorialOnScreen() override;
    BrainViewProtocol* tutorialView() override;
    bool topControllerIsTavrelViewController() override { return topViewController() != nullptr; }
    bool topControllerModelIsItemModel() override;
    bool topViewIsHelpView() override;
    void titleTouch() override;
    void showHelp() override;
    void popViewControllerAnimated(bool animated) override;

signals:
    void topControllerChanged();
    // The toolbar's buttons were made again (items placed over them follow).
    void toolbarRebuilt();
    // A screen could not be built (the error dialog is up).
    void screenRefused(const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBars();
    TavrelViewController* takeFromPool();
    void returnToPool(TavrelViewController* controller);
    void removeObserversInPool();
    // Every controller still queued goes back to the pool.
    void returnFlowToPool();
    void showTop();
    void refreshBars();
    void watch(TavrelViewController* controller);
    void presentError(const QString& message, const QString& spoken);

    DashboardViewController* dashboard_ = nullptr;
    TutorialViewController* tutorial_ = nullptr;
    QList<TavrelViewController*> stack_;
    QList<TavrelViewController*> flow_;
    QList<TavrelViewController*> pool_;
    QList<TavrelViewController*> allControllers_;
    SkillPtr activeSkill_;
    TavrelItemPtr activeSource_;

    QWidget* navBar_ = nullptr;
    kit::FittingPushButton* backButton_ = nullptr;
    kit::FittingPushButton* titleButton_ = nullptr;
    QToolButton* leftButton_ = nullptr;
    QToolButton* rightButton_ = nullptr;
    QStackedWidget* screens_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QHBoxLayout* toolbarLayout_ = nullptr;
    QPointer<QWidget> soundBar_;
    QPointer<QAction> soundItem_;
    QPointer<QAction> microphoneItem_;
    QPointer<SoundControlView> soundControl_;

    // The press that starts a screen change is the last the screens take
    // for a double click's time: its second press goes to no screen.
    int screenChanges_ = 0;  // pushes, pops and a screen's own view switches
    bool pressSeen_ = false;
    quint64 pressAt_ = 0;      // the last press let through (event time)
    int changesAtPress_ = 0;
    bool swallowingPress_ = false;  // its double click and release go too
};

}  // namespace tavrel
