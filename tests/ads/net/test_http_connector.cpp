#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <thread>

#include "AdsTestSupport.h"
#include "ads/net/HTTPConnector.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::ads;
using tavrel::ads::test::RecordingConnectorDelegate;
using tavrel::sample::AdsServer;
using tavrel::sample::AdsSwitches;

namespace {

QByteArray bytesOf(int n, char seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char(seed + i % 23);
    return b;
}

class HTTPConnectorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(0)) << qPrintable(server.errorString()); }

    QString url(const QString& pathAndQuery = QStringLiteral("/Quil/getAd?type=Text&")) const {
        return QStringLiteral("http://") + server.host() + pathAndQuery;
    }

    // Runs one connector to its end; the test keeps no reference while it runs.
    void run(RecordingConnectorDelegate& d, const QString& address, int chunk = 2048, double timeOut = 10.0,
             double stallTimeOut = HTTPConnector::kDefaultStallTimeOut) {
        std::weak_ptr<HTTPConnector> weak;
        {
            auto c = HTTPConnector::create();
            c->setDelegate(&d);
            c->setUrlPath(address);
            c->setChunckSize(chunk);
            c->setRequestTimeOut(timeOut);
            c->setStallTimeOut(stallTimeOut);
            c->sendGetRequest();
            weak = c;
        }
        ASSERT_TRUE(tavrel::test::waitFor([&] { return d.ended(); }, 20000)) << qPrintable(d.events().join(' '));
        // Released on the main thread once its worker has ended.
        ASSERT_TRUE(tavrel::test::waitFor([&] { return weak.expired(); }));
    }

    AdsServer server;
};

struct ReplyCase {
    const char* name;
    int status;
    const char* contentType;
    int bodySize;
    bool emptyBody;
    QStringList events;
};

TEST_F(HTTPConnectorTest, RepliesReachTheDelegateAsTheirKindAsks) {
    const QList<ReplyCase> cases = {
        // The status is looked at with the first bytes, and fails before any data callback.
        {"404", 404, "text/plain", 0, false, {"fail:404"}},
        {"403", 403, "text/plain", 0, false, {"fail:403"}},
        // Anything but audio arrives whole at the end.
        {"text", 200, "text/plain; charset=utf-8", 5000, false, {"start:0", "chunk:5000", "done"}},
        // Audio in chunks of the chunk size; the rest at the end of the stream.
        {"mp3", 200, "audio/mpeg", 5000, false, {"start:1", "chunk:2048", "chunk:2048", "chunk:904", "done"}},
        {"x-mpeg any case", 200, "AUDIO/X-MPEG", 5000, false, {"start:1", "chunk:2048", "chunk:2048", "chunk:904", "done"}},
        // AAC streams are audio too, with their own flag.
        {"aac", 200, "audio/aac", 5000, false, {"start:2", "chunk:2048", "chunk:2048", "chunk:904", "done"}},
        {"aacp", 200, "audio/aacp", 5000, false, {"start:2", "chunk:2048", "chunk:2048", "chunk:904", "done"}},
        {"x-aac", 200, "Audio/X-AAC", 5000, false, {"start:2", "chunk:2048", "chunk:2048", "chunk:904", "done"}},
        // A parameter after the type makes it not audio.
        {"mpeg with parameter", 200, "audio/mpeg; charset=utf-8", 5000, false, {"start:0", "chunk:5000", "done"}},
        // The end comes before any bytes: the header is never looked at.
        {"empty 200", 200, "text/plain", 0, true, {"fail:500"}},
        {"empty 200 audio", 200, "audio/mpeg", 0, true, {"fail:500"}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdsSwitches sw;
        sw.status = c.status == 200 ? 0 : c.status;
        sw.contentType = QString::fromLatin1(c.contentType);
        const QByteArray body = bytesOf(c.bodySize, 'a');
        if (c.status == 200 && !c.emptyBody) sw.body = body;
        sw.emptyBody = c.emptyBody;
        server.setSwitches(sw);
        RecordingConnectorDelegate d;
        run(d, url());
        EXPECT_EQ(d.events(), c.events);
        if (c.events.last() == QLatin1String("done")) {
            EXPECT_EQ(d.body(), body);
        }
    }
}

TEST_F(HTTPConnectorTest, SendsOnePlainGetWithTheIcyHeaderAndTheQueryAsGiven) {
    RecordingConnectorDelegate d;
    run(d, url(QStringLiteral("/iplocation.php?a=1%202&b=%26&")));
    ASSERT_EQ(server.requests().size(), 1);
    const auto r = server.requests().first();
    EXPECT_EQ(r.method, QStringLiteral("GET"));
    EXPECT_EQ(r.path, QStringLiteral("/iplocation.php"));
    EXPECT_EQ(r.header("Icy-MetaData"), QByteArray("1"));
    EXPECT_EQ(r.queryValue(QStringLiteral("a")), QStringLiteral("1 2"));
    EXPECT_EQ(r.queryValue(QStringLiteral("b")), QStringLiteral("&"));
    EXPECT_EQ(d.events(), QStringList({"start:0", "chunk:37", "done"}));

    // Nothing in the address can add to the request: spaces and line ends go escaped.
    RecordingConnectorDelegate injected;
    run(injected, url(QStringLiteral("/iplocation.php?x=a b\r\nX-Evil: 1\r\n\r\n&")));
    ASSERT_EQ(server.requests().size(), 2);
    const auto r2 = server.requests().last();
    EXPECT_TRUE(r2.header("X-Evil").isNull());
    EXPECT_EQ(r2.queryValue(QStringLiteral("x")), QStringLiteral("a b\r\nX-Evil: 1\r\n\r\n"));
    EXPECT_EQ(injected.events().last(), QStringLiteral("done"));
}

TEST_F(HTTPConnectorTest, ARedirectIsNotFollowed) {
    // A server that sends every request on to the stand-in's location.
    QTcpServer redirector;
    ASSERT_TRUE(redirector.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&redirector, &QTcpServer::newConnection, &redirector, [&] {
        QTcpSocket* s = redirector.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, this] {
            const QByteArray head = s->property("head").toByteArray() + s->readAll();
            s->setProperty("head", head);
            if (!head.contains("\r\n\r\n")) return;
            s->write("HTTP/1.1 302 Found\r\nLocation: " + url(QStringLiteral("/iplocation.php")).toUtf8() +
                     "\r\nContent-Length: 6\r\nConnection: close\r\n\r\nMoved\n");
            s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    });
    RecordingConnectorDelegate d;
    run(d, QStringLiteral("http://127.0.0.1:%1/Quil/getAd?type=Text&").arg(redirector.serverPort()));
    EXPECT_EQ(d.events(), QStringList({"fail:302"}));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HTTPConnectorTest, AStreamThatArrivesInPiecesIsHandedOverInWholeChunks) {
    const QByteArray body = bytesOf(20000, 'k');
    for (bool chunkedTransfer : {false, true}) {
        SCOPED_TRACE(chunkedTransfer ? "chunked transfer" : "until close");
        AdsSwitches sw;
        sw.contentType = QStringLiteral("audio/mpeg");
        sw.body = body;
        sw.trickleBytes = 777;
        sw.trickleIntervalMs = 5;
        sw.chunked = chunkedTransfer;
        server.setSwitches(sw);
        RecordingConnectorDelegate d;
        run(d, url());
        EXPECT_EQ(d.events().first(), QStringLiteral("start:1"));
        EXPECT_EQ(d.events().last(), QStringLiteral("done"));
        EXPECT_EQ(d.body(), body);
        const QList<int> sizes = d.chunkSizes();
        ASSERT_GE(sizes.size(), 2);
        for (int i = 0; i + 1 < sizes.size(); ++i) {
            EXPECT_GE(sizes.at(i), 2048);
            EXPECT_LT(sizes.at(i), 4096);
        }
    }
}

TEST_F(HTTPConnectorTest, TheStandInsAudioAdvertisementIsAnMp3Stream) {
    // count 1 is the catalogue's first audio advertisement.
    const QString address = url(QStringLiteral("/Quil/getAd?type=Text&apiKey=tavrel-ads-demo&count=1&preferences=1,&"));
    RecordingConnectorDelegate d;
    run(d, address);
    ASSERT_EQ(d.events().first(), QStringLiteral("start:1"));
    ASSERT_EQ(d.events().last(), QStringLiteral("done"));
    const QByteArray mp3 = d.body();
    ASSERT_GT(mp3.size(), 10000);
    // An ID3 tag or an MPEG frame sync starts it.
    EXPECT_TRUE(mp3.startsWith("ID3") || (uchar(mp3[0]) == 0xFF && (uchar(mp3[1]) & 0xE0) == 0xE0));
}

TEST_F(HTTPConnectorTest, TheTimeOutEndsASilentReadAtOnce) {
    AdsSwitches sw;
    sw.silent = true;
    server.setSwitches(sw);
    RecordingConnectorDelegate d;
    auto c = HTTPConnector::create();
    c->setDelegate(&d);
    c->setUrlPath(url());
    c->setRequestTimeOut(0.2);
    c->sendGetRequest();
    ASSERT_TRUE(tavrel::test::waitFor([&] { return d.ended(); }));
    EXPECT_EQ(d.events(), QStringList({"fail:-1001"}));
    EXPECT_TRUE(c->streamCanceld());
    EXPECT_EQ(c->statusCode(), -1001);
}

TEST_F(HTTPConnectorTest, AStallAfterTheFirstBytesEndsTheReadToo) {
    AdsSwitches sw;
    sw.contentType = QStringLiteral("audio/mpeg");
    sw.body = bytesOf(5000, 'q');
    sw.trickleBytes = 2048;
    sw.trickleIntervalMs = 60000;
    server.setSwitches(sw);
    RecordingConnectorDelegate d;
    // Long enough for the first piece to arrive on a loaded machine; the
    // stall that follows is far longer than the stall time-out.
    run(d, url(), 2048, 2.0, 2.0);
    EXPECT_EQ(d.events(), QStringList({"start:1", "chunk:2048", "fail:-1001"}));
}

namespace {
// A delegate that keeps every chunk for a while before it returns, as the
// player does while all its buffers wait to be played.
class SlowConnectorDelegate : public RecordingConnectorDelegate {
public:
    explicit SlowConnectorDelegate(int holdMs) : holdMs_(holdMs) {}
    void httpConnectorChunckReady(const QByteArray& bytes) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs_));
        RecordingConnectorDelegate::httpConnectorChunckReady(bytes);
    }

private:
    int holdMs_;
};
}  // namespace

// The time-out is for the first bytes. After them, only the network's own
// silence counts, never the time the delegate takes.
TEST_F(HTTPConnectorTest, AfterTheFirstBytesOnlyTheNetworksSilenceCounts) {
    struct Case {
        const char* name;
        int pieceMs;        // the network's pause between pieces
        int holdMs;         // the delegate's time with each chunk
        double timeOut;     // until the first bytes
        double stall;       // silence after them
    };
    const Case cases[] = {
        // A network slower than the time-out, but not silent for the stall guard.
        {"a slow network", 1000, 0, 0.3, 20.0},
        // A delegate that holds each chunk back far longer than both.
        {"a delegate holding the stream back", 20, 1500, 0.3, 1.0},
    };
    const QByteArray body = bytesOf(3 * 2048, 's');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsSwitches sw;
        sw.contentType = QStringLiteral("audio/mpeg");
        sw.body = body;
        sw.trickleBytes = 2048;
        sw.trickleIntervalMs = c.pieceMs;
        server.setSwitches(sw);
        SlowConnectorDelegate d(c.holdMs);
        run(d, url(), 2048, c.timeOut, c.stall);
        EXPECT_EQ(d.events(), QStringList({"start:1", "chunk:2048", "chunk:2048", "chunk:2048", "done"}));
        EXPECT_EQ(d.body(), body);
    }
}

TEST_F(HTTPConnectorTest, AWholeBodyOverTheCapFails) {
    AdsSwitches sw;
    sw.contentType = QStringLiteral("text/plain");
    sw.body = bytesOf(HTTPConnector::kMaxTextBody + 1, 't');
    server.setSwitches(sw);
    RecordingConnectorDelegate d;
    run(d, url());
    EXPECT_EQ(d.events(), QStringList({"start:0", "fail:500"}));

    // At the cap it is still whole.
    sw.body = bytesOf(HTTPConnector::kMaxTextBody, 't');
    server.setSwitches(sw);
    RecordingConnectorDelegate whole;
    run(whole, url());
    EXPECT_EQ(whole.events().last(), QStringLiteral("done"));
    EXPECT_EQ(whole.body().size(), HTTPConnector::kMaxTextBody);
}

TEST_F(HTTPConnectorTest, FailuresBeforeAnyReplyGiveTheirCodeAndNeverLogTheQuery) {
    tavrel::test::LogCapture logs;
    // A port with nobody listening.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    RecordingConnectorDelegate refused;
    run(refused, QStringLiteral("http://127.0.0.1:%1/Quil/getAd?apiKey=SECRET-KEY&").arg(deadPort));
    EXPECT_EQ(refused.events(), QStringList({"fail:500"}));

    // Not a plain http address.
    RecordingConnectorDelegate https;
    run(https, QStringLiteral("https://127.0.0.1:%1/Quil/getAd?apiKey=SECRET-KEY&").arg(server.port()));
    EXPECT_EQ(https.events(), QStringList({"fail:500"}));

    // A host name that cannot resolve (bad on its face: no name server is asked).
    RecordingConnectorDelegate unresolved;
    run(unresolved, QStringLiteral("http://no..such-host:8090/Quil/getAd?apiKey=SECRET-KEY&"));
    EXPECT_EQ(unresolved.events(), QStringList({"fail:-1003"}));

    // A silent server, with the key in the query.
    AdsSwitches sw;
    sw.silent = true;
    server.setSwitches(sw);
    RecordingConnectorDelegate silent;
    run(silent, url(QStringLiteral("/Quil/getAd?apiKey=SECRET-KEY&")), 2048, 0.1);
    EXPECT_EQ(silent.events(), QStringList({"fail:-1001"}));

    EXPECT_FALSE(logs.lines().isEmpty());
    for (const QString& line : logs.lines()) EXPECT_FALSE(line.contains(QLatin1String("SECRET-KEY"))) << qPrintable(line);
}

TEST_F(HTTPConnectorTest, CancelEndsTheReadAndAConnectorSendsOnce) {
    AdsSwitches sw;
    sw.silent = true;
    server.setSwitches(sw);
    RecordingConnectorDelegate d;
    auto c = HTTPConnector::create();
    c->setDelegate(&d);
    c->setUrlPath(url());
    c->sendGetRequest();  // no time-out at all
    ASSERT_TRUE(tavrel::test::waitFor([&] { return server.requests().size() == 1; }));
    c->sendGetRequest();
    EXPECT_EQ(c->status(), 1);
    EXPECT_EQ(c->requestMethod(), QStringLiteral("GET"));
    c->cancel();
    ASSERT_TRUE(tavrel::test::waitFor([&] { return d.ended(); }));
    EXPECT_EQ(d.events(), QStringList({"fail:-1001"}));
    c->waitForFinished();
    EXPECT_TRUE(c->isFinished());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HTTPConnectorTest, ADestroyedConnectorWaitsForItsWorkerAndCallsNoMore) {
    AdsSwitches sw;
    sw.silent = true;
    server.setSwitches(sw);
    RecordingConnectorDelegate d;
    {
        HTTPConnector owned;  // not shared: its owner's scope decides
        owned.setDelegate(&d);
        owned.setUrlPath(url());
        owned.sendGetRequest();
        ASSERT_TRUE(tavrel::test::waitFor([&] { return server.requests().size() == 1; }));
    }
    EXPECT_TRUE(d.events().isEmpty());
}

TEST(HTTPConnectorUrl, ConstructUrlpathAppendsEscapedValuesInOrder) {
    const Params params = {{"type", "a b"}, {"apiKey", "k&=/?"}, {"empty", ""}};
    EXPECT_EQ(HTTPConnector::constructUrlpath(QStringLiteral("http://h/Quil/getAd?type=Text&"), params),
              QStringLiteral("http://h/Quil/getAd?type=Text&type=a%20b&apiKey=k%26%3D%2F%3F&empty=&"));
    EXPECT_EQ(HTTPConnector::constructUrlpath(QStringLiteral("x?"), Params{}), QStringLiteral("x?"));
    EXPECT_EQ(HTTPConnector::loggableUrl(QStringLiteral("http://h/p?apiKey=1")), QStringLiteral("http://h/p?..."));
}

}  // namespace
