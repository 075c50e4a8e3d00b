/*
 * Keeps the local SQLite file in place and usable, and reads and writes settings, skills,
 * activities and emotion states in it. Constructing an object runs copyDatabaseIfNeeded, which
 * judges the file with checkFile and, if it must be replaced, moves it to the backup, copies the
 * shipped file in and refills that with carryOver. The data methods then open a connection,
 * prepare, bind and step, and share no state but the file. Writers and readers of a table must
 * encode an absent user or id alike, or rows stored without one would not be found again.
 */
#include "data/db/TavrelDatabaseManager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "core/Log.h"
#include "core/Settings.h"

namespace tavrel {
namespace {

const QString kDbName = QStringLiteral("Morvane_DB.sqlite");
// Serves both as the stored value and as the LIKE pattern for "no user". A named user's pattern,
// such as "anna", does not match a stored "%", so rows saved without a user stay out of named
// lookups.
const QString kNoUser = QStringLiteral("%");
// A real value instead of NULL, because the activity lookup compares with "=", and in SQL NULL =
// NULL is not true.
const QString kMissing = QStringLiteral("-1");

QString orMissing(const QString& text) { return text.isEmpty() ? kMissing : text; }

// Writes six decimals, so 0.5 becomes "0.500000".
QString fixed6(double value) { return QString::asprintf("%f", value); }

// Copies the shipped file to `to`, writable by its owner whatever the
// permissions of the resources folder.
bool copyShipped(const QString& to) {
    // QFile::copy refuses to overwrite, so nothing may exist at `to`; copyDatabaseIfNeeded calls
    // this when the file is absent or has just been moved away.
    const QString from = TavrelDatabaseManager::shippedDBPath();
    if (!QFile::copy(from, to)) {
        logLine(LogLevel::Warning, "Database", QStringLiteral("Failed to copy the shipped database from %1 to %2").arg(from, to));
        return false;
    }
    // QFile::copy takes the permissions along, so a read-only shipped file would give a database
    // that can't be written. The owner bits are added to those already set.
    QFile(to).setPermissions(QFile(to).permissions() | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

}  // namespace

// Runs for derived classes too, so creating a KBDao also checks the file, and a file that is
// already usable goes through the quick check again for each object.
TavrelDatabaseManager::TavrelDatabaseManager() { copyDatabaseIfNeeded(); }

QString TavrelDatabaseManager::getDBPath() { return DeploymentSettings::documentPath(kDbName); }

QString TavrelDatabaseManager::shippedDBPath() { return DeploymentSettings::resourcePath(kDbName); }

// The order must match the emotion columns in the SQL of saveEmotionStateForType and
// getEmotionStateForType, which walk this list with a running index.
const QStringList& TavrelDatabaseManager::emotionNames() {
    static const QStringList names = {
        QStringLiteral("pride"),   QStringLiteral("elation"), QStringLiteral("joy"),
        QStringLiteral("satisfaction"), QStringLiteral("relief"), QStringLiteral("hope"),
        QStringLiteral("interest"), QStringLiteral("surprise"), QStringLiteral("sadness"),
        QStringLiteral("fear"),    QStringLiteral("shame"),   QStringLiteral("guilt"),
        QStringLiteral("envy"),    QStringLiteral("disgust"), QStringLiteral("contempt"),
        QStringLiteral("anger")};
    return names;
}

// Puts a backslash before "\", "%" and "_", so "a_b" becomes "a\_b". The backslash itself has to
// be escaped too, or one in the text would change the meaning of the character after it. The query
// must carry the matching escape clause, since LIKE has no escape character by default.
QString TavrelDatabaseManager::escapeLike(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Tests isNull and not isEmpty: an empty name is still a name and does not open the query to other
// users' rows.
QString TavrelDatabaseManager::userPattern(const QString& userId) {
    return userId.isNull() ? kNoUser : escapeLike(userId);
}

namespace {

// Decides what copyDatabaseIfNeeded does. Usable and CannotOpen leave the file alone; NotCurrent
// replaces it and carries over the settings; Damaged replaces it and carries over the user's other
// tables as well.
enum class FileState { Usable, CannotOpen, NotCurrent, Damaged };

// Whether the file at `path` can be used as it is; `why` says why not. A file
// with db_info whose pages are damaged (the header intact) would otherwise
// lose every later read and write without a word.
FileState checkFile(const QString& path, QString* why) {
    SqliteDatabase db;
    if (!db.open(path)) return FileState::CannotOpen;
    // SQLite accepts an empty file as a valid database without tables, so opening it succeeds.
    // Testing the size here gives the log a clearer reason than a missing table would.
    if (QFileInfo(path).size() == 0) {
        *why = QStringLiteral("the file is empty");
        return FileState::NotCurrent;
    }
    // SQLite reads the file's content when a query first needs it, so a file that is no database
    // at all can open and then fail here. The count gives one row even when it is 0, so anything
    // but a row means failure.
    SqliteStatement check =
        db.prepare(QStringLiteral("SELECT count(1) FROM sqlite_master WHERE type='table' AND name='db_info'"));
    if (!check || check.step() != SQLITE_ROW) {
        *why = db.errorMessage();
        return FileState::NotCurrent;
    }
    if (check.int64(0) == 0) {
        *why = QStringLiteral("it has no db_info table");
        return FileState::NotCurrent;
    }
    check = SqliteStatement();
    // Reached only once db_info has been found, which is why Damaged implies the current layout. A
    // sound file gives the single row "ok"; otherwise the first row names a problem, and that one
    // is enough as the reason.
    SqliteStatement quick = db.prepare(QStringLiteral("PRAGMA quick_check"));
    if (!quick || quick.step() != SQLITE_ROW) {
        *why = db.errorMessage();
        return FileState::Damaged;
    }
    const QString first = quick.text(0);
    if (first == QLatin1String("ok")) return FileState::Usable;
    *why = first.simplified();
    return FileState::Damaged;
}

// Copies the readable rows of one table of the attached old file, so that a
// damaged page loses only the rows behind it. The rows are read first and
// written afterwards in one transaction of their own: a read that meets a
// damaged page spoils the transaction it runs in. Returns the number of rows
// carried over (-1 when the table cannot be read at all); `error` gets the
// reason it stopped early.
int carryOver(SqliteDatabase& db, const QString& table, const QString& columns, QString* error) {
    // One more than the commas: "owner,id,name,value,user_id" has four, so five columns are read
    // and five parameters bound. The table and column names are spliced into the SQL because
    // identifiers can't be bound, so they must be constants from this code.
    const int count = columns.count(QLatin1Char(',')) + 1;
    QList<QVariantList> rows;
    {
        // The braces end this read statement before the write transaction begins. Preparing fails
        // when the old file lacks the table or one of the columns, which gives -1.
        SqliteStatement read = db.prepare(QStringLiteral("select %1 from old_db.%2").arg(columns, table));
        if (!read) {
            *error = db.errorMessage();
            return -1;
        }
        int rc;
        while ((rc = read.step()) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < count; ++c) {
                // SQLite types belong to the single value, not the column, so the type is asked
                // for each cell. Integers and reals thus go back as numbers rather than as text.
                switch (sqlite3_column_type(read.raw(), c)) {
                    case SQLITE_NULL: row << QVariant(); break;
                    case SQLITE_INTEGER: row << read.int64(c); break;
                    case SQLITE_FLOAT: row << read.real(c); break;
                    default: row << read.text(c); break;
                }
            }
            rows << row;
        }
        // An early stop is reported but doesn't end the work: the rows collected before the bad
        // page are still written below.
        if (rc != SQLITE_DONE) *error = db.errorMessage();
    }
    if (rows.isEmpty()) return 0;
    QStringList marks;
    for (int i = 0; i < count; ++i) marks << QStringLiteral("?");
    db.exec(QStringLiteral("begin"));
    // Both files have tables of the same name, so "main." picks the new one. Where a key is
    // already taken, the row written later wins, over the shipped copy's row as well as over an
    // earlier duplicate.
    SqliteStatement write = db.prepare(
        QStringLiteral("insert or replace into main.%1 (%2) values(%3)").arg(table, columns, marks.join(QLatin1Char(','))));
    if (!write) {
        *error = db.errorMessage();
        db.exec(QStringLiteral("rollback"));
        return -1;
    }
    int written = 0;
    for (const QVariantList& row : rows) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        write.reset();
        for (int c = 0; c < count; ++c) {
            const QVariant& v = row[c];
            if (v.isNull()) write.bindNull(c + 1);
            else if (v.typeId() == QMetaType::LongLong) write.bind(c + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double) write.bind(c + 1, v.toDouble());
            else write.bind(c + 1, v.toString());
        }
        // A row that can't be inserted is skipped and not counted, and the loop goes on with the
        // next. A duplicate that replaces an earlier row does count, so the result can exceed the
        // number of rows left in the table.
        if (write.step() == SQLITE_DONE) ++written;
    }
    write = SqliteStatement();
    // A failed commit can leave the transaction open. The rollback ends it, so that the "begin"
    // for the next table works, and 0 is returned because none of this table's rows were kept.
    if (!db.exec(QStringLiteral("commit"))) {
        *error = db.errorMessage();
        db.exec(QStringLiteral("rollback"));
        return 0;
    }
    return written;
}

}  // namespace

void TavrelDatabaseManager::copyDatabaseIfNeeded() {
    const QString path = getDBPath();
    if (!QFileInfo::exists(path)) {
        copyShipped(path);
        return;
    }
    QString why;
    const FileState state = checkFile(path, &why);
    // A file that can't be opened can't be judged, so it is neither moved nor replaced.
    if (state == FileState::CannotOpen) return;
    if (state == FileState::Usable) {
        logLine(LogLevel::Debug, "Database", QStringLiteral("****----**** db_info already exist"));
        return;
    }
    // Tells of the layout, not the condition: a damaged file has passed the db_info test, so its
    // other tables are known by the names used below.
    const bool current = state == FileState::Damaged;
    if (!current) logLine(LogLevel::Debug, "Database", QStringLiteral("******** DB NEEDS UPDTAE"));

    // Never move the user's file aside without a fresh copy to put in its place.
    if (!QFileInfo::exists(shippedDBPath())) {
        logLine(LogLevel::Warning, "Database", QStringLiteral("Failed to update the database: no shipped database at %1").arg(shippedDBPath()));
        return;
    }
    const QString backup = backupPath();
    logWarning("Database", QStringLiteral("%1 %2 (%3); it is moved to %4 and replaced by the shipped copy")
                               .arg(path, current ? QStringLiteral("failed its integrity check")
                                                  : QStringLiteral("is not a current database"),
                                    why, backup));
    // QFile::rename doesn't overwrite an existing file, so an earlier backup has to go first.
    // There is one backup path, hence one backup at a time.
    QFile::remove(backup);
    if (!QFile::rename(path, backup)) {
        logLine(LogLevel::Warning, "Database", QStringLiteral("Failed to move the old database to %1").arg(backup));
        return;
    }
    if (!copyShipped(path)) return;

    // The fresh copy is in place from here on. A failure below costs the carried rows, which can
    // still be looked for in the backup, but not the new database.
    SqliteDatabase db;
    if (!db.open(path)) return;
    // The backup's path is bound, never spliced into the statement.
    SqliteStatement attach = db.prepare(QStringLiteral("attach database ? as old_db"));
    if (!attach) {
        logLine(LogLevel::Warning, "Database", QStringLiteral("Failed to prepare attach  with error: %1").arg(db.errorMessage()));
        return;
    }
    attach.bind(1, backup);
    const int rc = attach.step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        // Not even readable as a database: nothing of it can be carried over.
        log("Database", QStringLiteral("nothing could be carried over from the old file (%1)").arg(db.errorMessage()));
        return;
    }
    attach = SqliteStatement();

    // Named columns and "or replace": an older layout with other columns or
    // duplicate rows still hands over every setting it can.
    QString error;
    const int settings = carryOver(db, QStringLiteral("setting_table"), QStringLiteral("owner,id,name,value,user_id"), &error);
    // A negative count means nothing could be transferred, while a count with an error text means
    // a part was. An empty old file attaches without complaint but has no setting_table, so it
    // gives -1, a warning here and "nothing could be carried over" at the end.
    if (settings < 0)
        logLine(LogLevel::Warning, "Database", QStringLiteral("Failed to prepare save settings with error: %1").arg(error));
    else if (!error.isEmpty())
        logLine(LogLevel::Warning, "Database", QStringLiteral("Failed to save settings with error: %1").arg(error));
    QStringList carried;
    if (settings > 0) carried << QStringLiteral("%1 settings").arg(settings);
    // A damaged file of the current layout also hands over the user's own
    // state that can still be read; an old layout keeps it in the backup.
    if (current) {
        // The tables are handled one by one, each with its own error text and transaction, so a
        // bad page in one doesn't keep the next from being carried over.
        const QList<QPair<QString, QString>> tables = {
            {QStringLiteral("stored_skills"), QStringLiteral("id,version,username")},
            {QStringLiteral("user_activities"), QStringLiteral("type,id,parent_id,last_activity_date,user_id,action")},
            {QStringLiteral("emotion_state"),
             QStringLiteral("state,pride,elation,joy,satisfaction,relief,hope,interest,surprise,sadness,fear,shame,"
                            "guilt,envy,disgust,contempt,anger,date_time,user_id")},
        };
        for (const auto& [table, columns] : tables) {
            QString tableError;
            const int rows = carryOver(db, table, columns, &tableError);
            if (rows > 0) carried << QStringLiteral("%1 %2 rows").arg(rows).arg(table);
            if (!tableError.isEmpty())
                logWarning("Database", QStringLiteral("%1 could not be read to the end: %2").arg(table, tableError));
        }
    }
    log("Database", carried.isEmpty() ? QStringLiteral("nothing could be carried over from the old file")
                                      : QStringLiteral("carried over from the old file: %1").arg(carried.join(QStringLiteral(", "))));
}

bool TavrelDatabaseManager::getConnection(SqliteDatabase& db) const { return db.open(getDBPath()); }

void TavrelDatabaseManager::closeConnection(SqliteDatabase& db) const { db.close(); }

// ---- Settings ---------------------------------------------------------------

void TavrelDatabaseManager::saveSettingsForType(const QString& owner, const QString& id,
                                                const SettingsMap& attributes, const QString& userId) {
    SqliteDatabase db;
    if (!getConnection(db)) return;
    SqliteStatement st = db.prepare(
        QStringLiteral("replace into setting_table(owner,id,name,value,user_id) values(?,?,?,?,?)"));
    if (!st) return;
    // The name is stored as it is; escaping belongs to the lookup. The pattern "a\_b" finds a
    // stored "a_b" but would miss a stored "a\_b".
    const QString user = userId.isNull() ? kNoUser : userId;
    // Settings already stored under names missing from `attributes` stay as they are;
    // clearSettingsForType is what removes them.
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        st.reset();
        st.bind(1, owner).bind(2, id).bind(3, it.key()).bind(4, it.value()).bind(5, user);
        st.exec();
    }
}

SettingsMap TavrelDatabaseManager::loadSettingsForType(const QString& owner, const QString& id,
                                                       const QString& userId) {
    // Without a user, rows of several users can share a name. The map holds one value per name, so
    // the row read last wins.
    SettingsMap result;
    SqliteDatabase db;
    if (!getConnection(db)) return result;
    SqliteStatement st = db.prepare(QStringLiteral(
        "select name,value from setting_table where owner=? and id=? and user_id like ? escape '\\'"));
    if (!st) return result;
    st.bind(1, owner).bind(2, id).bind(3, userPattern(userId));
    while (st.next()) result.insert(st.text(0), st.text(1));
    return result;
}

void TavrelDatabaseManager::clearSettingsForType(const QString& owner, const QString& id, const QString& userId) {
    SqliteDatabase db;
    if (!getConnection(db)) return;
    SqliteStatement st = db.prepare(
        QStringLiteral("delete from setting_table where owner=? and id=? and user_id like ? escape '\\'"));
    if (!st) return;
    // Without a user the pattern is "%", so this deletes the owner's and id's settings of named
    // users too, not just those saved without a user.
    st.bind(1, owner).bind(2, id).bind(3, userPattern(userId));
    st.exec();
}

// ---- Cached skills ----------------------------------------------------------

void TavrelDatabaseManager::saveSkill(const XmlElement& skill) {
    const QString id = skill.attribute("id");
    if (id.isEmpty()) {
        logLine(LogLevel::Warning, "Database", QStringLiteral("Not caching a skill without an id"));
        return;
    }
    // Indexes the attribute children by refID, so that single values can be copied into columns of
    // their own. When a refID occurs twice, the later one counts.
    QMap<QString, QString> values;
    for (const XmlElement& attr : skill.children("attribute"))
        values.insert(attr.attribute("refID"), attr.firstChild("value").text());
    SqliteDatabase db;
    if (!getConnection(db)) return;
    SqliteStatement st = db.prepare(
        QStringLiteral("replace into skill(id,name,structure,version,icon_name) values(?,?,?,?,?)"));
    if (!st) return;
    // The whole element is kept as XML text for loadStructureForSkillId. The version is stored
    // beside it so that getAvailableSkillsVersions can list versions without parsing any XML.
    st.bind(1, id)
        .bind(2, values.value(QStringLiteral("name")))
        .bind(3, skill.toString())
        .bind(4, values.value(QStringLiteral("version")))
        .bind(5, values.value(QStringLiteral("iconName")));
    st.exec();
}

QString TavrelDatabaseManager::loadStructureForSkillId(const QString& skillId) {
    // An unknown id, a NULL structure and a failed read all give the same empty text, so the
    // caller can't tell them apart.
    QString structure = QStringLiteral("");
    SqliteDatabase db;
    if (!getConnection(db)) return structure;
    SqliteStatement st = db.prepare(QStringLiteral("select structure from skill where id=?"));
    if (!st) return structure;
    st.bind(1, skillId);
    while (st.next()) structure = st.isNull(0) ? QStringLiteral("") : st.text(0);
    return structure;
}

QMap<QString, QString> TavrelDatabaseManager::getAvailableSkillsVersions() {
    // The id is read as an integer and written back as decimal text, so the ids are expected to be
    // whole numbers.
    QMap<QString, QString> result;
    SqliteDatabase db;
    if (!getConnection(db)) return result;
    SqliteStatement st = db.prepare(QStringLiteral("select id, version from skill"));
    if (!st) return result;
    while (st.next()) result.insert(QString::number(st.integer(0)), st.text(1));
    return result;
}

void TavrelDatabaseManager::deleteSkillsStructure() {
    SqliteDatabase db;
    if (!getConnection(db)) return;
    // Empties the cached structures; the marks in stored_skills, which isStoredSkillId reads, are
    // left alone.
    SqliteStatement st = db.prepare(QStringLiteral("delete from skill"));
    if (st) st.exec();
}

// ---- Stored skill ids -------------------------------------------------------

void TavrelDatabaseManager::storeSkillId(int skillId, const QString& version, const QString& user) {
    SqliteDatabase db;
    if (!getConnection(db)) return;
    // Without a column list the values go in by position, so their order here must follow the
    // table's own column order.
    SqliteStatement st = db.prepare(QStringLiteral("insert into stored_skills values(?,?,?)"));
    if (!st) return;
    st.bind(1, skillId).bind(2, version).bind(3, user);
    if (st.step() == SQLITE_DONE) {
        logLine(LogLevel::Debug, "Database", QStringLiteral("Stored skill id:%1 version:%2 user:%3").arg(skillId).arg(version, user));
    } else {
        logLine(LogLevel::Warning, "Database", QStringLiteral("FAILED to store skill id:%1 version:%2 user:%3 error:%4")
                .arg(skillId)
                .arg(version, user, db.errorMessage()));
    }
}

bool TavrelDatabaseManager::isStoredSkillId(int skillId, const QString& user) {
    SqliteDatabase db;
    if (!getConnection(db)) return false;
    SqliteStatement st =
        db.prepare(QStringLiteral("select count(1) from stored_skills where id=? and (username=? or username is NULL)"));
    if (!st) return false;
    // For a null user, "username=?" compares with NULL and is not true, so just the rows stored
    // without a user count.
    st.bind(1, skillId).bind(2, user);
    // The count gives a row even when nothing matches, so a false next() means the read failed;
    // the skill then counts as not stored.
    return st.next() && st.int64(0) > 0;
}

// ---- User activities --------------------------------------------------------

void TavrelDatabaseManager::storeActivityByType(int type, int action, const QString& parentId,
                                                const QString& itemId, const QString& userId) {
    SqliteDatabase db;
    if (!getConnection(db)) return;
    SqliteStatement st = db.prepare(QStringLiteral(
        "replace into user_activities (type,id,parent_id,last_activity_date,user_id,action) values (?,?,?,?,?,?)"));
    if (!st) return;
    // Turns milliseconds into seconds with a fraction: 1700000000123 becomes 1700000000.123 and is
    // stored as "1700000000.123000".
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    st.bind(1, type)
        .bind(2, orMissing(itemId))
        .bind(3, orMissing(parentId))
        .bind(4, fixed6(now))
        .bind(5, orMissing(userId))
        .bind(6, action);
    st.exec();
}

std::optional<double> TavrelDatabaseManager::loadLastActivityByType(int type, int action, const QString& parentId,
                                                                    const QString& itemId, const QString& userId) {
    SqliteDatabase db;
    if (!getConnection(db)) return std::nullopt;
    SqliteStatement st = db.prepare(QStringLiteral(
        "select (last_activity_date) from user_activities where id=? and type=? and parent_id=? and user_id=? and action=?"));
    if (!st) return std::nullopt;
    // The id comes before the type here, unlike in storeActivityByType. The same orMissing mapping
    // on both sides lets an activity stored with an empty parent be found with a null one, as both
    // become "-1".
    st.bind(1, orMissing(itemId)).bind(2, type).bind(3, orMissing(parentId)).bind(4, orMissing(userId)).bind(5, action);
    if (!st.next() || st.isNull(0)) return std::nullopt;
    return st.real(0);
}

// ---- Emotion states ---------------------------------------------------------

void TavrelDatabaseManager::saveEmotionStateForType(int state, const QVariantMap& values, const QString& userId) {
    SqliteDatabase db;
    if (!getConnection(db)) return;
    SqliteStatement st = db.prepare(QStringLiteral(
        "replace into emotion_state (state,pride,elation,joy,satisfaction,relief,hope,interest,surprise,sadness,"
        "fear,shame,guilt,envy,disgust,contempt,anger, date_time, user_id ) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    if (!st) return;
    st.bind(1, state);
    // Parameter 1 is the state, so the sixteen emotions take 2 to 17, date_time 18 and the user
    // 19.
    int index = 2;
    // An emotion missing from `values` converts to 0 and is stored as "0.000000".
    for (const QString& name : emotionNames())
        st.bind(index++, fixed6(double(values.value(name).toFloat())));
    st.bind(index++, fixed6(values.value(QStringLiteral("date_time")).toDouble()));
    st.bind(index, userId.isNull() ? kNoUser : userId);
    st.exec();
}

QVariantMap TavrelDatabaseManager::getEmotionStateForType(int state, const QString& userId) {
    QVariantMap result;
    SqliteDatabase db;
    if (!getConnection(db)) return result;
    SqliteStatement st = db.prepare(QStringLiteral(
        "select state,pride,elation,joy,satisfaction,relief,hope,interest,surprise,sadness,fear,shame,guilt,"
        " envy,disgust,contempt,anger , date_time from emotion_state "
        "where state=? and user_id like ? escape '\\' order by date_time desc limit 1"));
    if (!st) return result;
    // Without a user the newest row of any user is returned, so it may belong to a named one.
    st.bind(1, state).bind(2, userPattern(userId));
    if (!st.next()) return result;
    result.insert(QStringLiteral("state"), st.integer(0));
    // Column 0 is the state, so the emotions are read from 1 to 16 and date_time from 17. The
    // emotions stay text, which saveEmotionStateForType converts back, so the map can be changed
    // and saved again.
    int column = 1;
    for (const QString& name : emotionNames()) result.insert(name, st.text(column++));
    result.insert(QStringLiteral("date_time"), st.real(column));
    return result;
}

}  // namespace tavrel
