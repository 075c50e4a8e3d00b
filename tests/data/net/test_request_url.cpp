/*
 * Compares the URLs that requesturl builds with complete expected strings, and checks its
 * escaping, path joining and log form separately. The build cases take hand-made contexts, so they
 * need neither settings nor a device; the last test is the one that has currentContext collect its
 * values from DeploymentSettings and the fake device. A built URL carries its query in a fixed
 * order: session id, the caller's parameters, TZ, then location and client details, with & after
 * every entry.
 */
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "data/net/NetFakes.h"
#include "data/net/RequestUrl.h"
#include "NetTestSupport.h"

using namespace tavrel;

namespace {

// The spaces in the user name and version must come out as %20. The default offset of 7200 seconds
// yields TZ=2.
RequestUrlContext context(int tzSeconds = 7200) {
    RequestUrlContext c;
    c.httpHost = QStringLiteral("srv.test:8080");
    c.httpsHost = QStringLiteral("srv.test:8443");
    c.userName = QStringLiteral("a b");
    c.sessionId = QStringLiteral("S1");
    c.longitude = 13.4;
    c.latitude = -52.25;
    c.timeZoneOffsetSeconds = tzSeconds;
    c.clientVersion = QStringLiteral("2.0 beta");
    c.platform = QStringLiteral("TestPhone");
    c.os = QStringLiteral("12.1");
    return c;
}

// The tail that every expected URL ends with. It has to match the values in context(); coordinates
// are written with six decimals, so 13.4 becomes 13.400000.
const QString kFixed = QStringLiteral(
    "long=13.400000&lat=-52.250000&client_version=2.0%20beta&platform=TestPhone&os=12.1&");

struct UrlCase {
    const char* name;
    // Written in the cases as path, parameters and three flags: HTTPS, session id, and the /rest
    // part. So false, true, true gives an http URL with a sessionId under /Pelmora/rest.
    RequestUrlParts parts;
    RequestUrlContext context;
    QString expected;
};

}  // namespace

TEST(RequestUrl, BuildsEveryFormOfTheTable) {
    // Unescaped, the / ? and # would split the path or start a query or fragment, and "a&b=c"
    // would smuggle in a parameter named b.
    RequestUrlContext hostile = context();
    hostile.userName = QStringLiteral("x/y?z#w");
    hostile.sessionId = QStringLiteral("a&b=c");
    // TZ is in whole hours with the fraction dropped: -12600 / 3600 = -3.5 gives -3, and 20700 /
    // 3600 = 5.75 gives 5. For an absolute path the HTTPS, session and rest flags have no effect,
    // yet the parameters, TZ and the fixed tail are still appended.
    const std::vector<UrlCase> cases = {
        {"skills path, relative, authenticated, UTC+2",
         {"/users/###USER_NAME###/skills", {{"offset", "0"}}, false, true, true},
         context(7200),
         "http://srv.test:8080/Pelmora/rest/users/a%20b/skills?sessionId=S1&offset=0&TZ=2&" + kFixed},
        {"UTC-3:30 truncates toward zero",
         {"/captcha", {}, true, false, true},
         context(-12600),
         "https://srv.test:8443/Pelmora/rest/captcha?TZ=-3&" + kFixed},
        {"UTC+5:45 and no rest part, no session",
         {"/resources/terms.txt", {}, false, false, false},
         context(20700),
         "http://srv.test:8080/Pelmora/resources/terms.txt?TZ=5&" + kFixed},
        {"absolute path keeps the placeholder and gets no session id",
         {"http://geo.test/find/###USER_NAME###", {{"lat", "1"}}, true, true, true},
         context(0),
         "http://geo.test/find/###USER_NAME###?lat=1&TZ=0&" + kFixed},
        {"user name and session id cannot change the request",
         {"/users/###USER_NAME###/skills", {}, true, true, true},
         hostile,
         "https://srv.test:8443/Pelmora/rest/users/x%2Fy%3Fz%23w/skills?sessionId=a%26b%3Dc&TZ=2&" + kFixed},
        {"keys are escaped like values, in the given order",
         {"/x", {{"k&=", "a b&c=d/\u00e9"}, {"item_info", "identifier,7,"}}, false, false, true},
         context(),
         "http://srv.test:8080/Pelmora/rest/x?k%26%3D=a%20b%26c%3Dd%2F%C3%A9&item_info=identifier%2C7%2C&TZ=2&" +
             kFixed},
        {"an https path counts as relative",
         {"https://elsewhere/p", {}, false, false, false},
         context(),
         "http://srv.test:8080/Pelmorahttps://elsewhere/p?TZ=2&" + kFixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray url = requesturl::build(c.parts, c.context);
        // Latin-1 maps each byte to one character, so a byte left unescaped would show up as a
        // mismatch.
        EXPECT_EQ(QString::fromLatin1(url), c.expected);
        EXPECT_TRUE(url.endsWith('&'));
    }
}

// Escaping works on UTF-8 bytes, so one accented letter turns into two escapes, %C3%A9. A null
// string stays null instead of becoming empty.
TEST(RequestUrl, EscapeLeavesOnlyTheSafeCharacters) {
    EXPECT_EQ(requesturl::escape(QStringLiteral("a b&c=d/\u00e9")), QStringLiteral("a%20b%26c%3Dd%2F%C3%A9"));
    EXPECT_EQ(requesturl::escape(QStringLiteral("-_.!~*'()$")), QStringLiteral("-_.!~*'()$"));
    EXPECT_EQ(requesturl::escape(QStringLiteral("+,:;?@#<>\"\n\t%")),
              QStringLiteral("%2B%2C%3A%3B%3F%40%23%3C%3E%22%0A%09%25"));
    EXPECT_TRUE(requesturl::escape(QString()).isNull());
}

// A slash inside a segment becomes %2F, so "3/../4" remains a single segment and cannot climb the
// path. The placeholder passes unescaped because build looks for that exact text when it puts in
// the user name.
TEST(RequestUrl, JoinPathEscapesEverySegmentButThePlaceholder) {
    EXPECT_EQ(requesturl::joinPath({"users", "###USER_NAME###", "skills", "3/../4", "items", "a?b#c"}),
              QStringLiteral("/users/###USER_NAME###/skills/3%2F..%2F4/items/a%3Fb%23c"));
    EXPECT_EQ(requesturl::joinPath({"users", "x y", "sessions", "dummy"}), QStringLiteral("/users/x%20y/sessions/dummy"));
}

TEST(RequestUrl, LogFormHidesTheSessionId) {
    const QByteArray url = "http://h/Pelmora/rest/users/u/skills?sessionId=SECRET42&offset=0&TZ=0&";
    const QString logged = requesturl::redactedForLog(url);
    EXPECT_FALSE(logged.contains(QStringLiteral("SECRET42")));
    EXPECT_TRUE(logged.contains(QStringLiteral("offset=0")));

    // Session validation carries the id as a path segment; the login path's "dummy" is no secret.
    const QString validation =
        requesturl::redactedForLog("https://h/Pelmora/rest/users/u/sessions/SECRET42?sessionId=SECRET42&TZ=0&");
    // The id occurs twice in this URL, as a path segment and as a query value, and both have to
    // go.
    EXPECT_FALSE(validation.contains(QStringLiteral("SECRET42"))) << validation.toStdString();
    EXPECT_TRUE(validation.contains(QStringLiteral("/users/u/sessions/<hidden>?"))) << validation.toStdString();
    EXPECT_TRUE(requesturl::redactedForLog("https://h/Pelmora/rest/users/u/sessions/dummy?TZ=0&")
                    .contains(QStringLiteral("/sessions/dummy?")));
    // Only the whole segment "dummy" is let through; a segment that merely begins with it is
    // hidden.
    EXPECT_FALSE(requesturl::redactedForLog("https://h/Pelmora/rest/users/u/sessions/dummyX")
                     .contains(QStringLiteral("dummyX")));
}

TEST(RequestUrl, CurrentContextComesFromSettingsAndDevice) {
    fakes::InstalledFakes fakes;
    fakes.device.tzSeconds = -3600 * 5;
    auto& s = DeploymentSettings::instance();
    s.setOverride("server/host", "10.1.2.3");
    // Port 80 is the default for http and is left out of the host, while 9443 is not the https
    // default and gets appended.
    s.setOverride("server/httpPort", 80);
    s.setOverride("server/httpsPort", 9443);
    const RequestUrlContext c = requesturl::currentContext();
    // The settings instance is shared by the whole process, so the overrides are removed before
    // the checks; the context already holds its own values.
    s.clearOverrides();
    EXPECT_EQ(c.httpHost, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(c.httpsHost, QStringLiteral("10.1.2.3:9443"));
    EXPECT_EQ(c.timeZoneOffsetSeconds, -18000);
    EXPECT_EQ(c.platform, QStringLiteral("TestPhone"));
    EXPECT_EQ(c.os, QStringLiteral("12.1"));
    EXPECT_EQ(c.clientVersion, QStringLiteral("2.0"));
}
