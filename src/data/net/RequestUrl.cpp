/*
 * Builds the encoded URL of a server request and hides session ids in URLs meant for the log.
 * currentContext gathers settings, session and device values into a plain struct, and build turns
 * that struct and the request's parts into bytes without reading any global state itself. Values
 * are escaped as they are appended, and a last pass encodes only what is still not allowed in a
 * URL.
 */
#include "data/net/RequestUrl.h"

#include <QRegularExpression>

#include "core/Settings.h"
#include "data/net/NetHooks.h"
#include "data/net/SessionBridge.h"
#include "data/util/Util.h"

namespace tavrel::requesturl {
namespace {

QString hostWithPort(const QString& host, int port, int defaultPort) {
    // A port that is unset, negative or the scheme's default is left out: 8080 against 80 gives
    // "host:8080", while 80 or 0 gives "host".
    if (port <= 0 || port == defaultPort) return host;
    return host + QLatin1Char(':') + QString::number(port);
}

// Bytes that may not stand in a URL as they are (outside ASCII, blanks,
// controls) are encoded; everything else, escapes included, stays.
QByteArray encodeLeftovers(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // The bytes must be unsigned: as signed chars, those above 0x7F would be negative and break
    // both the range test and the table index. "é" is C3 A9 in UTF-8 and becomes "%C3%A9". "%" is
    // not in the list, so an existing "%20" is not encoded twice.
    for (unsigned char ch : text.toUtf8()) {
        if (ch <= 0x20 || ch >= 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '\\' || ch == '^' ||
            ch == '`' || ch == '{' || ch == '|' || ch == '}') {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        } else {
            out += char(ch);
        }
    }
    return out;
}

}  // namespace

bool isAbsolute(const QString& path) { return path.startsWith(QLatin1String("http://")); }

QString escape(const QString& text) { return Util::escapeURLString(text); }

QByteArray build(const RequestUrlParts& parts, const RequestUrlContext& context) {
    QString url;
    if (isAbsolute(parts.path)) {
        // An absolute path gets no base path, user name or session id, even when the request is
        // marked authenticated; the parameters and fixed fields below are still added.
        url = parts.path + QLatin1Char('?');
    } else {
        url = (parts.secure ? QStringLiteral("https://") + context.httpsHost
                            : QStringLiteral("http://") + context.httpHost);
        url += QLatin1String(kBasePath);
        if (parts.rest) url += QLatin1String(kRestPath);
        url += parts.path + QLatin1Char('?');
        // The name is escaped before it goes in, so a "/" in it cannot add a path segment. This
        // has to come before the final encoding.
        url.replace(QLatin1String(kUserNamePlaceholder), escape(context.userName));
        if (parts.authenticated)
            url += QStringLiteral("sessionId=") + escape(context.sessionId) + QLatin1Char('&');
    }
    for (const auto& p : parts.params)
        url += escape(p.first) + QLatin1Char('=') + escape(p.second) + QLatin1Char('&');
    // Integer division truncates toward zero: UTC-3:30 is sent as -3.
    url += QStringLiteral("TZ=") + QString::number(context.timeZoneOffsetSeconds / 3600) + QLatin1Char('&');
    // "%lf" writes six decimals with a point whatever the locale: 13.4 is sent as 13.400000.
    url += QStringLiteral("long=") + QString::asprintf("%lf", context.longitude) + QLatin1Char('&');
    url += QStringLiteral("lat=") + QString::asprintf("%lf", context.latitude) + QLatin1Char('&');
    url += QStringLiteral("client_version=") + escape(context.clientVersion) + QLatin1Char('&');
    url += QStringLiteral("platform=") + escape(context.platform) + QLatin1Char('&');
    url += QStringLiteral("os=") + escape(context.os) + QLatin1Char('&');
    // Anything left outside ASCII (an absolute path given with raw text) is
    // encoded; what is already encoded stays as it is.
    return encodeLeftovers(url);
}

RequestUrlContext currentContext() {
    const DeploymentSettings& s = DeploymentSettings::instance();
    const QString host = s.string(QStringLiteral("server/host"));
    RequestUrlContext c;
    c.httpHost = hostWithPort(host, s.integer(QStringLiteral("server/httpPort")), 80);
    c.httpsHost = hostWithPort(host, s.integer(QStringLiteral("server/httpsPort")), 443);
    c.userName = netsession::userName();
    c.sessionId = netsession::sessionId();
    c.longitude = netsession::longitude();
    c.latitude = netsession::latitude();
    const DeviceInfoHooks& device = NetHooks::deviceInfo();
    c.timeZoneOffsetSeconds = device.timeZoneOffsetSeconds();
    c.clientVersion = device.clientVersion();
    c.platform = device.deviceType();
    c.os = device.osVersion();
    return c;
}

QString joinPath(const QStringList& segments) {
    QString path;
    for (const QString& s : segments) {
        path += QLatin1Char('/');
        // The placeholder must stay unescaped, or build would not find it to replace. The segments
        // "users", "###USER_NAME###", "a/b" give "/users/###USER_NAME###/a%2Fb".
        path += s == QLatin1String(kUserNamePlaceholder) ? s : escape(s);
    }
    return path;
}

QString redactedForLog(const QByteArray& url) {
    static const QRegularExpression session(QStringLiteral("([?&]sessionId=)[^&]*"));
    // Validating a session puts its id in the path: /users/<name>/sessions/<id>.
    static const QRegularExpression sessionSegment(QStringLiteral("(/sessions/)(?!dummy(?:[/?#]|$))[^/?#]+"));
    QString text = QString::fromLatin1(url);
    text.replace(session, QStringLiteral("\\1<hidden>"));
    // The lookahead leaves the literal segment "dummy" readable, but only as a whole segment:
    // "/sessions/dummy2" is still hidden.
    text.replace(sessionSegment, QStringLiteral("\\1<hidden>"));
    return text;
}

}  // namespace tavrel::requesturl
