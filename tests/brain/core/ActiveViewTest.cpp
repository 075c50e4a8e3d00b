/*
 * Checks which view TavrelBrain treats as active and how reports from views turn into calls on the
 * voice controller. Each fixture test sets up fake views and navigation flags, calls a static
 * TavrelBrain entry point, and then compares the entries left in a shared journal. Journal entries
 * are plain strings such as "vic.contentChanged", so the tests pin arguments and order as well as
 * the fact of a call. The journal has to be cleared between steps, or entries from an earlier
 * report would count for the next one. The final test needs no fake world and exercises
 * ViewReadableContainer alone.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/ViewReadableContainer.h"
#include "brain/core/testing/BrainFakes.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {
// The world is declared before the views because their initialisers read world.journal, and
// members are built in declaration order. Moving a view above it would use the journal before it
// exists.
class ActiveView : public ::testing::Test {
protected:
    FakeBrainWorld world;
    FakeView list{world.journal, "list"};
    FakeView tutorial{world.journal, "tutorial"};
    // Not installed in the navigation by SetUp, so it plays a reporter that is not the active
    // view.
    FakeView stale{world.journal, "stale"};

    // Leaves the list as the active view. The tutorial is registered too, but takes over only once
    // a test sets tutorialOnScreen.
    void SetUp() override {
        world.start();
        world.navigation->top = &list;
        world.navigation->tutorial = &tutorial;
        tutorial.kind = BrainViewKind::TutorialView;
    }
    // Filters by prefix and keeps the recorded order, so exact comparisons are not disturbed by
    // entries from other fakes.
    QStringList vicCalls() const { return world.journal->starting("vic."); }
};

// The "indexed" entry is the string "true", not a bool. One test reads it back to show that the
// map reaches the voice controller with more than its phrases.
QVariantMap commandSet(const QStringList& phrases) {
    return {{"commands", phrases}, {"indexed", "true"}};
}
}  // namespace

TEST_F(ActiveView, PicksTheTopViewOrTheTutorial) {
    EXPECT_EQ(TavrelBrain::getActiveView(), &list);
    world.navigation->tutorialOnScreen = true;
    EXPECT_EQ(TavrelBrain::getActiveView(), &tutorial);
    // tutorialOnScreen is still true here, so this shows that a missing top view gives null even
    // though a tutorial is available.
    world.navigation->top = nullptr;  // the top view does not conform
    EXPECT_EQ(TavrelBrain::getActiveView(), nullptr);
    TavrelBrain::setMainNavController(nullptr);
    EXPECT_EQ(TavrelBrain::getActiveView(), nullptr);
}

// A report is handled if it comes from the active view, if there is no active view, or if the
// active view is not yet in a superview. Otherwise it is dropped without touching the commands or
// the content.
TEST_F(ActiveView, WhichReportsAreHandled) {
    struct Row {
        const char* name;
        bool tutorialOnScreen;
        bool topConforms;
        bool activeInSuperview;
        FakeView* reporter;
        bool handled;
    };
    const std::vector<Row> rows = {
        {"the active view itself", false, true, true, &list, true},
        {"a stale view while the active one is on screen", false, true, true, &stale, false},
        {"a stale view while the active one is not in a superview yet", false, true, false, &stale, true},
        {"anything when no view conforms", false, false, true, &stale, true},
        {"a list covered by the tutorial", true, true, true, &list, false},
        {"the tutorial on top", true, true, true, &tutorial, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.navigation->tutorialOnScreen = row.tutorialOnScreen;
        world.navigation->top = row.topConforms ? &list : nullptr;
        // Both candidates get the flag, so it applies whichever of them the row makes active.
        list.superview = tutorial.superview = row.activeInSuperview;
        world.journal->clear();
        TavrelBrain::commandsChanged(row.reporter);
        EXPECT_EQ(world.journal->contains("vic.commitCurrentCommands"), row.handled);
        // Each report is judged by its own entries, so the journal is emptied again before the
        // header report.
        world.journal->clear();
        TavrelBrain::viewHeaderChanged(row.reporter);
        EXPECT_EQ(world.journal->contains("vic.contentChanged"), row.handled);
    }
}

// The second argument of each recorded call is the set's type: acoustic commands go as 0, view
// commands as 2 and custom commands as 1. The sets are sent between the reset by name and the
// single commit.
TEST_F(ActiveView, CommandSetsAreCommittedInOrderZeroTwoOne) {
    list.acoustic = commandSet({"next", "previous"});
    list.viewCommands = commandSet({"share"});
    list.customCommands = commandSet({"call him"});
    TavrelBrain::commandsChanged(&list);
    EXPECT_EQ(vicCalls(), QStringList({
                              "vic.commandChanged",
                              "vic.initCurrentCommandsByName(nil)",
                              "vic.changeCurrentCommands(next|previous,0)",
                              "vic.changeCurrentCommands(share,2)",
                              "vic.changeCurrentCommands(call him,1)",
                              "vic.commitCurrentCommands",
                          }));
    // The journal text shows only phrases and type, so the stored map is inspected for the
    // remaining key.
    EXPECT_EQ(world.vic->commandSets[0].value("indexed").toString(), "true");
}

// Three empty sets are still sent, in the usual 0, 2, 1 order, and then committed. Skipping the
// empty ones would leave the phrases of the previous view in force.
TEST_F(ActiveView, AViewWithoutCommandsClearsThePreviousOnes) {
    TavrelBrain::commandsChanged(&list);
    // An assertion rather than an expectation, because the loop below would pass without checking
    // anything if no set had arrived.
    ASSERT_EQ(world.vic->commandSets.size(), 3u);
    for (const auto& set : world.vic->commandSets) EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(world.vic->commandSetTypes, (std::vector<int>{0, 2, 1}));
    EXPECT_TRUE(world.journal->contains("vic.commitCurrentCommands"));
}

TEST_F(ActiveView, LayoutMakesATalkingViewTheSpeechListener) {
    list.talking = true;
    list.description = QString("Inbox");
    list.content = QStringList{"a"};
    TavrelBrain::layoutDidFinished(&list);
    const QStringList calls = vicCalls();
    ASSERT_FALSE(calls.isEmpty());
    // The listener has to be in place before the commands, the content and the header are sent on
    // its behalf.
    EXPECT_EQ(calls.first(), "vic.setCurrentSpeechListener(view)");
    EXPECT_LT(calls.indexOf("vic.commitCurrentCommands"), calls.indexOf("vic.contentChanged"));
    EXPECT_EQ(calls.last(), "vic.changeCurrentReadableHeader(S[1/select/Inbox/1])");

    world.journal->clear();
    // Repeats the same layout with only this flag changed, so the missing listener call can be due
    // to nothing else.
    list.talking = false;
    TavrelBrain::layoutDidFinished(&list);
    EXPECT_TRUE(world.journal->starting("vic.setCurrentSpeechListener").isEmpty());
}

// Two decisions depend on the view kind: whether fetched content is handed over, and whether
// reading starts at once. Other, SpacedGrid and LoginPanel get the content without being read,
// while FullGrid and GroupedListWithAddCell get neither.
TEST_F(ActiveView, LazyFetchByViewKind) {
    struct Row {
        BrainViewKind kind;
        bool contentGiven;
        bool read;
    };
    const std::vector<Row> rows = {
        {BrainViewKind::Other, true, false},
        {BrainViewKind::SpacedGrid, true, false},
        {BrainViewKind::FullGrid, false, false},
        {BrainViewKind::GroupedListWithAddCell, false, false},
        {BrainViewKind::LoadMoreList, true, true},
        {BrainViewKind::HeaderBodyPager, true, true},
        {BrainViewKind::HeaderBodyItemsPager, true, true},
        {BrainViewKind::HelpView, true, true},
        {BrainViewKind::TutorialView, true, true},
        {BrainViewKind::CommentView, true, true},
        {BrainViewKind::LoginPanel, true, false},
    };
    // The fake journals the list joined with a bar, hence "one|two" in the expected entry.
    list.content = QStringList{"one", "two"};
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.kind));
        list.kind = row.kind;
        world.journal->clear();
        TavrelBrain::lazyFetchDidFinished(&list);
        EXPECT_EQ(world.journal->contains("vic.changeCurrentReadableContent(one|two)"), row.contentGiven);
        EXPECT_EQ(world.journal->contains("vic.readContent"), row.read);
    }
    // A view without readable content is left alone.
    list.content.reset();
    // This kind gets both calls in the table above, so silence here can only come from the missing
    // content.
    list.kind = BrainViewKind::LoadMoreList;
    world.journal->clear();
    TavrelBrain::lazyFetchDidFinished(&list);
    EXPECT_TRUE(vicCalls().isEmpty());
}

// The header depends on the kind, the description and the content together. Pagers, comment,
// tutorial and help views with a description use it as it stands, while lists have a statement
// generated around it. For example, "Inbox" with one item gives S[1/select/Inbox/1].
TEST_F(ActiveView, HeaderTable) {
    struct Row {
        const char* name;
        BrainViewKind kind;
        std::optional<QString> description;  // nullopt: not implemented; null QString: nil
        // Absent content and an empty list are different cases. For kind Other, absent content
        // still gives the select header while an empty list gives a nil one; a grouped list offers
        // create in both cases.
        std::optional<QStringList> content;
        QStringList expected;  // vic calls after contentChanged
    };
    const QString nil;
    const std::vector<Row> rows = {
        {"pager with a description", BrainViewKind::HeaderBodyPager, QString("Story"), QStringList{"x"},
         {"vic.changeCurrentReadableHeader(Story)"}},
        {"items pager with a description", BrainViewKind::HeaderBodyItemsPager, QString("Story"), std::nullopt,
         {"vic.changeCurrentReadableHeader(Story)"}},
        {"comment view with a description", BrainViewKind::CommentView, QString("Comments"), std::nullopt,
         {"vic.changeCurrentReadableHeader(Comments)"}},
        {"tutorial with a description", BrainViewKind::TutorialView, QString("Step 1"), std::nullopt,
         {"vic.changeCurrentReadableHeader(Step 1)"}},
        {"pager without a description: default header", BrainViewKind::HeaderBodyPager, nil, QStringList{"x"},
         {"vic.setCurrentView(S[16//nil/1])", "vic.changeCurrentReadableHeader(S[1/select/nil/1])"}},
        {"help with a description", BrainViewKind::HelpView, QString("Help on mail"), std::nullopt,
         {"vic.changeCurrentReadableHeader(Help on mail)"}},
        {"help without a description", BrainViewKind::HelpView, nil, std::nullopt,
         {"vic.changeCurrentReadableHeader(What do you want me to help you with?)"}},
        {"login panel", BrainViewKind::LoginPanel, QString("LoginView"), std::nullopt,
         {"vic.changeCurrentReadableHeader( . G[LoginView/WelcomeMessage])"}},
        {"registration panel", BrainViewKind::LoginPanel, QString("RegisterView"), std::nullopt,
         {"vic.changeCurrentReadableHeader( . G[RegisterView/NewUserMessage])"}},
        {"other login panel", BrainViewKind::LoginPanel, QString("ForgotView"), std::nullopt,
         {"vic.changeCurrentReadableHeader( . ForgotView)"}},
        {"grouped list with items", BrainViewKind::GroupedListWithAddCell, QString("Notes"), QStringList{"a"},
         {"vic.setCurrentView(S[16//Notes/1])", "vic.changeCurrentReadableHeader(S[1/select/Notes/1])"}},
        {"grouped list without items: create", BrainViewKind::GroupedListWithAddCell, QString("Notes"), QStringList{},
         {"vic.setCurrentView(S[16//Notes/1])", "vic.changeCurrentReadableHeader(S[15/create/Notes/1])"}},
        {"grouped list with no readable content at all: create", BrainViewKind::GroupedListWithAddCell,
         QString("Notes"), std::nullopt,
         {"vic.setCurrentView(S[16//Notes/1])", "vic.changeCurrentReadableHeader(S[15/create/Notes/1])"}},
        {"list with items", BrainViewKind::Other, QString("Inbox"), QStringList{"a"},
         {"vic.setCurrentView(S[16//Inbox/1])", "vic.changeCurrentReadableHeader(S[1/select/Inbox/1])"}},
        {"list without items: no header", BrainViewKind::Other, QString("Inbox"), QStringList{},
         {"vic.setCurrentView(S[16//Inbox/1])", "vic.changeCurrentReadableHeader(nil)"}},
        {"view without readable content: select header", BrainViewKind::Other, QString("Inbox"), std::nullopt,
         {"vic.setCurrentView(S[16//Inbox/1])", "vic.changeCurrentReadableHeader(S[1/select/Inbox/1])"}},
        {"no description operation: reading just stops", BrainViewKind::Other, std::nullopt, QStringList{"a"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        list.kind = row.kind;
        list.description = row.description;
        list.content = row.content;
        world.journal->clear();
        TavrelBrain::viewHeaderChanged(&list);
        // Comes first in every row, even the last one, where no header follows. There the missing
        // description leaves this as the sole voice call.
        QStringList expected = {"vic.contentChanged"};
        expected << row.expected;
        EXPECT_EQ(vicCalls(), expected);
    }
}

TEST_F(ActiveView, GroupedListWithoutAnyStatementSpeaksNoHeader) {
    list.kind = BrainViewKind::GroupedListWithAddCell;
    list.description = QString("Notes");
    list.content = QStringList{"a"};
    // The key is the text found inside S[...] in the other expectations. A null answer means there
    // is no statement, and then the header call is left out altogether instead of being made with
    // nil.
    world.generator->statements["1/select/Notes/1"] = QString();
    TavrelBrain::viewHeaderChanged(&list);
    EXPECT_TRUE(world.journal->starting("vic.changeCurrentReadableHeader").isEmpty());
}

TEST_F(ActiveView, ContextChangedGoesToTheVoiceController) {
    TavrelBrain::contextChanged();
    EXPECT_EQ(vicCalls(), QStringList({"vic.contextChanged"}));
}

// A new content object resets the start index, while setting the same object again keeps it.
// Identity decides, not equal text.
TEST(ViewReadableContainer, SameContentKeepsThePlaceANewOneRestarts) {
    ViewReadableContainer c;
    auto content = std::make_shared<ViewReadableContainer::Content>(QStringList{"a", "b"});
    c.setCurrentContent(content);
    EXPECT_EQ(c.getIndexToStart(), ViewReadableContainer::kNoIndex);
    c.setIndexToStart(1);
    c.setCurrentContent(content);
    EXPECT_EQ(c.getIndexToStart(), 1);
    // Holds the same two strings as before but is a separate allocation, so the saved index 1 is
    // lost.
    c.setCurrentContent(std::make_shared<ViewReadableContainer::Content>(QStringList{"a", "b"}));
    EXPECT_EQ(c.getIndexToStart(), -1000);
    c.setCurrentHeader("Inbox");
    c.setHeaderHasBeenRead(true);
    EXPECT_EQ(c.getCurrentHeader(), "Inbox");
    EXPECT_TRUE(c.getHeaderHasBeenRead());
    EXPECT_EQ(c.getSpeechListener(), nullptr);
}
