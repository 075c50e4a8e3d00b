// The real request layer, engine and resource fetcher against the sample
// server on 127.0.0.1, over HTTP and over HTTPS trusting the test CA.
#include <gtest/gtest.h>

#include <QImage>
#include <QUrl>
#include <QUrlQuery>

#include "../NetTestSupport.h"
#include "../RecordingModel.h"
#include "SampleServer.h"
#include "core/Settings.h"
#include "data/net/NetFakes.h"
#include "data/net/QtHttpClient.h"
#include "data/net/RequestUrl.h"
#include "data/net/ResourceHandler.h"
#include "data/net/TavrelEngine.h"
#include "data/records/Skill.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"

using namespace tavrel;
using test::RecordingModel;
using test::waitFor;

namespace {

// Sees every request and reply body that passes through the real client.
class TapClient : public HttpClient {
public:
    // Keeps a reference only, so the wrapped client has to outlive the tap.
    explicit TapClient(HttpClient& inner) : inner_(inner) {}

    // Plays both sides of a fetch: to the caller it is the fetch, to the wrapped client's fetch it
    // is the delegate. Start and stop go inwards, results come back outwards.
    class Fetch : public HttpFetch, public HttpFetchDelegate {
    public:
        Fetch(TapClient& tap, const HttpRequest& r) : HttpFetch(r), tap_(tap), inner_(tap.inner_.createFetch(r)) {}
        void doStart() override { inner_->start(this); }
        void doStop() override { inner_->stop(); }
        void onSuccess(HttpFetch& f, const QByteArray& body) override {
            // Recorded before the result is passed on, so whoever reacts to the reply already
            // finds its body in replies.
            tap_.replies.append(body);
            finishWithSuccess(f.responseHeaders(), body);
        }
        void onError(HttpFetch& f, const HttpError& e) override {
            // Bodies of failed requests land in the same list, so replies.last() may be an error
            // text.
            tap_.replies.append(e.data);
            finishWithError(f.responseHeaders(), e);
        }

    private:
        TapClient& tap_;
        std::shared_ptr<HttpFetch> inner_;
    };

    std::shared_ptr<HttpFetch> createFetch(const HttpRequest& r) override {
        // Noted at creation, not at start, so a fetch that is never started counts as well.
        requests.append(r);
        return std::make_shared<Fetch>(*this, r);
    }

    QList<HttpRequest> requests;
    QList<QByteArray> replies;

private:
    HttpClient& inner_;
};

// Builds the sign-in document. Both values go into the XML as they are, so they must not hold
// quotes, ampersands or angle brackets. The two-argument arg() fills both places in one pass, so a
// %2 inside the user name would not be replaced again.
QByteArray loginBody(const QString& user, const QString& password) {
    return QStringLiteral("<Tavrel><tavrelItems><tavrelItem><attribute label=\"userName\" value=\"%1\"/>"
                          "<attribute label=\"password\" value=\"%2\"/></tavrelItem></tavrelItems></Tavrel>")
        .arg(user, password)
        .toUtf8();
}

// Runs each test twice against a server of its own. The parameter is true for HTTPS and false for
// plain HTTP, where the deployment setting also has to allow credentials in clear.
class LoopbackTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Cache and session are reached through static calls and would outlast the fixture, so
        // they are reset here and again in TearDown; otherwise one run's sign-in could reach the
        // next.
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        ASSERT_TRUE(server.isValid()) << server.errorString().toStdString();
        // Port 0 lets the system pick free ports. The settings below read the real ones back, so
        // listening has to come first.
        ASSERT_TRUE(server.listen(0, 0));
        auto& s = DeploymentSettings::instance();
        s.setOverride("server/host", "127.0.0.1");
        s.setOverride("server/httpPort", server.httpPort());
        s.setOverride("server/httpsPort", server.httpsPort());
        s.setOverride("tls/caFile", sample::SampleServer::defaultTlsDir() + "/ca.pem");
        // The plain run is a deployment whose server has no HTTPS.
        s.setOverride("server/allowPlainHttpAuth", !GetParam());
        // ResourceHandler is given no client by the test, so the shared one must be the tap for
        // its requests to be counted.
        HttpClient::setShared(&tap);
    }
    void TearDown() override {
        // Taken back before the members go, since the shared pointer refers to the tap inside this
        // fixture.
        HttpClient::setShared(nullptr);
        DeploymentSettings::instance().clearOverrides();
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
    }

    bool secure() const { return GetParam(); }

    void signIn() {
        RecordingModel users(EngineModel::Kind::Plain);
        engine.loginUserByQueryPath(requesturl::joinPath({"users", "demo", "sessions", "dummy"}), {},
                                    loginBody("demo", "tavrel-demo"), QVariantList{"tavrel-demo", "false"}, &users);
        // The engine got a pointer to the local users model, so the helper stays here until the
        // reply has reached it.
        ASSERT_TRUE(waitFor([&] { return bool(users.user); }));
        ASSERT_EQ(TavrelSession::getUsername(), QStringLiteral("demo"));
    }

    // Sends one request and waits until the model saw `call` (a prefix).
    bool waitForCall(RecordingModel& m, const QString& call) {
        // Matches by prefix, which lets a caller leave out the values: setTotalItems finds
        // setTotalItems:48. The other side of this is that setItem:1 also matches setItem:12. Old
        // entries count too, so clear calls before waiting for the same call again.
        return waitFor([&] {
            for (const QString& c : m.calls)
                if (c.startsWith(call)) return true;
            return false;
        });
    }

    test::TempFolders folders{true};
    fakes::InstalledFakes fakes;  // hooks only; the HTTP client is the real one below
    // The order of these members matters: each holds a reference or pointer to an earlier one, the
    // tap to qt and the engine to the tap. Destruction runs backwards, so the engine goes first
    // and the clients after it.
    QtHttpClient qt;
    TapClient tap{qt};
    sample::SampleServer server;
    TavrelEngine engine{&tap};
};

}  // namespace

TEST_P(LoopbackTest, SignsInAndWorksWithSkillsItemsCommentsAndResources) {
    signIn();
    // A failed ASSERT inside signIn leaves only that helper; this check is what ends the test when
    // no token was stored.
    ASSERT_FALSE(TavrelSession::attribute<QString>(TavrelSession::kActiveToken).isEmpty());

    // Skills, twice: the second time the server leaves the structures out and
    // they come from the structure cache.
    RecordingModel skills(EngineModel::Kind::Skill, secure());
    engine.getTavrelSkillsForModel(&skills);
    ASSERT_TRUE(waitForCall(skills, "setTavrelItemsEx"));
    ASSERT_GE(skills.items->count(), 3);
    const qsizetype skillCount = skills.items->count();
    EXPECT_TRUE(tap.replies.last().contains("<structure>"));
    // Without this the next wait would return at once on the first round's entry, and the checks
    // below would look at the old reply.
    skills.calls.clear();
    engine.getTavrelSkillsForModel(&skills);
    ASSERT_TRUE(waitForCall(skills, "setTavrelItemsEx"));
    // With %2C read as a comma, the parameter starts 1,1.3, and it is what lets the server know
    // which structures it can leave out.
    EXPECT_TRUE(tap.requests.last().url.contains("preferences=1%2C1.3%2C")) << tap.requests.last().url.toStdString();
    EXPECT_FALSE(tap.replies.last().contains("<structure>"));
    ASSERT_EQ(skills.items->count(), skillCount);
    for (const TavrelItemPtr& item : *skills.items) {
        auto skill = std::dynamic_pointer_cast<Skill>(item);
        ASSERT_TRUE(skill);
        // The second reply held no structures, so models can only be filled here if the cached
        // ones were joined to the skills.
        EXPECT_FALSE(skill->models().isEmpty()) << skill->itemID().toStdString();
    }

    // A list of 48 headlines, page by page.
    const QString itemsPath =
        requesturl::joinPath({"users", "###USER_NAME###", "skills", "1", "sources", "201", "items"});
    RecordingModel items(EngineModel::Kind::Item, secure());
    items.identifierId = "article_key";
    // The user name placeholder stays in the path; the request layer puts the signed-in name there
    // when it sends. The last argument is false for a first page and true for a following one,
    // which decides between setTavrelItemsEx and addMoreItems.
    engine.getTavrelItemsByQueryPath(itemsPath, {{"offset", "0"}, {"search_query", ""}}, &items, false);
    ASSERT_TRUE(waitForCall(items, "setTavrelItemsEx"));
    ASSERT_GE(items.total, 45);
    // The model's connection type alone picks the scheme here, because the plain run allows
    // credentials over HTTP.
    EXPECT_TRUE(tap.requests.last().url.startsWith(secure() ? "https://" : "http://"));
    int pages = 1;
    // Goes on until the list holds as many items as the server announced. The limit of 20 pages
    // keeps a wrong total from looping for ever.
    while (items.items->count() < items.total && pages < 20) {
        const qsizetype before = items.items->count();
        items.calls.clear();
        // The next page is asked for by the id of the last item held plus the number of items
        // held: with 20 items in the list, the offset is 20.
        engine.getTavrelItemsByQueryPath(itemsPath + "/" + items.items->lastObject()->itemID(),
                                         {{"offset", QString::number(before)}, {"search_query", ""}}, &items, true);
        ASSERT_TRUE(waitForCall(items, "addMoreItems"));
        // A page that brings nothing new ends the test here instead of being requested again and
        // again.
        ASSERT_GT(items.items->count(), before);
        ++pages;
    }
    EXPECT_EQ(items.items->count(), items.total);
    EXPECT_GT(pages, 1);
    QSet<QString> ids;
    for (const TavrelItemPtr& i : *items.items) ids.insert(i->itemID());
    // A set drops repeated ids, so equal sizes show that no item came on two pages.
    EXPECT_EQ(ids.size(), items.total);

    // One item in full, then a custom action and a share on it.
    const TavrelItemPtr first = items.items->objectAtIndex(0);
    const QString id = first->itemID();
    const QString itemPath = itemsPath + "/" + id;
    // A flat list of names and values, each followed by a comma. The trailing comma is needed, as
    // the comment requests below append further pairs directly to this text.
    const QString info = "identifier," + first->valueText("article_key") + ",";
    engine.getTavrelItemByQueryPath(itemPath, id, {{"item_info", info}}, &items);
    ASSERT_TRUE(waitForCall(items, "setItem:" + id));
    EXPECT_FALSE(items.lastItem->valueText("title").isEmpty());

    engine.executeCustomActionByQueryPath(itemPath, {{"action", "mark_favourite"}, {"item_info", info}}, std::nullopt,
                                          id, &items);
    ASSERT_TRUE(waitForCall(items, "changeItemForID:" + id));
    // changeItemForID does not touch the model's list, so the new status is read from lastItem.
    EXPECT_EQ(items.lastItem->valueText("status"), QStringLiteral("Favourite"));
    // Asks the server itself, so the action is known to have arrived and not just to have been
    // shown in the client.
    EXPECT_TRUE(server.customActions().contains(id + ":mark_favourite"));

    // A share: refused while the user has not linked Facebook (the server's
    // word, never a success), posted once the network's token is stored.
    auto dialogTitled = [&](const QString& title) {
        // Looks through the visible dialogs on each poll, because the share's result is told in a
        // dialog and not by a call on the model.
        return waitFor([&] {
            for (const auto& d : fakes.coordinator.visibleDialogs())
                if (d.title == title) return true;
            return false;
        });
    };
    engine.shareTavrelItemByQueryPath(itemPath, {{"action", "share"}, {"item_info", info}}, id, &items);
    ASSERT_TRUE(dialogTitled("Not shared"));
    for (const auto& d : fakes.coordinator.visibleDialogs()) EXPECT_NE(d.title, QLatin1String("Share Succeeded"));
    // The refusal's own shame; from here on nothing may go wrong.
    fakes.coordinator.emotions.clear();
    // This request is handed straight to the server object, without a network, in place of the
    // browser window in which a user would link the account.
    sample::SampleRequest authorize;
    authorize.method = "GET";
    authorize.path = "/social/oauth/authorize";
    authorize.query = QUrlQuery("client_id=tavrel-app&response_type=token&redirect_uri=http://127.0.0.1/back");
    QString token;
    // With response_type=token the token comes back in the redirect address behind the # sign, so
    // the fragment is parsed as a query, not the query itself.
    for (const auto& [name, value] : server.handle(authorize).headers)
        if (name == "Location") token = QUrlQuery(QUrl::fromEncoded(value).fragment()).queryItemValue("access_token");
    ASSERT_FALSE(token.isEmpty());
    engine.storeServiceInfo("facebook", {{"info_type", "ACCESS_TOKEN"}, {"info_value", token}});
    // No model is passed to storeServiceInfo, so nothing reports its end; the wait polls the
    // server's stored data instead. Sharing earlier could be refused again.
    ASSERT_TRUE(waitFor([&] { return server.userServiceData("demo", "facebook", "ACCESS_TOKEN") == token; }));
    engine.shareTavrelItemByQueryPath(itemPath, {{"action", "share"}, {"item_info", info}}, id, &items);
    ASSERT_TRUE(dialogTitled("Share Succeeded"));
    // Exactly one post also shows that the refused share above left nothing behind.
    EXPECT_EQ(server.socialPosts().size(), 1);

    // Comments: add one, then read them.
    RecordingModel comments(EngineModel::Kind::Plain, secure());
    const QString commentsPath = itemPath + "/details";
    // The comment travels inside item_info, with its text in parentheses. The reply is a list
    // again, so the same call on the model marks the end.
    engine.getTavrelItemsByQueryPath(commentsPath, {{"item_info", info + "action,add_comments,message,(Well told),"}},
                                     &comments, false);
    ASSERT_TRUE(waitForCall(comments, "setTavrelItemsEx"));
    comments.calls.clear();
    engine.getTavrelItemsByQueryPath(commentsPath, {{"item_info", info + "action,view_comments,"}}, &comments, false);
    ASSERT_TRUE(waitForCall(comments, "setTavrelItemsEx"));
    ASSERT_GE(comments.items->count(), 1);
    // The new comment is the last one, and the parentheses around it in the request are gone.
    EXPECT_EQ(comments.items->lastObject()->valueText("comment_body"), QStringLiteral("Well told"));

    // Delete the item: the total goes down by one.
    const int total = items.total;
    engine.deleteTavrelItemByQueryPath(itemPath, {{"item_info", info}}, id, &items);
    ASSERT_TRUE(waitForCall(items, "removeItemForID:" + id));
    // RecordingModel::removeItemForID does not change total, so the lower number must have come
    // through setTotalItems, and no later than the removal waited for above.
    EXPECT_EQ(items.total, total - 1);
    EXPECT_EQ(items.items->indexForID(id), TavrelIndexedDictionary::kNotFound);

    // A resource twice: the second time from the cache, without a request.
    QList<QImage> icons;
    ResourceComponent icon;
    // The callback writes to a local list by reference, so the test must not end while a fetch is
    // still open.
    icon.setImage = [&](const QImage& i) { icons.append(i); };
    ResourceHandler::fetchResourceByPath("/icons/news.png", "image", icon);
    ASSERT_TRUE(waitFor([&] { return !icons.isEmpty(); }));
    EXPECT_FALSE(icons[0].isNull());
    const qsizetype requestsBefore = tap.requests.size();
    ResourceHandler::fetchResourceByPath("/icons/news.png", "image", icon);
    // There is no wait here on purpose: a cached image has to be delivered before
    // fetchResourceByPath returns.
    ASSERT_EQ(icons.size(), 2);
    EXPECT_EQ(tap.requests.size(), requestsBefore);
    EXPECT_EQ(icons[1].size(), icons[0].size());

    // A help text.
    QString help;
    ResourceComponent helpView;
    helpView.setText = [&](const QString& t) { help = t; };
    ResourceHandler::fetchResourceByPath("/modules/news/help.txt", "text", helpView);
    ASSERT_TRUE(waitFor([&] { return !help.isEmpty(); }));

    // Nothing went wrong on the way.
    EXPECT_EQ(fakes.alerts.loginWindows, 0);
    // Other emotions are let through; only shame, which the request layer raises for failures,
    // counts against the run.
    EXPECT_TRUE(fakes.coordinator.emotions.isEmpty() ||
                std::all_of(fakes.coordinator.emotions.begin(), fakes.coordinator.emotions.end(),
                            [](const auto& e) { return e.first != emotion::kShame; }));
}

TEST_P(LoopbackTest, WrongPasswordIsAReadableFailureAndMissingTokenBringsBackTheLogin) {
    RecordingModel users(EngineModel::Kind::Plain);
    engine.loginUserByQueryPath(requesturl::joinPath({"users", "demo", "sessions", "dummy"}), {},
                                loginBody("demo", "wrong"), QVariantList{"wrong", "false"}, &users);
    // The failure is told in a dialog, so that is what to wait for; the users model gets no user.
    ASSERT_TRUE(waitFor([&] { return !fakes.coordinator.dialogs.isEmpty(); }));
    EXPECT_EQ(fakes.coordinator.dialogs.last().request.title, QStringLiteral("Login failed"));
    EXPECT_FALSE(users.user);

    // Signed out, an authenticated request is refused with 401.
    RecordingModel skills(EngineModel::Kind::Skill, secure());
    engine.getTavrelSkillsForModel(&skills);
    // Nobody has signed in in this test, so the request carries no valid session and the 401 must
    // open exactly one login window.
    ASSERT_TRUE(waitFor([&] { return fakes.alerts.loginWindows == 1; }));
    // Still null, as no list, not even an empty one, was handed over.
    EXPECT_FALSE(skills.items);
}

TEST_P(LoopbackTest, ServerOutsideTheTrustedCasIsRefused) {
    // Signing in always goes over HTTPS; one run is enough.
    if (!secure()) GTEST_SKIP();
    // A client that trusts only the system's CAs: the test server's
    // certificate must not pass.
    DeploymentSettings::instance().setOverride("tls/caFile", QString());
    QtHttpClient untrusting;
    // Uses the second client directly, past the tap and the fixture's engine.
    TavrelEngine other(&untrusting);
    RecordingModel users(EngineModel::Kind::Plain);
    other.loginUserByQueryPath(requesturl::joinPath({"users", "demo", "sessions", "dummy"}), {},
                               loginBody("demo", "tavrel-demo"), QVariantList{"tavrel-demo", "false"}, &users);
    ASSERT_TRUE(waitFor([&] { return !fakes.coordinator.dialogs.isEmpty(); }));
    // A refused handshake must leave neither a user in the model nor a name in the session.
    EXPECT_FALSE(users.user);
    EXPECT_TRUE(TavrelSession::getUsername().isEmpty());
    EXPECT_EQ(fakes.coordinator.dialogs.last().request.title, QStringLiteral("Error"));
    // In plain words, not the TLS library's.
    EXPECT_TRUE(fakes.coordinator.dialogs.last().request.message.contains("secure connection could not be set up"))
        << fakes.coordinator.dialogs.last().request.message.toStdString();
}

// The parameter becomes the end of the test name, so a failure reads as .../http or .../https.
INSTANTIATE_TEST_SUITE_P(Schemes, LoopbackTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "https" : "http"; });
