/*
 * Drives one skill screen: it binds a model to views held in a stacked layout, relays model events
 * to the view on show, and swaps in help, settings, service or comment views. Configuration comes
 * first; it picks the model, rebuilds the views and resets the bars, and the other calls then work
 * on that state. User actions arrive from the views, are checked against the model's item count
 * and go on to the model or the navigation controller. Edit mode is reported to TavrelBrain as
 * holds, kept in editHold_ for editing in place and in switchHolds_ for switched-in forms. Bar and
 * toolbar changes are stored in fields and announced by a signal.
 */
#include "ui/screens/TavrelViewController.h"

#include <QLabel>
#include <QStackedLayout>
#include <QWidget>

#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "ui/screens/LayoutManager.h"
#include "ui/screens/ScreenArt.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelView.h"

namespace tavrel {

namespace {
// The makers are function-local statics, so they exist from the first call on, even when a
// component installs its maker during static initialisation. One maker serves all controllers and
// stays empty until it is set, which callers test before use.
TavrelViewController::HelpViewMaker& helpMaker() {
    static TavrelViewController::HelpViewMaker maker;
    return maker;
}
TavrelViewController::CommentViewMaker& commentMaker() {
    static TavrelViewController::CommentViewMaker maker;
    return maker;
}
void trace(int type, int action, const QString& itemID = QString()) {
    UserActionsTracker::traceActionByType(type, action, itemID);
}
}  // namespace

void TavrelViewController::setHelpViewMaker(HelpViewMaker maker) { helpMaker() = std::move(maker); }
void TavrelViewController::setCommentViewMaker(CommentViewMaker maker) { commentMaker() = std::move(maker); }

TavrelViewController::TavrelViewController(QObject* parent) : QObject(parent) {
    container_ = new QWidget;
    container_->setObjectName(QStringLiteral("screen"));
    stack_ = new QStackedLayout(container_);
    stack_->setContentsMargins(0, 0, 0, 0);
    // The bar actions are made once and kept across configurations; configuring again changes
    // which of them are offered. They are children of the controller and go with it.
    editButton_ = makeBarAction(QStringLiteral("Edit"), {}, this, [this] { startEditing(); });
    doneButton_ = makeBarAction(QStringLiteral("Done"), {}, this, [this] { endEditing(); });
    refreshItem_ = makeBarAction(QStringLiteral("Refresh"), QStringLiteral("refresh.png"), this, [this] { refresh(); });
    helpItem_ = makeBarAction(QStringLiteral("Help"), QStringLiteral("info.png"), this, [this] { showHelp(); });
    askItem_ = makeBarAction(QStringLiteral("Ask a question"), QStringLiteral("ask.png"), this,
                             [] { TavrelBrain::askQuestion(); });
    // The ask-a-question item rests while a social-network post is under way.
    auto& center = NotificationCenter::defaultCenter();
    // These two observers are registered under askItem_ and not under the controller, because
    // initWithControllerSkeleton removes everything observed under the controller. The button
    // therefore keeps following posts when the controller is configured again. The null object
    // means they are not tied to one model.
    center.addObserver(askItem_, QStringLiteral("AskQuestionDisableNotification"), nullptr, [this](const Notification&) {
        askItem_->setIcon(QIcon(QPixmap::fromImage(screens::artImage(QStringLiteral("clock.png")))));
        askItem_->setEnabled(false);
    });
    center.addObserver(askItem_, QStringLiteral("AskQuestionEnableNotification"), nullptr, [this](const Notification&) {
        askItem_->setIcon(QIcon(QPixmap::fromImage(screens::artImage(QStringLiteral("ask.png")))));
        askItem_->setEnabled(true);
    });
    // nav_ is read when the action fires, since no navigation controller is known yet at
    // construction.
    tutorialItem_ = makeBarAction(QStringLiteral("Tutorial"), QStringLiteral("demo.png"), this, [this] {
        if (nav_) nav_->showTutorial();
    });
}

// Observers go first, because their callbacks capture this. Two removals are needed as two
// observer keys are in use. Then open edit holds are given back to TavrelBrain, one finish call
// for each counted hold. askItem_ is still alive here, as QObject deletes its children after this
// body.
TavrelViewController::~TavrelViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    NotificationCenter::defaultCenter().removeObserver(askItem_);
    while (switchHolds_ > 0) {
        --switchHolds_;
        TavrelBrain::viewFinishedEditMode(this);
    }
    if (editHold_) TavrelBrain::viewFinishedEditMode(this);
    // The container is held in a QPointer, so if a parent widget has already destroyed it this
    // deletes null and does nothing. Otherwise its child views go with it.
    delete container_;
}

QAction* TavrelViewController::makeBarAction(const QString& text, const QString& art, QObject* receiver,
                                             std::function<void()> slot) {
    auto* a = new QAction(text, receiver);
    if (!art.isEmpty()) a->setIcon(QIcon(QPixmap::fromImage(screens::artImage(art))));
    // The receiver is also the connection's context, so the stored function is no longer called
    // once the receiver is destroyed.
    connect(a, &QAction::triggered, receiver, [slot = std::move(slot)] { slot(); });
    return a;
}

// Rebuilds the controller in a fixed order: old state and holds, model and observers, old views,
// new main view, settings, title, help. A null skeleton or an unbuildable layout does not stop it
// early; the rest is still reset, the reason is stored and the result is false.
bool TavrelViewController::initWithControllerSkeleton(const ControllerSkeletonPtr& skeleton,
                                                      TavrelNavigationController* nav) {
    nav_ = nav;
    refreshDisabled_ = false;
    isBasicToolBar_ = false;
    toolbarItems_.clear();
    configurationError_.clear();
    // Holds left open by forms of the previous configuration are closed here, before their views
    // are dropped, so that the counter starts from zero.
    while (switchHolds_ > 0) {
        --switchHolds_;
        TavrelBrain::viewFinishedEditMode(this);
    }

    model_ = nav ? nav->getTavrelModelByID(skeleton ? skeleton->modelID() : QString()) : nullptr;

    // A pooled controller listens to its new model only.
    auto& center = NotificationCenter::defaultCenter();
    // The removal runs even when there is no new model, otherwise the controller would go on
    // hearing the old one. It also keeps a repeated configuration from registering the same
    // handler twice.
    center.removeObserver(this);
    if (model_) {
        // The object narrows the subscription to this one model; other models post notifications
        // with the same names.
        const void* object = model_->notificationObject();
        for (const QString& name :
             {TavrelBaseModel::kModelDataChanged, TavrelBaseModel::kModelSelectedItemChanged,
              TavrelBaseModel::kModelItemChanged, TavrelBaseModel::kModelItemError,
              TavrelBaseModel::kModelTotalItemsChanged, TavrelBaseModel::kModelItemDeleted,
              TavrelBaseModel::kModelItemCancelRequest, TavrelBaseModel::kModelListFailed})
            center.addObserver(this, name, object, [this](const Notification& n) { handleModelNotifications(n); });
    }

    contentDescription_ = skeleton ? skeleton->contentDescription() : QString();
    refreshDisabled_ = skeleton && skeleton->refreshDisabled();

    // The views of an earlier configuration go.
    auto dropView = [this](TavrelSecondaryView*& v) {
        // Deletion is deferred because configuring may be started from an event of the very view
        // that is going. The widget is therefore taken out of the stack and hidden at once, and
        // the pointer is cleared through the reference.
        if (v && v->widget()) {
            stack_->removeWidget(v->widget());
            v->widget()->hide();
            v->widget()->deleteLater();
        }
        v = nullptr;
    };
    // The lambda takes a reference to a TavrelSecondaryView pointer, which a TavrelBaseView
    // pointer cannot bind to, so a local copy is passed and the field is cleared by hand. The
    // service views below need the same step.
    if (mainView_) {
        TavrelSecondaryView* old = mainView_;
        mainView_ = nullptr;
        dropView(old);
    }
    dropView(settingView_);
    dropView(commentView_);
    // Service forms belong to the skill this controller showed last.
    for (ServiceView* v : std::as_const(serviceViews_)) {
        TavrelSecondaryView* s = v;
        dropView(s);
    }
    serviceViews_.clear();
    // The help view is not dropped: it outlives configurations and merely gets new entities
    // further down.
    currentView_ = nullptr;

    QString error;
    mainView_ = skeleton ? LayoutManager::generateViewFromLayoutStructure(skeleton->layoutViewStructure().element(),
                                                                          container_, &error)
                         : nullptr;
    // Without a main view currentView_ stays null as well, and methods that need the view test
    // mainView_ first.
    if (!mainView_) {
        configurationError_ = error.isEmpty() ? QStringLiteral("Unsupported layout type") : error;
    } else {
        mainView_->setTavrelController(this);
        stack_->addWidget(mainView_->widget());
        currentView_ = mainView_;
        stack_->setCurrentWidget(mainView_->widget());
    }

    rightBarButton_ = nullptr;
    leftBarButton_ = nullptr;
    // rightBarButton_ remembers what the main view offers on the right, while navRight_ is what
    // the bar shows now. Switching back copies the first into the second. Without a settings
    // structure it stays null and no Edit button is offered.
    if (skeleton && !skeleton->settingViewStructure().isNull()) {
        settingView_ = LayoutManager::generateViewFromSettingStructure(skeleton->settingViewStructure().element(),
                                                                       container_);
        if (settingView_) stack_->addWidget(settingView_->widget());
        if (TavrelSettingView* form = settingsForm()) form->setTavrelController(this);
        rightBarButton_ = editButton_;
    }
    setNavigationItems(leftBarButton_, rightBarButton_);
    backButtonHidden_ = false;

    titleString_ = skeleton ? skeleton->title() : QString();
    titleTouchEnabled_ = true;
    setTitleText(titleString_);

    QList<HelpEntityPtr> entities;
    if (skeleton && !skeleton->helpPath().isEmpty())
        entities.append(HelpEntity::initWithPath(skeleton->helpPath(), skeleton->helpTitle()));
    // The help view is made once, at the first configuration that finds a maker. If the maker is
    // missing or returns null, the next configuration tries again.
    if (!helpView_ && helpMaker()) {
        helpView_ = helpMaker()(container_);
        if (helpView_) {
            helpView_->setCaller(this);
            stack_->addWidget(helpView_->widget());
        }
    }
    // An empty list is passed on too, so that the pages of the previous screen do not remain.
    if (helpView_) helpView_->setHelpEntities(entities);

    skeleton_ = skeleton;
    // This comes after the model, title, help and skeleton are set, so a view that asks its
    // controller for them here gets the new values.
    if (mainView_) mainView_->finalizeInit();
    emit navigationItemsChanged();
    return mainView_ != nullptr;
}

void TavrelViewController::setTitleText(const QString& text) {
    titleText_ = text;
    emit navigationItemsChanged();
}

void TavrelViewController::setNavigationItems(QAction* left, QAction* right) {
    navLeft_ = left;
    navRight_ = right;
    emit navigationItemsChanged();
}

// Adds the widget to the stack when it is not there yet, which is how comment views from a maker
// get in. Callers assign currentView_ after this returns, so a directly connected slot of
// currentViewChanged still reads the previous view.
void TavrelViewController::showView(QWidget* widget) {
    if (!widget) return;
    if (stack_->indexOf(widget) < 0) stack_->addWidget(widget);
    stack_->setCurrentWidget(widget);
    emit currentViewChanged();
}

// ---------------------------------------------------------------- model events

void TavrelViewController::handleModelNotifications(const Notification& n) {
    if (!mainView_) return;
    // A missing or non-numeric index reads as 0. Notifications about the whole list take branches
    // that ignore it.
    const int index = n.userInfo.value(TavrelBaseModel::kItemIndexKey).toString().toInt();
    // Cancellations are handled before the visibility tests below, so the main view hears of them
    // even while hidden or covered by a form.
    if (n.name == TavrelBaseModel::kModelItemCancelRequest) {
        mainView_->didCancelItemRequestAtIndex(index);
        return;
    }
    if (n.name == QLatin1String("LOGIN_HAS_BEEN_STARTED")) return;
    // The settings form on show learns that its save went through, and closes.
    if (TavrelSettingView* form = settingsForm(); form && currentView_ == settingView_ && form->isVisible()) {
        // While the form is on show it takes the event in place of the main view; kinds other than
        // an item change are dropped here. The main view catches up in viewWillAppear when it
        // returns.
        if (n.name == TavrelBaseModel::kModelItemChanged) form->didChangeItemAtIndex(index);
        return;
    }
    // Screens that are not on show do not follow their model.
    if (!mainView_->widget()->isVisible()) return;
    if (n.name == TavrelBaseModel::kModelListFailed) {
        showFailureNote(n.userInfo.value(TavrelBaseModel::kErrorMessageKey).toString());
    } else if (n.name == TavrelBaseModel::kModelDataChanged) {
        hideFailureNote();
        mainView_->layoutTavrelItems();
        updateEditBtn();
    } else if (n.name == TavrelBaseModel::kModelSelectedItemChanged) {
        // The index is read from the model, not from the notification, so the view gets the
        // selection as it is now.
        mainView_->selectedItemIndexChangedTo(model_ ? model_->selectedIndex() : 0);
    } else if (n.name == TavrelBaseModel::kModelItemChanged) {
        mainView_->didChangeItemAtIndex(index);
        updateEditBtn();
    } else if (n.name == TavrelBaseModel::kModelTotalItemsChanged) {
        mainView_->totalItemsChangedTo(model_ ? model_->totalItems() : 0);
    } else if (n.name == TavrelBaseModel::kModelItemDeleted) {
        mainView_->didDeleteItemAtIndex(index);
        // Context commands are rebuilt just for the screen on top, so a screen underneath does not
        // replace those of the one the user sees.
        if (isViewOnTopVisible(mainView_->widget())) mainView_->buildContextCommands();
        updateEditBtn();
    } else if (n.name == TavrelBaseModel::kModelItemError) {
        mainView_->didErrorItemAtIndex(index, n.userInfo.value(TavrelBaseModel::kErrorMessageKey).toString());
    }
}

void TavrelViewController::updateEditBtn() {
    // Edit is greyed out while the list is empty. Screens without settings have no rightBarButton_
    // and are left alone.
    if (rightBarButton_) rightBarButton_->setEnabled(model_ && model_->getTavrelItemsCount() > 0);
}

// ---------------------------------------------------------------- toolbar

QAction* TavrelViewController::toolbarAction(int tag) const {
    // Several standard entries share tag 0, so looking up 0 finds the first one with a live
    // action. Spaces have no action and are skipped.
    for (const ToolbarEntry& e : toolbarItems_)
        if (e.tag == tag && e.action) return e.action;
    return nullptr;
}

void TavrelViewController::setToolbarItems(const QList<ToolbarEntry>& given) {
    // A list that opens with the sound bar tag counts as already complete and is taken as it is;
    // completing it again would double the standard items.
    if (!given.isEmpty() && given.first().tag == kSoundBarTag) {
        toolbarItems_ = given;
        emit navigationItemsChanged();
        return;
    }
    QList<ToolbarEntry> items;
    const ToolbarEntry flexible{kFlexibleSpaceTag, nullptr};
    // With a sound bar, a microphone, help pages, refresh allowed, no view item and nothing given,
    // the result is sound bar, space, ask, space, refresh, space, help, space, microphone. On a
    // basic toolbar given the tutorial item it is sound bar, space, ask, space, tutorial, space,
    // microphone.
    if (nav_ && nav_->soundBarItem()) items.append({kSoundBarTag, nav_->soundBarItem()});
    items.append(flexible);
    items.append({kAskQuestionTag, askItem_});
    items.append(flexible);
    if (!isBasicToolBar_) {
        if (!refreshDisabled_) {
            items.append({0, refreshItem_});
            items.append(flexible);
        }
        if (mainView_ && mainView_->barItem()) items.append({0, mainView_->barItem()});
    }
    items += given;
    // The given items may or may not end in a space; this makes sure exactly one separates them
    // from what follows when they end in an action.
    if (items.isEmpty() || !items.last().isFlexibleSpace()) items.append(flexible);
    if (!isBasicToolBar_ && helpView_ && helpView_->numberOfSections() > 0) {
        items.append({0, helpItem_});
        items.append(flexible);
    }
    if (nav_ && nav_->microphoneItem()) items.append({0, nav_->microphoneItem()});
    toolbarItems_ = items;
    emit navigationItemsChanged();
}

// ---------------------------------------------------------------- life

void TavrelViewController::viewWillAppear() {
    if (auto* paged = dynamic_cast<TavrelView*>(mainView_)) setNavigationItems(navLeft_, paged->buildInViewsBarItem() ? paged->buildInViewsBarItem() : navRight_);
    // Model events are ignored while the screen is hidden, so the items and selection are brought
    // up to date here. A model that has been reset is skipped.
    if (model_ && !model_->hasBeenReset() && mainView_) {
        mainView_->layoutTavrelItems();
        mainView_->selectedItemIndexChangedTo(model_->selectedIndex());
    }
    // An existing toolbar is kept. Code that wants a new one clears toolbarItems_ first.
    if (toolbarItems_.isEmpty()) setToolbarItems({});
    if (helpView_ && currentView_ == helpView_) helpView_->viewDidAppear();
}

void TavrelViewController::viewWillDisappear() {
    if (!mainView_) return;
    mainView_->setAllowedToSpeak(false);
    mainView_->clearSearch();
    // Leaving the screen must end editing, or its hold in TavrelBrain would stay open while
    // another screen is shown.
    if (mainView_->isEditing()) endEditing();
}

void TavrelViewController::controllerWillPop() {
    if (mainView_) mainView_->cleanUp();
}

void TavrelViewController::redrawView() {
    if (mainView_) mainView_->layoutTavrelItems();
}

bool TavrelViewController::isViewOnTopVisible(QWidget* view) const {
    // Compares widgets through the navigation controller, so a view counts as on top only while it
    // is the current view of the top controller. A gap anywhere in the chain gives false.
    return nav_ && nav_->topViewController() && nav_->topViewController()->currentView() &&
           nav_->topViewController()->currentView()->widget() == view;
}

// ---------------------------------------------------------------- editing and switching

void TavrelViewController::startEditing() {
    // A second start would enter edit mode twice while editHold_ can record, and later release,
    // just one entry.
    if (editHold_) return;
    TavrelBrain::viewEnteredEditMode(this);
    editHold_ = true;
    setNavigationItems(navLeft_, doneButton_);
    toolbarEnabled_ = false;
    toolbarOpacity_ = 0.5;
    if (nav_) nav_->hideSoundCrtl();
    if (mainView_) mainView_->setEditing(true, true);
    emit navigationItemsChanged();
}

void TavrelViewController::endEditing() {
    // The hold is released once at most, so this may be called without a matching startEditing.
    // The toolbar and the view are reset either way.
    if (editHold_) {
        editHold_ = false;
        TavrelBrain::viewFinishedEditMode(this);
    }
    toolbarEnabled_ = true;
    toolbarOpacity_ = 1.0;
    // An empty right side stays empty; otherwise Done gives way to the screen's own button.
    if (navRight_) setNavigationItems(navLeft_, rightBarButton_ ? rightBarButton_ : editButton_);
    if (mainView_) mainView_->setEditing(false, true);
    emit navigationItemsChanged();
}

// Puts a secondary view in front of the main one. Requests of the main view are cancelled first,
// the failure note is hidden because it would lie over the new view, and the bar items are taken
// from the view after it has appeared. In edit mode the toolbar is also dimmed and a hold is
// counted.
void TavrelViewController::switchToView(TavrelSecondaryView* view, bool editMode) {
    if (!view || !view->widget()) return;
    hideFailureNote();
    TavrelBrain::contextChanged();
    if (model_) model_->cancelRequests();
    if (editMode) {
        TavrelBrain::viewEnteredEditMode(this);
        ++switchHolds_;
    }
    titleTouchEnabled_ = false;
    showView(view->widget());
    currentView_ = view;
    view->viewDidAppear();
    if (editMode) {
        toolbarEnabled_ = false;
        toolbarOpacity_ = 0.5;
    }
    if (nav_) nav_->hideSoundCrtl();
    navLeft_ = view->leftBarButton();
    navRight_ = view->rightBarButton();
    backButtonHidden_ = true;
    emit navigationItemsChanged();
}

// Undoes switchToView: the title, bar items and toolbar state of the main view come back, and the
// outgoing view is told before it is replaced.
void TavrelViewController::switchBackToMainView() {
    setTitleText(titleString_);
    if (currentView_ && currentView_ != mainView_) currentView_->viewWillDisappear();
    // Every switch back closes one hold; the count never goes below zero.
    if (switchHolds_ > 0) --switchHolds_;
    TavrelBrain::viewFinishedEditMode(this);
    titleTouchEnabled_ = true;
    navLeft_ = leftBarButton_;
    navRight_ = rightBarButton_;
    toolbarEnabled_ = true;
    toolbarOpacity_ = 1.0;
    backButtonHidden_ = false;
    if (mainView_) {
        showView(mainView_->widget());
        currentView_ = mainView_;
    }
    // Back from an item's form the screen leaves editing too: its own hold
    // goes and Edit is offered again.
    if (editHold_ || (mainView_ && mainView_->isEditing())) endEditing();
    // The basic flag must be cleared before viewWillAppear, which sees the emptied list and builds
    // the full toolbar. currentView_ is already the main view by then, so the help view is not
    // told it appeared.
    isBasicToolBar_ = false;
    toolbarItems_.clear();
    viewWillAppear();
    emit navigationItemsChanged();
}

void TavrelViewController::hideHelp() {
    if (helpView_ && currentView_ == helpView_) switchBackToMainView();
}

void TavrelViewController::showHelp() {
    if (!helpView_) return;
    if (mainView_) mainView_->clearSearch();
    // The flag is set before the toolbar is built, so refresh, the view's own item and the help
    // button are left out while help is open.
    isBasicToolBar_ = true;
    toolbarItems_.clear();
    setToolbarItems({{0, tutorialItem_}});
    // Help is not an edit mode: it opens no hold and leaves the toolbar usable for the tutorial
    // item.
    switchToView(helpView_, false);
    TavrelBrain::increaseEmotionParameter(0, 20);
    trace(0, 11);
}

void TavrelViewController::showSettings() {
    if (settingView_) switchToView(settingView_, true);
}

void TavrelViewController::showService(const QString& serviceID) {
    // Forms are built on first use and kept by service ID until the next configuration, so a
    // reopened service shows the same form object.
    ServiceView* view = serviceViews_.value(serviceID);
    if (!view) {
        const SkillPtr skill = nav_ ? nav_->activeSkill() : nullptr;
        // An entry of another type than ServiceDefinition gives null and is treated like a missing
        // service: a warning is logged and the screen stays as it is.
        const auto definition =
            skill ? std::dynamic_pointer_cast<ServiceDefinition>(skill->skillServices().value(serviceID)) : nullptr;
        if (!definition) {
            logWarning("TavrelViewController", QStringLiteral("the skill has no service %1").arg(serviceID));
            return;
        }
        view = new ServiceView(*definition, container_);
        stack_->addWidget(view);
        serviceViews_.insert(serviceID, view);
    }
    view->setTavrelController(this);
    switchToView(view, true);
}

void TavrelViewController::dismissService(ServiceView* view, const QMap<QString, QString>& selectedResult) {
    // The service form is closed first, which gives back its hold before the settings form takes
    // its own. Without a settings form the user simply ends up on the main view.
    switchBackToMainView();
    TavrelSettingView* form = settingsForm();
    if (!form || !view) return;
    form->setTavrelItem(model_ ? model_->getEmptyNewItem() : std::make_shared<TavrelItem>());
    form->fillItemUsingServiceID(view->serviceID(), selectedResult);
    showSettings();
    // The item comes filled: it can be saved as it is.
    form->doneButton()->setEnabled(true);
}

void TavrelViewController::showCommentViewOnItemAtIndex(int index) {
    // Needs a maker, a model and a listed item. The previous comment view is released only after a
    // new one exists, so a maker that returns null leaves everything unchanged.
    if (!commentMaker() || !model_ || !isListedPosition(index)) return;
    CommentViewRequest request;
    request.parentItem = model_->getItemAtIndex(index);
    request.queryPath = model_->getItemQueryPath();
    if (mainView_) request.parentSelectionPath = mainView_->getSelectionPathForCurrentItem();
    TavrelSecondaryView* view = commentMaker()(request, this);
    if (!view) return;
    if (commentView_ && commentView_->widget()) commentView_->widget()->deleteLater();
    commentView_ = view;
    isBasicToolBar_ = true;
    toolbarItems_.clear();
    setToolbarItems({});
    switchToView(view, false);
}

void TavrelViewController::titleTouch() {
    // Does nothing unless help is on show. Help is closed first so that this screen is back on its
    // main view before the stack is popped.
    hideHelp();
    if (nav_) nav_->popToRootViewControllerAnimated(true);
    if (nav_) nav_->refreshTopViewController();
}

// ---------------------------------------------------------------- the model, for the view

bool TavrelViewController::isListedPosition(int index) const {
    // With three items, 0 to 2 can pass while -1 and 3 fail. No model also gives false, which is
    // why callers use model_ without a test of their own once this returns true.
    return model_ && index >= 0 && index != TavrelBaseModel::kNotListed && index < model_->getTavrelItemsCount();
}

TavrelItemPtr TavrelViewController::tavrelItemForIndex(int index) {
    return isListedPosition(index) ? model_->getItemAtIndex(index) : nullptr;
}
void TavrelViewController::fetchFullTavrelItemForIndex(int index) {
    if (isListedPosition(index)) model_->getFullItemAtIndex(index);
}
AttributePtr TavrelViewController::attributeStructureForID(const QString& id) {
    return model_ ? model_->getAttributeWithID(id) : nullptr;
}
int TavrelViewController::numberOfItemsToShow() { return model_ ? model_->getTavrelItemsCount() : 0; }
int TavrelViewController::numberOfEnabledItemsToShow() { return model_ ? model_->getEnabledTavrelItemsCount() : 0; }
std::shared_ptr<TavrelIndexedDictionary> TavrelViewController::itemsToShowIndexedBy(const QString& attributeID,
                                                                                    const QString& value) {
    return model_ ? model_->getTavrelItemsIndexedBy(attributeID, value) : nullptr;
}
int TavrelViewController::totalTavrelItems() { return model_ ? model_->totalItems() : 0; }
TavrelItemPtr TavrelViewController::parentItem() { return model_ ? model_->parentItem() : nullptr; }
void TavrelViewController::loadData() {
    hideFailureNote();
    if (model_) model_->getList();
}

void TavrelViewController::showFailureNote(const QString& why) {
    // Only an empty screen needs it: one that keeps its items shows them.
    if (!model_ || model_->getTavrelItemsCount() > 0 || !isShowingMainView()) return;
    if (!failureNote_) {
        // The label is a child of the container but not a page of the stack, so it can lie over
        // the main view. It is made once and then hidden and shown again.
        failureNote_ = new QLabel(container_);
        failureNote_->setObjectName(QStringLiteral("failureNote"));
        failureNote_->setWordWrap(true);
        failureNote_->setAlignment(Qt::AlignCenter);
        // The reason is text from elsewhere, so plain format keeps markup in it from being
        // rendered.
        failureNote_->setTextFormat(Qt::PlainText);
        failureNote_->setMargin(24);
        failureNote_->setStyleSheet(QStringLiteral("QLabel { color: #3a4150; background: transparent; font-size: 15px; }"));
    }
    // For a title of News and a reason of Timeout the note reads "News could not be loaded.", then
    // "Timeout", then "Tap Refresh to try again." The last part changes when refresh is disabled,
    // as there is no Refresh button to point to.
    const QString what = titleText_.trimmed().isEmpty() ? QStringLiteral("This screen") : titleText_.trimmed();
    QString text = QStringLiteral("%1 could not be loaded.").arg(what);
    if (!why.trimmed().isEmpty()) text += QStringLiteral("\n\n") + why.trimmed();
    text += refreshDisabled_ ? QStringLiteral("\n\nGo back and open it again to try again.")
                             : QStringLiteral("\n\nTap Refresh to try again.");
    failureNote_->setText(text);
    failureNote_->setAccessibleName(text);
    // No layout manages the label, so its size is taken from the container each time it is shown,
    // and raise puts it above the current page.
    failureNote_->setGeometry(container_->rect());
    failureNote_->show();
    failureNote_->raise();
}

void TavrelViewController::hideFailureNote() {
    if (failureNote_) failureNote_->hide();
}
void TavrelViewController::loadMore() {
    if (model_) model_->getMore();
}
void TavrelViewController::refresh() {
    // Refreshing goes through the view and not straight to the model.
    if (mainView_) mainView_->refresh();
}
void TavrelViewController::resetModel() {
    TavrelBrain::contextChanged();
    if (model_) model_->resetModel();
}
// Having no model counts as having been reset.
bool TavrelViewController::isModelHasBeenReset() { return !model_ || model_->hasBeenReset(); }
QString TavrelViewController::getSearchQuery() { return model_ ? model_->searchQuery() : QString(); }
void TavrelViewController::setSearchQuery(const QString& query) {
    if (model_) model_->setSearchQuery(query);
}
void TavrelViewController::didSearch(const QString& query) {
    // The query must be in the model before the list is fetched, as getList takes no query itself.
    setSearchQuery(query);
    loadData();
}
void TavrelViewController::selectItem(const TavrelItemPtr& item) {
    // Goes through the virtual selectItemAtIndex, so a subclass's handling of edit mode applies
    // here too.
    if (model_ && item) selectItemAtIndex(model_->getIndexForItem(item));
}
void TavrelViewController::selectItemAtIndex(int index) {
    // The "nothing" position and positions past the list select nothing.
    if (!isListedPosition(index)) return;
    // The selection is stored before the next screen is pushed, so the model already names the
    // item when that screen is set up.
    model_->setSelectedIndex(index);
    if (nav_) nav_->pushNextControllerWithTavrelItem(model_->getItemAtIndex(index), index);
}
void TavrelViewController::addItemAtLastIndex() {
    TavrelSettingView* form = settingsForm();
    if (!form) return;
    form->setTavrelItem(model_ ? model_->getEmptyNewItem() : std::make_shared<TavrelItem>());
    // The presets sheet covers the whole window.
    form->displayActionSheetFromView(container_->window());
}
void TavrelViewController::shareItemAtIndex(int index) {
    if (!isListedPosition(index)) return;
    model_->shareTavrelItemAtIndex(index);
    trace(0, 13);
}
void TavrelViewController::deleteItemAtIndex(int index) {
    if (isListedPosition(index)) model_->deleteTavrelItemAtIndex(index);
}
void TavrelViewController::executeCustomAction(const QString& action, int index, const QString& data) {
    if (!isListedPosition(index)) return;
    TavrelItemPtr info;
    // Null and empty differ here: a null string sends no item at all, while an empty but non-null
    // one sends an item with an empty body.
    if (!data.isNull()) {
        info = model_->getEmptyNewItem();
        if (!info) info = std::make_shared<TavrelItem>();
        info->setItemID(QStringLiteral("-1"));
        info->setValue(QStringLiteral("body"), data);
    }
    model_->executeCustomAction(action, index, info);
}
bool TavrelViewController::isDeleteEnabled() { return model_ && model_->isDeletable(); }
bool TavrelViewController::isHelpEnabled() {
    // Follows the same conditions as the help button in setToolbarItems, so the two agree.
    if (isBasicToolBar_) return false;
    return helpView_ && helpView_->numberOfSections() > 0;
}
void TavrelViewController::updateTitle() {
    if (!mainView_ || !model_) return;
    TavrelItemPtr item = tavrelItemForIndex(mainView_->getCurrentShowingItemIndex());
    if (!item) return;
    // Only the shown text changes; titleString_ keeps the screen's own title, which
    // switchBackToMainView puts back.
    const QString title = mainView_->getValueForComponentID(QStringLiteral("title"), item.get());
    // An item with no title of its own for the bar (a joke) keeps the screen's.
    setTitleText(title.trimmed().isEmpty() ? titleString_ : title);
}
void TavrelViewController::saveNewItem(const TavrelItemPtr& item) {
    if (model_) model_->addItemAtLastIndex(item);
}
void TavrelViewController::saveUpdatedItem(const TavrelItemPtr& item, int) {
    // The index is not used; the model is handed just the item.
    if (model_) model_->updateItem(item);
}

// ---------------------------------------------------------------- pooled controller

void TavrelItemViewController::selectItemAtIndex(int index) {
    if (mainView_ && mainView_->isEditing()) {
        TavrelItemPtr item = tavrelItemForIndex(index);
        // An ID of "-1" is refused, while a non-numeric ID converts to 0 and passes. A refused
        // item is not opened, and editing goes on.
        if (!item || item->itemID().toInt() < 0) return;
        // The form gets its item before it is shown. The return below keeps a tap in edit mode
        // from also pushing the next screen, even when there is no form.
        if (TavrelSettingView* form = settingsForm()) form->setSelectedItem(item, index);
        editItemSettings();
        return;
    }
    TavrelViewController::selectItemAtIndex(index);
}

}  // namespace tavrel
