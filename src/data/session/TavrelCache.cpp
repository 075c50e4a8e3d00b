/*
 * Fronts two stores: a database manager for settings and skill rows, and a folder of files for
 * downloaded resources. Database calls go through db(), which creates the manager on first use,
 * and the settings overloads without a user id take the session's user name. The remembered login
 * is kept as settings rows whose password passes through AES256 on the way in and out. Methods
 * given a resource path get their file from cachePathForResource, where an empty result means
 * there is no file to touch.
 */
#include "data/session/TavrelCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

#include "core/Log.h"
#include "core/Settings.h"
#include "data/session/AES256.h"
#include "data/session/TavrelSession.h"

namespace tavrel {

const QString TavrelCache::kSilentLoginOwner = QStringLiteral("silentLoginSettings");

namespace {

const QString kSilentLoginId = QStringLiteral("0");
// Saving and loading share these keys; with a changed text, logins already stored would no longer
// be found.
const QString kUserNameKey = QStringLiteral("userName");
const QString kPasswordKey = QStringLiteral("password");

// Returns the pointer by reference so that db() can fill it and finalizeClass can empty it. The
// local static is built on the first call, so it does not depend on the order in which other
// statics are set up.
std::unique_ptr<TavrelDatabaseManager>& manager() {
    static std::unique_ptr<TavrelDatabaseManager> m;
    return m;
}

}  // namespace

TavrelDatabaseManager& TavrelCache::db() {
    auto& m = manager();
    if (!m) m = std::make_unique<TavrelDatabaseManager>();
    return *m;
}

// A reference obtained from db() dangles after this, so none may be kept across calls.
void TavrelCache::finalizeClass() { manager().reset(); }

// ---- Settings ---------------------------------------------------------------

void TavrelCache::saveSettingsInformation(const SettingsMap& values, const QString& owner, const QString& id,
                                          const QString& userId) {
    // Clears nothing first, unlike the overload below; a caller who wants earlier rows gone has to
    // clear them, as setLastLoginUser does.
    db().saveSettingsForType(owner, id, values, userId);
}

void TavrelCache::saveSettingsInformation(const SettingsMap& values, const QString& owner, const QString& id) {
    // The name is read once so that clearing and saving address the same user. Clearing has to
    // come first or it would take the new rows too, and a key missing from the new values is gone
    // afterwards.
    const QString user = TavrelSession::getUsername();
    db().clearSettingsForType(owner, id, user);
    db().saveSettingsForType(owner, id, values, user);
}

void TavrelCache::clearSettingsInformation(const QString& owner, const QString& id, const QString& userId) {
    db().clearSettingsForType(owner, id, userId);
}

SettingsMap TavrelCache::loadSettingsInformation(const QString& owner, const QString& id) {
    return db().loadSettingsForType(owner, id, TavrelSession::getUsername());
}

SettingsMap TavrelCache::loadSettingsInformation(const QString& owner, const QString& id, const QString& userId) {
    return db().loadSettingsForType(owner, id, userId);
}

void TavrelCache::addExtraSettingsInformation(const SettingsMap&, const QString&, const QString&) {}

// ---- Last signed-in user -----------------------------------------------------

namespace {
const QString kLogInfoOwner = QStringLiteral("logInfo");
const QString kLogInfoId = QStringLiteral("0");
const QString kLastLoginUserKey = QStringLiteral("lastLoginUser");
}  // namespace

QString TavrelCache::lastLoginUser() {
    // Gives a null string when no sign-in has been recorded.
    return loadSettingsInformation(kLogInfoOwner, kLogInfoId, QString()).value(kLastLoginUserKey);
}

void TavrelCache::setLastLoginUser(const QString& userName) {
    // One row for the device: earlier rows (also ones kept per user) go first,
    // or reading for no user could find any of them.
    clearSettingsInformation(kLogInfoOwner, kLogInfoId, QString());
    // The form with a user id is needed here: the shorter one would file the row under the
    // session's user.
    saveSettingsInformation({{kLastLoginUserKey, userName}}, kLogInfoOwner, kLogInfoId, QString());
}

// ---- Remembered silent login ------------------------------------------------

void TavrelCache::saveClientUserInformation(const User& user) {
    SettingsMap values;
    // An empty but non-null password passes this test and is enciphered like any other.
    if (!user.password().isNull()) {
        const QString hex = AES256::encrypt(user.password(), AES256::deploymentKey());
        // Only the cipher text is ever written; without it nothing is remembered.
        if (!hex.isNull()) values = {{kUserNameKey, user.userName()}, {kPasswordKey, hex}};
    }
    // Filed under the given user's own name, so the result does not depend on who is in the
    // session.
    saveSettingsInformation(values, kSilentLoginOwner, kSilentLoginId, user.userName());
}

UserPtr TavrelCache::loadClientUserInformation(const QString& userId) {
    const SettingsMap values = loadSettingsInformation(kSilentLoginOwner, kSilentLoginId, userId);
    if (!values.contains(kUserNameKey) || !values.contains(kPasswordKey)) return nullptr;
    auto user = std::make_shared<User>();
    // The name comes from the stored row, not from the argument, which may be null to reach any
    // remembered user.
    user->setUserName(values.value(kUserNameKey));
    // If deciphering fails, the user is still returned, with a null password.
    user->setPassword(AES256::decrypt(values.value(kPasswordKey), AES256::deploymentKey()));
    user->setSilentLogin(QStringLiteral("true"));
    user->setPreferences(std::make_shared<UserPreferences>());
    return user;
}

// ---- Skills -----------------------------------------------------------------

void TavrelCache::cacheSkill(const XmlElement& skill) { db().saveSkill(skill); }

QString TavrelCache::getCachedStructureForSkill(const QString& skillId) { return db().loadStructureForSkillId(skillId); }

QMap<QString, QString> TavrelCache::getAvailableSkillsVersions() { return db().getAvailableSkillsVersions(); }

void TavrelCache::clearCachedSkills() { db().deleteSkillsStructure(); }

void TavrelCache::storeSkillId(int skillId, const QString& version) {
    db().storeSkillId(skillId, version, TavrelSession::getUsername());
}

bool TavrelCache::isStoredSkillId(int skillId) { return db().isStoredSkillId(skillId, TavrelSession::getUsername()); }

// ---- Resource cache ---------------------------------------------------------

QString TavrelCache::cacheDirPath() { return DeploymentSettings::documentsDir() + QStringLiteral("/Cache/"); }

QString TavrelCache::cachePathForResource(const QString& resourcePath) {
    QString mapped = resourcePath;
    mapped.replace(QStringLiteral("://"), QStringLiteral("_"));
    // A file name cannot hold a null character.
    if (mapped.contains(QChar(0))) return {};
    // A server path must never reach outside the cache folder.
    const QStringList segments = mapped.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Stays false for paths such as "/" or "./", which have no segment but "." and would resolve
    // to the cache folder itself.
    bool named = false;
    for (const QString& segment : segments) {
        // Refused wherever it stands, even in "a/../b", which would end inside the folder.
        if (segment == QLatin1String("..")) return {};
        if (segment != QLatin1String(".")) named = true;
    }
    if (!named) return {};
    const QString root = QDir::cleanPath(cacheDirPath());
    const QString file = QDir::cleanPath(cacheDirPath() + mapped);
    // The added slash matters: a bare prefix test would also accept a sibling folder whose name
    // merely begins with "Cache".
    if (!file.startsWith(root + QLatin1Char('/'))) return {};
    return file;
}

void TavrelCache::cacheResourceData(const QByteArray& data, const QString& resourcePath) {
    const QString file = cachePathForResource(resourcePath);
    if (file.isEmpty()) {
        logLine(LogLevel::Warning, "Cache", QStringLiteral("Not caching a resource whose path leaves the cache folder"));
        return;
    }
    // A resource path may contain folders, so the file's parent is created, not just the cache
    // folder; mkpath also succeeds when it already exists.
    if (!QDir().mkpath(QFileInfo(file).path())) {
        logLine(LogLevel::Warning, "Cache", QStringLiteral("************************** Creating cache failed"));
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit. A failed or short
    // write skips the commit, so an earlier copy stays whole.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        logLine(LogLevel::Warning, "Cache", QStringLiteral("************************** falied to cache image to %1").arg(file));
}

std::optional<QByteArray> TavrelCache::getCachedDataForResourcePath(const QString& resourcePath) {
    const QString file = cachePathForResource(resourcePath);
    // The path may name a folder, created when a resource below it was cached; that counts as not
    // cached.
    if (file.isEmpty() || !QFileInfo(file).isFile()) return std::nullopt;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    // An empty cached file gives an empty array, which differs from nullopt for no cached copy.
    return in.readAll();
}

void TavrelCache::removeCachedDataForResourcePath(const QString& resourcePath) {
    const QString file = cachePathForResource(resourcePath);
    if (!file.isEmpty() && QFileInfo(file).isFile()) QFile::remove(file);
}

// The folder itself goes too; the next cacheResourceData creates it again.
void TavrelCache::clearResourcesDataCache() { QDir(cacheDirPath()).removeRecursively(); }

bool TavrelCache::doesCacheDirExist() { return QFileInfo(cacheDirPath()).isDir(); }

}  // namespace tavrel
