#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrel::netsession {

// What the request layer reads from and writes to the process-wide session
// and cache, in one place.
QString userName();
QString sessionId();
QString activeToken();
void setActiveToken(const QString& token);
double latitude();
double longitude();
QString patchVersion();
void setPatchVersion(const QString& version);
QString clientPatchVersion();
void setClientPatchVersion(const QString& version);
bool doesCacheDirExist();
// The resource cache.
std::optional<QByteArray> cachedResource(const QString& path);
void cacheResource(const QString& path, const QByteArray& bytes);
void dropCachedResource(const QString& path);

}  // namespace tavrel::netsession

namespace tavrel::netsession {
// Tests sign a user in (name and session id) or out (empty name).
void setUserForTesting(const QString& userName, const QString& sessionId);
}  // namespace tavrel::netsession
