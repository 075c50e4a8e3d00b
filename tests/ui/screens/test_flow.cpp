// Screen controllers, the navigation controller's flow and pool, and the
// dashboard, over skills read from XML. Requests go to a closed loopback
// port, so every list the test needs is put into the models by hand.
#include <gtest/gtest.h>

#include <functional>
#include <QToolButton>

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include "FakeScreenController.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/personality/Sensors.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/db/TavrelDatabaseManager.h"
#include "data/models/TavrelModel.h"
#include "data/net/TavrelEngine.h"
#include "data/records/User.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/LayoutManager.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/kit/Kit.h"
#include "ui/sound/SoundControlView.h"

using namespace tavrel;

namespace {

// A paged view that records the model events it is given.
class RecordingView : public SpacedGridView {
public:
    using SpacedGridView::SpacedGridView;
    QStringList events;
    // Noted first, then laid out by the real grid, so pages and selections still work on this
    // view. The two events below are only noted and do not reach the grid.
    void layoutTavrelItems() override {
        events << "layout";
        SpacedGridView::layoutTavrelItems();
    }
    void didCancelItemRequestAtIndex(int i) override { events << QStringLiteral("cancel %1").arg(i); }
    void didChangeItemAtIndex(int i) override { events << QStringLiteral("change %1").arg(i); }
};

// The widget is a child of the given parent, which deletes it by Qt's ownership rule, so nothing
// is deleted here.
class FakeHelp : public TavrelHelpView {
public:
    explicit FakeHelp(QWidget* parent) : w(new QWidget(parent)) {}
    QWidget* widget() override { return w; }
    void setHelpEntities(const QList<HelpEntityPtr>& e) override { entities = e; }
    int numberOfSections() const override { return int(entities.size()); }
    QWidget* w;
    QList<HelpEntityPtr> entities;
};

// Four screens over two models, in the order the flow takes them. "places" has refresh disabled
// and no help; the three others share "sights", so a list put into that model serves them all.
// Only the first of the three has a help path, and the last names a layout type that no view
// serves.
const char* kSkill = R"(<tavrelItem id="7">
  <attribute refID="name"><value>Atlas</value></attribute>
  <structure>
    <tavrelModels>
      <tavrelModel type="SourceModel" id="places"><attribute id="name" label="Name" type="Text"/></tavrelModel>
      <tavrelModel type="ItemModel" id="sights"><attribute id="name" label="Sight" type="Text"/></tavrelModel>
    </tavrelModels>
    <controller tavrelModelId="places" title="Places" contentDiscription="place" refreshDisabled="true">
      <viewLayout type="recording_grid"><componnent id="title" refID="name"/></viewLayout>
    </controller>
    <controller tavrelModelId="sights" title="Sights" contentDiscription="sight" helpPath="/h.txt" helpTitle="Sights">
      <viewLayout type="full_grid"><componnent id="title" refID="name"/></viewLayout>
    </controller>
    <controller tavrelModelId="sights" title="Sight" contentDiscription="sight">
      <viewLayout type="full_grid"><componnent id="title" refID="name"/></viewLayout>
    </controller>
    <controller tavrelModelId="sights" title="Map" contentDiscription="map">
      <viewLayout type="no_such_layout"/>
    </controller>
  </structure>
</tavrelItem>)";

// Ids count from 1 in list order, so in {"Lisbon", "Porto"} the item at position 1 has id "2".
// With `sources` set the items are Source objects, which the tests put into the "places" model so
// that a selection there becomes the active source.
std::shared_ptr<TavrelIndexedDictionary> itemsNamed(const QStringList& names, bool sources = false) {
    auto d = std::make_shared<TavrelIndexedDictionary>();
    int id = 1;
    for (const QString& n : names) {
        TavrelItemPtr i = sources ? TavrelItemPtr(std::make_shared<Source>()) : std::make_shared<TavrelItem>();
        i->setItemID(QString::number(id++));
        i->setValue("name", n);
        i->setHidden(false);
        d->addObject(i);
    }
    return d;
}

// Sets up the brain, the settings and a freshly parsed skill, but no navigation controller: some
// tests must first change the clock, the help view maker or the resource files, which matter when
// it is created. They call makeNav() once that is done.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests read positions and visibility right after a click, so no movement may still be
        // under way then.
        kit::setAnimationScale(0);
        // The tutorial's content version ("demo.ver") comes with the resources.
        QTcpServer probe;
        // Port 0 lets the system pick a free port. Once the probe is closed nothing listens there,
        // so a request fails instead of reaching a server.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closed = probe.serverPort();
        probe.close();
        auto& s = DeploymentSettings::instance();
        s.setOverride("server/host", "127.0.0.1");
        s.setOverride("server/httpPort", closed);
        s.setOverride("server/httpsPort", closed);
        TavrelModel::registerKinds();
        // The skill's first screen asks for this layout type, so its main view is a RecordingView;
        // the cast in placesView() depends on it.
        LayoutManager::registerLayoutType("recording_grid", [](XmlElement l, QWidget* p) -> TavrelBaseView* {
            return new RecordingView(l, p);
        });
        // The brain is reached through static calls and outlives a test, so it is reset before
        // this test's services go in.
        TavrelBrain::reset();
        BrainServices services;
        clock = std::make_shared<fakes::FakeClock>();
        dialogs = std::make_shared<fakes::FakeDialogFactory>(journal, clock);
        services.dialogs = dialogs;
        services.clock = clock;
        // The journal pointer is copied into the maker, so the maker does not depend on the
        // fixture and keeps the journal alive for the engines it makes.
        services.makeEmotionEngine = [j = journal] { return std::make_unique<fakes::FakeEmotionEngine>(j); };
        TavrelBrain::setServices(std::move(services));
        XmlDocument doc = XmlDocument::parse(QByteArray(kSkill));
        skill = Skill::initWithXMLElement(doc.root());
        ASSERT_TRUE(skill);
        // The tests pick skeletons and waiting screens by position; a skill read short stops here
        // instead of at a bad index later.
        ASSERT_EQ(skill->controllerSkeletons().size(), 4);
    }
    // The navigation controller goes first, while the services its screens may use are still in
    // place. The rest is state shared by the whole process, put back so that the next test does
    // not inherit this one's help maker, clock or server address.
    void TearDown() override {
        nav.reset();
        TavrelViewController::setHelpViewMaker({});
        TavrelBrain::setServices({});
        TavrelBrain::reset();
        TavrelTimeSensor::setClock({});
        DeploymentSettings::instance().clearOverrides();
        kit::setAnimationScale(1);
    }
    // The size matters: the sound bar rests at y = 500, just below a window 480 high. The window
    // is shown because screens off show skip new lists and their buttons would not count as
    // visible.
    void makeNav() {
        nav.reset(TavrelNavigationController::initTavrelNavController());
        nav->resize(320, 480);
        nav->show();
    }
    std::shared_ptr<TavrelModel> model(const char* id) { return skill->modelAs<TavrelModel>(id); }
    // Null when the top screen's main view is of another type, so it is of use only while "places"
    // is on top.
    RecordingView* placesView() { return dynamic_cast<RecordingView*>(nav->topViewController()->mainView()); }

    // Declared first and so destroyed last, after the members that may still use the folders.
    test::TempFolders folders{true};
    std::shared_ptr<fakes::Journal> journal = std::make_shared<fakes::Journal>();
    std::shared_ptr<fakes::FakeClock> clock;
    std::shared_ptr<fakes::FakeDialogFactory> dialogs;
    SkillPtr skill;
    std::unique_ptr<TavrelNavigationController> nav;
};

}  // namespace

TEST_F(FlowTest, BackRequeuesTheScreenAndHomeReturnsTheFlowToThePoolInOrder) {
    makeNav();
    EXPECT_EQ(nav->topViewController(), nav->dashBoardViewController());
    nav->activateSkill(skill);
    ASSERT_EQ(nav->viewControllers().size(), 2);
    TavrelViewController* places = nav->topViewController();
    // Four skeletons: the first is on the stack above the dashboard, the other three wait here.
    ASSERT_EQ(nav->flow().size(), 3);
    TavrelViewController* sights = nav->flow().at(0);
    TavrelViewController* sight = nav->flow().at(1);
    TavrelViewController* map = nav->flow().at(2);
    EXPECT_EQ(places->titleText(), "Atlas");  // the skill's name, as the dashboard shows it

    model("places")->setTavrelItemsEx(itemsNamed({"Lisbon", "Porto"}, true));
    ASSERT_EQ(placesView()->numPages(), 1);
    // Position 1 is "Porto", id "2". Selecting it takes the head of the flow, `sights`, and makes
    // the item the parent of that screen's model.
    places->selectItemAtIndex(1);
    ASSERT_EQ(nav->topViewController(), sights);
    EXPECT_EQ(sights->titleText(), "Porto");  // the selected item's title
    EXPECT_EQ(nav->activeSource()->itemID(), "2");
    EXPECT_EQ(sights->model()->parentItem()->itemID(), "2");
    EXPECT_EQ(nav->flow(), QList<TavrelViewController*>({sight, map}));

    // Back puts the screen back at the head of the flow; the same one comes again.
    EXPECT_EQ(nav->popViewController(true), sights);
    EXPECT_EQ(nav->flow(), QList<TavrelViewController*>({sights, sight, map}));
    places->selectItemAtIndex(0);
    EXPECT_EQ(nav->topViewController(), sights);

    // The next screen shares the model: its list is kept, not fetched afresh.
    sights->model()->setTavrelItemsEx(itemsNamed({"Tower", "Castle", "Bridge"}));
    sights->selectItemAtIndex(2);
    ASSERT_EQ(nav->topViewController(), sight);
    EXPECT_EQ(sight->model()->getTavrelItemsCount(), 3);
    EXPECT_EQ(sight->titleText(), "Bridge");

    // A screen of a layout type no view serves: the "Error" dialog, nothing pushed.
    sight->selectItemAtIndex(0);
    EXPECT_EQ(nav->topViewController(), sight);
    ASSERT_TRUE(dialogs->dialog);
    EXPECT_EQ(dialogs->dialog->title, "Error");
    EXPECT_TRUE(dialogs->dialog->message.contains("Unsupported layout type no_such_layout"));
    EXPECT_EQ(dialogs->dialog->button1, "Dismiss");
    // The refused screen is still waiting, which is why going home can return it to the pool
    // below.
    EXPECT_EQ(nav->flow(), QList<TavrelViewController*>({map}));

    // Home: the popped screens, then the flow, go to the pool in that order.
    const QList<TavrelViewController*> popped = nav->popToRootViewControllerAnimated(true);
    // Listed from the bottom of the stack upwards; the dashboard stays and is not among them.
    EXPECT_EQ(popped, QList<TavrelViewController*>({places, sights, sight}));
    EXPECT_EQ(nav->poolOfTavrelControllers(), QList<TavrelViewController*>({places, sights, sight, map}));
    EXPECT_TRUE(nav->flow().isEmpty());
    EXPECT_FALSE(nav->activeSource());
    EXPECT_EQ(nav->topViewController(), nav->dashBoardViewController());
    // The next skill takes the most recently returned controller first.
    nav->activateSkill(skill);
    // The pool is used from its end. `map` went in last, so it now shows the skill's first screen:
    // a controller is not tied to the skeleton it served before.
    EXPECT_EQ(nav->topViewController(), map);
}

TEST_F(FlowTest, BackToTheDashboardPoolsEverythingAndASkillWithoutScreensIsRefused) {
    makeNav();
    nav->activateSkill(skill);
    TavrelViewController* places = nav->topViewController();
    const QList<TavrelViewController*> flow = nav->flow();
    // Popping the skill's first screen ends the skill. Unlike a step back between two of its
    // screens, this puts nothing back into the flow: the popped controller goes to the pool,
    // followed by those still waiting.
    EXPECT_EQ(nav->popViewController(true), places);
    EXPECT_EQ(nav->poolOfTavrelControllers(), QList<TavrelViewController*>({places}) + flow);
    EXPECT_EQ(nav->popViewController(true), nullptr);  // nothing below the dashboard

    // A skill made without XML has no controller skeletons, so there is no first screen to push.
    auto bare = std::make_shared<Skill>();
    bare->setItemID("9");
    nav->activateSkill(bare);
    ASSERT_TRUE(dialogs->dialog);
    EXPECT_EQ(dialogs->dialog->title, "Error");
    EXPECT_EQ(dialogs->dialog->message, "Tavrel does not know this skill yet!");
    EXPECT_EQ(nav->topViewController(), nav->dashBoardViewController());
}

TEST_F(FlowTest, NotificationsReachOnlyScreensOnShowExceptCancellations) {
    makeNav();
    nav->activateSkill(skill);
    RecordingView* view = placesView();
    auto places = model("places");
    // Drops what was recorded while the screen was pushed, so that the next comparison sees the
    // new list only.
    view->events.clear();
    places->setTavrelItemsEx(itemsNamed({"Lisbon"}, true));
    EXPECT_EQ(view->events, QStringList({"layout"}));

    // Off screen: a new list is not laid out, but a cancellation still arrives.
    nav->topViewController()->view()->hide();
    view->events.clear();
    places->setTavrelItemsEx(itemsNamed({"Lisbon", "Porto"}, true));
    // The notification object ties the message to one model. The position travels as text and
    // reaches the view as the number 1.
    NotificationCenter::defaultCenter().post(TavrelBaseModel::kModelItemCancelRequest, places->notificationObject(),
                                             {{TavrelBaseModel::kItemIndexKey, "1"}});
    EXPECT_EQ(view->events, QStringList({"cancel 1"}));

    // A pooled controller configured again follows only its new model.
    nav->topViewController()->view()->show();
    TavrelViewController* c = nav->topViewController();
    // Configuring a controller again can replace its main view, so the view is fetched anew and
    // the pointer taken earlier is not used past this point.
    c->initWithControllerSkeleton(skill->controllerSkeletons().at(0), nav.get());
    auto* fresh = dynamic_cast<RecordingView*>(c->mainView());
    ASSERT_TRUE(fresh);
    fresh->events.clear();
    // The screen showed "places" and still does, so a change in "sights" must pass it by even
    // though both models belong to the same skill.
    NotificationCenter::defaultCenter().post(TavrelBaseModel::kModelItemChanged, model("sights")->notificationObject(),
                                             {{TavrelBaseModel::kItemIndexKey, "0"}});
    EXPECT_TRUE(fresh->events.isEmpty());
    NotificationCenter::defaultCenter().post(TavrelBaseModel::kModelItemChanged, places->notificationObject(),
                                             {{TavrelBaseModel::kItemIndexKey, "0"}});
    EXPECT_EQ(fresh->events, QStringList({"change 0"}));

    // The "nothing" position and positions past the list select nothing.
    const int depth = int(nav->viewControllers().size());
    c->selectItemAtIndex(TavrelBaseModel::kNotListed);
    c->selectItemAtIndex(5);
    c->selectItemAtIndex(-1);
    // A selection that was taken would have pushed the next screen and made the stack one deeper.
    EXPECT_EQ(nav->viewControllers().size(), depth);
}

TEST_F(FlowTest, ToolbarRules) {
    // Set before the screens are made; TearDown() clears it again, since the maker is shared by
    // all controllers.
    TavrelViewController::setHelpViewMaker([](QWidget* parent) -> TavrelHelpView* { return new FakeHelp(parent); });
    makeNav();
    nav->activateSkill(skill);
    TavrelViewController* places = nav->topViewController();
    // Refresh disabled by the skeleton, no help path: neither item.
    EXPECT_FALSE(places->toolbarAction(0) == places->refreshItem());
    QList<QAction*> actions;
    for (const ToolbarEntry& e : places->toolbarItems()) actions << e.action.data();
    EXPECT_FALSE(actions.contains(places->refreshItem()));
    EXPECT_FALSE(actions.contains(places->helpItem()));
    EXPECT_TRUE(places->toolbarAction(TavrelViewController::kAskQuestionTag));
    // The speaker first, then space; the microphone last.
    EXPECT_EQ(places->toolbarItems().at(0).tag, TavrelViewController::kSoundBarTag);
    EXPECT_EQ(places->toolbarItems().at(1).tag, TavrelViewController::kFlexibleSpaceTag);
    // The microphone action belongs to the navigation controller, and the screens put that same
    // action on their own bars.
    EXPECT_EQ(places->toolbarItems().last().action, nav->microphoneItem());
    // No question while a social-network post is under way.
    QAction* ask = places->toolbarAction(TavrelViewController::kAskQuestionTag);
    NotificationCenter::defaultCenter().post("AskQuestionDisableNotification");
    EXPECT_FALSE(ask->isEnabled());
    // Posted with a sender, unlike the one before, and still heard: the screen does not choose by
    // who posts.
    NotificationCenter::defaultCenter().post("AskQuestionEnableNotification", this);
    EXPECT_TRUE(ask->isEnabled());

    model("places")->setTavrelItemsEx(itemsNamed({"Lisbon"}, true));
    // Moves on to the screen that has a help path and does not disable refresh, so both items are
    // expected.
    places->selectItemAtIndex(0);
    TavrelViewController* sights = nav->topViewController();
    actions.clear();
    for (const ToolbarEntry& e : sights->toolbarItems()) actions << e.action.data();
    EXPECT_TRUE(actions.contains(sights->refreshItem()));
    EXPECT_TRUE(actions.contains(sights->helpItem()));
    EXPECT_TRUE(nav->toolbarButtonFor(sights->helpItem()));

    // On the help screen: the basic bar, with the tutorial and without refresh or help.
    const int holds = TavrelBrain::getNumberOfDisableListeningRequests();
    sights->showHelp();
    EXPECT_TRUE(nav->topViewIsHelpView());
    EXPECT_TRUE(sights->isBasicToolBar());
    actions.clear();
    for (const ToolbarEntry& e : sights->toolbarItems()) actions << e.action.data();
    EXPECT_FALSE(actions.contains(sights->refreshItem()));
    EXPECT_FALSE(actions.contains(sights->helpItem()));
    EXPECT_TRUE(journal->contains("emotion.increase(0,20)"));
    EXPECT_TRUE(nav->backButton()->isHidden());
    sights->hideHelp();
    EXPECT_FALSE(nav->topViewIsHelpView());
    // Help must give back any hold on listening it took, or the assistant would stay deaf after it
    // closes.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), holds);
    EXPECT_TRUE(nav->backButton()->isVisible());
}

TEST_F(FlowTest, SoundBarButtonsOnEveryScreenAndThePanelGoesDownOnPushPopAndEdit) {
    makeNav();
    SoundControlView* bar = nav->soundControl();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->parentWidget(), nav.get());
    // At y = 500 the bar lies wholly below the 480 high window. Opening moves it up by 115 to y =
    // 385, where its 50 rows end at 435, inside the window.
    EXPECT_EQ(bar->geometry(), QRect(10, 500, 300, 50));

    // A failed ASSERT leaves only this lambda, not the test, so the checks after a call still run.
    auto openPanel = [&] {
        QToolButton* speaker = nav->toolbarButtonFor(nav->soundBarItem());
        ASSERT_TRUE(speaker);
        ASSERT_TRUE(nav->toolbarButtonFor(nav->microphoneItem()));
        speaker->click();
        ASSERT_TRUE(bar->isSoundVCVisible());
        EXPECT_EQ(bar->geometry(), QRect(10, 385, 300, 50));
    };
    // `run` is the act that must bring the panel down; `after` undoes what would get in the way of
    // the next step and may be left empty.
    struct Step {
        const char* name;
        std::function<void()> run, after;
    };
    // The order counts, as a step starts where the one before ended: dashboard, places, sights,
    // editing on sights, back to places, home. The top controller is looked up when a step runs,
    // not when the table is built.
    const Step steps[] = {
        {"push the skill", [&] { nav->activateSkill(skill); }, {}},
        {"push a selection",
         [&] {
             model("places")->setTavrelItemsEx(itemsNamed({"Lisbon"}, true));
             nav->topViewController()->selectItemAtIndex(0);
             EXPECT_EQ(nav->viewControllers().size(), 3);
         },
         {}},
        {"edit", [&] { nav->topViewController()->startEditing(); }, [&] { nav->topViewController()->endEditing(); }},
        {"pop", [&] { nav->popViewController(false); }, {}},
        {"home", [&] { nav->popToRootViewControllerAnimated(false); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The step before has lowered the panel, so it is opened anew; otherwise the checks below
        // would pass without proving anything.
        openPanel();
        step.run();
        EXPECT_FALSE(bar->isSoundVCVisible());
        EXPECT_EQ(bar->geometry(), QRect(10, 500, 300, 50));
        // Calling an empty std::function throws, so steps without an `after` are skipped.
        if (step.after) step.after();
    }
    EXPECT_EQ(nav->topViewController(), nav->dashBoardViewController());
    // A second press within the interval hides the panel again.
    openPanel();
    nav->toolbarButtonFor(nav->soundBarItem())->click();
    EXPECT_FALSE(bar->isSoundVCVisible());

    // The microphone's picture follows the hearing status on the screens' toolbar.
    const qint64 before = nav->microphoneItem()->icon().cacheKey();
    bar->hearingStatus(0);
    // QIcon has no comparison operator; a different cache key tells that the picture was replaced.
    EXPECT_NE(nav->microphoneItem()->icon().cacheKey(), before);
}

TEST_F(FlowTest, NightTimeRaisesFearOnceAtCreation) {
    // The times sit on both sides of the limits: 1:59 is still too early, 5:59 is the last minute
    // that counts, and 6:00 is already morning.
    const std::pair<QTime, bool> cases[] = {{QTime(2, 30), true}, {QTime(5, 59), true}, {QTime(6, 0), false},
                                            {QTime(1, 59), false}};
    for (const auto& [time, raised] : cases) {
        journal->clear();
        // The clock has to be set before makeNav(), because the time is looked at while the
        // controller is being created.
        TavrelTimeSensor::setClock([time] { return QDateTime(QDate(2026, 1, 5), time); });
        makeNav();
        EXPECT_EQ(journal->contains("emotion.increase(8,10)"), raised) << time.toString().toStdString();
        // Dropped here because makeNav() builds the new controller before it lets go of the old
        // one, and two would then be alive at once.
        nav.reset();
    }
}

TEST_F(FlowTest, DashboardBadgePanelEditModeAndTutorialOnce) {
    auto user = std::make_shared<User>();
    user->setUserName("dana");
    TavrelSession::setUser(user);
    makeNav();
    DashboardViewController* dash = nav->dashBoardViewController();
    auto skills = dash->model();
    ASSERT_TRUE(skills);

    // The skill at position 1 is switched off, and the first `fresh` skills are new, so from 2
    // fresh ones on that skill is both new and switched off.
    auto listOf = [](int count, int fresh) {
        auto d = std::make_shared<TavrelIndexedDictionary>();
        for (int i = 0; i < count; ++i) {
            auto s = std::make_shared<Skill>();
            s->setItemID(QString::number(i + 1));
            s->setValue("name", QStringLiteral("Skill %1").arg(i + 1));
            s->setHidden(i == 1);
            s->setIsNew(i < fresh);
            d->addObject(s);
        }
        return d;
    };
    // Nine is shown as a number, twelve only as "+", and with none the badge is hidden.
    // Switched-off skills count too: the nine new ones include the hidden skill at position 1.
    const std::pair<int, QString> badges[] = {{12, "+"}, {9, "9"}, {0, ""}};
    for (const auto& [fresh, text] : badges) {
        skills->setTavrelItemsEx(listOf(12, fresh));
        EXPECT_EQ(dash->badge()->text(), text);
        EXPECT_EQ(dash->badge()->isVisibleTo(nav.get()), fresh > 0) << fresh;
    }

    // The panel lists every skill, switched-off ones with their switch off;
    // closing it marks every skill old, even when nothing changed.
    skills->setTavrelItemsEx(listOf(3, 2));
    const int holds = TavrelBrain::getNumberOfDisableListeningRequests();
    dash->skillActView()->hide();  // not up: nothing happens
    EXPECT_EQ(dash->badge()->text(), "2");
    dash->skillActView()->show();
    // The open panel holds the assistant's listening once; closing it must give back exactly that
    // hold, as checked below.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), holds + 1);
    // From listOf(3, 2): the first skill is on and new, the second off and new, the third on and
    // old.
    const auto cells = dash->skillActView()->cells();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_TRUE(cells[0]->inSwitch()->isChecked());
    EXPECT_FALSE(cells[1]->inSwitch()->isChecked());
    EXPECT_TRUE(cells[1]->showsNewMark());
    EXPECT_FALSE(cells[2]->showsNewMark());
    EXPECT_EQ(dash->skillActView()->firstNewSkillIndex(), 0);
    QTest::mouseClick(dash->skillActView()->hideButton(), Qt::LeftButton);
    EXPECT_TRUE(dash->skillActView()->isAway());
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), holds);
    EXPECT_FALSE(dash->badge()->isVisibleTo(nav.get()));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(skills->getItemAtIndex(i)->isNew());

    // In edit mode a skill without settings says so instead of starting.
    dash->startEditing();
    dash->selectItemAtIndex(0);
    EXPECT_EQ(nav->topViewController(), dash);
    ASSERT_TRUE(dialogs->dialog);
    EXPECT_EQ(dialogs->dialog->title, "No Settings");
    EXPECT_EQ(dialogs->dialog->message, "No settings available for this skill");
    EXPECT_EQ(dialogs->dialog->button1, "OK");
    // Left before the dashboard appears again, so the tutorial is checked outside edit mode.
    dash->endEditing();

    // The tutorial comes once per content version and user.
    ASSERT_TRUE(nav->tutorialVC()->hasPages());
    dash->viewDidAppear();
    EXPECT_TRUE(nav->tutorialVC()->isShown());
    // Stored while the tutorial is still up, so it counts as seen even if it is never closed. The
    // version is the key, and the user name keeps one user's record apart from another's.
    EXPECT_EQ(TavrelDatabaseManager().loadSettingsForType("demo", "0", "dana").value("1.0"), "true");
    nav->tutorialVC()->close();
    EXPECT_FALSE(nav->tutorialVC()->isShown());
    dash->viewDidAppear();
    EXPECT_FALSE(nav->tutorialVC()->isShown());
    // The session's user is shared by the whole process and TearDown() does not clear it, so a
    // test that signs someone in also signs them out.
    TavrelSession::setUser(nullptr);
}

TEST_F(FlowTest, TutorialPagesAndItsMissingVersion) {
    auto user = std::make_shared<User>();
    user->setUserName("lee");
    TavrelSession::setUser(user);
    // Removed before the dashboard exists, so that no appearance can still find a version.
    ASSERT_TRUE(QFile::remove(folders.resourcePath("demo.ver")));
    makeNav();
    nav->dashBoardViewController()->viewDidAppear();
    EXPECT_FALSE(nav->tutorialVC()->isShown());  // no version: no automatic tutorial, nothing stored
    EXPECT_TRUE(TavrelDatabaseManager().loadSettingsForType("demo", "0", "lee").isEmpty());

    TutorialViewController* t = nav->tutorialVC();
    ASSERT_EQ(t->numPages(), 5);
    const int holds = TavrelBrain::getNumberOfDisableListeningRequests();
    // Asked for directly, the tutorial opens without a version; the version only decides whether
    // it comes by itself.
    nav->showTutorial();
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), holds + 1);
    EXPECT_TRUE(nav->isTutorialOnScreen());
    EXPECT_EQ(nav->tutorialView(), t->tutorialView());
    struct Step {
        int page;
        bool prev, next, close;
    };
    // Page numbers count from 1. Back is missing on the first page, next on the last, and close is
    // offered only on the last.
    auto check = [&](const Step& s) {
        EXPECT_EQ(t->tutorialView()->cPageNum(), s.page);
        EXPECT_EQ(t->prevButton()->isVisible(), s.prev) << s.page;
        EXPECT_EQ(t->nextButton()->isVisible(), s.next) << s.page;
        EXPECT_EQ(t->closeButton()->isVisible(), s.close) << s.page;
    };
    check({1, false, true, false});
    t->prevPage();  // nothing before the first page
    check({1, false, true, false});
    // A real click, to prove that the button is connected; the later turns call nextPage()
    // directly.
    QTest::mouseClick(t->nextButton(), Qt::LeftButton);
    check({2, true, true, false});
    EXPECT_EQ(t->tutorialView()->getCurrentReadableContent()->first(),
              "When I have been quiet for a while, I stop listening for commands.");
    EXPECT_EQ(*t->tutorialView()->getCurrentContentDescription(), " . ");
    // Three turns from page 2 reach page 5, the last one. The turn after that must change nothing.
    for (int i = 0; i < 3; ++i) t->nextPage();
    check({5, true, false, true});
    t->nextPage();
    check({5, true, false, true});
    QTest::mouseClick(t->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(t->isShown());
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), holds);
    // Closing also goes back to the first page, so the next showing starts from the beginning.
    EXPECT_EQ(t->tutorialView()->cPageNum(), 1);
    TavrelSession::setUser(nullptr);
}

TEST_F(FlowTest, ATutorialWithOnePictureShowsCloseOnlyAndNoneIsNeverShown) {
    QDir dir(folders.resourcePath("Tutorial"));
    const QStringList pictures = dir.entryList(QDir::Files, QDir::Name);
    // Starts at 1 to leave the first picture by name. The files go before makeNav(), so the
    // tutorial counts only what is left.
    for (int i = 1; i < pictures.size(); ++i) ASSERT_TRUE(dir.remove(pictures[i]));
    makeNav();
    TutorialViewController* t = nav->tutorialVC();
    ASSERT_EQ(t->numPages(), 1);
    nav->showTutorial();
    EXPECT_TRUE(t->isShown());
    // A single page is first and last at once, so both turning buttons are missing and close is
    // there from the start.
    EXPECT_FALSE(t->prevButton()->isVisible());
    EXPECT_FALSE(t->nextButton()->isVisible());
    EXPECT_TRUE(t->closeButton()->isVisible());
    t->nextPage();
    EXPECT_EQ(t->tutorialView()->cPageNum(), 1);
    t->close();
    // The controller made with one picture is dropped; the one made below finds the folder without
    // any.
    nav.reset();

    ASSERT_TRUE(dir.remove(pictures[0]));
    makeNav();
    ASSERT_FALSE(nav->tutorialVC()->hasPages());
    const int holds = TavrelBrain::getNumberOfDisableListeningRequests();
    nav->showTutorial();
    EXPECT_FALSE(nav->tutorialVC()->isShown());
    // Showing nothing must not take a hold on listening, because no close would follow to give it
    // back.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), holds);
}

// The dashboard fetches the skills when it comes on screen, on refresh and
// on coming home, only when they never arrived or their last fetch failed
// and none is on its way; leaving for a skill drops a fetch on its way.
// (Requests go to a closed port: every fetch fails.)
TEST_F(FlowTest, DashboardFetchesItsSkillsOnlyWhenNeeded) {
    // Built by hand instead of with makeNav(), which would also show the window and so start the
    // first fetch too early.
    nav.reset(TavrelNavigationController::initTavrelNavController());
    nav->resize(320, 480);
    DashboardViewController* dash = nav->dashBoardViewController();
    auto skills = dash->model();
    ASSERT_TRUE(skills);
    auto fetching = [&] { return skills->isFetchingList(); };
    // Runs the event loop until the fetch has ended, for at most 20 seconds. A fetch that is under
    // way blocks the next one, so the test waits between its steps.
    auto settled = [&] { return test::waitFor([&] { return !fetching(); }, 20000); };

    // Not yet on screen (before the sign-in): nothing is asked.
    dash->viewWillAppear();
    EXPECT_FALSE(fetching());

    // On screen: fetched; while on its way, nothing more goes.
    auto user = std::make_shared<User>();
    user->setUserName("dana");
    TavrelSession::setUser(user);
    nav->show();
    EXPECT_TRUE(fetching());
    // False means that no request was made: one is already on its way. The refresh that follows is
    // held back by the same rule, and the count stays at 1.
    EXPECT_FALSE(dash->getListIfNeeded());
    dash->refresh();
    EXPECT_EQ(skills->engine()->comm().fetchCount(TavrelEngine::kGetItems), 1);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(skills->listFailed());
    // Showing the dashboard with a user signed in can bring up the tutorial, which is put away
    // before going on.
    nav->tutorialVC()->close();

    // The fetch failed: appearing again and refreshing both fetch again.
    dash->viewWillAppear();
    EXPECT_TRUE(fetching());
    ASSERT_TRUE(settled());
    dash->refresh();
    EXPECT_TRUE(fetching());

    // Off to a skill's screens: the fetch on its way is dropped...
    nav->activateSkill(skill);
    ASSERT_NE(nav->topViewController(), dash);
    // Dropped at once, without waiting for the answer. The list is still missing, which is why
    // coming home asks again.
    EXPECT_FALSE(fetching());
    // ...and made again on coming home (by the title, as by going back).
    nav->topViewController()->titleTouch();
    EXPECT_EQ(nav->topViewController(), dash);
    EXPECT_TRUE(fetching());
    ASSERT_TRUE(settled());

    // A list on screen is not fetched on appearing; a refresh fetches it fresh.
    skills->setTavrelItemsEx(itemsNamed({"News", "Music"}));
    // A list put in by hand counts as arrived and clears the earlier failure, so appearing has no
    // reason left to fetch.
    EXPECT_FALSE(skills->needsList());
    dash->viewWillAppear();
    EXPECT_FALSE(fetching());
    nav->activateSkill(skill);
    nav->popViewController(true);
    EXPECT_EQ(nav->topViewController(), dash);
    // The same way out and home as before, but with a list in place: going back to the dashboard
    // alone is no reason to fetch.
    EXPECT_FALSE(fetching());
    dash->refresh();
    // Unlike appearing, a refresh does not ask whether the list is needed; only a fetch already
    // under way holds it back.
    EXPECT_TRUE(fetching());
    // Waits for the last request to end, so that none is still open when the user and the
    // controller go away.
    ASSERT_TRUE(settled());
    TavrelSession::setUser(nullptr);
}
