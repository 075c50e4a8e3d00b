// The application delegate on fakes of the login screen, the navigation
// root and the voice: the launch order, the three sign-in paths, the
// welcome decision and going to the background.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QShowEvent>

#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "ads/quil/AdvertisingLibrary.h"
#include "data/models/ModelHooks.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "platform/audio/AudioManager.h"
#include "platform/audio/FakeAudioSession.h"
#include "support/TestSupport.h"
#include "ui/app/TavrelAppDelegate.h"

using namespace tavrel;

namespace {

class FakeLogin : public AppLoginController {
public:
    explicit FakeLogin(std::shared_ptr<fakes::Journal> j, TavrelAppDelegate*& app) : j_(std::move(j)), app_(app) {}
    QWidget* view() override { return &view_; }
    void setDelegate(LoginControllerDelegate* d) override {
        // Writes "app" when the delegate handed in is the application under test. The launch test
        // looks for that exact entry, so any other delegate makes the lookup return -1.
        j_->add(QStringLiteral("login.setDelegate(%1)").arg(d == app_ ? "app" : "other"));
    }
    void showLoginWindow() override {
        // The window's state is read at the moment of the call. This is how the journal can later
        // prove that the window was up before the sign-in was asked for.
        j_->add(QStringLiteral("login.showLoginWindow(window %1)")
                    .arg(app_ && app_->window() && app_->window()->isVisible() ? "shown" : "hidden"));
        // A sign-in already on screen has logged the user out and asked for its hold on listening.
        // Going on would do both again, and the tests count the holds exactly.
        if (view_.isVisible()) return;
        TavrelBrain::userHasLogout();
        TavrelBrain::aBlockingUIAlertWillBeShownBy(QStringLiteral("Login"));
    }
    void viewWillAppear() override { j_->add(QStringLiteral("login.viewWillAppear")); }

private:
    std::shared_ptr<fakes::Journal> j_;
    TavrelAppDelegate*& app_;
    QWidget view_;
};

// A root screen that, like the dashboard, marks the tutorial seen when it
// first appears.
class RootView : public QWidget {
public:
    // May be empty. A test sets it to act at the moment the root screen appears.
    std::function<void()> onShow;

protected:
    // Runs inside the show itself, so whatever `onShow` stores is already there for code that runs
    // after the view is shown.
    void showEvent(QShowEvent*) override {
        if (onShow) onShow();
    }
};

// Plays both the navigation root and the host the coordinator talks to. `host()` returns the
// object itself, so a test can compare the coordinator's controller with `nav` directly. The
// queries answer null or false: no tutorial, help or other screen is ever on top.
class FakeNav : public AppNavigationController, public NavigationHost {
public:
    explicit FakeNav(std::shared_ptr<fakes::Journal> j) : j_(std::move(j)) {}
    QWidget* view() override { return &view_; }
    NavigationHost* host() override { return this; }
    void popToRootViewControllerAnimated(bool a) override { j_->add(QStringLiteral("nav.pop(%1)").arg(fakes::yn(a))); }
    void cleanDashboard() override { j_->add(QStringLiteral("nav.cleanDashboard")); }
    void refreshTopViewController() override { j_->add(QStringLiteral("nav.refresh")); }
    void showMicHint() override { j_->add(QStringLiteral("nav.showMicHint")); }
    BrainViewProtocol* topView() override { return nullptr; }
    bool isTutorialOnScreen() override { return false; }
    BrainViewProtocol* tutorialView() override { return nullptr; }
    bool topControllerIsTavrelViewController() override { return false; }
    bool topControllerModelIsItemModel() override { return false; }
    bool topViewIsHelpView() override { return false; }
    void titleTouch() override {}
    void showHelp() override {}
    void popViewControllerAnimated(bool) override {}
    RootView view_;

private:
    std::shared_ptr<fakes::Journal> j_;
};

class AppDelegateTest : public ::testing::Test {
protected:
    // The cache, the session and the audio manager are static and outlive a test, so they are
    // cleared here. The fake backend goes in after the audio reset, which would otherwise come on
    // top of it.
    void SetUp() override {
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        AudioManager::resetForTests();
        AudioManager::setBackend(audio);
    }
    // The application goes first, while the static state it works on is still in place. After that
    // `login`, `nav` and `vic` no longer point to anything usable.
    void TearDown() override {
        app.reset();
        appPtr = nullptr;
        AudioManager::resetForTests();
        TavrelCache::finalizeClass();
    }

    // Builds the delegate with fake factories and runs the launch. Each factory writes its entry,
    // keeps a raw pointer for the test and hands ownership over to the caller.
    void launch() {
        AppOptions options;
        options.devices = SoundDevices{};
        options.adjustServices = [this](BrainServices& s) {
            s.makeVoiceInteractionController = [this] {
                journal->add(QStringLiteral("vic.create"));
                auto v = std::make_unique<fakes::FakeVoiceController>(journal);
                vic = v.get();
                return v;
            };
            s.sentenceGenerator = generator;
        };
        options.makeLoginController = [this] {
            journal->add(QStringLiteral("login.create"));
            auto l = std::make_unique<FakeLogin>(journal, appPtr);
            login = l.get();
            return l;
        };
        options.makeNavigationController = [this] {
            journal->add(QStringLiteral("nav.create"));
            auto n = std::make_unique<FakeNav>(journal);
            nav = n.get();
            return n;
        };
        app = std::make_unique<TavrelAppDelegate>(options);
        // Set before the launch runs, because FakeLogin reads it during the launch. Were it still
        // null, the journal would say "other" and "window hidden".
        appPtr = app.get();
        app->applicationDidFinishLaunching();
    }

    // Does what the sign-in screen does on success, without a server. The callback carries no
    // name, so the user must be in the session before it is called.
    void signInAs(const QString& name) {
        auto user = std::make_shared<User>();
        user->setUserName(name);
        TavrelSession::setUser(user);
        app->userDidFinishAuthentication();
    }
    QString lastLoginUser() {
        return TavrelCache::lastLoginUser();
    }
    // The first position of an entry, or -1 when it was not written.
    int index(const QString& entry) { return int(journal->list().indexOf(entry)); }
    // Matches part of an entry, so the arguments after "welcome" do not matter.
    bool welcomed() { return !journal->list().filter("kb.statement(3/welcome").isEmpty(); }
    static int holds() { return TavrelBrain::getNumberOfDisableListeningRequests(); }

    // Members are built in this order and destroyed in reverse, so the folders exist before
    // everything below and go last. `generator` is built from `journal` and must stay after it.
    test::TempFolders folders{true};
    std::shared_ptr<FakeAudioSession> audio = std::make_shared<FakeAudioSession>();
    std::shared_ptr<fakes::Journal> journal = std::make_shared<fakes::Journal>();
    std::shared_ptr<fakes::FakeSentenceGenerator> generator = std::make_shared<fakes::FakeSentenceGenerator>(journal);
    std::unique_ptr<TavrelAppDelegate> app;
    TavrelAppDelegate* appPtr = nullptr;
    FakeLogin* login = nullptr;
    FakeNav* nav = nullptr;
    fakes::FakeVoiceController* vic = nullptr;
};

}  // namespace

TEST_F(AppDelegateTest, LaunchSetsTheCoordinatorUpThenBuildsTheScreensAndShowsTheSignIn) {
    launch();
    const QStringList steps = journal->list();
    // The coordinator (with its voice) first, then the login screen told
    // back here, the navigation root, the window and the sign-in panel.
    ASSERT_GE(index("vic.create"), 0) << steps.join("\n").toStdString();
    // With the first position known to be 0 or more, a missing entry further on gives -1 and
    // breaks the chain, so these comparisons check presence as well as order.
    EXPECT_LT(index("vic.create"), index("login.create"));
    EXPECT_LT(index("login.create"), index("login.setDelegate(app)"));
    EXPECT_LT(index("login.setDelegate(app)"), index("nav.create"));
    EXPECT_LT(index("nav.create"), index("login.showLoginWindow(window shown)")) << steps.join("\n").toStdString();
    EXPECT_LT(index("login.showLoginWindow(window shown)"), index("login.viewWillAppear"));
    EXPECT_EQ(TavrelBrain::getMainNavController(), nav);
    ASSERT_TRUE(app->window());
    EXPECT_TRUE(app->window()->isVisible());
    EXPECT_EQ(login->view()->parentWidget(), app->window());
    EXPECT_TRUE(login->view()->isVisible());
    EXPECT_EQ(login->view()->geometry(), app->window()->rect());
    EXPECT_FALSE(nav->view()->isVisible());
    EXPECT_EQ(holds(), 1);  // listening waits for the sign-in
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
}

TEST_F(AppDelegateTest, FirstLaunchSameUserAndAnotherUser) {
    launch();
    // First launch: nothing stored, so the dashboard starts clean.
    EXPECT_TRUE(lastLoginUser().isEmpty());
    // "nav.create" from the launch matches the pattern below too, so the journal is emptied before
    // the sign-in.
    journal->clear();
    signInAs("demo");
    EXPECT_EQ(journal->list().filter(QRegularExpression("^nav\\.")),
              (QStringList{"nav.pop(NO)", "nav.cleanDashboard", "nav.showMicHint"}));
    EXPECT_FALSE(login->view()->isVisible());
    EXPECT_TRUE(nav->view()->isVisible());
    EXPECT_EQ(nav->view()->parentWidget(), app->window());
    EXPECT_TRUE(TavrelBrain::isUserLoggedIn());
    EXPECT_EQ(holds(), 0);
    EXPECT_EQ(lastLoginUser(), QStringLiteral("demo"));
    ASSERT_TRUE(app->advertising());
    // A weak pointer does not keep the old adapter alive. If it has been freed, `lock()` gives
    // null, which still differs from the new one; a raw address could have been reused.
    const std::weak_ptr<QuilHandler> firstAdapter = app->advertising()->handler();
    ASSERT_FALSE(firstAdapter.expired());

    // The same user again (the server answered 401): the screens stay, the
    // top one is refreshed.
    app->showLoginWindow();
    EXPECT_TRUE(login->view()->isVisible());
    // The sign-in had brought the count to 0 and hidden the login view, so FakeLogin passes its
    // early return and adds one hold.
    EXPECT_EQ(holds(), 1);
    journal->clear();
    signInAs("demo");
    EXPECT_EQ(journal->list().filter(QRegularExpression("^nav\\.")), QStringList{"nav.refresh"});
    EXPECT_TRUE(TavrelBrain::isUserLoggedIn());
    EXPECT_EQ(holds(), 0);
    // A fresh advertising adapter at every sign-in, held by the application.
    ASSERT_TRUE(app->advertising()->handler());
    EXPECT_NE(firstAdapter.lock(), app->advertising()->handler());
    EXPECT_EQ(ModelHooks::advertising(), app->advertising());

    // Someone else: nothing of the previous user stays.
    app->showLoginWindow();
    journal->clear();
    signInAs("casey");
    // The stored name is "demo" and the session now says "casey", so the calls are those of a
    // first launch.
    EXPECT_EQ(journal->list().filter(QRegularExpression("^nav\\.")),
              (QStringList{"nav.pop(NO)", "nav.cleanDashboard", "nav.showMicHint"}));
    EXPECT_EQ(lastLoginUser(), QStringLiteral("casey"));
    EXPECT_EQ(holds(), 0);
}

TEST_F(AppDelegateTest, TheWelcomeWaitsForTheTutorialOfThisContentVersion) {
    // The file's text without its line end, "2.1", is the key under which the tutorial is marked
    // as seen below.
    ASSERT_TRUE(test::writeFile(folders.resourcePath("demo.ver"), "2.1\n"));
    launch();
    // The root screen marks the tutorial seen as it first shows, as the
    // dashboard does; the decision is taken before that.
    nav->view_.onShow = [] {
        TavrelCache::saveSettingsInformation({{"2.1", "true"}}, "demo", "0", TavrelSession::getUsername());
    };
    signInAs("demo");
    // Had the decision been read after the root screen was shown, it would have found the mark
    // just saved and spoken the welcome.
    EXPECT_FALSE(welcomed()) << journal->list().join("\n").toStdString();

    // Seen before: the welcome is spoken.
    nav->view_.onShow = nullptr;
    // Saved under "dana" before she signs in. The mark saved for "demo" is under another name.
    TavrelCache::saveSettingsInformation({{"2.1", "true"}}, "demo", "0", "dana");
    app->showLoginWindow();
    journal->clear();
    signInAs("dana");
    EXPECT_TRUE(welcomed()) << journal->list().join("\n").toStdString();
}

TEST_F(AppDelegateTest, BackgroundKeepsListeningOnlyWhenTheSettingIsNotExactlyFalse) {
    struct Case {
        // The value is compared as written: "False" differs from "false" in one capital and keeps
        // the audio active, while a missing value counts like "false".
        const char* value;  // null: the attribute is missing
        bool staysActive;
    } cases[] = {{nullptr, false}, {"false", false}, {"False", true}, {"true", true}};
    launch();
    signInAs("demo");
    for (const Case& c : cases) {
        if (c.value)
            TavrelSession::setAttributeForKey(TavrelSession::kRunInBackground, QString::fromLatin1(c.value));
        else
            TavrelSession::removeAttributeForKey(TavrelSession::kRunInBackground);
        // Every case starts from an active session, so an inactive one afterwards can be put down
        // to going to the background.
        AudioManager::activate();
        ASSERT_TRUE(AudioManager::isActive()) << (c.value ? c.value : "missing");
        journal->clear();
        app->applicationDidEnterBackground();
        EXPECT_EQ(AudioManager::isActive(), c.staysActive) << (c.value ? c.value : "missing");
        EXPECT_TRUE(app->isInBackground());
        app->applicationWillEnterForeground();
        // Holds for all four cases: coming back activates the audio again where the background had
        // stopped it, as with "false".
        EXPECT_TRUE(AudioManager::isActive());
        EXPECT_FALSE(app->isInBackground());
    }
}
