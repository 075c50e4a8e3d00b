/*
 * Checks the table, the search bar, the pager with its dots and the action sheet. Names can serve
 * the table as data source and delegate at once: the table pulls counts, cells, titles and heights
 * from it and calls back on a selection or a confirmed delete, where Names changes its own lists
 * before telling the table. Results are read from the widgets, from the lists in Names and from
 * QSignalSpy. The animation scale is zero throughout, so they can be checked right after the call
 * or click.
 */
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/kit/ActionSheet.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Paging.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/TableView.h"
#include "ui/kit/Window.h"

using namespace tavrel::kit;

namespace {

// Two sections of names; the second can be edited.
struct Names : TableDataSource, TableDelegate {
    QList<QStringList> sections{{"Ann", "Bob"}, {"Cy", "Di", "Ed"}};
    int made = 0;
    QList<IndexPath> selected;
    int numberOfSections(TableView*) override { return int(sections.size()); }
    int numberOfRows(TableView*, int s) override { return int(sections[s].size()); }
    TableViewCell* cellForRow(TableView* t, IndexPath p) override {
        // Null when no used cell of this kind is free, and only then is one built and counted. A
        // reused cell still carries its old text, so the text is set either way.
        auto* c = t->dequeueReusableCell("name");
        if (!c) {
            c = new TableViewCell(TableViewCell::Subtitle, "name");
            ++made;
        }
        c->textLabel()->setText(sections[p.section][p.row]);
        return c;
    }
    QString titleForHeader(TableView*, int s) override { return s == 0 ? "Friends" : "Others"; }
    // An empty title means no footer at all: the table then has no footer view for section 0.
    QString titleForFooter(TableView*, int s) override { return s == 1 ? "Swipe to delete" : QString(); }
    bool canEditRow(TableView*, IndexPath p) override { return p.section == 1; }
    void commitDelete(TableView* t, IndexPath p) override {
        // The list shrinks first, so if the table asks for row counts during deleteRows() the
        // answer already fits the rows that are left.
        sections[p.section].removeAt(p.row);
        t->deleteRows({p});
    }
    // -1 leaves the height to the table, which uses 44.
    int heightForRow(TableView*, IndexPath p) override { return p.section == 0 ? 55 : -1; }
    void didSelectRow(TableView*, IndexPath p) override { selected << p; }
};

struct Lists : ::testing::Test {
    void SetUp() override { setAnimationScale(0); }
};

}  // namespace

TEST_F(Lists, TableLaysOutSectionsWithHeadersFootersAndRowHeights) {
    for (auto style : {TableView::Plain, TableView::Grouped}) {
        // Declared before the table, so it is destroyed after the table that was given its
        // address.
        Names names;
        TableView table(style);
        table.resize(320, 400);
        table.setDataSource(&names);
        table.setDelegate(&names);
        table.reloadData();
        table.show();
        ASSERT_EQ(table.numberOfSections(), 2);
        EXPECT_EQ(table.numberOfRows(1), 3);
        EXPECT_EQ(table.cellForRow({1, 2})->textLabel()->text(), "Ed");
        EXPECT_EQ(table.rectForRow({0, 0}).height(), 55);
        EXPECT_EQ(table.rectForRow({1, 0}).height(), 44);
        // QRect::bottom() is top + height - 1, the last pixel row inside. A row 55 high at top t
        // has its bottom at t + 54, and the next row starts at t + 55 without a gap.
        EXPECT_EQ(table.rectForRow({0, 1}).top(), table.rectForRow({0, 0}).bottom() + 1);
        ASSERT_TRUE(table.headerViewForSection(1));
        EXPECT_LT(table.headerViewForSection(1)->geometry().bottom(), table.rectForRow({1, 0}).top());
        EXPECT_EQ(table.footerViewForSection(0), nullptr);
        ASSERT_TRUE(table.footerViewForSection(1));
        EXPECT_GT(table.footerViewForSection(1)->geometry().top(), table.rectForRow({1, 2}).bottom());
        if (style == TableView::Grouped) {
            EXPECT_EQ(table.rectForRow({0, 0}).left(), 10);  // inset groups
        } else {
            EXPECT_EQ(table.rectForRow({0, 0}).left(), 0);
        }
        EXPECT_EQ(table.indexPathForCell(table.cellForRow({1, 1})), (IndexPath{1, 1}));
    }
}

TEST_F(Lists, ReloadReusesCellsByIdentifierAndTapsSelect) {
    Names names;
    TableView table;
    table.resize(320, 400);
    table.setDataSource(&names);
    table.setDelegate(&names);
    table.reloadData();
    EXPECT_EQ(names.made, 5);
    names.sections[1] << "Fay";
    table.reloadData();
    EXPECT_EQ(names.made, 6);  // five reused, one new
    EXPECT_EQ(table.cellForRow({1, 3})->textLabel()->text(), "Fay");

    table.show();
    QSignalSpy selected(&table, &TableView::rowSelected);
    QTest::mouseClick(table.cellForRow({1, 1}), Qt::LeftButton);
    ASSERT_EQ(names.selected.size(), 1);
    EXPECT_EQ(names.selected[0], (IndexPath{1, 1}));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{1, 1}));
    EXPECT_TRUE(table.cellForRow({1, 1})->isSelected());
    table.cellForRow({0, 0})->click();
    EXPECT_FALSE(table.cellForRow({1, 1})->isSelected());
}

TEST_F(Lists, EditModeAndSwipeDeleteOnlyEditableRows) {
    Names names;
    TableView table;
    table.resize(320, 400);
    table.setDataSource(&names);
    table.setDelegate(&names);
    table.reloadData();
    table.show();

    // A swipe to the left on an editable row offers Delete; on another row nothing.
    auto swipe = [](TableViewCell* c) {
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(250, 20));
        // The path runs 100 to the left and just 2 down, so it counts as sideways. A move event
        // has no button that changed, hence NoButton, while the one held down goes into the
        // buttons state that follows.
        QMouseEvent move(QEvent::MouseMove, QPointF(150, 22), c->mapToGlobal(QPointF(150, 22)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(150, 22));
    };
    swipe(table.cellForRow({0, 0}));
    EXPECT_FALSE(table.cellForRow({0, 0})->isShowingDeleteButton());
    EXPECT_TRUE(names.selected.isEmpty());  // a swipe is no tap
    swipe(table.cellForRow({1, 0}));
    ASSERT_TRUE(table.cellForRow({1, 0})->isShowingDeleteButton());
    // Tapping elsewhere takes the offer back without selecting.
    table.cellForRow({0, 1})->click();
    EXPECT_FALSE(table.cellForRow({1, 0})->isShowingDeleteButton());
    EXPECT_TRUE(names.selected.isEmpty());

    swipe(table.cellForRow({1, 0}));
    QTest::mouseClick(table.cellForRow({1, 0})->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(names.sections[1], (QStringList{"Di", "Ed"}));
    EXPECT_EQ(table.numberOfRows(1), 2);
    // Rows move up after a delete, so the path {1, 0} now means Di. Cells are looked up anew for
    // each step, and no cell pointer is kept across the change.
    EXPECT_EQ(table.cellForRow({1, 0})->textLabel()->text(), "Di");

    // Edit mode: no selection, delete buttons behind the minus on editable rows.
    QSignalSpy editing(&table, &TableView::editingChanged);
    table.setEditing(true);
    EXPECT_EQ(editing.count(), 1);
    table.cellForRow({1, 1})->click();
    EXPECT_TRUE(names.selected.isEmpty());
    // Takes the first Button child as the minus. value(0) gives null on an empty list, where
    // first() is not allowed; further down isEmpty() guards first() for the same reason.
    auto* minus = table.cellForRow({1, 1})->findChildren<Button*>().value(0);
    ASSERT_TRUE(minus);
    QTest::mouseClick(minus, Qt::LeftButton);
    ASSERT_TRUE(table.cellForRow({1, 1})->isShowingDeleteButton());
    QTest::mouseClick(table.cellForRow({1, 1})->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(names.sections[1], (QStringList{"Di"}));
    // A row that cannot be edited may have no such button or a hidden one; both pass.
    EXPECT_TRUE(table.cellForRow({0, 0})->findChildren<Button*>().isEmpty() ||
                !table.cellForRow({0, 0})->findChildren<Button*>().first()->isVisible());
    table.setEditing(false);
    table.setAllowsSelectionDuringEditing(true);
    table.setEditing(true);
    table.cellForRow({0, 1})->click();
    // Nothing clears this list during the test, so a count of 1 means that this click is the first
    // that selected a row.
    EXPECT_EQ(names.selected.size(), 1);
}

TEST_F(Lists, HeaderViewSitsAboveTheFirstSection) {
    Names names;
    TableView table(TableView::Grouped);
    table.resize(320, 400);
    table.setDataSource(&names);
    auto* search = new SearchBar;
    table.setTableHeaderView(search);
    table.reloadData();
    EXPECT_EQ(search->geometry().top(), 0);
    EXPECT_LT(search->geometry().bottom(), table.headerViewForSection(0)->geometry().top());

    table.show();
    // A widget gets the real focus only in the active window; without this setFocus() would not
    // bring up the Cancel button.
    QApplication::setActiveWindow(&table);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    QSignalSpy typed(search, &SearchBar::textChanged), searched(search, &SearchBar::searchButtonClicked),
        cancelled(search, &SearchBar::cancelButtonClicked);
    search->field()->setFocus();
    EXPECT_TRUE(search->showsCancelButton());
    QTest::keyClicks(search->field(), "<b>x");
    QTest::keyClick(search->field(), Qt::Key_Return);
    EXPECT_EQ(typed.count(), 4);
    ASSERT_EQ(searched.count(), 1);
    EXPECT_EQ(searched.first().first().toString(), "<b>x");
    QTest::mouseClick(search->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(search->showsCancelButton());
}

TEST_F(Lists, PagerMovesBetweenPagesAndTheDotsFollow) {
    PagingScrollView pager;
    pager.resize(320, 300);
    QList<QWidget*> pages;
    for (int i = 0; i < 3; ++i) pages << new Label(QString::number(i));
    pager.setPages(pages);
    pager.show();
    EXPECT_EQ(pager.pageCount(), 3);
    EXPECT_EQ(pages[1]->geometry(), QRect(320, 0, 320, 300));

    PageControl dots;
    dots.resize(100, 36);
    dots.setNumberOfPages(3);
    // The two are tied in a circle: the dots ask for a page, the pager moves, and its change
    // signal moves the dots. Requests are animated, but at scale zero they end within the click.
    QObject::connect(&pager, &PagingScrollView::currentPageChanged, &dots, &PageControl::setCurrentPage);
    QObject::connect(&dots, &PageControl::pageRequested, &pager, [&](int p) { pager.setCurrentPage(p, true); });
    QSignalSpy changed(&pager, &PagingScrollView::currentPageChanged);
    pager.setCurrentPage(2, false);
    EXPECT_EQ(pager.horizontalScrollBar()->value(), 640);
    EXPECT_EQ(dots.currentPage(), 2);
    pager.setCurrentPage(7, false);  // clamped
    EXPECT_EQ(pager.currentPage(), 2);
    // 7 is clamped to 2, the page already shown, so no second signal is sent.
    EXPECT_EQ(changed.count(), 1);

    // A tap left of the current dot asks for the page before.
    QTest::mouseClick(&dots, Qt::LeftButton, {}, QPoint(5, 18));
    EXPECT_EQ(pager.currentPage(), 1);
    EXPECT_EQ(dots.currentPage(), 1);

    // A scroll left between two pages settles on the nearer one.
    pager.horizontalScrollBar()->setValue(600);
    // 600 / 320 is 1.875, nearer to 2 than to 1, so the pager moves on to 2 * 320 = 640.
    EXPECT_EQ(pager.currentPage(), 2);
    EXPECT_EQ(pager.horizontalScrollBar()->value(), 640);

    dots.setHidesForSinglePage(true);
    dots.setNumberOfPages(1);
    EXPECT_TRUE(dots.isHidden());
}

TEST_F(Lists, ActionSheetAnswersWithTheTappedButtonAndGoes) {
    Window window;
    window.show();
    ActionSheet sheet(QStringLiteral("Share <this>"));
    sheet.addButton("Post to wall");
    // addButton() returns the index of the new button, here 1, and the special roles are given by
    // that index.
    sheet.setDestructiveButtonIndex(sheet.addButton("Delete"));
    sheet.setCancelButtonIndex(sheet.addButton("Cancel"));
    QSignalSpy clicked(&sheet, &ActionSheet::clickedButtonAtIndex);
    sheet.showInView(&window);
    EXPECT_TRUE(sheet.isPresented());
    // A window 480 high ends at pixel row 479, so the sheet stands on its lower edge.
    EXPECT_EQ(sheet.geometry().bottom(), 479);
    EXPECT_EQ(sheet.buttonTitle(2), "Cancel");
    // The gap above Cancel must be wider than the one between the other two buttons.
    EXPECT_GT(sheet.button(2)->y() - sheet.button(1)->geometry().bottom(), sheet.button(1)->y() - sheet.button(0)->geometry().bottom());
    QTest::mouseClick(sheet.button(1), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), 1);
    EXPECT_FALSE(sheet.isPresented());
    sheet.dismissWithClickedButtonIndex(0, false);  // gone already: nothing
    EXPECT_EQ(clicked.count(), 1);
}
