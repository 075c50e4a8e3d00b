// The text paginator with a fixed-width measure (every character one cell,
// no word wrapping) and with the real text layout.
#include <gtest/gtest.h>

#include "ui/pagers/UIPaginator.h"

using namespace tavrel;

namespace {

// `cells` characters fit the window, whatever its size.
class CellMeasure : public TextMeasure {
public:
    explicit CellMeasure(int cells) : cells_(cells) {}
    // Clamped at both ends: not more than the characters left after `from`, and zero when `from`
    // lies past the end. With 8 cells, "ab,cd.efgh" from 6 gives min(8, 4) = 4.
    int fittingLength(const QString& text, int from, const QSizeF&, const QFont&) const override {
        return std::max(0, std::min(cells_, int(text.size()) - from));
    }
    int cells_;
};

// Both kinds of report go into one list, so a comparison checks their order as well as their
// numbers. onPage runs after its report is noted, which lets a test call back into the paginator
// in the middle of a split.
struct Recorder : UIPaginatorDelegate {
    QStringList reports;  // "page/total" and "done total"
    std::function<void(int)> onPage;
    void splitCompletePage(int page, int total) override {
        reports << QStringLiteral("%1/%2").arg(page).arg(total);
        if (onPage) onPage(page);
    }
    void splitCompleted(int total) override { reports << QStringLiteral("done %1").arg(total); }
};

QVariantMap prefs(double w = 280, double h = 250) {
    return {{"windowSize", QSizeF(w, h)}, {"fontSize", 12}, {"fontName", "Helvetica"}};
}

// The recorder is declared before the paginator, so it is built first and destroyed last; the
// delegate pointer stays valid as long as the paginator lives.
struct Split {
    explicit Split(int cells) : paginator(std::make_shared<CellMeasure>(cells)) {
        paginator.setDelegate(&recorder);
        paginator.setPaginationPrefrenses(prefs());
    }
    Recorder recorder;
    UIPaginator paginator;
};

}  // namespace

TEST(Paginator, PagesAndReports) {
    struct Case {
        const char* name;
        int cells;
        QString text;
        QStringList pages;
        QStringList reports;
    };
    // The total in a page report counts the pages cut so far plus one for an uncut rest, so it can
    // grow: "abcdefghij" at 4 cells reports 0/2 while "efghij" is uncut, then 1/3. A page ends
    // after the last break character among those that fit: 8 cells of "ab,cd.efgh" hold
    // "ab,cd.ef", so the cut comes after the full stop.
    const Case cases[] = {
        {"fits", 40, "Hello there.", {"Hello there."}, {"0/1", "done 1"}},
        {"no break characters", 4, "abcdefghij", {"abcd", "efgh", "ij"}, {"0/2", "1/3", "2/3", "done 3"}},
        {"last break inside the part", 8, "ab,cd.efgh", {"ab,cd.", "efgh"}, {"0/2", "1/2", "done 2"}},
        {"comma only", 6, "abc,defghi", {"abc,", "defghi"}, {"0/2", "1/2", "done 2"}},
        {"break at the part's first character", 4, ".abcdefgh", {".", "abcd", "efgh"},
         {"0/2", "1/3", "2/3", "done 3"}},
        {"a break after the part does not count", 4, "abcd.ef", {"abcd", ".ef"}, {"0/2", "1/2", "done 2"}},
        {"empty text", 4, "", {""}, {"0/1", "done 1"}},
        // A window that holds no character: the split ends with the rest as one page.
        {"window holds nothing", 0, "abc", {"abc"}, {"0/1", "done 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Split s(c.cells);
        s.paginator.submitText(c.text);
        EXPECT_TRUE(s.recorder.reports.isEmpty());  // not started yet
        s.paginator.start();
        EXPECT_EQ(s.paginator.pages(), c.pages);
        EXPECT_EQ(s.recorder.reports, c.reports);
        EXPECT_TRUE(s.paginator.isFinished());
    }
}

TEST(Paginator, TextOfPageWhileSplittingAndOutOfRange) {
    Split s(4);
    QStringList seen;
    s.recorder.onPage = [&](int page) {
        // On the last page, page + 1 is out of range and gives a null string, which adds nothing:
        // hence "ij|".
        seen << s.paginator.getTextOfPage(page) + "|" + s.paginator.getTextOfPage(page + 1);
    };
    s.paginator.submitText("abcdefghij");
    s.paginator.start();
    // While splitting, the text after the page is the part not split yet.
    EXPECT_EQ(seen, QStringList({"abcd|efghij", "efgh|ij", "ij|"}));
    EXPECT_TRUE(s.paginator.getTextOfPage(-1).isNull());
    // Pages count from 0, so with three pages 3 is the first number out of range.
    EXPECT_TRUE(s.paginator.getTextOfPage(3).isNull());
    EXPECT_EQ(s.paginator.getTextOfPage(2), "ij");
}

TEST(Paginator, NoTextSplitsNothing) {
    Split s(4);
    // A null string is no text at all: no page and no report. The empty string in the cases above
    // makes one empty page and a completion.
    s.paginator.submitText(QString());
    s.paginator.start();
    EXPECT_TRUE(s.paginator.pages().isEmpty());
    EXPECT_TRUE(s.recorder.reports.isEmpty());
    EXPECT_TRUE(s.paginator.getTextOfPage(0).isNull());
}

// The joined text is "abcd efgh ij", 12 characters, which 4 cells cut into three pages. A space is
// no break character, or the second page would end right after its leading space.
TEST(Paginator, RepaginationJoinsPagesWithSpaces) {
    Split s(4);
    s.paginator.submitText("abcdefghij");
    s.paginator.start();
    s.recorder.reports.clear();
    // The pages are joined by single spaces and split again.
    s.paginator.repaginateWithPreferences(prefs(100, 100));
    EXPECT_EQ(s.paginator.paginationPrefrenses().value("windowSize").toSizeF(), QSizeF(100, 100));
    // Started before, so the new text is split at once.
    EXPECT_EQ(s.paginator.pages(), QStringList({"abcd", " efg", "h ij"}));
    EXPECT_EQ(s.recorder.reports, QStringList({"0/2", "1/3", "2/3", "done 3"}));
}

TEST(Paginator, StartAndCancelDecideWhetherNewTextSplitsAtOnce) {
    Split s(4);
    s.paginator.start();  // nothing held: nothing runs, but the start is remembered
    EXPECT_TRUE(s.recorder.reports.isEmpty());
    s.paginator.submitText("abcdef");
    EXPECT_EQ(s.recorder.reports, QStringList({"0/2", "1/2", "done 2"}));
    s.paginator.cancel();
    s.recorder.reports.clear();
    s.paginator.submitText("ghijkl");
    // The cancel also took back the remembered start, so the new text is only held, as one uncut
    // page.
    EXPECT_TRUE(s.recorder.reports.isEmpty());
    EXPECT_EQ(s.paginator.pages(), QStringList({"ghijkl"}));
    // Started again: splits what it holds.
    s.paginator.start();
    EXPECT_EQ(s.recorder.reports, QStringList({"0/2", "1/2", "done 2"}));
    // A finished split started again re-reports its last page and completes.
    s.recorder.reports.clear();
    s.paginator.start();
    EXPECT_EQ(s.recorder.reports, QStringList({"1/2", "done 2"}));
    EXPECT_EQ(s.paginator.pages(), QStringList({"ghij", "kl"}));
}

TEST(Paginator, CancelStopsBeforeTheNextPageAndStillCompletes) {
    Split s(4);
    s.recorder.onPage = [&](int) { s.paginator.cancel(); };
    s.paginator.submitText("abcdefghij");
    s.paginator.start();
    // The cancel arrives while page 0 is reported, when "abcd" is cut and the rest already stands
    // as page 1. So the completion counts two pages, and "efghij" stays longer than the 4 cells.
    EXPECT_EQ(s.recorder.reports, QStringList({"0/2", "done 2"}));
    EXPECT_TRUE(s.paginator.isCancelled());
    EXPECT_EQ(s.paginator.pages(), QStringList({"abcd", "efghij"}));
    // New text from inside a report replaces the split under way.
    Split t(4);
    t.paginator.start();
    bool replaced = false;
    t.recorder.onPage = [&](int) {
        // A report for the new text would come here too; the flag keeps it from submitting a
        // second time.
        if (replaced) return;
        replaced = true;
        t.paginator.submitText("xy");
    };
    t.paginator.submitText("abcdefghij");
    EXPECT_EQ(t.paginator.pages(), QStringList({"xy"}));
    // Only the report that was interrupted is here: the old split adds no further page and no
    // completion, and "xy" is not reported either.
    EXPECT_EQ(t.recorder.reports, QStringList({"0/2"}));
}

TEST(Paginator, RealLayoutPagesFitAndBreakAfterPunctuation) {
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("Sentence number %1 tells a little more of the story, and then it ends. ").arg(i);
    Recorder recorder;
    UIPaginator paginator;
    paginator.setDelegate(&recorder);
    paginator.setPaginationPrefrenses(prefs(280, 250));
    paginator.submitText(text);
    paginator.start();
    const QStringList pages = paginator.pages();
    ASSERT_GT(pages.size(), 2);
    // Joined without a separator, the pages give the text back exactly, so a cut neither drops nor
    // adds a character; the space after a full stop opens the next page.
    EXPECT_EQ(pages.join(QString()), text);
    EXPECT_EQ(recorder.reports.last(), QStringLiteral("done %1").arg(pages.size()));
    QtTextMeasure measure;
    const QFont font = paginationFont("Helvetica", 12);
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        // Measured with the font and window the paginator was given: a page fits when its whole
        // length comes back.
        EXPECT_EQ(measure.fittingLength(pages[p], 0, QSizeF(280, 250), font), pages[p].size());
        // The last page is exempt, because the text itself ends in a space.
        if (p + 1 < pages.size()) {
            const QChar last = pages[p].at(pages[p].size() - 1);
            EXPECT_TRUE(last == '.' || last == ',') << pages[p].toStdString();
        }
    }
    // Nothing fits a window without height.
    EXPECT_EQ(measure.fittingLength(text, 0, QSizeF(280, 0), font), 0);
}

