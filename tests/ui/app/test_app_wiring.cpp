// The application as main builds it: every seam the lower layers leave open
// holds the application's own implementation; and the whole program end to
// end against the sample server with the scripted speech kits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "ads/quil/AdvertisingLibrary.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "core/Settings.h"
#include "data/models/ModelHooks.h"
#include "data/models/TavrelModel.h"
#include "data/net/NetHooks.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "platform/audio/AudioManager.h"
#include "speech/audio/AudioOutputSink.h"
#include "support/AppWorldTest.h"
#include "ui/kit/Controls.h"
#include "ui/alerts/AlertServices.h"
#include "ui/alerts/TavrelPrompt.h"
#include "ui/app/AppDriver.h"
#include "ui/app/AppServices.h"
#include "ui/app/DashboardNavigation.h"
#include "ui/sound/SoundControlView.h"
#include "ui/login/LoginViewController.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/dialog/Dialog.h"
#include "ui/dialog/OptionsView.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/lists/HelpView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelEmotionStateChart.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/shell/Transcript.h"

using namespace tavrel;

namespace {

template <typename T, typename U>
bool is(U* p) {
    return dynamic_cast<T*>(p) != nullptr;
}

// The typed prompt of `tag` on screen (the question 10100, the feedback 30100).
TavrelAlert* promptOnScreen(int tag) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = dynamic_cast<TavrelAlert*>(w); a && a->isVisible() && a->tag() == tag) return a;
    return nullptr;
}

}  // namespace

TEST(AppWiring, EverySeamHoldsTheApplicationsOwnImplementation) {
    test::TempFolders folders(true);
    registerListLayouts();  // as main does
    registerPagerLayouts();
    TavrelCache::finalizeClass();
    TavrelSession::finalizeClass();
    {
        AppOptions options;  // as main builds it (no sound device here)
        options.devices = SoundDevices{};
        TavrelAppDelegate app(options);
        app.applicationDidFinishLaunching();

        // The server client's and the models' hooks.
        EXPECT_TRUE(is<BrainCoordinatorHooks>(NetHooks::coordinator()));
        EXPECT_TRUE(is<TavrelAlertHooks>(NetHooks::alerts()));
        EXPECT_TRUE(is<KnowledgeBaseAnnouncements>(NetHooks::announcements()));
        EXPECT_TRUE(is<DeviceSettingsInfo>(&NetHooks::deviceInfo()));
        ASSERT_TRUE(NetHooks::adPlayback());
        EXPECT_TRUE(is<BrainSoundSettings>(ModelHooks::soundSettings()));
        EXPECT_TRUE(is<TavrelModelAlertHooks>(ModelHooks::alerts()));
        ASSERT_TRUE(app.advertising());
        EXPECT_EQ(ModelHooks::advertising(), app.advertising());
        EXPECT_EQ(NetHooks::adPlayback(), app.advertising());

        // The coordinator's seams.
        auto* root = dynamic_cast<DashboardNavigation*>(app.navigationController());
        ASSERT_TRUE(root && root->controller());
        EXPECT_EQ(TavrelBrain::getMainNavController(), root->controller());
        EXPECT_TRUE(is<DashboardViewController>(root->controller()->topViewController()));
        EXPECT_TRUE(is<HelpView>(root->controller()->dashBoardViewController()->helpView()));
        // The screens' sound bar, whose balloon the sign-in asks for.
        SoundControlView* bar = root->controller()->soundControl();
        ASSERT_TRUE(bar && bar->micHintView());
        EXPECT_TRUE(bar->micHintView()->isHidden());
        // No microphone here: nothing invites the user to talk.
        EXPECT_FALSE(bar->isListeningAvailable());
        root->showMicHint();
        EXPECT_TRUE(bar->micHintView()->isHidden());
        EXPECT_FALSE(bar->hintTimer()->isActive());
        // Its slider is the audio session's output volume, which the speaker plays at.
        bar->volumeView()->slider()->setValue(0.3);
        EXPECT_DOUBLE_EQ(AudioManager::outputVolume(), 0.3);
        EXPECT_DOUBLE_EQ(outputVolume(), 0.3);
        bar->volumeView()->slider()->setValue(1.0);
        EXPECT_DOUBLE_EQ(outputVolume(), 1.0);
        EXPECT_TRUE(is<LoginViewController>(app.loginController()));
        EXPECT_TRUE(is<Dialog>(TavrelBrain::getTheAlert()));
        EXPECT_TRUE(is<OptionsView>(TavrelBrain::presentOptionViewWithQuestion("1. Home", nullptr)));
        EXPECT_TRUE(is<TavrelEmotionStateChart>(TavrelBrain::getStateChart()));
        ASSERT_TRUE(TavrelBrain::getVIC());
        EXPECT_FALSE(is<fakes::FakeVoiceController>(TavrelBrain::getVIC()));
        ASSERT_TRUE(TavrelBrain::getEmotionEngine());
        EXPECT_FALSE(is<fakes::FakeEmotionEngine>(TavrelBrain::getEmotionEngine()));
        ASSERT_TRUE(TavrelBrain::getSentenceGenerator());
        EXPECT_FALSE(is<fakes::FakeSentenceGenerator>(TavrelBrain::getSentenceGenerator()));
        EXPECT_EQ(TavrelBrain::getStateMachines().size(), 2u);  // with the phone-call dialogue
        EXPECT_TRUE(TavrelBrain::getComm());
        EXPECT_FALSE(TavrelBrain::getStatementForType(3, "welcome", "Dana", 3).isNull());

        // The typed question prompt is the alerts' own.
        TavrelBrain::askQuestion();
        TavrelAlert* prompt = promptOnScreen(10100);
        ASSERT_TRUE(prompt);
        prompt->dismissWithClickedButtonIndex(prompt->cancelButtonIndex());

        // The application host: a logout brings the sign-in back.
        auto* login = dynamic_cast<LoginViewController*>(app.loginController());
        login->view()->hide();
        TavrelBrain::logout(nullptr);
        EXPECT_TRUE(login->view()->isVisible());
    }
    // Gone with the application.
    EXPECT_EQ(NetHooks::coordinator(), nullptr);
    EXPECT_EQ(NetHooks::alerts(), nullptr);
    EXPECT_EQ(NetHooks::announcements(), nullptr);
    EXPECT_EQ(ModelHooks::advertising(), nullptr);
    EXPECT_EQ(ModelHooks::soundSettings(), nullptr);
    EXPECT_EQ(ModelHooks::alerts(), nullptr);
    EXPECT_FALSE(is<DeviceSettingsInfo>(&NetHooks::deviceInfo()));
    TavrelCache::finalizeClass();
}

// The whole program as main launches it, against the sample server.
class AppEndToEnd : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
    }
};

TEST_F(AppEndToEnd, SignsInSpeaksADialogFollowsA401AndLogsOut) {
    TavrelNavigationController* nav = driver->skillsNavigation();
    ASSERT_TRUE(nav);
    DashboardViewController* dashboard = nav->dashBoardViewController();

    // Launch: the sign-in, listening held.
    EXPECT_TRUE(driver->isLoginShown());
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 1);

    // Sign in: the dashboard with the first-time tutorial over it, which
    // is read instead of the welcome; closed, listening comes back.
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    EXPECT_TRUE(driver->isRootShown());
    EXPECT_TRUE(nav->isVisible());
    EXPECT_EQ(nav->topViewController(), dashboard);
    EXPECT_EQ(nav->titleButton()->text(), "Tavrel");
    ASSERT_TRUE(driver->waitFor([&] { return driver->isTutorialShown(); }));
    EXPECT_TRUE(test::waitFor([&] { return synth->reads().join(" ").contains("your personal assistant"); }, 20000))
        << synth->reads().join(" | ").toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    EXPECT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }));

    // The demo user's skills in the grid (the switched-off one left out).
    auto* grid = dynamic_cast<SpacedGridView*>(dashboard->mainView());
    ASSERT_TRUE(grid);
    ASSERT_TRUE(driver->waitFor([&] { return !grid->tilesOnPage(0).isEmpty(); }));
    EXPECT_EQ(grid->tilesOnPage(0).size(), 3);

    // "Ask" is the toolbar's ask-a-question item.
    QToolButton* ask = toolbarButton("Ask a question");
    ASSERT_TRUE(ask);
    QTest::mouseClick(ask, Qt::LeftButton);
    TavrelAlert* question = promptOnScreen(10100);
    ASSERT_TRUE(question);
    question->dismissWithClickedButtonIndex(question->cancelButtonIndex());

    // "Feedback" is the dashboard help's "Send Feedback" row.
    QToolButton* help = toolbarButton("Help");
    ASSERT_TRUE(help);
    QTest::mouseClick(help, Qt::LeftButton);
    auto* helpView = dynamic_cast<HelpView*>(dashboard->helpView());
    ASSERT_TRUE(helpView && helpView->isVisible());
    helpView->selectSection(1);
    TavrelAlert* feedback = promptOnScreen(30100);
    ASSERT_TRUE(feedback);
    feedback->dismissWithClickedButtonIndex(feedback->cancelButtonIndex());
    ASSERT_TRUE(nav->rightItemButton()->isVisible());
    EXPECT_EQ(nav->rightItemButton()->text(), "Done");
    QTest::mouseClick(nav->rightItemButton(), Qt::LeftButton);
    EXPECT_TRUE(dashboard->isShowingMainView());
    EXPECT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }));

    // A dialog: shown over the root screen, spoken, dismissed by its button.
    const QString message = QStringLiteral("The news is ready for you.");
    const qsizetype readsBefore = synth->reads().size();
    TavrelBrain::presentDialogWithMessage(message, "News", nullptr, true, false, 0, false, message, {"OK"});
    auto* dialog = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    ASSERT_TRUE(dialog && dialog->isShown());
    EXPECT_EQ(dialog->panel()->parentWidget(), app->window());
    ASSERT_TRUE(test::waitFor([&] { return synth->reads().size() > readsBefore &&
                                           synth->reads().mid(readsBefore).join("|").contains("news is ready"); },
                              20000))
        << synth->reads().join(" | ").toStdString();
    QTest::mouseClick(dialog->button1(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(dialog->panel()->isVisible());

    // The server forgets the session: its 401 brings the sign-in back,
    // and the same user signing in again keeps the screens.
    server->switches().errorStatus = 401;
    server->switches().pathFilter = "skills";
    server->switches().remaining = 1;
    SkillModel skills;
    skills.getList();
    ASSERT_TRUE(driver->waitFor([&] { return driver->isLoginShown(); }));
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
    EXPECT_TRUE(nav->isVisible());  // beneath the sign-in
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    EXPECT_TRUE(TavrelBrain::isUserLoggedIn());

    // "Logout", the dashboard's left item.
    ASSERT_TRUE(nav->leftItemButton()->isVisible());
    EXPECT_EQ(nav->leftItemButton()->text(), "Logout");
    QTest::mouseClick(nav->leftItemButton(), Qt::LeftButton);
    ASSERT_TRUE(driver->waitFor([&] { return driver->isLoginShown(); }));
    EXPECT_TRUE(TavrelSession::getUsername().isNull());
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
}

// What the running program tells the server about the device: the system
// and its version as "platform" on every request, never nothing.
TEST_F(AppEndToEnd, EveryRequestNamesTheSystemAndItsVersionAsThePlatform) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return server->requestCount() >= 2; }));
    const QString pretty = QSysInfo::prettyProductName();
    for (const sample::SampleRequest& r : server->requests()) {
        SCOPED_TRACE(r.path.toStdString());
        const QString platform = r.query.queryItemValue(QStringLiteral("platform"), QUrl::FullyDecoded);
        EXPECT_FALSE(platform.isEmpty());
        EXPECT_NE(platform, QSysInfo::currentCpuArchitecture());
        if (!pretty.isEmpty() && pretty != QLatin1String("unknown")) {
            EXPECT_TRUE(platform.startsWith(pretty)) << platform.toStdString();
        }
        if (QSysInfo::productVersion() != QLatin1String("unknown")) {
            EXPECT_TRUE(platform.contains(QSysInfo::productVersion())) << platform.toStdString();
        }
        EXPECT_EQ(r.query.queryItemValue(QStringLiteral("os"), QUrl::FullyDecoded), QSysInfo::productVersion());
    }
}

namespace {
// A desktop's MIME database as `xdg-mime` answers it, in a folder put first
// on PATH: it records its arguments and names a "tel:" handler when told to.
class XdgMimeStub {
public:
    XdgMimeStub() : oldPath_(qgetenv("PATH")) {
        const QString script = dir_.filePath("xdg-mime");
        test::writeFile(script, QStringLiteral("#!/bin/sh\n"
                                               "printf '%s\\n' \"$*\" >> '%1'\n"
                                               "[ -f '%2' ] && cat '%2'\n"
                                               "exit 0\n")
                                    .arg(callsFile(), handlerFile())
                                    .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.path().toUtf8() + ':' + oldPath_);
    }
    ~XdgMimeStub() { qputenv("PATH", oldPath_); }
    void setTelHandler(const QByteArray& desktopFile) {
        if (desktopFile.isEmpty())
            QFile::remove(handlerFile());
        else
            test::writeFile(handlerFile(), desktopFile + '\n');
    }
    QStringList calls() const {
        return QString::fromUtf8(test::readFile(callsFile())).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString callsFile() const { return dir_.filePath("calls"); }
    QString handlerFile() const { return dir_.filePath("handler"); }
    QTemporaryDir dir_;
    QByteArray oldPath_;
};
}  // namespace

// A call on a desktop: with no carrier setting, a registered "tel:" handler
// is the network the call goes out on; without one the assistant says there
// is no network. The setting, when set, is taken without asking the desktop.
TEST_F(AppEndToEnd, ACallStartsWhenTheDesktopHasATelHandler) {
    XdgMimeStub xdgMime;
    auto& settings = DeploymentSettings::instance();
    settings.setOverride("contacts/file", test::sourcePath("tools/sample-server/fixtures/contacts.vcf"));
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    struct Case {
        const char* name;
        QString carrier;
        QByteArray handler;
        bool callStarts;
        bool desktopAsked;
    };
    const Case cases[] = {
        {"no carrier, no handler", "", "", false, true},
        {"no carrier, a handler", "", "org.example.Dialer.desktop", true, true},
        {"a carrier", "Tavrel Mobile", "", true, false},
    };
    const QString noNetwork = QStringLiteral("does not seem to be connected to any mobile network");
    const QString options = QStringLiteral("dial a number or call a contact");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setOverride("telephony/carrier", c.carrier);
        xdgMime.setTelHandler(c.handler);
        const qsizetype asked = xdgMime.calls().size();
        const qsizetype readsBefore = synth->reads().size();
        driver->say("call");
        ASSERT_TRUE(driver->waitFor([&] {
            const QString said = synth->reads().mid(readsBefore).join(" | ");
            return said.contains(noNetwork) || said.contains(options);
        })) << synth->reads().mid(readsBefore).join(" | ").toStdString();
        const QString said = synth->reads().mid(readsBefore).join(" | ");
        EXPECT_EQ(said.contains(options), c.callStarts) << said.toStdString();
        EXPECT_EQ(said.contains(noNetwork), !c.callStarts) << said.toStdString();
        // The desktop is asked with fixed arguments, once.
        EXPECT_EQ(xdgMime.calls().mid(asked),
                  c.desktopAsked ? QStringList{"query default x-scheme-handler/tel"} : QStringList{});
        if (c.callStarts) driver->say("cancel");
    }
}
