#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>

#include "../ScreenCaptures.h"
#include "brain/core/TavrelBrain.h"
#include "ui/screens/SettingsShots.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

using namespace tavrel;

namespace {

// The settings screens are walked once, on a navigation controller of their
// own, and each capture shows its picture. The coordinator's navigation host
// is given back afterwards.
struct SettingsPictures {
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
            missing = screens::captureSettingsScreens(*nav, dir.path(), [](const std::function<bool()>& done, int ms) {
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

SettingsPictures& pictures() {
    static SettingsPictures p;
    return p;
}

QWidget* show(const QString& name, QString* error) {
    SettingsPictures& p = pictures();
    p.take();
    const QString file = name + QStringLiteral(".png");
    QPixmap picture(QDir(p.dir.path()).filePath(file));
    if (p.missing.contains(file) || picture.isNull()) {
        *error = QStringLiteral("the screen %1 could not be reached").arg(name);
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

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("configuration"), 520, false,
                                    [](CaptureContext&, QString* e) { return show("configuration", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("settings_page"), 521, false,
                                    [](CaptureContext&, QString* e) { return show("settings_page", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("presets_sheet"), 522, false,
                                    [](CaptureContext&, QString* e) { return show("presets_sheet", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("service_form"), 523, false,
                                    [](CaptureContext&, QString* e) { return show("service_form", e); }});
