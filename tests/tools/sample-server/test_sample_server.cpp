/*
 * Exercises the sample server the way a client would: most tests start one in this process on free
 * loopback ports and send it real HTTP and HTTPS requests, some hand a request object straight to
 * handle(), and the last two run the built program. A typical test signs in with login(), keeps
 * the token and session id from the reply and passes them to api(), which puts both on the
 * request; the XML that comes back is read with the small helpers at the top. Requests within a
 * test build on each other, since later replies show earlier changes, so their order matters.
 * State that replies do not show, such as captcha answers, social posts and recorded actions, is
 * read from the server object.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "SampleClient.h"
#include "SampleServer.h"
#include "support/TestSupport.h"

using tavrel::XmlDocument;
using tavrel::XmlElement;
using tavrel::sample::SampleServer;
using tavrel::test::HttpResult;
using tavrel::test::SampleClient;

namespace {

// Writes each field as an attribute element that holds its label and value as XML attributes,
// which is the form userField() reads back. The userName and password are written even when empty,
// so a profile update made with it carries an empty password. A label repeated in more adds a
// second element and does not replace the first.
QByteArray userEnvelope(const QString& name, const QString& password, const QList<QPair<QString, QString>>& more = {}) {
    XmlDocument doc = XmlDocument::create("Tavrel");
    XmlElement item = doc.root().addChild("tavrelItems").addChild("tavrelItem");
    const auto add = [&item](const QString& label, const QString& value) {
        XmlElement a = item.addChild("attribute");
        a.setAttribute("label", label);
        a.setAttribute("value", value);
    };
    add(QStringLiteral("userName"), name);
    add(QStringLiteral("password"), password);
    for (const auto& [l, v] : more) add(l, v);
    return doc.toBytes();
}

// Differs from userEnvelope(): the key goes into refID and the value into a child element's text,
// the form valueOf() reads. The id sits on the item itself; a source that does not exist yet is
// sent with -1 and the server picks the real one.
QByteArray itemEnvelope(const QString& id, const QList<QPair<QString, QString>>& values) {
    XmlDocument doc = XmlDocument::create("Tavrel");
    XmlElement item = doc.root().addChild("tavrelItems").addChild("tavrelItem");
    item.setAttribute("id", id);
    for (const auto& [k, v] : values) {
        XmlElement a = item.addChild("attribute");
        a.setAttribute("refID", k);
        a.addChild("value", v);
    }
    return doc.toBytes();
}

// Callers that keep an element for later statements hold its document in a named variable, while
// those that pass a temporary document finish reading within the same expression. Keep to that
// pattern when adding tests.
XmlElement listOf(const XmlDocument& doc) { return doc.root().firstChild("tavrelItems"); }

// Keeps document order, which the tests depend on: they compare whole lists, and the paging test
// uses the last id as its place in the list.
QStringList idsOf(const XmlDocument& doc) {
    QStringList ids;
    for (XmlElement i : listOf(doc).children("tavrelItem")) ids << i.attribute("id");
    return ids;
}

// The first attribute with this refID wins. Without one the result is a null string, which
// isEmpty() cannot tell from an empty value, so an isEmpty() check covers both cases.
QString valueOf(XmlElement item, const QString& ref) {
    for (XmlElement a : item.children("attribute")) {
        if (a.attribute("refID") == ref) return a.childText("value");
    }
    return {};
}

// The counterpart of valueOf() for user records, where the value is an XML attribute and not a
// child's text. A label that is not there gives a null string.
QString userField(XmlElement item, const QString& label) {
    for (XmlElement a : item.children("attribute")) {
        if (a.attribute("label") == label) return a.attribute("value");
    }
    return {};
}

// The two values travel separately, the token in the "at" header and the session id in the query,
// and the server refuses a session id that does not belong to the token.
struct Login {
    QString token, sessionId;
};

// GoogleTest builds a new fixture for each TEST_F, so each test gets its own server. Counts such
// as 48 items, or the exact list of recorded actions, rely on no other test having touched that
// server.
class SampleServerTest : public ::testing::Test {
protected:
    // Port 0 asks the system for a free port, so parallel runs do not collide; url() reads the
    // chosen ports afterwards. A fatal failure here makes GoogleTest skip the test body, so the
    // tests can count on both ports being open.
    void SetUp() override {
        ASSERT_TRUE(server.isValid()) << server.errorString().toStdString();
        ASSERT_TRUE(server.listen(0, 0)) << server.errorString().toStdString();
    }

    QUrl url(const QString& path, const QList<QPair<QString, QString>>& query = {}, bool https = false) const {
        QUrl u;
        u.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
        u.setHost(QStringLiteral("127.0.0.1"));
        u.setPort(https ? server.httpsPort() : server.httpPort());
        u.setPath(path);
        QUrlQuery q;
        // QUrlQuery takes a percent sequence in its input as already encoded, so values are
        // encoded first: a literal "50%25" would otherwise arrive as "50%". The encoded form is
        // plain ASCII, so fromLatin1 loses nothing. Keys are added as they are.
        for (const auto& [k, v] : query) q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
        u.setQuery(q);
        return u;
    }
    // For the account interface alone; fixture files, /geo and /social lie outside this prefix and
    // are reached with url().
    QUrl rest(const QString& path, const QList<QPair<QString, QString>>& query = {}, bool https = false) const {
        return url(QStringLiteral("/Pelmora/rest") + path, query, https);
    }

    // The name goes into both the path and the body because the server refuses a sign-in where
    // they differ. The check is an EXPECT since GoogleTest's ASSERT macros cannot be used in a
    // function that returns a value, so after a refusal the test goes on with whatever the reply
    // held. Some tests ignore the result and call this just to show that a password works.
    Login login(const QString& user = QStringLiteral("demo"), const QString& password = QStringLiteral("tavrel-demo")) {
        const HttpResult r = client.send("POST", rest(QStringLiteral("/users/%1/sessions/dummy").arg(user), {}, true),
                                         userEnvelope(user, password));
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        const XmlDocument doc = r.xml();
        return {doc.root().attribute("active_token"), userField(listOf(doc).firstChild("tavrelItem"), QStringLiteral("sessionId"))};
    }

    // Takes query and headers by value so that it can add to its own copies. The session id goes
    // in front of the caller's parameters and the token after the caller's headers. Requests go
    // over plain HTTP, because rest() is called without its https flag.
    HttpResult api(const QByteArray& method, const QString& path, const Login& l,
                   QList<QPair<QString, QString>> query = {}, const QByteArray& body = {},
                   QList<QPair<QByteArray, QByteArray>> headers = {}) {
        query.prepend({QStringLiteral("sessionId"), l.sessionId});
        headers.append({QByteArrayLiteral("at"), l.token.toLatin1()});
        return client.send(method, rest(path, query), body, headers);
    }

    // A token the social-network stand-in hands out to the user who agrees.
    QString grantedSocialToken() {
        // Goes straight to handle(), so the redirect is only read and nothing tries to open its
        // target. With response_type=token the grant comes back in the redirect address itself,
        // not as a code to be exchanged.
        tavrel::sample::SampleRequest authorize;
        authorize.method = "GET";
        authorize.path = QStringLiteral("/social/oauth/authorize");
        authorize.query = QUrlQuery(QStringLiteral("client_id=tavrel-app&response_type=token&redirect_uri=http://127.0.0.1/back"));
        const tavrel::sample::SampleReply r = server.handle(authorize);
        // The token is in the part of the address after the '#', which has the form of a query, so
        // it is parsed as one: ".../back#access_token=abc" gives "abc". A reply without a Location
        // header gives an empty string, which the caller checks for.
        for (const auto& [name, value] : r.headers)
            if (name == "Location") return QUrlQuery(QUrl::fromEncoded(value).fragment()).queryItemValue(QStringLiteral("access_token"));
        return {};
    }

    // Members are destroyed in reverse order, so the client goes away before the server it talks
    // to.
    SampleServer server;
    SampleClient client;
};

TEST_F(SampleServerTest, ServesAFixtureOverHttpAndHttpsToAClientTrustingTheTestCa) {
    for (bool https : {false, true}) {
        const HttpResult r = client.send("GET", url(QStringLiteral("/Pelmora/resources/terms.txt"), {}, https));
        EXPECT_EQ(r.status, 200) << "https=" << https;
        EXPECT_TRUE(r.body.startsWith("Tavrel Terms of Service"));
        EXPECT_TRUE(r.header("Content-Type").startsWith("text/plain"));
    }
    const HttpResult icon = client.send("GET", url(QStringLiteral("/Pelmora/icons/news.png"), {}, true));
    EXPECT_EQ(icon.status, 200);
    // PNG files begin with the byte 0x89 followed by "PNG". The hex escape ends before the P
    // because P is not a hex digit.
    EXPECT_TRUE(icon.body.startsWith("\x89PNG"));
    EXPECT_FALSE(icon.header("Last-Modified").isEmpty()) << "files may be cached";
    EXPECT_TRUE(icon.header("Cache-Control").isEmpty());
    // Account replies never are.
    const HttpResult refused = client.send("GET", rest(QStringLiteral("/users/demo/skills")));
    // This request has no token and is refused, which is enough here: the header has to be on
    // refusals too.
    EXPECT_EQ(refused.header("Cache-Control"), QByteArray("no-store"));
}

TEST_F(SampleServerTest, HttpsIsRefusedByAClientThatDoesNotTrustTheTestCa) {
    // The false makes a client without the test CA. The checks on sslErrors and on the empty body
    // show that the certificate was the reason for the failure, not a closed port, and that no
    // content came through.
    SampleClient untrusting(false);
    const HttpResult r = untrusting.send("GET", url(QStringLiteral("/Pelmora/resources/terms.txt"), {}, true));
    EXPECT_NE(r.error, QNetworkReply::NoError);
    EXPECT_FALSE(r.sslErrors.isEmpty());
    EXPECT_TRUE(r.body.isEmpty());
}

TEST_F(SampleServerTest, ListensOnLoopbackOnly) {
    const auto addresses = server.listeningAddresses();
    // One address for HTTP and one for HTTPS. The size is asserted first because the loop would
    // pass on an empty list without checking anything.
    ASSERT_EQ(addresses.size(), 2);
    for (const QHostAddress& a : addresses) EXPECT_EQ(a, QHostAddress(QHostAddress::LocalHost));
}

TEST_F(SampleServerTest, SurvivesGarbageAndPlainHttpOnTheTlsPort) {
    for (quint16 port : {server.httpPort(), server.httpsPort()}) {
        // The same bytes go to both ports, so the plain request is ordinary traffic on one and a
        // broken handshake on the other. The last entry is 4096 bytes without a line end.
        for (const QByteArray& junk : {QByteArray("GET /Pelmora/resources/terms.txt HTTP/1.1\r\nHost: x\r\n\r\n"),
                                       QByteArray("\x16\x03\x01\x00\xff garbage \x00\x01\r\n\r\n"),
                                       QByteArray(4096, '\xff')}) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(s.waitForConnected(5000));
            s.write(junk);
            s.waitForBytesWritten(2000);
            // The result is ignored because no particular reply is expected. The abort() that
            // follows drops the connection at once, so the server also meets clients that vanish
            // in the middle of an exchange. What counts is that both ports still answer properly
            // after the loop.
            s.waitForReadyRead(100);
            s.abort();
        }
    }
    EXPECT_EQ(client.send("GET", url(QStringLiteral("/Pelmora/resources/terms.txt"))).status, 200);
    EXPECT_EQ(client.send("GET", url(QStringLiteral("/Pelmora/resources/terms.txt"), {}, true)).status, 200);
}

TEST_F(SampleServerTest, OddRequestsGetAClearRefusalNotACrash) {
    // The requests here skip the network and go to handle(), so the client's URL code cannot tidy
    // up a malformed path or body first. This sign-in request is kept and sent again at the end.
    tavrel::sample::SampleRequest login;
    login.method = "POST";
    login.path = QStringLiteral("/Pelmora/rest/users/demo/sessions/dummy");
    login.body = userEnvelope(QStringLiteral("demo"), QStringLiteral("tavrel-demo"));
    const XmlDocument signedIn = XmlDocument::parse(server.handle(login).body);
    const QByteArray token = signedIn.root().attribute("active_token").toLatin1();
    ASSERT_FALSE(token.isEmpty());
    // Nested entities: a is 10 letters, b is six of those, so 60, and c is six b's, so 360.
    // Expanded, the body would set a password of 360 letters.
    const QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><Tavrel><tavrelItems><tavrelItem><attribute label=\"password\" value=\"&c;\"/>"
                            "</tavrelItem></tavrelItems></Tavrel>";
    struct Case {
        QByteArray method;
        QString path;
        QByteArray body;
    };
    // Covers paths that are too short, too long or have an empty part, a broken percent escape,
    // unknown ids, bodies that are empty, not XML or without an item, a method that is not
    // supported, and endpoints outside the account interface.
    const Case cases[] = {
        {"GET", QStringLiteral("/Pelmora/rest"), {}},
        {"GET", QStringLiteral("/Pelmora/rest/users"), {}},
        {"GET", QStringLiteral("/Pelmora/rest/users//skills"), {}},
        {"GET", QStringLiteral("/Pelmora/rest/users/demo/skills/%ZZ/sources"), {}},
        {"GET", QStringLiteral("/Pelmora/rest/users/demo/skills/99/sources/1/items"), {}},
        {"GET", QStringLiteral("/Pelmora/rest/users/demo/skills/1/sources/999/items"), {}},
        {"PUT", QStringLiteral("/Pelmora/rest/users/demo/skills/1"), QByteArray("<not xml")},
        {"PUT", QStringLiteral("/Pelmora/rest/users/demo/skills/1/sources/201"), QByteArray()},
        {"POST", QStringLiteral("/Pelmora/rest/users/demo/skills/3/sources"), QByteArray("<Tavrel/>")},
        {"PUT", QStringLiteral("/Pelmora/rest/users/demo/services/facebook"), bomb},
        {"PUT", QStringLiteral("/Pelmora/rest/users/demo"), QByteArray("<Tavrel/>")},
        {"POST", QStringLiteral("/Pelmora/rest/users/demo/sessions/dummy"), bomb},
        {"PATCH", QStringLiteral("/Pelmora/rest/users/demo/skills"), {}},
        {"GET", QStringLiteral("/Pelmora/rest/users/demo/skills/1/sources/201/items/1001/details/x/y"), {}},
        {"GET", QStringLiteral("/social/graph/me"), {}},
        {"GET", QStringLiteral("/geo/findNearbyPlaceName"), {}},
        {"GET", QStringLiteral("/nothing/here"), {}},
    };
    for (const Case& c : cases) {
        tavrel::sample::SampleRequest r;
        r.method = c.method;
        r.path = c.path;
        r.body = c.body;
        // A valid token goes with each case, so the account paths are refused for what is odd
        // about them and not for a missing sign-in.
        r.headers = {{"at", token}};
        const tavrel::sample::SampleReply reply = server.handle(r);
        // The status has to lie between 400 and 499: the fault must be reported as the client's,
        // since a 5xx would mean that odd input was handled as a failure of the server.
        EXPECT_GE(reply.status, 400) << c.method.constData() << " " << c.path.toStdString();
        EXPECT_LT(reply.status, 500) << c.method.constData() << " " << c.path.toStdString();
        EXPECT_FALSE(reply.body.isEmpty()) << c.path.toStdString();
    }
    // Entities are never expanded: a profile update built on them changes nothing.
    tavrel::sample::SampleRequest update;
    update.method = "PUT";
    update.path = QStringLiteral("/Pelmora/rest/users/demo");
    update.body = bomb;
    update.headers = {{"at", token}};
    // The update itself succeeds, so the status alone does not show what happened to the password;
    // the sign-in after it does. Had the entity text been stored, the old password would no longer
    // work.
    EXPECT_EQ(server.handle(update).status, 200);
    EXPECT_EQ(server.handle(login).status, 200) << "the password is unchanged";
}

TEST_F(SampleServerTest, StaticFilesCannotLeaveTheFixtureFolder) {
    // %2E is a dot and %2F a slash, so these are several spellings of a step up to the parent
    // folder. The last path is an ordinary missing file: attempts to climb out must look just like
    // it, a 404.
    for (const char* path : {"/Pelmora/../users.xml", "/Pelmora/%2E%2E/users.xml", "/Pelmora/..%2Fusers.xml",
                             "/Pelmora/resources/..%2F..%2Fusers.xml", "/Pelmora/missing.txt"}) {
        QUrl u = url(QString());
        // By default setPath() takes decoded text and would turn %2F into %252F, so the server
        // would see a different path. TolerantMode keeps the percent sequences as written.
        u.setPath(QString::fromLatin1(path), QUrl::TolerantMode);
        const HttpResult r = client.send("GET", u);
        EXPECT_EQ(r.status, 404) << path;
        // This is demo's password, so its absence shows that no account data leaked into the body
        // of the 404.
        EXPECT_FALSE(r.body.contains("tavrel-demo")) << path;
    }
}

TEST_F(SampleServerTest, LogInGivesATokenAndTheUserWithItsServices) {
    const HttpResult r = client.send("POST", rest(QStringLiteral("/users/demo/sessions/dummy"), {}, true),
                                     userEnvelope(QStringLiteral("demo"), QStringLiteral("tavrel-demo")));
    ASSERT_EQ(r.status, 200);
    const XmlDocument doc = r.xml();
    // The token's length is fixed at 32 characters, so a change of format on the server shows up
    // here.
    EXPECT_EQ(doc.root().attribute("active_token").size(), 32);
    XmlElement user = listOf(doc).firstChild("tavrelItem");
    EXPECT_EQ(userField(user, QStringLiteral("userName")), QStringLiteral("demo"));
    EXPECT_EQ(userField(user, QStringLiteral("firstName")), QStringLiteral("Dana"));
    EXPECT_FALSE(userField(user, QStringLiteral("sessionId")).isEmpty());
    EXPECT_TRUE(userField(user, QStringLiteral("password")).isEmpty()) << "the password never comes back";
    // The check on the password label would miss the same text under another name, so the whole
    // body is searched as well.
    EXPECT_FALSE(r.body.contains("tavrel-demo"));
    XmlElement service = doc.root().firstChild("user_services").firstChild("service");
    EXPECT_EQ(service.attribute("name"), QStringLiteral("facebook"));
    EXPECT_EQ(service.attribute("type"), QStringLiteral("ACCESS_TOKEN"));
}

TEST_F(SampleServerTest, AStoredServiceValueComesBackAsTheClientHadIt) {
    const Login l = login();
    // The client's service body: the value escaped once by the client, once more by its XML writer.
    const QByteArray body =
        "<Tavrel><tavrelItems><tavrelItem>"
        "<attribute label=\"info_type\" value=\"ACCESS_TOKEN\"/>"
        "<attribute label=\"info_value\" value=\"a&amp;amp;b&amp;lt;c\"/>"
        "</tavrelItem></tavrelItems></Tavrel>";
    // The stored value is not in view through this reply; the test signs in again below because
    // user_services comes with the sign-in reply.
    ASSERT_EQ(api("PUT", QStringLiteral("/users/demo/services/facebook"), l, {}, body).status, 200);
    const HttpResult r = client.send("POST", rest(QStringLiteral("/users/demo/sessions/dummy"), {}, true),
                                     userEnvelope(QStringLiteral("demo"), QStringLiteral("tavrel-demo")));
    const XmlDocument doc = r.xml();
    XmlElement service = doc.root().firstChild("user_services").firstChild("service");
    EXPECT_EQ(service.attribute("type"), QStringLiteral("ACCESS_TOKEN"));
    // Two levels of escaping have to come off: the body's "a&amp;amp;b&amp;lt;c" becomes
    // "a&amp;b&lt;c" when the XML is parsed and "a&b<c" after the client's own escaping is undone.
    // Either longer form here would mean that one level was left on.
    EXPECT_EQ(service.text(), QStringLiteral("a&b<c"));
}

TEST_F(SampleServerTest, ABadLogInGetsAnXmlErrorMessage) {
    struct Case {
        const char* pathUser;
        QByteArray body;
    };
    // A wrong password, an unknown name, mismatched names and an unreadable body all have to give
    // the same status and title, so these do not tell a caller whether an account exists. The
    // casey entry holds working credentials and fails only because the path names demo.
    const Case cases[] = {
        {"demo", userEnvelope(QStringLiteral("demo"), QStringLiteral("wrong"))},
        {"demo", userEnvelope(QStringLiteral("demo"), QString())},
        {"nobody", userEnvelope(QStringLiteral("nobody"), QStringLiteral("tavrel-demo"))},
        {"demo", userEnvelope(QStringLiteral("casey"), QStringLiteral("tavrel-casey"))},  // names differ
        {"demo", QByteArray("<not xml")},
        {"demo", QByteArray()},
    };
    for (const Case& c : cases) {
        const HttpResult r = client.send("POST", rest(QStringLiteral("/users/%1/sessions/dummy").arg(QLatin1String(c.pathUser))), c.body);
        EXPECT_EQ(r.status, 403) << c.body.toStdString();
        const XmlDocument doc = r.xml();
        // Asserted so that the root is not read from a document that failed to parse. As a fatal
        // check it also ends the loop, and later cases are then not run.
        ASSERT_TRUE(doc) << r.body.toStdString();
        EXPECT_EQ(doc.root().attribute("title"), QStringLiteral("Login failed"));
        EXPECT_FALSE(doc.root().text().isEmpty());
    }
}

TEST_F(SampleServerTest, AuthenticatedRequestsNeedTheToken) {
    const Login l = login();
    // No "at", a wrong one, or a session id that is not the token's: 401.
    EXPECT_EQ(client.send("GET", rest(QStringLiteral("/users/demo/skills"))).status, 401);
    EXPECT_EQ(client.send("GET", rest(QStringLiteral("/users/demo/skills")), {}, {{"at", "0123"}}).status, 401);
    // The token is valid here and only the session id is wrong, so this shows that the two are
    // checked against each other.
    EXPECT_EQ(client.send("GET", rest(QStringLiteral("/users/demo/skills"), {{QStringLiteral("sessionId"), QStringLiteral("x")}}),
                          {}, {{"at", l.token.toLatin1()}})
                  .status,
              401);
    const HttpResult unauth = client.send("GET", rest(QStringLiteral("/users/demo/skills")));
    EXPECT_TRUE(unauth.xml()) << "a 401 still carries an XML message";
    // Another account's path with a valid token: refused.
    EXPECT_EQ(api("GET", QStringLiteral("/users/casey/skills"), l).status, 403);
    // The control for the refusals above: the same token with its own session id works on the
    // user's own path. Note the difference in status, 401 when the caller is not known and 403
    // when a known caller asks for another account.
    EXPECT_EQ(api("GET", QStringLiteral("/users/demo/skills"), l).status, 200);
    // The resources need no token.
    EXPECT_EQ(client.send("GET", url(QStringLiteral("/Pelmora/modules/tavrelHelp.txt"))).status, 200);
}

TEST_F(SampleServerTest, SkillsComeWithStructuresUnlessTheClientHasTheSameVersion) {
    const Login l = login();
    // Returns the ids of the skills that came with a structure. It also checks on each call that
    // all four skills are listed, because a cached version may leave out a structure but not the
    // skill.
    const auto structures = [&](const QString& prefs) {
        QList<QPair<QString, QString>> q;
        // A null string leaves the parameter out altogether, which is not the same request as
        // sending it empty.
        if (!prefs.isNull()) q.append({QStringLiteral("preferences"), prefs});
        const XmlDocument doc = api("GET", QStringLiteral("/users/demo/skills"), l, q).xml();
        QStringList with;
        for (XmlElement s : listOf(doc).children("tavrelItem"))
            if (s.hasChild("structure")) with << s.attribute("id");
        EXPECT_EQ(idsOf(doc), (QStringList{"1", "2", "3", "4"}));
        return with;
    };
    EXPECT_EQ(structures(QString()), (QStringList{"1", "2", "3", "4"}));
    // The preferences are pairs of skill id and version, so this says that the client holds skill
    // 1 at 1.3 and skill 2 at 2.0. Both match the server's versions, which leaves structures for 3
    // and 4. In the next line skill 1 is at 1.2, which is out of date, so only 3 is left out.
    EXPECT_EQ(structures(QStringLiteral("1,1.3,2,2.0")), (QStringList{"3", "4"}));
    EXPECT_EQ(structures(QStringLiteral("1,1.2,3,1.0")), (QStringList{"1", "2", "4"})) << "an old version gets the new structure";
    // Preferences that cannot be read count as no cached versions, so the client gets everything
    // and not an error.
    EXPECT_EQ(structures(QStringLiteral("garbage")), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(SampleServerTest, SkillScreensUseEveryLayoutType) {
    const Login l = login();
    const XmlDocument doc = api("GET", QStringLiteral("/users/demo/skills"), l).xml();
    QSet<QString> types;
    int settings = 0, services = 0, helps = 0;
    for (XmlElement s : listOf(doc).children("tavrelItem")) {
        XmlElement st = s.firstChild("structure");
        for (XmlElement c : st.children("controller")) types.insert(c.firstChild("viewLayout").attribute("type"));
        // hasChild() adds 0 or 1, so settings and helps count skills, while services counts the
        // service elements and one skill may add several.
        settings += st.hasChild("settingsView");
        services += int(st.children("service").size());
        helps += st.hasChild("help");
    }
    const QSet<QString> all = {"spaced_grid", "grouped_list_with_addCell", "four_view_list_with_loadMore",
                               "two_view_list_with_loadMore", "headerBody_singleItem", "headerBody_singleItemDetail",
                               "imageBody_singleItem", "full_grid"};
    // The sets must be equal, so this fails when the fixture drops a layout type and also when it
    // gains one that is not in the list above.
    EXPECT_EQ(types, all);
    EXPECT_GE(settings, 3);
    EXPECT_GE(services, 1);
    EXPECT_GE(helps, 3);
}

TEST_F(SampleServerTest, PagesThroughFortyEightItemsByTheLastId) {
    const Login l = login();
    const QString items = QStringLiteral("/users/demo/skills/1/sources/201/items");
    QStringList all;
    // The offset parameter decides what an items path means. With it, the id at the end of the
    // path is the item to continue after; without it, the same path asks for that one item in
    // full.
    HttpResult r = api("GET", items, l, {{QStringLiteral("offset"), QStringLiteral("0")}, {QStringLiteral("search_query"), QString()}});
    ASSERT_EQ(r.status, 200);
    XmlDocument doc = r.xml();
    EXPECT_EQ(listOf(doc).attribute("totalItems"), QStringLiteral("48"));
    EXPECT_EQ(listOf(doc).attribute("fresh"), QStringLiteral("FALSE"));
    all << idsOf(doc);
    EXPECT_EQ(all.size(), 10);
    int pages = 1;
    // Each request names the last id received and how many items the client already holds. After
    // the first page that is /items/1010 with offset 10, which gives 1011 to 1020. The limit on
    // pages stops the loop if the server keeps sending items without reaching 48.
    while (all.size() < 48 && pages < 10) {
        doc = api("GET", items + QLatin1Char('/') + all.last(), l,
                  {{QStringLiteral("offset"), QString::number(all.size())}, {QStringLiteral("search_query"), QString()}})
                  .xml();
        EXPECT_EQ(listOf(doc).attribute("fresh"), QStringLiteral("FALSE"));
        EXPECT_EQ(listOf(doc).attribute("totalItems"), QStringLiteral("48"));
        const QStringList page = idsOf(doc);
        ASSERT_FALSE(page.isEmpty());
        all << page;
        ++pages;
    }
    // Four pages of 10 and a last one of 8 make 48.
    EXPECT_EQ(pages, 5);
    ASSERT_EQ(all.size(), 48);
    // The ids run from 1001 to 1048 without a gap, so this finds items that were skipped, repeated
    // or out of order where pages meet, which the count alone could miss.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(all[i], QString::number(1001 + i));
    // After the last item: an empty page.
    doc = api("GET", items + QStringLiteral("/1048"), l, {{QStringLiteral("offset"), QStringLiteral("48")}}).xml();
    EXPECT_TRUE(idsOf(doc).isEmpty());
    // After an item that is not there: a fresh list up to one page past the offset.
    doc = api("GET", items + QStringLiteral("/999999"), l, {{QStringLiteral("offset"), QStringLiteral("20")}}).xml();
    // TRUE tells the client that the list starts again from the first item and does not continue
    // the one it has. The length is the offset plus one page, 20 + 10 = 30, so the client gets
    // back as much as it had and the next page too.
    EXPECT_EQ(listOf(doc).attribute("fresh"), QStringLiteral("TRUE"));
    EXPECT_EQ(idsOf(doc).size(), 30);
    EXPECT_EQ(idsOf(doc).first(), QStringLiteral("1001"));
}

TEST_F(SampleServerTest, SearchQueryFiltersTheList) {
    const Login l = login();
    const QString items = QStringLiteral("/users/demo/skills/1/sources/201/items");
    XmlDocument doc = api("GET", items, l, {{QStringLiteral("offset"), QStringLiteral("0")}, {QStringLiteral("search_query"), QStringLiteral("FESTIVAL")}}).xml();
    // The total counts the matches, not the 48 items of the source; a client that pages through a
    // search needs that number to know when to stop.
    EXPECT_EQ(listOf(doc).attribute("totalItems"), QStringLiteral("2"));
    EXPECT_EQ(idsOf(doc), (QStringList{"1020", "1030"}));
    doc = api("GET", items, l, {{QStringLiteral("offset"), QStringLiteral("0")}, {QStringLiteral("search_query"), QStringLiteral("zzz-nothing")}}).xml();
    EXPECT_EQ(listOf(doc).attribute("totalItems"), QStringLiteral("0"));
}

TEST_F(SampleServerTest, ListsLeaveOutDetailsThatTheFullItemCarries) {
    const Login l = login();
    const QString base = QStringLiteral("/users/demo/skills/1/sources/201/items");
    const XmlDocument list = api("GET", base, l, {{QStringLiteral("offset"), QStringLiteral("0")}}).xml();
    XmlElement first = listOf(list).firstChild("tavrelItem");
    EXPECT_TRUE(valueOf(first, QStringLiteral("body")).isEmpty());
    EXPECT_FALSE(first.hasChild("comments"));
    EXPECT_FALSE(first.hasChild("details"));
    // Both paths have to give the same full item. Neither request has an offset, so the id selects
    // the item and does not mark a place in the list.
    for (const QString& path : {base + QStringLiteral("/1001"), base + QStringLiteral("/1001/details")}) {
        const XmlDocument full = api("GET", path, l, {{QStringLiteral("item_info"), QStringLiteral("identifier,world-1,")}}).xml();
        XmlElement item = listOf(full).firstChild("tavrelItem");
        EXPECT_EQ(item.attribute("id"), QStringLiteral("1001"));
        EXPECT_TRUE(valueOf(item, QStringLiteral("body")).startsWith(QLatin1String("Harbour reopens")));
        EXPECT_EQ(item.children("customAction").size(), 2u);
        // This attribute is for the server, which uses it to know what an action sets, so it must
        // not reach the client.
        for (XmlElement a : item.children("customAction")) EXPECT_FALSE(a.hasAttribute("x-set-refID"));
    }
    // Without an offset an unknown id is a plain 404; with one, as in the paging test, it gives a
    // fresh list.
    EXPECT_EQ(api("GET", base + QStringLiteral("/424242"), l).status, 404);
    // An album's tracks are a nested list.
    const XmlDocument album = api("GET", QStringLiteral("/users/demo/skills/2/sources/301/items/3011"), l).xml();
    // valueOf() returns text and cannot be used here: the value element has the type List and
    // contains items of its own, so the element itself is looked up.
    XmlElement tracks;
    for (XmlElement a : listOf(album).firstChild("tavrelItem").children("attribute"))
        if (a.attribute("refID") == QLatin1String("tracks")) tracks = a.firstChild("value");
    EXPECT_EQ(tracks.attribute("type"), QStringLiteral("List"));
    EXPECT_EQ(tracks.children("tavrelItem").size(), 3u);
}

TEST_F(SampleServerTest, ChangesLastForTheRun) {
    const Login l = login();
    const QString base = QStringLiteral("/users/demo/skills/1/sources/201/items");
    // Custom action with a value the fixture says it sets.
    HttpResult r = api("PUT", base + QStringLiteral("/1003"), l, {{QStringLiteral("action"), QStringLiteral("mark_favourite")}});
    // This and the email action below are the first two changes on this server, and the list of
    // recorded actions is compared whole after them. An action added before that check has to be
    // added to the expected list too.
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(valueOf(listOf(r.xml()).firstChild("tavrelItem"), QStringLiteral("status")), QStringLiteral("Favourite"));
    r = api("PUT", base + QStringLiteral("/1003"), l, {{QStringLiteral("action"), QStringLiteral("email_story")}}, itemEnvelope(QStringLiteral("1003"), {{QStringLiteral("input"), QStringLiteral("a@b.example")}}));
    EXPECT_EQ(valueOf(listOf(r.xml()).firstChild("tavrelItem"), QStringLiteral("last_action_input")), QStringLiteral("input=a@b.example"));
    EXPECT_EQ(server.customActions(), (QStringList{"1003:mark_favourite", "1003:email_story"}));
    // Share: refused while the user's Facebook token is not one the network
    // knows; posted to the feed once it is.
    r = api("PUT", base + QStringLiteral("/1004"), l, {{QStringLiteral("action"), QStringLiteral("share")}});
    // A refused share must leave no trace: it is neither recorded as an action nor posted. The
    // same request is repeated below once the token has been stored, and only then do both lists
    // grow.
    EXPECT_EQ(r.status, 403);
    EXPECT_FALSE(server.customActions().contains(QStringLiteral("1004:share")));
    EXPECT_TRUE(server.socialPosts().isEmpty());
    // The token has to come from this same server object, since that is the network that must know
    // it when the share is checked.
    const QString token = grantedSocialToken();
    ASSERT_FALSE(token.isEmpty());
    const QByteArray service = "<Tavrel><tavrelItems><tavrelItem>"
                               "<attribute label=\"info_type\" value=\"ACCESS_TOKEN\"/>"
                               "<attribute label=\"info_value\" value=\"" + token.toLatin1() + "\"/>"
                               "</tavrelItem></tavrelItems></Tavrel>";
    ASSERT_EQ(api("PUT", QStringLiteral("/users/demo/services/facebook"), l, {}, service).status, 200);
    r = api("PUT", base + QStringLiteral("/1004"), l, {{QStringLiteral("action"), QStringLiteral("share")}});
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(server.customActions().contains(QStringLiteral("1004:share")));
    ASSERT_EQ(server.socialPosts().size(), 1);
    EXPECT_FALSE(server.socialPosts().first().isEmpty());
    // Delete lowers the total.
    EXPECT_EQ(api("DELETE", base + QStringLiteral("/1005"), l).status, 200);
    // The second delete of the same item is a 404, so a client can tell that nothing was there to
    // remove. The total then goes from 48 to 47, lowered once and not twice.
    EXPECT_EQ(api("DELETE", base + QStringLiteral("/1005"), l).status, 404);
    XmlDocument doc = api("GET", base, l, {{QStringLiteral("offset"), QStringLiteral("0")}}).xml();
    EXPECT_EQ(listOf(doc).attribute("totalItems"), QStringLiteral("47"));
    EXPECT_FALSE(idsOf(doc).contains(QStringLiteral("1005")));
    // A favourite stays a favourite in the next list.
    for (XmlElement i : listOf(doc).children("tavrelItem")) {
        if (i.attribute("id") == QLatin1String("1003")) {
            EXPECT_EQ(valueOf(i, QStringLiteral("status")), QStringLiteral("Favourite"));
        }
    }
}

TEST_F(SampleServerTest, SourcesCanBeAddedChangedAndDeleted) {
    const Login l = login();
    const QString sources = QStringLiteral("/users/demo/skills/3/sources");
    HttpResult r = api("POST", sources, l, {{QStringLiteral("model_id"), QStringLiteral("places_cities")}},
                       itemEnvelope(QStringLiteral("-1"), {{QStringLiteral("name"), QStringLiteral("Prague")}, {QStringLiteral("country"), QStringLiteral("Czechia")}}));
    ASSERT_EQ(r.status, 200);
    // The server chooses the id, so the rest of the test uses the one in the reply and does not
    // assume a number.
    const QString id = listOf(r.xml()).firstChild("tavrelItem").attribute("id");
    EXPECT_NE(id, QStringLiteral("-1"));
    EXPECT_EQ(valueOf(listOf(r.xml()).firstChild("tavrelItem"), QStringLiteral("city_key")), QStringLiteral("new-") + id)
        << "the model's identifier gets a value";
    r = api("PUT", sources + QLatin1Char('/') + id, l, {}, itemEnvelope(id, {{QStringLiteral("name"), QStringLiteral("Praha")}}));
    EXPECT_EQ(valueOf(listOf(r.xml()).firstChild("tavrelItem"), QStringLiteral("name")), QStringLiteral("Praha"));
    XmlDocument doc = api("GET", sources, l).xml();
    // The new source goes after the fixture's own two, and the comparison includes that order.
    EXPECT_EQ(idsOf(doc), (QStringList{"401", "402", id}));
    // The new city has its own, empty list of sights.
    doc = api("GET", sources + QLatin1Char('/') + id + QStringLiteral("/items"), l, {{QStringLiteral("offset"), QStringLiteral("0")}}).xml();
    // A new source answers with an empty list and not with a 404, so a client can open it straight
    // after adding it.
    EXPECT_EQ(listOf(doc).attribute("totalItems"), QStringLiteral("0"));
    EXPECT_EQ(api("DELETE", sources + QLatin1Char('/') + id, l).status, 200);
    EXPECT_EQ(idsOf(api("GET", sources, l).xml()), (QStringList{"401", "402"}));
}

TEST_F(SampleServerTest, SwitchingASkillOffIsRemembered) {
    const Login l = login();
    HttpResult r = api("PUT", QStringLiteral("/users/demo/skills/4"), l, {{QStringLiteral("model_id"), QStringLiteral("4")}},
                       itemEnvelope(QStringLiteral("4"), {{QStringLiteral("hidden"), QStringLiteral("false")}}));
    ASSERT_EQ(r.status, 200);
    const XmlDocument reply = r.xml();
    XmlElement skill = listOf(reply).firstChild("tavrelItem");
    EXPECT_EQ(valueOf(skill, QStringLiteral("hidden")), QStringLiteral("false"));
    // The reply to a change carries the skill's values but not its layout, which the client gets
    // from the list of skills.
    EXPECT_FALSE(skill.hasChild("structure"));
    const XmlDocument all = api("GET", QStringLiteral("/users/demo/skills"), l).xml();
    for (XmlElement s : listOf(all).children("tavrelItem")) {
        if (s.attribute("id") == QLatin1String("4")) {
            EXPECT_EQ(valueOf(s, QStringLiteral("hidden")), QStringLiteral("false"));
        }
    }
}

TEST_F(SampleServerTest, SkillSettingsAreKeptButNotTheSkillsOwnValues) {
    const Login l = login();
    const HttpResult r = api("PUT", QStringLiteral("/users/demo/skills/1"), l, {{QStringLiteral("model_id"), QStringLiteral("1")}},
                             itemEnvelope(QStringLiteral("1"), {{QStringLiteral("headlines_count"), QStringLiteral("5")},
                                                                {QStringLiteral("name"), QStringLiteral("Hacked")},
                                                                {QStringLiteral("version"), QStringLiteral("9.9")},
                                                                {QStringLiteral("hidden"), QStringLiteral("YES")}}));
    ASSERT_EQ(r.status, 200);
    // Sending 1.3 as the cached version tests the rejected 9.9 as well: had the server taken it,
    // the versions would differ and the structure would come along.
    const XmlDocument all = api("GET", QStringLiteral("/users/demo/skills"), l, {{QStringLiteral("preferences"), QStringLiteral("1,1.3")}}).xml();
    XmlElement news = listOf(all).firstChild("tavrelItem");
    EXPECT_EQ(valueOf(news, QStringLiteral("headlines_count")), QStringLiteral("5"));
    // The client sent "YES" and gets "true" back, so the server stores this flag in one fixed
    // spelling and readers need not handle others.
    EXPECT_EQ(valueOf(news, QStringLiteral("hidden")), QStringLiteral("true"));
    EXPECT_EQ(valueOf(news, QStringLiteral("name")), QStringLiteral("News"));
    EXPECT_EQ(news.attribute("version"), QStringLiteral("1.3"));
    // The version is an XML attribute of the skill. A value of that name sent by a client must not
    // turn up as a second version among the item's values.
    EXPECT_TRUE(valueOf(news, QStringLiteral("version")).isEmpty());
    EXPECT_FALSE(news.hasChild("structure")) << "the cached version still matches";
    // Another user's skills are untouched.
    const Login casey = login(QStringLiteral("casey"), QStringLiteral("tavrel-casey"));
    // The fixture's count of 10 is still there for casey, so settings are kept per user and the
    // shared skill data is not changed.
    const XmlDocument theirs = api("GET", QStringLiteral("/users/casey/skills"), casey).xml();
    EXPECT_EQ(valueOf(listOf(theirs).firstChild("tavrelItem"), QStringLiteral("headlines_count")), QStringLiteral("10"));
}

TEST_F(SampleServerTest, AStandingAnnouncementComesWithEachSignInOnly) {
    // Set on the server object, the announcement stands until it is changed, unlike one asked for
    // in a request header.
    server.switches().announcement = QStringLiteral("Welcome to the sample world");
    const HttpResult r = client.send("POST", rest(QStringLiteral("/users/demo/sessions/dummy")),
                                     userEnvelope(QStringLiteral("demo"), QStringLiteral("tavrel-demo")));
    const XmlDocument doc = r.xml();
    EXPECT_EQ(doc.root().firstChild("announcement").text(), QStringLiteral("Welcome to the sample world"));
    EXPECT_FALSE(doc.root().firstChild("announcement").hasAttribute("viewable"));
    // Built by hand because login() returns only the two values, and the reply that carries the
    // announcement has to be examined too.
    const Login l{doc.root().attribute("active_token"), userField(listOf(doc).firstChild("tavrelItem"), QStringLiteral("sessionId"))};
    EXPECT_FALSE(api("GET", QStringLiteral("/users/demo/skills"), l).xml().root().hasChild("announcement"));
}

TEST_F(SampleServerTest, CommentsAreListedAddedAndDeleted) {
    const Login l = login();
    const QString details = QStringLiteral("/users/demo/skills/1/sources/201/items/1001/details");
    // Comments come as items in the reply's list, so the usual helpers apply. The count and the
    // order of the bodies are what the checks below use.
    const auto comments = [](const XmlDocument& d) {
        QStringList out;
        for (XmlElement c : listOf(d).children("tavrelItem")) out << valueOf(c, QStringLiteral("comment_body"));
        return out;
    };
    // item_info is a flat list of names and values separated by commas, with a comma at the end:
    // identifier is world-1 and action is view_comments. All comment operations are sent this way,
    // as GET requests.
    XmlDocument doc = api("GET", details, l, {{QStringLiteral("item_info"), QStringLiteral("identifier,world-1,action,view_comments,")}}).xml();
    EXPECT_EQ(comments(doc).size(), 2);
    // Text with commas and parentheses comes through whole.
    doc = api("GET", details, l, {{QStringLiteral("item_info"), QStringLiteral("identifier,world-1,action,add_comments,message,(Nice, (really) nice),")}}).xml();
    // The message is wrapped in one outer pair of parentheses so that its own commas do not end
    // it. From "(Nice, (really) nice)" only the outer pair is removed, which leaves "Nice,
    // (really) nice".
    ASSERT_EQ(comments(doc).size(), 3);
    EXPECT_EQ(comments(doc).last(), QStringLiteral("Nice, (really) nice"));
    XmlElement added = listOf(doc).children("tavrelItem").back();
    EXPECT_EQ(valueOf(added, QStringLiteral("comment_person")), QStringLiteral("demo"));
    // The flags depend on who is asking: demo gets 3 on the comment demo wrote and 0 on the one by
    // somebody else.
    EXPECT_EQ(valueOf(added, QStringLiteral("flags")), QStringLiteral("3"));
    EXPECT_EQ(valueOf(listOf(doc).firstChild("tavrelItem"), QStringLiteral("flags")), QStringLiteral("0")) << "someone else's";
    // Only the writer deletes.
    EXPECT_EQ(api("GET", details + QStringLiteral("/c9001"), l, {{QStringLiteral("item_info"), QStringLiteral("identifier,world-1,action,delete_comments,")}}).status, 403);
    // The id comes from the reply to the add request. The refused delete just before must have
    // removed nothing, so one successful delete takes the three comments back to two.
    doc = api("GET", details + QLatin1Char('/') + added.attribute("id"), l, {{QStringLiteral("item_info"), QStringLiteral("identifier,world-1,action,delete_comments,")}}).xml();
    EXPECT_EQ(comments(doc).size(), 2);
}

TEST_F(SampleServerTest, TestSwitchesAddVersionRuleAnnouncementTermsAndErrors) {
    const Login l = login();
    const QString skills = QStringLiteral("/users/demo/skills");
    // These headers affect this one reply only. Header values are percent-encoded, so
    // "Maintenance%20tonight" reads "Maintenance tonight" in the announcement.
    XmlDocument doc = api("GET", skills, l, {}, {},
                          {{"X-Tavrel-Test-Version-Rule", "minor"}, {"X-Tavrel-Test-Patch-Version", "7"},
                           {"X-Tavrel-Test-Announcement", "Maintenance%20tonight"}, {"X-Tavrel-Test-Announcement-Viewable", "true"},
                           {"X-Tavrel-Test-New-Terms", "true"}})
                          .xml();
    EXPECT_EQ(doc.root().attribute("version_rule"), QStringLiteral("minor"));
    EXPECT_EQ(doc.root().attribute("patch_version"), QStringLiteral("7"));
    EXPECT_EQ(doc.root().attribute("newTerms"), QStringLiteral("true"));
    EXPECT_EQ(doc.root().firstChild("announcement").text(), QStringLiteral("Maintenance tonight"));
    EXPECT_EQ(doc.root().firstChild("announcement").attribute("viewable"), QStringLiteral("true"));
    EXPECT_EQ(idsOf(doc).size(), 4) << "the reply itself is unchanged";
    // Without the headers nothing is added.
    doc = api("GET", skills, l).xml();
    EXPECT_FALSE(doc.root().hasAttribute("version_rule"));
    EXPECT_FALSE(doc.root().hasAttribute("newTerms"));
    EXPECT_FALSE(doc.root().hasChild("announcement"));
    // A forced error answers with that status and an XML message.
    const HttpResult err = api("GET", skills, l, {}, {}, {{"X-Tavrel-Test-Error", "503"}});
    // The request is otherwise valid and would give 200, so the status comes from the header
    // alone.
    EXPECT_EQ(err.status, 503);
    EXPECT_FALSE(err.xml().root().attribute("title").isEmpty());
    // The same switches set on the server last until cleared.
    server.switches().versionRule = QStringLiteral("major");
    EXPECT_EQ(api("GET", skills, l).xml().root().attribute("version_rule"), QStringLiteral("major"));
    // Clearing the string switches the rule off; the attribute then disappears from the root and
    // is not sent empty.
    server.switches().versionRule.clear();
    EXPECT_FALSE(api("GET", skills, l).xml().root().hasAttribute("version_rule"));
}

TEST_F(SampleServerTest, StandingSwitchesCanAimAtOnePathAndCount) {
    const Login l = login();
    server.switches().errorStatus = 500;
    server.switches().pathFilter = QStringLiteral("/items");
    // Only requests whose path passes the filter use up the count. The skills request leaves it at
    // 2, the two items requests take it to 0, and the third is answered normally although
    // errorStatus is still set. The count stays at 0 and does not go below.
    server.switches().remaining = 2;
    const QString items = QStringLiteral("/users/demo/skills/1/sources/201/items");
    EXPECT_EQ(api("GET", QStringLiteral("/users/demo/skills"), l).status, 200) << "another path";
    EXPECT_EQ(api("GET", items, l).status, 500);
    EXPECT_EQ(api("GET", items, l).status, 500);
    EXPECT_EQ(api("GET", items, l).status, 200) << "used up";
    EXPECT_EQ(server.switches().remaining, 0);
}

TEST_F(SampleServerTest, ADelayedReplyArrivesWhole) {
    tavrel::sample::SampleRequest req;
    req.method = "GET";
    req.path = QStringLiteral("/Pelmora/resources/terms.txt");
    req.headers = {{"X-Tavrel-Test-Delay-Ms", "250"}};
    // handle() does not wait: it reports the delay in the reply and leaves the waiting to the code
    // that sends it, so even the capped case of 30000 ms runs at once. The request at the end goes
    // over the network to see the body arrive after the wait.
    EXPECT_EQ(server.handle(req).delayMs, 250);
    req.headers = {{"X-Tavrel-Test-Delay-Ms", "99999999"}};
    EXPECT_EQ(server.handle(req).delayMs, 30000) << "capped";
    const HttpResult r = client.send("GET", url(QStringLiteral("/Pelmora/resources/terms.txt")), {}, {{"X-Tavrel-Test-Delay-Ms", "250"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.startsWith("Tavrel Terms of Service"));
}

TEST_F(SampleServerTest, NewTermsAskedUntilAccepted) {
    const HttpResult r = client.send("POST", rest(QStringLiteral("/users/casey/sessions/dummy")),
                                     userEnvelope(QStringLiteral("casey"), QStringLiteral("tavrel-casey")));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.xml().root().attribute("newTerms"), QStringLiteral("true"));
    // Taken from the reply at hand and not from login(), because the test needs this sign-in's
    // newTerms attribute as well.
    const Login l{r.xml().root().attribute("active_token"), userField(listOf(r.xml()).firstChild("tavrelItem"), QStringLiteral("sessionId"))};
    EXPECT_EQ(api("GET", QStringLiteral("/users/casey/skills"), l).xml().root().attribute("newTerms"), QStringLiteral("true"));
    const HttpResult accept = api("GET", QStringLiteral("/users/casey/util/accept_terms_of_service"), l);
    EXPECT_EQ(accept.status, 200);
    // The reply to the acceptance is already without the attribute, so a client is not asked again
    // by the very answer to its consent.
    EXPECT_FALSE(accept.xml().root().hasAttribute("newTerms"));
    EXPECT_FALSE(api("GET", QStringLiteral("/users/casey/skills"), l).xml().root().hasAttribute("newTerms"));
}

TEST_F(SampleServerTest, CaptchaRegistrationAndPasswordReset) {
    HttpResult cap = client.send("GET", rest(QStringLiteral("/captcha"), {}, true));
    ASSERT_EQ(cap.status, 200);
    EXPECT_TRUE(cap.body.startsWith("\x89PNG"));
    // The image is the body and its hash comes in this header, under exactly this name. The server
    // object gives the matching answer, so the test need not read the picture.
    QString hash = QString::fromLatin1(cap.header("Captcha-Signautre"));
    QString answer = server.captchaAnswerForHash(hash);
    ASSERT_FALSE(answer.isEmpty());
    const QString path = QStringLiteral("/users/newbie");
    const QByteArray body = userEnvelope(QStringLiteral("newbie"), QStringLiteral("secret-1"), {{QStringLiteral("firstName"), QStringLiteral("Nia")}});
    // A wrong answer uses the captcha up.
    HttpResult r = client.send("POST", rest(path, {{QStringLiteral("captcha_response"), QStringLiteral("nope")}, {QStringLiteral("captcha_hash"), hash}}), body);
    // The failed try spends the captcha, so the right answer to the same hash is refused next. A
    // client has to fetch a new captcha after each attempt.
    EXPECT_EQ(r.status, 400);
    r = client.send("POST", rest(path, {{QStringLiteral("captcha_response"), answer}, {QStringLiteral("captcha_hash"), hash}}), body);
    EXPECT_EQ(r.status, 400) << "a captcha answers once";
    cap = client.send("GET", rest(QStringLiteral("/captcha")));
    hash = QString::fromLatin1(cap.header("Captcha-Signautre"));
    answer = server.captchaAnswerForHash(hash);
    // The answer is sent in capitals and has to be accepted, so users need not match the case of
    // the picture.
    r = client.send("POST", rest(path, {{QStringLiteral("captcha_response"), answer.toUpper()}, {QStringLiteral("captcha_hash"), hash}}), body);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_FALSE(r.xml().root().attribute("active_token").isEmpty()) << "registering signs in";
    EXPECT_EQ(userField(listOf(r.xml()).firstChild("tavrelItem"), QStringLiteral("firstName")), QStringLiteral("Nia"));
    // The token in the reply shows only that registering signs in; this separate sign-in shows
    // that the name and password were stored.
    login(QStringLiteral("newbie"), QStringLiteral("secret-1"));
    // The name is taken now.
    cap = client.send("GET", rest(QStringLiteral("/captcha")));
    hash = QString::fromLatin1(cap.header("Captcha-Signautre"));
    // The captcha has to be new and answered correctly, because otherwise the request would end in
    // a 400 and never reach the check for a taken name.
    r = client.send("POST", rest(path, {{QStringLiteral("captcha_response"), server.captchaAnswerForHash(hash)}, {QStringLiteral("captcha_hash"), hash}}), body);
    EXPECT_EQ(r.status, 409);
    // Reset: a message element, the same whether or not the address matches.
    for (const QString& email : {QStringLiteral("demo@tavrel.example"), QStringLiteral("other@x.example")}) {
        // Each pass needs its own captcha, since the first request uses one up.
        cap = client.send("GET", rest(QStringLiteral("/captcha")));
        hash = QString::fromLatin1(cap.header("Captcha-Signautre"));
        r = client.send("PUT", rest(QStringLiteral("/users/demo"), {{QStringLiteral("reset_password"), QString()}, {QStringLiteral("reset_email"), email},
                                                                      {QStringLiteral("captcha_response"), server.captchaAnswerForHash(hash)},
                                                                      {QStringLiteral("captcha_hash"), hash}}));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.xml().root().attribute("title"), QStringLiteral("Password reset"));
    }
}

TEST_F(SampleServerTest, ProfileSessionAndLinkedServices) {
    const Login l = login();
    HttpResult r = api("PUT", QStringLiteral("/users/demo"), l, {},
                       userEnvelope(QStringLiteral("demo"), QString(), {{QStringLiteral("city"), QStringLiteral("Porto")}}));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(userField(listOf(r.xml()).firstChild("tavrelItem"), QStringLiteral("city")), QStringLiteral("Porto"));
    login() ;  // an empty password in an update keeps the old one
    EXPECT_EQ(api("GET", QStringLiteral("/users/demo/sessions/") + l.sessionId, l).status, 200);
    // The token and the query's session id are valid here; the id in the path has to match as
    // well.
    EXPECT_EQ(api("GET", QStringLiteral("/users/demo/sessions/nope"), l).status, 401);
    // Storing a service's token shows in the next login.
    XmlDocument body = XmlDocument::create("Tavrel");
    XmlElement item = body.root().addChild("tavrelItems").addChild("tavrelItem");
    // Only the first pair names its type. The braces of the second take theirs from it, which the
    // loop's list needs because all its elements must have one type.
    for (const auto& [k, v] : {std::pair<QString, QString>{QStringLiteral("info_type"), QStringLiteral("ACCESS_TOKEN")},
                               {QStringLiteral("info_value"), QStringLiteral("tok-123")}}) {
        XmlElement a = item.addChild("attribute");
        a.setAttribute("label", k);
        a.setAttribute("value", v);
    }
    EXPECT_EQ(api("PUT", QStringLiteral("/users/demo/services/facebook"), l, {}, body.toBytes()).status, 200);
    // A new sign-in is needed because the services are part of its reply.
    r = client.send("POST", rest(QStringLiteral("/users/demo/sessions/dummy")), userEnvelope(QStringLiteral("demo"), QStringLiteral("tavrel-demo")));
    EXPECT_EQ(r.xml().root().firstChild("user_services").firstChild("service").text(), QStringLiteral("tok-123"));
}

TEST_F(SampleServerTest, QuestionsFeedbackGeocodingAndServiceForms) {
    const Login l = login();
    XmlDocument doc = api("GET", QStringLiteral("/users/demo/brain/answer_question"), l,
                          {{QStringLiteral("preferences"), QString()}, {QStringLiteral("question"), QStringLiteral("Will it RAIN today?")}})
                          .xml();
    EXPECT_TRUE(doc.root().firstChild("preparedSentence").childText("sentence").contains(QLatin1String("sunshine")));
    doc = api("GET", QStringLiteral("/users/demo/brain/answer_question"), l, {{QStringLiteral("question"), QStringLiteral("xyzzy")}}).xml();
    // A question the server does not know still gets a sentence, so a client always has something
    // to show for it.
    EXPECT_FALSE(doc.root().firstChild("preparedSentence").childText("sentence").isEmpty());

    EXPECT_EQ(api("POST", QStringLiteral("/users/demo/bug"), l, {{QStringLiteral("desc"), QStringLiteral("It works\n\nReported By: demo")}}).status, 200);
    // A description of spaces alone counts as empty. The list compared next must hold just the
    // first text with its line breaks intact, which shows that the refused one was not kept.
    EXPECT_EQ(api("POST", QStringLiteral("/users/demo/bug"), l, {{QStringLiteral("desc"), QStringLiteral("  ")}}).status, 400);
    EXPECT_EQ(server.feedback(), (QStringList{"It works\n\nReported By: demo"}));

    // The place lookup needs no sign-in, so it goes through client.send() without a token.
    // Coordinates that are not numbers give a 400 below, not some default place.
    doc = client.send("GET", url(QStringLiteral("/geo/findNearbyPlaceName"), {{QStringLiteral("lat"), QStringLiteral("41.1")}, {QStringLiteral("lng"), QStringLiteral("-8.6")}})).xml();
    EXPECT_EQ(doc.root().firstChild("geoname").childText("name"), QStringLiteral("Porto"));
    EXPECT_EQ(doc.root().firstChild("geoname").childText("countryName"), QStringLiteral("Portugal"));
    EXPECT_EQ(client.send("GET", url(QStringLiteral("/geo/findNearbyPlaceName"), {{QStringLiteral("lat"), QStringLiteral("north")}})).status, 400);

    // The start of a name in small letters is enough to find the city, and an empty country does
    // not narrow the search.
    doc = api("GET", QStringLiteral("/users/demo/lookup/cities"), l, {{QStringLiteral("name"), QStringLiteral("por")}, {QStringLiteral("country"), QString()}}).xml();
    ASSERT_EQ(doc.root().children("city").size(), 1u);
    EXPECT_EQ(doc.root().firstChild("city").attribute("name"), QStringLiteral("Porto"));
}

TEST_F(SampleServerTest, SocialNetworkStandIn) {
    // Authorisation hands a code back to the loopback only.
    HttpResult r = client.send("GET", url(QStringLiteral("/social/oauth/authorize"),
                                          {{QStringLiteral("client_id"), QStringLiteral("tavrel-app")},
                                           {QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1:5555/cb")},
                                           {QStringLiteral("response_type"), QStringLiteral("code")},
                                           {QStringLiteral("state"), QStringLiteral("s1")}}));
    // The client hands the redirect back without following it, so the test can read the Location
    // header; nothing listens at the callback address.
    ASSERT_EQ(r.status, 302);
    const QUrl back(QString::fromLatin1(r.header("Location")));
    EXPECT_EQ(back.host(), QStringLiteral("127.0.0.1"));
    // The state has to come back unchanged, because an OAuth client uses it to match the answer to
    // its own request.
    EXPECT_EQ(QUrlQuery(back).queryItemValue(QStringLiteral("state")), QStringLiteral("s1"));
    const QString code = QUrlQuery(back).queryItemValue(QStringLiteral("code"));
    EXPECT_EQ(client.send("GET", url(QStringLiteral("/social/oauth/authorize"),
                                     {{QStringLiteral("client_id"), QStringLiteral("tavrel-app")},
                                      {QStringLiteral("redirect_uri"), QStringLiteral("http://evil.example/cb")}}))
                  .status,
              400);
    r = client.send("POST", url(QStringLiteral("/social/oauth/token"), {{QStringLiteral("code"), code}}));
    ASSERT_EQ(r.status, 200);
    // These replies are JSON, unlike the XML of the account interface. If the body cannot be
    // parsed or the field is missing, the chain ends in an empty string, which the assertion after
    // it catches.
    const QString token = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("access_token")).toString();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(client.send("POST", url(QStringLiteral("/social/oauth/token"), {{QStringLiteral("code"), code}})).status, 400) << "codes answer once";
    // Posting to the feed.
    r = client.send("POST", url(QStringLiteral("/social/graph/me/feed"), {{QStringLiteral("message"), QStringLiteral("I am using Tavrel")}}), {},
                    {{"Authorization", "Bearer " + token.toLatin1()}});
    EXPECT_EQ(r.status, 200);
    // The token went in the Authorization header here; the next request sends a bad one as a
    // parameter instead. Its refusal is a 400 with a JSON error object whose type and message are
    // checked.
    EXPECT_EQ(server.socialPosts(), (QStringList{"I am using Tavrel"}));
    r = client.send("POST", url(QStringLiteral("/social/graph/me/feed"), {{QStringLiteral("message"), QStringLiteral("x")}, {QStringLiteral("access_token"), QStringLiteral("bad")}}));
    EXPECT_EQ(r.status, 400);
    const QJsonObject err = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("error")).toObject();
    EXPECT_EQ(err.value(QStringLiteral("type")).toString(), QStringLiteral("OAuthException"));
    EXPECT_TRUE(err.value(QStringLiteral("message")).toString().contains(QLatin1String("Error validating access token")));
}

TEST_F(SampleServerTest, NeverLogsPasswordsTokensOrSessionIds) {
    // Created before the sign-in so that the lines logged during it are among those searched.
    tavrel::test::LogCapture capture;
    const Login l = login();
    // This path contains the session id, so logging it as received would reveal the id. The failed
    // sign-in below does the same for a mistyped password.
    api("GET", QStringLiteral("/users/demo/sessions/") + l.sessionId, l);
    api("GET", QStringLiteral("/users/demo/skills"), l);
    client.send("POST", rest(QStringLiteral("/users/demo/sessions/dummy")), userEnvelope(QStringLiteral("demo"), QStringLiteral("wrong-pass")));
    // Without any captured line the loop would pass and prove nothing.
    ASSERT_FALSE(capture.lines().isEmpty());
    for (const QString& line : capture.lines()) {
        EXPECT_FALSE(line.contains(l.token)) << line.toStdString();
        EXPECT_FALSE(line.contains(l.sessionId)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("tavrel-demo"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("wrong-pass"))) << line.toStdString();
    }
}

TEST_F(SampleServerTest, NamesFromOutsideCannotForgeLogLines) {
    tavrel::test::LogCapture capture;
    // Logged as it is, the name would end one line after "x" and start another with "forged",
    // which would look like an entry of its own. The line break is in both the path and the body,
    // so whichever the server logs is covered.
    client.send("POST", rest(QStringLiteral("/users/x\nforged/sessions/dummy")), userEnvelope(QStringLiteral("x\nforged"), QStringLiteral("p")));
    ASSERT_FALSE(capture.lines().isEmpty());
    for (const QString& line : capture.lines()) EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
}

TEST(SampleServerData, ABrokenFixtureFolderIsReportedNotServed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Works on a copy, because the test damages a file and the other tests read the shared fixture
    // folder. The temporary folder is removed when dir goes out of scope.
    ASSERT_TRUE(tavrel::test::copyDirectory(SampleServer::defaultDataDir(), dir.path()));
    ASSERT_TRUE(tavrel::test::writeFile(dir.filePath(QStringLiteral("users.xml")), "<users><user userName="));
    // Bad data does not stop the object from being built. It is reported by isValid(), with the
    // file's name in errorString(), so callers have to ask before they listen.
    SampleServer broken(dir.path());
    EXPECT_FALSE(broken.isValid());
    EXPECT_TRUE(broken.errorString().contains(QLatin1String("users.xml"))) << broken.errorString().toStdString();
    tavrel::sample::SampleRequest r;
    r.method = "GET";
    r.path = QStringLiteral("/Pelmora/resources/terms.txt");
    // The terms file itself is intact, yet it is refused: one unreadable file stops the whole
    // server from serving, so nobody works with half the data.
    EXPECT_EQ(broken.handle(r).status, 500);
    // A copy with one user less still serves, from its own folder.
    ASSERT_TRUE(tavrel::test::writeFile(dir.filePath(QStringLiteral("users.xml")),
                                        "<users><user userName=\"solo\" password=\"pw-solo\"/></users>"));
    SampleServer copy(dir.path());
    ASSERT_TRUE(copy.isValid()) << copy.errorString().toStdString();
    r.method = "POST";
    r.path = QStringLiteral("/Pelmora/rest/users/demo/sessions/dummy");
    r.body = userEnvelope(QStringLiteral("demo"), QStringLiteral("tavrel-demo"));
    // The user demo exists in the default folder but not in this copy, so the refusal shows that
    // accounts come from the folder given and are not mixed with the default ones.
    EXPECT_EQ(copy.handle(r).status, 403);
    r.path = QStringLiteral("/Pelmora/rest/users/solo/sessions/dummy");
    r.body = userEnvelope(QStringLiteral("solo"), QStringLiteral("pw-solo"));
    EXPECT_EQ(copy.handle(r).status, 200);
}

TEST(SampleServerProgram, StartsPrintsItsLineAndAnswers) {
    QProcess p;
    // Both ports are 0, so the program picks free ones and the test learns them from the line it
    // prints.
    p.start(QStringLiteral(TAVREL_BINARY_DIR "/tools/sample-server/tavrel-sample-server"),
            {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--https-port"), QStringLiteral("0")});
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray out;
    // The line may arrive in pieces, so output is collected until a line break is seen. At most
    // 100 waits of 200 ms, about 20 seconds, pass before the check below fails.
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    // The pattern is anchored at both ends, so any other text on standard output fails the test.
    // Scripts can therefore take the ports from this output without searching for them.
    const QRegularExpression line(QStringLiteral("^listening http=(\\d+) https=(\\d+)\n$"));
    const auto m = line.match(QString::fromLatin1(out));
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    SampleClient client;
    for (const auto& [scheme, port] : {std::pair<QString, QString>{QStringLiteral("http"), m.captured(1)}, {QStringLiteral("https"), m.captured(2)}}) {
        const HttpResult r = client.send("GET", QUrl(scheme + QStringLiteral("://127.0.0.1:") + port + QStringLiteral("/Pelmora/resources/terms.txt")));
        EXPECT_EQ(r.status, 200) << scheme.toStdString();
    }
    // Asks the program to end and gives it five seconds. If it is still running after that, the
    // QProcess destructor kills it.
    p.terminate();
    p.waitForFinished(5000);
}

TEST(SampleServerProgram, RefusesABadPortAndAMissingDataFolder) {
    // Each list has one thing wrong: a port that is not a number, then a data folder that does not
    // exist together with valid ports.
    for (const QStringList& args : {QStringList{"--http-port", "x", "--https-port", "0"},
                                    QStringList{"--http-port", "0", "--https-port", "0", "--data", "/nonexistent/folder"}}) {
        QProcess p;
        p.start(QStringLiteral(TAVREL_BINARY_DIR "/tools/sample-server/tavrel-sample-server"), args);
        // The program has to end by itself; if it started to serve in spite of the bad arguments,
        // this wait would run out and fail.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_NE(p.exitCode(), 0) << args.join(' ').toStdString();
        // Standard output must stay empty, so whoever waits for the listening line is not misled
        // by a start that failed.
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

}  // namespace
