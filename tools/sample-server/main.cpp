// tavrel-sample-server --http-port N --https-port M [--data DIR]
// Serves the sample fixtures on 127.0.0.1 only and prints one line
// "listening http=PORT https=PORT" once both ports are open.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "SampleServer.h"

// Exits with 2 for unusable port numbers and with 1 when the server cannot load its data or open
// its ports; otherwise the result is that of the event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrel-sample-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local stand-in for Tavrel's application server (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption httpOpt(QStringLiteral("http-port"), QStringLiteral("HTTP port (0 picks a free one)."),
                                     QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption httpsOpt(QStringLiteral("https-port"), QStringLiteral("HTTPS port (0 picks a free one)."),
                                      QStringLiteral("M"), QStringLiteral("8443"));
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Fixture folder (default: the built-in one)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption certOpt(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("Server key (PEM)."), QStringLiteral("FILE"));
    parser.addOptions({httpOpt, httpsOpt, dataOpt, certOpt, keyOpt});
    // Ends the program itself on --help or an unknown option, so the code below sees parsed
    // options only.
    parser.process(app);

    bool okHttp = false, okHttps = false;
    // The flag is needed because failed text also gives 0, which is a valid request for a free
    // port.
    const uint httpPort = parser.value(httpOpt).toUInt(&okHttp);
    const uint httpsPort = parser.value(httpsOpt).toUInt(&okHttps);
    // The upper limit protects the casts to quint16 below, where 65536 would wrap to 0.
    if (!okHttp || !okHttps || httpPort > 65535 || httpsPort > 65535) {
        std::fprintf(stderr, "tavrel-sample-server: ports are numbers from 0 to 65535\n");
        return 2;
    }
    tavrel::sample::SampleServer server(parser.value(dataOpt));
    // Checked before listen, so no port is opened for a server without usable data.
    if (!server.isValid()) {
        std::fprintf(stderr, "tavrel-sample-server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    if (!server.listen(quint16(httpPort), quint16(httpsPort), parser.value(certOpt), parser.value(keyOpt))) {
        std::fprintf(stderr, "tavrel-sample-server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // The ports are asked of the server, as a requested 0 says nothing about the port really
    // opened.
    std::printf("listening http=%u https=%u\n", unsigned(server.httpPort()), unsigned(server.httpsPort()));
    // Output to a pipe is buffered and exec() does not return while serving, so without the flush
    // a waiting parent process would not see the line.
    std::fflush(stdout);
    return app.exec();
}
