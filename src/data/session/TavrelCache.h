#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

#include "core/Xml.h"
#include "data/db/TavrelDatabaseManager.h"
#include "data/records/User.h"

namespace tavrel {

// The one entry point to stored settings, cached skill structures, the skills
// already shown to a user, cached resource files and the remembered
// silent-login credentials. The session user below is
// TavrelSession::getUsername() (null when no one is signed in, which the
// database stores as "%" and which reaches every user's rows). Main thread only.
class TavrelCache {
public:
    static const QString kSilentLoginOwner;  // "silentLoginSettings"

    // Forgets the database manager, so the next use places the database file
    // again (the documents folder may have changed, as in tests).
    static void finalizeClass();

    // Settings.
    static void saveSettingsInformation(const SettingsMap& values, const QString& owner, const QString& id,
                                        const QString& userId);
    // Replaces the session user's rows of that owner and id by `values`.
    static void saveSettingsInformation(const SettingsMap& values, const QString& owner, const QString& id);
    static void clearSettingsInformation(const QString& owner, const QString& id, const QString& userId);
    static SettingsMap loadSettingsInformation(const QString& owner, const QString& id);
    static SettingsMap loadSettingsInformation(const QString& owner, const QString& id, const QString& userId);
    // Has no effect: a skill's own values are not stored.
    static void addExtraSettingsInformation(const SettingsMap& values, const QString& owner, const QString& id);

    // The user name of the last successful sign-in on this device (owner
    // "logInfo", ID "0", key "lastLoginUser"), kept for no user in particular
    // so that whoever signed in last is the one offered.
    static QString lastLoginUser();
    static void setLastLoginUser(const QString& userName);

    // Remembered silent login: the user's name and enciphered password under
    // the user's own name. A user without a password is not remembered.
    static void saveClientUserInformation(const User& user);
    // The remembered user (a null user id reaches any remembered one), with
    // the deciphered password and silentLogin "true"; null when none.
    static UserPtr loadClientUserInformation(const QString& userId);

    // Cached skill structures.
    static void cacheSkill(const XmlElement& skill);
    static QString getCachedStructureForSkill(const QString& skillId);
    static QMap<QString, QString> getAvailableSkillsVersions();
    static void clearCachedSkills();

    // Skills shown to the session user.
    static void storeSkillId(int skillId, const QString& version);
    static bool isStoredSkillId(int skillId);

    // Downloaded resources under the documents folder's "/Cache/".
    static QString cacheDirPath();
    // The file a resource path is cached in: "://" becomes "_" and the result
    // is appended to the cache folder. Empty when the path would leave the
    // folder (".." segments) or names the folder itself: such a resource is
    // not cached.
    static QString cachePathForResource(const QString& resourcePath);
    static void cacheResourceData(const QByteArray& data, const QString& resourcePath);
    static std::optional<QByteArray> getCachedDataForResourcePath(const QString& resourcePath);
    // Removes one cached resource file (a damaged copy, to be fetched again).
    static void removeCachedDataForResourcePath(const QString& resourcePath);
    static void clearResourcesDataCache();
    static bool doesCacheDirExist();

private:
    static TavrelDatabaseManager& db();
};

}  // namespace tavrel
