// The assistant's entry: the shell's application delegate on Qt's event loop.
#include <QApplication>
#include <QCommandLineParser>

#include "SelfTest.h"
#include "core/Settings.h"
#include "ui/shell/TavrelAppDelegate.h"

int main(int argc, char** argv) {
    tavrel::selfTestOffscreenWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setOrganizationName(QStringLiteral("Tavrel"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Tavrel, the voice assistant"));
    options.addHelpOption();
    QCommandLineOption selftest(QStringLiteral("selftest"),
                                QStringLiteral("Start the sample server in-process, sign in as demo, ask the time, "
                                               "log out, and report."));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("With --selftest: save the window as PNG after the answer."),
                                  QStringLiteral("file"));
    options.addOption(selftest);
    options.addOption(screenshot);
    options.process(app);

    tavrel::DeploymentSettings::instance().load();
    if (options.isSet(selftest)) return tavrel::runSelfTest(options.value(screenshot));

    int rc = 0;
    {
        tavrel::TavrelAppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        rc = QApplication::exec();
    }
    tavrel::TavrelAppDelegate::finalizeServices();
    return rc;
}
