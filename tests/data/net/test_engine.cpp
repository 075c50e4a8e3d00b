/*
 * Drives TavrelEngine against fake HTTP and coordinator objects, so requests, replies and dialogs
 * can be checked without a server. The usual path is to call the engine with a RecordingModel,
 * inspect the request that the fake client caught, answer it through last(), and then look at the
 * model's recorded calls, its items, the dialogs or the posted notifications. Replies are built as
 * XML text by small helpers. The session, cache, settings and notification center are shared by
 * the whole process, so the fixture resets them around each test. An engine call must come before
 * last(), because last() refers to the newest request.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "RecordingModel.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/net/NetFakes.h"
#include "data/net/SessionBridge.h"
#include "data/net/TavrelEngine.h"
#include "data/records/Skill.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"

using namespace tavrel;
using test::RecordingModel;

namespace {

// The extra text goes raw into the start tag right after the id, so it has to begin with a space.
// Nothing is escaped, so callers must pass text that is already valid XML. The three-argument
// arg() fills the places in one pass, so a percent sign in a title isn't expanded again.
QByteArray itemXml(const QString& id, const QString& title, const QString& extra = {}) {
    return QStringLiteral("<tavrelItem id=\"%1\"%3><attribute refID=\"title\"><value>%2</value></attribute></tavrelItem>")
        .arg(id, title, extra)
        .toUtf8();
}

// Wraps finished item elements in the envelope that the list, item and save tests use for their
// replies. The attributes land directly behind the tag name, which is why callers write them with
// a leading space, as in " totalItems=\"45\"". With no items it gives an empty but well-formed
// list.
QByteArray listXml(const QList<QByteArray>& items, const QString& listAttributes = {}) {
    QByteArray x = "<Tavrel><tavrelItems" + listAttributes.toUtf8() + ">";
    for (const auto& i : items) x += i;
    return x + "</tavrelItems></Tavrel>";
}

// Builds one skill as the server would list it. Leaving the structure out matters: the engine then
// has to find the skill's models in its cache, and a skill it has not cached is dropped from the
// list.
QByteArray skillXml(const QString& id, const QString& version, bool hidden, bool withStructure,
                    const QString& name = QStringLiteral("Skill")) {
    QString x = QStringLiteral("<tavrelItem id=\"%1\" version=\"%2\">"
                               "<attribute refID=\"name\"><value>%4</value></attribute>"
                               "<attribute refID=\"hidden\"><value>%3</value></attribute>")
                    .arg(id, version, hidden ? "true" : "false", name);
    // The structure holds a single model whose id derives from the skill's, so skill 3 gets model
    // m3. That is enough for models() to be non-empty, which is how the tests tell that a
    // structure is there.
    if (withStructure)
        x += QStringLiteral("<structure><tavrelModels><tavrelModel type=\"ItemModel\" id=\"m%1\">"
                            "<attribute id=\"title\" label=\"Title\" type=\"Text\" identifier=\"true\"/>"
                            "</tavrelModel></tavrelModels></structure>")
                 .arg(id);
    return (x + QStringLiteral("</tavrelItem>")).toUtf8();
}

// The members are built before SetUp runs and destroyed after TearDown, in reverse order of
// declaration. The engine is declared last, so it goes first, while the model and the fakes it
// works with still exist. Keep that order when adding members.
class EngineTest : public ::testing::Test {
protected:
    // Cache and session are reset first and the test user and token set afterwards, so the reset
    // cannot take them away again. Resetting here as well as in TearDown keeps a test independent
    // of whatever ran earlier in the same process.
    void SetUp() override {
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        auto& s = DeploymentSettings::instance();
        // Host and ports reappear in the expected addresses: srv.test with 8443 for HTTPS and 8080
        // for HTTP. The two ports differ so that a request sent over the wrong scheme shows up in
        // the URL.
        s.setOverride("server/host", "srv.test");
        s.setOverride("server/httpPort", 8080);
        s.setOverride("server/httpsPort", 8443);
        netsession::setUserForTesting("demo", "S1");
        netsession::setActiveToken("TOK");
    }
    // Tests register observers under this pointer with lambdas that capture their local variables
    // by reference. Those locals are already gone here, while the default notification center
    // lives on, so the observers must be removed before anything later can post to them.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        DeploymentSettings::instance().clearOverrides();
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
    }
    // Gives the newest request by reference, so call it again after each engine call instead of
    // keeping an older result.
    fakes::FakeHttpClient::Fetch& last() { return fakes.http.last(); }

    test::TempFolders folders{true};
    fakes::InstalledFakes fakes;
    RecordingModel model;
    TavrelEngine engine;
};

// One row of the table: the engine call to make and what the resulting request must look like. An
// empty loading text means that no dialog may appear, and userData is the value expected to travel
// with the request for use when the reply arrives.
struct OperationCase {
    const char* name;
    std::function<void(TavrelEngine&, EngineModel*)> call;
    QString method;
    QString requestId;
    QString loading;
    bool secureWithModel;  // follows the model's connection type
    bool secure;           // when not following the model
    bool authenticated;
    QVariant userData;
};

}  // namespace

// Runs the whole table twice, once with a plain and once with a secure model, and checks requests
// only; no reply is given. A new engine operation needs a row here. The request identifier is part
// of the contract, since replies are told apart and pending requests are cancelled by it.
TEST_F(EngineTest, EveryOperationSendsItsMethodIdentifierMessageAndFlags) {
    const QString p = "/users/###USER_NAME###/skills/1/sources/2/items/9";
    // For operations on a single item the user data is the item's id, which later lets a failure
    // or a cancellation name that item. List requests carry none, and user operations carry the
    // info value handed in by the caller.
    const QList<OperationCase> cases = {
        {"list", [&](TavrelEngine& e, EngineModel* m) { e.getTavrelItemsByQueryPath(p, {}, m, false); }, "GET",
         "getTavrelItemsByQueryPath", "Loading ...", true, false, true, {}},
        {"next page", [&](TavrelEngine& e, EngineModel* m) { e.getTavrelItemsByQueryPath(p, {}, m, true); }, "GET",
         "getMoreTavrelItemsByQueryPath", "Loading ...", true, false, true, {}},
        {"item", [&](TavrelEngine& e, EngineModel* m) { e.getTavrelItemByQueryPath(p, "9", {}, m); }, "GET",
         "getTavrelItemByQueryPath", "", true, false, true, "9"},
        {"custom action",
         [&](TavrelEngine& e, EngineModel* m) { e.executeCustomActionByQueryPath(p, {}, QByteArray("<b/>"), "9", m); },
         "PUT", "executeCustomActionByQueryPath", "Executing ...", true, false, true, "9"},
        {"share", [&](TavrelEngine& e, EngineModel* m) { e.shareTavrelItemByQueryPath(p, {}, "9", m); }, "PUT",
         "shareTavrelItemByQueryPath", "Sharing ...", true, false, true, "9"},
        {"delete", [&](TavrelEngine& e, EngineModel* m) { e.deleteTavrelItemByQueryPath(p, {}, "9", m); }, "DELETE",
         "deleteTavrelItemByQueryPath", "Loading ...", true, false, true, "9"},
        {"save", [&](TavrelEngine& e, EngineModel* m) { e.saveTavrelItemByQueryPath(p, {}, QByteArray("<b/>"), "-1", m); },
         "POST", "saveTavrelItemByQueryPath", "Loading ...", true, false, true, "-1"},
        {"update",
         [&](TavrelEngine& e, EngineModel* m) { e.updateTavrelItemByQueryPath(p, {}, QByteArray("<b/>"), "9", m); },
         "PUT", "updateTavrelItemByQueryPath", "Loading ...", true, false, true, "9"},
        {"captcha", [&](TavrelEngine& e, EngineModel*) { e.getCaptchaImageByQueryPath("/captcha"); }, "GET",
         "GET_CAPTCHA", "Getting Captcha", false, true, false, {}},
        {"reset password",
         [&](TavrelEngine& e, EngineModel* m) { e.resetPasswordUserByQueryPath("/users/x", {}, QByteArray("<b/>"), m); },
         "PUT", "ResetPassword", "Resetting Password ....", false, true, false, {}},
        {"register",
         [&](TavrelEngine& e, EngineModel* m) {
             // The list holds the password first and the silent login flag second. It must come
             // back unchanged under originalUserData, because the login test reads both values
             // from it once the reply has arrived.
             e.registerUserByQueryPath("/users/x", {}, QByteArray("<b/>"), QVariantList{"pw", "true"}, m);
         },
         "POST", "registerTavrelUser", "Registering new user..", false, true, false, QVariantList{"pw", "true"}},
        {"log in",
         [&](TavrelEngine& e, EngineModel* m) {
             e.loginUserByQueryPath("/users/x/sessions/dummy", {}, QByteArray("<b/>"), QVariantList{"pw", "false"}, m);
         },
         "POST", "loginTavrelUser", "", false, true, false, QVariantList{"pw", "false"}},
        {"validate",
         [&](TavrelEngine& e, EngineModel* m) {
             // No body is sent with a validation. The map is the caller's own context and is
             // handed back to the model when the server accepts the session.
             e.validateUserSessionByQueryPath("/users/x/sessions/S1", {}, std::nullopt, QVariantMap{{"k", "v"}}, m);
         },
         "GET", "validateTavrelUserSession", "Validate user session..", false, true, true, QVariantMap{{"k", "v"}}},
        {"update user",
         [&](TavrelEngine& e, EngineModel* m) {
             // The new password travels in the info map because the user reply does not contain
             // it; the engine needs it from here to fill in the user record.
             e.updateUserByQueryPath("/users/x", {}, QByteArray("<b/>"), QVariantMap{{"password", "pw"}}, m);
         },
         "PUT", "updateTavrelUser", "Updating user information..", false, true, true, QVariantMap{{"password", "pw"}}},
        {"service info", [&](TavrelEngine& e, EngineModel*) { e.storeServiceInfo("facebook", {}); }, "PUT",
         "storeServiceInfo", "", false, true, true, {}},
    };
    for (bool modelSecure : {false, true}) {
        RecordingModel m(EngineModel::Kind::Item, modelSecure);
        for (const OperationCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (modelSecure ? " (secure model)" : ""));
            // The coordinator keeps collecting dialogs across rows and passes, so a row can only
            // be judged by how much the count grew: by one with a loading text, by none without.
            const int dialogsBefore = fakes.coordinator.dialogs.size();
            c.call(engine, &m);
            const auto& f = last();
            const HttpRequest& r = f.request();
            EXPECT_EQ(r.method, c.method);
            EXPECT_EQ(f.userData.value("requestIdKey").toString(), c.requestId);
            // Whatever carries the session goes over HTTPS.
            const bool secure = (c.secureWithModel ? modelSecure : c.secure) || c.authenticated;
            EXPECT_TRUE(r.url.startsWith(secure ? "https://srv.test:8443/Pelmora/rest/" : "http://srv.test:8080/Pelmora/rest/"))
                << r.url.toStdString();
            // Comparing two booleans checks both directions: an authenticated request must carry
            // the session id, and an unauthenticated one must not. The next check does the same
            // for the token header. The trailing ampersand makes sure the id is exactly S1 and
            // that a further parameter follows.
            EXPECT_EQ(r.url.contains("sessionId=S1&"), c.authenticated);
            EXPECT_EQ(r.header("at") == "TOK", c.authenticated);
            EXPECT_EQ(f.userData.value("originalUserData"), c.userData);
            if (c.loading.isEmpty()) {
                EXPECT_EQ(fakes.coordinator.dialogs.size(), dialogsBefore);
            } else {
                // An ASSERT rather than an EXPECT, since the next line reads the last dialog and
                // needs one to exist.
                ASSERT_EQ(fakes.coordinator.dialogs.size(), dialogsBefore + 1);
                EXPECT_EQ(fakes.coordinator.dialogs.last().request.message, c.loading);
            }
        }
    }
    // Reset password never sends its data argument.
    engine.resetPasswordUserByQueryPath("/users/x", {{"reset_password", ""}}, QByteArray("<secret/>"), &model);
    EXPECT_FALSE(last().request().hasBody);
    EXPECT_TRUE(last().request().url.contains("?reset_password=&TZ="));
}

// No reply is given, so the emotion has to be raised when the save is sent, not when the server
// confirms it.
TEST_F(EngineTest, SavingRaisesJoy) {
    engine.saveTavrelItemByQueryPath("/s", {}, QByteArray("<b/>"), "-1", &model);
    ASSERT_EQ(fakes.coordinator.emotions.size(), 1);
    EXPECT_EQ(fakes.coordinator.emotions[0].first, 2);
    EXPECT_DOUBLE_EQ(fakes.coordinator.emotions[0].second, 20.0);
}

// The client tells the server which skill versions it already holds, so the server can leave their
// structures out. On the first request the cache is empty after SetUp and the preferences
// parameter is missing altogether, not sent empty.
TEST_F(EngineTest, SkillsRequestCarriesCachedVersions) {
    RecordingModel skills(EngineModel::Kind::Skill);
    engine.getTavrelSkillsForModel(&skills);
    EXPECT_TRUE(last().request().url.startsWith("https://srv.test:8443/Pelmora/rest/users/demo/skills?sessionId=S1&TZ="))
        << last().request().url.toStdString();
    EXPECT_FALSE(last().request().url.contains("preferences"));

    last().succeedXml(listXml({skillXml("3", "1.2", false, true), skillXml("7", "1.0", false, true)}));
    ASSERT_TRUE(skills.items);
    EXPECT_EQ(skills.items->count(), 2);
    engine.getTavrelSkillsForModel(&skills);
    // Ids and versions alternate in one comma-separated value, and the commas are percent-encoded.
    // Skills 3 at 1.2 and 7 at 1.0 give 3,1.2,7,1.0 and thus 3%2C1.2%2C7%2C1.0.
    EXPECT_TRUE(last().request().url.contains("&preferences=3%2C1.2%2C7%2C1.0&")) << last().request().url.toStdString();
}

// A first page replaces the list whatever the fresh attribute says. A next page appends unless the
// server marks it fresh, which means the old pages no longer fit and the list starts over.
TEST_F(EngineTest, ListRepliesReplaceOrAppend) {
    struct Case {
        const char* name;
        bool more;
        QString listAttributes;
        QString expectedCall;
        int totalAfter;
        int countAfter;
    };
    // The model begins with two items and a total of 7, and the reply brings two more. Appending
    // therefore gives 4 items and replacing gives 2. Where the reply has no totalItems the total
    // stays at 7; otherwise it takes the server's number, such as 45.
    const QList<Case> cases = {
        {"first page replaces", false, " totalItems=\"45\"", "setTavrelItemsEx", 45, 2},
        {"next page appends", true, " totalItems=\"45\" fresh=\"FALSE\"", "addMoreItems", 45, 4},
        {"next page without fresh appends", true, "", "addMoreItems", 7, 4},
        {"next page marked fresh replaces", true, " fresh=\"TRUE\" totalItems=\"2\"", "setTavrelItemsEx", 2, 2},
        {"first page marked fresh false still replaces", false, " fresh=\"FALSE\"", "setTavrelItemsEx", 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingModel m;
        m.total = 7;
        m.items = TavrelIndexedDictionary::arrayWithCapacity(2);
        m.items->addObject(Item::initWithXMLElement(XmlDocument::parse(itemXml("a", "A")).root()));
        m.items->addObject(Item::initWithXMLElement(XmlDocument::parse(itemXml("b", "B")).root()));
        engine.getTavrelItemsByQueryPath("/l", {}, &m, c.more);
        last().succeedXml(listXml({itemXml("1", "One"), itemXml("2", "Two")}, c.listAttributes));
        // The recorded calls are compared as whole entries, so the name must match exactly. On
        // failure the recorded calls are printed to show which path was taken.
        EXPECT_TRUE(m.calls.contains(c.expectedCall)) << m.calls.join(' ').toStdString();
        EXPECT_EQ(m.total, c.totalAfter);
        EXPECT_EQ(m.items->count(), c.countAfter);
    }
}

// The model's kind decides which record class is built from the same XML: Item, Source, or for a
// plain model neither of the two. The model's identifierId is passed on to the records too.
TEST_F(EngineTest, ListRecordsFollowTheModelKind) {
    struct Case {
        EngineModel::Kind kind;
        const char* name;
    };
    for (const Case& c : {Case{EngineModel::Kind::Item, "item"}, Case{EngineModel::Kind::Source, "source"},
                          Case{EngineModel::Kind::Plain, "plain"}}) {
        SCOPED_TRACE(c.name);
        RecordingModel m(c.kind);
        m.identifierId = "title";
        engine.getTavrelItemsByQueryPath("/l", {}, &m, false);
        // The id-less element is skipped and positions stay consecutive.
        last().succeedXml(listXml({itemXml("1", "One"), "<tavrelItem><attribute refID=\"title\"><value>x</value></attribute></tavrelItem>",
                                   itemXml("2", "Two")}));
        ASSERT_TRUE(m.items);
        ASSERT_EQ(m.items->count(), 2);
        // Three elements were sent and the middle one has no id. Item 2 must sit at index 1, not
        // 2, so positions have to be counted over the accepted records and not over the XML
        // elements.
        EXPECT_EQ(m.items->indexForID("2"), 1);
        const TavrelItemPtr first = m.items->objectAtIndex(0);
        EXPECT_EQ(first->identifier(), QStringLiteral("title"));
        EXPECT_EQ(first->valueText("title"), QStringLiteral("One"));
        EXPECT_EQ(dynamic_cast<Item*>(first.get()) != nullptr, c.kind == EngineModel::Kind::Item);
        EXPECT_EQ(dynamic_cast<Source*>(first.get()) != nullptr, c.kind == EngineModel::Kind::Source);
    }
}

// The transfer succeeds here and only the parsing fails, because the elements are never closed.
// The user gets the engine's own text, and the model is not given an empty list in place of the
// missing one.
TEST_F(EngineTest, UnreadableListShowsTheEngineMessage) {
    engine.getTavrelItemsByQueryPath("/l", {}, &model, false);
    last().succeedXml("<Tavrel><tavrelItems>");
    ASSERT_FALSE(fakes.coordinator.dialogs.isEmpty());
    EXPECT_EQ(fakes.coordinator.dialogs.last().request.message, QStringLiteral("Oops. failed to fetch list"));
    EXPECT_FALSE(model.items);
}

TEST_F(EngineTest, AFailedFirstPageIsToldToTheModelWhateverWentWrong) {
    // A web page that parses (a portal's or a proxy's page sent as the reply),
    // a truncated reply, a refusal, no server at all: the model learns that
    // its list failed and keeps what it had; a web page is no empty list.
    const QList<std::pair<const char*, std::function<void(fakes::FakeHttpClient::Fetch&)>>> cases{
        {"web page", [](auto& f) { f.succeedXml("<html><head><title>Sign in</title></head><body><p>Wi-Fi</p></body></html>"); }},
        {"truncated", [](auto& f) { f.succeedXml("<Tavrel><tavrelItems><tavrelItem id=\"1\">"); }},
        {"refused", [](auto& f) { f.fail(502, "<html><body><h1>502 Bad Gateway</h1></body></html>"); }},
        {"unreachable", [](auto& f) { f.fail(1, {}, QStringLiteral("Could not reach the server.")); }},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        RecordingModel m;
        // The coordinator is shared by the cases, so it is emptied for each one; otherwise the
        // single visible dialog counted below could belong to an earlier answer.
        fakes.coordinator.dialogs.clear();
        fakes.coordinator.hidden.clear();
        engine.getTavrelItemsByQueryPath("/l", {}, &m, false);
        answer(last());
        EXPECT_EQ(m.calls, QStringList{"listRequestFailed"});
        EXPECT_FALSE(m.items);
        // The list request also raised a loading dialog. Exactly one visible dialog means that the
        // loading one is gone and the error was shown once, not twice.
        ASSERT_EQ(fakes.coordinator.visibleDialogs().size(), 1);
        // Error pages often come as HTML, and their markup must not reach the user as message
        // text.
        EXPECT_FALSE(fakes.coordinator.visibleDialogs().last().message.contains("<")) << fakes.coordinator.visibleDialogs().last().message.toStdString();
    }
    // A next page that fails leaves the list as good as it was.
    RecordingModel m;
    engine.getTavrelItemsByQueryPath("/l", {}, &m, true);
    last().fail(500);
    EXPECT_FALSE(m.calls.contains("listRequestFailed"));
}

// A skill counts as new when it is hidden and its id has not been stored before. Ids are stored
// for visible skills as well, so skill 4 would not turn up as new if it were hidden later. When
// skill 3 comes a second time its id is known, and the mark is gone.
TEST_F(EngineTest, SkillsNewHiddenSkillsAreMarkedNewOnce) {
    RecordingModel skills(EngineModel::Kind::Skill);
    engine.getTavrelSkillsForModel(&skills);
    last().succeedXml(listXml({skillXml("3", "1.2", true, true), skillXml("4", "1.0", false, true)}));
    ASSERT_TRUE(skills.items);
    ASSERT_EQ(skills.items->count(), 2);
    auto hidden = std::dynamic_pointer_cast<Skill>(skills.items->objectForID("3"));
    auto shown = std::dynamic_pointer_cast<Skill>(skills.items->objectForID("4"));
    ASSERT_TRUE(hidden && shown);
    EXPECT_TRUE(hidden->isNew());
    EXPECT_FALSE(shown->isNew());
    EXPECT_TRUE(TavrelCache::isStoredSkillId(4));  // recorded though not marked

    engine.getTavrelSkillsForModel(&skills);
    last().succeedXml(listXml({skillXml("3", "1.2", true, false)}));
    auto again = std::dynamic_pointer_cast<Skill>(skills.items->objectForID("3"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isNew());
}

// The first reply fills the cache with skill 3. In the second, neither skill has a structure: 3 is
// completed from the cache, while 8 was never cached and is left out with a log line. One bad
// skill does not spoil the rest of the list.
TEST_F(EngineTest, SkillWithoutStructureComesFromTheCacheOrIsSkipped) {
    RecordingModel skills(EngineModel::Kind::Skill);
    engine.getTavrelSkillsForModel(&skills);
    last().succeedXml(listXml({skillXml("3", "1.2", false, true, "Old name")}));
    // The capture starts before the second request so that it covers the handling of that reply,
    // where skill 8 is logged.
    test::LogCapture capture;
    engine.getTavrelSkillsForModel(&skills);
    last().succeedXml(listXml({skillXml("3", "1.2", false, false, "New name"), skillXml("8", "1.0", false, false)}));
    ASSERT_TRUE(skills.items);
    ASSERT_EQ(skills.items->count(), 1);
    auto skill = std::dynamic_pointer_cast<Skill>(skills.items->objectAtIndex(0));
    ASSERT_TRUE(skill);
    EXPECT_EQ(skill->itemID(), QStringLiteral("3"));
    EXPECT_EQ(skill->valueText("name"), QStringLiteral("New name"));  // the list's values laid over the cached ones
    EXPECT_FALSE(skill->models().isEmpty());                          // the structure from the cache
    EXPECT_TRUE(capture.contains("Skill 8 came without its structure"));
}

// Failures are reported where the user is looking: a failed item goes to the model as an error on
// that item, while a failed list gets a dialog. The item's id comes from the user data sent with
// the request, so it is known even when the reply can't be read.
TEST_F(EngineTest, ItemRepliesAndFailures) {
    model.items = TavrelIndexedDictionary::arrayWithCapacity(1);
    model.items->addObject(Item::initWithXMLElement(XmlDocument::parse(itemXml("9", "Old")).root()));
    engine.getTavrelItemByQueryPath("/i/9", "9", {}, &model);
    last().succeedXml(listXml({itemXml("9", "Full")}));
    EXPECT_TRUE(model.calls.contains("setItem:9"));
    EXPECT_EQ(model.items->objectForID("9")->valueText("title"), QStringLiteral("Full"));

    // A failed item request marks the item, with no dialog.
    engine.getTavrelItemByQueryPath("/i/9", "9", {}, &model);
    last().fail(500, "<error title=\"Busy\">Server busy</error>");
    // The entry holds the id and the server's text but not its title, Busy. The title is used only
    // where a dialog is shown, as with the list below.
    EXPECT_TRUE(model.calls.contains("setErrorItem:9:Server busy"));
    EXPECT_TRUE(fakes.coordinator.visibleDialogs().isEmpty());

    // A failed list request shows the server's title and text.
    engine.getTavrelItemsByQueryPath("/l", {}, &model, false);
    last().fail(500, "<error title=\"Busy\">Server busy</error>");
    ASSERT_EQ(fakes.coordinator.visibleDialogs().size(), 1);
    EXPECT_EQ(fakes.coordinator.visibleDialogs()[0].title, QStringLiteral("Busy"));
    EXPECT_EQ(fakes.coordinator.visibleDialogs()[0].message, QStringLiteral("Server busy"));
    EXPECT_EQ(fakes.coordinator.visibleDialogs()[0].buttonTitles, QStringList{"OK"});

    // An unreadable item reply fails the item the same way.
    engine.getTavrelItemByQueryPath("/i/9", "9", {}, &model);
    last().succeedXml("not xml");
    EXPECT_TRUE(model.calls.contains("setErrorItem:9:Oops. failed to fetch content"));
}

// A server may accept an update without sending the item back. The old record then stays as it is
// and nothing is reported. A body that is not XML is different, and unlike a failed item fetch it
// is shown in a dialog.
TEST_F(EngineTest, AcceptedUpdateWithoutAnItemIsNoFailure) {
    model.items = TavrelIndexedDictionary::arrayWithCapacity(1);
    model.items->addObject(Source::initWithXMLElement(XmlDocument::parse(itemXml("9", "Old")).root()));
    engine.updateTavrelItemByQueryPath("/s/9", {}, QByteArray("<b/>"), "9", &model);
    last().succeedXml("<Tavrel/>");
    EXPECT_TRUE(fakes.coordinator.visibleDialogs().isEmpty());
    EXPECT_FALSE(model.calls.contains("setItem:9"));
    EXPECT_EQ(model.items->objectForID("9")->valueText("title"), QStringLiteral("Old"));

    // An unreadable update reply is still a failure.
    engine.updateTavrelItemByQueryPath("/s/9", {}, QByteArray("<b/>"), "9", &model);
    last().succeedXml("not xml");
    ASSERT_EQ(fakes.coordinator.visibleDialogs().size(), 1);
    EXPECT_EQ(fakes.coordinator.visibleDialogs()[0].message, QStringLiteral("Oops. failed to fetch content"));
}

// Starting from 3 the total becomes 2; starting from 0 it stays 0 although an item is still
// removed. The total is the server's count and can disagree with the number of items loaded, so it
// has to be held at zero separately.
TEST_F(EngineTest, DeleteLowersTheTotalButNotBelowZero) {
    for (int start : {3, 0}) {
        SCOPED_TRACE(start);
        RecordingModel m;
        m.total = start;
        m.items = TavrelIndexedDictionary::arrayWithCapacity(1);
        m.items->addObject(Item::initWithXMLElement(XmlDocument::parse(itemXml("9", "x")).root()));
        engine.deleteTavrelItemByQueryPath("/i/9", {}, "9", &m);
        last().succeedXml("<Tavrel/>");
        EXPECT_EQ(m.total, start > 0 ? start - 1 : 0);
        EXPECT_TRUE(m.calls.contains("removeItemForID:9"));
        EXPECT_EQ(m.items->count(), 0);
    }
}

// Each operation reaches the model in its own way: a save adds a record, a custom action changes
// one, and a share leaves the items alone and tells the user in a dialog.
TEST_F(EngineTest, SaveShareAndCustomAction) {
    engine.saveTavrelItemByQueryPath("/s", {}, QByteArray("<b/>"), "-1", &model);
    last().succeedXml(listXml({itemXml("41", "New")}));
    // The request was sent with -1 as the id, since a new item has none yet. The record added
    // carries 41, the id from the reply.
    EXPECT_TRUE(model.calls.contains("addItem:41"));

    engine.executeCustomActionByQueryPath("/i/9", {{"action", "rate"}}, std::nullopt, "9", &model);
    last().succeedXml(listXml({itemXml("9", "Rated")}));
    EXPECT_TRUE(model.calls.contains("changeItemForID:9"));
    EXPECT_EQ(model.lastItem->valueText("title"), QStringLiteral("Rated"));

    engine.shareTavrelItemByQueryPath("/i/9", {{"action", "share"}}, "9", &model);
    last().succeedXml("<Tavrel/>");
    const auto visible = fakes.coordinator.visibleDialogs();
    // One dialog in total also shows that the save and the custom action left none visible, and
    // that the loading dialogs of the three requests were taken down.
    ASSERT_EQ(visible.size(), 1);
    EXPECT_EQ(visible[0].title, QStringLiteral("Share Succeeded"));
    EXPECT_EQ(visible[0].message, QStringLiteral("Item shared successfully"));
    EXPECT_EQ(visible[0].spokenSentence, QStringLiteral("Item shared successfully"));
    EXPECT_EQ(visible[0].buttonTitles, QStringList{"OK"});
}

TEST_F(EngineTest, LoginStoresTheUserWithItsServices) {
    // Drops the user set by SetUp, so that the name and session id checked below have to come from
    // the login reply.
    netsession::setUserForTesting(QString(), QString());
    const QByteArray reply =
        "<Tavrel patch_version=\"12\"><tavrelItems><tavrelItem id=\"5\">"
        "<attribute label=\"userName\" value=\"demo\"/><attribute label=\"sessionId\" value=\"NEWSESSION\"/>"
        "</tavrelItem></tavrelItems><user_services><service name=\"facebook\" id=\"4\" type=\"ACCESS_TOKEN\">abc</service>"
        "</user_services></Tavrel>";
    struct Case {
        const char* name;
        QVariant info;
        QString password;
        QString silent;
    };
    // The password and silent flag are taken from the info list by position and are not in the
    // reply. A shorter list or no info at all must not break the login; the missing values are
    // simply empty.
    for (const Case& c : {Case{"full info", QVariantList{"pw", "true"}, "pw", "true"},
                          Case{"one element", QVariantList{"pw"}, "pw", ""},
                          Case{"no info", QVariant(), "", ""}}) {
        SCOPED_TRACE(c.name);
        RecordingModel users(EngineModel::Kind::Plain);
        engine.loginUserByQueryPath("/users/demo/sessions/dummy", {}, QByteArray("<b/>"), c.info, &users);
        last().succeedXml(reply);
        ASSERT_TRUE(users.user);
        EXPECT_EQ(users.user->password(), c.password);
        EXPECT_EQ(users.user->silentLogin(), c.silent);
        EXPECT_EQ(TavrelSession::getUsername(), QStringLiteral("demo"));
        EXPECT_EQ(TavrelSession::getSessionID(), QStringLiteral("NEWSESSION"));
        EXPECT_EQ(TavrelSession::getPatchVersion(), QStringLiteral("12"));
        auto service = TavrelSession::getUserServiceInfoForServiceName("facebook");
        ASSERT_TRUE(service);
        // The service element's type becomes the key and its text the value, so a service holds
        // one entry for each kind of information.
        EXPECT_EQ(service->data().value("ACCESS_TOKEN"), QStringLiteral("abc"));
    }
}

TEST_F(EngineTest, CorruptLoginSaysTheReplyCouldNotBeReadAndWhoHelps) {
    QList<const void*> failedFor;
    // Passing nullptr as the object takes the notification from whichever model it concerns. The
    // test can then check itself that the failure was posted for the right one.
    NotificationCenter::defaultCenter().addObserver(this, TavrelEngine::kLoginHasBeenFailed, nullptr,
                                                    [&](const Notification& n) { failedFor.append(n.object); });
    engine.loginUserByQueryPath("/users/demo/sessions/dummy", {}, std::nullopt, QVariantList{"pw", "false"}, &model);
    last().succeedXml("<Tavrel");
    ASSERT_EQ(failedFor.size(), 1);
    EXPECT_EQ(failedFor[0], model.notificationObject());
    ASSERT_FALSE(fakes.coordinator.dialogs.isEmpty());
    EXPECT_EQ(fakes.coordinator.dialogs.last().request.message,
              QStringLiteral("The server's reply could not be read. If this keeps happening, please contact "
                             "support@tavrel.example."));
    EXPECT_FALSE(model.user);
}

// The captcha has no model to report to, so both outcomes are posted as a notification.
TEST_F(EngineTest, CaptchaArrivesInTheNotification) {
    QList<QVariantMap> seen;
    NotificationCenter::defaultCenter().addObserver(this, TavrelEngine::kCaptchaNotification, nullptr,
                                                    [&](const Notification& n) { seen.append(n.userInfo); });
    engine.getCaptchaImageByQueryPath("/captcha");
    HttpHeaders h;
    h.add("Content-Type", "image/png");
    // The hash is read from the reply header under exactly this spelling, and the image is the
    // unchanged body. Changing the name on one side only would lose the hash.
    h.add("Captcha-Signautre", "hash-1");
    last().succeed("PNGBYTES", h);
    ASSERT_EQ(seen.size(), 1);
    auto captcha = seen[0].value("result").value<std::shared_ptr<Captcha>>();
    ASSERT_TRUE(captcha);
    EXPECT_EQ(captcha->captchaHash(), QStringLiteral("hash-1"));
    EXPECT_EQ(captcha->captchaImage(), QByteArray("PNGBYTES"));

    engine.getCaptchaImageByQueryPath("/captcha");
    last().fail(503, "<error title=\"x\">No captcha now</error>");
    ASSERT_EQ(seen.size(), 2);
    // The notification comes on failure too, but without the result key. Observers must look for
    // the key before using the captcha. The dialog below has the engine's title, not the server's.
    EXPECT_FALSE(seen[1].contains("result"));
    EXPECT_EQ(fakes.coordinator.visibleDialogs().last().title, QStringLiteral("Failed to get Captcha"));
}

// The answer is a bare message element without the usual envelope, and it reaches the model as a
// title and text. A refusal is posted as kModelRequestFailed for that model, with no dialog, so
// whoever observes the model has to show it.
TEST_F(EngineTest, PasswordResetAnswersAndFailures) {
    engine.resetPasswordUserByQueryPath("/users/demo", {}, std::nullopt, &model);
    last().succeedXml("<message type=\"1\" title=\"Done\">Check your mail</message>");
    EXPECT_EQ(model.resetMessage.title(), QStringLiteral("Done"));
    EXPECT_EQ(model.resetMessage.message(), QStringLiteral("Check your mail"));

    QList<QVariantMap> failed;
    // Here the observer is tied to the model's notification object, so the failure must be posted
    // with that same object to be seen.
    NotificationCenter::defaultCenter().addObserver(this, TavrelEngine::kModelRequestFailed, model.notificationObject(),
                                                    [&](const Notification& n) { failed.append(n.userInfo); });
    engine.resetPasswordUserByQueryPath("/users/demo", {}, std::nullopt, &model);
    last().fail(404, "<error title=\"Unknown\">No such user</error>");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].value("message").value<TavrelAlertMessage>().message(), QStringLiteral("No such user"));
    EXPECT_TRUE(fakes.coordinator.visibleDialogs().isEmpty());
}

TEST_F(EngineTest, UserUpdateAndSessionValidation) {
    engine.updateUserByQueryPath("/users/demo", {}, QByteArray("<b/>"), QVariantMap{{"password", "newpw"}}, &model);
    last().succeedXml("<Tavrel><tavrelItems><tavrelItem id=\"5\"><attribute label=\"userName\" value=\"demo\"/>"
                      "<attribute label=\"firstName\" value=\"Dee\"/></tavrelItem></tavrelItems></Tavrel>");
    ASSERT_TRUE(model.user);
    // The reply holds no password, so the value has to come from the info map sent with the
    // request. The first name takes the opposite way, from the reply into the session.
    EXPECT_EQ(model.user->password(), QStringLiteral("newpw"));
    EXPECT_EQ(TavrelSession::getFirstname(), QStringLiteral("Dee"));

    const QVariantMap info{{"requestId", "facebookConf"}};
    engine.validateUserSessionByQueryPath("/users/demo/sessions/S1", {}, std::nullopt, info, &model);
    // The body isn't XML on purpose: a successful status alone confirms the session, and the model
    // gets the caller's map back.
    last().succeed("whatever");
    EXPECT_EQ(model.validated.toMap(), info);
}

// No reply is ever given. The service must be in the session as soon as the request is sent, with
// -1 as its id because the server has not assigned one yet.
TEST_F(EngineTest, ServiceInfoIsKnownAtOnce) {
    engine.storeServiceInfo("face book", {{"info_type", "ACCESS_TOKEN"}, {"info_value", "x&y"}});
    const HttpRequest& r = last().request();
    EXPECT_TRUE(r.url.startsWith("https://srv.test:8443/Pelmora/rest/users/demo/services/face%20book?sessionId=S1&"));
    const XmlDocument body = XmlDocument::parse(r.body);
    const auto attrs = body.root().firstChild("tavrelItems").firstChild("tavrelItem").children("attribute");
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].attribute("label"), QStringLiteral("info_type"));
    // The request body yields the escaped form of the value, while the session keeps the raw x&y.
    EXPECT_EQ(attrs[1].attribute("value"), QStringLiteral("x&amp;y"));
    auto service = TavrelSession::getUserServiceInfoForServiceName("face book");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->serviceId(), -1);
    EXPECT_EQ(service->data().value("ACCESS_TOKEN"), QStringLiteral("x&y"));
}

// Three item requests are left unanswered, so they are all pending. The list names the ids to
// keep, matched against each request's user data, and the identifier limits the call to item
// requests. Items 4 and 6 are cancelled and reported to the model, and 5 stays, which leaves a
// count of 1.
TEST_F(EngineTest, TerminatingKeepsTheSelectedItemsAndTellsTheModel) {
    for (const char* id : {"4", "5", "6"}) engine.getTavrelItemByQueryPath(QString("/i/") + id, id, {}, &model);
    engine.terminatePendingRequestsExclude(QVariantList{"5"}, TavrelEngine::kGetItem);
    EXPECT_EQ(model.calls, (QStringList{"cancelled:4", "cancelled:6"}));
    EXPECT_EQ(engine.comm().fetchCount(TavrelEngine::kGetItem), 1);
    engine.terminatePendingRequests();
    EXPECT_EQ(engine.comm().fetchCount(), 0);
    EXPECT_EQ(model.calls.size(), 2);  // stopping everything tells nobody
}

// The reply to an update is merged into the record the model already holds. Code that kept a
// pointer to the skill sees the new values, and the structure survives although the reply doesn't
// contain one.
TEST_F(EngineTest, UpdatedSkillIsRefreshedInPlace) {
    RecordingModel skills(EngineModel::Kind::Skill);
    engine.getTavrelSkillsForModel(&skills);
    last().succeedXml(listXml({skillXml("3", "1.2", false, true, "Before")}));
    auto before = std::dynamic_pointer_cast<Skill>(skills.items->objectForID("3"));
    ASSERT_TRUE(before);
    engine.updateTavrelItemByQueryPath("/users/###USER_NAME###/skills/3", {{"model_id", "3"}}, QByteArray("<b/>"), "3",
                                       &skills);
    last().succeedXml(listXml({"<tavrelItem id=\"3\"><attribute refID=\"name\"><value>After</value></attribute>"
                               "<attribute refID=\"hidden\"><value>true</value></attribute></tavrelItem>"}));
    auto after = std::dynamic_pointer_cast<Skill>(skills.items->objectForID("3"));
    EXPECT_EQ(after.get(), before.get());  // the same record
    EXPECT_EQ(after->valueText("name"), QStringLiteral("After"));
    EXPECT_TRUE(after->hidden());
    EXPECT_FALSE(after->models().isEmpty());  // structure kept
}
