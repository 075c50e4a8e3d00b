#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>

#include "../ScreenCaptures.h"
#include "brain/core/TavrelBrain.h"
#include "ui/lists/ListScreenShots.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

using namespace tavrel;

namespace {

// The list screens, the help and the comments are walked once, on a
// navigation controller of their own, and each capture shows its picture. The coordinator's navigation host
// is given back afterwards.
struct ListScreenPictures {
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
            missing = lists::captureListScreens(*nav, dir.path(), [](const std::function<bool()>& done, int ms) {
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

ListScreenPictures& pictures() {
    static ListScreenPictures p;
    return p;
}

QWidget* show(CaptureContext&, const QString& name, QString* error) {
    ListScreenPictures& p = pictures();
    p.take();
    const QString file = name + QStringLiteral(".png");
    QPixmap picture(QDir(p.dir.path()).filePath(file));
    if (p.missing.contains(file) || picture.isNull()) {
        *error = QStringLiteral("the list screen %1 could not be reached").arg(name);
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

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("grouped_list"), 510, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "grouped_list", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("four_view_list"), 511, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "four_view_list", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("two_view_list"), 512, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "two_view_list", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("help"), 513, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "help", e); }});
TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("comments"), 514, false,
                                    [](CaptureContext& c, QString* e) { return show(c, "comments", e); }});
