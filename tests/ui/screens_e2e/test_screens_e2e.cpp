// The skill screens end to end: the real coordinator, voice controller and
// data layer against the sample server on 127.0.0.1. Commands are typed into
// the listening agent, which reads them against the active grammars exactly
// as the recogniser's results are read, so they take the spoken road.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>

#include "SampleServer.h"
#include "brain/core/DataBridges.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/language/PersonalityServices.h"
#include "core/Settings.h"
#include "data/models/UserModel.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/ScreenShots.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/shell/ShellVoice.h"

using namespace tavrel;

namespace {

// The sample world, with the News headlines shown as a full grid and the
// story screen of a layout type no view serves.
QString preparedData(const QString& into) {
    EXPECT_TRUE(test::copyDirectory(sample::SampleServer::defaultDataDir(), into));
    const QString news = into + "/skills/1-news.xml";
    QByteArray xml = test::readFile(news);
    xml.replace("type=\"four_view_list_with_loadMore\" searchScope=\"server\"", "type=\"full_grid\"");
    xml.replace("type=\"headerBody_singleItem\"", "type=\"newspaper_layout\"");
    EXPECT_TRUE(test::writeFile(news, xml));
    return into;
}

class ScreensEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("TAVREL_NO_ANIMATIONS", "1");
        // The tutorial's content version ("demo.ver") comes with the resources.
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        ASSERT_TRUE(server.isValid()) << server.errorString().toStdString();
        ASSERT_TRUE(server.listen(0, 0));
        auto& s = DeploymentSettings::instance();
        s.setOverride("server/host", "127.0.0.1");
        s.setOverride("server/httpPort", server.httpPort());
        s.setOverride("server/httpsPort", server.httpsPort());
        s.setOverride("tls/caFile", sample::SampleServer::defaultTlsDir() + "/ca.pem");

        BrainServices services;
        useDataLayer(services);
        installPersonalityServices(services);
        services.makeVoiceInteractionController = [] { return ShellVoice::shared().makeController(SoundDevices{}); };
        dialogs = std::make_shared<fakes::FakeDialogFactory>(journal, nullptr);
        services.dialogs = dialogs;
        TavrelBrain::setServices(std::move(services));
        TavrelModel::registerKinds();
    }

    void TearDown() override {
        nav.reset();
        userModel.reset();
        TavrelBrain::finalizeClass();
        TavrelBrain::setServices({});
        TavrelBrain::reset();
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
        DeploymentSettings::instance().clearOverrides();
    }

    void signIn() {
        userModel = std::make_unique<UserModel>();
        auto user = std::make_shared<User>();
        user->setUserName("demo");
        user->setPassword("tavrel-demo");
        userModel->loginUser(user);
        ASSERT_TRUE(test::waitFor([] { return TavrelSession::getUsername() == "demo"; }, 20000));
        TavrelBrain::userDidFinishLogin(false);
    }

    SpacedGridView* topGrid() {
        auto* c = nav->topViewController();
        return c ? dynamic_cast<SpacedGridView*>(c->mainView()) : nullptr;
    }
    QStringList topLabels() {
        QStringList out;
        if (SpacedGridView* g = topGrid())
            for (auto* tile : g->tilesOnPage(g->currentPage())) out << tile->labelText();
        return out;
    }
    bool say(const QString& words) { return ShellVoice::shared().submitTyped(words); }

    test::TempFolders folders{true};
    QTemporaryDir data;
    sample::SampleServer server{preparedData(data.path())};
    std::shared_ptr<fakes::Journal> journal = std::make_shared<fakes::Journal>();
    std::shared_ptr<fakes::FakeDialogFactory> dialogs;
    std::unique_ptr<UserModel> userModel;
    std::unique_ptr<TavrelNavigationController> nav;
};

}  // namespace

TEST_F(ScreensEndToEnd, TheDashboardsSkillsLeadThroughTheirScreensByTouchAndVoice) {
    signIn();
    nav.reset(TavrelNavigationController::initTavrelNavController());
    nav->resize(320, 480);
    nav->show();
    DashboardViewController* dash = nav->dashBoardViewController();

    // The dashboard shows the skills that are switched on; the first
    // appearance brings the tutorial once.
    ASSERT_TRUE(test::waitFor([&] { return topLabels().size() == 3; }, 20000)) << topLabels().join(",").toStdString();
    EXPECT_EQ(topLabels(), QStringList({"News", "Music", "Places"}));
    EXPECT_EQ(nav->titleButton()->text(), "Tavrel");
    EXPECT_TRUE(nav->tutorialVC()->isShown());
    nav->tutorialVC()->close();
    EXPECT_EQ(dash->model()->getTavrelItemsCount(), 4);  // Jokes is listed, switched off

    // Touch News: its sources.
    QTest::mouseClick(topGrid()->tilesOnPage(0).at(0), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return topLabels().contains("World"); }, 20000)) << topLabels().join(",").toStdString();
    TavrelViewController* sources = nav->topViewController();
    EXPECT_EQ(nav->titleButton()->text(), "News");
    EXPECT_TRUE(nav->backButton()->isVisible());

    // Say the source's name: its headlines (the server's first ten).
    ASSERT_TRUE(say("World")) << topLabels().join(",").toStdString();
    ASSERT_TRUE(test::waitFor([&] { return nav->topViewController() != sources && topLabels().size() == 10; }, 20000))
        << topLabels().join(",").toStdString();
    TavrelViewController* headlines = nav->topViewController();
    EXPECT_TRUE(dynamic_cast<FullGridView*>(headlines->mainView()));
    EXPECT_EQ(nav->titleButton()->text(), "World");
    EXPECT_EQ(topGrid()->numPages(), 1);

    // A story's screen is of a layout type no view serves: "Error", nothing pushed.
    QTest::mouseClick(topGrid()->tilesOnPage(0).at(2), Qt::LeftButton);
    EXPECT_EQ(nav->topViewController(), headlines);
    ASSERT_TRUE(dialogs->dialog);
    EXPECT_EQ(dialogs->dialog->title, "Error");
    EXPECT_TRUE(dialogs->dialog->shown);
    EXPECT_TRUE(dialogs->dialog->message.contains("newspaper_layout"));

    // "go back" spoken, then the back button touched.
    ASSERT_TRUE(say("go back"));
    ASSERT_TRUE(test::waitFor([&] { return nav->topViewController() == sources; }));
    EXPECT_EQ(nav->flow().first(), headlines);
    QTest::mouseClick(nav->backButton(), Qt::LeftButton);
    EXPECT_EQ(nav->topViewController(), dash);
    EXPECT_EQ(nav->poolOfTavrelControllers().size(), 3);

    // Into Music by voice would need its artist list; News again by touch,
    // then "go home" spoken and the title touched.
    QTest::mouseClick(topGrid()->tilesOnPage(0).at(0), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return topLabels().contains("World"); }, 20000));
    QTest::mouseClick(topGrid()->tilesOnPage(0).at(topLabels().indexOf("World")), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return topLabels().size() == 10; }, 20000));
    ASSERT_TRUE(say("go home"));
    ASSERT_TRUE(test::waitFor([&] { return nav->topViewController() == dash; }));
    EXPECT_TRUE(nav->flow().isEmpty());
    // Home fetches the skills again.
    ASSERT_TRUE(test::waitFor([&] { return topLabels().size() == 3; }, 20000));
    QTest::mouseClick(topGrid()->tilesOnPage(0).at(0), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return topLabels().contains("World"); }, 20000));
    QTest::mouseClick(nav->titleButton(), Qt::LeftButton);
    EXPECT_EQ(nav->topViewController(), dash);
    EXPECT_FALSE(nav->backButton()->isVisible());
    ASSERT_TRUE(test::waitFor([&] { return topLabels().size() == 3; }, 20000));
}

TEST_F(ScreensEndToEnd, EverySkillScreenPictureCanBeTaken) {
    signIn();
    nav.reset(TavrelNavigationController::initTavrelNavController());
    nav->resize(320, 480);
    nav->show();
    QTemporaryDir pictures;
    // TAVREL_SCREENS_PICTURES keeps the pictures for a look.
    const QString dir = qEnvironmentVariableIsSet("TAVREL_SCREENS_PICTURES") ? qEnvironmentVariable("TAVREL_SCREENS_PICTURES")
                                                                             : pictures.path();
    const QStringList missing = screens::captureSkillScreens(
        *nav, dir, [](const std::function<bool()>& done, int ms) { return test::waitFor(done, ms); });
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
    for (const char* name : {"dashboard.png", "skill_panel.png", "skill_screen.png", "full_grid.png", "tutorial.png",
                             "emotion_chart.png"}) {
        QImage picture(QDir(dir).filePath(name));
        EXPECT_FALSE(picture.isNull()) << name;
    }
    EXPECT_EQ(nav->topViewController(), nav->dashBoardViewController());
}
