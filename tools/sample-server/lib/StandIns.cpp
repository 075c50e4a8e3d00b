/*
 * Answers place lookups and a small social network's login and feed from the data in SampleStore.
 * geoLookup only reads the store, whereas the social side keeps its codes, tokens and posts there.
 * socialStandIn routes by path and method: a login gives out a token at once or a code to be
 * exchanged for one, and socialGraph serves its paths only to a token listed in socialTokens.
 * Revoking a token takes it off that list, which ends its use.
 */
#include "StandIns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>

#include "Replies.h"

namespace tavrel::sample {

// Measures every place in turn and keeps the nearest. Without any places the reply is a "geonames"
// element with no children.
SampleReply geoLookup(const SampleStore& store, const SampleRequest& req, const QStringList& seg) {
    if (seg.size() != 1 || seg[0] != QLatin1String("findNearbyPlaceName")) return textReply(404, "Not found\n");
    bool okLat = false, okLng = false;
    const double lat = param(req, "lat").toDouble(&okLat);
    const double lng = param(req, "lng").toDouble(&okLng);
    XmlDocument doc = XmlDocument::create("geonames");
    if (!okLat || !okLng || std::abs(lat) > 90 || std::abs(lng) > 180) {
        XmlElement st = doc.root().addChild("status");
        st.setAttribute("message", QStringLiteral("invalid lat/lng"));
        st.setAttribute("value", QStringLiteral("14"));
        return xmlReply(doc, 400);
    }
    const Place* best = nullptr;
    double bestD = 0;
    for (const Place& p : store.places) {
        // A degree of longitude shrinks with the cosine of the latitude: at latitude 60 a
        // difference of 1 degree counts as 0.5. Squared distances are enough for comparing, so no
        // root is taken in the loop.
        const double dx = (p.lng - lng) * std::cos(lat * M_PI / 180.0), dy = p.lat - lat;
        const double d = dx * dx + dy * dy;
        // The null test accepts the first place whatever its distance; on a tie the earlier place
        // stays.
        if (!best || d < bestD) best = &p, bestD = d;
    }
    if (best) {
        XmlElement g = doc.root().addChild("geoname");
        g.addChild("name", best->name);
        g.addChild("countryName", best->country);
        g.addChild("lat", QString::number(best->lat, 'f', 5));
        g.addChild("lng", QString::number(best->lng, 'f', 5));
        // bestD is a square, so the root comes before the scaling: 0.5 degrees gives 55.6.
        g.addChild("distance", QString::number(std::sqrt(bestD) * 111.2, 'f', 1));
    }
    return xmlReply(doc);
}

namespace {

// The token is checked before the path, so a request without a valid one gets the token error even
// for an unknown path. A known path with an unsupported method falls through to the 404 at the
// end.
SampleReply socialGraph(SampleStore& store, const SampleRequest& req, const QStringList& path) {
    const auto value = [&req](const char* k) { return formOrQuery(req, k); };
    QString token = value("access_token");
    const QByteArray auth = req.header("Authorization");
    // The header is a fallback for when no access_token parameter is sent; 7 is the length of
    // "Bearer " with its space.
    if (token.isEmpty() && auth.startsWith("Bearer ")) token = QString::fromLatin1(auth.mid(7)).trimmed();
    if (token.isEmpty() || !store.socialTokens.contains(token)) {
        QJsonObject err{{QStringLiteral("type"), QStringLiteral("OAuthException")},
                        {QStringLiteral("message"), QStringLiteral("Error validating access token: the session is invalid.")},
                        {QStringLiteral("code"), 190}};
        return jsonReply(400, {{QStringLiteral("error"), err}});
    }
    const QString p = path.join(QLatin1Char('/'));
    if (p == QLatin1String("me") && req.method == "GET")
        return jsonReply(200, {{QStringLiteral("id"), QStringLiteral("1001")}, {QStringLiteral("name"), store.socialTokens[token]}});
    if (p == QLatin1String("me/feed") && req.method == "POST") {
        const QString message = value("message");
        // Trimming serves this test only: a message of blanks is refused, any other is stored as
        // it was sent.
        if (message.trimmed().isEmpty()) {
            QJsonObject err{{QStringLiteral("type"), QStringLiteral("GraphMethodException")},
                            {QStringLiteral("message"), QStringLiteral("(#100) A post needs a message.")}};
            return jsonReply(400, {{QStringLiteral("error"), err}});
        }
        store.socialPosts.append(message);
        // The size is read after the append, so the first post is "1001_1". The feed below numbers
        // its entries from i + 1 and so gives each post the same id; removing or reordering posts
        // would break that.
        return jsonReply(200, {{QStringLiteral("id"), QStringLiteral("1001_%1").arg(store.socialPosts.size())}});
    }
    if (p == QLatin1String("me/feed") && req.method == "GET") {
        QJsonArray data;
        for (int i = 0; i < store.socialPosts.size(); ++i)
            data.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("1001_%1").arg(i + 1)},
                                    {QStringLiteral("message"), store.socialPosts[i]}});
        return jsonReply(200, {{QStringLiteral("data"), data}});
    }
    // Ends the presented token only; other tokens of the same user go on working.
    if (p == QLatin1String("me/permissions") && req.method == "DELETE") {
        store.socialTokens.remove(token);
        return jsonReply(200, {{QStringLiteral("success"), true}});
    }
    return jsonReply(404, {{QStringLiteral("error"), QJsonObject{{QStringLiteral("type"), QStringLiteral("GraphMethodException")},
                                                                 {QStringLiteral("message"), QStringLiteral("Unknown path")}}}});
}

}  // namespace

SampleReply socialStandIn(SampleStore& store, const SampleRequest& req, const QStringList& s) {
    const auto value = [&req](const char* k) { return formOrQuery(req, k); };
    if (s.size() == 2 && s[0] == QLatin1String("oauth") && s[1] == QLatin1String("authorize") && req.method == "GET") {
        // Checked before the redirect address is used, so an unknown application gets a plain 400
        // and no redirect.
        if (value("client_id") != store.config.socialAppId) return textReply(400, "Unknown application\n");
        const QUrl redirect(value("redirect_uri"));
        const QString host = redirect.host();
        // Hands tokens back only to the loopback, never to another site.
        if (!redirect.isValid() || (redirect.scheme() != QLatin1String("http") && redirect.scheme() != QLatin1String("https")) ||
            (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")))
            return textReply(400, "The redirect address must be on this machine\n");
        QUrlQuery back;
        // Handed back unchanged on all three outcomes, if it was sent, so that the client can
        // match the answer to its request.
        const QString state = value("state");
        QUrl target = redirect;
        if (value("deny") == QLatin1String("1")) {
            back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
            if (!state.isEmpty()) back.addQueryItem(QStringLiteral("state"), state);
            target.setQuery(back);
        } else if (value("response_type") == QLatin1String("token")) {
            // This token works at once, since it goes straight into socialTokens. It travels in
            // the fragment, which a browser does not send on to the redirect host, so the client
            // has to read it from the address itself.
            const QString token = randomHex(16);
            store.socialTokens.insert(token, QStringLiteral("demo"));
            back.addQueryItem(QStringLiteral("access_token"), token);
            back.addQueryItem(QStringLiteral("expires_in"), QStringLiteral("3600"));
            if (!state.isEmpty()) back.addQueryItem(QStringLiteral("state"), state);
            target.setFragment(back.toString(QUrl::FullyEncoded));
        } else {
            const QString code = randomHex(8);
            // The access token is made now but waits under its code: socialGraph refuses it until
            // "oauth/token" moves it to socialTokens.
            store.socialCodes.insert(code, randomHex(16));
            back.addQueryItem(QStringLiteral("code"), code);
            if (!state.isEmpty()) back.addQueryItem(QStringLiteral("state"), state);
            target.setQuery(back);
        }
        SampleReply r = textReply(302, "Redirecting\n");
        // The login's result is carried entirely by this header; the body is just a note.
        r.headers.append({QByteArrayLiteral("Location"), target.toEncoded()});
        return r;
    }
    if (s.size() == 2 && s[0] == QLatin1String("oauth") && s[1] == QLatin1String("token") && req.method == "POST") {
        // take() removes the code, so it works once. An unknown or used code gives an empty string
        // and ends as "invalid_grant".
        const QString token = store.socialCodes.take(value("code"));
        if (token.isEmpty()) return jsonReply(400, {{QStringLiteral("error"), QStringLiteral("invalid_grant")}});
        store.socialTokens.insert(token, QStringLiteral("demo"));
        return jsonReply(200, {{QStringLiteral("access_token"), token},
                               {QStringLiteral("token_type"), QStringLiteral("bearer")},
                               {QStringLiteral("expires_in"), 3600}});
    }
    // Accepts any method, and reports success for a token that is not known as well.
    if (s.size() == 2 && s[0] == QLatin1String("oauth") && s[1] == QLatin1String("revoke")) {
        store.socialTokens.remove(value("token"));
        return jsonReply(200, {{QStringLiteral("success"), true}});
    }
    // Drops "graph", so that socialGraph sees paths such as "me/feed".
    if (!s.isEmpty() && s[0] == QLatin1String("graph")) return socialGraph(store, req, s.mid(1));
    return textReply(404, "Not found\n");
}

}  // namespace tavrel::sample
