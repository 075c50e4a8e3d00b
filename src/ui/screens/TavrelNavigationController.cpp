/*
 * Moves the user between the dashboard and the screens of a skill, and keeps the bars in step with
 * the screen on top. A chosen skill fills a queue of controllers, one per skeleton; choosing an
 * item moves the first of them to the stack, and going back returns it to the queue's front.
 * Reaching the dashboard again sends them to a pool for reuse. Changes to the stack end in
 * showTop(), which shows the screen and rebuilds the bars. The coordinator also asks here what is
 * on screen and whether an area is free.
 */
#include "ui/screens/TavrelNavigationController.h"

#include "ui/kit/Artwork.h"
#include "ui/kit/Kit.h"
#include "ui/sound/SoundControlView.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/personality/Sensors.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelItemView.h"
#include "ui/kit/TableView.h"
#include "ui/screens/TavrelView.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/screens/TutorialViewController.h"

namespace tavrel {

// Describes the dashboard as a grid whose icon comes from an item's iconName and whose title comes
// from its name. The "title" component is also what pushNextControllerWithTavrelItem() asks for,
// so a skill opened here gives its name to its first screen.
const char* const TavrelNavigationController::kDashboardSkeleton =
    "<controller id=\"Dashboard_Controller\" title=\"Tavrel\" contentDiscription=\"skill\" "
    "tavrelModelId=\"Tavrel_Skill_Model\" helpPath=\"/modules/tavrelHelp.txt\" helpTitle=\"Tavrel Help\">"
    "<viewLayout type=\"spaced_grid\">"
    "<componnent id=\"icon\" refID=\"iconName\"/>"
    "<componnent id=\"title\" refID=\"name\"/>"
    "</viewLayout></controller>";

namespace {
const QColor kBarTint(63, 117, 186);
}

TavrelNavigationController* TavrelNavigationController::initTavrelNavController(QWidget* parent) {
    // The bar is attached after construction because setSoundControl() refreshes the bars from the
    // top screen, which the constructor has put in place by then.
    auto* nav = new TavrelNavigationController(parent);
    // One bar for the life of the application, above the screens.
    nav->setSoundControl(new SoundControlView(static_cast<SoundBarHost*>(nav)));
    return nav;
}

TavrelNavigationController::TavrelNavigationController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigationController"));
    resize(320, 480);
    // The bars and the screen holder must exist before the dashboard's view is added and showTop()
    // fills them in.
    buildBars();

    XmlDocument doc = XmlDocument::parse(QByteArray(kDashboardSkeleton));
    auto skeleton = ControllerSkeleton::initWithXMLElement(doc.root());
    dashboard_ = new DashboardViewController(this);
    allControllers_.append(dashboard_);
    dashboard_->initWithControllerSkeleton(skeleton, this);
    watch(dashboard_);
    // The dashboard goes on the stack directly, as its bottom entry. Both pop methods leave it
    // there, so the stack is not empty from here on.
    stack_.append(dashboard_);
    screens_->addWidget(dashboard_->view());

    // Late at night the assistant is a little afraid.
    TavrelTimeSensor sensor;
    const int hour = sensor.getData().hour;
    // Both ends count: 2:00 to 5:59 qualifies, 6:00 does not.
    if (hour >= 2 && hour <= 5) TavrelBrain::increaseEmotionParameter(8, 10);

    TavrelBrain::setMainNavController(this);
    tutorial_ = new TutorialViewController(this, this);
    tutorial_->setGeometry(rect());
    showTop();
    // Filtering on the application lets eventFilter() see a press at the window, before it is
    // handed to a widget.
    qApp->installEventFilter(this);
}

TavrelNavigationController::~TavrelNavigationController() {
    qApp->removeEventFilter(this);
    // Cleared only while it still points here, so that a navigator registered later keeps its
    // place.
    if (TavrelBrain::getMainNavController() == this) TavrelBrain::setMainNavController(nullptr);
    // Child objects are deleted by the base classes, after this class's members are gone. A signal
    // sent by a controller during that time would otherwise run a lambda that reads the destroyed
    // stack.
    for (TavrelViewController* c : allControllers_) c->disconnect(this);
}

void TavrelNavigationController::buildBars() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    navBar_ = new QWidget(this);
    navBar_->setObjectName(QStringLiteral("navigationBar"));
    navBar_->setFixedHeight(kBarHeight);
    navBar_->setStyleSheet(QStringLiteral(
        "#navigationBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(58, 66, 80),"
        " stop:1 rgb(14, 18, 26)); border-bottom: 1px solid rgb(0, 0, 0); }"
        "QPushButton#titleButton { color: white; font-weight: bold; font-size: 20px; border: none;"
        " background: transparent; }"
        "QPushButton#backButton { color: white; font-weight: bold; font-size: 12px; padding: 4px 10px;"
        " border: 1px solid rgb(10, 10, 10); border-radius: 6px; background: rgb(63, 117, 186); }"
        "QToolButton { color: white; font-weight: bold; font-size: 12px; padding: 4px 8px;"
        " border: 1px solid rgb(10, 10, 10); border-radius: 6px; background: rgb(63, 117, 186); }"
        "QToolButton:disabled { color: rgba(255, 255, 255, 110); }"));
    auto* row = new QHBoxLayout(navBar_);
    row->setContentsMargins(6, 6, 6, 6);
    // Long titles (a story's headline, an album's name) end with "…" rather
    // than being clipped at both sides.
    backButton_ = new kit::FittingPushButton(QStringLiteral("Back"), navBar_);
    backButton_->setObjectName(QStringLiteral("backButton"));
    backButton_->setAccessibleName(QStringLiteral("Back"));
    connect(backButton_, &QPushButton::clicked, this, [this] { popViewController(true); });
    leftButton_ = new QToolButton(navBar_);
    leftButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    titleButton_ = new kit::FittingPushButton(navBar_);
    titleButton_->setObjectName(QStringLiteral("titleButton"));
    titleButton_->setAccessibleName(QStringLiteral("Home"));
    titleButton_->setCursor(Qt::PointingHandCursor);
    // A tap asks titleTouchEnabled() first; titleTouch() below, which the coordinator calls, does
    // not.
    connect(titleButton_, &QPushButton::clicked, this, [this] {
        if (TavrelViewController* top = topViewController(); top && top->titleTouchEnabled()) top->titleTouch();
    });
    rightButton_ = new QToolButton(navBar_);
    rightButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The ways out of a screen stay usable while it waits for the server
    // (the right item, "Edit" or a form's "Done", does not).
    for (QWidget* w : std::initializer_list<QWidget*>{backButton_, leftButton_, titleButton_})
        w->setProperty(kit::kStaysLiveProperty, true);
    row->addWidget(backButton_);
    row->addWidget(leftButton_);
    row->addStretch(1);
    row->addWidget(titleButton_);
    row->addStretch(1);
    row->addWidget(rightButton_);
    column->addWidget(navBar_);

    screens_ = new QStackedWidget(this);
    screens_->setObjectName(QStringLiteral("screens"));
    // The stretch gives the screens all the height that the two fixed bars leave.
    column->addWidget(screens_, 1);

    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setFixedHeight(kBarHeight);
    toolbar_->setProperty(kit::kStaysLiveProperty, true);
    toolbar_->setStyleSheet(QStringLiteral(
        "#toolbar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(58, 66, 80),"
        " stop:1 rgb(14, 18, 26)); border-top: 1px solid rgb(0, 0, 0); }"
        "QToolButton { color: white; border: none; background: transparent; font-weight: bold; }"
        "QToolButton:pressed { background: rgba(255, 255, 255, 40); border-radius: 6px; }"));
    toolbarLayout_ = new QHBoxLayout(toolbar_);
    toolbarLayout_->setContentsMargins(6, 4, 6, 4);
    toolbarLayout_->setSpacing(0);
    column->addWidget(toolbar_);
}

void TavrelNavigationController::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(22, 36, 60));
}

void TavrelNavigationController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tutorial lies over the whole window and outside the column layout, so it has to be
    // resized by hand.
    if (tutorial_) tutorial_->setGeometry(rect());
}

QWidget* TavrelNavigationController::contentArea() const { return screens_; }

// Call this once per controller, when it joins allControllers_; a second call would connect the
// signals twice. Controllers stay connected while pooled or queued, so both handlers first check
// that the sender is on top.
void TavrelNavigationController::watch(TavrelViewController* controller) {
    connect(controller, &TavrelViewController::navigationItemsChanged, this, [this, controller] {
        if (controller == topViewController()) refreshBars();
    });
    connect(controller, &TavrelViewController::currentViewChanged, this, [this, controller] {
        if (controller != topViewController()) return;
        // A new view inside the same controller counts as a screen change too, which eventFilter()
        // needs to know about.
        ++screenChanges_;
        refreshBars();
    });
}

void TavrelNavigationController::setActiveSkill(const SkillPtr& skill) {
    // Traced only when the skill differs from the active one. The pointer is replaced in either
    // case, and null clears it.
    if (skill && (!activeSkill_ || !activeSkill_->isEqual(skill.get())))
        UserActionsTracker::traceActionByType(1, 0, skill->itemID());
    activeSkill_ = skill;
}

// ---------------------------------------------------------------- pool and flow

TavrelViewController* TavrelNavigationController::takeFromPool() {
    // A pooled controller is already listed and watched; only a new one needs both steps below.
    if (!pool_.isEmpty()) return pool_.takeLast();
    auto* c = new TavrelItemViewController(this);
    allControllers_.append(c);
    watch(c);
    return c;
}

// Null and the dashboard are ignored, so callers need not test for them.
void TavrelNavigationController::returnToPool(TavrelViewController* controller) {
    if (!controller || controller == dashboard_) return;
    // Removing a widget from the stacked widget does not delete it, so the view stays with its
    // controller for the next use.
    screens_->removeWidget(controller->view());
    controller->view()->hide();
    pool_.append(controller);
}

void TavrelNavigationController::returnFlowToPool() {
    for (TavrelViewController* c : std::as_const(flow_)) returnToPool(c);
    flow_.clear();
    removeObserversInPool();
}

void TavrelNavigationController::removeObserversInPool() {
    // Goes over the whole pool, so that controllers waiting for reuse do not react to
    // notifications meant for screens in use.
    for (TavrelViewController* c : pool_) NotificationCenter::defaultCenter().removeObserver(c);
}

void TavrelNavigationController::presentError(const QString& message, const QString& spoken) {
    TavrelBrain::presentDialogWithMessage(message, QStringLiteral("Error"), nullptr, true,
                                          !TavrelBrain::isNavigationMode(), 0, false, spoken,
                                          {QStringLiteral("Dismiss")});
}

// A skill with skeletons A, B and C queues three controllers and pushes A at once, leaving B and
// C. New controllers join the end while the push takes the first, so the queue must be empty on
// entry; returning to the dashboard empties it.
void TavrelNavigationController::activateSkill(const SkillPtr& skill) {
    if (!skill || skill->controllerSkeletons().isEmpty()) {
        const QString text = QStringLiteral("Tavrel does not know this skill yet!");
        presentError(text, text);
        return;
    }
    // Must come before the push, which hands the active skill to the screen's model.
    setActiveSkill(skill);
    for (const ControllerSkeletonPtr& skeleton : skill->controllerSkeletons()) {
        TavrelViewController* c = takeFromPool();
        c->initWithControllerSkeleton(skeleton, this);
        flow_.append(c);
    }
    pushNextControllerWithTavrelItem(skill, -1);
}

void TavrelNavigationController::pushNextControllerWithTavrelItem(const TavrelItemPtr& item, int) {
    // On the last screen of a skill the queue is empty, and choosing an item does nothing here.
    if (flow_.isEmpty()) return;
    // Only looked at for now: it leaves the queue once it is known to have a main view, so a
    // refusal above the dashboard keeps the order intact.
    TavrelViewController* next = flow_.first();
    if (!next->mainView()) {
        // A screen of a kind this build cannot show: say so and stay put.
        const QString reason = next->configurationError();
        presentError(QStringLiteral("Tavrel cannot show this screen yet.\n%1").arg(reason),
                     QStringLiteral("Tavrel cannot show this screen yet!"));
        // A skill refused at its first screen leaves nothing queued: the
        // next skill starts a flow of its own.
        if (topViewController() == dashboard_) returnFlowToPool();
        emit screenRefused(reason);
        return;
    }
    flow_.removeFirst();
    next->controllerWillPush();
    TavrelBrain::contextChanged();
    UserActionsTracker::traceActionByType(0, 2, item ? item->itemID() : QString());
    hideSoundCrtl();

    TavrelViewController* previous = topViewController();
    // The last Source chosen is remembered, because the item that opens a later screen may be of
    // another kind while that screen's ItemModel still needs the source.
    if (std::dynamic_pointer_cast<Source>(item)) activeSource_ = item;
    const std::shared_ptr<TavrelModel>& model = next->model();
    if (model) model->setParentItem(item);
    // The previous screen's view knows which field of the item serves as its title. Only a null
    // answer falls back to the next screen's own title; an empty but non-null one is used as it
    // is.
    if (previous && previous->mainView() && item) {
        const QString title = previous->mainView()->getValueForComponentID(QStringLiteral("title"), item.get());
        next->setTitleText(title.isNull() ? next->titleString() : title);
    }
    if (model) {
        // The model gets its source, parent and skill before the push, because pushing calls the
        // screen's appearance methods and loading follows right after.
        if (auto itemModel = std::dynamic_pointer_cast<ItemModel>(model)) itemModel->setSourceItem(activeSource_);
        if (previous) model->setParentModel(previous->model());
        model->setActiveSkill(activeSkill_);
    }
    pushViewController(next, true);
    // Neighbouring screens may share one model. Then the data is already there, and a reset would
    // throw away what the previous screen loaded.
    if (!previous || previous->model() != model) {
        next->resetModel();
        next->loadData();
    }
    TavrelBrain::resetIdleTimer();
}

void TavrelNavigationController::pushViewController(TavrelViewController* controller, bool) {
    // A controller already on the stack is refused, since the pop methods count on it being there
    // once.
    if (!controller || stack_.contains(controller)) return;
    if (TavrelViewController* previous = topViewController()) previous->viewWillDisappear();
    // Covers a controller made outside takeFromPool(), which is not yet listed or watched.
    if (!allControllers_.contains(controller)) {
        allControllers_.append(controller);
        watch(controller);
    }
    stack_.append(controller);
    screens_->addWidget(controller->view());
    showTop();
}

TavrelViewController* TavrelNavigationController::popViewController(bool) {
    TavrelViewController* top = topViewController();
    // Help is closed and the context change reported even on the dashboard, where nothing is
    // popped and null is returned.
    if (top) top->hideHelp();
    TavrelBrain::contextChanged();
    if (!top || top == dashboard_ || stack_.size() < 2) return nullptr;
    UserActionsTracker::traceActionByType(0, 2);
    hideSoundCrtl();
    // Requests stop before the screen leaves, so that replies do not arrive for a screen the user
    // has left.
    if (top->model()) top->model()->cancelRequests();
    top->controllerWillPop();
    top->viewWillDisappear();
    stack_.removeLast();
    screens_->removeWidget(top->view());
    top->view()->hide();
    // Back on the dashboard the skill is over: the source is dropped, and this screen and the
    // queued ones go to the pool.
    if (topViewController() == dashboard_) {
        activeSource_ = nullptr;
        if (top->model()) top->model()->setParentModel(nullptr);
        returnToPool(top);
        returnFlowToPool();
    } else {
        // With A and B on the stack and C queued, going back from B leaves A on top and B, C
        // queued, so the next choice on A opens B again.
        flow_.prepend(top);
    }
    showTop();
    TavrelBrain::resetIdleTimer();
    return top;
}

QList<TavrelViewController*> TavrelNavigationController::popToRootViewControllerAnimated(bool) {
    hideSoundCrtl();
    TavrelBrain::contextChanged();
    QList<TavrelViewController*> popped;
    // Only the top screen is told; those below heard it when they were covered.
    if (TavrelViewController* top = topViewController(); top && top != dashboard_) top->viewWillDisappear();
    while (stack_.size() > 1) popped.prepend(stack_.takeLast());
    // Prepending has kept the stack's order: with A and B above the dashboard, the list returned
    // is A, B.
    for (TavrelViewController* c : std::as_const(popped)) {
        if (c->model()) {
            c->model()->cancelRequests();
            // The link is cut because a pooled model would otherwise keep pointing at the models
            // of the finished path.
            c->model()->setParentModel(nullptr);
        }
        c->controllerWillPop();
        returnToPool(c);
    }
    activeSource_ = nullptr;
    returnFlowToPool();
    showTop();
    TavrelBrain::resetIdleTimer();
    return popped;
}

std::shared_ptr<TavrelModel> TavrelNavigationController::getTavrelModelByID(const QString& modelID) {
    // The skill list gets a new model at each call; other models belong to the active skill, and
    // without one the answer is null.
    if (modelID == SkillModel::kSkillModelID) {
        auto model = std::make_shared<SkillModel>();
        model->initWithXMLElement(XmlElement());
        return model;
    }
    return activeSkill_ ? activeSkill_->modelAs<TavrelModel>(modelID) : nullptr;
}

void TavrelNavigationController::cleanDashboard() {
    dashboard_->resetModel();
    dashboard_->redrawView();
}

void TavrelNavigationController::refreshTopViewController() {
    if (TavrelViewController* top = topViewController()) top->refresh();
}

void TavrelNavigationController::cancelAllRequests() {
    // Covers the screens beneath the top one as well, since their loads may still be running.
    for (TavrelViewController* c : std::as_const(stack_))
        if (c && c->model()) c->model()->cancelRequests();
}

void TavrelNavigationController::showTutorial() { tutorial_->showInView(this); }

void TavrelNavigationController::askQuestion() { TavrelBrain::askQuestion(); }

// ---------------------------------------------------------------- showing

bool TavrelNavigationController::eventFilter(QObject* watched, QEvent* event) {
    // Keeps the second press of a double click from hitting whatever the first press brought up.
    // With an interval of 400 ms, a press at 1000 that opens a screen makes one at 1200 be
    // swallowed, while one at 1500 goes through.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    // Each press once, where it reaches the window, before any screen has it.
    if (!isVisible() || !watched->isWindowType() || watched != static_cast<QObject*>(window()->windowHandle()))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const quint64 at = mouse->timestamp();
    // Comparing counters notices a change of screen whatever caused it, without holding on to a
    // controller that may be gone.
    const bool changedSincePress = pressSeen_ && screenChanges_ != changesAtPress_;
    // Timestamps are unsigned, so an earlier one is ruled out before subtracting, which would
    // otherwise wrap round.
    const bool withinDoubleClick =
        pressSeen_ && at >= pressAt_ && at - pressAt_ < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    switch (type) {
        case QEvent::MouseButtonPress:
            if (changedSincePress && withinDoubleClick) {
                // The stored time and counter stay as they were, so further quick presses are
                // still measured from the last one let through.
                swallowingPress_ = true;
                return true;
            }
            swallowingPress_ = false;
            pressSeen_ = true;
            pressAt_ = at;
            changesAtPress_ = screenChanges_;
            return false;
        case QEvent::MouseButtonDblClick:
            // It would reach the new screen as a press of its own.
            return swallowingPress_ || changedSincePress;
        // This is the release. It is swallowed only after a swallowed press, so that widgets do
        // not get a release without its press.
        default:
            if (!swallowingPress_) return false;
            swallowingPress_ = false;
            return true;
    }
}

void TavrelNavigationController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Put on the window (at a sign-in): the screen on top appears. The
    // window's own showing again (after a minimise) is no new appearance.
    if (event->spontaneous()) return;
    if (TavrelViewController* top = topViewController()) {
        top->viewWillAppear();
        // It has appeared once the window has taken it in: after whoever
        // put it there has finished (the sign-in's welcome decision, say).
        QPointer<TavrelViewController> shown(top);
        // By the time this runs the controller may be deleted, covered by another or hidden with
        // the window, so all three are checked.
        QTimer::singleShot(0, this, [this, shown] {
            if (shown && shown == topViewController() && isVisible()) shown->viewDidAppear();
        });
    }
}

void TavrelNavigationController::showTop() {
    TavrelViewController* top = topViewController();
    if (!top) return;
    // Counted before the appearance calls, so a press that led here already shows as having
    // changed the screen.
    ++screenChanges_;
    // A push has added the view already; this is for a top screen whose view is not in the holder.
    if (screens_->indexOf(top->view()) < 0) screens_->addWidget(top->view());
    screens_->setCurrentWidget(top->view());
    top->view()->show();
    top->viewWillAppear();
    top->viewDidAppear();
    // The bars come after the appearance calls, so that items set during those calls are included.
    refreshBars();
    emit topControllerChanged();
}

QList<QToolButton*> TavrelNavigationController::toolbarButtons() const {
    // Direct children only; refreshBars() takes old buttons out of the toolbar at once, so they
    // are not listed while they wait for deletion.
    return toolbar_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QToolButton* TavrelNavigationController::toolbarButtonFor(QAction* action) const {
    for (QToolButton* b : toolbarButtons())
        if (b->defaultAction() == action) return b;
    return nullptr;
}

// Reads everything from the top controller, so it can be called again at any time. Toolbar buttons
// are made anew at each call: do not keep pointers to them, but find them by action after
// toolbarRebuilt.
void TavrelNavigationController::refreshBars() {
    TavrelViewController* top = topViewController();
    if (!top) return;
    titleButton_->setFullText(top->titleText());
    titleButton_->setEnabled(true);
    backButton_->setVisible(stack_.size() > 1 && !top->backButtonHidden());
    if (stack_.size() > 1) {
        const QString previousTitle = stack_.at(stack_.size() - 2)->titleText();
        // The button names the screen it leads to, or says "Back" when that screen has no title.
        backButton_->setFullText(previousTitle.isEmpty() ? QStringLiteral("Back") : previousTitle);
    }
    auto setItem = [](QToolButton* button, QAction* action) {
        // A button keeps every action it was given: the earlier ones would
        // turn it into a menu button.
        for (QAction* earlier : button->actions())
            if (earlier != action) button->removeAction(earlier);
        button->setDefaultAction(action);
        button->setVisible(action != nullptr);
        if (action) button->setAccessibleName(action->text());
    };
    setItem(leftButton_, top->navigationLeftItem());
    setItem(rightButton_, top->navigationRightItem());
    if (leftButton_->isHidden() && !backButton_->isVisible()) leftButton_->setVisible(false);

    // The toolbar is rebuilt from the screen's entries.
    while (QLayoutItem* item = toolbarLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the toolbar at once; deleted once its own click is over.
            w->hide();
            // Without a parent the button no longer shows up in toolbarButtons(), though its
            // deletion is still to come.
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and the item does not own its widget, so
        // both are released separately.
        delete item;
    }
    for (const ToolbarEntry& entry : top->toolbarItems()) {
        if (entry.isFlexibleSpace()) {
            toolbarLayout_->addStretch(1);
            continue;
        }
        auto* b = new QToolButton(toolbar_);
        b->setDefaultAction(entry.action);
        b->setProperty("tavrelTag", entry.tag);
        b->setAccessibleName(entry.action->text());
        b->setIconSize(QSize(30, 30));
        // An action without a picture shows its text; one with a picture shows only that, and the
        // accessible name still carries the text.
        b->setToolButtonStyle(entry.action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        toolbarLayout_->addWidget(b);
        b->show();
    }
    // Lays the buttons out now instead of at the next event, so that receivers of toolbarRebuilt
    // find them in their final places.
    toolbarLayout_->activate();
    toolbar_->setEnabled(top->toolbarEnabled());
    // The toolbar owns its effect, so one is made the first time and only its opacity changes
    // afterwards.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toolbar_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(toolbar_);
        toolbar_->setGraphicsEffect(effect);
    }
    effect->setOpacity(top->toolbarOpacity());
    emit toolbarRebuilt();
}

// Takes a plain widget with ready-made actions; the overload below builds the actions from a
// SoundControlView. The bar becomes a child of this widget and starts hidden.
void TavrelNavigationController::setSoundControl(QWidget* bar, QAction* item, QAction* microphone) {
    soundBar_ = bar;
    soundItem_ = item;
    microphoneItem_ = microphone;
    if (bar) {
        bar->setParent(this);
        bar->hide();
    }
    // Goes over all known controllers, so queued and pooled screens are updated along with those
    // on the stack.
    for (TavrelViewController* c : allControllers_) c->setToolbarItems({});
}

namespace {
// A toolbar action standing for one of the bar's items: a tap triggers the
// item and the picture follows the item's.
QAction* actionFor(kit::BarItem* item, QObject* owner) {
    auto* action = new QAction(owner);
    auto follow = [action, item] {
        action->setIcon(kit::Artwork::icon(item->imageName()));
        action->setText(item->accessibleName());
        action->setEnabled(item->isEnabled());
    };
    // Run once by hand because changed() reports later changes only.
    follow();
    // The action and the item each serve as context for one connection, so deleting either one
    // ends the calls that would reach it.
    QObject::connect(item, &kit::BarItem::changed, action, follow);
    QObject::connect(action, &QAction::triggered, item, [item] { item->trigger(); });
    return action;
}
}  // namespace

void TavrelNavigationController::setSoundControl(SoundControlView* bar) {
    soundControl_ = bar;
    if (!bar) {
        // The casts to a plain widget overload clear the bar and both actions together.
        setSoundControl(nullptr, nullptr, nullptr);
        return;
    }
    bar->setParent(this);
    bar->setProperty(kit::kStaysLiveProperty, true);
    // The actions belong to the bar and go with it. They must be set before the toolbar items
    // below are renewed and the bars redrawn.
    soundItem_ = actionFor(bar->soundBarItem(), bar);
    microphoneItem_ = actionFor(bar->micBtn(), bar);
    soundBar_ = nullptr;
    for (TavrelViewController* c : allControllers_) c->setToolbarItems({});
    refreshBars();
}

SoundControlView* TavrelNavigationController::soundControl() const { return soundControl_.data(); }

void TavrelNavigationController::hideSoundCrtl() {
    // The sound control comes first; the plain widget is used only when there is none, and with
    // neither this does nothing.
    if (soundControl_) soundControl_->hideSoundCrtl();
    else if (soundBar_) soundBar_->hide();
}

// ---------------------------------------------------------------- tutorial

void TavrelNavigationController::tutorialWillAppear() {
    TavrelBrain::contextChanged();
    // Must be matched by the call in tutorialWillDisappear(), or the coordinator would go on
    // treating the tutorial as being edited.
    TavrelBrain::viewEnteredEditMode(tutorial_);
}

void TavrelNavigationController::tutorialWillDisappear() {
    TavrelBrain::contextChanged();
    TavrelBrain::viewFinishedEditMode(tutorial_);
    // The screen under the tutorial stayed on top of the stack, so it is told here that it is
    // coming back into view.
    if (TavrelViewController* top = topViewController()) top->viewWillAppear();
}

// ---------------------------------------------------------------- the coordinator's host

BrainViewProtocol* TavrelNavigationController::topView() {
    TavrelViewController* top = topViewController();
    if (!top || !top->currentView()) return nullptr;
    // The cast gives null for a view that does not implement the protocol, so callers must expect
    // null even when a screen is showing.
    return dynamic_cast<BrainViewProtocol*>(top->currentView());
}

namespace {

// `w`'s part that shows through its ancestors up to `root`, in root's coordinates.
QRect shownRect(const QWidget* w, const QWidget* root) {
    // Cuts the rectangle by one ancestor after another. A row from y 430 to 474 in a scroll area
    // that ends at 440 counts only down to 440; one scrolled out entirely gives an empty
    // rectangle, which intersects nothing.
    QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        r &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    return r;
}

}  // namespace

// The area is in this widget's coordinates. The tutorial, a help page or another view in place of
// the main one makes the answer false before tiles or rows are looked at.
bool TavrelNavigationController::isAreaFree(const QRect& area) {
    if (isTutorialOnScreen()) return false;
    TavrelViewController* top = topViewController();
    if (!top) return true;
    if (!top->isShowingMainView()) return false;
    // The dashboard's configuration and its skill act view can cover the grid while the main view
    // still counts as showing.
    if (top == dashboard_ && (dashboard_->isShowingConfiguration() ||
                              (dashboard_->skillActView() && dashboard_->skillActView()->isVisible())))
        return false;
    TavrelBaseView* mainView = top->mainView();
    QWidget* main = mainView ? mainView->widget() : nullptr;
    if (!main || !main->isVisible()) return true;
    // On a grid only the visible tiles of the current page take up room; the gaps between them are
    // free.
    if (auto* grid = dynamic_cast<SpacedGridView*>(mainView)) {
        for (TavrelIconLabelView* tile : grid->tilesOnPage(grid->currentPage()))
            if (tile->isVisible() && shownRect(tile, this).intersects(area)) return false;
        return true;
    }
    const QList<kit::TableView*> tables = main->findChildren<kit::TableView*>();
    // With neither a grid nor a table there is nothing to measure, so the whole screen counts as
    // taken.
    if (tables.isEmpty()) return false;
    // Rows are the direct children of the table's inner widget, so the space below the last row is
    // free.
    for (kit::TableView* table : tables) {
        if (!table->isVisible() || !table->widget()) continue;
        for (QWidget* row : table->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (row->isVisible() && shownRect(row, this).intersects(area)) return false;
    }
    return true;
}

bool TavrelNavigationController::isTutorialOnScreen() { return tutorial_ && tutorial_->isShown(); }

BrainViewProtocol* TavrelNavigationController::tutorialView() { return tutorial_ ? tutorial_->tutorialView() : nullptr; }

bool TavrelNavigationController::topControllerModelIsItemModel() {
    TavrelViewController* top = topViewController();
    // A screen without a model gives false, as the cast of a null pointer is null.
    return top && std::dynamic_pointer_cast<ItemModel>(top->model()) != nullptr;
}

bool TavrelNavigationController::topViewIsHelpView() {
    TavrelViewController* top = topViewController();
    // Having a help view is not enough; it must be the one shown now.
    return top && top->helpView() && top->currentView() == top->helpView();
}

// "go home" and "go back" said over the tutorial leave it as its Close
// button does: home goes on to the dashboard, back ends on the screen it
// covered.
void TavrelNavigationController::titleTouch() {
    if (isTutorialOnScreen()) tutorial_->close();
    if (TavrelViewController* top = topViewController()) top->titleTouch();
}

void TavrelNavigationController::popViewControllerAnimated(bool animated) {
    if (isTutorialOnScreen()) {
        // Returns after closing, so one "go back" does not also pop the screen underneath.
        tutorial_->close();
        return;
    }
    popViewController(animated);
}

void TavrelNavigationController::showHelp() {
    if (TavrelViewController* top = topViewController()) top->showHelp();
}

}  // namespace tavrel
