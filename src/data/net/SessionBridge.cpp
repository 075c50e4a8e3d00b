/*
 * Forwards the network layer's reads and writes to the static session and cache classes, keeping
 * no state of its own. URL building takes the user, session id and location from here, and
 * resource fetching looks up, drops and stores cached bytes by server path.
 */
#include "data/net/SessionBridge.h"

#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"

namespace tavrel::netsession {

QString userName() { return TavrelSession::getUsername(); }
QString sessionId() { return TavrelSession::getSessionID(); }
QString activeToken() { return TavrelSession::attribute<QString>(TavrelSession::kActiveToken); }
void setActiveToken(const QString& token) { TavrelSession::setAttributeForKey(TavrelSession::kActiveToken, token); }
double latitude() { return TavrelSession::getLocationLatitude(); }
double longitude() { return TavrelSession::getLocationLongitude(); }
QString patchVersion() { return TavrelSession::getPatchVersion(); }
void setPatchVersion(const QString& version) {
    // Null and empty differ here: a null string removes the attribute, while an empty one is
    // stored as a value.
    if (version.isNull()) TavrelSession::removeAttributeForKey(TavrelSession::kPatchVersion);
    else TavrelSession::setAttributeForKey(TavrelSession::kPatchVersion, version);
}
QString clientPatchVersion() { return TavrelSession::getClientPatchVersion(); }
void setClientPatchVersion(const QString& version) { TavrelSession::setClientPatchVersion(version); }
bool doesCacheDirExist() { return TavrelCache::doesCacheDirExist(); }
std::optional<QByteArray> cachedResource(const QString& path) { return TavrelCache::getCachedDataForResourcePath(path); }
void cacheResource(const QString& path, const QByteArray& bytes) { TavrelCache::cacheResourceData(bytes, path); }
void dropCachedResource(const QString& path) { TavrelCache::removeCachedDataForResourcePath(path); }

void setUserForTesting(const QString& name, const QString& sessionId) {
    // Unlike the patch version above, null and empty names both mean signing out, and the session
    // id argument is then ignored.
    if (name.isEmpty()) {
        // Setting no user keeps the one there: signing out removes it.
        TavrelSession::removeAttributeForKey(TavrelSession::kUserEntityContext);
        return;
    }
    // A fresh user object replaces the current one, carrying just the name and session id given
    // here.
    auto user = std::make_shared<User>();
    user->setUserName(name);
    user->setSessionId(sessionId);
    TavrelSession::setUser(user);
}

}  // namespace tavrel::netsession
