#include "data/net/SessionBridge.h"

#include <QDir>
#include <QVariantMap>

#include "core/Settings.h"

// Interim state until the session and cache land; then every function
// forwards to TavrelSession / TavrelCache.
namespace tavrel::netsession {
namespace {
QVariantMap& state() {
    static QVariantMap m;
    return m;
}
}  // namespace

QString userName() { return state().value(QStringLiteral("userName")).toString(); }
QString sessionId() { return state().value(QStringLiteral("sessionId")).toString(); }
QString activeToken() { return state().value(QStringLiteral("active_token")).toString(); }
void setActiveToken(const QString& token) { state().insert(QStringLiteral("active_token"), token); }
double latitude() { return 0.0; }
double longitude() { return 0.0; }
QString patchVersion() { return state().value(QStringLiteral("patch_version")).toString(); }
void setPatchVersion(const QString& version) { state().insert(QStringLiteral("patch_version"), version); }
QString clientPatchVersion() { return state().value(QStringLiteral("client_patch_version")).toString(); }
void setClientPatchVersion(const QString& version) { state().insert(QStringLiteral("client_patch_version"), version); }
std::optional<QByteArray> cachedResource(const QString&) { return std::nullopt; }
void cacheResource(const QString&, const QByteArray&) {}
bool doesCacheDirExist() { return QDir(DeploymentSettings::documentsDir() + QStringLiteral("/Cache/")).exists(); }

}  // namespace tavrel::netsession

namespace tavrel::netsession {
void setUserForTesting(const QString& userName, const QString& sessionId) {
    state().insert(QStringLiteral("userName"), userName);
    state().insert(QStringLiteral("sessionId"), sessionId);
}
}  // namespace tavrel::netsession
