// The list layouts against a recording screen controller and voice controller.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "ListFakes.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/lists/ListRegistration.h"
#include "ui/lists/LoadMoreLists.h"
#include "ui/screens/LayoutManager.h"

using namespace tavrel;
using tavrel::test::ListController;
using tavrel::test::RecordingBrain;

namespace {

// The three-argument form of arg() fills all places in one pass, so a percent sign inside the
// attributes or components isn't taken for a place marker.
QString layoutXml(const QString& type, const QString& attributes, const QString& components) {
    return QStringLiteral("<viewLayout type=\"%1\" %2>%3</viewLayout>").arg(type, attributes, components);
}

// A component with refID takes its text from that value of the item; one with value carries fixed
// text.
const QString kGroupedComponents = QStringLiteral(
    "<componnent id=\"title\" refID=\"name\"/><componnent id=\"sectionLabel\" value=\"Cities\"/>");
// A component is read aloud unless it says spoken="false", as "about" does here.
const QString kFourComponents = QStringLiteral(
    "<componnent id=\"title\" refID=\"name\"/><componnent id=\"info\" refID=\"when\"/>"
    "<componnent id=\"description\" refID=\"about\" spoken=\"false\"/><componnent id=\"icon\" refID=\"pic\"/>");

// Sets up a list of any type with its controller but doesn't lay it out: a test first fills
// controller.items and then calls layoutTavrelItems() itself. The list is deleted in the
// destructor, before the document, controller and brain it was built with.
template <class List>
struct Fixture {
    explicit Fixture(const QString& xml)
        : doc(XmlDocument::parse(xml.toUtf8())), list(new List(doc.root())) {
        list->setTavrelController(&controller);
        list->finalizeInit();
        list->resize(320, 416);
        list->show();
    }
    ~Fixture() { delete list; }
    // Reads the text label of each row; a row without a cell gives a null string, so the size
    // still equals the row count.
    QStringList rowTexts(int section = 0) {
        QStringList out;
        for (int r = 0; r < list->table()->numberOfRows(section); ++r) {
            auto* cell = list->table()->cellForRow({section, r});
            out << (cell ? cell->textLabel()->text() : QString());
        }
        return out;
    }
    RecordingBrain brain;
    ListController controller;
    XmlDocument doc;
    List* list;
};

using Grouped = Fixture<GroupedListWithAddCellView>;
using FourView = Fixture<FourViewListWithLoadMore>;

}  // namespace

TEST(ListBase, SearchBarIsTheTableHeaderOnlyWithASearchScope) {
    struct Case {
        QString attributes;
        bool header;
        bool results;
    };
    // A search scope brings the bar, and only "local" also brings a results table, because a
    // server search refills the main one.
    const Case cases[] = {{"", false, false}, {"searchScope=\"server\"", true, false}, {"searchScope=\"local\"", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes.toStdString());
        Fixture<FourViewListWithLoadMore> f(layoutXml("four_view_list_with_loadMore", c.attributes, kFourComponents));
        EXPECT_EQ(f.list->table()->tableHeaderView() != nullptr, c.header);
        // Without a scope both sides are null, so the comparison holds for all three cases.
        EXPECT_EQ(f.list->table()->tableHeaderView(), static_cast<QWidget*>(f.list->searchBar()));
        EXPECT_EQ(f.list->resultsTable() != nullptr, c.results);
    }
}

TEST(ListBase, ServerSearchCancelAndRefresh) {
    FourView f(layoutXml("four_view_list_with_loadMore", "searchScope=\"server\"", kFourComponents));
    f.controller.fill(3);
    f.list->layoutTavrelItems();
    kit::SearchBar* bar = f.list->searchBar();

    // Typing holds listening; the search key asks the server with a fresh model.
    f.list->searchBarShouldBeginEditing();
    // Listening is held by a counter. Each start of editing must be matched by an end, or the
    // count stays above 0.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 1);
    bar->setText("rain");
    f.list->searchBarTextDidEndEditing();
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);
    // The journal is emptied before each action, so the exact comparisons cover that action alone,
    // order included.
    f.controller.journal.clear();
    f.list->searchBarSearchButtonClicked();
    // The reset comes before the search, so that the results don't join the rows of the old model.
    EXPECT_EQ(f.controller.journal, QStringList({"resetModel", "didSearch(rain)"}));

    // Refreshing asks again with the text still in the bar.
    f.controller.journal.clear();
    f.list->refresh();
    // The query is handed over before loadData, so the load can use it.
    EXPECT_EQ(f.controller.journal, QStringList({"resetModel", "setSearchQuery(rain)", "loadData"}));

    // Cancel reloads the whole list and empties the bar.
    f.controller.journal.clear();
    f.list->searchBarCancelButtonClicked();
    // An empty search text stands for the whole list.
    EXPECT_EQ(f.controller.journal, QStringList({"resetModel", "didSearch()"}));
    EXPECT_TRUE(bar->text().isEmpty());

    // A layout after the reply shows the controller's search text.
    f.controller.query = "snow";
    // The bar was emptied by the cancel, so "snow" can only have come from the controller.
    f.list->layoutTavrelItems();
    EXPECT_EQ(bar->text(), "snow");
}

TEST(ListBase, LocalSearchFiltersIntoTheResultsTable) {
    Grouped f(layoutXml("grouped_list_with_addCell", "searchScope=\"local\"", kGroupedComponents));
    f.controller.items = {ListController::item(1, "Lisbon"), ListController::item(2, "Berlin"),
                          ListController::item(3, "Lyon")};
    f.list->layoutTavrelItems();
    f.list->searchDisplayWillBeginSearch();
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 1);
    // The filter ignores case and looks anywhere in the title: "l" finds Lisbon, Berlin and Lyon,
    // "ly" only Lyon.
    EXPECT_TRUE(f.list->searchDisplayShouldReloadForSearchString("l"));
    ASSERT_EQ(f.list->resultsTable()->numberOfRows(0), 3);  // "Berlin" holds an l too
    f.list->searchDisplayShouldReloadForSearchString("ly");
    ASSERT_EQ(f.list->resultsTable()->numberOfRows(0), 1);
    // A result selects its item at the screen's position.
    f.list->resultsTable()->cellForRow({0, 0})->click();
    // Lyon is row 0 of the results but index 2 in the controller, and the controller's index is
    // the one that must be sent.
    EXPECT_TRUE(f.controller.journal.contains("select(2)"));
    QVariantMap commands;  // no commands while the results are up
    f.list->getViewAcousticCommands(commands);
    EXPECT_TRUE(commands.value("commands").toStringList().isEmpty());
    // Both calls follow a cancelled search. Together they must give back the single hold taken
    // when the search began, not two and not none.
    f.list->searchBarCancelButtonClicked();
    f.list->searchDisplayWillEndSearch();
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);
}

TEST(ListBase, SpokenIndexWithoutANameLeavesEditingButSelectsNothing) {
    Grouped f(layoutXml("grouped_list_with_addCell", "", kGroupedComponents));
    // The second item has no title, so index 1 is in range but has nothing that could have been
    // spoken.
    f.controller.items = {ListController::item(1, "Lisbon", 1), ListController::item(2, QString(), 1)};
    f.list->layoutTavrelItems();
    f.list->setEditing(true, false);
    f.list->respondToVoiceCommand("x", 1);
    EXPECT_FALSE(f.list->isEditing());
    EXPECT_FALSE(f.controller.journal.contains("select(1)"));
    f.list->respondToVoiceCommand("Lisbon", 0);
    EXPECT_TRUE(f.controller.journal.contains("select(0)"));
    f.list->setEditing(true, false);
    // A negative index is turned away before editing is touched, unlike index 1 above, which ended
    // editing without a selection.
    f.list->respondToVoiceCommand("x", -1);  // negative: nothing at all
    EXPECT_TRUE(f.list->isEditing());
}

TEST(GroupedList, AddRowOnlyWithAddLabel) {
    for (bool withAdd : {false, true}) {
        SCOPED_TRACE(withAdd);
        const QString components =
            kGroupedComponents + (withAdd ? "<componnent id=\"addLabel\" value=\"Add a city\"/>" : "");
        Grouped f(layoutXml("grouped_list_with_addCell", "", components));
        f.controller.fill(2);
        f.list->layoutTavrelItems();
        // The add row is a section of its own, so the item rows keep the same numbers with and
        // without it.
        EXPECT_EQ(f.list->table()->numberOfSections(), withAdd ? 2 : 1);
        EXPECT_EQ(f.rowTexts(0), QStringList({"1. Item 1", "2. Item 2"}));
        if (withAdd) {
            EXPECT_EQ(f.rowTexts(1), QStringList({"Add a city"}));
            f.list->table()->cellForRow({1, 0})->click();
            EXPECT_EQ(f.controller.journal.last(), "addItem");
        }
    }
}

TEST(GroupedList, FlagsDecideColourAndDeletion) {
    struct Case {
        int flags;
        bool deleteEnabled;
        bool white;
        bool editable;
    };
    // Flags 1, 2 and 3 give a white row that can be deleted, while 4 behaves like 0, so of these
    // bits only 1 and 2 count. The last case shows that deleteEnabled takes away the deletion but
    // not the colour.
    const Case cases[] = {{0, true, false, false}, {1, true, true, true},  {2, true, true, true},
                          {3, true, true, true},   {4, true, false, false}, {1, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("flags %1 delete %2").arg(c.flags).arg(c.deleteEnabled).toStdString());
        Grouped f(layoutXml("grouped_list_with_addCell", "", kGroupedComponents));
        f.controller.items = {ListController::item(1, "Lisbon", c.flags)};
        f.controller.deleteEnabled = c.deleteEnabled;
        f.list->layoutTavrelItems();
        EXPECT_EQ(f.list->canEditRow(f.list->table(), {0, 0}), c.editable);
        f.list->setEditing(true, false);
        auto* cell = f.list->table()->cellForRow({0, 0});
        ASSERT_TRUE(cell);
        // The cell is drawn into an image and sampled at half its width, two pixels below the top
        // edge, away from the middle of the row where text would change the colour.
        EXPECT_EQ(cell->grab().toImage().pixelColor(cell->width() / 2, 2) == QColor(Qt::white), c.white);
    }
}

TEST(GroupedList, CommandsAndContentSkipUntitledItemsButCountThem) {
    Grouped f(layoutXml("grouped_list_with_addCell", "", kGroupedComponents));
    f.controller.items = {ListController::item(1, "Lisbon"), ListController::item(2, QString()),
                          ListController::item(3, "Oslo")};
    f.list->layoutTavrelItems();
    QVariantMap commands;
    f.list->getViewAcousticCommands(commands);
    EXPECT_EQ(commands.value("commands").toStringList(), QStringList({"Lisbon", "Oslo"}));
    EXPECT_EQ(commands.value("indexed").toString(), "true");
    EXPECT_EQ(commands.value("resultType").toString(), "selection");
    // The number is the item's position and not a count of the sentences, so Oslo stays 3 after
    // the untitled second item is skipped.
    EXPECT_EQ(*f.list->getCurrentReadableContent(), QStringList({"1. Lisbon.", "3. Oslo."}));
    // Deleting through the table asks the controller for the row.
    f.controller.items[0]->setFlags(1);
    f.list->commitDelete(f.list->table(), {0, 0});
    // The list asks the controller and doesn't remove the item itself.
    EXPECT_EQ(f.controller.journal.last(), "delete(0)");
}

TEST(LoadMoreList, LoadMoreRowWhileTheServerHoldsMore) {
    struct Case {
        int loaded;
        int total;
        int rows;
    };
    // 20 of 45 items give 20 + 1 rows. With everything loaded, or nothing to load, the extra row
    // is absent.
    for (const Case& c : {Case{20, 45, 21}, Case{45, 45, 45}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.loaded);
        FourView f(layoutXml("four_view_list_with_loadMore", "", kFourComponents));
        f.controller.fill(c.loaded);
        f.controller.total = c.total;
        f.list->layoutTavrelItems();
        EXPECT_EQ(f.list->table()->numberOfRows(0), c.rows);
        // For the empty list this asks for row -1, and the result must not be a Load More cell.
        auto* last = dynamic_cast<LoadMoreViewCell*>(f.list->table()->cellForRow({0, c.rows - 1}));
        EXPECT_EQ(last != nullptr, c.loaded < c.total);
        if (last) {
            EXPECT_EQ(last->loadMoreLabel()->text(), "Load More Items ...");
            EXPECT_EQ(last->totalItemsLabel()->text(), "total items 45");
        }
    }
}

TEST(LoadMoreList, ReadingAfterLoadMoreStartsAtTheNewRowsWithTheirNumbers) {
    FourView f(layoutXml("four_view_list_with_loadMore", "", kFourComponents));
    f.controller.fill(20);
    f.controller.total = 45;
    // The next page arrives during the click itself: items 21 to 40 are appended while loadMore()
    // runs.
    f.controller.onLoadMore = [&] { f.controller.fill(20, 21); };
    f.list->layoutTavrelItems();
    EXPECT_EQ(f.list->getCurrentReadableContent()->first(), "1)  Item 1 ..");
    // Items fill rows 0 to 19, so row 20 is the Load More row.
    f.list->table()->cellForRow({0, 20})->click();
    EXPECT_TRUE(f.controller.journal.contains("loadMore"));
    // The count from before the load is kept; it tells the next reading where the new rows begin.
    EXPECT_EQ(f.list->oldRowsCount(), 20);
    f.list->layoutTavrelItems();
    const QStringList content = *f.list->getCurrentReadableContent();
    // Only the 20 new items are read, although 40 are loaded.
    ASSERT_EQ(content.size(), 20);
    EXPECT_EQ(content.first(), "21)  Item 21 ..");
    // 40 items of 45 are loaded, so the Load More row is still there as the 41st.
    EXPECT_EQ(f.list->table()->numberOfRows(0), 41);
    // The reading marks the row on screen that carries the number read.
    f.list->didStartReadingItemAtIndex(0);
    auto* row = dynamic_cast<FourViewCell*>(f.list->table()->cellForRow({0, 20}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->itemView()->backgroundColor(), kReadingHighlight);
    // Choosing a row starts the next reading from the top again.
    f.list->table()->cellForRow({0, 3})->click();
    EXPECT_EQ(f.list->oldRowsCount(), 0);
}

TEST(LoadMoreList, HighlightFollowsTheRowBeingReadPastRowsWithNothingToSay) {
    FourView f(layoutXml("four_view_list_with_loadMore", "", kFourComponents));
    f.controller.items = {ListController::item(1, "Rain"), ListController::item(2, QString()),
                          ListController::item(3, "Sun")};
    f.list->layoutTavrelItems();
    const QStringList content = *f.list->getCurrentReadableContent();
    // Row 1 has nothing to say and gets no sentence, so sentence index and row number differ from
    // there on.
    ASSERT_EQ(content, QStringList({"1)  Rain ..", "3)  Sun .."}));
    // The second sentence is the third row's.
    f.list->didStartReadingItemAtIndex(1);
    // Returns null if the row isn't an item row. Here all three are, since the total equals the
    // number of items.
    auto cellAt = [&](int r) { return dynamic_cast<FourViewCell*>(f.list->table()->cellForRow({0, r})); };
    EXPECT_EQ(cellAt(2)->itemView()->backgroundColor(), kReadingHighlight);
    EXPECT_EQ(cellAt(1)->itemView()->backgroundColor(), QColor(Qt::white));
    f.list->didFinishReadingItemAtIndex(1);
    EXPECT_EQ(cellAt(2)->itemView()->backgroundColor(), QColor(Qt::white));
    // A sentence index past the content marks nothing.
    f.list->didStartReadingItemAtIndex(7);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(cellAt(r)->itemView()->backgroundColor(), QColor(Qt::white));
}

TEST(LoadMoreList, ReusedRowLosesTheHighlight) {
    FourView f(layoutXml("four_view_list_with_loadMore", "", kFourComponents));
    f.controller.fill(3);
    f.list->layoutTavrelItems();
    // Sentence indexes refer to the content handed out last, so it is fetched before the reading
    // starts even though its text isn't needed here.
    f.list->getCurrentReadableContent();
    f.list->didStartReadingItemAtIndex(1);
    auto* before = dynamic_cast<FourViewCell*>(f.list->table()->cellForRow({0, 1}));
    ASSERT_EQ(before->itemView()->backgroundColor(), kReadingHighlight);
    // The highlighted cell may come back for a different row, so the cells are looked up again and
    // all three are checked for a leftover colour.
    f.list->table()->reloadData();  // every cell goes back for reuse
    for (int r = 0; r < 3; ++r) {
        auto* cell = dynamic_cast<FourViewCell*>(f.list->table()->cellForRow({0, r}));
        EXPECT_EQ(cell->itemView()->backgroundColor(), QColor(Qt::white)) << r;
    }
}

TEST(LoadMoreList, SpokenContentUsesLabelsIconDescriptionAndSpokenComponents) {
    FourView f(layoutXml("four_view_list_with_loadMore", "", kFourComponents));
    auto item = ListController::item(1, "Rain");
    item->setValue("when", "Monday");
    item->setValue("about", "wet");  // not spoken
    // The icon is spoken through a second value, named after its refID "pic" with "_description"
    // added.
    item->setValue("pic_description", "a cloud");
    f.controller.items = {item};
    f.list->layoutTavrelItems();
    // The icon's text is read first although its component stands last in the layout. Parts are
    // joined by " . " and the sentence ends in " ..", while "wet" is left out.
    EXPECT_EQ(*f.list->getCurrentReadableContent(), QStringList({"1)  a cloud . Rain . Monday .."}));
    QVariantMap commands;
    f.list->getViewAcousticCommands(commands);
    EXPECT_EQ(commands.value("commands").toStringList().size(), 1);
    EXPECT_EQ(commands.value("resultType").toString(), "selection");
}

TEST(LoadMoreList, DeletionFollowsTheController) {
    FourView f(layoutXml("four_view_list_with_loadMore", "", kFourComponents));
    f.controller.fill(3);
    f.controller.total = 5;
    f.list->layoutTavrelItems();
    EXPECT_TRUE(f.list->canEditRow(f.list->table(), {0, 2}));
    // Three loaded items occupy rows 0 to 2, and the total of 5 puts the Load More row at 3, which
    // can't be deleted.
    EXPECT_FALSE(f.list->canEditRow(f.list->table(), {0, 3}));  // the Load More row
    f.controller.deleteEnabled = false;
    EXPECT_FALSE(f.list->canEditRow(f.list->table(), {0, 0}));
    f.list->commitDelete(f.list->table(), {0, 1});
    EXPECT_EQ(f.controller.journal.last(), "delete(1)");
}

TEST(ListRegistration, ListLayoutTypesAreServed) {
    // Registration has to come first, because the layout manager is asked about these types by
    // name.
    registerListLayouts();
    for (const char* type : {"grouped_list_with_addCell", "four_view_list_with_loadMore", "two_view_list_with_loadMore"})
        EXPECT_TRUE(LayoutManager::isSupported(type)) << type;
}

// Transitions complete at once.
class NoAnimations : public ::testing::Environment {
public:
    void SetUp() override { kit::setAnimationScale(0); }
};
// The initializer registers the environment before main() starts, and the variable exists only to
// make that call happen. GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const noAnimations = ::testing::AddGlobalTestEnvironment(new NoAnimations);
