#pragma once
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "core/Sqlite.h"
#include "core/Xml.h"

namespace tavrel {

// Name -> value rows of one settings owner and id.
using SettingsMap = QMap<QString, QString>;

// Data access to the local database "Morvane_DB.sqlite" in the documents
// folder (everything but the knowledge base, see KBDao). Every operation opens
// the file, works with prepared statements and closes it again; no connection
// outlives an operation. Failures never reach the caller: they give empty
// results (and are logged where that helps).
//
// Users: a null user text means "no user". In setting_table and emotion_state
// it is stored and queried as "%", so a query without a user reaches every
// user's rows. A named user is matched literally (its "%", "_" and "\" are
// escaped), so one user can never reach another's rows by their name.
class TavrelDatabaseManager {
public:
    // Makes sure the file is in place and current (copyDatabaseIfNeeded).
    TavrelDatabaseManager();
    virtual ~TavrelDatabaseManager() = default;

    static QString getDBPath();
    static QString shippedDBPath();  // the prepared copy among the resources
    static QString backupPath() { return getDBPath() + QStringLiteral("_backup.sqlite"); }

    // Copies the shipped file when none is there; replaces a file without the
    // table db_info, or one that fails SQLite's quick check, by a fresh copy
    // that keeps the old file's settings rows (and, from a damaged file of the
    // current layout, the stored skills, activities and emotion states that
    // can still be read); the old file stays beside it under backupPath().
    static void copyDatabaseIfNeeded();

    bool getConnection(SqliteDatabase& db) const;
    void closeConnection(SqliteDatabase& db) const;

    // Settings.
    void saveSettingsForType(const QString& owner, const QString& id, const SettingsMap& attributes,
                             const QString& userId = {});
    SettingsMap loadSettingsForType(const QString& owner, const QString& id, const QString& userId = {});
    void clearSettingsForType(const QString& owner, const QString& id, const QString& userId = {});

    // Cached skill structures.
    void saveSkill(const XmlElement& skill);
    QString loadStructureForSkillId(const QString& skillId);
    QMap<QString, QString> getAvailableSkillsVersions();  // id (decimal text) -> version
    void deleteSkillsStructure();

    // Skills a user has been shown. A null user is stored as NULL and is seen
    // by every user.
    void storeSkillId(int skillId, const QString& version, const QString& user);
    bool isStoredSkillId(int skillId, const QString& user);

    // User activities; a missing (null or empty) id, parent or user is "-1".
    void storeActivityByType(int type, int action, const QString& parentId, const QString& itemId,
                             const QString& userId);
    // The time (seconds since 1970) of the latest matching activity, or none
    // when no row matches or the file cannot be read.
    std::optional<double> loadLastActivityByType(int type, int action, const QString& parentId,
                                                 const QString& itemId, const QString& userId);

    // Emotion states. `values` holds the sixteen emotion values (numbers or
    // decimal text) and "date_time" (seconds since 1970).
    void saveEmotionStateForType(int state, const QVariantMap& values, const QString& userId = {});
    // The newest row of that state and user: "state" (int), the sixteen
    // emotions (text as stored), "date_time" (double). Empty when none.
    QVariantMap getEmotionStateForType(int state, const QString& userId = {});

    static const QStringList& emotionNames();  // the sixteen columns, in wheel order

    // The LIKE pattern for a user: "%" for no user, the escaped name otherwise.
    // Use with "like ? escape '\'".
    static QString userPattern(const QString& userId);
    // The text as a LIKE pattern matching only itself (with "escape '\'").
    static QString escapeLike(const QString& text);
};

}  // namespace tavrel
