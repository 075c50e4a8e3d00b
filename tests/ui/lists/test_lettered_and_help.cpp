// The lettered list and the help screen.
#include <gtest/gtest.h>

#include <QTextEdit>
#include <QUrl>

#include "ListFakes.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/lists/HelpView.h"
#include "ui/lists/LetteredList.h"

using namespace tavrel;
using tavrel::test::ListController;
using tavrel::test::RecordingBrain;

namespace {

// Builds a lettered list in the order it needs: controller, finalizeInit, size, show, and then the
// layout that reads the items. The list is made from doc.root(), so doc is declared before it and
// outlives it, as do controller and brain.
struct Lettered {
    explicit Lettered(const QStringList& titles)
        : doc(XmlDocument::parse(QByteArray("<viewLayout type=\"two_view_list_with_loadMore\">"
                                            "<componnent id=\"title\" refID=\"name\"/>"
                                            "<componnent id=\"icon\" refID=\"pic\" spoken=\"false\"/></viewLayout>"))),
          list(new TwoViewListWithLoadMore(doc.root())) {
        // Ids follow the order of the titles from 1, so "selectItem(2)" in the journal means the
        // second title.
        int id = 1;
        for (const QString& t : titles) controller.items << ListController::item(id++, t);
        list->setTavrelController(&controller);
        list->finalizeInit();
        list->resize(320, 416);
        list->show();
        list->layoutTavrelItems();
    }
    ~Lettered() { delete list; }
    // Returns what the table shows from top to bottom. Item rows get two leading spaces to tell
    // them from letter rows, and a row without a cell gives a null string.
    QStringList rows() {
        QStringList out;
        for (int r = 0; r < list->table()->numberOfRows(0); ++r) {
            auto* cell = list->table()->cellForRow({0, r});
            if (auto* item = dynamic_cast<TextImageCell*>(cell))
                out << "  " + item->itemView()->titleLabel()->text();
            else
                out << (cell ? cell->textLabel()->text() : QString());
        }
        return out;
    }
    QStringList commands() {
        QVariantMap c;
        list->getViewAcousticCommands(c);
        return c.value("commands").toStringList();
    }
    RecordingBrain brain;
    ListController controller;
    XmlDocument doc;
    TwoViewListWithLoadMore* list;
};

}  // namespace

TEST(LetteredList, LettersAreSortedIgnoringCaseAndCounted) {
    Lettered f({"Bob", "anna", "Carl", "7up"});
    // Sorting ignores case but each letter keeps the case of its title, so "a" from "anna" stands
    // between "7" and "B".
    EXPECT_EQ(f.list->groups(), QStringList({"7", "a", "B", "C"}));
    EXPECT_EQ(f.rows(), QStringList({"7 (1 friends)", "a (1 friends)", "B (1 friends)", "C (1 friends)"}));
    EXPECT_EQ(f.list->getCurrentContentDescription(), QString("letter"));
    // With no letter open there are no items to read, and the content is a single "." instead of
    // an empty list.
    EXPECT_EQ(*f.list->getCurrentReadableContent(), QStringList({"."}));
}

TEST(LetteredList, OpeningALetterInsertsItsItems) {
    Lettered f({"Al", "Bea", "Ben", "Cy"});
    f.list->table()->cellForRow({0, 1})->click();  // B
    EXPECT_EQ(f.rows(), QStringList({"A (1 friends)", "B (2 friends)", "  Bea", "  Ben", "C (1 friends)"}));
    // Letter rows are 30 high and item rows 55. Rows 2 and 3 are the two items under B.
    const int heights[] = {30, 30, 55, 55, 30};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(f.list->heightForRow(f.list->table(), {0, r}), heights[r]) << r;
    // The commands don't follow the screen: the open letter's items come first, then every letter
    // with a dot in front. Index 0 is therefore Bea, though she stands in row 2.
    EXPECT_EQ(f.commands(), QStringList({"Bea", "Ben", ".A", ".B", ".C"}));
    EXPECT_EQ(*f.list->getCurrentReadableContent(), QStringList({"Bea", "Ben"}));
    EXPECT_EQ(f.list->getCurrentContentDescription(), QString("item"));

    struct Case {
        int index;
        QString expected;  // the controller's last entry
    };
    // Each spoken index is handled as a touch on its row.
    for (const Case& c : {Case{0, "selectItem(2)"}, Case{3, "indexedBy(name,B)"}, Case{1, "selectItem(3)"},
                          Case{4, "indexedBy(name,C)"}}) {
        SCOPED_TRACE(c.index);
        f.list->respondToVoiceCommand("x", c.index);
        EXPECT_EQ(f.controller.journal.last(), c.expected);
    }
    // Opening C has closed B, so only one letter shows its items at a time.
    EXPECT_EQ(f.rows(), QStringList({"A (1 friends)", "B (2 friends)", "C (1 friends)", "  Cy"}));
}

TEST(LetteredList, UntitledItemsAndOutOfRangeIndexesGoNowhereHarmful) {
    Lettered f({"7up", "", QString(), "Zed"});
    // No first character: counted under "Others" with 7up.
    EXPECT_EQ(f.list->groups(), QStringList({"7", "Z", "Others"}));
    // "7up" is counted twice, under its own "7" and again here, which with the two untitled items
    // makes three.
    EXPECT_EQ(f.list->letterRowText("Others"), "Others (3 friends)");
    EXPECT_EQ(f.commands(), QStringList({".7", ".Z", ".Others"}));

    // Indexes outside the commands are ignored.
    for (int index : {-1, 3, 99}) {
        // Cleared on each turn, so that an entry can only come from the index being tried.
        f.controller.journal.clear();
        f.list->respondToVoiceCommand("x", index);
        EXPECT_TRUE(f.controller.journal.isEmpty()) << index;
    }
    f.list->respondToVoiceCommand(".Others", 2);
    EXPECT_EQ(f.controller.journal.last(), "indexedBy(name,reg:^[^A-Za-z].*)");
    ASSERT_TRUE(f.list->selectedGroupItems());
    // The pattern needs a first character, so the controller's answer holds only "7up". The two
    // untitled items have to be added by the list itself.
    EXPECT_EQ(f.list->selectedGroupItems()->size(), 3);
    // Rows 0 to 2 are the letters 7, Z and Others; the opened items follow the last of them.
    EXPECT_EQ(f.rows().mid(3), QStringList({"  7up", "  ", "  "}));
}

TEST(LetteredList, ALetterWhoseItemsWentShowsNoItemAvailable) {
    Lettered f({"Al", "Bea"});
    // The layout has already counted Bea under B, so the letter row remains and only the query
    // made on opening finds nothing.
    f.controller.items.removeLast();  // Bea goes before B is opened
    f.list->table()->cellForRow({0, 1})->click();
    EXPECT_EQ(f.list->letterRowText("B"), "B (No Item Available friends)");
    // An open letter without items is described like a closed list, since there is no item to
    // read.
    EXPECT_EQ(f.list->getCurrentContentDescription(), QString("letter"));
    EXPECT_FALSE(f.list->canEditRow(f.list->table(), {0, 0}));
}

// ---------------------------------------------------------------- help

namespace {
HelpEntityPtr page(const QString& title, const QString& text) {
    auto e = HelpEntity::initWithPath(QString(), title);  // no path: nothing to fetch
    e->setHelpText(text);
    return e;
}
}  // namespace

TEST(HelpView, OnePageOpensAtOnceSeveralWaitForAChoice) {
    RecordingBrain brain;
    struct Case {
        int pages;
        int openAtStart;
        int openRow;
    };
    // A single page is open from the start (index 0), while with two none is (-1). An open page's
    // row is 350 high when it is alone and 230 when there are two.
    for (const Case& c : {Case{1, 0, 350}, Case{2, -1, 230}}) {
        SCOPED_TRACE(c.pages);
        HelpView help;
        help.resize(320, 416);
        help.show();
        QList<HelpEntityPtr> pages;
        for (int i = 0; i < c.pages; ++i) pages << page(QStringLiteral("Page %1").arg(i), QStringLiteral("Text %1").arg(i));
        help.setHelpEntities(pages);
        help.viewDidAppear();
        EXPECT_EQ(help.selectedHelpEntity(), c.openAtStart);
        // With one page this selects the page that is already open and must not close it; with two
        // it opens the second.
        help.selectSection(c.pages - 1);
        EXPECT_EQ(help.heightForRow(help.table(), {c.pages - 1, 0}), c.openRow);
        auto* text = qobject_cast<QTextEdit*>(
            kit::findByTag(help.table()->cellForRow({c.pages - 1, 0})->contentView(), HelpView::kTextTag));
        ASSERT_TRUE(text);
        // Visibility is asked relative to the help view, so the answer doesn't depend on the
        // window really being on screen.
        EXPECT_TRUE(text->isVisibleTo(&help));
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Text %1").arg(c.pages - 1));
        EXPECT_EQ(*help.getCurrentReadableContent(), QStringList{QStringLiteral("Text %1").arg(c.pages - 1)});
        EXPECT_EQ(help.getCurrentContentDescription(), QStringLiteral("Page %1").arg(c.pages - 1));
    }
}

TEST(HelpView, LeadingRowsKeepSpokenIndexesOnThePages) {
    RecordingBrain brain;
    QUrl opened;
    // The opener is static and captures a local variable by reference, so it is replaced on the
    // last line before that variable goes away.
    HelpView::setUrlOpener([&](const QUrl& url) { opened = url; });
    HelpView help;
    help.setShowsHomeLink(true);
    help.setHelpEntities({page("Dashboard", "How the dashboard works"), page("News", "How news works")});
    help.show();
    help.viewDidAppear();
    // Two pages make four sections, so two rows stand before the pages and spoken index i belongs
    // to section i + 2.
    EXPECT_EQ(help.numberOfSections(), 4);
    EXPECT_EQ(help.selectedHelpEntity(), -1);
    // A null description passes and so does one with text; only an empty string that isn't null
    // fails.
    EXPECT_FALSE(help.getCurrentContentDescription()->isEmpty() && !help.getCurrentContentDescription()->isNull());
    EXPECT_TRUE(help.getCurrentReadableContent()->isEmpty());

    QVariantMap commands;
    help.getViewAcousticCommands(commands);
    EXPECT_EQ(commands.value("commands").toStringList(), QStringList({"Dashboard", "News", "Done"}));
    EXPECT_EQ(commands.value("indexed").toString(), "false");

    help.respondToVoiceCommand("News", 1);
    // Index 1 plus the two leading rows gives section 3.
    EXPECT_EQ(help.selectedHelpEntity(), 3);
    EXPECT_EQ(help.getCurrentContentDescription(), QString("News"));
    // Indexes outside the pages change nothing.
    for (int index : {-3, -1, 2, 7}) {
        help.respondToVoiceCommand("x", index);
        EXPECT_EQ(help.selectedHelpEntity(), 3) << index;
    }
    // The link row opens the web site and keeps the open page.
    help.table()->cellForRow({0, 0})->click();
    EXPECT_EQ(opened, QUrl(help.linkEntity()->helpPath()));
    EXPECT_FALSE(opened.isEmpty());
    EXPECT_EQ(help.selectedHelpEntity(), 3);
    HelpView::setUrlOpener([](const QUrl&) {});
}

TEST(HelpView, TextArrivingLaterFillsTheOpenPageAndIsRead) {
    RecordingBrain brain;
    HelpView help;
    auto only = HelpEntity::initWithPath(QString(), "Places help");
    // The view and the test share the same entity, which is how the text set further down reaches
    // the open page.
    help.setHelpEntities({only});
    help.show();
    help.viewDidAppear();
    EXPECT_TRUE(help.getCurrentReadableContent()->isEmpty());
    // Cleared here so that the "vic.readContent" found at the end was caused by the arriving text
    // and not by the view appearing.
    brain.journal->clear();
    only->setHelpText("Say a city's name.");
    EXPECT_EQ(*help.getCurrentReadableContent(), QStringList({"Say a city's name."}));
    EXPECT_TRUE(brain.journal->contains("vic.readContent"));
}
