#pragma once
#include <QString>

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

}  // namespace tavrel::netsession
