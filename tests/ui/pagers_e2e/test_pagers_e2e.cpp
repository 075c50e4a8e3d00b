// The item pager end to end: the real coordinator, voice controller and data
// layer against the sample server on 127.0.0.1. A World story is opened from
// its headlines, then "next" and "Page Down" are spoken (typed into the
// listening agent, read against the active grammars as the recogniser's
// results are) until the pager walks past the server's first ten headlines
// and asks for more.
#include <gtest/gtest.h>

#include <QTest>

#include "brain/core/TavrelBrain.h"
#include "platform/audio/AudioManager.h"
#include "platform/audio/FakeAudioSession.h"
#include "support/SampleWorldTest.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/shell/ShellVoice.h"

using namespace tavrel;

namespace {

class PagerEndToEnd : public test::SampleWorldTest {
protected:
    // The sample world with the headlines shown as a full grid (the list
    // views are not this test's business); the story screen is the item pager.
    QString worldData() override {
        const QString dir = copyOfSampleWorld();
        editWorldFile(dir, "skills/1-news.xml",
                      {{"type=\"four_view_list_with_loadMore\" searchScope=\"server\"", "type=\"full_grid\""}});
        return dir;
    }
    // Page turns are heard through a sound layer that only records.
    void setUpWorld() override {
        AudioManager::resetForTests();
        AudioManager::setBackend(audio);
        registerPagerLayouts();
        SampleWorldTest::setUpWorld();
    }
    void tearDownWorld() override {
        SampleWorldTest::tearDownWorld();
        AudioManager::resetForTests();
    }

    HeaderBodyView* pager() {
        auto* c = nav->topViewController();
        return c ? dynamic_cast<HeaderBodyView*>(c->mainView()) : nullptr;
    }
    int shownItem() { return pager() && pager()->currentPage() ? pager()->getCurrentShowingItemIndex() : -1; }
    // Said again until the assistant takes it: while it reads a story aloud
    // it listens for fewer commands.
    bool say(const QString& words) {
        bool taken = false;
        test::waitFor([&] { return taken || (taken = ShellVoice::shared().submitTyped(words)); }, 20000);
        return taken;
    }

    std::shared_ptr<FakeAudioSession> audio = std::make_shared<FakeAudioSession>();
};

}  // namespace

TEST_F(PagerEndToEnd, NextAndPageDownWalkPastTheFirstHeadlinesAndMoreAreFetched) {
    signIn();
    showNavigation();
    ASSERT_TRUE(test::waitFor([&] { return topLabels().size() == 3; }, 20000)) << topLabels().join(",").toStdString();
    if (nav->tutorialVC()->isShown()) nav->tutorialVC()->close();

    // News, then the World headlines: the server's first ten of 48.
    QTest::mouseClick(topGrid()->tilesOnPage(0).at(0), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return topLabels().contains("World"); }, 20000));
    ASSERT_TRUE(say("World"));
    ASSERT_TRUE(test::waitFor([&] { return topLabels().size() == 10; }, 20000)) << topLabels().join(",").toStdString();
    TavrelViewController* headlines = nav->topViewController();
    ASSERT_EQ(headlines->model()->getTavrelItemsCount(), 10);

    // The ninth headline's story: one story per page.
    QTest::mouseClick(topGrid()->tilesOnPage(0).at(8), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return shownItem() == 8; }, 20000)) << shownItem();
    EXPECT_EQ(pager()->numPages(), 10);

    // "next": the tenth story, whose body is fetched in full and fills several text pages.
    ASSERT_TRUE(say("next"));
    ASSERT_TRUE(test::waitFor([&] { return shownItem() == 9; }, 20000)) << shownItem();
    ASSERT_TRUE(test::waitFor([&] { return pager()->currentPage()->numPages() > 1; }, 20000));
    HeaderBodySingleItemView* story = pager()->currentPage();
    EXPECT_TRUE(story->headerDataArray().first().contains("Library extends its opening hours"));

    // The assistant reads the story aloud, turning its text pages by itself,
    // and takes a command only between sentences. A command is judged by the
    // text page on screen at the moment it was taken.
    ASSERT_GE(story->numPages(), 3);
    const int last = story->numPages() - 1;
    int before = -1;
    int soundsBefore = 0;
    auto command = [&](const QString& words) {
        bool taken = false;
        test::waitFor([&] {
            if (taken) return true;
            // Typed while the microphone is off, a command would wait and
            // be judged by a later page.
            if (TavrelBrain::getNumberOfDisableListeningRequests() > 0) return false;
            before = story->currentShowingPage();
            soundsBefore = int(audio->sounds.filter("page_turn").size());
            taken = ShellVoice::shared().submitTyped(words);
            return taken;
        }, 20000);
        return taken;
    };
    auto turns = [&] { return int(audio->sounds.filter("page_turn").size()) - soundsBefore; };
    // "Page Down": one text page on, with the page-turn sound (nothing on the last page).
    ASSERT_TRUE(command("Page Down"));
    EXPECT_EQ(story->currentShowingPage(), std::min(before + 1, last));
    EXPECT_EQ(turns(), before < last ? 1 : 0);
    // Once the whole story is read, "Page Up" goes back a page, which is read
    // again and turned by the reading to the last page.
    ASSERT_TRUE(test::waitFor([&] { return story->currentShowingPage() == last; }, 20000));
    ASSERT_TRUE(command("Page Up"));
    EXPECT_EQ(before, last);
    EXPECT_EQ(story->currentShowingPage(), last - 1);
    EXPECT_EQ(turns(), 1);
    ASSERT_TRUE(test::waitFor([&] { return story->currentShowingPage() == last; }, 20000));

    // "next" past the last loaded story: the pager asks the server for more,
    // and the eleventh story comes on screen.
    ASSERT_TRUE(say("next"));
    ASSERT_TRUE(test::waitFor([&] { return pager() && pager()->numPages() > 10 && shownItem() == 10; }, 20000))
        << (pager() ? pager()->numPages() : -1) << " " << shownItem();
    EXPECT_GT(nav->topViewController()->model()->getTavrelItemsCount(), 10);
    EXPECT_EQ(nav->topViewController()->model()->totalItems(), 48);
    EXPECT_TRUE(pager()->currentPage()->headerDataArray().first().startsWith("Headline : "));
}
