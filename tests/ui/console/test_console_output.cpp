// What an ordinary run prints on its console, in the whole application
// against the sample server: nothing but what a person needs, one plain
// line per event, and never the synthesiser's markup, neither there nor in
// the conversation shown to the user.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpServer>
#include <functional>

#include "core/Settings.h"
#include "data/net/QtHttpClient.h"
#include "support/AppWorldTest.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/shell/ShellVoice.h"

using namespace tavrel;

namespace {

// The synthesiser's inline commands (pauses, sound cues, music).
const QRegularExpression kSynthesiserTag(QStringLiteral("\\\\(pause|item|audio|volume|stress|duration)\\b"));

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

}  // namespace

class ConsoleOutput : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
        console = std::make_unique<test::ConsoleCapture>();
        // The advertising service as configured, but not running.
        const int port = closedPort();
        ASSERT_GT(port, 0);
        adsHost = QStringLiteral("127.0.0.1:%1").arg(port);
        auto& s = DeploymentSettings::instance();
        for (const char* key : {"ads/host", "ads/mappingHost", "ads/ipLocationHost", "ads/probeHost"})
            s.setOverride(QString::fromLatin1(key), adsHost);
        if (prepare) prepare(*this);
    }
    void tearDownWorld() override {
        AppWorldTest::tearDownWorld();
        if (auto* client = dynamic_cast<QtHttpClient*>(HttpClient::shared()))
            client->setTransferTimeout(QtHttpClient::kDefaultTransferTimeoutMs);
    }

    // The first sign-in of the sample world's user, its tutorial read and
    // closed, and a few commands as a user says them.
    void ordinaryUse() {
        ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
        ASSERT_TRUE(driver->waitFor([&] { return driver->isTutorialShown() && !Transcript::shared().lines().isEmpty(); }));
        ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
        for (const char* words : {"what time is it", "News", "World", "go home", "help"}) {
            SCOPED_TRACE(words);
            EXPECT_TRUE(driver->waitFor([&] { return ShellVoice::shared().submitTyped(QString::fromLatin1(words)); }));
        }
        // The commands typed while the assistant speaks are answered once it
        // has finished: under a sanitizer that is seconds later, so their
        // answers are waited for rather than a fixed moment.
        test::waitFor([] { return Transcript::shared().lines().filter(QStringLiteral("Tavrel: ")).size() >= 5; }, 30000);
        test::waitFor([] { return false; }, 1000);  // what follows the last command
        EXPECT_TRUE(driver->logOut()) << driver->lastError().toStdString();
    }

    // The console's lines without the ones `expected` matches.
    QStringList unexpectedLines(const QRegularExpression& expected) const {
        QStringList left;
        for (const QString& line : console->lines())
            if (!expected.isValid() || expected.pattern().isEmpty() || !expected.match(line).hasMatch()) left << line;
        return left;
    }

    std::function<void(ConsoleOutput&)> prepare;
    std::unique_ptr<test::ConsoleCapture> console;
    QString adsHost;
};

// An ordinary run prints one line, that the advertising service it is
// configured for cannot be reached; nothing else, and the conversation
// shows words only.
TEST_F(ConsoleOutput, AnOrdinaryRunSaysOnlyWhatAPersonNeedsAndNoMarkup) {
    ordinaryUse();
    const QStringList lines = console->lines();
    for (const QString& line : lines) EXPECT_FALSE(kSynthesiserTag.match(line).hasMatch()) << qPrintable(line);
    for (const QString& line : Transcript::shared().lines())
        EXPECT_FALSE(kSynthesiserTag.match(line).hasMatch()) << "the conversation shows: " << qPrintable(line);
    EXPECT_GE(Transcript::shared().lines().filter(QStringLiteral("Tavrel: ")).size(), 5) << qPrintable(joined(Transcript::shared().lines()));

    const QString advertising = QStringLiteral("Advertising: the advertising service cannot be reached (%1").arg(adsHost);
    EXPECT_EQ(lines.filter(advertising).size(), 1) << qPrintable(joined(lines));
    // With no sound server at all (as here) Qt Multimedia says nothing of
    // its own: the program's "no sound device" is the line for it.
    const QStringList left = unexpectedLines(QRegularExpression(QRegularExpression::escape(advertising)));
    EXPECT_TRUE(left.isEmpty()) << "an ordinary run printed more than the advertising line:\n" << qPrintable(joined(left));
}

// Failures a user may meet each print their own plain line, and none of
// the chatter and Qt warnings that came with them before.
TEST_F(ConsoleOutput, AFailureIsOnePlainLineWithoutChatter) {
    const QStringList chatter = {QStringLiteral("device not open"), QStringLiteral("NOT ATTACHED"),
                                 QStringLiteral("------------>"), QStringLiteral("!!!!"), QStringLiteral("****"),
                                 QStringLiteral("request failed"),
                                 QStringLiteral("ADS: err"), QStringLiteral("QRB: "), QStringLiteral("dectivated")};
    // A server that holds its replies past the client's time-out.
    if (auto* client = dynamic_cast<QtHttpClient*>(HttpClient::shared())) client->setTransferTimeout(1500);
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    server->switches().hold = true;
    server->switches().pathFilter = QStringLiteral("rest/users/demo/skills/");
    EXPECT_TRUE(driver->waitFor([] { return ShellVoice::shared().submitTyped(QStringLiteral("News")); }));
    EXPECT_TRUE(test::waitFor([&] { return !console->lines().filter(QStringLiteral("did not answer in time")).isEmpty(); },
                              20000))
        << qPrintable(joined(console->lines()));
    server->switches() = {};
    test::waitFor([] { return false; }, 500);
    for (const QString& line : console->lines())
        for (const QString& c : chatter) EXPECT_FALSE(line.contains(c)) << qPrintable(line);
}
