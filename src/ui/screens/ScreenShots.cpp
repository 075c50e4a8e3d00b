/*
 * Drives a live navigation controller through its screens and saves a picture of each one it
 * reaches. Steps run in sequence on the same controller, each undoing what it opened, because the
 * next starts from the dashboard. Waiting goes through the caller's WaitFor, which keeps events
 * running while lists load. A step that fails adds its file name to the returned list and the run
 * goes on.
 */
#include "ui/screens/ScreenShots.h"

#include <QDir>
#include <algorithm>
#include <QPainter>

#include "ui/kit/Kit.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelEmotionStateChart.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

namespace tavrel::screens {

bool savePicture(QWidget* w, const QString& dir, const QString& name, const WaitFor& waitFor) {
    // The condition is never true, so this wait always lasts its full 400 ms.
    waitFor([] { return false; }, 400);  // icons and pictures arrive
    // A slide still under way on a busy machine would be pictured half done.
    waitFor([] { return !kit::animating(); }, 5000);
    return w->grab().save(QDir(dir).filePath(name), "PNG");
}

std::shared_ptr<TavrelModel> fetchedList(TavrelNavigationController& nav, const SkillPtr& skill, int skeleton,
                                         const WaitFor& waitFor) {
    nav.setActiveSkill(skill);
    // The index is not checked here, so the caller must pass one within controllerSkeletons().
    auto list = skill->modelAs<TavrelModel>(skill->controllerSkeletons()[skeleton]->modelID());
    if (!list) return nullptr;
    list->setActiveSkill(skill);
    // The skill is set before the reset and the fetch, so the request is made with that skill in
    // place. A list that is still empty after 20 seconds counts as a failure.
    list->resetModel();
    list->getList();
    if (!waitFor([&] { return list->getTavrelItemsCount() > 0; }, 20000)) return nullptr;
    return list;
}

void showItemsOf(TavrelItemViewController* controller, const SkillPtr& skill, const TavrelItemPtr& parent) {
    auto model = controller->model();
    model->setParentItem(parent);
    model->setActiveSkill(skill);
    // An ItemModel also needs the parent as its source item; other models get only the parent and
    // the skill.
    if (auto items = std::dynamic_pointer_cast<ItemModel>(model)) items->setSourceItem(parent);
    controller->setTitleText(parent->valueText(QStringLiteral("name")));
}

namespace {

// Null for a missing controller and for a main view of another layout, which tilesOnScreen then
// counts as 0 tiles.
SpacedGridView* gridOf(TavrelViewController* c) { return c ? dynamic_cast<SpacedGridView*>(c->mainView()) : nullptr; }

int tilesOnScreen(TavrelViewController* c) {
    SpacedGridView* g = gridOf(c);
    return g ? int(g->tilesOnPage(g->currentPage()).size()) : 0;
}

}  // namespace

QStringList captureSkillScreens(TavrelNavigationController& nav, const QString& dir, const WaitFor& waitFor) {
    QStringList missing;
    QDir().mkpath(dir);
    DashboardViewController* dash = nav.dashBoardViewController();
    nav.popToRootViewControllerAnimated(false);
    if (nav.tutorialVC()->isShown()) nav.tutorialVC()->close();

    if (waitFor([&] { return tilesOnScreen(dash) > 0; }, 20000) && savePicture(&nav, dir, "dashboard.png", waitFor)) {
    } else {
        missing << "dashboard.png";
    }

    dash->skillActView()->show();
    if (!savePicture(&nav, dir, "skill_panel.png", waitFor)) missing << "skill_panel.png";
    dash->skillActView()->hide();

    // The first skill's first screen.
    bool skillShown = false;
    if (SkillPtr first = std::dynamic_pointer_cast<Skill>(dash->tavrelItemForIndex(0))) {
        nav.activateSkill(first);
        TavrelViewController* top = nav.topViewController();
        // A top screen that is still the dashboard means activation opened nothing. A screen
        // without a spaced grid passes the first wait at once, since it would never show tiles,
        // and is judged by its model's item count alone.
        skillShown = top != dash && waitFor([&] { return tilesOnScreen(top) > 0 || !gridOf(top); }, 20000) &&
                     waitFor([&] { return top->model() && top->model()->getTavrelItemsCount() > 0; }, 20000);
        if (skillShown) skillShown = savePicture(&nav, dir, "skill_screen.png", waitFor);
        nav.popToRootViewControllerAnimated(false);
    }
    if (!skillShown) missing << "skill_screen.png";

    // A full grid: the first skill screen laid out as one, its list fetched
    // for the first item of the screen before it.
    bool gridShown = false;
    const int skills = dash->numberOfItemsToShow();
    for (int s = 0; s < skills && !gridShown; ++s) {
        SkillPtr skill = std::dynamic_pointer_cast<Skill>(dash->tavrelItemForIndex(s));
        if (!skill) continue;
        const auto& skeletons = skill->controllerSkeletons();
        // Starts at 1 because a grid's items belong to an item of the screen before it, skeleton k
        // - 1, which the first screen does not have.
        for (int k = 1; k < skeletons.size() && !gridShown; ++k) {
            if (skeletons[k]->layoutViewStructure().element().attribute("type") != QLatin1String("full_grid")) continue;
            auto parentModel = fetchedList(nav, skill, k - 1, waitFor);
            if (!parentModel) continue;
            auto* controller = new TavrelItemViewController(&nav);
            if (!controller->initWithControllerSkeleton(skeletons[k], &nav)) {
                controller->deleteLater();
                continue;
            }
            // The first item of the screen before with a grid of a few tiles
            // (the last one tried when none has).
            const int parents = std::min(parentModel->getTavrelItemsCount(), 6);
            for (int p = 0; p < parents; ++p) {
                showItemsOf(controller, skill, parentModel->getItemAtIndex(p));
                // Pushed once, after the model has its first parent; later passes reload the same
                // controller in place.
                if (p == 0) nav.pushViewController(controller, false);
                controller->resetModel();
                controller->loadData();
                // Both conditions matter: a tile count alone could be met by tiles left from the
                // previous parent before the new list has arrived.
                gridShown = waitFor([&] { return !controller->isModelHasBeenReset() && tilesOnScreen(controller) > 0; },
                                    20000);
                // One or two tiles make a poor picture of a grid, so the search moves on to the
                // next parent, up to six, and settles at the first with three or more.
                if (gridShown && tilesOnScreen(controller) >= 3) break;
            }
            if (gridShown) gridShown = savePicture(&nav, dir, "full_grid.png", waitFor);
            nav.popToRootViewControllerAnimated(false);
        }
    }
    if (!gridShown) missing << "full_grid.png";

    if (nav.tutorialVC()->hasPages()) {
        nav.showTutorial();
        nav.tutorialVC()->nextPage();
        nav.tutorialVC()->nextPage();
        if (!savePicture(&nav, dir, "tutorial.png", waitFor)) missing << "tutorial.png";
        nav.tutorialVC()->close();
    } else {
        missing << "tutorial.png";
    }

    // The mood chart is never on screen: drawn on a card of its own.
    QWidget card;
    // Lets the card be shown and laid out as usual without a window appearing on the desktop.
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(120, 120);
    card.setStyleSheet(QStringLiteral("background: white;"));
    card.setAutoFillBackground(true);
    // The empty source makes the chart read the brain's current emotion state. Being declared
    // after the card, the chart is destroyed first and leaves its parent, so the card does not
    // delete a stack object.
    TavrelEmotionStateChart chart(QRect(10, 10, 100, 100), {}, &card);
    card.show();
    if (!savePicture(&card, dir, "emotion_chart.png", waitFor)) missing << "emotion_chart.png";
    return missing;
}

}  // namespace tavrel::screens
