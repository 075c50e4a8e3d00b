// The balloon "Tap the microphone to talk to me" in the whole application
// against the sample server: it shows where it covers nothing (the
// dashboard's free corner), never over a list's rows, a story or a dialog,
// and never on a machine without a microphone.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "brain/core/VoiceTypes.h"
#include "brain/core/TavrelBrain.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/dialog/Dialog.h"
#include "ui/kit/Kit.h"
#include "ui/kit/TableView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/lists/LoadMoreLists.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelItemView.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/sound/SoundControlView.h"

using namespace tavrel;

namespace {

class MicHint : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
        Dialog::setDelayScale(0);
    }
    void tearDownWorld() override {
        AppWorldTest::tearDownWorld();
        Dialog::setDelayScale(1);
    }

    SoundControlView* bar() const { return nav()->soundControl(); }
    QWidget* hint() const { return bar()->micHintView(); }
    bool hintShown() const { return !hint()->isHidden() && kit::opacity(hint()) > 0.0; }
    // The balloon's place in the window.
    QRect hintRect() const { return QRect(hint()->mapTo(hint()->window(), QPoint(0, 0)), hint()->size()); }
    static QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

    SpacedGridView* grid() const { return top() ? dynamic_cast<SpacedGridView*>(top()->mainView()) : nullptr; }
    FourViewListWithLoadMore* headlines() const {
        return top() ? dynamic_cast<FourViewListWithLoadMore*>(top()->mainView()) : nullptr;
    }
    HeaderBodyView* story() const { return top() ? dynamic_cast<HeaderBodyView*>(top()->mainView()) : nullptr; }

    void openHeadlines() {
        QTest::mouseClick(tile(QStringLiteral("News")), Qt::LeftButton);
        ASSERT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("World")); }));
        QTest::mouseClick(tile(QStringLiteral("World")), Qt::LeftButton);
        ASSERT_TRUE(driver->waitFor([&] { return headlines() && headlines()->numberOfItems() >= 8; }));
    }
    // What the coordinator sends when the assistant stops paying attention:
    // the balloon invites the user to tap the microphone.
    static void attentionLost() { TavrelBrain::notifySoundChangeListeners(SoundChangeAttentionLost); }

    // The rows of every list on screen, in the window.
    QList<QRect> rowsOnScreen() const {
        QList<QRect> rows;
        if (!top() || !top()->mainView()) return rows;
        for (kit::TableView* table : top()->mainView()->widget()->findChildren<kit::TableView*>())
            for (kit::TableViewCell* cell : table->visibleCells())
                if (cell->isVisible()) rows << (inWindow(cell) & inWindow(table->viewport()));
        return rows;
    }
    // Waits for the event loop to settle the balloon, then says whether it
    // covers any of `content`.
    bool coversAnyOf(const QList<QRect>& content) const {
        QTest::qWait(50);  // the balloon's place is checked once the event loop comes round
        if (!hintShown()) return false;
        for (const QRect& r : content)
            if (!r.isEmpty() && r.intersects(hintRect())) return true;
        return false;
    }
};

class MicHintWithoutMicrophone : public MicHint {
protected:
    void beforeLaunch() override {
        MicHint::beforeLaunch();
        options.devices = SoundDevices{true, false};  // a speaker, no microphone
    }
};

}  // namespace

TEST_F(MicHint, ShowsOnlyWhereItCoversNothing) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    // The dashboard's three tiles leave the corner free: the balloon shows there.
    attentionLost();
    ASSERT_TRUE(driver->waitFor([&] { return hintShown(); })) << "no balloon on the dashboard";
    for (TavrelIconLabelView* t : grid()->tilesOnPage(grid()->currentPage()))
        EXPECT_FALSE(inWindow(t).intersects(hintRect())) << t->labelText().toStdString();

    // A list: whether the balloon was up when it came or is asked for over
    // it, no row lies under it.
    ASSERT_NO_FATAL_FAILURE(openHeadlines());
    ASSERT_FALSE(rowsOnScreen().isEmpty());
    EXPECT_FALSE(coversAnyOf(rowsOnScreen())) << "the balloon stays over the rows";
    attentionLost();
    EXPECT_FALSE(coversAnyOf(rowsOnScreen())) << "the balloon comes over the rows";

    // A story fills the screen: no balloon over it.
    headlines()->table()->cellForRow({0, 1})->click();
    ASSERT_TRUE(driver->waitFor([&] { return story() && story()->currentPage(); }));
    attentionLost();
    EXPECT_FALSE(coversAnyOf({inWindow(story())})) << "the balloon over the story";

    // Back home the balloon may come again; a dialog sends it away.
    nav()->popToRootViewControllerAnimated(false);
    ASSERT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("News")); }));
    attentionLost();
    ASSERT_TRUE(driver->waitFor([&] { return hintShown(); })) << "no balloon back on the dashboard";
    TavrelBrain::presentDialogWithMessage("Share this story?", "Confirm", nullptr, false, false, 7, false, QString(),
                                          {"Yes", "No"});
    auto* dialog = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    ASSERT_TRUE(dialog && dialog->isShown());
    EXPECT_FALSE(coversAnyOf({inWindow(hint()->window())})) << "the balloon stays with a dialog up";
    attentionLost();
    EXPECT_FALSE(coversAnyOf({inWindow(hint()->window())})) << "the balloon comes over a dialog";
    QTest::mouseClick(dialog->button2(), Qt::LeftButton);
    EXPECT_TRUE(driver->waitFor([&] { return !dialog->isShown(); }));
}

TEST_F(MicHintWithoutMicrophone, NeverInvitesTheUserToTalk) {
    ASSERT_FALSE(app->listeningAvailable());
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    attentionLost();
    nav()->soundControl()->showMicHint();
    EXPECT_FALSE(coversAnyOf({inWindow(hint()->window())})) << "a balloon without a microphone";
    EXPECT_FALSE(hintShown());
}
