/*
 * Runs the home screen of the user's skills: the grid, a sliding panel with a switch for each
 * listed item, the toolbar badge counting new items, the configuration screen and the tutorial
 * shown once per content version. A change of the model's data refreshes the badge, the panel if
 * it is up, and the help list. In the other direction a switch goes from its row through the panel
 * to updateSkill, which saves the item. Picking a skill opens it, or its settings form while the
 * grid is being edited. The panel and the configuration screen each tell TavrelBrain when they
 * come up and when they go, and flags keep those calls in pairs.
 */
#include "ui/screens/DashboardViewController.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/db/TavrelDatabaseManager.h"
#include "data/net/ResourceHandler.h"
#include "data/session/TavrelSession.h"
#include "data/util/Util.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/screens/LayoutManager.h"
#include "ui/screens/ScreenArt.h"
#include "ui/screens/ScreenGeometry.h"
#include "ui/screens/ScreenRules.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelView.h"
#include "ui/screens/TutorialViewController.h"

namespace tavrel {

namespace {
// Owner and ID under which checkTutorial stores, for each user, the content versions already
// shown.
const QString kDemoOwner = QStringLiteral("demo");
const QString kDemoID = QStringLiteral("0");

void showDialog(const QString& title, const QString& message, const QString& button) {
    TavrelBrain::presentDialogWithMessage(message, title, nullptr, true, !TavrelBrain::isNavigationMode(), 0, false,
                                          message, {button});
}
}  // namespace

// ---------------------------------------------------------------- skill row

SkillActCell::SkillActCell(QWidget* parent, std::function<void(const SkillPtr&, int)> changed)
    : QWidget(parent), changed_(std::move(changed)) {
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 14, 4);
    icon_ = new QLabel(this);
    icon_->setFixedSize(34, 34);
    icon_->setScaledContents(true);
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    name_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14px; background: transparent;"));
    inSwitch_ = new kit::Switch(this);
    inSwitch_->setFixedSize(inSwitch_->sizeHint());
    inSwitch_->setObjectName(QStringLiteral("skillSwitch"));
    row->addWidget(icon_);
    row->addSpacing(8);
    row->addWidget(name_, 1);
    row->addWidget(inSwitch_);
    // The mark is placed by hand, outside the layout, so that it can overlap the icon. The icon
    // starts at x = 10 and is 34 wide, so a mark from x = 25 to 50 covers its right part and
    // sticks out a little.
    newMark_ = new QLabel(this);
    newMark_->setPixmap(QPixmap::fromImage(screens::artImage(QStringLiteral("new.png"))));
    newMark_->setScaledContents(true);
    newMark_->setGeometry(25, 3, 25, 25);
    newMark_->hide();
    connect(inSwitch_, &QAbstractButton::toggled, this, [this](bool on) { changeSwitch(on); });
}

void SkillActCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QBrush(screens::artImage(QStringLiteral("B.G--horo.png"))));
}

void SkillActCell::redrawForSkill(const SkillPtr& skill, int index) {
    skill_ = skill;
    currentIndex_ = index;
    const QString name = skill->valueText(QStringLiteral("name"));
    name_->setText(name);
    inSwitch_->setAccessibleName(name);
    // The stock icon stays when the skill names no icon or the fetched image is null.
    icon_->setPixmap(QPixmap::fromImage(screens::artImage(QStringLiteral("App_Icon.png"))));
    const QString iconPath = skill->valueText(QStringLiteral("iconName"));
    if (!iconPath.isEmpty()) {
        // The image can arrive after refresh() has deleted this row, so the callback holds a
        // guarded pointer to the label and does nothing once the label is gone.
        QPointer<QLabel> guard(icon_);
        ResourceComponent component;
        component.setImage = [guard](const QImage& image) {
            if (guard && !image.isNull()) guard->setPixmap(QPixmap::fromImage(image));
        };
        ResourceHandler::fetchResourceByPath(iconPath, QStringLiteral("image"), component);
    }
    // Setting the switch from the skill must not count as a change by the user. Without the block,
    // toggled would run changeSwitch and save the item just read.
    const QSignalBlocker block(inSwitch_);
    inSwitch_->setChecked(!skill->hidden());
    newMark_->setVisible(skill->isNew());
    newMark_->raise();
}

void SkillActCell::changeSwitch(bool on) {
    // A row whose list entry was not a Skill is never given one, so its switch changes nothing.
    if (!skill_) return;
    // The switch shows the opposite of the stored flag: on means not hidden.
    skill_->setHidden(!on);
    if (changed_) changed_(skill_, currentIndex_);
    logDebug("Dashboard", QStringLiteral("Skill %1 %2").arg(skill_->valueText(QStringLiteral("name")),
                                          on ? QStringLiteral("activated") : QStringLiteral("deactivated")));
}

// ---------------------------------------------------------------- panel

SkillActivationView::SkillActivationView(DashboardViewController* delegate, QWidget* superView)
    : QWidget(superView), delegate_(delegate), superView_(superView) {
    setObjectName(QStringLiteral("skillActivationPanel"));
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("skillPanelBox"));
    box_->setStyleSheet(QStringLiteral("#skillPanelBox { background: white; border-radius: 10px; }"));
    title_ = new QLabel(QStringLiteral("Skills"), box_);
    title_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px; color: rgb(30, 30, 30);"
                                         " background: transparent; padding-left: 6px;"));
    hideButton_ = new QPushButton(QStringLiteral("Hide"), box_);
    hideButton_->setAccessibleName(QStringLiteral("Hide skills"));
    hideButton_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(40, 90, 200); font-weight: bold;"
                                              " font-size: 15px; border: none; background: transparent; }"));
    connect(hideButton_, &QPushButton::pressed, this, [this] { hide(); });
    table_ = new QScrollArea(box_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setWidgetResizable(true);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("skillRows"));
    rows_->setStyleSheet(QStringLiteral("#skillRows { background: rgb(230, 232, 236); }"));
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(8, 8, 8, 8);
    rowsLayout_->setSpacing(6);
    // The stretch stays the last entry of the layout and keeps a short list at the top. refresh()
    // relies on it when it inserts rows.
    rowsLayout_->addStretch(1);
    // rows_ is made without a parent, and the scroll area takes ownership of it here.
    table_->setWidget(rows_);
    // The base class's hide() is meant. The panel's own hide() would go through the delegate and
    // the animation for a panel that was never up.
    QWidget::hide();
    place();
}

// Sets the panel's own frame according to away_, but the frames of its children in the same way in
// both states, so the content moves along as one piece when the panel slides. Without a parent
// view a 320 x 480 screen is assumed.
void SkillActivationView::place() {
    const QSizeF screen = superView_ ? QSizeF(superView_->size()) : QSizeF(320, 480);
    const screens::SkillPanelFrames f = screens::skillPanelFrames(screen);
    if (away_)
        setGeometry(f.panelAway.toRect());
    else
        setGeometry(QRect(QPoint(0, 0), screen.toSize()));
    box_->setGeometry(f.box.toRect());
    title_->setGeometry(f.titleLabel.toRect());
    hideButton_->setGeometry(f.hideButton.toRect());
    table_->setGeometry(f.table.toRect());
}

void SkillActivationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A panel that is away ignores the new size, because show() works out the frames again from
    // the parent view.
    if (!away_) place();
}

QList<SkillActCell*> SkillActivationView::cells() const {
    // Rows of an earlier fill wait hidden for their deletion.
    QList<SkillActCell*> rows;
    for (SkillActCell* c : rows_->findChildren<SkillActCell*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isHidden()) rows << c;
    return rows;
}

void SkillActivationView::refresh() {
    for (SkillActCell* c : cells()) {
        // The row leaves the layout at once, so it no longer counts in the insert position below.
        // It is deleted only when control returns to the event loop, which lets any of the row's
        // own code still on the call stack finish.
        rowsLayout_->removeWidget(c);
        c->hide();
        c->deleteLater();
    }
    // -1 means that no listed skill is new.
    firstNewSkillIndex_ = -1;
    const int n = delegate_->numberOfItemsToShow();
    for (int r = 0; r < n; ++r) {
        auto skill = std::dynamic_pointer_cast<Skill>(delegate_->tavrelItemForIndex(r));
        // An item that is not a Skill still gets a row, though an unfilled one. This keeps row
        // numbers equal to list indexes, which the scroll to firstNewSkillIndex_ in show() depends
        // on.
        auto* cell = new SkillActCell(rows_, [this](const SkillPtr& s, int index) { delegate_->updateSkill(s, index); });
        if (skill) {
            cell->redrawForSkill(skill, r);
            if (skill->isNew() && firstNewSkillIndex_ < 0) firstNewSkillIndex_ = r;
        }
        // Inserts just before the closing stretch. With only the stretch present count() is 1 and
        // the first row goes to 0; the next row sees 2 and goes to 1, so list order is kept.
        rowsLayout_->insertWidget(rowsLayout_->count() - 1, cell);
    }
}

// Announces the panel, fills it and slides it in. away_ is cleared before place(), since place()
// chooses the panel's frame by it.
void SkillActivationView::show() {
    if (!superView_) return;
    TavrelBrain::aBlockingUIAlertWillBeShownBy(QStringLiteral("SkillActivationView"));
    hold_ = true;
    refresh();
    away_ = false;
    const QRect target(QPoint(0, 0), superView_->size());
    QWidget::show();
    raise();
    place();
    // place() has just put the panel at its final position, so it is moved back to the start of
    // the slide here.
    setGeometry(screens::skillPanelFrames(QSizeF(superView_->size())).panelAway.toRect());
    auto finish = [this] {
        // Scrolls to the first new skill once the slide is over. hide() resets the index to -1, so
        // a panel put away in the meantime is not scrolled.
        if (firstNewSkillIndex_ >= 0) {
            const QList<SkillActCell*> rows = cells();
            if (firstNewSkillIndex_ < rows.size()) table_->ensureWidgetVisible(rows.at(firstNewSkillIndex_));
        }
    };
    kit::animate(this, "geometry", target, 500, finish);
}

// Callers need not know whether the panel is up: for one that is away only the index is reset. The
// rest runs once per showing, because away_ is set before the animation starts, and it ends by
// marking the items old.
void SkillActivationView::hide() {
    firstNewSkillIndex_ = -1;
    // Only a panel that is up can be put away.
    if (away_) return;
    away_ = true;
    auto finish = [this] {
        // The list goes back to its top only after the slide, when the jump can no longer be seen.
        table_->verticalScrollBar()->setValue(0);
        QWidget::hide();
    };
    kit::animate(this, "geometry", screens::skillPanelFrames(QSizeF(size())).panelAway.toRect(), 500, finish);
    // The hold taken in show() is given back as the slide begins, not when it ends, and hold_
    // ensures that each announcement is withdrawn once.
    if (hold_) {
        hold_ = false;
        TavrelBrain::aBlockingUIAlertWillBeHiddenBy(QStringLiteral("SkillActivationView"));
    }
    delegate_->didHideView();
    delegate_->markAllSkillsOld();
}

void SkillActivationView::showHide() {
    if (away_)
        show();
    else
        hide();
}

void SkillActivationView::mousePressEvent(QMouseEvent* event) {
    // A touch beside the white box puts the panel away.
    if (!box_->geometry().contains(event->position().toPoint())) hide();
    // An ignored press would travel on to the parent widget, which is the grid under the panel.
    event->accept();
}

// ---------------------------------------------------------------- dashboard

DashboardViewController::DashboardViewController(QObject* parent) : TavrelViewController(parent) {}

DashboardViewController::~DashboardViewController() {
    // Deleting the dashboard with the configuration screen still open would otherwise leave the
    // edit mode entered in showConfiguration() without its end.
    if (configurationHold_) TavrelBrain::viewFinishedEditMode(this);
}

bool DashboardViewController::initWithControllerSkeleton(const ControllerSkeletonPtr& skeleton,
                                                         TavrelNavigationController* nav) {
    const bool ok = TavrelViewController::initWithControllerSkeleton(skeleton, nav);
    // Without a main view neither the panel nor the toolbar actions are made, which is why other
    // methods test skillActView_ before using it.
    if (!mainView_) return ok;
    QWidget* main = mainView_->widget();
    if (auto* paged = dynamic_cast<TavrelView*>(mainView_))
        paged->setBackgroundBrush(QBrush(screens::artImage(QStringLiteral("Dash_BG.png"))));
    if (helpView_) helpView_->setShowsHomeLink(true);

    // The panel is a child of the grid's widget, so it lies over the grid and takes its size from
    // it.
    skillActView_ = new SkillActivationView(this, main);

    skillsItem_ = new QAction(QIcon(QPixmap::fromImage(screens::artImage(QStringLiteral("SkillsIcon.png")))),
                              QStringLiteral("Skills"), this);
    connect(skillsItem_, &QAction::triggered, this, [this] { skillActView_->showHide(); });
    badge_ = new QLabel(nav ? nav->toolbar() : container_.data());
    // A rebuilt toolbar may have new buttons in other places, so the badge has to find the skills
    // button again.
    if (nav) connect(nav, &TavrelNavigationController::toolbarRebuilt, this, [this] { placeBadge(); });
    badge_->setObjectName(QStringLiteral("newSkillsBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold; font-size: 10px;"));
    badge_->hide();

    settingsItem_ = new QAction(QIcon(QPixmap::fromImage(screens::artImage(QStringLiteral("settings.png")))),
                                QStringLiteral("Settings"), this);
    connect(settingsItem_, &QAction::triggered, this, [this] { showConfiguration(); });

    // Made once and kept hidden in the stack; showConfiguration() brings it to the front.
    if (!configurationController_) {
        configurationController_ = new TavrelConfigurationViewController(container_);
        configurationController_->setTavrelController(this);
        configurationController_->hide();
        stack_->addWidget(configurationController_);
    }

    logoutItem_ = new QAction(QStringLiteral("Logout"), this);
    connect(logoutItem_, &QAction::triggered, this, [] { TavrelBrain::logout(); });
    leftBarButton_ = logoutItem_;
    setNavigationItems(leftBarButton_, rightBarButton_);
    return ok;
}

void DashboardViewController::setToolbarItems(const QList<ToolbarEntry>& given) {
    QList<ToolbarEntry> items = given;
    // The dashboard's own buttons are left off the basic bar and off a bar that begins with the
    // sound entry. The isEmpty() test has to come before first(). An empty list on a full bar
    // therefore ends up with three entries: settings, space and skills.
    if (!isBasicToolBar_ && !(!given.isEmpty() && given.first().tag == kSoundBarTag)) {
        items.append({kAskQuestionTag, settingsItem_});
        items.append({kFlexibleSpaceTag, nullptr});
        items.append({kSkillActivationTag, skillsItem_});
    }
    TavrelViewController::setToolbarItems(items);
}

void DashboardViewController::handleModelNotifications(const Notification& n) {
    if (n.name == TavrelBaseModel::kModelDataChanged) {
        refreshNewSkillsNumber();
        // A panel that is away needs no refresh here, since show() fills it anew.
        if (skillActView_ && !skillActView_->isAway()) skillActView_->refresh();
        // The help list is built from nothing each time, so repeated changes add no duplicates.
        // The dashboard's own page comes first, then the skills that have a help path, in list
        // order.
        helpEntities_.clear();
        if (skeleton_ && !skeleton_->helpPath().isEmpty())
            helpEntities_.append(HelpEntity::initWithPath(skeleton_->helpPath(), skeleton_->helpTitle()));
        const int n2 = numberOfItemsToShow();
        for (int i = 0; i < n2; ++i) {
            auto skill = std::dynamic_pointer_cast<Skill>(tavrelItemForIndex(i));
            if (skill && !skill->helpPath().isEmpty())
                helpEntities_.append(HelpEntity::initWithPath(skill->helpPath(), skill->helpTitle()));
        }
        if (helpView_) helpView_->setHelpEntities(helpEntities_);
    }
    TavrelViewController::handleModelNotifications(n);
}

// Counts the new items and brings the badge, the icon and the action's text in line with the
// number. The closing placeBadge() has the last word on visibility, because it also knows whether
// the toolbar shows the skills button.
void DashboardViewController::refreshNewSkillsNumber() {
    int count = 0;
    const int n = numberOfItemsToShow();
    for (int i = 0; i < n; ++i)
        if (TavrelItemPtr item = tavrelItemForIndex(i); item && item->isNew()) ++count;
    const QString text = screens::newSkillsBadgeText(count);
    // One label, updated in place and hidden when there is nothing new.
    badge_->setText(text);
    badge_->setVisible(count > 0);
    skillsItem_->setIcon(QIcon(QPixmap::fromImage(
        screens::artImage(count > 0 ? QStringLiteral("SkillsIcon_Circle.png") : QStringLiteral("SkillsIcon.png")))));
    skillsItem_->setText(count > 0 ? QStringLiteral("Skills, %1 new").arg(text) : QStringLiteral("Skills"));
    placeBadge();
}

void DashboardViewController::placeBadge() {
    if (!badge_ || !nav_) return;
    QToolButton* b = nav_->toolbarButtonFor(skillsItem_);
    // Visibility is asked relative to the toolbar, so the answer does not depend on the window
    // being on screen already.
    const bool shown = b && b->isVisibleTo(nav_->toolbar()) && !badge_->text().isEmpty();
    if (b) {
        // The skills button is 30 x 30 in the middle of its toolbar button.
        const QPoint icon = b->geometry().center() - QPoint(15, 15);
        // A 44 x 44 button at (0, 0) has its centre at (21, 21), so the icon starts at (6, 6) and
        // the badge at (26, 8), over the icon's upper right corner.
        badge_->setGeometry(QRect(icon + QPoint(20, 2), QSize(10, 10)));
    }
    badge_->setVisible(shown);
    badge_->raise();
}

// Called when the panel is put away: the user has then had the list in view, so the badge falls to
// zero.
void DashboardViewController::markAllSkillsOld() {
    const int n = numberOfItemsToShow();
    for (int i = 0; i < n; ++i)
        if (TavrelItemPtr item = tavrelItemForIndex(i)) item->setIsNew(false);
    refreshNewSkillsNumber();
}

void DashboardViewController::didHideView() {
    // The grid reports itself to the coordinator again.
    if (mainView_ && !isModelHasBeenReset()) TavrelBrain::layoutDidFinished(mainView_);
}

void DashboardViewController::updateSkill(const SkillPtr& skill, int index) {
    saveUpdatedItem(skill, index);
}

void DashboardViewController::refresh() {
    if (skillActView_) skillActView_->hide();
    // A list that never came (or failed) is fetched once, not again over a
    // fetch on its way; a list on screen is fetched fresh.
    if (model_ && model_->needsList())
        getListIfNeeded();
    else
        TavrelViewController::refresh();
}

bool DashboardViewController::getListIfNeeded() { return model_ && model_->getListIfNeeded(); }

void DashboardViewController::showHelp() {
    if (skillActView_) skillActView_->hide();
    TavrelViewController::showHelp();
}

void DashboardViewController::showSettings() {
    if (skillActView_) skillActView_->hide();
    TavrelViewController::showSettings();
}

void DashboardViewController::viewWillDisappear() {
    if (skillActView_) skillActView_->hide();
    // Off to a skill's screens: a fetch of the skills on its way is dropped
    // (it is made again when the dashboard comes back).
    if (model_) model_->cancelRequests();
    TavrelViewController::viewWillDisappear();
}

// The selected index is checked against the present size of the list, so an index out of range
// gives null instead of a read past the end. An item that is not a Skill gives null too.
SkillPtr DashboardViewController::selectedSkill() const {
    if (!model_) return nullptr;
    const int i = model_->selectedIndex();
    if (i < 0 || i >= model_->getTavrelItemsCount()) return nullptr;
    return std::dynamic_pointer_cast<Skill>(model_->getItemAtIndex(i));
}

// Does one of two things with a listed skill: while the grid is being edited it opens the skill's
// settings form, otherwise it hands the skill to the navigation controller. Positions that are not
// listed are ignored.
void DashboardViewController::selectItemAtIndex(int index) {
    if (!isListedPosition(index)) return;
    auto skill = std::dynamic_pointer_cast<Skill>(model_->getItemAtIndex(index));
    // Selected before any form is built, because attributeStructureForID() answers from the
    // selected skill.
    model_->setSelectedIndex(index);
    if (!skill) return;
    if (mainView_ && mainView_->isEditing()) {
        if (skill->settingViewStructure().isNull()) {
            showDialog(QStringLiteral("No Settings"), QStringLiteral("No settings available for this skill"),
                       QStringLiteral("OK"));
            return;
        }
        // One form for every skill's settings, built again from the skill's page.
        if (!settingsForm()) {
            // The form starts with an empty element and joins the stack once; later skills only
            // have their own page built into it.
            auto* form = new TavrelSettingView(XmlElement(), container_);
            form->setTavrelController(this);
            stack_->addWidget(form);
            settingView_ = form;
        }
        settingsForm()->buildViewWithXML(skill->settingViewStructure().element());
        settingsForm()->setSelectedItem(skill, index);
        editItemSettings();
        return;
    }
    if (nav_) nav_->activateSkill(skill);
}

AttributePtr DashboardViewController::attributeStructureForID(const QString& attributeID) {
    SkillPtr skill = selectedSkill();
    return skill ? skill->attributes().value(attributeID) : nullptr;
}

void DashboardViewController::viewWillAppear() {
    // Coming back to the dashboard always leaves the configuration screen
    // (which lays the dashboard out again).
    if (configurationShown_) {
        // hideConfiguration() clears configurationShown_ and then calls viewWillAppear() itself.
        // The normal path below runs in that inner call, and the return keeps it from running a
        // second time.
        hideConfiguration(false);
        return;
    }
    TavrelViewController::viewWillAppear();
    refreshNewSkillsNumber();
    // Only on screen: before the sign-in there is nobody to fetch for.
    if (nav_ && nav_->isVisible()) getListIfNeeded();
}

void DashboardViewController::viewDidAppear() {
    TavrelViewController::viewDidAppear();
    checkTutorial();
}

// Shows the tutorial once for each user and content version. The version string itself is the key
// of the stored flag, so having seen version "1" does not hold back the tutorial for version "2".
void DashboardViewController::checkTutorial() {
    const QString user = TavrelSession::getUsername();
    // Only a dashboard on screen: going home behind the sign-in panel (a new
    // user) must leave the tutorial, and the welcome decision, for later.
    if (user.isNull() || !nav_ || !nav_->tutorialVC() || !nav_->isVisible()) return;
    // Without a content version there is nothing to show once.
    const QString version = screens::tutorialContentVersion(DeploymentSettings::resourcePath(QStringLiteral("demo.ver")));
    if (version.isNull() || !nav_->tutorialVC()->hasPages()) return;
    TavrelDatabaseManager db;
    const SettingsMap stored = db.loadSettingsForType(kDemoOwner, kDemoID, user);
    if (Util::boolValue(stored.value(version))) return;
    // The grid is silenced before the tutorial comes up over it.
    if (mainView_) mainView_->setAllowedToSpeak(false);
    // Stored before the tutorial opens, so one that is closed early still counts as shown.
    db.saveSettingsForType(kDemoOwner, kDemoID, {{version, QStringLiteral("true")}}, user);
    nav_->showTutorial();
}


void DashboardViewController::showConfiguration() {
    if (!configurationController_ || configurationShown_) return;
    if (skillActView_) skillActView_->hide();
    TavrelBrain::contextChanged();
    // This flag is separate from configurationShown_ so that entering edit mode is matched by one
    // finish, made either by hideConfiguration() or by the destructor.
    if (!configurationHold_) {
        configurationHold_ = true;
        TavrelBrain::viewEnteredEditMode(this);
    }
    configurationController_->setControllerTitle(titleText_);
    configurationShown_ = true;
    showView(configurationController_);
    configurationController_->viewDidAppear();
    if (nav_) nav_->hideSoundCrtl();
    setToolbarEnabled(false);
    UserActionsTracker::traceActionByType(13, 12);
}

// Undoes showConfiguration() and then lets the dashboard appear again. The argument has no effect.
void DashboardViewController::hideConfiguration(bool) {
    if (!configurationShown_) return;
    configurationController_->viewWillDisappear();
    // Must be cleared before the viewWillAppear() at the end, which would otherwise see the flag
    // and call back into this method without end.
    configurationShown_ = false;
    setToolbarEnabled(true);
    if (mainView_) showView(mainView_->widget());
    // The bar buttons and the title are set again to the dashboard's own after the other screen
    // has been up.
    setNavigationItems(leftBarButton_, rightBarButton_);
    setTitleText(titleString_);
    if (configurationHold_) {
        configurationHold_ = false;
        TavrelBrain::viewFinishedEditMode(this);
    }
    viewWillAppear();
}

void DashboardViewController::setToolbarEnabled(bool enabled) {
    toolbarEnabled_ = enabled;
    toolbarOpacity_ = enabled ? 1.0 : 0.5;
    // Emitted after both fields are set, so a slot that reads them gets the new values.
    emit navigationItemsChanged();
}

}  // namespace tavrel
