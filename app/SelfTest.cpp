#include "SelfTest.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "SampleServer.h"
#include "core/Settings.h"
#include "brain/core/TavrelBrain.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/ShellDriver.h"
#include "ui/shell/ShellWindow.h"
#include "ui/shell/TavrelAppDelegate.h"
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

    // A documents folder of its own, so the self-test never touches the user's.
    QTemporaryDir documents;
    qputenv("TAVREL_DOCUMENTS_DIR", documents.path().toUtf8());

    sample::SampleServer server;
    if (!step(QStringLiteral("sample server"), server.isValid() && server.listen(0, 0), server.errorString()))
        return 1;
    auto& settings = DeploymentSettings::instance();
    settings.setOverride(QStringLiteral("server/host"), QStringLiteral("127.0.0.1"));
    settings.setOverride(QStringLiteral("server/httpPort"), server.httpPort());
    settings.setOverride(QStringLiteral("server/httpsPort"), server.httpsPort());
    settings.setOverride(QStringLiteral("tls/caFile"), sample::SampleServer::defaultTlsDir() + QStringLiteral("/ca.pem"));

    ShellOptions options;
    options.devices = SoundDevices{};  // deterministic: text only
    auto app = std::make_unique<TavrelAppDelegate>(options);
    app->applicationDidFinishLaunching();
    ShellDriver driver(*app);

    if (step(QStringLiteral("sign in as demo"), driver.signIn(QStringLiteral("demo"), QStringLiteral("tavrel-demo")),
             driver.lastError())) {
        step(QStringLiteral("skills listed"), driver.waitForList(3), app->window()->listEntries().join(QStringLiteral(", ")));
        step(QStringLiteral("welcome spoken"),
             driver.waitFor([] { return Transcript::shared().lines().size() >= 1; }),
             Transcript::shared().lines().value(0));
        const QStringList answer = driver.say(QStringLiteral("what time is it"));
        const bool spoken = !answer.filter(QRegularExpression(QStringLiteral("^Tavrel: "))).isEmpty();
        step(QStringLiteral("answer to \"what time is it\""), spoken, answer.join(QStringLiteral(" | ")));
        if (!screenshotPath.isEmpty())
            step(QStringLiteral("screenshot ") + screenshotPath, driver.screenshot(screenshotPath));
        // "help" opens the help dialog over the window; its OK button closes it.
        driver.say(QStringLiteral("help"));
        auto* help = dynamic_cast<ShellDialog*>(TavrelBrain::getTheAlert());
        const bool helpShown = help && help->isShown() && help->title() == QStringLiteral("Help");
        step(QStringLiteral("help dialog"), helpShown, help ? help->message() : QString());
        if (helpShown) {
            if (!screenshotPath.isEmpty()) {
                QString path = screenshotPath;
                path.insert(path.endsWith(QLatin1String(".png")) ? path.size() - 4 : path.size(), QStringLiteral("-help"));
                step(QStringLiteral("screenshot ") + path, driver.screenshot(path));
            }
            help->press(0);
            step(QStringLiteral("help dialog closed"), !help->isShown());
        }
        step(QStringLiteral("log out"), driver.logOut(), driver.lastError());
    }
    app->applicationWillTerminate();
    app.reset();
    TavrelAppDelegate::finalizeServices();
    out << passed << " passed, " << failed << " failed" << Qt::endl;
    return failed == 0 ? 0 : 1;
}

}  // namespace tavrel
