/*
 * Walks through a user's session once and reports it by printed lines and exit code. Steps are
 * counted as they run: a server that does not start ends the run, a failed sign-in skips what
 * needs a user, and later failures are counted while the walk goes on. The order matters, since a
 * step starts from the screen the one before it left.
 */
#include "SelfTest.h"

#include <QRegularExpression>
#include <QTextStream>
#include <memory>

#include "SampleWorld.h"
#include "brain/core/TavrelBrain.h"
#include "core/Settings.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/lists/HelpView.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

void selfTestOffscreenWithoutDisplay(int argc, char** argv) {
    // A variable that is set but empty counts as absent, and a platform already chosen is left
    // alone.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--selftest" || arg == "-selftest") {
            // Qt reads the platform when the application object is made, so it has to be in the
            // environment by then.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
    }
}

int runSelfTest(const QString& screenshotPath, bool settingsServer) {
    QTextStream out(stdout);
    int failed = 0, passed = 0;
    // Prints and counts one result and hands ok back, so that later steps can depend on it. The
    // detail is printed for passed steps too.
    auto step = [&](const QString& name, bool ok, const QString& detail = {}) {
        out << (ok ? "ok   " : "FAIL ") << name << (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail)
            << Qt::endl;
        ok ? ++passed : ++failed;
        return ok;
    };

    SampleWorld world(settingsServer ? SampleWorld::Server::FromSettings : SampleWorld::Server::InProcess);
    QString error;
    // step() takes error by reference, so it sees the text that start() writes, whichever argument
    // is evaluated first.
    if (!step(QStringLiteral("sample server"), world.start(&error), error)) return 1;
    if (settingsServer) {
        const auto& settings = DeploymentSettings::instance();
        out << "     server " << settings.string(QStringLiteral("server/host")) << " http "
            << settings.string(QStringLiteral("server/httpPort")) << " https "
            << settings.string(QStringLiteral("server/httpsPort")) << Qt::endl;
    }

    AppOptions options;
    options.devices = SoundDevices{};  // deterministic: text only
    auto app = std::make_unique<TavrelAppDelegate>(options);
    app->applicationDidFinishLaunching();
    AppDriver driver(*app);

    step(QStringLiteral("sign-in screen"), driver.isLoginShown());
    // If this fails, the program is still shut down and the totals printed: with the two steps
    // before it passed, "2 passed, 1 failed".
    if (step(QStringLiteral("sign in as demo"), driver.signIn(QStringLiteral("demo"), QStringLiteral("tavrel-demo")),
             driver.lastError())) {
        step(QStringLiteral("dashboard"), driver.isRootShown());
        // A first sign-in with this content version: the tutorial is read
        // in place of the welcome.
        step(QStringLiteral("tutorial read"),
             driver.waitFor([&] { return driver.isTutorialShown() && !Transcript::shared().lines().isEmpty(); }),
             Transcript::shared().lines().value(0));
        step(QStringLiteral("tutorial closed"), driver.closeTutorial(), driver.lastError());
        const QStringList answer = driver.say(QStringLiteral("what time is it"));
        // Lines that begin with "Tavrel: " count as an answer, others do not; without one, the
        // whole transcript is printed as the detail.
        const bool spoken = !answer.filter(QRegularExpression(QStringLiteral("^Tavrel: "))).isEmpty();
        step(QStringLiteral("answer to \"what time is it\""), spoken,
             (spoken ? answer : Transcript::shared().lines()).join(QStringLiteral(" | ")));
        if (!screenshotPath.isEmpty())
            step(QStringLiteral("screenshot ") + screenshotPath, AppDriver::grab(app->window(), screenshotPath));
        // "help" turns the dashboard to its help; "Done" turns it back.
        driver.say(QStringLiteral("help"));
        DashboardViewController* dashboard =
            driver.skillsNavigation() ? driver.skillsNavigation()->dashBoardViewController() : nullptr;
        auto* help = dashboard ? dynamic_cast<HelpView*>(dashboard->helpView()) : nullptr;
        // True only when both pointers are set, which the closing step below relies on when it
        // uses them unchecked.
        const bool helpShown = help && dashboard->currentView() == help && help->isVisible();
        step(QStringLiteral("help screen"), helpShown,
             help ? help->helpEntities().value(0) ? help->helpEntities().value(0)->helpTitle() : QString()
                  : QStringLiteral("no help view"));
        if (helpShown) {
            help->closeHelp();
            step(QStringLiteral("help screen closed"), dashboard->isShowingMainView());
        }
        step(QStringLiteral("log out"), driver.logOut(), driver.lastError());
    }
    app->applicationWillTerminate();
    // Torn down before the totals are printed and before world goes; driver was built on it and is
    // not used past here.
    app.reset();
    out << passed << " passed, " << failed << " failed" << Qt::endl;
    return failed == 0 ? 0 : 1;
}

}  // namespace tavrel
