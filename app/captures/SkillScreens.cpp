#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include "../ScreenCaptures.h"
#include "ui/app/AppDriver.h"
#include "ui/screens/ScreenShots.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

using namespace tavrel;

namespace {

// The skill screens are walked once, on the application's own navigation
// controller (which is left at the dashboard), and each capture shows its
// picture.
struct SkillScreenPictures {
    QTemporaryDir dir;
    QStringList missing;
    bool taken = false;
    QLabel* label = nullptr;  // the picture on show; kept to the end of the process

    void take(CaptureContext& c) {
        if (taken) return;
        taken = true;
        TavrelNavigationController* nav = c.driver.skillsNavigation();
        if (!nav) {
            missing << "dashboard.png" << "skill_panel.png" << "skill_screen.png" << "full_grid.png"
                    << "tutorial.png" << "emotion_chart.png";
            return;
        }
        missing = screens::captureSkillScreens(*nav, dir.path(), [](const std::function<bool()>& done, int ms) {
            QDeadlineTimer deadline(ms);
            while (!done()) {
                if (deadline.hasExpired()) return done();
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            }
            return true;
        });
        if (nav->tutorialVC()->isShown()) nav->tutorialVC()->close();
    }
};

SkillScreenPictures& pictures() {
    static SkillScreenPictures p;
    return p;
}

QWidget* show(CaptureContext& c, const QString& name, QString* error) {
    SkillScreenPictures& p = pictures();
    p.take(c);
    const QString file = name + QStringLiteral(".png");
    QPixmap picture(QDir(p.dir.path()).filePath(file));
    if (p.missing.contains(file) || picture.isNull()) {
        *error = QStringLiteral("the skill screen %1 could not be reached").arg(name);
        return nullptr;
    }
    delete p.label;
    p.label = new QLabel;
    p.label->setAttribute(Qt::WA_DontShowOnScreen);
    p.label->setPixmap(picture);
    p.label->resize(picture.size());
    p.label->show();
    return p.label;
}

}  // namespace

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("dashboard"), 500, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "dashboard", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("skill_panel"), 501, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "skill_panel", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("skill_screen"), 502, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "skill_screen", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("full_grid"), 503, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "full_grid", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("tutorial"), 504, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "tutorial", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("emotion_chart"), 505, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "emotion_chart", e); }});
