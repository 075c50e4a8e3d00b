// The skill screens end to end: the real coordinator, voice controller and
// data layer against the sample server on 127.0.0.1. Commands are typed into
// the listening agent, which reads them against the active grammars exactly
// as the recogniser's results are read, so they take the spoken road.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>

#include "support/SampleWorldTest.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/ScreenShots.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/shell/ShellVoice.h"

using namespace tavrel;

namespace {

class ScreensEndToEnd : public test::SampleWorldTest {
protected:
    // The sample world, with the News headlines shown as a full grid and the
    // story screen of a layout type no view serves.
    QString worldData() override {
        const QString dir = copyOfSampleWorld();
        editWorldFile(dir, "skills/1-news.xml",
                      {{"type=\"four_view_list_with_loadMore\" searchScope=\"server\"", "type=\"full_grid\""},
                       {"type=\"headerBody_singleItem\"", "type=\"newspaper_layout\""}});
        return dir;
    }

    bool say(const QString& words) { return ShellVoice::shared().submitTyped(words); }
};

}  // namespace

TEST_F(ScreensEndToEnd, TheDashboardsSkillsLeadThroughTheirScreensByTouchAndVoice) {
    signIn();
    showNavigation();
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
    showNavigation();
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
