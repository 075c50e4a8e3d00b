#include "SelfTest.h"

#include <QRegularExpression>
#include <QTextStream>
#include <memory>

#include "SampleWorld.h"
#include "brain/core/TavrelBrain.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/dialog/Dialog.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

void selfTestOffscreenWithoutDisplay(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--selftest" || arg == "-selftest") {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
    }
}

int runSelfTest(const QString& screenshotPath) {
    QTextStream out(stdout);
    int failed = 0, passed = 0;
    auto step = [&](const QString& name, bool ok, const QString& detail = {}) {
        out << (ok ? "ok   " : "FAIL ") << name << (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail)
            << Qt::endl;
        ok ? ++passed : ++failed;
        return ok;
    };

    SampleWorld world;
    QString error;
    if (!step(QStringLiteral("sample server"), world.start(&error), error)) return 1;

    AppOptions options;
    options.devices = SoundDevices{};  // deterministic: text only
    auto app = std::make_unique<TavrelAppDelegate>(options);
    app->applicationDidFinishLaunching();
    AppDriver driver(*app);

    step(QStringLiteral("sign-in screen"), driver.isLoginShown());
    if (step(QStringLiteral("sign in as demo"), driver.signIn(QStringLiteral("demo"), QStringLiteral("tavrel-demo")),
             driver.lastError())) {
        step(QStringLiteral("root screen"), driver.isRootShown());
        step(QStringLiteral("welcome spoken"),
             driver.waitFor([] { return !Transcript::shared().lines().isEmpty(); }),
             Transcript::shared().lines().value(0));
        const QStringList answer = driver.say(QStringLiteral("what time is it"));
        const bool spoken = !answer.filter(QRegularExpression(QStringLiteral("^Tavrel: "))).isEmpty();
        step(QStringLiteral("answer to \"what time is it\""), spoken,
             (spoken ? answer : Transcript::shared().lines()).join(QStringLiteral(" | ")));
        if (!screenshotPath.isEmpty())
            step(QStringLiteral("screenshot ") + screenshotPath, AppDriver::grab(app->window(), screenshotPath));
        // "help" opens the help dialog over the window; its OK button closes it.
        driver.say(QStringLiteral("help"));
        auto* help = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        const bool helpShown = help && help->isShown() && help->title() == QStringLiteral("Help");
        step(QStringLiteral("help dialog"), helpShown, help ? help->message() : QString());
        if (helpShown) {
            help->clickButtonAtIndex(1);
            step(QStringLiteral("help dialog closed"), !help->isShown());
        }
        step(QStringLiteral("log out"), driver.logOut(), driver.lastError());
    }
    app->applicationWillTerminate();
    app.reset();
    out << passed << " passed, " << failed << " failed" << Qt::endl;
    return failed == 0 ? 0 : 1;
}

}  // namespace tavrel
