// The item pagers against a recording screen controller and the coordinator
// on fakes: moves by voice at the ends of the list and of the text, more
// items asked for, lazily fetched bodies, deletion, reading.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "PagerFixtures.h"
#include "core/Xml.h"
#include "support/TestSupport.h"
#include "ui/screens/LayoutManager.h"
#include "ui/screens/ScreenGeometry.h"

using namespace tavrel;
using namespace tavrel::test;

namespace {

const char* kStory = R"(<viewLayout type="headerBody_singleItem">
    <componnent id="h0" refID="title"/><componnent id="h1" refID="author"/>
    <componnent id="info" refID="status"/><componnent id="body" refID="text"/></viewLayout>)";

const char* kAlbum = R"(<viewLayout type="headerBody_singleItemDetail">
    <componnent id="h0" refID="title"/><componnent id="h1" refID="year"/><componnent id="icon" refID="cover"/>
    <componnent id="body" refID="tracks"><componnent id="cell">
      <componnent id="body" refID="track_title"/><componnent id="id" refID="track_key"/></componnent></componnent>
    <toolBar><barItem action="share" id="b1"/></toolBar></viewLayout>)";

const QString kThreePages = QStringLiteral("aaaa.bbbb.cccc.");

template <class View>
struct Pager {
    explicit Pager(const char* xml, int cells = 5) : doc(XmlDocument::parse(QByteArray(xml))), view(doc.root()) {
        view.setTextMeasure(std::make_shared<CellMeasure>(cells));
        view.setTavrelController(&controller);
        view.resize(320, 392);
        view.show();
    }
    // Lays out, goes to item `item` and forgets what that told the coordinator.
    void start(int item = 0) {
        view.layoutTavrelItems();
        if (item > 0) view.scrollToPage(item);
        world.take();
        world.audio->sounds.clear();
        controller.loadMores = 0;
    }
    QStringList said() { return world.take(); }
    PagerWorld world;
    PagerController controller;
    XmlDocument doc;
    View view;
};

QStringList headerAndContent(const QString& header, const QString& content) {
    return {QStringLiteral("changeCurrentReadableHeader(%1)").arg(header),
            QStringLiteral("changeCurrentReadableContent(%1)").arg(content), "readContent"};
}
QStringList contentOnly(const QString& content) {
    return {QStringLiteral("changeCurrentReadableContent(%1)").arg(content), "readContent"};
}

// A text page turned: nothing to read while it turns (what is left of the
// page left behind is dropped), then the new page.
QStringList turnedTo(const QString& content) { return contentOnly(QString()) + contentOnly(content); }

// A finger on `w`: down at `from`, through `moves`, up where it last was.
void touch(QWidget* w, QPoint from, const QList<QPoint>& moves) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint& at : moves) QTest::mouseMove(w, from = at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, from);
}

}  // namespace

TEST(ItemPager, EveryCommandAtTheEndsOfTheListAndOfTheText) {
    struct Case {
        const char* name;
        int item;       // item on screen before
        int textPage;   // its text page before
        int total;      // items on the server (3 loaded)
        int command;    // index into the phrase table
        int itemAfter;  // page number after
        int textPageAfter;
        int loadMores;
        int sounds;
        QStringList said;
    };
    const Case cases[] = {
        {"next", 0, 0, 3, 5, 1, 0, 0, 0, headerAndContent("Item 2", "aaaa.")},
        {"skip on the last item, all loaded", 2, 0, 3, 4, 2, 0, 0, 0, headerAndContent("Item 3", "aaaa.")},
        // The trailing page stands for more: asked once, the new items come as a new list.
        {"Move Right on the last item, more on the server", 2, 0, 10, 2, 3, 0, 1, 0, {}},
        {"Move Left on the first item", 0, 0, 3, 3, 0, 0, 0, 0, headerAndContent("Item 1", "aaaa.")},
        {"Move Left", 2, 1, 3, 3, 1, 0, 0, 0, headerAndContent("Item 2", "aaaa.")},
        {"Page Down", 1, 0, 3, 0, 1, 1, 0, 1, turnedTo("bbbb.")},
        {"Page Down on the last text page", 1, 2, 3, 0, 1, 2, 0, 0, {}},
        {"Page Up on the first text page", 1, 0, 3, 1, 1, 0, 0, 0, {}},
        {"Page Up", 1, 2, 3, 1, 1, 1, 0, 1, turnedTo("bbbb.")},
        {"an index outside the table", 1, 0, 3, 6, 1, 0, 0, 0, {}},
        {"a negative index", 1, 0, 3, -1, 1, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pager<HeaderBodyView> p(kStory);
        p.controller.fill(3, kThreePages);
        p.controller.total = c.total;
        p.start(c.item);
        ASSERT_NE(p.view.currentPage(), nullptr);
        p.view.currentPage()->showPageNumder(c.textPage);
        p.said();
        p.view.respondToVoiceCommand(QStringLiteral("whatever"), c.command);
        EXPECT_EQ(p.view.getCurrentPageNumber(), c.itemAfter);
        if (c.itemAfter < 3) {
            ASSERT_NE(p.view.currentPage(), nullptr);
            EXPECT_EQ(p.view.getCurrentShowingItemIndex(), c.itemAfter);
            EXPECT_EQ(p.view.currentPage()->currentShowingPage(), c.textPageAfter);
        }
        EXPECT_EQ(p.controller.loadMores, c.loadMores);
        EXPECT_EQ(p.world.sounds().size(), c.sounds);
        EXPECT_EQ(p.said().join(" | ").toStdString(), c.said.join(" | ").toStdString());
    }
}

TEST(ItemPager, MoreItemsArriveAsANewListAndTheNewItemIsShown) {
    Pager<HeaderBodyView> p(kStory);
    p.controller.fill(2, kThreePages);
    p.controller.total = 4;
    p.start(1);
    EXPECT_EQ(p.view.contentPages(), 3);  // two items and the trailing page
    p.view.respondToVoiceCommand("next", 5);
    EXPECT_EQ(p.controller.loadMores, 1);
    p.controller.fill(4, kThreePages);
    p.view.layoutTavrelItems();
    EXPECT_EQ(p.view.getCurrentShowingItemIndex(), 2);
    EXPECT_EQ(p.view.getCurrentContentDescription(), std::optional<QString>("Item 3"));
    EXPECT_TRUE(p.said().contains("changeCurrentReadableContent(aaaa.)"));
    EXPECT_EQ(p.view.contentPages(), 4);
}

TEST(ItemPager, OneItemEmptyListAndEmptyHeaders) {
    Pager<HeaderBodyView> p(kStory);
    p.controller.fill(1);
    p.controller.total = 5;
    p.start();
    EXPECT_FALSE(p.view.noItemsLabel()->isVisible());
    EXPECT_FALSE(p.view.isScrollEnabled());  // one item cannot be swiped
    p.view.respondToVoiceCommand("next", 5);
    EXPECT_EQ(p.controller.loadMores, 1);

    Pager<HeaderBodyView> empty(kStory);
    empty.controller.fill(0);
    empty.start();
    EXPECT_TRUE(empty.view.noItemsLabel()->isVisible());
    EXPECT_EQ(empty.view.noItemsLabel()->text(), "No Items Available");
    EXPECT_EQ(empty.view.getCurrentReadableContent(), std::optional<QStringList>(QStringList()));  // nil
    ASSERT_TRUE(empty.view.getCurrentContentDescription().has_value());
    EXPECT_TRUE(empty.view.getCurrentContentDescription()->isNull());

    Pager<HeaderBodyView> blank(kStory);
    blank.controller.fill(2);
    blank.controller.items[0]->setValue("title", QString(""));
    blank.start();
    EXPECT_TRUE(blank.view.currentPage()->headerDataArray().isEmpty());
    EXPECT_TRUE(blank.view.getCurrentContentDescription()->isNull());
    EXPECT_EQ(blank.view.getCurrentReadableContent(), std::optional<QStringList>(QStringList{"Hi."}));
}

TEST(ItemPager, PageNumberBeforeTheFirstLayoutIsZero) {
    EXPECT_EQ(screens::pageForScrollOffset(640, 0), 0);
    EXPECT_EQ(screens::pageForScrollOffset(640, -5), 0);
    EXPECT_EQ(screens::pageForScrollOffset(480, 320), 2);
    Pager<HeaderBodyView> p(kStory);
    p.view.resize(0, 392);
    p.controller.fill(3);
    EXPECT_EQ(p.view.getCurrentPageNumber(), 0);
    p.view.layoutTavrelItems();
    EXPECT_EQ(p.view.getCurrentShowingItemIndex(), 0);
}

TEST(ItemPager, LazilyFetchedBodiesAreAskedForOnceAndReadWhenStillOnScreen) {
    Pager<HeaderBodyView> p(kStory, 100);
    p.controller.lazyBody = true;
    p.controller.fill(3, QString());
    p.start();
    EXPECT_TRUE(p.view.isBodyLazyFetched());
    EXPECT_EQ(p.controller.fetched, QList<int>({0, 1}));  // the page on screen and its neighbour
    EXPECT_TRUE(p.view.currentPage()->isLoadingShown());
    // The neighbour's body arrives: nothing is read.
    p.controller.items[1]->setValue("text", QString("Second story."));
    p.view.didChangeItemAtIndex(1);
    EXPECT_TRUE(p.said().isEmpty());
    // The shown item's body arrives: split at once and read.
    p.controller.items[0]->setValue("text", QString("First story."));
    p.view.didChangeItemAtIndex(0);
    EXPECT_FALSE(p.view.currentPage()->isLoadingShown());
    EXPECT_EQ(p.said(), contentOnly("First story."));
    // A full item that still lacks its body is not asked for again.
    p.view.scrollToPage(1);
    EXPECT_EQ(p.controller.fetched, QList<int>({0, 1, 2}));
    p.view.didChangeItemAtIndex(2);
    EXPECT_EQ(p.controller.fetched, QList<int>({0, 1, 2}));
    // A failed request shows its message as the body, and it is read on screen.
    p.view.scrollToPage(2);
    p.said();
    p.view.didErrorItemAtIndex(2, "The story could not be loaded");
    EXPECT_EQ(p.said(), contentOnly("The story could not be loaded"));
    // A refresh asks again.
    p.view.refresh();
    EXPECT_EQ(p.controller.fetched.last(), 2);
    EXPECT_EQ(p.controller.fetched.size(), 4);
}

TEST(ItemPager, PagesAfterADeletedItemShowTheItemsNowInTheirPlaces) {
    Pager<HeaderBodyView> p(kStory);
    p.controller.fill(4);
    p.start(1);
    ASSERT_EQ(p.view.builtPages(), QList<int>({0, 1, 2}));
    p.controller.items.removeAt(1);
    p.view.didDeleteItemAtIndex(1);
    EXPECT_EQ(p.view.numPages(), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(p.view.pageAt(k), nullptr);
        EXPECT_EQ(p.view.pageAt(k)->itemIndex(), k);
        EXPECT_EQ(p.view.pageAt(k)->headerDataArray(), QStringList({p.controller.items[k]->valueText("title")}));
        EXPECT_EQ(p.view.pageAt(k)->x(), k * p.view.scrollView()->width());
    }
    EXPECT_EQ(p.view.currentPage(), p.view.pageAt(1));
    EXPECT_EQ(p.said(), headerAndContent("Item 3", "Hi."));

    // The last item of the list goes: the pager steps back to the new last one.
    p.view.scrollToPage(2);
    p.controller.items.removeAt(2);
    p.view.didDeleteItemAtIndex(2);
    EXPECT_EQ(p.view.getCurrentShowingItemIndex(), 1);
    EXPECT_FALSE(p.view.hasPageViewEntry(2));

    // The last remaining item goes: no page is current and the context changed.
    Pager<HeaderBodyView> one(kStory);
    one.controller.fill(1);
    one.start();
    one.controller.items.clear();
    one.view.didDeleteItemAtIndex(0);
    EXPECT_EQ(one.view.currentPage(), nullptr);
    EXPECT_TRUE(one.said().contains("contextChanged"));
    EXPECT_TRUE(one.view.noItemsLabel()->isVisible());
}

TEST(ItemPager, ReadingTurnsTheTextPagesAndStopsAfterTheLast) {
    Pager<HeaderBodyView> p(kStory);
    p.controller.fill(2, kThreePages);
    p.start();
    EXPECT_EQ(p.view.getCurrentReadableContent(), std::optional<QStringList>(QStringList{"aaaa."}));
    p.view.didFinishReadingItemAtIndex(0);
    EXPECT_EQ(p.said(), turnedTo("bbbb."));
    p.view.didFinishReadingItemAtIndex(0);
    EXPECT_EQ(p.said(), turnedTo("cccc."));
    p.view.didFinishReadingItemAtIndex(0);
    EXPECT_TRUE(p.said().isEmpty());
    EXPECT_EQ(p.world.sounds().size(), 2);
    // Reading from the beginning turns back to the first text page.
    p.view.didStartReadingFromBeginning();
    EXPECT_EQ(p.view.currentPage()->currentShowingPage(), 0);
    EXPECT_EQ(p.said(), turnedTo("aaaa."));
    // A page turned by hand is read too; one that is not on screen is not.
    p.view.currentPage()->bodyViewUpSwipe();
    EXPECT_EQ(p.said(), turnedTo("bbbb."));
    p.view.tavrelItemViewContentPageChangedTo(p.view.pageAt(1), 1);
    EXPECT_TRUE(p.said().isEmpty());
}

TEST(ItemPager, ImageBodyClearsAnEmptyIconAndTheLayoutTypesAreRegistered) {
    Pager<ImageBodyView> p(R"(<viewLayout type="imageBody_singleItem"><componnent id="h0" refID="title"/>
        <componnent id="h1" refID="kind"/><componnent id="icon" refID="photo"/><componnent id="body" refID="text"/></viewLayout>)");
    p.controller.fill(1);
    p.controller.items[0]->setValue("kind", QString(""));
    p.controller.items[0]->setValue("photo", QString(""));
    p.start();
    auto* page = qobject_cast<ImageBodySingleItemView*>(p.view.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->headerDataArray(), QStringList({"Item 1"}));
    EXPECT_TRUE(page->icon().isNull());
    EXPECT_EQ(page->headerView()->x(), 100);

    registerPagerLayouts();
    const char* types[] = {"headerBody_singleItem", "imageBody_singleItem", "headerBody_singleItemDetail"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        XmlDocument doc = XmlDocument::parse(QByteArray("<viewLayout type=\"") + type + "\"/>");
        std::unique_ptr<TavrelBaseView> view(LayoutManager::generateViewFromLayoutStructure(doc.root(), nullptr));
        ASSERT_NE(view, nullptr);
        EXPECT_NE(dynamic_cast<ItemPagerView*>(view.get()), nullptr);
    }
}

// ---------------------------------------------------------------- sub-items

namespace {

TavrelItemPtr album(int id, int tracks) {
    auto item = PagerController::item(id, QStringLiteral("Album %1").arg(id), QString());
    item->setValue("year", QString("2024"));
    auto list = std::make_shared<TavrelItemList>();
    for (int t = 0; t < tracks; ++t) {
        auto track = std::make_shared<TavrelItem>();
        track->setItemID(QStringLiteral("%1-%2").arg(id).arg(t + 1));
        track->setValue("track_title", QStringLiteral("Track %1").arg(t + 1));
        track->setValue("track_key", QStringLiteral("k%1").arg(t + 1));
        list->append(track);
    }
    item->setValue("tracks", ItemValue(list));
    return item;
}

ToolbarActionPtr action(const QString& key, const QString& label) {
    auto a = std::make_shared<ToolbarAction>();
    a->setIsCustom(true);
    a->setAction(key);
    a->setLabel(label);
    return a;
}

struct Albums : Pager<HeaderBodyItemsView> {
    explicit Albums(int count = 3, int tracks = 3) : Pager(kAlbum) {
        for (int i = 0; i < count; ++i) controller.items << album(i + 1, tracks);
    }
    int row() { return view.currentPage() ? view.currentPage()->selectedRowIndex() : -2; }
};

}  // namespace

TEST(ItemsPager, SubItemsAreReadInTurnAndStopAfterTheLast) {
    Albums a;
    a.view.layoutTavrelItems();
    EXPECT_EQ(a.row(), 0);
    const QStringList atLayout = a.said();
    EXPECT_TRUE(atLayout.contains("changeCurrentReadableHeader( .Album 1  .2024 )"));
    EXPECT_EQ(atLayout.mid(atLayout.size() - 2), contentOnly("Track 1"));
    for (int next = 2; next <= 3; ++next) {
        a.view.didFinishReadingItemAtIndex(0);
        ASSERT_TRUE(waitFor([&] { return a.row() == next - 1; }, 5000));
        EXPECT_EQ(a.said(), contentOnly(QStringLiteral("Track %1").arg(next)));
    }
    a.view.didFinishReadingItemAtIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(a.row(), 2);
    EXPECT_TRUE(a.said().isEmpty());
    // From the beginning again.
    a.view.didStartReadingFromBeginning();
    EXPECT_EQ(a.row(), 0);
    EXPECT_EQ(a.said(), contentOnly("Track 1"));
}

TEST(ItemsPager, CommandsMoveTheSelectionOrTheItem) {
    // `read`: the content handed over last (null: nothing handed over). A
    // page that becomes current goes back to its first row and hands that
    // over, so its reading starts at its first sub-item.
    struct Case {
        const char* name;
        int item, row, command;
        int itemAfter, rowAfter;
        QString read;
    };
    const Case cases[] = {
        {"Page Down", 0, 0, 0, 0, 1, "Track 2"},
        {"Page Down on the last sub-item", 0, 2, 0, 0, 2, QString()},
        {"Page Up on the first sub-item", 0, 0, 1, 0, 0, QString()},
        {"Page Up", 0, 2, 1, 0, 1, "Track 2"},
        {"previous", 1, 1, 6, 0, 0, "Track 1"},
        {"Move Left", 1, 1, 3, 0, 0, "Track 1"},
        {"previous on the first item", 0, 1, 6, 0, 0, "Track 1"},
        {"next", 0, 2, 5, 1, 0, "Track 1"},  // a page never shown too
        {"outside the table", 0, 1, 7, 0, 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Albums a;
        a.start(c.item);
        ASSERT_TRUE(a.view.currentPage()->selectItemAtIndex(c.row));
        a.said();
        a.view.respondToVoiceCommand("whatever", c.command);
        EXPECT_EQ(a.view.getCurrentShowingItemIndex(), c.itemAfter);
        EXPECT_EQ(a.row(), c.rowAfter);
        const QStringList said = a.said();
        if (!c.read.isNull())
            EXPECT_EQ(said.mid(said.size() - 2), contentOnly(c.read));
        else
            EXPECT_TRUE(said.isEmpty()) << said.join(", ").toStdString();
    }
}

TEST(ItemsPager, PlainBodyFailedFetchAndLazyBodies) {
    Albums plain(1);
    plain.controller.items[0]->setValue("tracks", QString("Just one line."));
    plain.start();
    EXPECT_EQ(plain.view.currentPage()->bodyView()->numberOfRows(0), 1);
    EXPECT_EQ(plain.view.getCurrentReadableContent(), std::optional<QStringList>(QStringList{"Just one line."}));

    Albums lazy(5, 0);
    lazy.controller.lazyBody = true;
    for (auto& item : lazy.controller.items) item->attributesValues().remove("tracks");
    lazy.start();
    EXPECT_EQ(lazy.controller.fetched, QList<int>({0, 1}));
    EXPECT_TRUE(lazy.view.currentPage()->isLoadingShown());
    // The fetch fails: its message stands for the rows and is read.
    lazy.view.didErrorItemAtIndex(0, "The album could not be loaded");
    EXPECT_FALSE(lazy.view.currentPage()->isLoadingShown());
    EXPECT_EQ(lazy.view.currentPage()->bodyView()->numberOfRows(0), 0);
    EXPECT_FALSE(lazy.view.currentPage()->selectItemAtIndex(0));
    EXPECT_EQ(lazy.said(), contentOnly("The album could not be loaded"));
    // Once the page on screen asked again, other pages do not ask until the next layout.
    lazy.view.refresh();
    EXPECT_EQ(lazy.controller.fetched, QList<int>({0, 1, 0}));
    EXPECT_FALSE(lazy.view.isBodyLazyFetched());
    lazy.view.scrollToPage(2);
    lazy.view.scrollToPage(3);
    EXPECT_EQ(lazy.controller.fetched, QList<int>({0, 1, 0}));
    lazy.view.layoutTavrelItems();
    EXPECT_TRUE(lazy.view.isBodyLazyFetched());
}

TEST(ItemsPager, ToolbarMenuAddsTheSelectedSubItemsActions) {
    Albums a(2);
    a.controller.items[0]->attachedActions().insert("buy", action("buy", "Buy album"));
    a.controller.items[0]->valueList("tracks")->at(1)->attachedActions().insert("play", action("play", "Play track"));
    a.start();
    auto labels = [&] {
        QStringList out;
        for (const ToolbarActionPtr& t : a.view.toolbarActions()) out << t->label();
        return out;
    };
    const QStringList layoutOnly = [&] {
        QStringList out;
        for (const ToolbarActionPtr& t : a.view.layout().toolbarActions()) out << t->label();
        return out;
    }();
    EXPECT_EQ(labels(), layoutOnly + QStringList({"Buy album"}));
    a.view.respondToVoiceCommand("Page Down", 0);
    EXPECT_EQ(labels(), layoutOnly + QStringList({"Buy album", "Play track"}));
    EXPECT_EQ(a.view.getSelectionPathForCurrentItem(), "tracks/1/track_key");
    // The menu offers the same list.
    QVariantMap custom;
    a.view.getViewCustomCommand(custom);
    EXPECT_EQ(custom.value("commands").toStringList(), QStringList({"Buy album", "Play track"}));
    // A sub-item chosen in the table cuts the sentence short and is read.
    a.said();
    a.view.headerBodyViewDidSelectItemAtIndex(a.view.currentPage(), 2);
    EXPECT_EQ(a.row(), 2);
    const QStringList said = a.said();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.first(), "readUnInterrupted(.,nil,0,YES,NO)");
    EXPECT_EQ(said.mid(said.size() - 2), contentOnly("Track 3"));
}

// The pager's sideways scrolling must not take a vertical swipe away from
// the body it starts on.
TEST(ItemPager, AVerticalSwipeOnTheBodyTurnsItsTextPage) {
    Pager<HeaderBodyView> p(kStory);
    p.controller.fill(3, kThreePages);
    p.start();
    HeaderBodySingleItemView* page = p.view.currentPage();
    QWidget* body = page->bodyView();
    touch(body, {100, 150}, {{100, 140}, {100, 120}, {100, 100}});
    EXPECT_EQ(page->currentShowingPage(), 1);
    EXPECT_EQ(p.view.getCurrentPageNumber(), 0);
}

// A touch on the body that does not move the pager sideways (a vertical
// swipe, a tap) is no end of a sideways scroll: the item's header is not
// read again, only the turned page is.
TEST(ItemPager, ATouchThatStaysOnTheItemDoesNotReadItsHeaderAgain) {
    const struct {
        const char* name;
        QList<QPoint> moves;  // from (100, 150), released at the last
        int textPage;
        QStringList said;
    } cases[] = {
        {"a vertical swipe up", {{100, 140}, {100, 120}, {100, 100}}, 1, turnedTo("bbbb.")},
        {"a tap", {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pager<HeaderBodyView> p(kStory);
        p.controller.fill(3, kThreePages);
        p.start();
        HeaderBodySingleItemView* page = p.view.currentPage();
        QWidget* body = page->bodyView();
        touch(body, {100, 150}, c.moves);
        QTest::qWait(300);  // the scroller settles
        EXPECT_EQ(page->currentShowingPage(), c.textPage);
        EXPECT_EQ(p.view.getCurrentPageNumber(), 0);
        EXPECT_EQ(p.said(), c.said);
    }
}

