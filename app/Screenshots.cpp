/*
 * Keeps the list of registered captures and runs the tour over it. The list fills while static
 * objects are initialised; runScreenshots() then starts the server and the program, takes the
 * captures in sorted order, signing in at the first that needs it, and writes a PNG for each
 * widget they answer.
 */
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <algorithm>

#include "SampleServer.h"
#include "SampleWorld.h"
#include "ScreenCaptures.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"

namespace tavrel {

namespace {
// Built on first use, because captures register from the static initialisers of other files, whose
// order among themselves is not fixed.
std::vector<ScreenCapture>& registry() {
    static std::vector<ScreenCapture> captures;
    return captures;
}
}  // namespace

bool registerScreenCapture(ScreenCapture capture) {
    registry().push_back(std::move(capture));
    return true;
}

std::vector<ScreenCapture> screenCaptures() {
    std::vector<ScreenCapture> captures = registry();
    std::sort(captures.begin(), captures.end(), [](const ScreenCapture& a, const ScreenCapture& b) {
        // For example, login (before sign-in, 10) comes ahead of item_pager (506), and at 510
        // grouped_list comes before options by name.
        if (a.beforeSignIn != b.beforeSignIn) return a.beforeSignIn;
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    return captures;
}

void runPostedEvents() {
    // Several passes, since handling one event can post another.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

int runScreenshots(const QString& dir) {
    QTextStream out(stdout);
    if (!QDir().mkpath(dir)) {
        out << "FAIL cannot make " << dir << Qt::endl;
        return 1;
    }
    SampleWorld world;
    QString error;
    if (!world.start(&error)) {
        out << "FAIL sample server: " << error << Qt::endl;
        return 1;
    }
    int failed = 0, written = 0;
    {
        // The inner block ends the application before the totals are printed and while the server
        // still runs.
        AppOptions options;
        options.devices = SoundDevices{};  // pictures need no sound
        TavrelAppDelegate app(options);
        app.applicationDidFinishLaunching();
        AppDriver driver(app);
        CaptureContext context{app, driver, world.server()};
        bool signedIn = false;
        for (const ScreenCapture& capture : screenCaptures()) {
            if (!capture.beforeSignIn && !signedIn) {
                signedIn = driver.signIn(QStringLiteral("demo"), QStringLiteral("tavrel-demo"));
                if (!signedIn) {
                    out << "FAIL sign in: " << driver.lastError() << Qt::endl;
                    return 1;
                }
            }
            QString why;
            QWidget* widget = capture.capture ? capture.capture(context, &why) : nullptr;
            const QString path = QDir(dir).filePath(capture.name + QStringLiteral(".png"));
            // No events are run here between a capture and its grab: many captures queue the
            // clearing away of their screens on zero timers, which fire at the next event pass.
            if (!widget) {
                out << "FAIL " << capture.name << ": " << (why.isEmpty() ? QStringLiteral("not reached") : why)
                    << Qt::endl;
                ++failed;
            } else if (!AppDriver::grab(widget, path)) {
                out << "FAIL " << capture.name << ": cannot write " << path << Qt::endl;
                ++failed;
            } else {
                out << "ok   " << path << Qt::endl;
                ++written;
            }
            // What a capture put away after its picture goes before the next.
            runPostedEvents();
        }
        if (signedIn && !driver.logOut()) {
            out << "FAIL log out: " << driver.lastError() << Qt::endl;
            ++failed;
        }
        app.applicationWillTerminate();
    }
    out << written << " pictures, " << failed << " failed" << Qt::endl;
    // A tour that wrote no pictures at all counts as failed too.
    return failed == 0 && written > 0 ? 0 : 1;
}

}  // namespace tavrel
