#include "../ScreenCaptures.h"
#include "brain/core/TavrelBrain.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/dialog/Dialog.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/ScreenArt.h"
#include "ui/screens/TavrelItemView.h"
#include "ui/screens/TavrelNavigationController.h"

using namespace tavrel;

// The window at its root: the dashboard with the user's skills, once the
// first-time tutorial that comes up over it after the sign-in is closed and
// the skills have arrived.
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("window"), 100, false, [](CaptureContext& c, QString* error) -> QWidget* {
    if (!c.driver.waitFor([&] { return c.driver.isRootShown(); })) {
        *error = QStringLiteral("the root screen is not up");
        return nullptr;
    }
    if (!c.driver.closeTutorial()) {
        *error = c.driver.lastError();
        return nullptr;
    }
    TavrelNavigationController* nav = c.driver.skillsNavigation();
    auto* grid = nav ? dynamic_cast<SpacedGridView*>(nav->dashBoardViewController()->mainView()) : nullptr;
    auto* dialog = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    if (!grid || !c.driver.waitFor([&] { return !grid->tilesOnPage(0).isEmpty() && !(dialog && dialog->isShown()); })) {
        *error = QStringLiteral("the dashboard shows no skills");
        return nullptr;
    }
    // The skills' icons come from the server after the list.
    const QImage placeholder = screens::artImage(QStringLiteral("App_Icon.png"));
    c.driver.waitFor([&] {
        for (TavrelIconLabelView* tile : grid->tilesOnPage(0))
            if (tile->icon() == placeholder) return false;
        return true;
    });
    return c.app.window();
}});
