#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>

#include "../ScreenCaptures.h"
#include "brain/core/TavrelBrain.h"
#include "ui/screens/ScreenShots.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

using namespace tavrel;

namespace {

// The skill screens are walked once, on a navigation controller of their
// own, and each capture shows its picture. The coordinator's navigation host
// is given back afterwards.
struct SkillScreenPictures {
    QTemporaryDir dir;
    QStringList missing;
    bool taken = false;
    QLabel* label = nullptr;  // the picture on show; kept to the end of the process

    void take() {
        if (taken) return;
        taken = true;
        NavigationHost* host = TavrelBrain::getMainNavController();
        {
            std::unique_ptr<TavrelNavigationController> nav(TavrelNavigationController::initTavrelNavController());
            nav->setAttribute(Qt::WA_DontShowOnScreen);
            nav->resize(320, 480);
            nav->show();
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
        TavrelBrain::setMainNavController(host);
    }
};

SkillScreenPictures& pictures() {
    static SkillScreenPictures p;
    return p;
}

QWidget* show(CaptureContext&, const QString& name, QString* error) {
    SkillScreenPictures& p = pictures();
    p.take();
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
