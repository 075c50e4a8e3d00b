/*
 * Drives one Communicator with a fake HTTP client, so that a test plays the server: it sends a
 * request, inspects the HttpRequest that came out and answers it by hand with success or failure.
 * The outcome then shows in three places: the recording delegate, the fake dialogs and alerts, and
 * the session values in netsession. User, token and patch versions there are global, so the
 * fixture sets them before each test and clears user and token afterwards. Most answers are
 * handled within the call that gives them, which is why checks follow without waiting.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>

#include "NetTestSupport.h"
#include "core/Settings.h"
#include "data/net/Communicator.h"
#include "data/net/NetFakes.h"
#include "data/net/SessionBridge.h"
#include "data/records/TavrelAlertMessage.h"
#include "support/TestSupport.h"

using namespace tavrel;
using fakes::FakeHttpClient;

namespace {

// Keeps copies of what the request layer reports, because the arguments are references that may
// not outlive the callback. Replies, failures and cancellations go into separate lists, so a test
// can also show that one kind did not happen.
struct RecordingDelegate : CommunicatorDelegate {
    struct Reply {
        QByteArray data;
        QVariant userData;
        QString requestId;
        QString contentType;
    };
    struct Failure {
        TavrelAlertMessage message;
        QVariant userData;
        QString requestId;
    };
    QList<Reply> replies;
    QList<Failure> failures;
    // Request identifier first, then the user data, the same order as in the callback.
    QList<QPair<QString, QVariant>> cancelled;
    // Set to false to play a delegate that leaves failures to the request layer, which then shows
    // them itself. Such failures are not recorded here.
    bool handlesFailures = true;

    void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                          const QString& requestId) override {
        replies.append({data, userData, requestId, header.value("Content-Type")});
    }
    bool failedWithError(const TavrelAlertMessage& error, const QVariant& userData, const QString& requestId) override {
        if (!handlesFailures) return false;
        failures.append({error, userData, requestId});
        return true;
    }
    void didCancelRequestforRequest(const QString& requestId, const QVariant& userData) override {
        cancelled.append({requestId, userData});
    }
};

class CommunicatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 7200 seconds are two hours, hence the TZ=2 in the expected addresses.
        fakes.device.tzSeconds = 7200;
        auto& s = DeploymentSettings::instance();
        s.setOverride("server/host", "srv.test");
        s.setOverride("server/httpPort", 8080);
        s.setOverride("server/httpsPort", 8443);
        // The space in the name makes the encoding visible: it has to appear as a%20b in paths. S1
        // is the session id expected in the query.
        netsession::setUserForTesting("a b", "S1");
        netsession::setActiveToken("TOK1");
        netsession::setPatchVersion(QString());
        // The installed patch version; VersionRules compares it with the version a reply names.
        netsession::setClientPatchVersion("5");
        // Shortens the wait for an advertisement: at most four steps of 5 ms, so about 20 ms in
        // all.
        Communicator::setAdWaitStepMs(5);
    }
    void TearDown() override {
        DeploymentSettings::instance().clearOverrides();
        // These values are global and would otherwise still be signed in when the next test
        // starts.
        netsession::setUserForTesting(QString(), QString());
        netsession::setActiveToken(QString());
    }

    // Sends one GET through `comm` and answers it with the XML body.
    void sendAndAnswer(const QByteArray& xml, const QString& loading = {}) {
        // Asks as a signed-in user with user data ud; tests that look at the reply rely on that
        // and on the identifier req. The request has to be the newest one when it is answered, as
        // last() picks the fetch created last.
        comm.sendRequest(&delegate, "/users/###USER_NAME###/skills", "GET", {}, std::nullopt, "req", loading, false,
                         true, true, QVariant("ud"));
        fakes.http.last().succeedXml(xml);
    }

    test::TempFolders folders;
    fakes::InstalledFakes fakes;
    RecordingDelegate delegate;
    // Declared last and so destroyed first: its destructor stops open requests while the delegate
    // and the fakes still exist.
    Communicator comm;
};

}  // namespace

TEST_F(CommunicatorTest, BuildsTheRequestWithTokenSessionAndFixedFields) {
    comm.sendRequest(&delegate, "/users/###USER_NAME###/skills", "GET", {{"offset", "0"}}, std::nullopt,
                     "getTavrelItemsByQueryPath", {}, false, true, true, QVariant("7"));
    ASSERT_EQ(fakes.http.fetches.size(), 1u);
    // Refers to this fetch's own request. After another send, last() means the newer fetch, so the
    // second request below needs its own variable.
    const HttpRequest& r = fakes.http.last().request();
    // Carrying the session, it goes over HTTPS though its definition is not secure.
    EXPECT_EQ(r.url, QByteArray("https://srv.test:8443/Pelmora/rest/users/a%20b/skills?sessionId=S1&offset=0&TZ=2&"
                                "long=0.000000&lat=0.000000&client_version=2.0&platform=TestPhone&os=12.1&"));
    EXPECT_EQ(r.method, QStringLiteral("GET"));
    EXPECT_EQ(r.header("at"), QByteArray("TOK1"));
    EXPECT_FALSE(r.hasBody);
    // A reply fetched with the session must not be kept in the cache; the request without
    // credentials below may be.
    EXPECT_FALSE(r.mayStoreInCache);
    EXPECT_TRUE(fakes.http.last().started);
    // The request layer's own notes on the fetch. The caller's user data is wrapped under a key of
    // its own, so it cannot collide with the identifier or the alert flag.
    const QVariantMap& ud = fakes.http.last().userData;
    EXPECT_EQ(ud.value("requestIdKey").toString(), QStringLiteral("getTavrelItemsByQueryPath"));
    EXPECT_EQ(ud.value("requestHasAlert").toBool(), false);
    EXPECT_EQ(ud.value("originalUserData").toString(), QStringLiteral("7"));
    // Counts requests still on their way under this identifier; this one has not been answered
    // yet.
    EXPECT_EQ(comm.fetchCount("getTavrelItemsByQueryPath"), 1);

    // Unauthenticated and secure, with a body: no token, no session id, HTTPS port.
    comm.sendRequest(&delegate, "/captcha", "POST", {}, QByteArray("<Tavrel/>"), "GET_CAPTCHA", {}, true, false, true);
    const HttpRequest& r2 = fakes.http.last().request();
    // Only the start is compared, since the fixed fields after TZ were checked in full above. The
    // query begins with TZ, so there is no session id in front of it.
    EXPECT_TRUE(r2.url.startsWith("https://srv.test:8443/Pelmora/rest/captcha?TZ=2&"));
    EXPECT_TRUE(r2.header("at").isNull());
    EXPECT_TRUE(r2.hasBody);
    EXPECT_EQ(r2.body, QByteArray("<Tavrel/>"));
    EXPECT_TRUE(r2.mayStoreInCache);
    // Without user data the key is left out, not stored as an empty value.
    EXPECT_FALSE(fakes.http.last().userData.contains("originalUserData"));

    // An absolute path keeps its placeholder, gets no session id, but the token
    // header, and so HTTPS.
    comm.sendRequest(&delegate, "http://geo.test/find/###USER_NAME###", "GET", {}, std::nullopt, "geo", {}, false, true,
                     false);
    EXPECT_TRUE(fakes.http.last().request().url.startsWith("https://geo.test/find/###USER_NAME###?TZ=2&"));
    // The token goes out with an absolute address too, although the session id does not, so the
    // scheme had to be changed from http to https.
    EXPECT_EQ(fakes.http.last().request().header("at"), QByteArray("TOK1"));
}

// Checks the choice of scheme over its three inputs. HTTPS is used when the request is defined as
// secure, or when it carries credentials and the deployment does not allow them in clear. With
// neither, plain HTTP remains.
TEST_F(CommunicatorTest, OnlyADeploymentWithoutHttpsSendsTheSessionInClear) {
    struct Case {
        const char* name;
        bool allowPlain;
        QString path;
        bool secure;
        bool authenticated;
        const char* scheme;
    };
    // For paths on the server the port follows the scheme, 8443 or 8080. Absolute addresses get no
    // port added, which the question mark right after the path checks.
    const QList<Case> cases{
        {"credentials, plain definition", false, "/x", false, true, "https://srv.test:8443/"},
        {"credentials, secure definition", false, "/x", true, true, "https://srv.test:8443/"},
        {"no credentials keep plain HTTP", false, "/x", false, false, "http://srv.test:8080/"},
        {"absolute with credentials", false, "http://geo.test/a", false, true, "https://geo.test/a?"},
        {"absolute without credentials", false, "http://geo.test/a", false, false, "http://geo.test/a?"},
        {"allowed: credentials in clear", true, "/x", false, true, "http://srv.test:8080/"},
        {"allowed: secure stays secure", true, "/x", true, true, "https://srv.test:8443/"},
        {"allowed: absolute in clear", true, "http://geo.test/a", false, true, "http://geo.test/a?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same Communicator serves all cases, so the setting has to be read anew on each send.
        DeploymentSettings::instance().setOverride("server/allowPlainHttpAuth", c.allowPlain);
        comm.sendRequest(&delegate, c.path, "GET", {}, std::nullopt, "req", {}, c.secure, c.authenticated, false);
        // None of these requests is answered; they stay open until the fixture's Communicator
        // goes.
        EXPECT_TRUE(fakes.http.last().request().url.startsWith(c.scheme)) << fakes.http.last().request().url.toStdString();
    }
}

TEST_F(CommunicatorTest, LoadingMessageHoldsListeningUntilTheReply) {
    comm.sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", "Loading ...", false, true, true, QVariant("u"));
    ASSERT_EQ(fakes.coordinator.dialogs.size(), 1);
    const DialogRequest& d = fakes.coordinator.dialogs[0].request;
    EXPECT_EQ(d.message, QStringLiteral("Loading ..."));
    EXPECT_EQ(d.spokenSentence, QStringLiteral("Loading ..."));
    EXPECT_TRUE(d.title.isEmpty());
    EXPECT_FALSE(d.speakable);
    EXPECT_FALSE(d.autoDismiss);
    EXPECT_TRUE(d.buttonTitles.isEmpty());
    // Listening is held by a count: the loading message adds one, and taking it down must bring
    // the count back to 0, or the application would stay deaf.
    EXPECT_EQ(fakes.coordinator.holds, 1);
    // Not 0 while the message is up; 0 means there is none.
    EXPECT_NE(comm.loadingAlert(), 0);
    EXPECT_TRUE(fakes.http.last().userData.value("requestHasAlert").toBool());

    HttpHeaders h;
    h.add("Content-Type", "application/octet-stream");
    // The content is not XML, so it goes to the delegate byte for byte.
    fakes.http.last().succeed("bytes", h);
    EXPECT_EQ(fakes.coordinator.holds, 0);
    // The visible dialogs are asked here, because dialogs also keeps those already dismissed.
    EXPECT_TRUE(fakes.coordinator.visibleDialogs().isEmpty());
    EXPECT_EQ(comm.loadingAlert(), 0);
    ASSERT_EQ(delegate.replies.size(), 1);
    EXPECT_EQ(delegate.replies[0].data, QByteArray("bytes"));
    EXPECT_EQ(delegate.replies[0].userData.toString(), QStringLiteral("u"));
    EXPECT_EQ(delegate.replies[0].requestId, QStringLiteral("req"));
    EXPECT_EQ(comm.fetchCount("req"), 0);
    EXPECT_TRUE(comm.fetchers().contains("req"));  // the key stays
}

TEST_F(CommunicatorTest, RepliesThatAreNotXmlSkipTheChecks) {
    // Would set a new token, drop the reply and ask for new terms, all at once, if it were read as
    // XML. So a check that wrongly runs is bound to show.
    const QByteArray body = "<Tavrel active_token=\"NEW\" version_rule=\"major\" newTerms=\"true\"/>";
    // XML body but not said to be XML.
    comm.sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", {}, false, false, true);
    HttpHeaders h;
    h.add("Content-Type", "text/plain");
    fakes.http.last().succeed(body, h);
    // Said to be XML but not parseable.
    comm.sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", {}, false, false, true);
    // The closing of the element is missing. The content type promises XML, but the parser fails,
    // and the reply is passed on as it is.
    fakes.http.last().succeedXml("<Tavrel version_rule=\"major\"");
    EXPECT_EQ(delegate.replies.size(), 2);
    EXPECT_TRUE(fakes.alerts.versionAlerts.isEmpty());
    EXPECT_TRUE(fakes.alerts.terms.isEmpty());
    // Still the token from SetUp, so the NEW in the body was not taken over.
    EXPECT_EQ(netsession::activeToken(), QStringLiteral("TOK1"));
}

// Runs each rule through one reply and compares four results: whether the delegate got it, which
// alert was raised, and the two patch versions afterwards. The installed version starts at 5 in
// each case.
TEST_F(CommunicatorTest, VersionRules) {
    struct Case {
        const char* name;
        QByteArray body;
        bool cacheFolder;
        bool delivered;
        QList<int> alerts;
        QString patchAfter;        // the session's server patch version
        QString clientPatchAfter;  // the installed patch version
    };
    // Two rows show the patch rule. Version 9 against an installed 5 with a cache folder raises
    // alert 4 and leaves 5 installed until the refresh. Without the folder there is nothing to
    // refresh, so 9 becomes the installed version at once. A major or minor rule ends the version
    // check earlier, and the 9 is not stored at all.
    const QList<Case> cases = {
        {"major drops the reply", "<Tavrel version_rule=\"major\" patch_version=\"9\"/>", true, false, {2}, "", "5"},
        {"minor alerts and skips the patch steps", "<Tavrel version_rule=\"minor\" patch_version=\"9\"/>", true, true,
         {3}, "", "5"},
        {"other rule goes on", "<Tavrel version_rule=\"odd\"/>", true, true, {}, "", "5"},
        {"new patch with a cache folder offers a refresh", "<Tavrel patch_version=\"9\"/>", true, true, {4}, "9", "5"},
        {"new patch without a cache folder is taken silently", "<Tavrel patch_version=\"9\"/>", false, true, {}, "9",
         "9"},
        {"same patch", "<Tavrel patch_version=\"5\"/>", true, true, {}, "5", "5"},
        {"no version attributes", "<Tavrel/>", true, true, {}, "", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reply changes both values, so without a reset the cases would depend on their order.
        netsession::setPatchVersion(QString());
        netsession::setClientPatchVersion("5");
        QDir cache(folders.documents() + "/Cache");
        // The folder stays on disk between cases, so it is made or removed on each turn.
        if (c.cacheFolder) QDir().mkpath(cache.path());
        else cache.removeRecursively();
        fakes.alerts.versionAlerts.clear();
        delegate.replies.clear();
        fakes.coordinator.holds = 0;
        // Sent with a loading message, so that the last check of the loop also covers the dropped
        // reply, where no delegate call would reveal a message left standing.
        sendAndAnswer(c.body, "Loading ...");
        EXPECT_EQ(delegate.replies.size(), c.delivered ? 1 : 0);
        EXPECT_EQ(fakes.alerts.versionAlerts, c.alerts);
        EXPECT_EQ(netsession::patchVersion(), c.patchAfter);
        EXPECT_EQ(netsession::clientPatchVersion(), c.clientPatchAfter);
        EXPECT_EQ(fakes.coordinator.holds, 0);  // the loading message is down either way
    }
}

TEST_F(CommunicatorTest, ActiveTokenFromAnyReplyIsSentNext) {
    // Any reply may bring a new token in its root element; it takes the place of TOK1 from SetUp.
    sendAndAnswer("<Tavrel active_token=\"TOK2\"/>");
    comm.sendRequest(&delegate, "/y", "GET", {}, std::nullopt, "req", {}, false, true, true);
    EXPECT_EQ(fakes.http.last().request().header("at"), QByteArray("TOK2"));
}

// An announcement is shown in a dialog only if viewable is exactly true in lower case; otherwise
// its text is queued for speech. An empty one does neither. Whatever happens to the announcement,
// the reply itself is delivered.
TEST_F(CommunicatorTest, AnnouncementsAreShownOrQueuedForSpeech) {
    sendAndAnswer("<Tavrel><announcement viewable=\"true\">Maintenance tonight</announcement></Tavrel>");
    ASSERT_EQ(fakes.coordinator.dialogs.size(), 1);
    const DialogRequest& d = fakes.coordinator.dialogs[0].request;
    EXPECT_EQ(d.title, QStringLiteral("Announcement"));
    EXPECT_EQ(d.message, QStringLiteral("Maintenance tonight"));
    EXPECT_EQ(d.spokenSentence, QStringLiteral("Maintenance tonight"));
    EXPECT_TRUE(d.speakable);
    EXPECT_TRUE(d.autoDismiss);
    EXPECT_EQ(d.buttonTitles, QStringList{"Dismiss"});

    // In navigation mode the dialog must stay until it is dismissed, so autoDismiss turns false.
    fakes.coordinator.navigationMode = true;
    sendAndAnswer("<Tavrel><announcement viewable=\"true\">Again</announcement></Tavrel>");
    EXPECT_FALSE(fakes.coordinator.dialogs.last().request.autoDismiss);

    sendAndAnswer("<Tavrel><announcement>New skills</announcement></Tavrel>");
    sendAndAnswer("<Tavrel><announcement viewable=\"TRUE\">Shouted</announcement></Tavrel>");
    sendAndAnswer("<Tavrel><announcement viewable=\"true\"></announcement></Tavrel>");
    // TRUE in capitals does not count as true, so Shouted is spoken and not shown.
    EXPECT_EQ(fakes.announcements.inserted, (QStringList{"New skills", "Shouted"}));
    EXPECT_EQ(fakes.coordinator.dialogs.size(), 2);
    // Five replies in all: two shown, two queued, one empty, and all of them passed on.
    EXPECT_EQ(delegate.replies.size(), 5);
}

// The reply is kept back while the terms are on screen. Agreeing hands it over unchanged and sends
// a separate request that tells the server.
TEST_F(CommunicatorTest, NewTermsHoldTheReplyUntilAgree) {
    sendAndAnswer("<Tavrel newTerms=\"true\"><x/></Tavrel>");
    EXPECT_TRUE(delegate.replies.isEmpty());
    ASSERT_EQ(fakes.alerts.terms.size(), 1);
    const TermsOfUseRequest& t = fakes.alerts.terms[0];
    EXPECT_EQ(t.title, QStringLiteral("Terms of Service"));
    EXPECT_EQ(t.cancelButtonTitle, QStringLiteral("Exit"));
    EXPECT_EQ(t.confirmButtonTitle, QStringLiteral("Agree"));
    EXPECT_EQ(t.tag, 20100);
    // The request itself is finished, though its reply is still held back.
    EXPECT_EQ(comm.fetchCount("req"), 0);

    // An answer counts only with the prompt's own tag, 20100, and a known button: 1 agrees, 0
    // refuses. So the first call fails on the tag and the second on the button 7.
    t.answered(12345, 1);  // another view's answer is ignored
    t.answered(20100, 7);
    EXPECT_TRUE(delegate.replies.isEmpty());
    const std::size_t before = fakes.http.fetches.size();
    t.answered(20100, 1);
    // The reply arrives within the answer, before the server has replied to the acceptance
    // request.
    ASSERT_EQ(delegate.replies.size(), 1);
    EXPECT_EQ(delegate.replies[0].data, QByteArray("<Tavrel newTerms=\"true\"><x/></Tavrel>"));
    EXPECT_EQ(delegate.replies[0].userData.toString(), QStringLiteral("ud"));
    EXPECT_EQ(delegate.replies[0].requestId, QStringLiteral("req"));
    EXPECT_EQ(delegate.replies[0].contentType, QStringLiteral("text/xml; charset=utf-8"));
    // Exactly one request is added, the acceptance; the original one is not sent again.
    ASSERT_EQ(fakes.http.fetches.size(), before + 1);
    const HttpRequest& accept = fakes.http.last().request();
    // Built like any signed-in request: encoded user name, session id, token and HTTPS. The server
    // needs these to know who agreed.
    EXPECT_TRUE(accept.url.startsWith("https://srv.test:8443/Pelmora/rest/users/a%20b/util/accept_terms_of_service?"
                                      "sessionId=S1&TZ=2&"));
    EXPECT_EQ(accept.header("at"), QByteArray("TOK1"));
    EXPECT_EQ(fakes.http.last().userData.value("requestIdKey").toString(), QStringLiteral("UpdateTermsOfUse"));
    // Its own reply reaches no one, and the detached request layer goes with it.
    std::weak_ptr<HttpFetch> acceptFetch = fakes.http.fetches.back();
    // This answer asks for the terms once more, as the server may not have stored the agreement
    // yet. Neither a second prompt nor a delivery to the delegate may follow, or the user would be
    // asked in a circle.
    fakes.http.last().succeedXml("<Tavrel newTerms=\"true\"/>");
    EXPECT_EQ(delegate.replies.size(), 1);
    EXPECT_EQ(fakes.alerts.terms.size(), 1);
    EXPECT_EQ(fakes.alerts.terminations, 0);
}

// The wait for an answer is shared by all request layers. The reply that raised the prompt is
// released when the user agrees, the others only when the acceptance request has ended.
TEST_F(CommunicatorTest, RepliesAskingForTermsWhileTheUserIsAskedWaitForTheOneAnswer) {
    Communicator other;
    RecordingDelegate otherDelegate;
    sendAndAnswer("<Tavrel newTerms=\"true\"><first/></Tavrel>");
    ASSERT_EQ(fakes.alerts.terms.size(), 1);
    // Asking meanwhile: no second prompt, on this request layer or another.
    sendAndAnswer("<Tavrel newTerms=\"true\"><second/></Tavrel>");
    // Sent from a second Communicator with its own delegate, to show that the wait spans both and
    // that each reply still finds its way to its own delegate.
    other.sendRequest(&otherDelegate, "/y", "GET", {}, std::nullopt, "req", {}, false, true, true);
    fakes.http.last().succeedXml("<Tavrel newTerms=\"true\"><third/></Tavrel>");
    EXPECT_EQ(fakes.alerts.terms.size(), 1);
    EXPECT_TRUE(delegate.replies.isEmpty());
    fakes.alerts.terms[0].answered(20100, 1);
    // The agreed reply goes on; what it starts may be answered before the
    // server has the acceptance: no second prompt either.
    ASSERT_EQ(delegate.replies.size(), 1);
    sendAndAnswer("<Tavrel newTerms=\"true\"><fourth/></Tavrel>");
    // No new prompt although the user has answered: until the acceptance request ends, a reply
    // asking for terms is simply held.
    EXPECT_EQ(fakes.alerts.terms.size(), 1);
    EXPECT_EQ(delegate.replies.size(), 1);
    // Fetches are numbered in order of creation: first is 0, second 1, third 2, the acceptance 3
    // and fourth 4. last() would give the fourth, already answered.
    auto accept = fakes.http.at(3);
    ASSERT_EQ(accept->userData.value("requestIdKey").toString(), QStringLiteral("UpdateTermsOfUse"));
    // A failed acceptance still lets them all go.
    accept->fail(503, "<error title=\"Busy\">Later</error>");
    // Released in the order they came: first at the agreement, then second and fourth. The third
    // went to the other delegate.
    ASSERT_EQ(delegate.replies.size(), 3);
    EXPECT_TRUE(delegate.replies[0].data.contains("<first/>"));
    EXPECT_TRUE(delegate.replies[1].data.contains("<second/>"));
    EXPECT_TRUE(delegate.replies[2].data.contains("<fourth/>"));
    ASSERT_EQ(otherDelegate.replies.size(), 1);
    EXPECT_TRUE(otherDelegate.replies[0].data.contains("<third/>"));
    // The next reply that asks asks again.
    sendAndAnswer("<Tavrel newTerms=\"true\"/>");
    EXPECT_EQ(fakes.alerts.terms.size(), 2);
    fakes.alerts.terms[1].answered(20100, 1);
    // Answers the second acceptance too, so that the shared wait is over before the next test
    // begins.
    fakes.http.last().succeedXml("<Tavrel/>");
}

// If the prompt disappears without an answer, the wait must end with it. Otherwise no later reply
// could raise a prompt, and replies asking for terms would pile up unseen.
TEST_F(CommunicatorTest, APromptThatGoesUnansweredHoldsNothingBack) {
    {
        // Lives only in this block. When it goes, the request with its answered callback goes too,
        // and that is the sign that no answer will come.
        fakes::FakeAlerts alerts;
        NetHooks::setAlerts(&alerts);
        sendAndAnswer("<Tavrel newTerms=\"true\"/>");
        ASSERT_EQ(alerts.terms.size(), 1);
        // Must come before the block ends, or the hooks would point to a destroyed object.
        NetHooks::setAlerts(&fakes.alerts);
    }
    sendAndAnswer("<Tavrel newTerms=\"true\"/>");
    EXPECT_EQ(fakes.alerts.terms.size(), 1);
    fakes.alerts.terms[0].answered(20100, 1);
    fakes.http.last().succeedXml("<Tavrel/>");
    // Only the second reply is delivered; the one held by the lost prompt is gone with it.
    EXPECT_EQ(delegate.replies.size(), 1);
}

TEST_F(CommunicatorTest, RefusedTermsEndTheApplication) {
    sendAndAnswer("<Tavrel newTerms=\"true\"/>");
    ASSERT_EQ(fakes.alerts.terms.size(), 1);
    // Button 0 is Exit: the application is told to end, and the held reply never reaches the
    // delegate.
    fakes.alerts.terms[0].answered(20100, 0);
    EXPECT_EQ(fakes.alerts.terminations, 1);
    EXPECT_TRUE(delegate.replies.isEmpty());
}

// A 401 is handled by the request layer alone. It brings the login window back and shows the
// server's text, but raises no shame and does not call the delegate, which would otherwise report
// the same failure again.
TEST_F(CommunicatorTest, Http401BringsBackTheLoginWithTheServersWordsAndNothingElse) {
    comm.sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", "Loading ...", false, true, true);
    fakes.http.last().fail(401, "<error title=\"Signed out\">Please sign in again.</error>");
    EXPECT_EQ(fakes.alerts.loginWindows, 1);
    EXPECT_TRUE(fakes.coordinator.emotions.isEmpty());
    EXPECT_TRUE(delegate.failures.isEmpty());
    // Why the sign-in panel came back.
    const QList<DialogRequest> shown = fakes.coordinator.visibleDialogs();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Signed out"));
    EXPECT_EQ(shown[0].message, QStringLiteral("Please sign in again."));
    EXPECT_EQ(shown[0].spokenSentence, QStringLiteral("Please sign in again."));
    EXPECT_EQ(shown[0].buttonTitles, QStringList{"OK"});
    // The dialog with the server's words holds nothing; the hold of the loading message has been
    // released.
    EXPECT_EQ(fakes.coordinator.holds, 0);
    EXPECT_EQ(comm.fetchCount(), 0);
}

// On a failure the request layer compares the session the request was sent with to the present
// one. If they differ, the failure belongs to someone who is gone, and neither dialog, login
// window nor delegate may hear of it.
TEST_F(CommunicatorTest, AFailureAfterItsUserSignedOutIsOnlyLogged) {
    test::LogCapture logs;
    // Two requests are needed, as a network failure and a 401 take different paths and both have
    // to be silenced.
    comm.sendRequest(&delegate, "/x", "PUT", {}, std::nullopt, "req", {}, true, true, true);
    comm.sendRequest(&delegate, "/y", "PUT", {}, std::nullopt, "req", {}, true, true, true);
    netsession::setUserForTesting(QString(), QString());
    fakes.http.at(0)->fail(1, {}, "Could not reach the server.");
    fakes.http.at(1)->fail(401, "<error title=\"Signed out\">Please sign in again.</error>");
    EXPECT_TRUE(delegate.failures.isEmpty());
    EXPECT_TRUE(fakes.coordinator.dialogs.isEmpty());
    EXPECT_EQ(fakes.alerts.loginWindows, 0);
    EXPECT_TRUE(logs.contains("signed out since"));
    // Another user signed in meanwhile: the same.
    netsession::setUserForTesting("a b", "S1");
    comm.sendRequest(&delegate, "/z", "GET", {}, std::nullopt, "req", {}, false, true, true);
    // Being signed in is not enough: user c with S2 is not the user a b with S1 who sent the
    // request.
    netsession::setUserForTesting("c", "S2");
    fakes.http.last().fail(500);
    EXPECT_TRUE(delegate.failures.isEmpty());
    // A request without the session is no one's: it is told as ever.
    comm.sendRequest(&delegate, "/c", "GET", {}, std::nullopt, "req", {}, true, false, true);
    // The request above was sent without credentials, so signing out does not make its failure
    // outdated.
    netsession::setUserForTesting(QString(), QString());
    fakes.http.last().fail(500);
    EXPECT_EQ(delegate.failures.size(), 1);
}

TEST_F(CommunicatorTest, OtherFailuresRaiseShameAndReachTheDelegate) {
    comm.sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", "Loading ...", false, true, true, QVariant("9"));
    fakes.http.last().fail(500, "<error type=\"1\" title=\"Server trouble\">Try later</error>");
    ASSERT_EQ(fakes.coordinator.emotions.size(), 1);
    EXPECT_EQ(fakes.coordinator.emotions[0].first, 10);
    EXPECT_DOUBLE_EQ(fakes.coordinator.emotions[0].second, 10.0);
    ASSERT_EQ(delegate.failures.size(), 1);
    // The code is the HTTP status, 500, and not the type 1 from the body. Title and message do
    // come from the body.
    EXPECT_EQ(delegate.failures[0].message.code(), 500);
    EXPECT_EQ(delegate.failures[0].message.title(), QStringLiteral("Server trouble"));
    EXPECT_EQ(delegate.failures[0].message.message(), QStringLiteral("Try later"));
    EXPECT_EQ(delegate.failures[0].userData.toString(), QStringLiteral("9"));
    EXPECT_EQ(delegate.failures[0].requestId, QStringLiteral("req"));
    EXPECT_TRUE(fakes.coordinator.visibleDialogs().isEmpty());  // loading message down, no error dialog
    EXPECT_EQ(fakes.alerts.loginWindows, 0);
}

// When failedWithError returns false, the request layer shows the failure itself, so that no
// failure goes unnoticed.
TEST_F(CommunicatorTest, UnhandledFailuresAreShownInTheSharedDialog) {
    delegate.handlesFailures = false;
    comm.sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", {}, false, true, true);
    // There is no body to take words from, so the client's own text becomes the message and the
    // title falls back to Error.
    fakes.http.last().fail(99, {}, "Could not reach the server.");
    ASSERT_EQ(fakes.coordinator.dialogs.size(), 1);
    const DialogRequest& d = fakes.coordinator.dialogs[0].request;
    EXPECT_EQ(d.title, QStringLiteral("Error"));
    EXPECT_EQ(d.message, QStringLiteral("Could not reach the server."));
    EXPECT_EQ(d.spokenSentence, QStringLiteral("Could not reach the server."));
    EXPECT_TRUE(d.speakable);
    EXPECT_TRUE(d.autoDismiss);
    EXPECT_EQ(d.buttonTitles, QStringList{"OK"});
    // Shame is raised whether or not the delegate handles the failure.
    EXPECT_EQ(fakes.coordinator.emotions.size(), 1);
}

TEST_F(CommunicatorTest, SelectiveStopKeepsTheExcludedItems) {
    // Three requests share one identifier and differ only in their user data, which is what the
    // exclusion list is compared with.
    for (const char* id : {"4", "5", "6"})
        comm.sendRequest(&delegate, "/i", "GET", {}, std::nullopt, "getTavrelItemByQueryPath", {}, false, true, true,
                         QVariant(QString(id)));
    comm.sendRequest(&delegate, "/l", "GET", {}, std::nullopt, "getTavrelItemsByQueryPath", {}, false, true, true,
                     QVariant("4"));
    // Stops 4 and 6, spares 5. The list request also has user data 4 but another identifier, so it
    // must go on.
    comm.stopAllFetchersForRequestId("getTavrelItemByQueryPath", {QVariant("5")});
    ASSERT_EQ(delegate.cancelled.size(), 2);
    // Reported in the order of sending, each with the user data the caller gave, so the delegate
    // knows which item was dropped.
    EXPECT_EQ(delegate.cancelled[0].second.toString(), QStringLiteral("4"));
    EXPECT_EQ(delegate.cancelled[1].second.toString(), QStringLiteral("6"));
    EXPECT_EQ(delegate.cancelled[0].first, QStringLiteral("getTavrelItemByQueryPath"));
    EXPECT_TRUE(fakes.http.at(0)->stoppedByCaller);
    EXPECT_FALSE(fakes.http.at(1)->wasStopped());
    EXPECT_TRUE(fakes.http.at(2)->stoppedByCaller);
    EXPECT_FALSE(fakes.http.at(3)->wasStopped());  // another identifier
    EXPECT_EQ(comm.fetchCount("getTavrelItemByQueryPath"), 1);
    // The kept one still answers.
    fakes.http.at(1)->succeedXml("<Tavrel/>");
    ASSERT_EQ(delegate.replies.size(), 1);
    EXPECT_EQ(delegate.replies[0].userData.toString(), QStringLiteral("5"));
}

// Unlike the selective stop, this one makes no cancel callbacks. The hold on listening still has
// to be released, since no reply will come to do it.
TEST_F(CommunicatorTest, StopAllTellsNobodyButTakesTheLoadingMessageDown) {
    comm.sendRequest(&delegate, "/l", "GET", {}, std::nullopt, "list", "Loading ...", false, true, true);
    comm.sendRequest(&delegate, "/i", "GET", {}, std::nullopt, "item", {}, false, true, true, QVariant("1"));
    EXPECT_EQ(fakes.coordinator.holds, 1);
    comm.stopAllFetchers();
    EXPECT_EQ(fakes.coordinator.holds, 0);
    EXPECT_TRUE(fakes.coordinator.visibleDialogs().isEmpty());
    // Called without an identifier, fetchCount adds up the requests of all of them.
    EXPECT_EQ(comm.fetchCount(), 0);
    EXPECT_TRUE(delegate.cancelled.isEmpty());
    EXPECT_TRUE(delegate.replies.isEmpty());
    EXPECT_TRUE(fakes.http.at(0)->stoppedByCaller);
    EXPECT_TRUE(fakes.http.at(1)->stoppedByCaller);
}

TEST_F(CommunicatorTest, ReplyWaitsWhileAnAdvertisementPlaysAtMostFourSteps) {
    // With -1 the fake advertisement never ends, so only the limit of four questions lets the
    // reply through.
    fakes.ads.playingFor = -1;
    sendAndAnswer("<Tavrel/>");
    EXPECT_EQ(fakes.ads.asked, 4);
    EXPECT_EQ(delegate.replies.size(), 1);

    fakes.ads.asked = 0;
    fakes.ads.playingFor = 2;
    sendAndAnswer("<Tavrel/>");
    // Asked three times: playing, playing, over. The reply then goes on without using the fourth
    // step.
    EXPECT_EQ(fakes.ads.asked, 3);
    EXPECT_EQ(delegate.replies.size(), 2);
}

// The wait lets other events run, so the request can be stopped in the middle of it. After the
// wait the request layer must check that the request still exists before it calls anyone.
TEST_F(CommunicatorTest, RequestStoppedDuringTheAdvertisementWaitIsDropped) {
    fakes.ads.playingFor = -1;
    comm.sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", "Loading ...", false, true, true);
    auto fetch = fakes.http.fetches.back();
    // Has to be set up before the answer is given: it fires from the event loop that runs during
    // the wait inside succeedXml.
    QTimer::singleShot(0, [&] { comm.stopAllFetchers(); });
    fetch->succeedXml("<Tavrel/>");
    EXPECT_TRUE(delegate.replies.isEmpty());
    EXPECT_EQ(fakes.coordinator.holds, 0);
}

// Covers a failure and a reply with a new token, both of which write to the log, and then the
// description used for log lines.
TEST_F(CommunicatorTest, NeverLogsTokenSessionIdOrTheirUrls) {
    netsession::setUserForTesting("u", "SESS-abc");
    netsession::setActiveToken("TOKEN-xyz");
    test::LogCapture capture;
    // Sends the failure down the longer path, where the request layer has to show it itself.
    delegate.handlesFailures = false;
    comm.sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", {}, false, true, true);
    fakes.http.last().fail(500, "<error title=\"t\">m</error>");
    sendAndAnswer("<Tavrel version_rule=\"minor\" active_token=\"TOKEN-new\"/>");
    // Without any lines the loop below would check nothing and still succeed.
    EXPECT_FALSE(capture.lines().isEmpty());
    for (const QString& line : capture.lines()) {
        EXPECT_FALSE(line.contains("SESS-abc")) << line.toStdString();
        // The shared beginning finds both the token that was sent, TOKEN-xyz, and the one
        // received, TOKEN-new.
        EXPECT_FALSE(line.contains("TOKEN-")) << line.toStdString();
        EXPECT_FALSE(line.contains("sessionId=")) << line.toStdString();
    }
    const QString described = Communicator::describeForLog(fakes.http.last().request());
    EXPECT_FALSE(described.contains("SESS-abc"));
    EXPECT_FALSE(described.contains("TOKEN-"));
}

TEST_F(CommunicatorTest, GoingAwayStopsItsRequests) {
    auto owned = std::make_unique<Communicator>();
    owned->sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", {}, false, true, true);
    // Keeps the fetch alive beyond its Communicator, so that it can still be answered afterwards.
    auto fetch = fakes.http.fetches.back();
    owned.reset();
    EXPECT_TRUE(fetch->stoppedByCaller);
    fetch->succeedXml("<Tavrel/>");  // too late: nobody is called
    EXPECT_TRUE(delegate.replies.isEmpty());
}

// A detached request layer has no owner. It keeps itself alive while its request is open and is
// released once the reply has been delivered, which is how the acceptance of terms is sent.
TEST_F(CommunicatorTest, DetachedRequestLayerLivesUntilItsReply) {
    // Only watches; a shared pointer here would itself keep the object alive and hide the result.
    std::weak_ptr<Communicator> weak;
    {
        auto detached = Communicator::createDetached();
        weak = detached;
        detached->sendRequest(&delegate, "/x", "GET", {}, std::nullopt, "req", {}, false, false, true);
    }
    EXPECT_FALSE(weak.expired());
    fakes.http.last().succeedXml("<Tavrel/>");
    // Gone as soon as the answer has been handled, with no event loop in between.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(delegate.replies.size(), 1);
}
