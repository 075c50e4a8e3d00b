// The icon grids against a recording screen controller.
#include <gtest/gtest.h>

#include <QTest>

#include "FakeScreenController.h"
#include "brain/core/TavrelBrain.h"
#include "ui/screens/IconGridViews.h"
#include <QLineEdit>
#include <QListWidget>

using namespace tavrel;
using tavrel::test::FakeScreenController;

namespace {

// The grids report to the coordinator, which sets itself up on first use;
// it goes before the process's own statics do.
class CoordinatorReset : public ::testing::Environment {
public:
    // Google Test calls this once, after the last test of the run, so coordinator state carries
    // over from one grid test to the next. The services are emptied before the coordinator itself
    // is reset.
    void TearDown() override {
        TavrelBrain::setServices({});
        TavrelBrain::reset();
    }
};
// An environment has to be added before RUN_ALL_TESTS starts, hence the static initialiser. Google
// Test takes ownership of the object, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const coordinatorReset =
    ::testing::AddGlobalTestEnvironment(new CoordinatorReset);

// The title component is bound to the item's "name" value, which is why the tests can compare tile
// labels with item names.
const char* kSpaced = R"(<viewLayout type="spaced_grid">
    <componnent id="icon" refID="iconName"/><componnent id="title" refID="name"/></viewLayout>)";
const char* kFull = R"(<viewLayout type="full_grid">
    <componnent id="icon" refID="iconName"/><componnent id="title" refID="name"/>
    <buildinViews action="view_comments" label="Remarks"/></viewLayout>)";

// Member order matters. The grid is built from doc.root(), so doc must be declared before it, and
// the grid keeps a pointer to the controller, so the controller comes first and is destroyed last.
template <class Grid>
struct GridFixture {
    // The controller is attached before finalizeInit() and holds no items yet, so a test fills it
    // and then calls layoutTavrelItems() itself. The frame numbers expected below all rest on the
    // 320 x 480 size set here.
    explicit GridFixture(const char* xml) : doc(XmlDocument::parse(QByteArray(xml))), grid(doc.root()) {
        grid.setTavrelController(&controller);
        grid.finalizeInit();
        grid.resize(320, 480);
        grid.show();
    }
    QStringList labels(int page) const {
        QStringList out;
        for (auto* tile : grid.tilesOnPage(page)) out << tile->labelText();
        return out;
    }
    FakeScreenController controller;
    XmlDocument doc;
    Grid grid;
};

}  // namespace

// Ten items less two hidden ones leave eight tiles, which fit on one page of nine. The visible
// tiles close up, so no gap is left where items 4 and 5 would be.
TEST(SpacedGrid, HiddenItemsAreSkippedButTilesSelectTheirListPosition) {
    GridFixture<SpacedGridView> f(kSpaced);
    f.controller.fill(10);
    f.controller.items[3]->setHidden(true);
    f.controller.items[4]->setHidden(true);
    f.grid.layoutTavrelItems();
    EXPECT_EQ(f.grid.numPages(), 1);
    EXPECT_EQ(f.grid.pageControlPages(), 1);
    EXPECT_EQ(f.labels(0), QStringList({"Item 1", "Item 2", "Item 3", "Item 6", "Item 7", "Item 8", "Item 9", "Item 10"}));
    // Touching the fourth tile selects the sixth item.
    auto tiles = f.grid.tilesOnPage(0);
    // Tile 3 shows "Item 6" because two items before it are hidden. The controller must receive
    // that item's place in the full list, 5, and not the tile's place on the page, 3.
    QTest::mouseClick(tiles[3], Qt::LeftButton);
    ASSERT_EQ(f.controller.selected.size(), 1);
    EXPECT_EQ(f.controller.selected.first(), 5);
    EXPECT_EQ(f.grid.getItemNameAtIndex(1), "Item 2");
}

TEST(SpacedGrid, PagesAndTheirTiles) {
    struct Case {
        int items;
        int pages;
        int tilesOnLastBuilt;
    };
    // Nine tiles fill a page: 18 items end exactly on a page boundary and give two pages, while
    // one more item opens a third. An empty list gives no page at all, not one blank page.
    const Case cases[] = {{0, 0, 0}, {9, 1, 9}, {18, 2, 9}, {19, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        GridFixture<SpacedGridView> f(kSpaced);
        f.controller.fill(c.items);
        f.grid.layoutTavrelItems();
        EXPECT_EQ(f.grid.numPages(), c.pages);
        EXPECT_EQ(f.grid.pageEntryCount(), c.pages);
        EXPECT_EQ(f.grid.pageControlPages(), c.pages);
        // Only pages 0 and 1 are built after a layout.
        for (int p = 0; p < c.pages; ++p) EXPECT_EQ(f.grid.pageView(p) != nullptr, p < 2) << p;
        // The third page exists only once it is visited. Its single tile sits in slot 0, so it has
        // the same frame as the first tile of any page, yet its item index is 2 * 9 + 0 = 18.
        if (c.items == 19) {
            f.grid.changePage(2);
            ASSERT_NE(f.grid.pageView(2), nullptr);
            auto last = f.grid.tilesOnPage(2);
            ASSERT_EQ(last.size(), 1);
            EXPECT_EQ(last[0]->logicalFrame(), f.grid.getFrameForIndex(0));
            EXPECT_EQ(last[0]->itemIndex(), 18);
        }
    }
}

TEST(SpacedGrid, SpokenSelectionCountsTilesOfThePageOnScreen) {
    GridFixture<SpacedGridView> f(kSpaced);
    f.controller.fill(20);
    f.grid.layoutTavrelItems();
    f.grid.changePage(1);
    // The spoken index is relative to the page shown: index 3 on page 1 means list position 9 + 3
    // = 12, which is "Item 13". An index of -1 stands for no match and 40 lies past the last tile;
    // neither may reach the controller.
    f.grid.respondToVoiceCommand("Item 13", 3);
    f.grid.respondToVoiceCommand("nothing", -1);
    f.grid.selectItemByIndex(40);  // no such tile
    EXPECT_EQ(f.controller.selected, QList<int>({12}));
    QVariantMap commands;
    ASSERT_TRUE(f.grid.getViewAcousticCommands(commands));
    // With 20 items, page 1 holds list positions 9 to 17, so its commands run from "Item 10" to
    // "Item 18".
    EXPECT_EQ(commands.value("commands").toStringList().first(), "Item 10");
    EXPECT_EQ(commands.value("commands").toStringList().size(), 9);
    EXPECT_EQ(commands.value("indexed").toString(), "true");
    EXPECT_EQ(commands.value("resultType").toString(), "selection");
}

TEST(SpacedGrid, ALayoutBuildsTheFirstPagesOnlyButTheFullGridRebuildsItsPage) {
    GridFixture<SpacedGridView> spaced(kSpaced);
    spaced.controller.fill(40);
    spaced.grid.layoutTavrelItems();
    // Page 3 is outside the two pages built by a layout, so it exists only because of this visit,
    // and the next layout drops it again.
    spaced.grid.changePage(3);
    ASSERT_NE(spaced.grid.pageView(3), nullptr);
    spaced.grid.layoutTavrelItems();
    EXPECT_NE(spaced.grid.pageView(0), nullptr);
    EXPECT_NE(spaced.grid.pageView(1), nullptr);
    EXPECT_EQ(spaced.grid.pageView(3), nullptr);

    GridFixture<FullGridView> full(kFull);
    full.controller.fill(40);
    full.grid.layoutTavrelItems();
    // The full grid puts 12 tiles on a page, so 40 items make four pages and the last holds 40 -
    // 36 = 4. Here a new layout keeps the visited page and page 0 is the one left unbuilt, the
    // reverse of the spaced grid.
    full.grid.changePage(3);
    full.grid.layoutTavrelItems();
    EXPECT_NE(full.grid.pageView(3), nullptr);
    EXPECT_EQ(full.grid.pageView(0), nullptr);
    EXPECT_EQ(full.grid.tilesOnPage(3).size(), 4);  // items 37-40
}

TEST(FullGrid, ShowsHiddenItemsAndReadsItsPageWithHighlights) {
    GridFixture<FullGridView> f(kFull);
    f.controller.fill(14);
    // Unlike the spaced grid, this one gives a hidden item its tile, so all 14 items count and the
    // first page is full with 12.
    f.controller.items[1]->setHidden(true);
    f.controller.items[2]->setValue("name", QString());
    f.grid.layoutTavrelItems();
    EXPECT_EQ(f.grid.numPages(), 2);
    auto tiles = f.grid.tilesOnPage(0);
    ASSERT_EQ(tiles.size(), 12);
    EXPECT_EQ(tiles[1]->labelText(), "Item 2");
    // Slot 11 is row 3, column 2 of a grid three tiles wide. A row is 425 / 4 = 106.25 high and 5
    // apart from the next, so the tile starts at 20 + 3 * 111.25 = 353.75.
    EXPECT_EQ(tiles[11]->logicalFrame(), QRectF(215, 20 + 3 * (5 + 425.0 / 4), 100, 425.0 / 4));
    // A tile without a title is left out but still counted.
    const QStringList sentences = *f.grid.getCurrentReadableContent();
    EXPECT_EQ(sentences.size(), 11);
    EXPECT_EQ(sentences[0], "1. Item 1.");
    EXPECT_EQ(sentences[2], "4. Item 4.");

    // A highlight is the tile's background colour, and finishing a sentence makes it fully
    // transparent again, so the test looks at the alpha and not at a particular colour.
    f.grid.didStartReadingItemAtIndex(1);
    EXPECT_EQ(tiles[1]->backgroundColor(), FullGridView::kReadingHighlight);
    f.grid.didFinishReadingItemAtIndex(1);
    EXPECT_EQ(tiles[1]->backgroundColor().alpha(), 0);
    f.grid.didStartReadingItemAtIndex(4);
    // Nothing is skipped in this grid, so on page 0 the tile's place and the list position are
    // both 6.
    QTest::mouseClick(tiles[6], Qt::LeftButton);
    EXPECT_EQ(tiles[4]->backgroundColor().alpha(), 0);  // touching clears every highlight
    EXPECT_EQ(f.controller.selected, QList<int>({6}));

    QVariantMap custom;
    f.grid.getViewCustomCommand(custom);
    // The spoken command is made from the action name, "view_comments" becoming "View Comments",
    // while the bar item shows the label given in the layout, "Remarks".
    EXPECT_EQ(custom.value("commands").toStringList(), QStringList({"View Comments"}));
    EXPECT_EQ(custom.value("commandKeys").toStringList(), QStringList({"view_comments"}));
    ASSERT_NE(f.grid.buildInViewsBarItem(), nullptr);
    EXPECT_EQ(f.grid.buildInViewsBarItem()->text(), "Remarks");
}

TEST(SpacedGrid, EditingWobblesBuiltTilesOnly) {
    GridFixture<SpacedGridView> f(kSpaced);
    f.controller.fill(30);
    f.grid.layoutTavrelItems();
    // Only pages 0 and 1 have been built at this point, so the tiles of page 2 do not exist yet
    // and miss the change.
    f.grid.setEditing(true, true);
    for (auto* tile : f.grid.tilesOnPage(0)) EXPECT_TRUE(tile->isWobbling());
    f.grid.changePage(2);  // built while editing: stays still
    for (auto* tile : f.grid.tilesOnPage(2)) EXPECT_FALSE(tile->isWobbling());
    f.grid.setEditing(false, true);
    for (auto* tile : f.grid.tilesOnPage(0)) {
        EXPECT_FALSE(tile->isWobbling());
        // Stopping must also put the tile back upright, or it would stay tilted at whatever angle
        // the wobble had reached.
        EXPECT_EQ(tile->rotation(), 0);
    }
}

TEST(PagedView, ActionMenuNeedsItemsAndSearchRules) {
    const char* xml = R"(<viewLayout type="full_grid" searchScope="local">
        <componnent id="title" refID="name"/>
        <toolBar><barItem action="more"><cutomAction action="mark" label="Mark"/></barItem></toolBar>
      </viewLayout>)";
    GridFixture<FullGridView> f(xml);
    EXPECT_FALSE(f.grid.showActionMenu());  // empty list: no menu
    f.controller.items = {FakeScreenController::item(1, "xABCx"), FakeScreenController::item(2, QString::fromUtf8("Àbc")),
                          FakeScreenController::item(3, "other")};
    f.grid.layoutTavrelItems();
    ASSERT_NE(f.grid.barItem(), nullptr);
    EXPECT_TRUE(f.grid.showActionMenu());
    EXPECT_TRUE(f.grid.isActionMenuShown());
    // The menu's buttons are the custom actions followed by Cancel. With "Mark" as the one action
    // at index 0, Cancel is index 1.
    f.grid.actionMenuDismissedWithButtonIndex(1);  // Cancel
    EXPECT_FALSE(f.grid.isActionMenuShown());

    f.grid.beginSearchDisplay();
    f.grid.searchTextChanged("abc");
    // The match ignores case and accents and may start inside the title, so "xABCx" and "Àbc" are
    // found and "other" is not.
    ASSERT_EQ(f.grid.filteredListContent().count(), 2);
    ASSERT_EQ(f.grid.searchResultsTable()->count(), 2);
    EXPECT_EQ(f.grid.searchResultsTable()->item(1)->text(), QString::fromUtf8("Àbc"));
    // Empty search text finds nothing; it does not bring back the whole list.
    f.grid.searchTextChanged("");
    EXPECT_EQ(f.grid.filteredListContent().count(), 0);
    f.grid.searchTextChanged("abc");
    // The row chosen is "Àbc", and the controller gets its zero-based list position, 1.
    f.grid.selectSearchResult(1);
    EXPECT_EQ(f.controller.selected, QList<int>({1}));
    f.grid.endSearchDisplay();
}

TEST(PagedView, CancellingAServerSearchReloadsWithOneSpace) {
    const char* xml = R"(<viewLayout type="spaced_grid" searchScope="server"><componnent id="title" refID="name"/></viewLayout>)";
    GridFixture<SpacedGridView> f(xml);
    f.controller.fill(3);
    f.grid.layoutTavrelItems();
    ASSERT_NE(f.grid.searchBar(), nullptr);
    f.grid.searchBar()->setText("news");
    f.grid.searchButtonClicked();
    f.grid.searchCancelClicked();
    // The typed text is sent when the search button is clicked. Cancelling then sends a single
    // space in its place, never an empty string, and resets the controller once.
    EXPECT_EQ(f.controller.searches, QList<QString>({"news", " "}));
    EXPECT_EQ(f.controller.resets, 1);
    EXPECT_TRUE(f.grid.searchBar()->text().isEmpty());
    // The search bar's height and gap come off the spaced grid's tiles.
    EXPECT_DOUBLE_EQ(f.grid.getFrameForIndex(0).height(), (480 - 40 - 116) / 3.0);
}
