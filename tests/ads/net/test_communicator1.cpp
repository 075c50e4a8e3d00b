/*
 * Checks how Communicator1 builds a URL, hands the request to the shared HttpClient and returns
 * the answer to its delegate with the caller's request id and user data. The fixture tests install
 * a fake client and answer its fetches by hand, in whatever order they choose, so they need no
 * waiting. The live test talks to a local AdsServer instead and has to wait for each callback. The
 * last test covers the text that TargettedParam gives of itself.
 */
#include <gtest/gtest.h>

#include "AdsServer.h"
#include "ads/net/Communicator1.h"
#include "ads/net/TargettedParam.h"
#include "data/net/NetFakes.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::ads;
using tavrel::sample::AdsServer;

namespace {

// Replies and failures go to separate lists in order of arrival, so a test can see which request
// was answered and that the other kind of callback did not come.
struct Recorder : CommunicatorDelegate {
    struct Reply {
        QByteArray data;
        QString contentType;
        QVariant userData;
        QString requestId;
    };
    struct Failure {
        int code;
        QVariant userData;
        QString requestId;
    };
    QList<Reply> replies;
    QList<Failure> failures;
    void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                          const QString& requestId) override {
        replies.append({data, header.value(QStringLiteral("Content-Type")), userData, requestId});
    }
    void failedWithError(const HttpError& error, const QVariant& userData, const QString& requestId) override {
        failures.append({error.code, userData, requestId});
    }
};

// A delegate that leaves failures alone.
struct RepliesOnly : CommunicatorDelegate {
    // failedWithError is not overridden here, so this type only compiles while the base class
    // supplies a body for it.
    int replies = 0;
    void finishedWithData(const QByteArray&, const HttpHeaders&, const QVariant&, const QString&) override { ++replies; }
};

class FakeClientTest : public ::testing::Test {
protected:
    // Must run before a test sends anything. The client is a fixture member, so each test starts
    // with its own, without fetches from an earlier test.
    void SetUp() override { HttpClient::setShared(&client); }
    // The fake dies with the fixture, so the shared pointer must stop naming it first. Objects
    // local to a test body are already gone by then.
    void TearDown() override { HttpClient::setShared(nullptr); }
    fakes::FakeHttpClient client;
};

TEST_F(FakeClientTest, ThePathDecidesBetweenRelativeAndAbsolute) {
    struct Case {
        QString path;
        bool relativeFlag;
        bool secure;
        QString url;
    };
    const Params version{{"version", "2.0"}};
    // For a relative path, secure picks the scheme, then come "?" and each pair followed by "&",
    // which is why the expected URLs end in "&". For an absolute path, secure changes nothing
    // either.
    const QList<Case> cases = {
        {"ads.example:8090/QuilMappingService.php", true, false, "http://ads.example:8090/QuilMappingService.php?version=2.0&"},
        {"ads.example:8090/QuilMappingService.php", true, true, "https://ads.example:8090/QuilMappingService.php?version=2.0&"},
        // The caller's flag is not what decides.
        {"ads.example/QuilMappingService.php", false, false, "http://ads.example/QuilMappingService.php?version=2.0&"},
        // An absolute path is the URL unchanged: its parameters are not sent.
        {"http://ads.example/QuilMappingService.php?x=1", true, false, "http://ads.example/QuilMappingService.php?x=1"},
        {"https://ads.example/a", true, true, "https://ads.example/a"},
    };
    Communicator1 comm;
    Recorder r;
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        comm.sendRequest(&r, c.path, c.relativeFlag, QStringLiteral("GET"), version, QByteArray(), QStringLiteral("id"),
                         c.secure, QVariant(), 60);
        EXPECT_EQ(QString::fromUtf8(client.last().request().url), c.url);
        // The URL builder called directly must agree with what was really sent.
        EXPECT_EQ(comm.constructUrlpath(c.path, c.relativeFlag, version, c.secure), c.url);
    }
    // None of the fetches has been answered, so all of them are still held.
    EXPECT_EQ(comm.fetchers().size(), cases.size());
}

TEST_F(FakeClientTest, EachFetchCarriesItsRequestAndLeavesTheListWithItsAnswer) {
    Communicator1 comm;
    Recorder r;
    // "b" stands before "a" on purpose: the URL expected below keeps this order, where sorting by
    // key would swap the two. The space and "&" inside the value must arrive as %20 and %26, or
    // the value would split into two parameters.
    const Params params{{"b", "x y&z"}, {"a", "1"}};
    comm.sendRequest(&r, QStringLiteral("h/p"), true, QStringLiteral("POST"), params, QByteArray("body"),
                     QStringLiteral("First"), false, QVariantMap{{"k", 7}}, 60);
    comm.sendRequest(&r, QStringLiteral("h/p"), true, QStringLiteral("GET"), Params{}, QByteArray(),
                     QStringLiteral("Second"), false, QVariant(), 5);
    ASSERT_EQ(client.fetches.size(), 2u);
    const HttpRequest first = client.at(0)->request();
    EXPECT_EQ(first.method, QStringLiteral("POST"));
    EXPECT_EQ(first.url, QByteArray("http://h/p?b=x%20y%26z&a=1&"));
    EXPECT_TRUE(first.hasBody);
    EXPECT_EQ(first.body, QByteArray("body"));
    // The time-out is given in seconds and reaches the client in milliseconds: 60 becomes 60000.
    EXPECT_EQ(first.timeoutMs, 60000);
    EXPECT_TRUE(first.headers.isEmpty());  // no session header
    EXPECT_FALSE(first.mayLogQuery);
    EXPECT_FALSE(client.at(1)->request().hasBody);
    EXPECT_EQ(client.at(1)->request().timeoutMs, 5000);
    EXPECT_EQ(comm.fetchers().size(), 2);

    // The second request is answered first, so an answer matched by position instead of by its own
    // fetch would show up as the wrong request id.
    client.at(1)->fail(404);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(r.failures[0].code, 404);
    EXPECT_EQ(r.failures[0].requestId, QStringLiteral("Second"));
    EXPECT_FALSE(r.failures[0].userData.isValid());
    EXPECT_EQ(comm.fetchers().size(), 1);

    // No reply checks: whatever comes back is the delegate's.
    client.at(0)->succeed(QByteArray("<not what=\"anyone expects\""));
    ASSERT_EQ(r.replies.size(), 1);
    EXPECT_EQ(r.replies[0].data, QByteArray("<not what=\"anyone expects\""));
    EXPECT_EQ(r.replies[0].requestId, QStringLiteral("First"));
    EXPECT_EQ(r.replies[0].userData.toMap().value("k").toInt(), 7);
    EXPECT_TRUE(comm.fetchers().isEmpty());
}

TEST_F(FakeClientTest, ADelegateWithoutAFailureCallbackFailsSilently) {
    Communicator1 comm;
    RepliesOnly d;
    comm.sendRequest(&d, QStringLiteral("h/p"), true, QStringLiteral("GET"), Params{}, QByteArray(),
                     QStringLiteral("MappingParams"), false, QVariant(), 60);
    client.last().fail(500);
    // The failure must not turn into a reply, and the fetch still has to leave the list though
    // nobody was told.
    EXPECT_EQ(d.replies, 0);
    EXPECT_TRUE(comm.fetchers().isEmpty());
}

TEST_F(FakeClientTest, ALayerThatGoesAwayStopsItsFetches) {
    Recorder r;
    {
        // The inner scope destroys the communicator while its fetch is open. The recorder is
        // declared outside it, so it can show whether a late callback still comes.
        Communicator1 comm;
        comm.sendRequest(&r, QStringLiteral("h/p"), true, QStringLiteral("GET"), Params{}, QByteArray(),
                         QStringLiteral("x"), false, QVariant(), 60);
    }
    EXPECT_TRUE(client.last().stoppedByCaller);
    client.last().succeed("late");
    EXPECT_TRUE(r.replies.isEmpty());
}

TEST(Communicator1Live, TheMappingServiceAnswersThroughTheHttpClient) {
    AdsServer server;
    // Port 0 lets the system pick a free port, so the address is only known after this call and is
    // read from host().
    ASSERT_TRUE(server.listen(0));
    Communicator1 comm;
    Recorder r;
    QMap<QString, QString> params{{"version", "2.0"}, {"interest", "Sports"}, {"apikey", AdsServer::kDemoApiKey}};
    comm.sendRequest(&r, server.host() + QStringLiteral("/QuilMappingService.php"), true, QStringLiteral("GET"), params,
                     QByteArray(), QStringLiteral("MappingParams"), false, QVariant(), 60);
    // Counting both lists ends the wait on a failure as well; the next assertion then reports it.
    ASSERT_TRUE(tavrel::test::waitFor([&] { return r.replies.size() + r.failures.size() == 1; }));
    ASSERT_EQ(r.replies.size(), 1);
    EXPECT_EQ(r.replies[0].requestId, QStringLiteral("MappingParams"));
    // The first line is 17 here but 7 for the request without parameters below, so the reply
    // itself also shows whether they were sent.
    EXPECT_EQ(r.replies[0].data, QByteArray("17\n") + server.mappingTemplate().toUtf8() + "\n");
    EXPECT_TRUE(r.replies[0].contentType.startsWith(QLatin1String("text/plain")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].queryValue(QStringLiteral("version")), QStringLiteral("2.0"));

    // Absolute: sent without the parameters.
    comm.sendRequest(&r, QStringLiteral("http://") + server.host() + QStringLiteral("/QuilMappingService.php"), true,
                     QStringLiteral("GET"), params, QByteArray(), QStringLiteral("Abs"), false, QVariant(), 60);
    ASSERT_TRUE(tavrel::test::waitFor([&] { return r.replies.size() == 2; }));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[1].query.isEmpty());
    EXPECT_EQ(r.replies[1].data, QByteArray("7\n") + server.mappingTemplate().toUtf8() + "\n");

    // A refused key reaches the delegate as the HTTP status, and the query
    // (the key and the profile) stays out of the log.
    tavrel::test::LogCapture logs;
    // insert() replaces the value under an existing key, so the parameters differ from the first
    // request's only in the key. "Sports" is still among them, which the log check below relies
    // on.
    params.insert(QStringLiteral("apikey"), QStringLiteral("SECRET-MAPPING-KEY"));
    comm.sendRequest(&r, server.host() + QStringLiteral("/QuilMappingService.php"), true, QStringLiteral("GET"), params,
                     QByteArray(), QStringLiteral("MappingParams"), false, QStringLiteral("mine"), 60);
    ASSERT_TRUE(tavrel::test::waitFor([&] { return r.failures.size() == 1; }));
    EXPECT_EQ(r.failures[0].code, 403);
    EXPECT_EQ(r.failures[0].userData.toString(), QStringLiteral("mine"));
    for (const QString& line : logs.lines()) {
        EXPECT_FALSE(line.contains(QLatin1String("SECRET-MAPPING-KEY"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QLatin1String("Sports"))) << qPrintable(line);
    }
    EXPECT_TRUE(comm.fetchers().isEmpty());
}

TEST(TargettedParam, DescriptionShowsEveryFieldAndMissingTexts) {
    TargettedParam p(QStringLiteral("gender"));
    // A name alone does not count as a value.
    EXPECT_FALSE(p.hasValue());
    EXPECT_EQ(p.description(), QStringLiteral("paramName = gender , paramValue = (null) , mappedValue = (null), isDynamic = 0"));
    // The "%1" looks like a QString::arg() place marker. Filling the texts in through chained
    // arg() calls could replace it with a later field, so the value has to come out untouched.
    p.setParamValue(QStringLiteral("50%1"));
    // An empty text is not a null one: it prints as nothing, while a text that was never set
    // prints as "(null)".
    p.setMappedValue(QStringLiteral(""));
    p.setIsDynamic(1);
    EXPECT_EQ(p.description(), QStringLiteral("paramName = gender , paramValue = 50%1 , mappedValue = , isDynamic = 1"));
}

}  // namespace
