/*
 * Runs the social client against a small HTTP server and a fake browser in the same process, so
 * login, posting and logout go over real loopback connections. In a login the client opens the
 * authorisation page in the browser, the server redirects back to the client's callback address
 * with a code, and the client exchanges that code for a token. The delegate records the outcome.
 * All of this happens in the event loop, so tests wait for an event or a recorded value before
 * they check it.
 */
#include "support/TestSupport.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QUrlQuery>

#include "core/Settings.h"
#include "platform/social/LoopbackSocialClient.h"
#include "platform/social/testing/RedirectFollowingBrowser.h"

using namespace tavrel;

namespace {

// Gives the shared helper a default limit of 30 seconds, which is reached only when the awaited
// event does not come.
template <typename Pred>
bool waitFor(Pred pred, int ms = 30000) {
    return test::waitFor(pred, ms);
}

// Full decoding lets the tests compare with plain text, without percent escapes.
QString queryValue(const QUrlQuery& q, const char* key) {
    return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// A small social network on 127.0.0.1: authorisation page, token exchange
// and the feed.
class NetworkStandIn {
public:
    // The handlers store what they receive in members of this object, and the tests read it there
    // after waiting. They run when the event loop does, so nothing is recorded while a test
    // executes without waiting.
    NetworkStandIn() {
        server.route("/oauth/authorize", [this](const QHttpServerRequest& req) {
            const QUrlQuery q = req.query();
            authorizeQuery = q;
            QUrl back(queryValue(q, "redirect_uri"));
            QUrlQuery answer;
            if (deny)
                answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
            else
                answer.addQueryItem(QStringLiteral("code"), QStringLiteral("code-1"));
            // The state normally goes back exactly as it came, which is how the client recognises
            // its own login. A non-empty stateOverride replaces it, to imitate an answer that
            // belongs to another login.
            answer.addQueryItem(QStringLiteral("state"), stateOverride.isEmpty() ? queryValue(q, "state") : stateOverride);
            back.setQuery(answer);
            QHttpServerResponse r(QByteArrayLiteral("text/plain"), QByteArrayLiteral("Redirecting"),
                                  QHttpServerResponse::StatusCode::Found);
            r.addHeader(QByteArrayLiteral("Location"), back.toEncoded());
            return r;
        });
        server.route("/oauth/token", [this](const QHttpServerRequest& req) {
            tokenBody = QUrlQuery(QString::fromUtf8(req.body()));
            // Only the code issued by the authorisation page above is exchanged for a token, so a
            // successful login proves that the code travelled through the redirect.
            if (queryValue(tokenBody, "code") != QLatin1String("code-1"))
                return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_grant")}},
                                           QHttpServerResponse::StatusCode::BadRequest);
            return QHttpServerResponse(QJsonObject{{QStringLiteral("access_token"), QStringLiteral("tok-123")},
                                                   {QStringLiteral("expires_in"), 3600}});
        });
        server.route("/graph/me/feed", [this](const QHttpServerRequest& req) {
            feedAuthorization = req.value("Authorization");
            feedBody = QUrlQuery(QString::fromUtf8(req.body()));
            feedMethod = req.method();
            // Any token other than the one issued above gets a 400 with a typed error in the body,
            // which the client has to pass on.
            if (feedAuthorization != "Bearer tok-123") {
                QJsonObject err{{QStringLiteral("type"), QStringLiteral("OAuthException")},
                                {QStringLiteral("message"), QStringLiteral("Error validating access token")}};
                return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), err}},
                                           QHttpServerResponse::StatusCode::BadRequest);
            }
            return QHttpServerResponse(QJsonObject{{QStringLiteral("id"), QStringLiteral("1001_1")}});
        });
        server.route("/graph/me/permissions", [this](const QHttpServerRequest& req) {
            revokedWith = req.value("Authorization");
            return QHttpServerResponse(QJsonObject{{QStringLiteral("success"), true}});
        });
        // Port 0 lets the system choose a free port. The endpoints are built from the chosen
        // number, so they can be asked for only after construction.
        port = server.listen(QHostAddress::LocalHost, 0);
    }

    SocialEndpoints endpoints() const {
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        SocialEndpoints e;
        e.appId = QStringLiteral("tavrel-app");
        e.authUrl = QUrl(base + QStringLiteral("/oauth/authorize"));
        // Derives the exchange address from the authorisation address, ending in /oauth/token,
        // which is the route registered above.
        e.tokenUrl = SocialEndpoints::tokenUrlFor(e.authUrl);
        e.graphUrl = QUrl(base + QStringLiteral("/graph"));
        return e;
    }

    QHttpServer server;
    quint16 port = 0;
    bool deny = false;
    QString stateOverride;
    QUrlQuery authorizeQuery;
    QUrlQuery tokenBody;
    QUrlQuery feedBody;
    QByteArray feedAuthorization;
    QByteArray revokedWith;
    QHttpServerRequest::Method feedMethod = QHttpServerRequest::Method::Unknown;
};

using FollowingBrowser = fakes::RedirectFollowingBrowser;

// Receives both session and request callbacks and puts their outcomes into one ordered list. HTTP
// statuses are kept in a list of their own, so a successful request shows as "loaded" alone.
class RecordingDelegate : public SocialSessionDelegate, public SocialRequestDelegate {
public:
    void fbDidLogin() override { events.append(QStringLiteral("login")); }
    void fbDidNotLogin(bool cancelled) override {
        // The flag separates a refusal by the user from a login that could not be carried out.
        events.append(cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed"));
    }
    void fbDidLogout() override { events.append(QStringLiteral("logout")); }
    void requestDidReceiveResponse(const SocialRequest&, int status) override { statuses.append(status); }
    void requestDidLoad(const SocialRequest& r, const QVariant& result) override {
        events.append(QStringLiteral("loaded"));
        loaded = result;
        lastUserData = r.userData;
    }
    void requestDidFailWithError(const SocialRequest& r, const SocialError& e) override {
        events.append(QStringLiteral("error"));
        error = e;
        lastUserData = r.userData;
    }
    QStringList events;
    QList<int> statuses;
    QVariant loaded;
    SocialError error;
    QVariant lastUserData;
};

// A fixed present time makes expiry dates exact, so they can be compared for equality.
const QDateTime kNow(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);

// Members are built from top to bottom: the network must be listening before its endpoints are
// passed to the client, and the browser must exist before the client shares it.
struct Fixture {
    NetworkStandIn network;
    std::shared_ptr<FollowingBrowser> browser = std::make_shared<FollowingBrowser>();
    LoopbackSocialClient client{network.endpoints(), browser};
    RecordingDelegate delegate;
    Fixture() { client.setClock([] { return kNow; }); }
};

}  // namespace

TEST(SocialEndpoints, ComeFromTheDeploymentSettings) {
    DeploymentSettings& s = DeploymentSettings::instance();
    s.setOverride(QStringLiteral("social/appId"), QStringLiteral("app-9"));
    s.setOverride(QStringLiteral("social/authUrl"), QStringLiteral("http://127.0.0.1:1234/social/oauth/authorize"));
    s.setOverride(QStringLiteral("social/graphUrl"), QStringLiteral("http://127.0.0.1:1234/social/graph"));
    SocialEndpoints e = SocialEndpoints::fromDeploymentSettings();
    EXPECT_EQ(e.appId, QStringLiteral("app-9"));
    // No token address is set at this point, so it is derived from the authorisation address by
    // turning "authorize" into "token". The explicit setting further down takes precedence over
    // that.
    EXPECT_EQ(e.tokenUrl.toString(), QStringLiteral("http://127.0.0.1:1234/social/oauth/token"));
    EXPECT_EQ(e.graphUrl.toString(), QStringLiteral("http://127.0.0.1:1234/social/graph"));
    s.setOverride(QStringLiteral("social/tokenUrl"), QStringLiteral("http://127.0.0.1:99/exchange"));
    e = SocialEndpoints::fromDeploymentSettings();
    EXPECT_EQ(e.tokenUrl.toString(), QStringLiteral("http://127.0.0.1:99/exchange"));
    s.clearOverrides();
}

TEST(LoopbackSocialClient, SessionValidityNeedsATokenThatHasNotExpired) {
    NetworkStandIn network;
    LoopbackSocialClient client(network.endpoints(), std::make_shared<FollowingBrowser>());
    client.setClock([] { return kNow; });
    // A session needs a token and an expiry strictly later than now: one second ahead is valid,
    // the very same moment is not. A missing date does not mean unlimited; that is expressed by
    // distantFuture().
    struct Case {
        QString token;
        QDateTime expiry;
        bool valid;
    } cases[] = {
        {QString(), kNow.addDays(1), false},
        {QStringLiteral("t"), QDateTime(), false},
        {QStringLiteral("t"), kNow.addSecs(-1), false},
        {QStringLiteral("t"), kNow, false},
        {QStringLiteral("t"), kNow.addSecs(1), true},
        {QStringLiteral("t"), SocialNetworkClient::distantFuture(), true},
    };
    for (const Case& c : cases) {
        client.setAccessToken(c.token);
        client.setExpirationDate(c.expiry);
        EXPECT_EQ(client.isSessionValid(), c.valid) << c.token.toStdString() << " " << c.expiry.toString().toStdString();
    }
}

TEST(LoopbackSocialClient, LoginThroughTheBrowserGetsTheTokenOnTheLoopback) {
    Fixture f;
    f.client.authorize({QStringLiteral("publish_stream"), QStringLiteral("offline_access")}, &f.delegate);
    // The call returns with the login still open, since the redirect and the exchange need the
    // event loop.
    ASSERT_TRUE(f.client.isLoginPending());
    ASSERT_TRUE(waitFor([&] { return !f.delegate.events.isEmpty(); }));
    EXPECT_EQ(f.delegate.events, QStringList{QStringLiteral("login")});
    EXPECT_EQ(f.client.accessToken(), QStringLiteral("tok-123"));
    // The expiry is the client's clock plus the expires_in of the token answer, thus 10:00:00 plus
    // 3600 seconds.
    EXPECT_EQ(f.client.expirationDate(), kNow.addSecs(3600));
    EXPECT_TRUE(f.client.isSessionValid());
    EXPECT_FALSE(f.client.isLoginPending());

    const QUrlQuery& q = f.network.authorizeQuery;
    EXPECT_EQ(queryValue(q, "client_id"), QStringLiteral("tavrel-app"));
    EXPECT_EQ(queryValue(q, "response_type"), QStringLiteral("code"));
    EXPECT_EQ(queryValue(q, "scope"), QStringLiteral("publish_stream,offline_access"));
    const QUrl redirect(queryValue(q, "redirect_uri"));
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(redirect.path(), QStringLiteral("/callback"));
    EXPECT_GE(queryValue(q, "state").size(), 32);
    EXPECT_EQ(queryValue(f.network.tokenBody, "code"), QStringLiteral("code-1"));
    EXPECT_EQ(queryValue(f.network.tokenBody, "grant_type"), QStringLiteral("authorization_code"));
    // OAuth requires the exchange to repeat the redirect address of the authorisation request, so
    // the two must be identical.
    EXPECT_EQ(queryValue(f.network.tokenBody, "redirect_uri"), redirect.toString());
    // The login event and the page answer to the browser come independently, so the second one
    // needs its own wait.
    ASSERT_TRUE(waitFor([&] { return f.browser->loopbackStatus != 0; }));
    EXPECT_EQ(f.browser->loopbackStatus, 200);
}

TEST(LoopbackSocialClient, ARefusalAtTheNetworkIsACancelledLogin) {
    Fixture f;
    f.network.deny = true;
    f.client.authorize({QStringLiteral("publish_stream")}, &f.delegate);
    ASSERT_TRUE(waitFor([&] { return !f.delegate.events.isEmpty(); }));
    // The network answers with access_denied instead of a code. The client reports this as
    // cancelled and leaves no login pending.
    EXPECT_EQ(f.delegate.events, QStringList{QStringLiteral("cancelled")});
    EXPECT_TRUE(f.client.accessToken().isEmpty());
    EXPECT_FALSE(f.client.isLoginPending());
}

TEST(LoopbackSocialClient, AnAnswerWithAnotherStateIsRefusedAndTheLoginWaits) {
    Fixture f;
    f.network.stateOverride = QStringLiteral("forged");
    f.client.authorize({QStringLiteral("publish_stream")}, &f.delegate);
    // The delegate hears nothing in this case, so the browser's status is the only sign that the
    // answer was handled.
    ASSERT_TRUE(waitFor([&] { return f.browser->loopbackStatus != 0; }));
    EXPECT_EQ(f.browser->loopbackStatus, 400);
    EXPECT_TRUE(f.delegate.events.isEmpty());
    // A wrong state must not end the login, or a stray answer could cancel it before the real one
    // arrives.
    EXPECT_TRUE(f.client.isLoginPending());
    EXPECT_TRUE(f.client.accessToken().isEmpty());

    // The hand-back takes only the pending login's own answer.
    QUrl forged = f.client.pendingRedirectUri();
    forged.setQuery(QStringLiteral("code=code-1&state=forged"));
    EXPECT_FALSE(f.client.handleOpenURL(forged));
    // The server recorded the state that the client really sent, which allows a correct answer to
    // be built by hand.
    const QString state = queryValue(f.network.authorizeQuery, "state");
    QUrl genuine = f.client.pendingRedirectUri();
    genuine.setQuery(QStringLiteral("code=code-1&state=") + state);
    EXPECT_TRUE(f.client.handleOpenURL(genuine));
    ASSERT_TRUE(waitFor([&] { return !f.delegate.events.isEmpty(); }));
    EXPECT_EQ(f.delegate.events, QStringList{QStringLiteral("login")});
    // The first use completed the login, so the same address no longer has a pending login to
    // belong to.
    EXPECT_FALSE(f.client.handleOpenURL(genuine));  // used once
}

TEST(LoopbackSocialClient, NoBrowserMeansAFailedLogin) {
    Fixture f;
    // The browser refuses to open the page. The user has declined nothing, so the result is
    // "failed" and not "cancelled".
    f.browser->works = false;
    f.client.authorize({QStringLiteral("publish_stream")}, &f.delegate);
    ASSERT_TRUE(waitFor([&] { return !f.delegate.events.isEmpty(); }));
    EXPECT_EQ(f.delegate.events, QStringList{QStringLiteral("failed")});
}

TEST(LoopbackSocialClient, PostsToTheFeedWithTheBearerToken) {
    Fixture f;
    // Setting the token directly skips the login. It has to be the very value that the feed
    // handler accepts.
    f.client.setAccessToken(QStringLiteral("tok-123"));
    f.client.setExpirationDate(SocialNetworkClient::distantFuture());
    SocialRequest r;
    r.graphPath = QStringLiteral("me/feed");
    r.method = QStringLiteral("POST");
    // The message holds "&", "=" and a comma on purpose: if sent without escaping, the text would
    // be cut at the "&" and the rest read as another field.
    r.params = {{QStringLiteral("message"), QStringLiteral("hello & good, day=1")},
                {QStringLiteral("actions"), QStringLiteral("{\"name\": \"Visit Tavrel\"}")}};
    // Not meant for the network: the value must come back unchanged with the callback, so the
    // caller can tell its requests apart.
    r.userData = QStringLiteral("NoResult");
    f.client.requestWithGraphPath(r, &f.delegate);
    ASSERT_TRUE(waitFor([&] { return !f.delegate.events.isEmpty(); }));
    EXPECT_EQ(f.delegate.events, QStringList{QStringLiteral("loaded")});
    EXPECT_EQ(f.delegate.statuses, QList<int>{200});
    EXPECT_EQ(f.delegate.loaded.toMap().value(QStringLiteral("id")).toString(), QStringLiteral("1001_1"));
    EXPECT_EQ(f.delegate.lastUserData.toString(), QStringLiteral("NoResult"));
    EXPECT_EQ(f.network.feedAuthorization, QByteArrayLiteral("Bearer tok-123"));
    EXPECT_EQ(f.network.feedMethod, QHttpServerRequest::Method::Post);
    EXPECT_EQ(queryValue(f.network.feedBody, "message"), QStringLiteral("hello & good, day=1"));
    EXPECT_EQ(queryValue(f.network.feedBody, "actions"), QStringLiteral("{\"name\": \"Visit Tavrel\"}"));
}

TEST(LoopbackSocialClient, AFailedPostCarriesTheNetworksError) {
    Fixture f;
    f.client.setAccessToken(QStringLiteral("stale"));
    SocialRequest r;
    r.graphPath = QStringLiteral("me/feed");
    r.method = QStringLiteral("POST");
    r.params = {{QStringLiteral("message"), QStringLiteral("hi")}};
    f.client.requestWithGraphPath(r, &f.delegate);
    ASSERT_TRUE(waitFor([&] { return !f.delegate.events.isEmpty(); }));
    EXPECT_EQ(f.delegate.events, QStringList{QStringLiteral("error")});
    // The status comes from the HTTP answer, while type and message are taken from the error
    // object in its body.
    EXPECT_EQ(f.delegate.error.httpStatus, 400);
    EXPECT_EQ(f.delegate.error.type(), QStringLiteral("OAuthException"));
    EXPECT_EQ(f.delegate.error.message(), QStringLiteral("Error validating access token"));
}

TEST(LoopbackSocialClient, AnUnreachableNetworkIsANetworkError) {
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    SocialEndpoints e;
    e.graphUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/graph").arg(port));
    LoopbackSocialClient client(e, std::make_shared<FollowingBrowser>());
    RecordingDelegate delegate;
    SocialRequest r;
    r.graphPath = QStringLiteral("me/feed");
    r.method = QStringLiteral("POST");
    client.requestWithGraphPath(r, &delegate);
    ASSERT_TRUE(waitFor([&] { return !delegate.events.isEmpty(); }));
    // Without any answer there is no error object to read, so the client supplies this type and a
    // message itself.
    EXPECT_EQ(delegate.error.type(), QStringLiteral("NetworkError"));
    EXPECT_FALSE(delegate.error.message().isEmpty());
}

TEST(LoopbackSocialClient, LogoutForgetsAndRevokesTheToken) {
    Fixture f;
    f.client.setAccessToken(QStringLiteral("tok-123"));
    f.client.setExpirationDate(SocialNetworkClient::distantFuture());
    f.client.logout(&f.delegate);
    // Logout is reported before the call returns, so no wait is needed, and the token is already
    // gone locally.
    EXPECT_EQ(f.delegate.events, QStringList{QStringLiteral("logout")});
    EXPECT_TRUE(f.client.accessToken().isEmpty());
    EXPECT_FALSE(f.client.isSessionValid());
    // The revocation goes out in the background and must still carry the old token, although the
    // client has forgotten it by now.
    ASSERT_TRUE(waitFor([&] { return !f.network.revokedWith.isEmpty(); }));
    EXPECT_EQ(f.network.revokedWith, QByteArrayLiteral("Bearer tok-123"));
}
