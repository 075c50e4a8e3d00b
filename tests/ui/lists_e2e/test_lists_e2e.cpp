// The list screens end to end: the real coordinator, voice controller (over
// the transcript, no sound device) and data layer against the sample server
// on 127.0.0.1. Screens are reached as a user reaches them; spoken commands
// are typed into the listening agent and take the spoken road.
#include <gtest/gtest.h>

#include <QTest>

#include "brain/core/Stimulus.h"
#include "support/SampleWorldTest.h"
#include "ui/kit/Controls.h"
#include "ui/lists/CommentView.h"
#include "ui/lists/HelpView.h"
#include "ui/lists/LetteredList.h"
#include "ui/lists/ListRegistration.h"
#include "ui/lists/LoadMoreLists.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/Transcript.h"

using namespace tavrel;

namespace {

class ListsEndToEnd : public test::SampleWorldTest {
protected:
    void setUpWorld() override {
        SampleWorldTest::setUpWorld();
        registerListLayouts();
        HelpView::setUrlOpener([](const QUrl&) {});
    }

    void signInAndShowDashboard() {
        ASSERT_NO_FATAL_FAILURE(signIn());
        showNavigation();
        ASSERT_TRUE(test::waitFor([&] { return nav->dashBoardViewController()->numberOfItemsToShow() > 0; }, 20000));
        if (nav->tutorialVC()->isShown()) nav->tutorialVC()->close();
    }

    SkillPtr skill(const QString& name) {
        DashboardViewController* dash = nav->dashBoardViewController();
        for (int i = 0; i < dash->numberOfItemsToShow(); ++i)
            if (auto s = std::dynamic_pointer_cast<Skill>(dash->tavrelItemForIndex(i)))
                if (s->valueText("name") == name) return s;
        return nullptr;
    }
    static bool loaded(TavrelViewController* c) { return c && c->model() && c->model()->getTavrelItemsCount() > 0; }
    TavrelViewController* top() { return nav->topViewController(); }
    bool say(const QString& words) { return ShellVoice::shared().submitTyped(words); }
    // What the shared dialog's Yes button does.
    static void pressYes() {
        auto yes = VoiceCommand::synthetic("yes", "yes", 1, VoiceCommandSubTypeConfirmation);
        TavrelBrain::respondToStimulus(AcousticStimulus(yes, 0));
    }
    bool assistantSaid(const QString& text) {
        for (const QString& line : Transcript::shared().lines())
            if (line.contains(text, Qt::CaseInsensitive)) return true;
        return false;
    }
};

// The comments of a headline as the server holds them now.
QStringList serverComments(const TavrelItemPtr& headline, const QString& queryPath) {
    struct Listener : CommentsModelEventListener {
        bool done = false;
        void dataChanged() override { done = true; }
    } listener;
    CommentsModel model;
    model.setParentItem(headline);
    model.setQueryPath(queryPath);
    model.setEventListener(&listener);
    model.getCommentList();
    if (!test::waitFor([&] { return listener.done; }, 20000)) return {"no reply"};
    QStringList out;
    for (const TavrelItemPtr& c : *model.tavrelItems()) out << c->valueText("comment_body");
    return out;
}

}  // namespace

TEST_F(ListsEndToEnd, EveryListLayoutHelpAndComments) {
    signInAndShowDashboard();

    // Places: the user's cities in a grouped list with the add row.
    nav->activateSkill(skill("Places"));
    ASSERT_TRUE(test::waitFor([&] { return loaded(top()); }, 20000));
    auto* cities = dynamic_cast<GroupedListWithAddCellView*>(top()->mainView());
    ASSERT_TRUE(cities);
    ASSERT_TRUE(test::waitFor([&] { return cities->table()->numberOfRows(0) > 0; }, 20000));
    EXPECT_EQ(cities->table()->numberOfSections(), 2);
    EXPECT_TRUE(cities->table()->cellForRow({0, 0})->textLabel()->text().startsWith("1. "));
    EXPECT_EQ(cities->table()->cellForRow({1, 0})->textLabel()->text(), "Add a city");
    // The user's own cities can be deleted: a swipe takes the last one away.
    const int cityCount = cities->table()->numberOfRows(0);
    ASSERT_TRUE(cities->canEditRow(cities->table(), {0, cityCount - 1}));
    cities->commitDelete(cities->table(), {0, cityCount - 1});
    ASSERT_TRUE(test::waitFor([&] { return cities->table()->numberOfRows(0) == cityCount - 1; }, 20000));
    EXPECT_EQ(top()->model()->getTavrelItemsCount(), cityCount - 1);
    nav->popToRootViewControllerAnimated(false);

    // News, World by voice: the headlines, a page of them and Load More.
    nav->activateSkill(skill("News"));
    ASSERT_TRUE(test::waitFor([&] { return loaded(top()); }, 20000));
    TavrelViewController* sources = top();
    ASSERT_TRUE(say("World"));
    ASSERT_TRUE(test::waitFor([&] { return top() != sources && loaded(top()); }, 20000));
    TavrelViewController* headlines = top();
    auto* list = dynamic_cast<FourViewListWithLoadMore*>(headlines->mainView());
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::waitFor([&] { return list->numberOfItems() > 0; }, 20000));
    const int firstPage = list->numberOfItems();
    ASSERT_LT(firstPage, 48);
    auto* more = dynamic_cast<LoadMoreViewCell*>(list->table()->cellForRow({0, firstPage}));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->totalItemsLabel()->text(), "total items 48");
    more->click();
    ASSERT_TRUE(test::waitFor([&] { return list->numberOfItems() > firstPage; }, 20000));
    EXPECT_EQ(list->oldRowsCount(), firstPage);
    const QStringList newRows = *list->getCurrentReadableContent();
    ASSERT_FALSE(newRows.isEmpty());
    EXPECT_TRUE(newRows.first().startsWith(QStringLiteral("%1) ").arg(firstPage + 1))) << newRows.first().toStdString();

    // The headlines' help: its one page opens, arrives from the server and is read.
    headlines->showHelp();
    auto* help = dynamic_cast<HelpView*>(headlines->helpView());
    ASSERT_TRUE(help);
    ASSERT_TRUE(test::waitFor([&] { return !help->getCurrentReadableContent()->isEmpty(); }, 20000));
    const QString page = help->getCurrentReadableContent()->first();
    EXPECT_EQ(help->selectedHelpEntity(), 0);
    EXPECT_TRUE(test::waitFor([&] { return assistantSaid(page.left(30)); }, 20000)) << page.toStdString();
    ASSERT_TRUE(say("Done"));
    ASSERT_TRUE(test::waitFor([&] { return headlines->isShowingMainView(); }, 20000));

    // The first headline's comments: add one, then delete it; the server agrees.
    const TavrelItemPtr first = headlines->tavrelItemForIndex(0);
    const QString queryPath = headlines->model()->getItemQueryPath();
    headlines->showCommentViewOnItemAtIndex(0);
    auto* comments = dynamic_cast<CommentView*>(headlines->currentView());
    ASSERT_TRUE(comments);
    ASSERT_TRUE(test::waitFor([&] { return comments->commentCount() > 0; }, 20000));
    const int before = comments->commentCount();
    // The compose button takes the voice road: the dialogue asks for the
    // text, and its Yes button sends it.
    comments->issueWriteCommentCommand();
    ASSERT_TRUE(test::waitFor([&] { return dialogs->dialog && dialogs->dialog->shown; }, 20000));
    dialogs->dialog->input = "Lovely to see it open";
    pressYes();
    ASSERT_TRUE(test::waitFor([&] { return comments->commentCount() == before + 1; }, 20000));
    EXPECT_TRUE(serverComments(first, queryPath).contains("Lovely to see it open"));
    // Someone else's comment cannot be deleted by voice.
    comments->selectItemAtIndex(0);
    ASSERT_FALSE(comments->canEditRow(comments->bodyView(), {0, 0}));
    comments->executeDeleteActionOnSelectedItem();
    EXPECT_TRUE(test::waitFor([&] { return assistantSaid("you can't delete this comment"); }, 20000))
        << Transcript::shared().lines().join("\n").toStdString();
    // The new one can: a swipe asks for confirmation first.
    ASSERT_TRUE(comments->canEditRow(comments->bodyView(), {0, before}));
    comments->commitDelete(comments->bodyView(), {0, before});
    EXPECT_EQ(comments->selectedRowIndex(), before);
    ASSERT_TRUE(test::waitFor([&] { return dialogs->dialog->shown; }, 20000));
    pressYes();
    ASSERT_TRUE(test::waitFor([&] { return comments->commentCount() == before; }, 20000));
    EXPECT_FALSE(serverComments(first, queryPath).contains("Lovely to see it open"));
    EXPECT_EQ(serverComments(first, queryPath).size(), before);
    comments->close();
    EXPECT_TRUE(headlines->isShowingMainView());
    nav->popToRootViewControllerAnimated(false);

    // Music: the artists by letter; opening a letter lists its artists.
    nav->activateSkill(skill("Music"));
    ASSERT_TRUE(test::waitFor([&] { return loaded(top()); }, 20000));
    auto* artists = dynamic_cast<TwoViewListWithLoadMore*>(top()->mainView());
    ASSERT_TRUE(artists);
    ASSERT_TRUE(test::waitFor([&] { return !artists->groupsInfo().isEmpty(); }, 20000));
    const int letters = int(artists->groups().size());
    EXPECT_EQ(artists->getCurrentContentDescription(), QString("letter"));
    artists->respondToVoiceCommand(".x", 0);  // the first letter
    ASSERT_TRUE(artists->selectedGroupItems());
    EXPECT_FALSE(artists->selectedGroupItems()->isEmpty());
    EXPECT_EQ(artists->table()->numberOfRows(0), letters + artists->selectedGroupItems()->size());
}
