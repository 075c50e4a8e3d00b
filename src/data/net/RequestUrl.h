#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavrel {

// Query parameters in the order they are sent.
using RequestParams = QList<QPair<QString, QString>>;

// What a request's URL is made of besides its own path and parameters.
struct RequestUrlContext {
    QString httpHost;    // host[:port] for plain HTTP
    QString httpsHost;   // host[:port] for HTTPS
    QString userName;    // the signed-in user, for "###USER_NAME###"
    QString sessionId;
    double longitude = 0;
    double latitude = 0;
    int timeZoneOffsetSeconds = 0;
    QString clientVersion;
    QString platform;
    QString os;
};

struct RequestUrlParts {
    QString path;
    RequestParams params;
    bool secure = false;
    bool authenticated = false;
    bool rest = false;
};

namespace requesturl {

constexpr const char* kBasePath = "/Pelmora";
constexpr const char* kRestPath = "/rest";
constexpr const char* kUserNamePlaceholder = "###USER_NAME###";

// A path that begins with "http://" is used as it stands; anything else is
// a path below the server's base path.
bool isAbsolute(const QString& path);

// The request's URL text, always ending with "&" (see the fixed fields).
QByteArray build(const RequestUrlParts& parts, const RequestUrlContext& context);

// The context of the running application: server host and ports from the
// deployment settings, user, session id and location from the session,
// device facts from the device-info hooks.
RequestUrlContext currentContext();

// A path from segments, each percent-escaped so that "/", "?" or "#" in an
// id or a typed name cannot change the request. The placeholder
// "###USER_NAME###" passes through for the request layer to replace.
QString joinPath(const QStringList& segments);

// The query escaping of values (and of keys), Util::escapeURLString: only
// letters, digits and - _ . ! ~ * ' ( ) $ stay as they are.
QString escape(const QString& text);

// The URL text with the session id's value and every other secret removed,
// for console lines.
QString redactedForLog(const QByteArray& url);

}  // namespace requesturl
}  // namespace tavrel
