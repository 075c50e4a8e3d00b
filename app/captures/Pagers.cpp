#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>

#include "../ScreenCaptures.h"
#include "brain/core/TavrelBrain.h"
#include "ui/pagers/PagerShots.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

using namespace tavrel;

namespace {

// The pager screens are opened once, on a navigation controller of their
// own, and each capture shows its picture. The coordinator's navigation host
// is given back afterwards.
struct PagerPictures {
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
            if (nav->tutorialVC()->isShown()) nav->tutorialVC()->close();
            missing = pagers::capturePagerScreens(*nav, dir.path(), [](const std::function<bool()>& done, int ms) {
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

PagerPictures& pictures() {
    static PagerPictures p;
    return p;
}

QWidget* show(CaptureContext&, const QString& name, QString* error) {
    PagerPictures& p = pictures();
    p.take();
    const QString file = name + QStringLiteral(".png");
    QPixmap picture(QDir(p.dir.path()).filePath(file));
    if (p.missing.contains(file) || picture.isNull()) {
        *error = QStringLiteral("the pager screen %1 could not be reached").arg(name);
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

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("item_pager"), 506, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "item_pager", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("image_pager"), 507, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "image_pager", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("items_pager"), 508, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "items_pager", e); }});
