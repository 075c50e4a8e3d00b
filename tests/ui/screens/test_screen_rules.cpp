// Geometry, layout tables and small rules of the skill screens, without widgets.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/Xml.h"
#include "data/records/Attribute.h"
#include "support/TestSupport.h"
#include "ui/screens/LayoutDescription.h"
#include "ui/screens/ScreenGeometry.h"
#include "ui/screens/ScreenRules.h"

using namespace tavrel;
using namespace tavrel::screens;

namespace {

// Checks each number on its own so a failure tells which one is off, and allows for rounding in
// the last digits, since widths such as 230 / 3 have no exact double value.
void expectRect(const QRectF& actual, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(actual.x(), x);
    EXPECT_DOUBLE_EQ(actual.y(), y);
    EXPECT_DOUBLE_EQ(actual.width(), w);
    EXPECT_DOUBLE_EQ(actual.height(), h);
}

// The document is destroyed when this returns, so the description must hold all it needs by
// itself. A parse failure is reported, but the function still goes on to build a description.
LayoutDescription layoutOf(const char* xml) {
    XmlDocument doc = XmlDocument::parse(QByteArray(xml));
    EXPECT_FALSE(doc.isNull());
    return LayoutDescription::fromElement(doc.root());
}

// An empty value becomes an empty string that is not null, which the tests rely on to tell an
// empty value from a missing one.
TavrelItemPtr itemWith(std::initializer_list<std::pair<const char*, const char*>> values) {
    auto item = std::make_shared<TavrelItem>();
    item->setItemID("1");
    for (const auto& [k, v] : values) item->setValue(k, QString::fromUtf8(v));
    return item;
}

}  // namespace

TEST(GridGeometry, TileFramesKeepTheirFractions) {
    struct Case {
        const GridMetrics* grid;
        int slot;
        double x, y, w, h;
    };
    // For a 320 x 480 view the spaced grid loses 90 in width (two margins of 30, two gaps of 15)
    // and 116 in height, leaving 230 and 364 to share among three columns and three rows. The full
    // grid loses 20 and 55, leaving 300 for three columns and 425 for four rows. The sizes stay
    // fractional because rounding a tile would shift the ones after it.
    const double sw = 230.0 / 3, sh = 364.0 / 3, fw = 100, fh = 425.0 / 4;
    const Case cases[] = {
        {&kSpacedGridMetrics, 0, 30, 40, sw, sh},
        {&kSpacedGridMetrics, 1, 45 + 230.0 / 3, 40, sw, sh},
        {&kSpacedGridMetrics, 2, 60 + 460.0 / 3, 40, sw, sh},
        {&kSpacedGridMetrics, 4, 45 + 230.0 / 3, 40 + 18 + sh, sw, sh},
        {&kSpacedGridMetrics, 8, 60 + 460.0 / 3, 40 + 2 * (18 + sh), sw, sh},
        {&kFullGridMetrics, 0, 5, 20, fw, fh},
        {&kFullGridMetrics, 1, 110, 20, fw, fh},
        {&kFullGridMetrics, 2, 215, 20, fw, fh},
        {&kFullGridMetrics, 11, 215, 20 + 3 * (5 + fh), fw, fh},
    };
    // Slots count along a row first: slot 4 of the spaced grid is row 1, column 1, and slot 11 of
    // the full grid is row 3, column 2. The trace names the slot, as a failure inside expectRect
    // would not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        expectRect(gridTileFrame(*c.grid, {320, 480}, c.slot), c.x, c.y, c.w, c.h);
    }
    // The spaced grid's search bar (35) and its gap (5) come off the height.
    expectRect(gridTileFrame(kSpacedGridMetrics, {320, 480}, 0, 40), 30, 40, sw, (440.0 - 116) / 3);
}

TEST(GridGeometry, PageCountsAndScrollPages) {
    // The count is the items divided by the tiles on a page, rounded up: 18 / 9 gives 2 and 19 / 9
    // gives 3. A negative item count is treated as an empty list.
    const std::tuple<int, const GridMetrics*, int> cases[] = {
        {0, &kSpacedGridMetrics, 0}, {1, &kSpacedGridMetrics, 1},  {9, &kSpacedGridMetrics, 1},
        {18, &kSpacedGridMetrics, 2}, {19, &kSpacedGridMetrics, 3}, {12, &kFullGridMetrics, 1},
        {13, &kFullGridMetrics, 2},  {-3, &kFullGridMetrics, 0},
    };
    for (const auto& [items, grid, pages] : cases) EXPECT_EQ(gridPageCount(items, *grid), pages) << items;
    // The page changes at the halfway point: with pages 320 wide, an offset of 159 is still page 0
    // and 160 already counts as page 1.
    EXPECT_EQ(pageForScrollOffset(0, 320), 0);
    EXPECT_EQ(pageForScrollOffset(159, 320), 0);
    EXPECT_EQ(pageForScrollOffset(160, 320), 1);
    EXPECT_EQ(pageForScrollOffset(640, 320), 2);
    // The page control is a strip 36 high along the bottom edge, so it starts at 480 - 36 = 444.
    expectRect(gridPageControlFrame({0, 0, 320, 480}), 0, 444, 320, 36);
}

TEST(GridGeometry, TileIconAndLabel) {
    // A tall tile: the icon is as wide as the tile allows (w - 5).
    TileFrames tall = iconLabelTileFrames({80, 140});
    // The icon's width is the smaller of w - 5 = 75 and h - 33 = 107, centred at (80 - 75) / 2 =
    // 2.5, while its height stays 107. The label takes the bottom 29, starting at 140 - 29 = 111.
    expectRect(tall.icon, 2.5, 0, 75, 107);
    expectRect(tall.label, 0, 111, 80, 29);
    // The badge is 45 square and sticks out of the tile's top right corner by 5 each way: its
    // right edge is 40 + 45 = 85 on a tile 80 wide.
    expectRect(tall.newBadge, 40, -5, 45, 45);
    // A wide tile: the icon is h - 33 wide, centred.
    TileFrames wide = iconLabelTileFrames({100, 425.0 / 4});
    // Here the height is the limit: 106.25 - 33 = 73.25 is less than 100 - 5 = 95, so the icon
    // comes out square.
    const double s = 425.0 / 4 - 33;
    expectRect(wide.icon, (100 - s) / 2, 0, s, s);
    expectRect(wide.label, 0, 425.0 / 4 - 29, 100, 29);
}

TEST(ChartGeometry, BarsOfTheDefaultFrame) {
    const QSizeF size(100, 100);
    // A margin of 5 on each side leaves 90, shared by 16 bars of 5.625. Bars stand on the line at
    // 95 and grow upwards, so a value of 0.5 is 45 high and starts at 95 - 45 = 50.
    expectRect(emotionBarRect(size, 0, 1.0), 5, 5, 5.625, 90);
    expectRect(emotionBarRect(size, 15, 0.5), 5 + 15 * 5.625, 50, 5.625, 45);
    // The last bar must end exactly at the right margin: 5 + 16 * 5.625 = 95.
    EXPECT_DOUBLE_EQ(emotionBarRect(size, 15, 1).right(), 95);
    EXPECT_DOUBLE_EQ(emotionBarRect(size, 3, 0).height(), 0);
}

TEST(SkillPanelGeometry, BoxSitsAtTheBottomOfTheScreen) {
    SkillPanelFrames f = skillPanelFrames({320, 480});
    // When away, the panel lies 20 below the bottom edge of the 480 high screen, so no part of it
    // shows.
    expectRect(f.panelAway, 0, 500, 320, 480);
    // The button and table frames that follow are relative to this box, not to the screen. The
    // button ends at 215 + 80 = 295, inside the box's width of 300.
    expectRect(f.box, 10, 110, 300, 370);
    expectRect(f.hideButton, 215, 7, 80, 35);
    expectRect(f.table, 0, 50, 300, 310);
    EXPECT_LE(f.hideButton.right(), f.box.width());
}

TEST(LayoutTables, ComponentIdsMappingsAndFixedTexts) {
    LayoutDescription d = layoutOf(R"(<viewLayout type="full_grid">
        <componnent id="header" refID="h">
          <componnent id="body" value="fixed">
            <componnent id="text" refID="t" spoken="no"/>
          </componnent>
        </componnent>
        <componnent id="icon" refID="iconName" spoken="yes" size=" 0012"/>
        <componnent id="both" refID="a" value="ignored"/>
        <componnent id="dup" refID="first"/>
        <componnent id="dup" value="later"/>
      </viewLayout>)");
    EXPECT_EQ(d.type(), "full_grid");
    EXPECT_FALSE(d.hasSearch());
    // A nested component's key is made of the ids of its parents and its own, joined by
    // underscores. Both tables use these full keys.
    EXPECT_EQ(d.componentMapping().value("header_body_text"), "t");
    EXPECT_EQ(d.staticComponentsValues().value("header_body"), "fixed");
    // When a component has both a refID and a value, the refID wins and the value is not stored.
    EXPECT_FALSE(d.staticComponentsValues().contains("both"));
    // A later component of the same id writes the other table; the mapping stays.
    EXPECT_EQ(d.componentMapping().value("dup"), "first");
    EXPECT_EQ(d.staticComponentsValues().value("dup"), "later");
    // A component with a refID gets a property entry even when it has no further attributes; the
    // entry is then empty.
    EXPECT_TRUE(d.componentPropertyMapping().contains("header"));
    EXPECT_TRUE(d.componentPropertyMapping().value("header").isEmpty());

    struct Prop {
        const char* component;
        const char* property;
        bool expected;
    };
    // A property that is not set reads as true, and so does one asked of an unknown component.
    // Only a value that reads as false, such as spoken="no", turns it off.
    const Prop props[] = {{"icon", "spoken", true},          {"header_body_text", "spoken", false},
                          {"icon", "size", true},            {"header", "spoken", true},
                          {"no-such-component", "x", true}};
    for (const Prop& p : props) EXPECT_EQ(d.mappingProperty(p.property, p.component), p.expected) << p.component;
    // Leading spaces and zeros are passed over and the first character after them decides,
    // regardless of case. So " 0012" and "007" are true, while "000" has nothing left and is
    // false.
    for (const char* t : {"yes", "true", "1", "  Y", "007", "T"}) EXPECT_TRUE(LayoutDescription::propertyReadsTrue(t)) << t;
    for (const char* f : {"false", "no", "0", "", " n", "000"}) EXPECT_FALSE(LayoutDescription::propertyReadsTrue(f)) << f;

    const QStringList spoken = d.spokenComponents();
    EXPECT_TRUE(spoken.contains("icon"));
    EXPECT_TRUE(spoken.contains("header"));
    EXPECT_FALSE(spoken.contains("header_body_text"));
    EXPECT_FALSE(spoken.contains("header_body"));  // fixed texts are not spoken components
}

TEST(LayoutTables, ValuesSuperAndLabels) {
    LayoutDescription d = layoutOf(R"(<viewLayout type="spaced_grid">
        <componnent id="title" refID="name"/>
        <componnent id="owner" refID="super.name"/>
        <componnent id="kind" value="City"/>
        <componnent id="both" refID="name" value="unused"/>
        <componnent id="note" refID="note"/>
        <componnent id="plain" refID="plain"/>
      </viewLayout>)");
    // "note" is present but empty, unlike the component "missing", which the layout does not have
    // at all; the cases below expect an empty string for one and a null one for the other.
    auto item = itemWith({{"name", "Lisbon"}, {"note", ""}, {"plain", "x"}});
    auto parent = itemWith({{"name", "Places"}});
    // Only "name" has a label. The "owner" component still gets "City name", so its attribute is
    // looked up as "name", without the "super." prefix.
    auto attributes = [](const QString& id) -> AttributePtr {
        auto a = std::make_shared<Attribute>();
        if (id == "name") a->setLabel("City name");
        return a;
    };
    struct Case {
        const char* component;
        QString value;
        QString label;
    };
    const Case cases[] = {
        {"title", "Lisbon", "City name : Lisbon"},
        {"owner", "Places", "City name : Places"},
        {"kind", "City", "City"},       // a fixed text shows for every item
        {"both", "Lisbon", "City name : Lisbon"},
        {"note", "", QString()},        // an empty value has no label line
        {"plain", "x", "x"},            // no label: the value alone
        {"missing", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        EXPECT_EQ(d.textFor(c.component, item.get(), parent.get()), c.value);
        // QString treats a null and an empty string as equal, so the comparison above cannot tell
        // them apart and nullness needs its own check.
        EXPECT_EQ(d.textFor(c.component, item.get(), parent.get()).isNull(), c.value.isNull());
        const QString label = d.labelValueFor(c.component, item.get(), parent.get(), attributes);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(label.isNull(), c.label.isNull());
    }
    // "super." without a parent item gives nothing rather than the item's own value.
    EXPECT_TRUE(d.textFor("owner", item.get(), nullptr).isNull());
}

TEST(LayoutTables, ToolbarAndBuiltInViews) {
    LayoutDescription one = layoutOf(R"(<viewLayout type="headerBody_singleItem">
        <toolBar>
          <barItem action="delete" id="b1" confirmation="true"/>
          <barItem action="more" id="b2">
            <cutomAction action="mark" id="c1" label="Mark"/>
            <cutomAction action="mail" id="c2" label="Mail" inputType="Email"/>
          </barItem>
          <barItem action="share" id="b3"/>
        </toolBar>
        <toolBar><barItem action="ignored"/></toolBar>
        <buildinViews action="view_comments" id="v1" label="Comments"/>
      </viewLayout>)");
    // The "more" item is replaced by its two custom actions, giving delete, mark, mail and share
    // in layout order. The second toolBar adds nothing.
    ASSERT_EQ(one.toolbarActions().size(), 4);
    EXPECT_EQ(one.toolbarActions()[0]->action(), "delete");
    // An action without a label is named after itself with a capital first letter, "delete"
    // becoming "Delete".
    EXPECT_EQ(one.toolbarActions()[0]->label(), "Delete");
    EXPECT_TRUE(one.toolbarActions()[1]->isCustom());
    EXPECT_EQ(one.toolbarActions()[2]->inputType(), ToolbarAction::EmailInput);
    EXPECT_EQ(one.toolbarActions()[3]->label(), "Share");
    EXPECT_EQ(one.buildInViewsTitle(), "Comments");

    LayoutDescription two = layoutOf(R"(<viewLayout type="x">
        <toolBar><barItem action="more"/></toolBar>
        <buildinViews action="view_comments" label="Comments"/><buildinViews action="map" label="Map"/>
      </viewLayout>)");
    EXPECT_TRUE(two.hasToolbar());  // the menu button is there, with only "Cancel" in it
    EXPECT_TRUE(two.toolbarActions().isEmpty());
    // A single built-in view lends its own label as the title; two or more get the common word
    // "details", and none gives an empty title.
    EXPECT_EQ(two.buildInViewsTitle(), "details");
    EXPECT_TRUE(layoutOf("<viewLayout type='x'/>").buildInViewsTitle().isEmpty());
}

TEST(LocalSearch, IgnoresCaseAndAccents) {
    struct Case {
        const char* title;
        const char* text;
        bool match;
    };
    // Both strings are stripped of case and accents before the title is searched for the text, so
    // "ZUR" finds "Zürich". An empty text or an empty title matches nothing.
    const Case cases[] = {
        {"xABCx", "abc", true}, {"Àbc", "abc", true},    {"São Paulo", "sao", true}, {"Zürich", "ZUR", true},
        {"abc", "", false},     {"", "abc", false},      {"Lisbon", "porto", false}, {"Ångström", "angstrom", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchTextMatches(QString::fromUtf8(c.title), QString::fromUtf8(c.text)), c.match) << c.title;
    EXPECT_FALSE(searchTextMatches(QString(), "a"));
    LayoutDescription search = layoutOf("<viewLayout type='x' searchScope='server'/>");
    // The searchScope attribute alone turns searching on; a layout without it, like the first one
    // in the component test, has no search.
    ASSERT_TRUE(search.hasSearch());
    EXPECT_EQ(*search.searchScope(), "server");
}

TEST(Badge, CountsUpToNineThenPlus) {
    // The text is never longer than one character: from 10 upwards it is a plus sign, and zero or
    // a negative count leaves it empty.
    const std::pair<int, const char*> cases[] = {{0, ""}, {1, "1"}, {9, "9"}, {10, "+"}, {12, "+"}, {-1, ""}};
    for (const auto& [count, text] : cases) EXPECT_EQ(newSkillsBadgeText(count), QString(text)) << count;
}

TEST(TutorialRules, ButtonsPerPage) {
    struct Case {
        int page, pages;
        bool prev, next, close;
    };
    // Pages count from 1. Previous needs a page before this one, Next needs one after it, and
    // Close shows on the last page alone. With no pages, page 1 is not the last, so no button
    // shows.
    const Case cases[] = {
        {1, 3, false, true, false}, {2, 3, true, true, false}, {3, 3, true, false, true},
        {1, 1, false, false, true},  // one picture: Close only
        {1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        const TutorialButtons b = tutorialButtonsForPage(c.page, c.pages);
        EXPECT_EQ(b.previous, c.prev) << c.page << "/" << c.pages;
        EXPECT_EQ(b.next, c.next) << c.page << "/" << c.pages;
        EXPECT_EQ(b.close, c.close) << c.page << "/" << c.pages;
    }
}

TEST(TutorialRules, PicturesContentAndVersion) {
    QTemporaryDir dir;
    // The files are written out of order so that the sorted result below proves the function
    // orders by name and does not rely on the folder's own order; the text file must be dropped.
    for (const char* name : {"02-b.png", "01-a.png", "notes.txt", "03-c.png"})
        ASSERT_TRUE(test::writeFile(dir.filePath(name), "x"));
    EXPECT_EQ(tutorialPictures(dir.path()), QStringList({"01-a.png", "02-b.png", "03-c.png"}));
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(tutorialPictures(dir.filePath("missing")).isEmpty());

    ASSERT_TRUE(test::writeFile(dir.filePath("c.plist"), R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>Page1</key><array><string>Hello.</string><string>Say my options.</string></array>
        <key>Page2</key><array><string>Second.</string></array></dict></plist>)"));
    // The page number is joined to "Page" to form the key, so numbering starts at 1. A page
    // without a key and a file that does not exist both give an empty list.
    EXPECT_EQ(tutorialContentForPage(dir.filePath("c.plist"), 2), QStringList({"Second."}));
    EXPECT_EQ(tutorialContentForPage(dir.filePath("c.plist"), 1).size(), 2);
    EXPECT_TRUE(tutorialContentForPage(dir.filePath("c.plist"), 3).isEmpty());
    EXPECT_TRUE(tutorialContentForPage(dir.filePath("none.plist"), 1).isEmpty());

    ASSERT_TRUE(test::writeFile(dir.filePath("demo.ver"), " 1.2\n"));
    // Surrounding spaces and the line break are trimmed off. A file holding nothing else gives
    // null, the same answer as a missing file, so callers have one case to handle.
    EXPECT_EQ(tutorialContentVersion(dir.filePath("demo.ver")), "1.2");
    EXPECT_TRUE(tutorialContentVersion(dir.filePath("missing.ver")).isNull());
    ASSERT_TRUE(test::writeFile(dir.filePath("empty.ver"), "  \n"));
    EXPECT_TRUE(tutorialContentVersion(dir.filePath("empty.ver")).isNull());
}
