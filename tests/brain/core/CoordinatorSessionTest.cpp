/*
 * Exercises TavrelBrain's static interface over a fake world: set-up and teardown, sign-in and
 * sign-out, the idle timer, the shared dialog and option panel, sound settings, listeners and
 * notifications. Calls go into the coordinator, the fakes write what reaches them to one journal,
 * and the tests compare that journal in order, often clearing it first to isolate a step.
 * TavrelBrain's state is static and outlives a single call, so tests that need a clean start
 * reinstall the world or call setServices(), reset() and initialize() in that order. Time comes
 * from the fake clock and scheduler, which makes the limits exact.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include "brain/core/TavrelBrain.h"
#include "core/NotificationCenter.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/core/testing/BrainFakes.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {
class Coordinator : public ::testing::Test {
protected:
    FakeBrainWorld world;
    // Fills in the session's user only; it doesn't tell the coordinator about a login. Tests
    // follow it with userDidFinishLogin() or userHasLogin() when they need the login steps to run.
    void signIn(const QString& user = "ann", const QString& first = "Ann") {
        world.session->username = user;
        world.session->firstName = first;
    }
};
}  // namespace

TEST_F(Coordinator, SetUpRunsOnceOnTheFirstClassMessage) {
    // There is no world.start() before this call, so the question itself has to trigger the set-up
    // that the following checks look at.
    EXPECT_FALSE(TavrelBrain::isNewUser());  // the first message sets everything up
    EXPECT_NE(TavrelBrain::getVIC(), nullptr);
    EXPECT_NE(TavrelBrain::getUserActionsTracker(), nullptr);
    EXPECT_NE(TavrelBrain::getStateChart(), nullptr);
    EXPECT_NE(TavrelBrain::getTheCore(), nullptr);
    EXPECT_TRUE(world.journal->contains("kb.setEmotionEngine"));
    EXPECT_EQ(world.generator->engine, TavrelBrain::getEmotionEngine());
    EXPECT_TRUE(world.journal->contains("app.createSystemSound(goodbye.aif)"));
    ASSERT_EQ(world.random->seeds.size(), 1u);
    // The random source is seeded once, with the clock's time cut to whole seconds.
    EXPECT_EQ(world.random->seeds[0], unsigned(world.clock->t));
    ASSERT_EQ(world.scheduler->timers.size(), 1u);
    EXPECT_EQ(world.scheduler->timers[0]->period, 60.0);

    // Neither an explicit initialize() nor a further class message may repeat the set-up; a second
    // pass would show up as a second timer or a second seed.
    TavrelBrain::initialize();
    TavrelBrain::isUserLoggedIn();
    EXPECT_EQ(world.scheduler->timers.size(), 1u);
    EXPECT_EQ(world.random->seeds.size(), 1u);
}

TEST_F(Coordinator, MessagesArrivingDuringSetUpDoNotSetUpAgain) {
    // The voice side runs the event loop while it starts; a timer or a
    // notification may reach the coordinator then.
    int voiceControllers = 0, engines = 0;
    // These services are built by hand so that the factories can count their calls and call back
    // into the coordinator while it is still being set up.
    BrainServices s;
    s.makeVoiceInteractionController = [&]() -> std::unique_ptr<VoiceInteractionControllerInterface> {
        ++voiceControllers;
        // These calls arrive before the factory has returned, when there is no voice controller
        // yet. They have to be tolerated without starting a nested set-up, which would run this
        // factory again and raise the count above 1.
        TavrelBrain::isNewUser();
        TavrelBrain::doIdleAction();
        TavrelBrain::viewEnteredEditMode();
        TavrelBrain::viewFinishedEditMode();
        return std::make_unique<FakeVoiceController>(world.journal);
    };
    s.makeEmotionEngine = [&]() -> std::unique_ptr<EmotionEngineInterface> {
        ++engines;
        return std::make_unique<FakeEmotionEngine>(world.journal);
    };
    s.clock = world.clock;
    s.scheduler = world.scheduler;
    s.random = world.random;
    TavrelBrain::setServices(s);
    // The services are replaced first, then the old state is dropped, so that initialize() builds
    // from the new factories.
    TavrelBrain::reset();
    TavrelBrain::initialize();
    EXPECT_EQ(voiceControllers, 1);
    EXPECT_EQ(engines, 1);
    // No phone machine factory was given here, so one machine is expected where the dispatch tests
    // have two.
    EXPECT_EQ(TavrelBrain::getStateMachines().size(), 1u);
    EXPECT_EQ(world.scheduler->timers.size(), 1u);
    EXPECT_EQ(world.random->seeds.size(), 1u);
}

TEST_F(Coordinator, LoginSequenceInOrder) {
    world.start();
    signIn();
    // The content of demo.ver becomes the version part of the key for loginInformation, as the
    // last two journal entries show. The voice and general settings are stored under "0" instead.
    world.application->resources["demo.ver"] = "1.2";
    world.session->settings[FakeSession::key("TavrelVoice", "0", "ann")] = {{"speed", "55"}};
    world.session->settings[FakeSession::key("TavrelSettings", "0", "ann")] = {{"runInBackground", "YES"}};

    TavrelBrain::userDidFinishLogin(true);

    // The order matters as much as the entries: stored settings are applied and the emotions
    // loaded before the microphone signal and the welcome. The login date is written last, as the
    // fake clock's 1700000000 seconds with six decimals.
    const QStringList expected = {
        "session.loadSettings(TavrelVoice,0,ann)",
        "vic.changeSoundSpeed(55)",
        "session.loadSettings(TavrelSettings,0,ann)",
        "session.setAttribute(settings_run_in_background_context,YES)",
        "emotion.load(ann)",
        "vic.respondToSignal(5)",
        "vic.switchToRecognitionMode(1)",
        "vic.contextChanged",
        "kb.statement(3/welcome/Ann/3)",
        "vic.readUnInterrupted(S[3/welcome/Ann/3],nil,0,YES,NO)",
        "session.loadSettings(loginInformation,1.2,ann)",
        "session.saveSettings(loginInformation,1.2,ann,firstLoginDate=1700000000.000000)",
    };
    EXPECT_EQ(world.journal->list(), expected);
    // Nothing was stored under version 1.2, so this login counts as the first one and the user as
    // new.
    EXPECT_TRUE(TavrelBrain::isUserLoggedIn());
    EXPECT_TRUE(TavrelBrain::isNewUser());
    // The sign-in was traced (5, 5) and stored.
    ASSERT_EQ(world.activities->rows.size(), 1u);
    EXPECT_EQ(world.activities->rows[0].type, 5);
    EXPECT_EQ(world.activities->rows[0].action, 5);
    EXPECT_EQ(world.activities->rows[0].userId, "ann");
}

// With nothing stored, the speed falls back to 40 and the background attribute isn't set at all.
// The argument false keeps the welcome from being spoken.
TEST_F(Coordinator, LoginWithoutWelcomeAndWithoutStoredSettings) {
    world.start();
    signIn("bob", "");
    world.application->resources["demo.ver"] = "1.2";
    TavrelBrain::userDidFinishLogin(false);
    EXPECT_TRUE(world.journal->contains("vic.changeSoundSpeed(40)"));  // the default speed
    EXPECT_TRUE(world.journal->starting("vic.readUnInterrupted").isEmpty());
    EXPECT_TRUE(world.journal->starting("session.setAttribute").isEmpty());
}

TEST_F(Coordinator, WelcomeUsesTheUserNameWhenThereIsNoFirstName) {
    world.start();
    signIn("bob", "");
    TavrelBrain::readWelcomeStatement();
    EXPECT_EQ(world.vic->spoken, QStringList({"say:S[3/welcome/bob/3]"}));
}

TEST_F(Coordinator, NewUserTest) {
    const double day = 86400.0;
    // An empty version means the resource is missing, and an empty stored means no login record
    // exists. A record without a date is a third case, with its own result.
    struct Row {
        const char* name;
        std::optional<QByteArray> version;
        std::optional<QVariantMap> stored;
        bool expectNew;
        bool expectSave;
    };
    // Has to equal the fake clock's time, since the ages in the table are counted back from it.
    // The limit is 3 * 86400 = 259200 seconds: an age of 2.9 days (250560) is still new, exactly 3
    // days is not.
    const double now = 1.7e9;
    const std::vector<Row> rows = {
        {"no demo.ver: every user is new", std::nullopt, std::nullopt, true, false},
        {"nothing stored: saved and new", QByteArray("7"), std::nullopt, true, true},
        {"first login 2.9 days ago", QByteArray("7"), QVariantMap{{"firstLoginDate", QString::number(now - 2.9 * day, 'f', 6)}}, true, false},
        {"first login 3 days ago", QByteArray("7"), QVariantMap{{"firstLoginDate", QString::number(now - 3.0 * day, 'f', 6)}}, false, false},
        {"stored without a date", QByteArray("7"), QVariantMap{{"other", "x"}}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.install();
        world.start();
        signIn();
        // Removes any resource already present, so that the row without a version really has none.
        world.application->resources.clear();
        if (row.version) world.application->resources["demo.ver"] = *row.version;
        // The key uses "7", the version given in the rows that have one; under another version the
        // record wouldn't be found.
        if (row.stored) world.session->settings[FakeSession::key("loginInformation", "7", "ann")] = *row.stored;
        TavrelBrain::userDidFinishLogin(false);
        EXPECT_EQ(TavrelBrain::isNewUser(), row.expectNew);
        EXPECT_EQ(world.journal->starting("session.saveSettings(loginInformation").size(), row.expectSave ? 1 : 0);
    }
}

TEST_F(Coordinator, NewUserFlagIsNeverLoweredDuringTheRun) {
    world.start();
    signIn();
    TavrelBrain::userDidFinishLogin(false);  // no demo.ver: new
    ASSERT_TRUE(TavrelBrain::isNewUser());
    world.application->resources["demo.ver"] = "7";
    // A first login at second 1000 is more than 19000 days old, so by itself this record would
    // make the user not new. The flag raised by the earlier login has to win.
    world.session->settings[FakeSession::key("loginInformation", "7", "ann")] = {{"firstLoginDate", "1000.000000"}};
    TavrelBrain::userDidFinishLogin(false);
    EXPECT_TRUE(TavrelBrain::isNewUser());
}

TEST_F(Coordinator, LogoutSequenceInOrder) {
    world.start();
    signIn();
    // Marks the user as logged in without the full login sequence; its journal entries are cleared
    // so that the list below holds logout() alone.
    TavrelBrain::userHasLogin();
    world.journal->clear();
    TavrelBrain::logout();
    EXPECT_EQ(world.journal->list(), QStringList({
                                         "social.disconnectFBAccount",
                                         "vic.readUnInterrupted(.,nil,2,NO,NO)",
                                         "session.clearSettings(silentLoginSettings,0,nil)",
                                         "session.removeUserAttributes",
                                         "app.showLoginWindow",
                                     }));
    // Signing out has two steps: logout() cleans up and shows the login window, and
    // userHasLogout() reports that it is done. The logged-in state is checked after both.
    TavrelBrain::userHasLogout();
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
}

TEST_F(Coordinator, BackgroundAndClose) {
    world.skillIds = {"12"};
    world.start();
    signIn();
    // Puts one activity for skill 12 by ann, two days (172800 seconds) before the clock's time,
    // into the store. The skill id is set before world.start() so that it is known during set-up.
    world.activities->rows.push_back({1, 0, "-1", "12", "ann", world.clock->t - 2 * 86400.0});
    TavrelBrain::applicationWillGoToBackground();
    EXPECT_EQ(world.journal->list(), QStringList({"emotion.increase(8,10)", "chart.setNeedsDisplay", "emotion.save(ann)"}));
    world.journal->clear();
    // Closing repeats the background steps and then plays the sound. The earlier move to the
    // background isn't remembered, so the emotion is raised by 10 a second time.
    TavrelBrain::applicationWillClose();
    EXPECT_EQ(world.journal->list(), QStringList({"emotion.increase(8,10)", "chart.setNeedsDisplay", "emotion.save(ann)",
                                                  "app.playSystemSound(7)"}));
}

TEST_F(Coordinator, IdleTimerIsPushedBackByTouches) {
    world.start();
    const double t0 = world.clock->t;
    // One second short of the 60-second period, so the timer hasn't fired yet. The touch restarts
    // the wait from here: 59 + 60 = 119.
    world.scheduler->advanceTo(t0 + 59);
    TavrelBrain::setIsNavigationMode(true);  // a touch 59 s after set-up
    EXPECT_EQ(world.scheduler->timers[0]->nextFire, t0 + 119);
    world.scheduler->advanceTo(t0 + 118.9);
    EXPECT_TRUE(TavrelBrain::isNavigationMode());
    world.scheduler->advanceTo(t0 + 119);
    EXPECT_FALSE(TavrelBrain::isNavigationMode());

    // Counts a full period from the current time, 119 + 60 = 179, without needing a touch.
    TavrelBrain::resetIdleTimer();
    EXPECT_EQ(world.scheduler->timers[0]->nextFire, t0 + 179);
}

// A dialog is dismissed when navigation mode is on, the dialog is shown and it has been so for at
// least 60 seconds. Navigation mode is switched off by the tick in every row, whether or not a
// dialog goes.
TEST_F(Coordinator, IdleTickDismissesADialogShownForAMinute) {
    struct Row {
        const char* name;
        bool navigation;
        bool shown;
        double shownFor;
        bool dismissed;
    };
    const std::vector<Row> rows = {
        {"navigation mode, shown 60 s", true, true, 60.0, true},
        {"navigation mode, shown 59.9 s", true, true, 59.9, false},
        {"navigation mode, not shown", true, false, 120.0, false},
        {"no navigation mode, shown 120 s", false, true, 120.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.install();
        world.start();
        TavrelBrain::presentDialogWithMessage("m", "t", nullptr, true, false, 0, false, "m", {"OK"});
        auto dialog = world.dialogs->dialog;
        dialog->shown = row.shown;
        // Backdates the dialog instead of moving the clock forward, which could make the idle
        // timer fire before the direct call to doIdleAction().
        dialog->shownAt = world.clock->t - row.shownFor;
        TavrelBrain::setIsNavigationMode(row.navigation);
        world.journal->clear();
        TavrelBrain::doIdleAction();
        EXPECT_EQ(world.journal->contains("dialog.hideDialogWithDismissClicked"), row.dismissed);
        EXPECT_FALSE(TavrelBrain::isNavigationMode());
    }
}

TEST_F(Coordinator, PresentingTheSharedDialog) {
    world.start();
    DialogDelegate first, second;
    // The first call creates the dialog, clears both buttons and then fills them, so old titles
    // can't remain. There are two buttons, and the third title, "Maybe", is dropped.
    auto* d = TavrelBrain::presentDialogWithMessage("msg", "title", &first, true, false, 7, true, "spoken",
                                                    {"Yes", "No", "Maybe"});
    ASSERT_EQ(d, world.dialogs->dialog.get());
    EXPECT_EQ(world.journal->list(), QStringList({
                                         "dialogs.createDialog(title,msg,delegate,spoken)",
                                         "dialog.setButton1Text(nil)",
                                         "dialog.setButton2Text(nil)",
                                         "dialog.setButton1Text(Yes)",
                                         "dialog.setButton2Text(No)",
                                         "dialog.setDialogType(7)",
                                         "dialog.setMessage(msg)",
                                         "dialog.setTitle(title)",
                                         "dialog.setSpokenSentence(spoken)",
                                         "dialog.setAutoDismiss(NO)",
                                         "dialog.setSpeakable(YES)",
                                         "dialog.setEnableInput(YES)",
                                         "dialog.show",
                                     }));
    // The delegate only takes effect at creation; one button clears the second.
    world.journal->clear();
    // The same dialog is filled again, so the delegate passed here has no effect and the first one
    // stays. With a single title the second button is left null.
    TavrelBrain::presentDialogWithMessage("m2", "t2", &second, false, true, 0, false, "s2", {"OK"});
    EXPECT_EQ(world.dialogs->dialog->delegate, &first);
    EXPECT_TRUE(world.journal->starting("dialogs.createDialog").isEmpty());
    EXPECT_EQ(world.dialogs->dialog->button1, "OK");
    EXPECT_TRUE(world.dialogs->dialog->button2.isNull());
    EXPECT_EQ(TavrelBrain::getTheAlert(), d);
}

// Asking for the alert before anything was presented creates it with empty texts and no delegate,
// and doesn't show it.
TEST_F(Coordinator, TheAlertIsCreatedEmptyWhenAskedFirst) {
    world.start();
    ASSERT_NE(TavrelBrain::getTheAlert(), nullptr);
    EXPECT_EQ(world.journal->list(), QStringList({"dialogs.createDialog(,,nil,)"}));
}

TEST_F(Coordinator, DialogAndOptionPanelHideEachOther) {
    world.start();
    TavrelBrain::presentDialogWithMessage("m", "t", nullptr, true, false, 0, false, "m", {"OK"});
    world.journal->clear();
    // The panel is created before the dialog is hidden, and shown last, so the two aren't on
    // screen together.
    auto* panel = TavrelBrain::presentOptionViewWithQuestion("Which number?", nullptr);
    ASSERT_EQ(panel, world.dialogs->options.get());
    EXPECT_EQ(world.journal->list(), QStringList({"dialogs.createOptionsView(Which number?)", "dialog.hide",
                                                  "options.setQuestionText(Which number?)", "options.show"}));
    world.journal->clear();
    TavrelBrain::presentOptionViewWithQuestion("Again?", nullptr);  // shown: hidden first, dialog already hidden
    EXPECT_EQ(world.journal->list(), QStringList({"options.hide", "options.setQuestionText(Again?)", "options.show"}));
    world.journal->clear();
    // Works the other way round too: the option panel is hidden before anything is done to the
    // dialog. An empty button list is accepted.
    TavrelBrain::presentDialogWithMessage("m", "t", nullptr, true, false, 0, false, "m", {});
    EXPECT_EQ(world.journal->list().first(), "options.hide");
    EXPECT_FALSE(world.dialogs->options->shown);
}

TEST_F(Coordinator, SoundSettings) {
    world.start();
    signIn();
    EXPECT_EQ(TavrelBrain::getSavedSoundProperties().value("speed").toString(), "40");

    // Properties without a speed don't reach the voice controller; a speed is passed on at once.
    TavrelBrain::setSoundProperties({{"volume", "3"}});
    EXPECT_TRUE(world.journal->starting("vic.changeSoundSpeed").isEmpty());
    TavrelBrain::setSoundProperties({{"speed", "62"}});
    EXPECT_EQ(world.journal->starting("vic.changeSoundSpeed"), QStringList({"vic.changeSoundSpeed(62)"}));
    // Kind 1 isn't the speed, so the count stays at the one change made above.
    TavrelBrain::changeSoundProperties(1, 50);
    EXPECT_EQ(world.journal->starting("vic.changeSoundSpeed").size(), 1);

    // Saving needs both kind 0 and a value. A missing value or kind 1 writes nothing, while (0,
    // 70.0) is stored as "70" and read back by getSavedSoundProperties().
    TavrelBrain::soundPropertiesChanged(0, std::nullopt);
    TavrelBrain::soundPropertiesChanged(1, 20.0);
    EXPECT_TRUE(world.journal->starting("session.saveSettings").isEmpty());
    TavrelBrain::soundPropertiesChanged(0, 70.0);
    EXPECT_EQ(world.journal->starting("session.saveSettings"), QStringList({"session.saveSettings(TavrelVoice,0,ann,speed=70)"}));
    EXPECT_EQ(TavrelBrain::getSavedSoundProperties().value("speed").toString(), "70");
}

TEST_F(Coordinator, SoundChangeListeners) {
    world.start();
    FakeSoundListener bar(world.journal);
    FakeSoundListener silent(world.journal, false);
    TavrelBrain::addSoundChangeListener(&bar);
    // Adding the same listener twice keeps one entry, so the two listeners give a size of 2 and
    // bar is told once per status.
    TavrelBrain::addSoundChangeListener(&bar);
    TavrelBrain::addSoundChangeListener(&silent);
    EXPECT_EQ(TavrelBrain::getSoundChangeListeners().size(), 2u);

    const std::vector<std::pair<int, QString>> rows = {
        {0, "listener.readingStarted"},  {1, "listener.readingStopped"},   {2, "listener.readingPaused"},
        {3, "listener.hearingStatus(0)"}, {4, "listener.hearingStatus(1)"}, {5, "listener.hearingStatus(2)"},
    };
    for (const auto& [code, expected] : rows) {
        SCOPED_TRACE(code);
        world.journal->clear();
        TavrelBrain::notifySoundChangeListeners(code);
        EXPECT_EQ(world.journal->list(), QStringList({expected}));
    }
    // The capture has to exist before the unknown status is sent, or its log lines would be
    // missed.
    test::LogCapture logs;
    world.journal->clear();
    TavrelBrain::notifySoundChangeListeners(6);
    EXPECT_TRUE(world.journal->list().isEmpty());
    EXPECT_EQ(logs.lines().filter("unsupported status for vic").size(), 2);  // once per listener

    // One removal is enough even though bar was added twice. The silent listener is still
    // registered but leaves no journal entry, so an empty journal shows that bar is gone.
    TavrelBrain::removeSoundChangeListener(&bar);
    world.journal->clear();
    TavrelBrain::notifySoundChangeListeners(0);
    EXPECT_TRUE(world.journal->list().isEmpty());
}

// Action 0 listens at index 0, and action 1 speaks with index 0 or 1 as its NO or YES. Other
// pairs, including a negative action, are ignored without an effect.
TEST_F(Coordinator, UserInitiatedActions) {
    const std::vector<std::tuple<int, int, QStringList>> rows = {
        {0, 0, {"vic.listen"}}, {0, 1, {}},           {1, 0, {"vic.speak(NO)"}}, {1, 1, {"vic.speak(YES)"}},
        {1, 2, {}},             {2, 0, {}},           {-1, 0, {}},
    };
    world.start();
    for (const auto& [action, index, expected] : rows) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(action).arg(index).toStdString());
        world.journal->clear();
        TavrelBrain::userInitiateAction(action, index);
        EXPECT_EQ(world.journal->list(), expected);
    }
}

TEST_F(Coordinator, CanSpeakFollowsBitZeroOfTheVoiceState) {
    world.start();
    // States 2 and 3 show that the higher bit plays no part: 2 & 1 is 0, so speaking is refused,
    // and 3 & 1 is 1, so it is allowed.
    for (int state : {0, 1, 2, 3}) {
        world.vic->state = state;
        EXPECT_EQ(TavrelBrain::canSpeak(), (state & 1) == 1) << state;
    }
}

// The engine gets the raise before the chart is asked to redraw, so the redraw can show the new
// value.
TEST_F(Coordinator, EmotionRaisesRedrawTheChart) {
    world.start();
    TavrelBrain::increaseEmotionParameter(2, 20);
    EXPECT_EQ(world.journal->list(), QStringList({"emotion.increase(2,20)", "chart.setNeedsDisplay"}));
}

TEST_F(Coordinator, ActivityNotificationsReachTheCore) {
    world.start();
    int resigned = 0, became = 0;
    // The hooks capture the counters by reference, so they must not be run after this test has
    // ended.
    TavrelBrain::getTheCore()->setFirstResponderHooks([&] { ++resigned; }, [&] { ++became; });
    NotificationCenter::defaultCenter().post(TavrelBrain::kWillResignActiveNotification);
    NotificationCenter::defaultCenter().post(TavrelBrain::kDidBecomeActiveNotification);
    EXPECT_EQ(resigned, 1);
    EXPECT_EQ(became, 1);
    // Drops the subscriptions along with the objects. The post that follows must find no observer,
    // which is why resigned stays at 1.
    TavrelBrain::finalizeClass();
    NotificationCenter::defaultCenter().post(TavrelBrain::kWillResignActiveNotification);
    EXPECT_EQ(resigned, 1);
    EXPECT_EQ(TavrelBrain::getUserActionsTracker(), nullptr);
    // The sentence generator no longer holds the released engine.
    EXPECT_EQ(world.generator->engine, nullptr);
    EXPECT_EQ(TavrelBrain::getEmotionEngine(), nullptr);
    TavrelBrain::increaseEmotionParameter(8, 10);  // no engine: nothing but the chart redraw
    EXPECT_TRUE(world.journal->starting("emotion.").isEmpty());
}

TEST_F(Coordinator, TearingDownDoesNotSetUpAgain) {
    // A voice controller that asks the coordinator something as it goes.
    struct ChattyVoice : FakeVoiceController {
        using FakeVoiceController::FakeVoiceController;
        // Runs while the coordinator is releasing its voice controller. Outside a teardown, a
        // class message like this one may trigger the set-up.
        ~ChattyVoice() override { TavrelBrain::isNewUser(); }
    };
    int made = 0;
    BrainServices s;
    s.makeVoiceInteractionController = [&]() -> std::unique_ptr<VoiceInteractionControllerInterface> {
        ++made;
        return std::make_unique<ChattyVoice>(world.journal);
    };
    s.clock = world.clock;
    s.scheduler = world.scheduler;
    s.random = world.random;
    TavrelBrain::setServices(s);
    TavrelBrain::reset();
    TavrelBrain::initialize();
    // Destroys the controller, whose destructor calls back into the coordinator. If that call
    // started a new set-up, the factory would run again and made would be 2.
    TavrelBrain::reset();
    EXPECT_EQ(made, 1);
}
