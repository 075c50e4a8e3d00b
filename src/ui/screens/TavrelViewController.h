#pragma once
#include <QAction>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/models/TavrelModel.h"
#include "data/records/HelpEntity.h"
#include "data/records/SkillDefinitions.h"
#include "ui/screens/TavrelBaseView.h"
#include "ui/service/ServiceView.h"
#include "ui/settings/TavrelSettingView.h"

class QLabel;
class QStackedLayout;

namespace tavrel {

struct Notification;
class TavrelNavigationController;
class TavrelViewController;

// One entry of a screen's toolbar: an action, or a flexible space (no action).
struct ToolbarEntry {
    int tag = 0;
    QPointer<QAction> action;
    bool isFlexibleSpace() const { return !action; }
};

// The help view a screen switches to (the help screen plugs in with
// TavrelViewController::setHelpViewMaker).
class TavrelHelpView : public TavrelSecondaryView {
public:
    virtual void setHelpEntities(const QList<HelpEntityPtr>& entities) = 0;
    virtual int numberOfSections() const = 0;
    virtual void setShowsHomeLink(bool) {}
    // The screen that shows it (its title follows the open page; "Done" hides the help).
    virtual void setCaller(TavrelViewController*) {}
};

// The comment view of an item (the comments screen plugs in with
// TavrelViewController::setCommentViewMaker).
struct CommentViewRequest {
    TavrelItemPtr parentItem;
    QString queryPath;
    QString parentSelectionPath;
};

// The one screen controller of the skill screens, configured from a
// ControllerSkeleton: the model named by the skeleton, the layout view built
// by the layout manager, the title, the toolbar, the relay of the model's
// notifications to the view, and the switching between the main view and
// the help, settings, service and comment views. Controllers are pooled and
// configured again by the navigation controller.
//
// The container widget (view()) always shows exactly one view: the main
// view or a secondary one. Secondary views come from makers other components
// install (help, comments) or from the layout manager (settings); without a
// maker the switch does not happen.
class TavrelViewController : public QObject,
                             public TavrelViewControllerDelegate,
                             public TavrelSettingsControllerDelegate,
                             public ServiceViewProtocol {
    Q_OBJECT
public:
    static constexpr int kSoundBarTag = 2000;
    static constexpr int kAskQuestionTag = 2001;
    static constexpr int kFlexibleSpaceTag = 3000;
    static constexpr int kSkillActivationTag = 2101;

    using HelpViewMaker = std::function<TavrelHelpView*(QWidget* parent)>;
    using CommentViewMaker = std::function<TavrelSecondaryView*(const CommentViewRequest&, TavrelViewController*)>;
    static void setHelpViewMaker(HelpViewMaker maker);
    static void setCommentViewMaker(CommentViewMaker maker);

    explicit TavrelViewController(QObject* parent = nullptr);
    ~TavrelViewController() override;

    // Configures (or configures again) this controller. False when the
    // screen's view cannot be built (the reason is in configurationError()).
    virtual bool initWithControllerSkeleton(const ControllerSkeletonPtr& skeleton, TavrelNavigationController* nav);
    const QString& configurationError() const { return configurationError_; }

    // The container the navigation controller shows.
    QWidget* view() const { return container_; }
    TavrelBaseView* mainView() const { return mainView_; }
    TavrelSecondaryView* currentView() const { return currentView_; }
    bool isShowingMainView() const { return currentView_ == mainView_; }
    TavrelHelpView* helpView() const { return helpView_; }
    const std::shared_ptr<TavrelModel>& model() const { return model_; }
    const ControllerSkeletonPtr& skeleton() const { return skeleton_; }
    TavrelNavigationController* navigationController() const { return nav_; }
    void setNavigationController(TavrelNavigationController* nav) { nav_ = nav; }
    const QString& titleString() const { return titleString_; }
    // The text of the title button in the navigation bar.
    const QString& titleText() const { return titleText_; }
    void setTitleText(const QString& text);
    bool titleTouchEnabled() const { return titleTouchEnabled_; }
    const QString& contentDescription() const { return contentDescription_; }
    bool refreshDisabled() const { return refreshDisabled_; }
    bool isBasicToolBar() const { return isBasicToolBar_; }

    // Navigation bar items while this screen is on top.
    QAction* navigationLeftItem() const { return navLeft_; }
    QAction* navigationRightItem() const { return navRight_; }
    bool backButtonHidden() const { return backButtonHidden_; }
    QAction* editButton() const { return editButton_; }

    // Toolbar: the given items are completed with the standard ones.
    virtual void setToolbarItems(const QList<ToolbarEntry>& items);
    const QList<ToolbarEntry>& toolbarItems() const { return toolbarItems_; }
    bool toolbarEnabled() const { return toolbarEnabled_; }
    double toolbarOpacity() const { return toolbarOpacity_; }
    // The entry of a tag (null action when absent).
    QAction* toolbarAction(int tag) const;
    QAction* refreshItem() const { return refreshItem_; }
    QAction* helpItem() const { return helpItem_; }

    // Model notifications (observed with the model as object).
    virtual void handleModelNotifications(const Notification& notification);
    // Over an empty screen whose list could not be fetched: what failed and
    // how to try again. Null until first needed.
    QLabel* failureNote() const { return failureNote_; }
    void updateEditBtn();

    // Screen life, called by the navigation controller.
    virtual void viewWillAppear();
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear();
    void controllerWillPop();
    void controllerWillPush() {}
    void redrawView();
    bool isViewOnTopVisible(QWidget* view) const;

    // Views.
    void titleTouch();
    virtual void showHelp() override;
    virtual void showSettings();
    void showService(const QString& serviceID);
    void showCommentViewOnItemAtIndex(int index) override;
    void switchToView(TavrelSecondaryView* view, bool editMode);
    void switchBackToMainView();
    void hideHelp();
    void startEditing();
    void endEditing();
    void editItemSettings() { showSettings(); }
    TavrelSecondaryView* settingView() const { return settingView_; }
    // The settings form, when the screen has one.
    TavrelSettingView* settingsForm() const { return dynamic_cast<TavrelSettingView*>(settingView_); }
    // The service form of an id once shown (null before).
    ServiceView* serviceView(const QString& serviceID) const { return serviceViews_.value(serviceID); }

    // TavrelViewControllerDelegate
    TavrelItemPtr tavrelItemForIndex(int index) override;
    void fetchFullTavrelItemForIndex(int index) override;
    AttributePtr attributeStructureForID(const QString& attributeID) override;
    int numberOfItemsToShow() override;
    int numberOfEnabledItemsToShow() override;
    std::shared_ptr<TavrelIndexedDictionary> itemsToShowIndexedBy(const QString& attributeID,
                                                                  const QString& value) override;
    int totalTavrelItems() override;
    TavrelItemPtr parentItem() override;
    void loadData() override;
    void loadMore() override;
    void refresh() override;
    void resetModel() override;
    bool isModelHasBeenReset() override;
    QString getSearchQuery() override;
    void setSearchQuery(const QString& query) override;
    void didSearch(const QString& query) override;
    void selectItem(const TavrelItemPtr& item) override;
    void selectItemAtIndex(int index) override;
    void addItemAtLastIndex() override;
    void shareItemAtIndex(int index) override;
    void deleteItemAtIndex(int index) override;
    void executeCustomAction(const QString& action, int index, const QString& data) override;
    bool isDeleteEnabled() override;
    bool isHelpEnabled() override;
    QString getContentDescription() override { return contentDescription_; }
    void updateTitle() override;

    // TavrelSettingsControllerDelegate.
    QList<DataSourceItemPtr> getDataSourceByID(const QString&) override { return {}; }
    void didSelectService(const QString& serviceID) override { showService(serviceID); }
    void didSelectDefaultOption() override { showSettings(); }
    void cancelSettings() override { switchBackToMainView(); }
    void saveNewItem(const TavrelItemPtr& item) override;
    void saveUpdatedItem(const TavrelItemPtr& item, int index) override;
    AttributePtr tavrelViewAttributeStructureForID(TavrelSettingView*, const QString& attributeID) override {
        return attributeStructureForID(attributeID);
    }

    // ServiceViewProtocol.
    void hideService(ServiceView*) override { switchBackToMainView(); }
    void dismissService(ServiceView* view, const QMap<QString, QString>& selectedResult) override;

signals:
    // The title, navigation items, back button or toolbar changed.
    void navigationItemsChanged();
    void currentViewChanged();

protected:
    // Whether a position reads a real item (not the "nothing" position, not past the end).
    bool isListedPosition(int index) const;
    void showView(QWidget* widget);
    void setNavigationItems(QAction* left, QAction* right);
    QAction* makeBarAction(const QString& text, const QString& art, QObject* receiver, std::function<void()> slot);
    void showFailureNote(const QString& why);
    void hideFailureNote();

    std::shared_ptr<TavrelModel> model_;
    ControllerSkeletonPtr skeleton_;
    TavrelNavigationController* nav_ = nullptr;  // not owned
    QPointer<QWidget> container_;
    QStackedLayout* stack_ = nullptr;
    QLabel* failureNote_ = nullptr;  // a child of the container, over the main view
    TavrelBaseView* mainView_ = nullptr;
    TavrelSecondaryView* currentView_ = nullptr;
    TavrelSecondaryView* settingView_ = nullptr;
    TavrelHelpView* helpView_ = nullptr;
    TavrelSecondaryView* commentView_ = nullptr;
    QHash<QString, ServiceView*> serviceViews_;  // children of the container
    QString configurationError_;
    QString contentDescription_;
    QString titleString_;
    QString titleText_;
    bool titleTouchEnabled_ = true;
    bool refreshDisabled_ = false;
    bool isBasicToolBar_ = false;
    QAction* leftBarButton_ = nullptr;
    QAction* rightBarButton_ = nullptr;
    QAction* navLeft_ = nullptr;
    QAction* navRight_ = nullptr;
    QAction* editButton_ = nullptr;
    QAction* doneButton_ = nullptr;
    QAction* refreshItem_ = nullptr;
    QAction* helpItem_ = nullptr;
    QAction* askItem_ = nullptr;
    QAction* tutorialItem_ = nullptr;
    bool backButtonHidden_ = false;
    QList<ToolbarEntry> toolbarItems_;
    bool toolbarEnabled_ = true;
    double toolbarOpacity_ = 1.0;
    bool editHold_ = false;
    int switchHolds_ = 0;
};

// The pooled controller of a skill's flow: a selection while the view is
// being edited opens the item's settings instead of the next screen.
class TavrelItemViewController : public TavrelViewController {
    Q_OBJECT
public:
    using TavrelViewController::TavrelViewController;
    void selectItemAtIndex(int index) override;
};

}  // namespace tavrel
