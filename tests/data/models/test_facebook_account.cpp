/*
 * Follows a post to the social network from the call to its result: login when no usable token
 * exists, the post itself, then a dialog and the notifications that disable and enable asking
 * questions. The account is reached through static methods and holds shared state, so the fixture
 * installs the fake client, the HTTP client and the observers before initialization and takes them
 * down afterwards. Tokens live in three places, which the tests compare: the fake client, the
 * session's service info and the PUT requests to the server. Tests play the network's part by
 * finishing or cancelling logins and by loading or failing requests.
 */
#include "ModelTestSupport.h"
#include "data/models/FaceBookAccount.h"
#include "platform/social/testing/FakeSocialClient.h"

using namespace tavrel;
using test::Sent;

namespace {

class FaceBookAccountTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        // Drops an account left from before, so that the next one is made with the HTTP client and
        // factory set here.
        FaceBookAccount::finalizeClass();
        FaceBookAccount::setEngineHttpClient(&http());
        // The account takes ownership of the fake. The raw pointer lets a test steer it, and is
        // valid only until the account is finalized.
        FaceBookAccount::setClientFactory([this] {
            auto c = std::make_unique<fakes::FakeSocialClient>();
            client = c.get();
            return c;
        });
        // This address ends up in the link of the post's actions, so the expected text of the
        // first test depends on it.
        DeploymentSettings::instance().setOverride(QStringLiteral("web/url"), QStringLiteral("http://tavrel.test/"));
        // Both notifications go into one list, which lets a test check their order as well as
        // their number. The enable observer also checks that the notification's object is the
        // account itself.
        NotificationCenter::defaultCenter().addObserver(this, FaceBookAccount::kAskQuestionDisable, nullptr,
                                                        [this](const Notification&) { events.append("disable"); });
        NotificationCenter::defaultCenter().addObserver(this, FaceBookAccount::kAskQuestionEnable, nullptr,
                                                        [this](const Notification& n) {
                                                            EXPECT_EQ(n.object, FaceBookAccount::fbAcc());
                                                            events.append("enable");
                                                        });
        FaceBookAccount::initialize();
    }
    void TearDown() override {
        // The observers go first, because their callbacks write into this fixture and must not run
        // during the rest of the teardown. The factory also captures the fixture, so it is cleared
        // before the object is gone, and the base class comes last because its HTTP client is in
        // use until then.
        NotificationCenter::defaultCenter().removeObserver(this);
        FaceBookAccount::finalizeClass();
        FaceBookAccount::setClientFactory(nullptr);
        FaceBookAccount::setEngineHttpClient(nullptr);
        test::ModelTest::TearDown();
    }
    // The expiry is counted from the fake client's own "now", not the system clock, so the session
    // is valid whatever the real time is.
    void validSession() {
        client->token = QStringLiteral("live");
        client->expiry = client->now.addDays(1);
    }
    // Puts the token into the session only. No request is sent, so storedTokens() doesn't count
    // it.
    void storeServiceToken(const QString& token) {
        auto service = UserService::initWithName(QStringLiteral("facebook"), 5);
        service->data().insert(QStringLiteral("ACCESS_TOKEN"), token);
        TavrelSession::addServiceInfo(service, QStringLiteral("facebook"));
    }
    QString sessionToken() const {
        const auto s = TavrelSession::getUserServiceInfoForServiceName(QStringLiteral("facebook"));
        return s ? s->data().value(QStringLiteral("ACCESS_TOKEN")) : QStringLiteral("<none>");
    }
    // The token values stored on the server, in order.
    QStringList storedTokens() {
        // Goes through all requests so far and keeps those for the facebook service path, so other
        // traffic doesn't disturb the result. It also checks method and transport for each one,
        // which means that calling it is itself a test.
        QStringList out;
        for (const auto& f : http().fetches) {
            const Sent s = test::sent(*f);
            if (s.path == QStringLiteral("/users/demo/services/facebook")) {
                EXPECT_EQ(s.method, QStringLiteral("PUT"));
                EXPECT_TRUE(s.secure);
                const XmlDocument doc = XmlDocument::parse(s.body);
                for (const XmlElement& a : doc.root().firstChild("tavrelItems").firstChild("tavrelItem").children("attribute"))
                    if (a.attribute("label") == QLatin1String("info_value")) out.append(a.attribute("value"));
            }
        }
        return out;
    }
    QStringList dialogs() const {
        QStringList out;
        for (const auto& d : net.coordinator.dialogs) out.append(d.request.message);
        return out;
    }
    // A negative index counts from the end: with two requests, -1 becomes 2 - 1 = 1, the latest.
    // At least one request must exist.
    QString postedMessage(int i = -1) const {
        const auto& calls = client->requests;
        return calls.at(i < 0 ? calls.size() + i : i).request.params.value(QStringLiteral("message"));
    }

    fakes::FakeSocialClient* client = nullptr;
    QStringList events;
};

}  // namespace

TEST_F(FaceBookAccountTest, AValidSessionPostsAtOnce) {
    // Gives the client a token that hasn't expired, so the post needs no login and goes out inside
    // the call.
    validSession();
    FaceBookAccount::publishStream(QStringLiteral("Listening to jazz"));
    EXPECT_TRUE(client->authorizeCalls.isEmpty());
    ASSERT_EQ(client->requests.size(), 1);
    const SocialRequest& r = client->requests[0].request;
    EXPECT_EQ(r.graphPath, QStringLiteral("me/feed"));
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.params.value(QStringLiteral("message")), QStringLiteral("Listening to jazz"));
    EXPECT_EQ(r.params.value(QStringLiteral("actions")),
              QStringLiteral("{\"link\":\"http://tavrel.test/\",\"name\":\"Visit Tavrel\"}"));
    EXPECT_TRUE(hooks.alerts.shown.isEmpty());  // no usage offer without a login
    EXPECT_TRUE(FaceBookAccount::fbAcc()->operation().isEmpty());
    // The success dialog and the enable notification belong to the finished request; until it
    // loads, the post is merely under way.
    client->loadLast();
    EXPECT_EQ(events, (QStringList{"disable", "enable"}));
    EXPECT_EQ(dialogs(), QStringList{QStringLiteral("Facebook Stream published successfully")});
    EXPECT_EQ(net.coordinator.dialogs[0].request.title, QStringLiteral("FB Stream Published"));
}

TEST_F(FaceBookAccountTest, TheTokenKeptOnTheServerIsReused) {
    // The client has no token of its own here. The one from the service info is handed to it with
    // an expiry in the distant future, since no expiry is stored beside it, and the post then goes
    // out without a login.
    storeServiceToken(QStringLiteral("from-server"));
    FaceBookAccount::setStatus(QStringLiteral("Hello"));
    EXPECT_TRUE(client->authorizeCalls.isEmpty());
    EXPECT_EQ(client->token, QStringLiteral("from-server"));
    EXPECT_EQ(client->expiry, SocialNetworkClient::distantFuture());
    EXPECT_EQ(postedMessage(), QStringLiteral("Hello"));
}

TEST_F(FaceBookAccountTest, ANewLoginOffersTheUsagePostThenPosts) {
    // Neither the client nor the session has a token, so the call opens a login and holds the text
    // back. No request may go out before the login ends.
    FaceBookAccount::publishStream(QStringLiteral("My answer"));
    ASSERT_EQ(client->authorizeCalls.size(), 1);
    EXPECT_EQ(client->authorizeCalls[0],
              (QStringList{"publish_stream", "offline_access", "read_stream", "status_update", "user_status"}));
    EXPECT_TRUE(FaceBookAccount::fbAcc()->waitingAutherize());
    EXPECT_TRUE(client->requests.isEmpty());

    // One finished login sets off several steps: the wait ends, the usage offer appears, the token
    // goes to the server and into the session, and the held post is sent.
    client->finishLogin(QStringLiteral("fresh-token"));
    EXPECT_FALSE(FaceBookAccount::fbAcc()->waitingAutherize());
    ASSERT_EQ(hooks.alerts.shown.size(), 1);
    EXPECT_EQ(hooks.alerts.shown[0].title, QStringLiteral("Tell the world you are using Tavrel"));
    EXPECT_EQ(hooks.alerts.shown[0].cancelButtonTitle, QStringLiteral("Don't share"));
    EXPECT_EQ(hooks.alerts.shown[0].otherButtonTitles, QStringList{QStringLiteral("ok")});
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("fresh-token")});
    EXPECT_EQ(sessionToken(), QStringLiteral("fresh-token"));
    // The offer hasn't been answered yet, so the user's own post doesn't wait for it.
    ASSERT_EQ(client->requests.size(), 1);
    EXPECT_EQ(postedMessage(), QStringLiteral("My answer"));
}

TEST_F(FaceBookAccountTest, TheUsageOfferPostsOnlyWhenAccepted) {
    FaceBookAccount::publishStream(QStringLiteral("first"));
    client->finishLogin(QStringLiteral("t"));
    client->loadLast();
    // Button 0 is the cancel button. The count stays at 1, the user's own post, so declining sends
    // nothing more.
    hooks.alerts.answerLast(0);  // "Don't share"
    EXPECT_EQ(client->requests.size(), 1);

    // Still logged in from the first round, so this post goes out directly. Invalidating the
    // account afterwards is what makes the third post need a login again.
    FaceBookAccount::publishStream(QStringLiteral("second"));
    client->loadLast();
    FaceBookAccount::invalidateFBAccount();
    FaceBookAccount::publishStream(QStringLiteral("third"));
    // The service info goes before the login ends, so the login with "t2" finds no facebook
    // service in the session.
    TavrelSession::removeUserServiceInfoForServiceName(QStringLiteral("facebook"));
    client->finishLogin(QStringLiteral("t2"));
    client->loadLast();
    // Earlier posts have already shown dialogs, so the count is taken here and compared instead of
    // being expected to be zero.
    const int dialogsBefore = int(net.coordinator.dialogs.size());
    hooks.alerts.answerLast(1);  // "ok"
    EXPECT_EQ(postedMessage(), FaceBookAccount::kUsageText);
    // The usage post carries the mark "NoResult" in its user data, and its success shows no
    // dialog. An ordinary post has an empty value there, as the retry test checks.
    EXPECT_EQ(client->requests.last().request.userData.toMap().value(QStringLiteral("result")).toString(),
              QStringLiteral("NoResult"));
    client->loadLast();
    EXPECT_EQ(int(net.coordinator.dialogs.size()), dialogsBefore);  // no success dialog
}

TEST_F(FaceBookAccountTest, ACancelledLoginSendsNothingAndSaysSo) {
    FaceBookAccount::publishStream(QStringLiteral("never"));
    // Cancelling clears the held operation, so the text can't be posted by a later login. The
    // server is sent "invalid" as the token, the session keeps no service, and questions are
    // enabled again.
    client->cancelLogin();
    EXPECT_TRUE(client->requests.isEmpty());
    EXPECT_FALSE(FaceBookAccount::fbAcc()->waitingAutherize());
    EXPECT_TRUE(FaceBookAccount::fbAcc()->operation().isEmpty());
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("invalid")});
    EXPECT_EQ(sessionToken(), QStringLiteral("<none>"));
    EXPECT_EQ(events, (QStringList{"disable", "enable"}));
    EXPECT_EQ(dialogs(), QStringList{QStringLiteral("OK.. Nothing was sent to facebook..")});
    EXPECT_TRUE(net.coordinator.dialogs[0].request.title.isEmpty());
}

TEST_F(FaceBookAccountTest, ReturningWithoutFinishingTheLoginCancelsIt) {
    // Called with no login open, it must do nothing. Called again after setStatus has opened one,
    // it ends the login in the same way as a cancel: same dialog, same "invalid" token.
    FaceBookAccount::checkFBDidNotLogin();  // no login open: nothing
    EXPECT_TRUE(dialogs().isEmpty());
    FaceBookAccount::setStatus(QStringLiteral("x"));
    FaceBookAccount::checkFBDidNotLogin();
    EXPECT_EQ(dialogs(), QStringList{QStringLiteral("OK.. Nothing was sent to facebook..")});
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("invalid")});
    EXPECT_FALSE(FaceBookAccount::fbAcc()->waitingAutherize());
}

TEST_F(FaceBookAccountTest, DisconnectingLogsOutAndStoresInvalid) {
    // Both the client and the session hold the token, so the checks below show that disconnecting
    // clears both.
    validSession();
    storeServiceToken(QStringLiteral("live"));
    FaceBookAccount::disconnectFBAccount();
    EXPECT_EQ(client->logouts, 1);
    EXPECT_FALSE(client->isSessionValid());
    EXPECT_EQ(storedTokens().last(), QStringLiteral("invalid"));
    EXPECT_EQ(sessionToken(), QStringLiteral("<none>"));
    EXPECT_TRUE(dialogs().isEmpty());
    // No post was started, so no "disable" comes before the "enable".
    EXPECT_EQ(events, QStringList{"enable"});
}

TEST_F(FaceBookAccountTest, LoggingOutUpdatesTheServerOnceAndAFailureThenIsOnlyLogged) {
    validSession();
    storeServiceToken(QStringLiteral("live"));
    test::LogCapture logs;
    // The coordinator's logout: disconnect, then the session's user goes and
    // the sign-in panel comes; the server is down.
    FaceBookAccount::disconnectFBAccount();
    // Exactly one update: the disconnect call and the client's logout report must not both send
    // "invalid".
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("invalid")});
    ASSERT_EQ(http().running().size(), 1u);
    // The user is removed while the update is still running, so the failure that follows reaches
    // an account whose user has gone. It must then go to the log, with no dialog or emotion shown
    // over the sign-in panel.
    TavrelSession::removeUserAttributes();
    http().last().fail(1, {}, QStringLiteral("Could not reach the server: it refused the connection."));
    EXPECT_TRUE(dialogs().isEmpty()) << dialogs().join(" | ").toStdString();
    EXPECT_TRUE(net.coordinator.emotions.isEmpty());
    EXPECT_TRUE(logs.contains(QStringLiteral("signed out since"))) << logs.lines().join("\n").toStdString();

    // A logout the client does not report back still tells the server.
    FaceBookAccount::finalizeClass();
    // The old fake went with the finalized account, so the pointer is cleared until the factory
    // sets it again. The sign-in is needed because the user was removed above.
    client = nullptr;
    signIn(false);
    FaceBookAccount::setClientFactory([this] {
        auto c = std::make_unique<fakes::FakeSocialClient>();
        c->reportsLogout = false;
        client = c.get();
        return c;
    });
    // Counts from here, since the first half has already sent requests. Without a logout report
    // the disconnect itself has to send the update, and the total still rises by just one.
    const std::size_t before = http().fetches.size();
    FaceBookAccount::disconnectFBAccount();
    EXPECT_EQ(http().fetches.size(), before + 1);
}

TEST_F(FaceBookAccountTest, ANetworkThatCannotBeReachedIsToldInPlainWords) {
    validSession();
    // With status 0 there was no HTTP answer, so the code picks the wording: 1 for a refused
    // connection, 6 for a failed handshake. With 502 the status decides and the code 403 doesn't
    // appear in the text.
    const QList<std::tuple<int, int, QString>> cases{
        {0, 1 /* connection refused */, "Could not reach the server: it refused the connection."},
        {0, 6 /* TLS handshake */, "Could not reach the server: a secure connection could not be set up"},
        {502, 403, "The server could not answer just now (error 502)."},
    };
    for (const auto& [status, code, says] : cases) {
        SCOPED_TRACE(says.toStdString());
        // Cleared for each case, so that one dialog is expected every time.
        net.coordinator.dialogs.clear();
        FaceBookAccount::publishStream(QStringLiteral("x"));
        const auto call = client->requests.last();
        // The error is built by hand and given to the request's delegate, because these cases need
        // a status and a code besides the type and message. The technical message is the same in
        // all three, so the different dialogs can't come from it.
        SocialError e;
        e.httpStatus = status;
        e.userInfo.insert(QStringLiteral("error"),
                          QVariantMap{{QStringLiteral("type"), QStringLiteral("NetworkError")},
                                      {QStringLiteral("message"), QStringLiteral("SSL handshake failed: Error transferring http://x/?a=b")},
                                      {QStringLiteral("code"), code}});
        call.delegate->requestDidFailWithError(call.request, e);
        ASSERT_EQ(dialogs().size(), 1);
        EXPECT_TRUE(dialogs()[0].startsWith(QStringLiteral("Facebook error: ") + says)) << dialogs()[0].toStdString();
    }
}

// "invalid" is what the server keeps for an unlinked account: no token to
// try, the login comes first and the post after it.
TEST_F(FaceBookAccountTest, AnUnlinkedAccountLogsInBeforeItPosts) {
    storeServiceToken(QStringLiteral("invalid"));
    FaceBookAccount::publishStream(QStringLiteral("the answer"));
    // Any request at this point would mean that "invalid" had been tried as a token. The text has
    // to survive the login, which the last check shows.
    EXPECT_TRUE(client->requests.isEmpty());
    ASSERT_EQ(client->authorizeCalls.size(), 1);
    client->finishLogin(QStringLiteral("new"));
    ASSERT_EQ(client->requests.size(), 1);
    EXPECT_EQ(postedMessage(), QStringLiteral("the answer"));
}

TEST_F(FaceBookAccountTest, ARefusedTokenRetriesTheFailedPostAfterANewLogin) {
    storeServiceToken(QStringLiteral("expired-token"));
    // A leftover status, set to catch a retry that resends the wrong thing: the post that failed
    // must be repeated, not this text.
    FaceBookAccount::fbAcc()->setStatusText(QStringLiteral("an old status"));
    FaceBookAccount::publishStream(QStringLiteral("the answer"));
    ASSERT_EQ(client->requests.size(), 1);
    // An OAuthException on a stored token means a new login and not an error message, so no dialog
    // is shown yet.
    client->failLast(QStringLiteral("OAuthException"), QStringLiteral("Error validating access token: expired"));
    ASSERT_EQ(client->authorizeCalls.size(), 1);
    EXPECT_TRUE(dialogs().isEmpty());
    client->finishLogin(QStringLiteral("new"));
    ASSERT_EQ(client->requests.size(), 2);
    EXPECT_EQ(postedMessage(), QStringLiteral("the answer"));  // not the old status
    EXPECT_EQ(client->requests.last().request.userData.toMap().value(QStringLiteral("result")).toString(), QString());

    // Refused again: one login is enough; the failure is shown.
    client->failLast(QStringLiteral("OAuthException"), QStringLiteral("(#200) no permission"));
    EXPECT_EQ(client->authorizeCalls.size(), 1);
    EXPECT_EQ(dialogs().last(), QStringLiteral("Facebook error: (#200) no permission"));
}

TEST_F(FaceBookAccountTest, OtherFailuresAreShownAndShameTheAssistant) {
    validSession();
    FaceBookAccount::setStatus(QStringLiteral("x"));
    // This error type has nothing to do with the token, so no login is opened. The message is
    // shown as the network gave it, in a dialog that closes by itself, and questions are enabled
    // again.
    client->failLast(QStringLiteral("GraphMethodException"), QStringLiteral("(#100) A post needs a message."));
    EXPECT_EQ(dialogs(), QStringList{QStringLiteral("Facebook error: (#100) A post needs a message.")});
    EXPECT_EQ(net.coordinator.dialogs[0].request.title, QStringLiteral("Facebook Error"));
    EXPECT_TRUE(net.coordinator.dialogs[0].request.autoDismiss);
    ASSERT_EQ(net.coordinator.emotions.size(), 1);
    EXPECT_EQ(net.coordinator.emotions[0].first, 10);
    EXPECT_EQ(net.coordinator.emotions[0].second, 10.0);
    EXPECT_EQ(events, (QStringList{"disable", "enable"}));
    EXPECT_TRUE(client->authorizeCalls.isEmpty());
}

TEST_F(FaceBookAccountTest, TheUrlHandBackGoesToTheClient) {
    // The fake's answer is passed back unchanged, true and then false. The client is given both
    // addresses, so it is the client that decides which one it accepts.
    EXPECT_TRUE(FaceBookAccount::handleOpenURL(QUrl(QStringLiteral("http://127.0.0.1:5/callback?code=1"))));
    client->handleOpenUrlAnswer = false;
    EXPECT_FALSE(FaceBookAccount::handleOpenURL(QUrl(QStringLiteral("http://127.0.0.1:5/other"))));
    EXPECT_EQ(client->openedUrls.size(), 2);
}
