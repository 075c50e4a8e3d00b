// The pages of the item pagers: frames, text pages turned by swipes, the
// footer while the body is split, the items pager's page and its rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "PagerFixtures.h"
#include "ui/pagers/HeaderBodySingleItemDetailView.h"
#include "ui/pagers/HeaderBodySingleItemView.h"
#include "ui/pagers/PagerGeometry.h"

using namespace tavrel;
using namespace tavrel::test;

// All frames come from one 320 x 392 page. The body starts 10 points under the header (10 + 88 +
// 10 = 108) and ends at 108 + 264 = 372, where both footer labels begin.
TEST(PagerGeometry, FramesOfThePages) {
    const QRectF page(0, 0, 320, 392);
    const pagers::SingleItemFrames f = pagers::singleItemFrames(page);
    EXPECT_EQ(f.header, QRectF(10, 10, 300, 88));
    EXPECT_EQ(f.body, QRectF(10, 108, 300, 264));
    EXPECT_EQ(f.pageNumberLabel, QRectF(10, 372, 100, 15));
    EXPECT_EQ(f.infoLabel, QRectF(110, 372, 200, 15));
    // The text page sits 5 points inside the body on each side, so 300 x 264 becomes 290 x 254.
    EXPECT_EQ(pagers::textPageRect(f.body.size()), QRectF(5, 5, 290, 254));
    EXPECT_EQ(pagers::imageItemFrames(page).header, QRectF(100, 10, 210, 88));
    EXPECT_DOUBLE_EQ(pagers::imageItemIconFrame(page).height(), 372 * 0.22 - 5);
    EXPECT_EQ(pagers::detailFrames(page, false).header, QRectF(10, 10, 300, 88));
    // An icon pushes the header's left edge from 10 to 100 while its right edge stays at 310,
    // hence the width of 210. The table keeps the same frame as the plain body.
    EXPECT_EQ(pagers::detailFrames(page, true).header, QRectF(100, 10, 210, 88));
    EXPECT_TRUE(pagers::detailFrames(page, false).icon.isEmpty());
    EXPECT_EQ(pagers::detailFrames(page, true).table, QRectF(10, 108, 300, 264));
}

TEST(PagerGeometry, HeaderLinesShareTheBoxAndNoLinesGiveNoFrame) {
    struct Case {
        int k, n;
        QRectF frame;
    };
    // Three lines share what is left of the 88 points after 2 and 3 x 2 are taken off: 80 / 3,
    // about 26.67 each. The third line therefore starts at 4 + 2 x 26.67 = 57.33. A single line
    // fits the same sum: 88 - 2 - 2 = 84.
    const double third = (88 - 2 - 6) / 3.0;
    const Case cases[] = {
        {0, 1, QRectF(5, 4, 296, 84)},
        {2, 3, QRectF(5, 4 + 2 * third, 296, third)},
        {0, 0, QRectF()},  // no lines: nothing is divided
        {1, 0, QRectF()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(c.k).arg(c.n).toStdString());
        const QRectF r = pagers::headerLineFrame(QSizeF(300, 88), c.k, c.n);
        EXPECT_DOUBLE_EQ(r.y(), c.frame.y());
        EXPECT_DOUBLE_EQ(r.height(), c.frame.height());
        EXPECT_EQ(r.isEmpty(), c.frame.isEmpty());
    }
}

namespace {

// Records what the footer shows at each report of the split.
class RecordingPage : public HeaderBodySingleItemView {
public:
    using HeaderBodySingleItemView::HeaderBodySingleItemView;
    QStringList labels;
    // The base class runs first because it writes the footer; reading the label before that call
    // would record the text of the previous report.
    void splitCompletePage(int page, int total) override {
        HeaderBodySingleItemView::splitCompletePage(page, total);
        labels << pageNumberLabelText();
    }
    void splitCompleted(int total) override {
        HeaderBodySingleItemView::splitCompleted(total);
        labels << pageNumberLabelText();
    }
};

// A page on screen with its own recording world. The world is declared before the page, so it is
// built first and outlives it.
struct PageFixture {
    // With 5 cells a text such as "aaaa.bbbb.cccc." splits into three pages, one for each
    // five-character sentence.
    explicit PageFixture(int cells = 5) : page(QRectF(0, 0, 320, 392), nullptr, std::make_shared<CellMeasure>(cells)) {
        page.show();
    }
    // Sends one whole touch to the body synchronously: press, moves, release. The page has handled
    // everything when this returns, so callers can check it without running the event loop.
    void drag(QPointF from, const QList<QPointF>& moves) {
        QWidget* body = page.bodyView();
        QMouseEvent press(QEvent::MouseButtonPress, from, body->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(body, &press);
        QPointF last = from;
        for (QPointF to : moves) {
            // Qt reports no changed button for a move; the held left button appears only in the
            // set of pressed buttons.
            QMouseEvent move(QEvent::MouseMove, to, body->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(body, &move);
            last = to;
        }
        // The release happens at the last move, or at the press point when there were no moves, so
        // it adds no distance of its own.
        QMouseEvent release(QEvent::MouseButtonRelease, last, body->mapToGlobal(last), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(body, &release);
    }
    PagerWorld world;
    RecordingPage page;
};

}  // namespace

TEST(OneItemPage, FooterWhileSplittingAndDone) {
    PageFixture f;
    f.page.setBodyText("aaaa.bbbb.cccc.");
    EXPECT_TRUE(f.page.labels.isEmpty());  // not on screen: not split yet
    f.page.viewWillAppear();
    // Three page reports and the final one. The question mark stays while the total is
    // provisional: after the first page the footer already counts a second, after the second a
    // third, and the third report adds none. Completion only removes the mark.
    EXPECT_EQ(f.page.labels, QStringList({"Page 1/2?", "Page 1/3?", "Page 1/3?", "Page 1/3"}));
    EXPECT_EQ(f.page.numPages(), 3);
    EXPECT_EQ(f.page.frontTextPage()->text(), "aaaa.");
    // Off screen a new body waits; back on screen it is split.
    f.page.viewWillDisappear();
    // Drops the four labels of the first split so that the next checks see only reports for the
    // new body.
    f.page.labels.clear();
    f.page.setBodyText("one.");
    EXPECT_TRUE(f.page.labels.isEmpty());
    f.page.viewWillAppear();
    EXPECT_EQ(f.page.labels, QStringList({"Page 1/1?", "Page 1/1"}));
    // One text page: swipes turn nothing.
    f.page.bodyViewUpSwipe();
    f.page.bodyViewDownSwipe();
    EXPECT_EQ(f.page.currentShowingPage(), 0);
    EXPECT_EQ(f.page.pageNumberLabelText(), "Page 1/1");
    EXPECT_TRUE(f.world.sounds().isEmpty());
}

TEST(OneItemPage, VerticalSwipesOfTenPointsTurnOnePage) {
    struct Case {
        const char* name;
        int startPage;
        QPointF from;
        QList<QPointF> moves;
        int page;
    };
    // Distance is measured from the press point: 100 to 90 is enough, 100 to 91 is not. In the
    // long drag the move to 85 already turns the page, and the later moves to 60 and 30 must not
    // turn another.
    const Case cases[] = {
        {"9 points up", 0, {100, 100}, {{100, 91}}, 0},
        {"10 points up", 0, {100, 100}, {{100, 90}}, 1},
        {"one touch turns one page", 0, {100, 100}, {{100, 85}, {100, 60}, {100, 30}}, 1},
        {"10 points down", 1, {100, 100}, {{100, 110}}, 0},
        {"9 points down", 1, {100, 100}, {{100, 109}}, 1},
        {"down on the first page", 0, {100, 100}, {{100, 140}}, 0},
        {"up on the last page", 2, {100, 100}, {{100, 40}}, 2},
        {"sideways", 0, {100, 100}, {{160, 105}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps sounds and the shown page from carrying over.
        PageFixture f;
        f.page.setBodyText("aaaa.bbbb.cccc.");
        f.page.viewWillAppear();
        // The text has to be split before a start page can be chosen. This jump must stay silent,
        // since the sound count below expects only the turn made by the drag.
        f.page.showPageNumder(c.startPage);
        f.drag(c.from, c.moves);
        EXPECT_EQ(f.page.currentShowingPage(), c.page);
        EXPECT_EQ(f.page.pageNumberLabelText(), QStringLiteral("Page %1/3").arg(c.page + 1));
        const int turns = c.page != c.startPage ? 1 : 0;
        EXPECT_EQ(f.world.sounds().size(), turns);
        if (turns) {
            EXPECT_TRUE(f.world.sounds().first().endsWith("sounds/page_turn.wav"));
            EXPECT_EQ(f.page.frontTextPage()->text(), f.page.paginator().getTextOfPage(c.page));
        }
        // The stored press position is back at zero after each touch, whether or not a page
        // turned.
        EXPECT_EQ(f.page.startTouchPosition(), QPointF(0, 0));
    }
}

TEST(OneItemPage, HeaderLinesInfoAndMissingBody) {
    PageFixture f;
    f.page.setHeaderData({"Title", "By someone"});
    f.page.setInfoText("Unread");
    ASSERT_EQ(f.page.headerLabels().size(), 2);
    EXPECT_EQ(f.page.headerLabels()[1]->text(), "By someone");
    EXPECT_EQ(f.page.headerLabels()[1]->geometry(),
              kit::toRect(pagers::headerLineFrame(f.page.headerView()->size(), 1, 2)));
    EXPECT_EQ(f.page.infoText(), "Unread");
    f.page.setHeaderData({});
    EXPECT_TRUE(f.page.headerLabels().isEmpty());
    f.page.viewWillAppear();
    // The page is already on screen here, so the new body is split within this call and its first
    // page can be read at once.
    f.page.setBodyText("aaaa.bbbb.");
    EXPECT_EQ(f.page.frontTextPage()->text(), "aaaa.");
    // No body: the box empties and the page label stays.
    f.page.setBodyText(QString());
    EXPECT_EQ(f.page.frontTextPage()->text(), "");
    EXPECT_EQ(f.page.pageNumberLabelText(), "Page 1/2");
}

namespace {

// A data source whose answers the test can change between reloads. The page keeps asking it, so a
// change shows up only after the matching reload call.
class RowsSource : public HeaderBodySingleItemDetailViewDataSource {
public:
    // Kept apart from the titles so that the count can drop to zero while the strings remain.
    int headers = 2;
    QStringList titles{"Album", "2024"};
    QStringList rows{"One", "Two", "Three"};
    QString icon;
    int numberOfHeadersData(HeaderBodySingleItemDetailView*) override { return headers; }
    QString headerBodyViewTitleForHeaderAtIndex(HeaderBodySingleItemDetailView*, int k) override {
        return titles.value(k);
    }
    QString headerBodyViewValueForHeaderAtIndex(HeaderBodySingleItemDetailView*, int) override { return {}; }
    // The row count depends on the page's own message: while one is shown there are no rows. A
    // reload must therefore clear the message before it asks for the count, or the table would
    // stay empty.
    int numberOfDataRows(HeaderBodySingleItemDetailView* v) override {
        return v->infoText().isEmpty() ? int(rows.size()) : 0;
    }
    QString headerBodyViewDataBodyAtIndex(HeaderBodySingleItemDetailView*, int r) override { return rows.value(r); }
    // The optional holds a value even when the path is empty, so the page has to check the string
    // as well.
    std::optional<QString> headerImage(HeaderBodySingleItemDetailView*) override { return icon; }
};

}  // namespace

TEST(ItemsPage, SelectionRowsAndMessage) {
    PagerWorld world;
    RowsSource source;
    HeaderBodySingleItemDetailView page(QRectF(0, 0, 320, 392));
    page.setDataSource(&source);
    page.show();
    page.reloadData();
    // Loading rows selects nothing by itself; -1 stands for no selection.
    EXPECT_EQ(page.selectedRowIndex(), -1);
    EXPECT_EQ(page.bodyView()->numberOfRows(0), 3);
    ASSERT_EQ(page.headerLabels().size(), 2);
    EXPECT_EQ(kit::tag(page.headerLabels()[1]), 161);
    // An empty icon path leaves the header box at its full width.
    EXPECT_EQ(page.headerView()->geometry(), kit::toRect(pagers::detailFrames(QRectF(0, 0, 320, 392), false).header));

    struct Step {
        int select;
        bool answer;
        int selected;
    };
    // The steps run on one page and build on each other. Indexes just outside the three rows (-1
    // and 3) are refused and leave the selection alone, choosing the selected row again still
    // succeeds, and the last step leaves row 0 selected for the cell checks below.
    const Step steps[] = {{-1, false, -1}, {3, false, -1}, {2, true, 2}, {2, true, 2}, {0, true, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.select);
        EXPECT_EQ(page.selectItemAtIndex(s.select), s.answer);
        EXPECT_EQ(page.selectedRowIndex(), s.selected);
    }
    EXPECT_TRUE(page.bodyView()->cellForRow({0, 0})->isSelected());
    // Row 2 was selected earlier, so this shows that a new selection clears the old one.
    EXPECT_FALSE(page.bodyView()->cellForRow({0, 2})->isSelected());
    // Rows grow with their text, wrapped by words.
    const int oneLine = HeaderBodySingleItemDetailView::rowHeightForText("One", 300);
    // The lower bound is one line of the row font plus 20 points.
    EXPECT_GE(oneLine, QFontMetrics(paginationFont("Helvetica", 14)).height() + 20);
    // Twenty repeats make 260 characters, far too wide for 300 points on one line.
    EXPECT_GT(HeaderBodySingleItemDetailView::rowHeightForText(QString("a long title ").repeated(20), 300), 2 * oneLine);

    // A message stands in for the rows; nothing can be selected.
    page.showInfo("The album could not be loaded");
    EXPECT_EQ(page.infoText(), "The album could not be loaded");
    EXPECT_EQ(page.bodyView()->numberOfRows(0), 0);
    // Index 1 is still valid in the source's own list; it is refused because the page shows no
    // rows.
    EXPECT_FALSE(page.selectItemAtIndex(1));
    // A reload takes the message away and the rows come back.
    page.reloadData();
    EXPECT_TRUE(page.infoText().isEmpty());
    EXPECT_EQ(page.bodyView()->numberOfRows(0), 3);

    // Headers counted as none place no line.
    source.headers = 0;
    // Only the headers are asked for again. The two labels from before must go even though the
    // source still has both titles, because the count decides.
    page.reloadHeaderData();
    EXPECT_TRUE(page.headerLabels().isEmpty());
}
