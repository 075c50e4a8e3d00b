// A World story opened and read in the running application against the
// sample server, driven by typed commands as if spoken: the item number the
// assistant says is the one the user said, the story opens on its first
// text page, showing that page's text, and a text page turned by command is
// read without the page left behind.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>

#include "brain/core/TavrelBrain.h"
#include "AppWalk.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/Transcript.h"

using namespace tavrel;

namespace {

class StoryReading : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
    }
    TavrelNavigationController* nav() const { return driver->skillsNavigation(); }
    TavrelViewController* top() const { return nav()->topViewController(); }
    HeaderBodyView* pager() const { return top() ? dynamic_cast<HeaderBodyView*>(top()->mainView()) : nullptr; }
    HeaderBodySingleItemView* story() const { return pager() ? pager()->currentPage() : nullptr; }
    SkillPtr skill(const QString& name) const { return test::skillNamed(nav(), name); }
    // The text page a person sees: the topmost text page in the body box.
    static QString visibleText(HeaderBodySingleItemView* page) {
        QString shown;
        for (QObject* child : page->bodyView()->children())
            if (auto* text = qobject_cast<TavrelTextView*>(child); text && text->isVisible()) shown = text->text();
        return shown;
    }
    static bool splitDone(HeaderBodySingleItemView* page) {
        const QString label = page->pageNumberLabelText();
        return !page->paginator().getTextOfPage(0).isEmpty() && !label.isEmpty() && !label.endsWith(QLatin1Char('?'));
    }
    // Typed until the assistant takes it: while it reads it listens for fewer commands.
    // On failure, the transcript around the first try says what the assistant was doing.
    bool command(const QString& words) {
        const qsizetype from = Transcript::shared().lines().size();
        const bool taken = driver->waitFor([&] {
            TavrelBrain::setIsNavigationMode(false);
            return ShellVoice::shared().submitTyped(words);
        });
        if (!taken) {
            const QStringList lines = Transcript::shared().lines();
            ADD_FAILURE() << '"' << words.toStdString() << "\" was never taken; the transcript around the first try:\n"
                          << lines.mid(std::max<qsizetype>(0, from - 10), 14).join(QLatin1Char('\n')).toStdString();
        }
        return taken;
    }
    bool saidSince(qsizetype from, const QString& words) const {
        return Transcript::shared().lines().mid(from).join(QLatin1Char('\n')).contains(words, Qt::CaseInsensitive);
    }
    void openWorldHeadlines() {
        ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
        ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
        ASSERT_TRUE(driver->waitFor([&] { return skill("News") != nullptr; }));
        nav()->activateSkill(skill("News"));
        ASSERT_TRUE(driver->waitFor([&] { return top()->model() && top()->model()->getTavrelItemsCount() > 0; }));
        TavrelViewController* sources = top();
        ASSERT_TRUE(command("World"));
        ASSERT_TRUE(driver->waitFor([&] {
            return top() != sources && top()->model() && top()->model()->getTavrelItemsCount() > 0;
        }));
    }
};

}  // namespace

TEST_F(StoryReading, TheNumberSaidIsTheNumberHeardAndAStoryOpensOnItsFirstPage) {
    openWorldHeadlines();
    TavrelViewController* headlines = top();

    // The first opening of each story: the number said comes back, and the
    // page on screen is the story's first, labelled so.
    struct Case {
        const char* said;
        int item;
        const char* heard;
        const char* opening;
    } cases[] = {
        {"select one", 0, "accessing item 1", "Harbour reopens after storm repairs."},
        {"select two", 1, "accessing item 2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const qsizetype from = Transcript::shared().lines().size();
        const qsizetype readFrom = synth->reads().size();
        ASSERT_TRUE(command(c.said));
        ASSERT_TRUE(driver->waitFor([&] { return story() && story()->itemIndex() == c.item; }));
        EXPECT_TRUE(driver->waitFor([&] { return saidSince(from, c.heard); }))
            << Transcript::shared().lines().mid(from).join("\n").toStdString();
        // The reading of the story is held at its first sentence, so the
        // page on screen is the one the story opened on. The number's echo
        // is spoken whole first: held, it would keep the assistant from
        // taking commands after the story is left.
        ASSERT_TRUE(driver->waitFor([&] {
            return synth->reads().mid(readFrom).join(QLatin1Char('\n')).contains(c.heard, Qt::CaseInsensitive);
        }));
        synth->setHold([](const QString&) { return true; });
        // The whole story arrives from the server, then is split into pages.
        ASSERT_TRUE(driver->waitFor([&] { return splitDone(story()); }));
        const QString first = story()->paginator().getTextOfPage(0);
        if (c.opening) {
            EXPECT_TRUE(first.startsWith(c.opening)) << first.toStdString();
        }
        EXPECT_EQ(story()->currentShowingPage(), 0);
        EXPECT_EQ(visibleText(story()), first);
        EXPECT_TRUE(story()->pageNumberLabelText().startsWith("Page 1/"))
            << story()->pageNumberLabelText().toStdString() << " | " << first.left(80).toStdString();
        synth->setHold({});
        nav()->popViewControllerAnimated(false);
        ASSERT_TRUE(driver->waitFor([&] { return top() == headlines; }));
    }
}

namespace {

// A sentence as the kit was given it, without its pauses, cues and the
// wrapper's closing " .".
QString spokenWords(QString read) {
    static const QRegularExpression tags(QStringLiteral(R"(\\\w+(=\S*)?)"));
    read.remove(tags);
    read = read.trimmed();
    if (read.endsWith(QLatin1String(" ."))) read.chop(2);
    return read.trimmed();
}

}  // namespace

// "Page Down" and "Page Up" with the page turning at its real speed: after
// the command's echo the assistant reads the text page turned to, and not
// one more sentence of the page left behind.
TEST_F(StoryReading, PageDownAndPageUpReadTheNewPageAndNothingOfThePageLeftBehind) {
    openWorldHeadlines();

    // A sentence of the story's text page p (whole sentences only, so that a
    // header line or an echo never counts).
    auto onPage = [&](const QString& read, int p) {
        const QString words = spokenWords(read);
        if (words.size() < 12 || !story()) return false;
        if (story()->headerDataArray().contains(words)) return false;
        return story()->paginator().getTextOfPage(p).contains(words);
    };
    // The kit holds the first sentence of the page the test waits on, so
    // that reading stands still there, as a person's command would find it.
    int holdPage = -1;
    synth->setHold([&](const QString& text) { return holdPage >= 0 && onPage(text, holdPage); });
    struct HoldEnds {
        FakeSynthesizerKit& kit;
        ~HoldEnds() { kit.setHold({}); }
    } holdEnds{*synth};
    auto readsSince = [&](qsizetype from) { return synth->reads().mid(from); };
    auto describe = [&](qsizetype from) { return readsSince(from).join(QLatin1String("\n")).toStdString(); };

    holdPage = 0;
    ASSERT_TRUE(command("select one"));
    ASSERT_TRUE(driver->waitFor([&] { return story() && story()->itemIndex() == 0 && splitDone(story()); }));
    ASSERT_GE(story()->numPages(), 2);
    ASSERT_TRUE(driver->waitFor([&] { return synth->holding(); })) << describe(0);
    EXPECT_EQ(story()->currentShowingPage(), 0);

    kit::setAnimationScale(1);  // the page curls as long as it does for a person
    struct Case {
        const char* said;
        int from;
        int to;
    } cases[] = {{"Page Down", 0, 1}, {"Page Up", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const qsizetype from = synth->reads().size();
        holdPage = c.to;
        ASSERT_TRUE(command(c.said));
        ASSERT_TRUE(driver->waitFor([&] {
            return story()->currentShowingPage() == c.to && !story()->isTurning() && synth->holding();
        })) << describe(from);
        bool echoed = false, newPageRead = false;
        for (const QString& read : readsSince(from)) {
            echoed = echoed || spokenWords(read) == QLatin1String(c.said);
            newPageRead = newPageRead || onPage(read, c.to);
            EXPECT_FALSE(onPage(read, c.from) && !onPage(read, c.to)) << "read from the page left: " << read.toStdString();
        }
        EXPECT_TRUE(echoed) << describe(from);
        EXPECT_TRUE(newPageRead) << describe(from);
    }
    kit::setAnimationScale(0);
}
