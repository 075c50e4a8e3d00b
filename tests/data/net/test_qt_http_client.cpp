/*
 * Drives QtHttpClient over real loopback sockets against servers that live in the test itself.
 * Each test fills an HttpRequest, gets a fetch from the client, starts it with a Recorder as its
 * delegate and then waits until a Recorder has seen a callback. The /echo route copies what
 * arrived into fixture fields, so a test can compare what the server received as well as what the
 * delegate was given. Expectations on results come after the wait, because client and server make
 * progress only while the event loop runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>

#include "data/net/QtHttpClient.h"
#include "support/TestSupport.h"
#include "NetTestSupport.h"

using namespace tavrel;

namespace {

using test::waitFor;

// Copies body, error and headers during the callback, so later expectations do not depend on how
// long the fetch keeps its reply. The outcomes are counted, not flagged, so a second callback
// before the check shows up as 2.
struct Recorder : HttpFetchDelegate {
    int successes = 0, errors = 0;
    QByteArray body;
    HttpError error;
    HttpHeaders headers;
    void onSuccess(HttpFetch& f, const QByteArray& b) override {
        ++successes;
        body = b;
        headers = f.responseHeaders();
    }
    void onError(HttpFetch& f, const HttpError& e) override {
        ++errors;
        error = e;
        headers = f.responseHeaders();
    }
    // True after either outcome, so a wait also ends on an unwanted failure; the counts then tell
    // which one came.
    bool done() const { return successes + errors > 0; }
};

class QtHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps only the latest request: each hit overwrites the token, method and body of the one
        // before.
        server.route("/echo", [this](const QHttpServerRequest& req) {
            lastToken = req.value("at");
            lastMethod = req.method();
            lastBody = req.body();
            QHttpServerResponse r("text/xml", QByteArray("<Tavrel ok=\"1\"/>"));
            r.setHeader("Captcha-Signautre", "abc123");
            return r;
        });
        // With max-age=600 the reply itself may be cached for ten minutes, so if it is absent from
        // the cache, the cause is the request's setting and not the reply.
        server.route("/cacheable", [] {
            QHttpServerResponse r("text/xml", QByteArray("<Tavrel/>"));
            r.setHeader("Cache-Control", "max-age=600");
            r.setHeader("Last-Modified", "Mon, 07 Dec 2026 10:00:00 GMT");
            return r;
        });
        server.route("/refuse", [] {
            return QHttpServerResponse("text/xml", QByteArray("<error type=\"1\" title=\"T\">M</error>"),
                                       QHttpServerResponder::StatusCode::Forbidden);
        });
        // Port 0 lets the system pick a free one, which avoids clashes with other processes. A
        // result of 0 means listening failed, and the fatal assertion then keeps the test body
        // from running.
        port = server.listen(QHostAddress::LocalHost, 0);
        ASSERT_GT(port, 0);
    }
    QByteArray url(const char* path) const { return "http://127.0.0.1:" + QByteArray::number(port) + path; }

    // Members are built in this order and destroyed in reverse, so the temporary folders exist
    // before the client does and outlast it, and the client goes away while the server still
    // stands.
    test::TempFolders folders;
    QHttpServer server;
    quint16 port = 0;
    QByteArray lastToken, lastBody;
    QHttpServerRequest::Method lastMethod{};
    QtHttpClient client;
};

}  // namespace

TEST_F(QtHttpClientTest, DeliversBodyAndHeadersAndSendsTheToken) {
    HttpRequest req;
    req.method = "PUT";
    req.url = url("/echo?x=1&");
    req.headers.append(qMakePair(QByteArray("at"), QByteArray("tok-1")));
    req.body = "<Tavrel/>";
    req.hasBody = true;
    Recorder rec;
    auto fetch = client.createFetch(req);
    fetch->start(&rec);
    ASSERT_TRUE(waitFor([&] { return rec.done(); }));
    EXPECT_EQ(rec.successes, 1);
    EXPECT_EQ(rec.body, QByteArray("<Tavrel ok=\"1\"/>"));
    EXPECT_EQ(rec.headers.value("content-type"), QStringLiteral("text/xml"));
    EXPECT_EQ(rec.headers.value("Captcha-Signautre"), QStringLiteral("abc123"));
    EXPECT_EQ(lastToken, QByteArray("tok-1"));
    EXPECT_EQ(lastMethod, QHttpServerRequest::Method::Put);
    EXPECT_EQ(lastBody, QByteArray("<Tavrel/>"));
    EXPECT_FALSE(fetch->isRunning());
}

// The server did answer here, so the code is the HTTP status and the transport field stays None;
// the reply body still reaches the delegate as error data.
TEST_F(QtHttpClientTest, HttpFailureCarriesStatusAndBody) {
    HttpRequest req;
    req.url = url("/refuse");
    Recorder rec;
    auto fetch = client.createFetch(req);
    fetch->start(&rec);
    ASSERT_TRUE(waitFor([&] { return rec.done(); }));
    EXPECT_EQ(rec.errors, 1);
    EXPECT_EQ(rec.error.code, 403);
    EXPECT_EQ(rec.error.data, QByteArray("<error type=\"1\" title=\"T\">M</error>"));
    EXPECT_EQ(rec.error.transport, TransportFailure::None);
    // Plain words, not Qt's text with the whole URL in it.
    EXPECT_EQ(rec.error.description, QStringLiteral("The server could not do that (error 403)."));
}

// Transport failures use codes from 1 to 399, so they cannot be mistaken for HTTP failures, which
// start at 400.
TEST_F(QtHttpClientTest, TransportFailureCarriesTheTransportCode) {
    // A port nobody listens on.
    QTcpServer probe;
    // Listening briefly finds a port that was free a moment ago; it has to be closed again before
    // the request, or the connection would be accepted.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    HttpRequest req;
    req.url = "http://127.0.0.1:" + QByteArray::number(closed) + "/x";
    Recorder rec;
    auto fetch = client.createFetch(req);
    fetch->start(&rec);
    ASSERT_TRUE(waitFor([&] { return rec.done(); }));
    EXPECT_EQ(rec.errors, 1);
    EXPECT_GT(rec.error.code, 0);
    EXPECT_LT(rec.error.code, 400);
    EXPECT_EQ(rec.error.transport, TransportFailure::Refused);
    EXPECT_TRUE(rec.error.description.startsWith(QStringLiteral("Could not reach the server: it refused the connection")))
        << rec.error.description.toStdString();
}

TEST_F(QtHttpClientTest, ASilentServerEndsInATransportErrorAfterTheTimeOut) {
    EXPECT_EQ(client.transferTimeout(), QtHttpClient::kDefaultTransferTimeoutMs);
    // Accepts the connection and never answers.
    QTcpServer silent;
    // The system completes the connection for a listening socket, so connecting works and only the
    // reply is missing, unlike the refused port above.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Shortened before the fetch is created, so the test does not have to sit through the default
    // limit.
    client.setTransferTimeout(300);
    HttpRequest req;
    req.url = "http://127.0.0.1:" + QByteArray::number(silent.serverPort()) + "/never";
    Recorder rec;
    auto fetch = client.createFetch(req);
    fetch->start(&rec);
    ASSERT_TRUE(waitFor([&] { return rec.done(); }));
    client.setTransferTimeout(QtHttpClient::kDefaultTransferTimeoutMs);
    EXPECT_EQ(rec.successes, 0);
    EXPECT_EQ(rec.errors, 1);
    EXPECT_GT(rec.error.code, 0);
    EXPECT_LT(rec.error.code, 400);
    // Qt says "Operation canceled"; the user is told the server did not answer.
    EXPECT_EQ(rec.error.transport, TransportFailure::TimedOut);
    EXPECT_EQ(rec.error.description, QStringLiteral("Could not reach the server: it did not answer in time."));
}

TEST_F(QtHttpClientTest, StoppedFetchNeverCallsBack) {
    HttpRequest req;
    req.url = url("/echo");
    Recorder rec;
    auto fetch = client.createFetch(req);
    fetch->start(&rec);
    // Stopped before the event loop has had a chance to run, so no callback can have come earlier.
    fetch->stop();
    // A second, unstopped request shows the loop ran long enough.
    Recorder other;
    auto second = client.createFetch(req);
    second->start(&other);
    ASSERT_TRUE(waitFor([&] { return other.done(); }));
    // One more pass hands out events that were still queued when the second fetch finished.
    QCoreApplication::processEvents();
    EXPECT_FALSE(rec.done());
    EXPECT_TRUE(fetch->wasStopped());
}

// The two rounds use different queries, hence different cache keys, so the entry of one cannot
// answer for the other. The lookup goes by the request URL and yields valid metadata only if an
// entry was stored.
TEST_F(QtHttpClientTest, RepliesToAuthenticatedRequestsStayOutOfTheDiskCache) {
    for (bool mayStore : {false, true}) {
        SCOPED_TRACE(mayStore);
        HttpRequest req;
        req.url = url(mayStore ? "/cacheable?public=1" : "/cacheable?sessionId=SECRET&");
        req.mayStoreInCache = mayStore;
        Recorder rec;
        auto fetch = client.createFetch(req);
        fetch->start(&rec);
        ASSERT_TRUE(waitFor([&] { return rec.done(); }));
        ASSERT_EQ(rec.successes, 1);
        QAbstractNetworkCache* cache = client.manager()->cache();
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->metaData(QUrl::fromEncoded(req.url)).isValid(), mayStore);
    }
}
