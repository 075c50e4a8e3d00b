// The help screen: its pages as one-row sections, the open page's size and
// reading, the dashboard's two leading rows, and its spoken commands.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTextEdit>

#include "brain/core/TavrelBrain.h"
#include "data/records/HelpEntity.h"
#include "support/TestSupport.h"
#include "ui/screens/HelpView.h"

using namespace tavrel;

namespace {

// The text is set directly, so a page is ready at once; passing an empty text gives the state of a
// page that has none.
HelpEntityPtr page(const QString& title, const QString& text) {
    auto e = HelpEntity::initWithPath(QString(), title);  // no path: nothing fetched
    e->setHelpText(text);
    return e;
}

}  // namespace

TEST(HelpView, OnePageOpensAtOnceSeveralWaitForAChoice) {
    test::TempFolders folders;
    HelpView help;
    help.resize(320, 450);
    help.show();

    help.setHelpEntities({page("News", "Say next to hear the next headline.")});
    help.viewDidAppear();
    EXPECT_EQ(help.selectedSection(), 0);
    // In a view 450 high, a lone open page gets 350. With three pages the open one gets 230, so
    // each further section takes 60 from it.
    EXPECT_EQ(help.rowHeight(0), 350);
    EXPECT_TRUE(help.textView(0)->isVisible());
    EXPECT_EQ(*help.getCurrentReadableContent(), QStringList{"Say next to hear the next headline."});
    EXPECT_EQ(*help.getCurrentContentDescription(), "News");

    help.setHelpEntities({page("News", "headlines"), page("Music", "albums"), page("Places", "")});
    help.viewDidAppear();
    // With nothing open the readable content is still there but empty, whereas the description is
    // absent, so callers must test the description before using it.
    EXPECT_EQ(help.selectedSection(), -1);
    EXPECT_TRUE(help.getCurrentReadableContent()->isEmpty());
    EXPECT_FALSE(help.getCurrentContentDescription());
    help.selectSection(1);
    EXPECT_EQ(help.rowHeight(1), 230);
    // The pages that are not open share one row height, whichever side of the open page they are
    // on.
    EXPECT_EQ(help.rowHeight(0), help.rowHeight(2));
    EXPECT_FALSE(help.textView(0)->isVisible());
    EXPECT_EQ(help.textView(1)->toPlainText(), "albums");
    // A page whose text never came reads nothing.
    help.selectSection(2);
    EXPECT_TRUE(help.getCurrentReadableContent()->isEmpty());
    EXPECT_EQ(*help.getCurrentContentDescription(), "Places");
}

TEST(HelpView, TheDashboardsLinkAndFeedbackRowsComeFirstButSpokenPagesCountFromZero) {
    test::TempFolders folders;
    QStringList opened;
    // The opener is static and this lambda captures a local list by reference, so it has to be
    // cleared at the end of the test or it would outlive that list.
    HelpView::setLinkOpener([&](const QString& url) {
        opened << url;
        return true;
    });
    HelpView help;
    help.setShowsHomeLink(true);
    help.setHelpEntities({page("Tavrel Help", "about Tavrel"), page("News", "headlines")});
    help.show();
    help.viewDidAppear();
    // The link and feedback rows come before the two help pages, which therefore sit in sections 2
    // and 3.
    ASSERT_EQ(help.numberOfSections(), 4);
    EXPECT_EQ(help.titleLabel(0)->text(), help.linkEntity()->helpTitle());
    EXPECT_EQ(help.titleLabel(1)->text(), "Send Feedback");
    EXPECT_EQ(help.feedbackEntity()->helpID(), HelpView::kFeedbackHelpID);
    EXPECT_EQ(help.selectedSection(), -1);

    // The link row opens the web site and opens no page.
    help.selectSection(0);
    EXPECT_EQ(opened, QStringList{help.linkEntity()->helpPath()});
    EXPECT_EQ(help.selectedSection(), -1);

    QVariantMap commands;
    ASSERT_TRUE(help.getViewAcousticCommands(commands));
    // The two leading rows are not offered as spoken commands, and "Done" is added after the page
    // titles.
    EXPECT_EQ(commands.value("commands").toStringList(), QStringList({"Tavrel Help", "News", "Done"}));
    EXPECT_EQ(commands.value("indexed").toString(), "false");
    // Spoken index 1 is the second help page; adding the two leading rows gives section 3.
    EXPECT_TRUE(help.respondToVoiceCommand("News", 1));
    EXPECT_EQ(help.selectedSection(), 3);
    EXPECT_EQ(*help.getCurrentContentDescription(), "News");
    EXPECT_EQ(*help.getCurrentReadableContent(), QStringList{"headlines"});
    HelpView::setLinkOpener({});
}
