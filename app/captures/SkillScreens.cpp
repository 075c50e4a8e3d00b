#include "PictureTour.h"
#include "ui/app/AppDriver.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

using namespace tavrel;

// The skill screens, walked once on the application's own navigation
// controller, which is left at the dashboard.
static const bool skillScreenPictures = registerPictureTour(
    QStringLiteral("skill screen"), 500,
    {"dashboard", "skill_panel", "skill_screen", "full_grid", "tutorial", "emotion_chart"},
    [](CaptureContext& c, const QString& dir, const screens::WaitFor& waitFor) {
        TavrelNavigationController* nav = c.driver.skillsNavigation();
        if (!nav) return QStringList{};  // nothing written: none reached
        const QStringList missing = screens::captureSkillScreens(*nav, dir, waitFor);
        if (nav->tutorialVC()->isShown()) nav->tutorialVC()->close();
        return missing;
    });
