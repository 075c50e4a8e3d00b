/*
 * Drives the navigation controller to one screen of each pager layout and writes a PNG of it. For
 * each layout it searches the dashboard's skills for a screen of that type, opens it under a
 * parent item, polls until the page on screen has enough to show, takes the picture and pops back
 * to the root. A screen that can't be opened, filled or saved is reported by its file name in the
 * returned list, and the remaining layouts are still tried.
 */
#include "ui/pagers/PagerShots.h"

#include <QDir>

#include "data/models/TavrelModel.h"
#include "data/records/Skill.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"

namespace tavrel::pagers {

namespace {

struct Shot {
    const char* type;
    const char* file;
};

// Opens the first screen of `type` among the skills, for the first item of
// the nearest screen before it with another model. Null when none opens.
TavrelViewController* openScreenOfType(TavrelNavigationController& nav, const QString& type,
                                       const screens::WaitFor& waitFor) {
    DashboardViewController* dash = nav.dashBoardViewController();
    const int skills = dash->numberOfItemsToShow();
    for (int s = 0; s < skills; ++s) {
        SkillPtr skill = std::dynamic_pointer_cast<Skill>(dash->tavrelItemForIndex(s));
        if (!skill) continue;
        const auto& skeletons = skill->controllerSkeletons();
        // Starts at 1 because the screen takes its parent item from an earlier one, so a match in
        // a skill's first position is passed over.
        for (int k = 1; k < skeletons.size(); ++k) {
            if (skeletons[k]->layoutViewStructure().element().attribute("type") != type) continue;
            // Steps back over screens that share this one's model. With model IDs A, B, B and k =
            // 2, before goes from 1 to 0; it stops at 0 at the latest.
            int before = k - 1;
            while (before > 0 && skeletons[before]->modelID() == skeletons[k]->modelID()) --before;
            auto parentModel = screens::fetchedList(nav, skill, before, waitFor);
            if (!parentModel) continue;
            auto* controller = new TavrelItemViewController(&nav);
            if (!controller->initWithControllerSkeleton(skeletons[k], &nav)) {
                controller->deleteLater();
                continue;
            }
            screens::showItemsOf(controller, skill, parentModel->getItemAtIndex(0));
            nav.pushViewController(controller, false);
            controller->resetModel();
            controller->loadData();
            return controller;
        }
    }
    return nullptr;
}

// At once: reading moves on by itself.
bool grabNow(QWidget* w, const QString& dir, const QString& name) {
    // Gives false when the file can't be written, for instance because the folder couldn't be
    // created, and the caller then lists the name as missing.
    return w->grab().save(QDir(dir).filePath(name), "PNG");
}

}  // namespace

QStringList capturePagerScreens(TavrelNavigationController& nav, const QString& dir, const screens::WaitFor& waitFor) {
    QStringList missing;
    QDir().mkpath(dir);
    nav.popToRootViewControllerAnimated(false);
    DashboardViewController* dash = nav.dashBoardViewController();
    // The result is not checked: with no skills after the wait, each search below finds nothing
    // and all three names are returned.
    waitFor([&] { return dash->numberOfItemsToShow() > 0; }, 20000);

    // A story whose body fills more than one text page, on its second.
    bool taken = false;
    if (TavrelViewController* c = openScreenOfType(nav, QStringLiteral("headerBody_singleItem"), waitFor)) {
        auto* pager = dynamic_cast<HeaderBodyView*>(c->mainView());
        auto longBody = [&] { return pager && pager->currentPage() && pager->currentPage()->numPages() > 1; };
        if (pager && waitFor([&] { return longBody(); }, 20000)) {
            // Reading turns pages by itself: the picture is taken between turns.
            waitFor([&] { return !pager->currentPage()->isTurning(); }, 5000);
            // Pages count from 0, so 1 is the second; the wait for numPages() > 1 is what ensures
            // it exists.
            pager->currentPage()->showPageNumder(1);
            taken = grabNow(&nav, dir, "item_pager.png");
        }
        nav.popToRootViewControllerAnimated(false);
    }
    if (!taken) missing << "item_pager.png";

    // An item with its icon.
    taken = false;
    if (TavrelViewController* c = openScreenOfType(nav, QStringLiteral("imageBody_singleItem"), waitFor)) {
        auto* pager = dynamic_cast<ImageBodyView*>(c->mainView());
        auto iconShown = [&] {
            // The cast gives null both for no page and for a page of another class, so polling
            // simply goes on in either case.
            auto* page = pager ? qobject_cast<ImageBodySingleItemView*>(pager->currentPage()) : nullptr;
            return page && !page->icon().isNull() && page->paginator().pages().size() > 0;
        };
        if (pager && waitFor(iconShown, 20000)) taken = screens::savePicture(&nav, dir, "image_pager.png", waitFor);
        nav.popToRootViewControllerAnimated(false);
    }
    if (!taken) missing << "image_pager.png";

    // An album with its tracks, the second one selected.
    taken = false;
    if (TavrelViewController* c = openScreenOfType(nav, QStringLiteral("headerBody_singleItemDetail"), waitFor)) {
        auto* pager = dynamic_cast<HeaderBodyItemsView*>(c->mainView());
        auto tracks = [&] {
            // More than one row is required because row 1 is selected below.
            return pager && pager->currentPage() && pager->currentPage()->bodyView()->numberOfRows(0) > 1 &&
                   !pager->currentPage()->icon().isNull();
        };
        if (pager && waitFor(tracks, 20000)) {
            // The condition is never true, so this wait serves as a fixed pause that runs to its
            // limit.
            waitFor([] { return false; }, 400);  // the rows settle
            pager->selectSubItemForView(pager->currentPage(), 1);
            taken = grabNow(&nav, dir, "items_pager.png");
        }
        nav.popToRootViewControllerAnimated(false);
    }
    if (!taken) missing << "items_pager.png";
    return missing;
}

}  // namespace tavrel::pagers
