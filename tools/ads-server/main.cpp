// tavrel-ads-server [--port N] [--api-key K]... [--delay-ms N] [--trickle-bytes N --trickle-ms M]
//                   [--error STATUS] [--empty] [--silent] [--location TEXT]
// Serves the advertising stand-in on 127.0.0.1 only and prints one line
// "listening http=PORT" once the port is open.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "AdsServer.h"

// Runs one AdsServer configured wholly from the command line. Keys, location and switches are set
// before the port opens, so the first request already meets them. Exit code 2 means a bad port
// argument, 1 a failed listen; otherwise the event loop's result is returned.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrel-ads-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local stand-in for the advertising service (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("HTTP port (0 picks a free one)."),
                                     QStringLiteral("N"), QStringLiteral("8090"));
    const QCommandLineOption keyOpt(QStringLiteral("api-key"),
                                    QStringLiteral("An accepted API key (repeatable; default: the demo key)."),
                                    QStringLiteral("K"));
    const QCommandLineOption delayOpt(QStringLiteral("delay-ms"), QStringLiteral("Delay before every reply."),
                                      QStringLiteral("N"));
    const QCommandLineOption trickleBytesOpt(QStringLiteral("trickle-bytes"),
                                             QStringLiteral("Send every body in pieces of N bytes."), QStringLiteral("N"));
    const QCommandLineOption trickleMsOpt(QStringLiteral("trickle-ms"), QStringLiteral("One piece every M ms."),
                                          QStringLiteral("M"));
    const QCommandLineOption errorOpt(QStringLiteral("error"), QStringLiteral("Answer every request with STATUS."),
                                      QStringLiteral("STATUS"));
    const QCommandLineOption emptyOpt(QStringLiteral("empty"), QStringLiteral("Answer 200 with an empty body."));
    const QCommandLineOption silentOpt(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption locationOpt(QStringLiteral("location"), QStringLiteral("The IP-location answer."),
                                         QStringLiteral("TEXT"));
    parser.addOptions({portOpt, keyOpt, delayOpt, trickleBytesOpt, trickleMsOpt, errorOpt, emptyOpt, silentOpt, locationOpt});
    // Ends the process itself on --help or an unknown option, so the code below sees a well-formed
    // command line.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOpt).toUInt(&ok);
    // Checked before the cast to quint16 below, which would turn 65536 into 0 and so ask for a
    // free port. Text such as "-1" or "http" fails the conversion and leaves ok false.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "tavrel-ads-server: the port is a number from 0 to 65535\n");
        return 2;
    }
    tavrel::sample::AdsServer server;
    // Applied when given, so that the server's own default keys stay in force otherwise.
    if (parser.isSet(keyOpt)) server.setApiKeys(parser.values(keyOpt));
    if (parser.isSet(locationOpt)) server.setLocation(parser.value(locationOpt));
    tavrel::sample::AdsSwitches sw;
    // An option that was not given has an empty value, which toInt turns into 0; text that is not
    // a number does the same.
    sw.delayMs = parser.value(delayOpt).toInt();
    sw.trickleBytes = parser.value(trickleBytesOpt).toInt();
    sw.trickleIntervalMs = parser.value(trickleMsOpt).toInt();
    sw.status = parser.value(errorOpt).toInt();
    sw.emptyBody = parser.isSet(emptyOpt);
    sw.silent = parser.isSet(silentOpt);
    server.setSwitches(sw);
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "tavrel-ads-server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("listening http=%u\n", unsigned(server.port()));
    // Standard output is usually block-buffered when it goes to a pipe, and a parent process
    // waiting for this line would not see it without the flush.
    std::fflush(stdout);
    return app.exec();
}
