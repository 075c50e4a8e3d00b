/*
 * Drives a navigation controller through the sample skills and saves a picture of each list screen
 * it reaches. openScreenOfType finds a skill with the wanted layout and walks down to it;
 * captureListScreens then brings the view into the state to be shown and saves it. Loading is
 * asynchronous, so steps that depend on data go through waitFor with a time limit. A screen that
 * fails only adds its names to the returned list, and the next one is still tried.
 */
#include "ui/lists/ListScreenShots.h"

#include <QDir>
#include <QTextEdit>

#include "ui/kit/Kit.h"
#include "ui/lists/CommentView.h"
#include "ui/lists/HelpView.h"
#include "ui/lists/LetteredList.h"
#include "ui/lists/LoadMoreLists.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

namespace tavrel::lists {

namespace {

// A list without items counts as not loaded, so a wait on it runs to its time limit.
bool loaded(TavrelViewController* c) { return c && c->model() && c->model()->getTavrelItemsCount() > 0; }

// Opens the first screen of `type` in the sample world: its skill, then
// the first item of each screen before it. Null when there is none.
TavrelViewController* openScreenOfType(TavrelNavigationController& nav, const QString& type,
                                       const screens::WaitFor& waitFor) {
    DashboardViewController* dash = nav.dashBoardViewController();
    for (int s = 0, n = dash->numberOfItemsToShow(); s < n; ++s) {
        SkillPtr skill = std::dynamic_pointer_cast<Skill>(dash->tavrelItemForIndex(s));
        if (!skill) continue;
        const auto& skeletons = skill->controllerSkeletons();
        // The position of the first screen with this layout, which is also the number of choices
        // needed to reach it: a match at skeleton 2 means choosing the first item twice.
        int depth = -1;
        for (int k = 0; k < skeletons.size() && depth < 0; ++k)
            if (skeletons[k]->layoutViewStructure().element().attribute("type") == type) depth = k;
        if (depth < 0) continue;
        nav.popToRootViewControllerAnimated(false);
        nav.activateSkill(skill);
        TavrelViewController* top = nav.topViewController();
        for (int k = 0; k < depth; ++k) {
            // Items must be there before the first can be chosen. A time-out gives up the search
            // altogether; later skills with the same layout are not tried.
            if (top == dash || !waitFor([&] { return loaded(top); }, 20000)) return nullptr;
            top->selectItemAtIndex(0);
            // The choice has taken effect once another controller is on top; only then may top be
            // read anew.
            if (!waitFor([&] { return nav.topViewController() != top; }, 20000)) return nullptr;
            top = nav.topViewController();
        }
        if (top == dash || !waitFor([&] { return loaded(top); }, 20000)) return nullptr;
        // The condition never holds, so this waits out its full limit and gives the screen time to
        // settle before a picture.
        waitFor([] { return false; }, 100);
        return top;
    }
    return nullptr;
}

}  // namespace

QStringList captureListScreens(TavrelNavigationController& nav, const QString& dir, const screens::WaitFor& waitFor) {
    QStringList missing;
    QDir().mkpath(dir);
    // The phone's screen, as the window holds it: a free-standing navigation
    // controller would widen itself for a moment when a screen's bar buttons
    // change (going back from the comments).
    const QSize minimum = nav.minimumSize(), maximum = nav.maximumSize();
    // Fixing the size overwrites both the minimum and the maximum, which is why both were kept
    // above and are put back at the end.
    nav.setFixedSize(kit::kScreenWidth, kit::kScreenHeight);
    nav.popToRootViewControllerAnimated(false);
    if (nav.tutorialVC()->isShown()) nav.tutorialVC()->close();
    DashboardViewController* dash = nav.dashBoardViewController();
    waitFor([&] { return dash->numberOfItemsToShow() > 0; }, 20000);

    if (openScreenOfType(nav, "grouped_list_with_addCell", waitFor)) {
        if (!screens::savePicture(&nav, dir, "grouped_list.png", waitFor)) missing << "grouped_list.png";
    } else {
        missing << "grouped_list.png";
    }

    TavrelViewController* headlines = openScreenOfType(nav, "four_view_list_with_loadMore", waitFor);
    auto* fourView = headlines ? dynamic_cast<FourViewListWithLoadMore*>(headlines->mainView()) : nullptr;
    if (fourView) {
        // The end of the first page, where Load More waits.
        const int rows = fourView->table()->numberOfRows(0);
        // The count includes the Load More row when there is one, so rows - 1 is that row.
        fourView->table()->scrollToRow({0, rows - 1});
        if (!screens::savePicture(&nav, dir, "four_view_list.png", waitFor)) missing << "four_view_list.png";

        // The help of the headlines: one page, open at once.
        headlines->showHelp();
        auto* help = dynamic_cast<HelpView*>(headlines->helpView());
        // Readable content is the sign that the help page has arrived.
        const bool helpShown = help && waitFor([&] { return !help->getCurrentReadableContent()->isEmpty(); }, 20000);
        if (!helpShown || !screens::savePicture(&nav, dir, "help.png", waitFor)) missing << "help.png";
        headlines->hideHelp();

        // The first headline's comments.
        headlines->showCommentViewOnItemAtIndex(0);
        auto* comments = dynamic_cast<CommentView*>(headlines->currentView());
        const bool commentsShown = comments && waitFor([&] { return comments->commentCount() > 0; }, 20000);
        if (!commentsShown || !screens::savePicture(&nav, dir, "comments.png", waitFor)) missing << "comments.png";
        // Closed even when the picture failed, so the comments do not stay over the list.
        if (comments) comments->close();
    } else {
        missing << "four_view_list.png" << "help.png" << "comments.png";
    }

    TavrelViewController* artists = openScreenOfType(nav, "two_view_list_with_loadMore", waitFor);
    auto* lettered = artists ? dynamic_cast<TwoViewListWithLoadMore*>(artists->mainView()) : nullptr;
    if (lettered && lettered->table()->numberOfRows(0) > 0) {
        // The letter of the most artists, open.
        int best = 0;
        // Only a larger count replaces the best, so the first of equal letters wins: counts 3, 7,
        // 7 choose index 1.
        for (int g = 0; g < lettered->groups().size(); ++g)
            if (lettered->groupsInfo().value(lettered->groups()[g]).toInt() >
                lettered->groupsInfo().value(lettered->groups()[best]).toInt())
                best = g;
        // Calls the delegate method directly, with the group's index as the row.
        lettered->didSelectRow(lettered->table(), {0, best});
        if (!screens::savePicture(&nav, dir, "two_view_list.png", waitFor)) missing << "two_view_list.png";
    } else {
        missing << "two_view_list.png";
    }

    nav.popToRootViewControllerAnimated(false);
    nav.setMinimumSize(minimum);
    nav.setMaximumSize(maximum);
    return missing;
}

}  // namespace tavrel::lists
