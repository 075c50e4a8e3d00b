// The request layer's URLs, exactly as it builds them, reach the right
// handlers: escaped user names in paths, escaped parameters, the fixed
// fields at the end, the session id in the query.
#include <gtest/gtest.h>

#include "SampleClient.h"
#include "SampleServer.h"
#include "data/net/RequestUrl.h"

using tavrel::RequestUrlContext;
using tavrel::RequestUrlParts;
using tavrel::XmlDocument;
using tavrel::XmlElement;
using tavrel::sample::SampleServer;
using tavrel::test::HttpResult;
using tavrel::test::SampleClient;
namespace requesturl = tavrel::requesturl;

namespace {

// Each test gets a fresh server and client. `ctx` and `token` hold the signed-in state between
// requests: signIn() fills them from a reply, and send() reads them when it builds the next
// request, so the order of calls matters.
class ClientContract : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so the hosts below can be filled in only
        // after listen() has succeeded.
        ASSERT_TRUE(server.listen(0, 0)) << server.errorString().toStdString();
        ctx.httpHost = QStringLiteral("127.0.0.1:%1").arg(server.httpPort());
        ctx.httpsHost = QStringLiteral("127.0.0.1:%1").arg(server.httpsPort());
        ctx.timeZoneOffsetSeconds = -12600;  // UTC-3:30
        ctx.longitude = -9.13;
        ctx.latitude = 38.71;
        ctx.clientVersion = QStringLiteral("0.1 (test)");
        ctx.platform = QStringLiteral("linux");
        ctx.os = QStringLiteral("Debian 12");
    }

    HttpResult send(const QByteArray& method, const RequestUrlParts& parts, const QByteArray& body = {}) {
        // Strict parsing rejects a badly escaped URL, where the tolerant mode would quietly repair
        // it and hide a mistake in the builder.
        const QUrl url = QUrl::fromEncoded(requesturl::build(parts, ctx), QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << requesturl::build(parts, ctx).toStdString();
        QList<QPair<QByteArray, QByteArray>> headers;
        // The token is taken at the time of the call, so a request made after a second signIn()
        // carries the newer one.
        if (parts.authenticated) headers.append({QByteArrayLiteral("at"), token.toLatin1()});
        return client.send(method, url, body, headers);
    }

    // Builds the body for both registration and login: one tavrelItem whose `attribute` children
    // carry a label and a value each. The XML writer does the escaping, so the "&" in a password
    // can be passed as it is.
    QByteArray userEnvelope(const QString& name, const QString& password) {
        XmlDocument doc = XmlDocument::create("Tavrel");
        XmlElement item = doc.root().addChild("tavrelItems").addChild("tavrelItem");
        for (const auto& [l, v] : {std::pair<QString, QString>{QStringLiteral("userName"), name}, {QStringLiteral("password"), password}}) {
            XmlElement a = item.addChild("attribute");
            a.setAttribute("label", l);
            a.setAttribute("value", v);
        }
        return doc.toBytes();
    }

    // The token sits on the root element, the session id among the labelled attributes of the
    // first item. If no attribute has that label, the earlier session id stays in `ctx`.
    void signIn(const XmlDocument& reply) {
        token = reply.root().attribute("active_token");
        for (XmlElement a : reply.root().firstChild("tavrelItems").firstChild("tavrelItem").children("attribute"))
            if (a.attribute("label") == QLatin1String("sessionId")) ctx.sessionId = a.attribute("value");
    }

    SampleServer server;
    SampleClient client;
    RequestUrlContext ctx;
    QString token;
};

// One long session in which the steps build on each other: registering gives the name, token and
// session id that the later requests need. The status is mostly checked with ASSERT, because going
// on after a failed step would only add misleading failures.
TEST_F(ClientContract, RegisterAUserWithABlankThenUseTheApi) {
    // Captcha, then registration under an escaped name.
    HttpResult cap = send("GET", {QStringLiteral("/captcha"), {}, true, false, true});
    ASSERT_EQ(cap.status, 200);
    // The header name has to be spelled just as the server sends it; only case is ignored. With
    // another spelling the hash would be empty and no captcha answer could be found for it.
    const QString hash = QString::fromLatin1(cap.header("Captcha-Signautre"));
    const QString name = QStringLiteral("ana maria");
    HttpResult r = send("POST",
                        {requesturl::joinPath({QStringLiteral("users"), name}),
                         {{QStringLiteral("captcha_response"), server.captchaAnswerForHash(hash)}, {QStringLiteral("captcha_hash"), hash}},
                         true, false, true},
                        userEnvelope(name, QStringLiteral("pa ss+word&1")));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    signIn(r.xml());
    // The later paths hold ###USER_NAME### instead of the name, so the context must know it before
    // they are built.
    ctx.userName = name;
    ASSERT_FALSE(ctx.sessionId.isEmpty());

    // Log in again through the escaped path, with a password full of URL signs.
    r = send("POST", {requesturl::joinPath({QStringLiteral("users"), name, QStringLiteral("sessions"), QStringLiteral("dummy")}), {}, true, false, true},
             userEnvelope(name, QStringLiteral("pa ss+word&1")));
    ASSERT_EQ(r.status, 200);
    // Takes over the token and session id of the new login for all that follows.
    signIn(r.xml());

    // The placeholder path, "preferences" with commas, the session id in the query.
    r = send("GET", {QStringLiteral("/users/###USER_NAME###/skills"), {{QStringLiteral("preferences"), QStringLiteral("1,1.3")}}, false, true, true});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const XmlDocument skills = r.xml();
    XmlElement first = skills.root().firstChild("tavrelItems").firstChild("tavrelItem");
    EXPECT_EQ(first.attribute("id"), QStringLiteral("1"));
    // This request has to bring the skill without its structure.
    EXPECT_FALSE(first.hasChild("structure"));

    // Paging with the escaped item_info, then the next page by the last id.
    const QStringList items = {QStringLiteral("users"), QStringLiteral("###USER_NAME###"), QStringLiteral("skills"), QStringLiteral("1"),
                               QStringLiteral("sources"), QStringLiteral("201"), QStringLiteral("items")};
    // `offset` must stay first, since the next page changes it by position. The empty search_query
    // and the comma at the end of item_info belong to what is tested.
    const tavrel::RequestParams page{{QStringLiteral("offset"), QStringLiteral("0")}, {QStringLiteral("search_query"), QString()},
                                     {QStringLiteral("item_info"), QStringLiteral("identifier,world,")}};
    r = send("GET", {requesturl::joinPath(items), page, false, true, true});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.xml().root().firstChild("tavrelItems").children("tavrelItem").size(), 10u);
    tavrel::RequestParams more = page;
    more[0].second = QStringLiteral("10");
    r = send("GET", {requesturl::joinPath(items + QStringList{QStringLiteral("1010")}), more, true, true, true});
    ASSERT_EQ(r.status, 200);
    // After ten items, with 1010 given as the last id, the page must start at 1011: starting at
    // 1010 would show an item twice, at 1012 would lose one.
    EXPECT_EQ(r.xml().root().firstChild("tavrelItems").firstChild("tavrelItem").attribute("id"), QStringLiteral("1011"));

    // A comment whose text holds commas, parentheses, "&" and "+".
    r = send("GET", {requesturl::joinPath(items + QStringList{QStringLiteral("1002"), QStringLiteral("details")}),
                     {{QStringLiteral("item_info"), QStringLiteral("identifier,world-2,action,add_comments,message,(1+1, & (two)),")}},
                     true, true, true});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    // The check is on the raw XML, where "&" is written as "&amp;". The "+" must survive too; left
    // unescaped in a query, it can be read as a blank.
    EXPECT_TRUE(r.body.contains("1+1, &amp; (two)")) << r.body.toStdString();

    // A question with a question mark and a feedback text with line breaks.
    r = send("GET", {QStringLiteral("/users/###USER_NAME###/brain/answer_question"),
                     {{QStringLiteral("preferences"), QString()}, {QStringLiteral("question"), QStringLiteral("Is it sunny?")}}, false, true, true});
    EXPECT_EQ(r.status, 200);
    r = send("POST", {QStringLiteral("/users/###USER_NAME###/bug"), {{QStringLiteral("desc"), QStringLiteral("Great\n\nReported By: ana maria")}}, false, true, true});
    EXPECT_EQ(r.status, 200);
    // Comparing the whole list also proves that the text was stored once, with both line breaks
    // intact.
    EXPECT_EQ(server.feedback(), (QStringList{"Great\n\nReported By: ana maria"}));

    // A resource: plain HTTP under the base path, no token.
    r = send("GET", {QStringLiteral("/resources/terms.txt"), {}, false, false, false});
    EXPECT_EQ(r.status, 200);
    // The reverse-geocoding lookup by absolute address.
    r = send("GET", {QStringLiteral("http://127.0.0.1:%1/geo/findNearbyPlaceName").arg(server.httpPort()),
                     {{QStringLiteral("lat"), QStringLiteral("38.716670")}, {QStringLiteral("lng"), QStringLiteral("-9.133330")}}, false, false, false});
    EXPECT_EQ(r.xml().root().firstChild("geoname").childText("name"), QStringLiteral("Lisbon"));
}

// The password is the demo account's real one, so the refusal can only come from the name. Were
// the slash taken as a separator, the path would have "demo" and "skills" as two segments.
TEST_F(ClientContract, ASlashInAUserNameCannotReachAnotherPath) {
    // "demo/skills" escaped is one segment: a user that does not exist.
    const HttpResult r = send("POST", {requesturl::joinPath({QStringLiteral("users"), QStringLiteral("demo/skills"), QStringLiteral("sessions"), QStringLiteral("dummy")}), {}, true, false, true},
                              userEnvelope(QStringLiteral("demo/skills"), QStringLiteral("tavrel-demo")));
    EXPECT_EQ(r.status, 403);
}

}  // namespace
