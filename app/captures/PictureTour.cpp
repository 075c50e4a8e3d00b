/*
 * Lets one walk through several screens serve many captures. registerPictureTour() gives its
 * captures a shared Tour; the first to run makes the folder and does the walk, and the others load
 * their PNG from it. onOwnNavigation() wraps a walk so that it gets a fresh navigation controller
 * and the old host comes back afterwards.
 */
#include "PictureTour.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <memory>

#include "brain/core/TavrelBrain.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"

namespace tavrel {

namespace {

bool runEventsUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        // Tested once more at the deadline, since the last event pass may have brought the
        // condition about.
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

struct Tour {
    QString what;
    PictureWalk walk;
    std::unique_ptr<QTemporaryDir> dir;  // made at the walk, with the application up
    QStringList missing;

    QWidget* show(CaptureContext& c, const QString& name, QString* error) {
        // The folder also marks the walk as done: it is not repeated, even when some names were
        // missed.
        if (!dir) {
            dir = std::make_unique<QTemporaryDir>();
            missing = walk(c, dir->path(), runEventsUntil);
        }
        const QString file = name + QStringLiteral(".png");
        QPixmap picture(QDir(dir->path()).filePath(file));
        if (missing.contains(file) || picture.isNull()) {
            *error = QStringLiteral("the %1 %2 could not be reached").arg(what, name);
            return nullptr;
        }
        // The picture on show; kept until the next one, the last to the end
        // of the process.
        static QLabel* label = nullptr;
        // The label is shared by all tours, so a widget answered earlier is gone once the next
        // picture is shown.
        delete label;
        label = new QLabel;
        label->setAttribute(Qt::WA_DontShowOnScreen);
        label->setPixmap(picture);
        label->resize(picture.size());
        label->show();
        return label;
    }
};

}  // namespace

PictureWalk onOwnNavigation(NavigationWalk walk) {
    return [walk = std::move(walk)](CaptureContext&, const QString& dir, const screens::WaitFor& waitFor) {
        NavigationHost* host = TavrelBrain::getMainNavController();
        QStringList missing;
        {
            // This block destroys the controller before the old host is set again, so nothing its
            // end does can undo that.
            std::unique_ptr<TavrelNavigationController> nav(TavrelNavigationController::initTavrelNavController());
            nav->setAttribute(Qt::WA_DontShowOnScreen);
            nav->resize(320, 480);
            nav->show();
            if (nav->tutorialVC()->isShown()) nav->tutorialVC()->close();
            missing = walk(*nav, dir, waitFor);
            if (nav->tutorialVC()->isShown()) nav->tutorialVC()->close();
        }
        TavrelBrain::setMainNavController(host);
        return missing;
    };
}

bool registerPictureTour(const QString& what, int firstOrder, const QStringList& names, PictureWalk walk) {
    auto tour = std::make_shared<Tour>();
    tour->what = what;
    tour->walk = std::move(walk);
    // From 510, for example, the five list screens get 510 to 514.
    int order = firstOrder;
    for (const QString& name : names)
        registerScreenCapture(ScreenCapture{name, order++, false, [tour, name](CaptureContext& c, QString* error) {
                                                // The capture holds the shared pointer, so the tour
                                                // and its folder live as long as the registry keeps
                                                // one of them.
                                                return tour->show(c, name, error);
                                            }});
    return true;
}

}  // namespace tavrel
