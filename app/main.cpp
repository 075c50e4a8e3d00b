// The assistant's entry: the application delegate on Qt's event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QUrl>
#include <memory>

#include "ScreenCaptures.h"
#include "SelfTest.h"
#include "core/Settings.h"
#include "speech/audio/SoundServerEcho.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/kit/Kit.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/app/TypedConsole.h"

int main(int argc, char** argv) {
    // This precedes the application object because Qt chooses its platform plugin in that
    // constructor; a platform picked later would have no effect.
    tavrel::selfTestOffscreenWithoutDisplay(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setOrganizationName(QStringLiteral("Tavrel"));
    // The window's scale must be known before the application object exists.
    tavrel::DeploymentSettings::instance().load();
    tavrel::kit::applyScaleSetting();
    // Before anything opens a sound device.
    tavrel::askSoundServerForEchoCancelling();
    // The constructor takes Qt's own arguments, such as -platform, out of argc and argv, so the
    // parser below does not reject them as unknown.
    QApplication app(argc, argv);
    tavrel::registerListLayouts();
    tavrel::registerPagerLayouts();

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Tavrel, the voice assistant"));
    options.addHelpOption();
    QCommandLineOption selftest(QStringLiteral("selftest"),
                                QStringLiteral("Start the sample server in-process, sign in as demo, ask the time, "
                                               "log out, and report."));
    QCommandLineOption settingsServer(QStringLiteral("settings-server"),
                                      QStringLiteral("With --selftest: talk to the server the deployment settings "
                                                     "name instead of starting one in-process."));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("With --selftest: save the window as PNG after the answer."),
                                  QStringLiteral("file"));
    QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                   QStringLiteral("Sign in to an in-process sample server, visit every screen and "
                                                  "write one PNG per screen into the folder."),
                                   QStringLiteral("folder"));
    QCommandLineOption typed(QStringLiteral("typed"),
                             QStringLiteral("Open a window to type what you would say (in place of a microphone)."));
    options.addOption(selftest);
    options.addOption(settingsServer);
    options.addOption(screenshot);
    options.addOption(screenshots);
    options.addOption(typed);
    options.addPositionalArgument(QStringLiteral("url"), QStringLiteral("An address handed back to the program."),
                                  QStringLiteral("[url]"));
    // For --help or an unknown option this call ends the process itself, so nothing below runs.
    options.process(app);

    // The self-test wins when --screenshots is given too. Without --screenshot the value passed is
    // an empty string. On their own, --screenshot and --settings-server change nothing and the
    // normal application starts.
    if (options.isSet(selftest)) return tavrel::runSelfTest(options.value(screenshot), options.isSet(settingsServer));
    if (options.isSet(screenshots)) return tavrel::runScreenshots(options.value(screenshots));

    // Declared after the application object, the delegate is destroyed before it, as objects that
    // own widgets must be.
    tavrel::TavrelAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    // Addresses are handed over only after launching has finished, in command-line order. The help
    // shows one, but each is passed on: two arguments make two calls.
    for (const QString& url : options.positionalArguments()) delegate.handleOpenURL(QUrl(url));
    // The pointer is declared outside the condition so that the window outlives the block and
    // stays open while the event loop runs. It stays null without --typed, and is destroyed before
    // the delegate.
    std::unique_ptr<tavrel::TypedConsole> console;
    if (options.isSet(typed)) {
        console = std::make_unique<tavrel::TypedConsole>();
        console->show();
    }
    return QApplication::exec();
}
