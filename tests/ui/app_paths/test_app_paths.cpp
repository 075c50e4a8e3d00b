// The paths a user walks through the whole application against the sample
// server, each from the screen the user touches to the server's copy: the
// story's action menu, the skills panel, refused registrations and resets,
// the server's announcements, the configuration footer, the help pages'
// promises and the emotion chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "brain/core/TavrelBrain.h"
#include "brain/language/KnowledgeBase.h"
#include "data/session/TavrelSession.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/dialog/Dialog.h"
#include "ui/kit/ActionSheet.h"
#include "ui/kit/Controls.h"
#include "ui/kit/TableView.h"
#include "ui/lists/HelpView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/lists/LoadMoreLists.h"
#include "ui/login/LoginViewController.h"
#include "ui/login/RegisterPanels.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelEmotionStateChart.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/Transcript.h"

using namespace tavrel;

namespace {

const QString kWorld = QStringLiteral("1/201");  // the News skill's World headlines on the server

class AppPaths : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
        HelpView::setUrlOpener([](const QUrl&) {});
    }

    TavrelNavigationController* nav() const { return driver->skillsNavigation(); }
    DashboardViewController* dashboard() const { return nav()->dashBoardViewController(); }
    TavrelViewController* top() const { return nav()->topViewController(); }
    int holds() const { return TavrelBrain::getNumberOfDisableListeningRequests(); }
    bool quiet() const { return driver->waitFor([&] { return holds() == 0; }); }

    // Signed in as demo with the dashboard's grid filled and listening on.
    void signIn() {
        ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
        // The first sign-in of the content version brings the tutorial.
        ASSERT_TRUE(driver->waitFor([&] { return driver->isTutorialShown(); }));
        ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
        ASSERT_TRUE(driver->waitFor([&] { return grid() && !grid()->tilesOnPage(0).isEmpty(); }));
        ASSERT_TRUE(quiet()) << holds();
    }

    SpacedGridView* grid() const { return top() ? dynamic_cast<SpacedGridView*>(top()->mainView()) : nullptr; }
    QStringList tileLabels() const {
        QStringList out;
        if (SpacedGridView* g = grid())
            for (auto* tile : g->tilesOnPage(g->currentPage())) out << tile->labelText();
        return out;
    }
    void tapTile(const QString& label) {
        SpacedGridView* g = grid();
        ASSERT_TRUE(g);
        for (auto* tile : g->tilesOnPage(g->currentPage()))
            if (tile->labelText() == label) {
                QTest::mouseClick(tile, Qt::LeftButton);
                return;
            }
        FAIL() << "no tile " << label.toStdString() << " in " << tileLabels().join(",").toStdString();
    }

    // News, World, then the headline at `row`: its story on screen.
    void openStory(int row) {
        tapTile("News");
        ASSERT_TRUE(driver->waitFor([&] { return tileLabels().contains("World"); })) << tileLabels().join(",").toStdString();
        tapTile("World");
        ASSERT_TRUE(driver->waitFor([&] { return headlines() && headlines()->numberOfItems() > row; }));
        headlines()->table()->cellForRow({0, row})->click();
        ASSERT_TRUE(driver->waitFor([&] { return pager() && pager()->currentPage() && pager()->getCurrentShowingItemIndex() == row; }));
    }
    FourViewListWithLoadMore* headlines() const {
        return top() ? dynamic_cast<FourViewListWithLoadMore*>(top()->mainView()) : nullptr;
    }
    HeaderBodyView* pager() const { return top() ? dynamic_cast<HeaderBodyView*>(top()->mainView()) : nullptr; }
    QString storyTitle() const {
        return pager() && pager()->currentPage() && !pager()->currentPage()->headerDataArray().isEmpty()
                   ? pager()->currentPage()->headerDataArray().first()
                   : QString();
    }
    QString shownItemId() const {
        const int i = pager() ? pager()->getCurrentShowingItemIndex() : -1;
        const TavrelItemPtr item = i >= 0 ? top()->tavrelItemForIndex(i) : nullptr;
        return item ? item->itemID() : QString();
    }

    // The story's action menu, opened by its toolbar button.
    kit::ActionSheet* openActionMenu() {
        QToolButton* button = nav()->toolbarButtonFor(pager()->barItem());
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        for (auto* sheet : nav()->window()->findChildren<kit::ActionSheet*>())
            if (sheet->isPresented()) return sheet;
        return nullptr;
    }
    static int buttonIndex(kit::ActionSheet* sheet, const QString& title) {
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitle(i) == title) return i;
        return -1;
    }
    void chooseFromMenu(const QString& title) {
        kit::ActionSheet* sheet = openActionMenu();
        ASSERT_TRUE(sheet);
        const int i = buttonIndex(sheet, title);
        ASSERT_GE(i, 0) << title.toStdString();
        QTest::mouseClick(sheet->button(i), Qt::LeftButton);
    }

    static Dialog* dialog() {
        auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return d && d->isShown() ? d : nullptr;
    }
    QString dialogText() const { return dialog() ? dialog()->title() + " | " + dialog()->message() : QString(); }
    bool dialogSays(const QString& text) const {
        return driver->waitFor([&] { return dialog() && dialog()->message().contains(text); });
    }
    static void pressButton(const QString& title) {
        Dialog* d = dialog();
        ASSERT_TRUE(d);
        for (QPushButton* b : {d->button1(), d->button2()})
            if (b && b->isVisible() && b->text() == title) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        FAIL() << "no button " << title.toStdString();
    }
    bool assistantSaid(const QString& text, qsizetype from = 0) const {
        const QStringList lines = Transcript::shared().lines();
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].contains(text, Qt::CaseInsensitive)) return true;
        return false;
    }
    // Said again until the assistant takes it: while it reads a story
    // aloud it listens for fewer commands.
    bool sayTaken(const QString& words) {
        bool taken = false;
        driver->waitFor([&] { return taken || (taken = !driver->say(words).isEmpty()); });
        return taken;
    }
};

}  // namespace

// ---------------------------------------------------------------- the configuration footer

TEST_F(AppPaths, TheConfigurationFooterShowsTheInstalledPatchVersion) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    QFile installed(TavrelSession::documentsPatchPath());
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QString version = QString::fromLatin1(installed.readAll()).trimmed();
    ASSERT_FALSE(version.isEmpty());
    ASSERT_TRUE(server->switches().patchVersion.isEmpty());  // the sample server announces none

    QTest::mouseClick(nav()->toolbarButtonFor(dashboard()->settingsItem()), Qt::LeftButton);
    ASSERT_TRUE(dashboard()->isShowingConfiguration());
    TavrelConfigurationViewController* conf = dashboard()->configurationController();
    ASSERT_TRUE(driver->waitFor([&] { return conf->patchLabel(); }));
    EXPECT_EQ(conf->patchLabel()->text().toStdString(), ("Patch version: " + version).toStdString());
    EXPECT_TRUE(conf->clientVerLabel()->text().startsWith("Client version: "));
    QTest::mouseClick(nav()->rightItemButton(), Qt::LeftButton);  // "Done"
    EXPECT_FALSE(dashboard()->isShowingConfiguration());
    EXPECT_TRUE(quiet()) << holds();
}
