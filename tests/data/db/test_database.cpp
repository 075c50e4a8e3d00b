/*
 * Tests the database manager against real SQLite files in temporary folders: first how it sets up
 * its file, then what it stores in it. Constructing a TavrelDatabaseManager does the start-up
 * work, so a test prepares the file first and then looks at the file, its backup and the log. A
 * usable file with a db_info table is kept; an old or damaged one is moved to the backup path,
 * replaced by the shipped copy and has what can be read carried over. The later tests go through
 * settings, cached skills, activities and emotion states, often counting rows over a second
 * connection to see what was really written.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "core/Xml.h"
#include "DbTestSupport.h"
#include "data/db/TavrelDatabaseManager.h"

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Gives each emotion its own value, so that swapped columns would show: they rise by 0.01 in the
// order of emotionNames(). With a base of 0.25, pride gets 0.25, elation 0.26 and anger, the
// sixteenth, 0.40.
QVariantMap emotions(double base, double dateTime) {
    QVariantMap values;
    double v = base;
    for (const QString& name : TavrelDatabaseManager::emotionNames()) {
        values.insert(name, v);
        v += 0.01;
    }
    values.insert(QStringLiteral("date_time"), dateTime);
    return values;
}

}  // namespace

// ---- The shipped file -------------------------------------------------------

TEST(ShippedDatabase, HoldsEveryTableAndColumnAndOpensReadWriteFromACopy) {
    const QString shipped = buildResourcesDir() + QStringLiteral("/Morvane_DB.sqlite");
    ASSERT_TRUE(QFileInfo::exists(shipped));
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/copy.sqlite");
    ASSERT_TRUE(QFile::copy(shipped, copy));
    // QFile::copy() copies the permissions too, so a shipped file that is read-only would give a
    // copy that cannot be written.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    SqliteDatabase db;
    ASSERT_TRUE(db.open(copy));
    const QStringList selects = {
        "select * from db_info",
        "select owner,id,name,value,user_id from setting_table",
        "select id,name,structure,version,icon_name from skill",
        "select id,version,username from stored_skills",
        "select type,id,parent_id,last_activity_date,user_id,action from user_activities",
        "select state,pride,elation,joy,satisfaction,relief,hope,interest,surprise,sadness,fear,shame,guilt,envy,"
        "disgust,contempt,anger,date_time,user_id from emotion_state",
        "select id,sentence,action_type,sentence_type,emotion_state,time_state,location_state,cache_flag,repeated,"
        "behaviors,custom_id from knowledge_base",
        "select id,question,search_keys,behaviors from questions",
        "select question_id,answer_id from question_answers",
        "select id,username,sentence from announcements",
    };
    // Preparing is enough here: SQLite resolves table and column names at that point, so a missing
    // one makes the statement invalid even when the table has no rows.
    for (const QString& sql : selects) EXPECT_TRUE(db.prepare(sql).isValid()) << sql.toStdString();
    // Writable: a settings row goes in and comes out again.
    EXPECT_TRUE(db.exec("insert into setting_table values('o','0','n','v','%')"));
    EXPECT_EQ(db.changes(), 1);
    // Shipped without settings, with some knowledge base.
    SqliteStatement kb = db.prepare("select count(1) from knowledge_base");
    ASSERT_TRUE(kb.next());
    EXPECT_GT(kb.int64(0), 0);
}

TEST(DatabaseFile, FirstStartCopiesTheShippedFileWritable) {
    // The folders must be in place before the manager is made, because its constructor already
    // looks for the file in them.
    DbFolders f;
    ASSERT_FALSE(QFileInfo::exists(f.dbPath()));
    TavrelDatabaseManager db;
    EXPECT_EQ(TavrelDatabaseManager::getDBPath(), f.dbPath());
    ASSERT_TRUE(QFileInfo::exists(f.dbPath()));
    EXPECT_TRUE(QFileInfo(f.dbPath()).isWritable());
    db.saveSettingsForType("o", "0", {{"n", "v"}});
    EXPECT_EQ(db.loadSettingsForType("o", "0").value("n"), "v");
}

TEST(DatabaseFile, CurrentFileIsLeftAlone) {
    DbFolders f;
    TavrelDatabaseManager first;
    first.saveSettingsForType("o", "0", {{"n", "kept"}});
    // The capture starts after the first manager has done its work, so the line found below comes
    // from the second.
    LogCapture log;
    TavrelDatabaseManager second;
    EXPECT_TRUE(log.contains("****----**** db_info already exist"));
    EXPECT_FALSE(QFileInfo::exists(TavrelDatabaseManager::backupPath()));
    EXPECT_EQ(second.loadSettingsForType("o", "0").value("n"), "kept");
}

// An old file: no db_info, its own settings, skills and knowledge base.
void writeOldDatabase(const QString& path) {
    // A failing ASSERT returns from the function it stands in, which is why this helper and the
    // one that damages a page return void.
    ASSERT_TRUE(runSql(path,
                       "create table setting_table(owner text, id text, name text, value text, user_id text);"
                       "insert into setting_table values('logInfo','0','lastLoginUser','bob','%');"
                       "insert into setting_table values('TavrelVoice','0','speed','3','bob');"
                       "create table skill(id integer, name text, structure text, version text, icon_name text);"
                       "insert into skill values(7,'old','<skill/>','1','i');"
                       "create table knowledge_base(id integer, sentence text);"
                       "insert into knowledge_base values(1,'OLD SENTENCE');",
                       true));
}

TEST(DatabaseFile, MigrationKeepsSettingsAndBackupAndBringsFreshKnowledgeBase) {
    DbFolders f;
    writeOldDatabase(f.dbPath());
    LogCapture log;
    // The missing db_info table is what marks the file as old. The constructor has replaced it by
    // the time it returns.
    TavrelDatabaseManager db;
    EXPECT_TRUE(log.contains("******** DB NEEDS UPDTAE"));

    // The suffix goes after the whole file name, extension included, which gives
    // Morvane_DB.sqlite_backup.sqlite.
    const QString backup = f.dbPath() + "_backup.sqlite";
    EXPECT_EQ(TavrelDatabaseManager::backupPath(), backup);
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(countRows(backup, "select count(1) from knowledge_base where sentence='OLD SENTENCE'"), 1);

    // countRows() gives -1 when the table is missing, so a count of 1 also proves that the new
    // file has db_info.
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from db_info"), 1);
    EXPECT_EQ(db.loadSettingsForType("logInfo", "0").value("lastLoginUser"), "bob");
    // The user id comes over with the row: this setting is still found under bob, and the one
    // above keeps the '%' of a row without a user.
    EXPECT_EQ(db.loadSettingsForType("TavrelVoice", "0", "bob").value("speed"), "3");
    // Only the settings come over.
    EXPECT_TRUE(db.getAvailableSkillsVersions().isEmpty());
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from knowledge_base where sentence='OLD SENTENCE'"), 0);
    // An equal count, together with the missing old sentence, shows that the knowledge base is the
    // shipped one and not a mix of both.
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from knowledge_base"),
              countRows(f.shipped(), "select count(1) from knowledge_base"));
}

TEST(DatabaseFile, MigrationWorksInAFolderWhoseNameHasAQuote) {
    DbFolders f;
    // The name holds both a single and a double quote, so a path pasted into SQL text would break
    // with either kind of quoting.
    const QString docs = f.folders.documents() + "/it's \"here\"";
    QDir().mkpath(docs);
    // Points the manager at the quoted folder in place of the one DbFolders made; it has to happen
    // before the manager is constructed.
    qputenv("TAVREL_DOCUMENTS_DIR", docs.toUtf8());
    writeOldDatabase(docs + "/Morvane_DB.sqlite");
    LogCapture log;
    TavrelDatabaseManager db;
    EXPECT_FALSE(log.contains("NOT ATTACHED"));
    EXPECT_FALSE(log.contains("Failed"));
    EXPECT_TRUE(QFileInfo::exists(docs + "/Morvane_DB.sqlite_backup.sqlite"));
    EXPECT_EQ(db.loadSettingsForType("logInfo", "0").value("lastLoginUser"), "bob");
}

TEST(DatabaseFile, MigrationOfAFileWithoutSettingsLogsAndStillReplacesIt) {
    DbFolders f;
    // This file is a valid database without a settings table, so the step that saves the settings
    // fails. That failure is logged and must not stop the replacement.
    ASSERT_TRUE(runSql(f.dbPath(), "create table other(x integer);", true));
    LogCapture log;
    TavrelDatabaseManager db;
    EXPECT_TRUE(log.contains("Failed to prepare save settings with error:"));
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from db_info"), 1);
    EXPECT_TRUE(QFileInfo::exists(TavrelDatabaseManager::backupPath()));
}

TEST(DatabaseFile, AFileThatIsNoDatabaseIsMovedAsideAndReplaced) {
    DbFolders f;
    ASSERT_TRUE(writeFile(f.dbPath(), "this is not a database, just some bytes of text....................."));
    TavrelDatabaseManager db;
    // The backup still starts with the text written above, so the file was moved aside unchanged.
    EXPECT_EQ(readFile(TavrelDatabaseManager::backupPath()).left(12), "this is not ");
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from db_info"), 1);
}

TEST(DatabaseFile, WithoutAShippedFileTheOldFileStaysInPlace) {
    DbFolders f;
    writeOldDatabase(f.dbPath());
    // With nothing to put in its place, the old file must not be moved away: its two settings rows
    // stay where they were and no backup appears.
    QFile::remove(f.folders.resourcePath("Morvane_DB.sqlite"));
    TavrelDatabaseManager db;
    EXPECT_FALSE(QFileInfo::exists(TavrelDatabaseManager::backupPath()));
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from setting_table"), 2);
}

TEST(DatabaseFile, AnUnreadableDatabaseGivesEmptyResults) {
    DbFolders f;
    QDir().mkpath(f.dbPath());  // a folder where the file should be
    TavrelDatabaseManager db;
    // The save has nowhere to go and is dropped. Each read after it answers with its own form of
    // nothing: an empty map or string, no value, or false.
    db.saveSettingsForType("o", "0", {{"n", "v"}});
    EXPECT_TRUE(db.loadSettingsForType("o", "0").isEmpty());
    EXPECT_TRUE(db.getEmotionStateForType(0).isEmpty());
    EXPECT_FALSE(db.loadLastActivityByType(1, 0, {}, "5", "bob").has_value());
    EXPECT_FALSE(db.isStoredSkillId(1, "bob"));
    EXPECT_EQ(db.loadStructureForSkillId("1"), "");
    EXPECT_TRUE(db.getAvailableSkillsVersions().isEmpty());
}

// Overwrites the first page of `table` (its root) with bytes that are no
// b-tree page, leaving the file's header and every other page as they were.
void damageRootPageOf(const QString& path, const QString& table) {
    qint64 page = 0, pageSize = 0;
    {
        // The block closes the connection before the file is changed, so SQLite does not hold it
        // open while its bytes are overwritten.
        SqliteDatabase db;
        ASSERT_TRUE(db.open(path, false, true));
        SqliteStatement root = db.prepare("select rootpage from sqlite_master where name=?");
        root.bind(1, table);
        ASSERT_TRUE(root.next());
        page = root.int64(0);
        SqliteStatement size = db.prepare("pragma page_size");
        ASSERT_TRUE(size.next());
        pageSize = size.int64(0);
    }
    // Page 1 starts with the file header and holds the schema. Damaging it would make the file no
    // database at all, which is a different case from the one wanted here.
    ASSERT_GT(page, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers its pages from 1, so page 3 of a file with 4096-byte pages starts at byte
    // 8192.
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    ASSERT_EQ(file.write(QByteArray(int(pageSize), '\x5a')), pageSize);
}

// A file whose header is intact but a page is damaged fails the check at start:
// it is moved aside, the shipped copy takes its place with what can still be
// read, and new settings are stored again.
TEST(DatabaseFile, ADamagedPageIsFoundAtStartAndTheReadableRowsCarriedOver) {
    struct Case {
        const char* damaged;
        bool settingsSurvive;
    };
    // The damage hits one table at a time: with skill damaged the settings must survive, with
    // setting_table damaged they are lost while the other tables still come over.
    for (const Case& c : {Case{"skill", true}, Case{"setting_table", false}}) {
        SCOPED_TRACE(c.damaged);
        DbFolders f;
        {
            // The inner block ends this manager before the page is damaged, so its rows are in the
            // file and it is not at work on it any more.
            TavrelDatabaseManager first;
            first.saveSettingsForType("silentLoginSettings", "0", {{"userName", "demo"}});
            first.saveEmotionStateForType(4, emotions(0.5, 1000), "demo");
            first.storeSkillId(3, "1", "demo");
            XmlDocument doc = XmlDocument::parse(QByteArray(
                "<skill id=\"3\"><attribute refID=\"name\"><value>News</value></attribute></skill>"));
            first.saveSkill(doc.root());
        }
        damageRootPageOf(f.dbPath(), c.damaged);

        LogCapture log;
        TavrelDatabaseManager db;
        EXPECT_TRUE(log.contains("failed its integrity check")) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(TavrelDatabaseManager::backupPath()));
        EXPECT_EQ(countRows(f.dbPath(), "select count(1) from db_info"), 1);
        {
            SqliteDatabase check;
            ASSERT_TRUE(check.open(f.dbPath(), false, true));
            // The result is checked over a separate read-only connection. quick_check answers with
            // the single row "ok" when it finds nothing wrong.
            SqliteStatement quick = check.prepare("pragma quick_check");
            ASSERT_TRUE(quick.next());
            EXPECT_EQ(quick.text(0), "ok");
        }
        // A setting that was lost reads as an empty string, because value() on a missing key gives
        // a default-made one.
        EXPECT_EQ(db.loadSettingsForType("silentLoginSettings", "0").value("userName"),
                  c.settingsSurvive ? "demo" : "");
        // The user's own state of the undamaged tables comes along; the skill
        // cache is fetched again from the server.
        EXPECT_TRUE(db.isStoredSkillId(3, "demo"));
        EXPECT_FALSE(db.getEmotionStateForType(4, "demo").isEmpty());
        // The cache is left behind in both cases, also when the damage is in setting_table and the
        // skill rows could still be read.
        EXPECT_TRUE(db.getAvailableSkillsVersions().isEmpty());
        db.saveSettingsForType("logInfo", "0", {{"lastLoginUser", "casey"}});
        EXPECT_EQ(db.loadSettingsForType("logInfo", "0").value("lastLoginUser"), "casey");

        // The next start finds the file whole and leaves it.
        LogCapture again;
        TavrelDatabaseManager next;
        EXPECT_TRUE(again.contains("****----**** db_info already exist"));
    }
}

// Files that are no database any more are replaced, and the log says why.
TEST(DatabaseFile, EmptiedRandomAndTruncatedFilesAreReplacedWithAReason) {
    const QByteArray shipped = readFile(buildResourcesDir() + "/Morvane_DB.sqlite");
    // Half of the file must be longer than the 100-byte header by a good margin, so the truncated
    // case starts like a database and fails only further in.
    ASSERT_GT(shipped.size(), 8192);
    QByteArray random(4096, '\0');
    // A fixed formula gives mixed bytes that are the same on each run: 13, 151, 38 and so on. They
    // do not begin with SQLite's header text.
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char* name;
        QByteArray bytes;
        // Text that must appear in the log, so that each kind of broken file is told apart from
        // the others.
        const char* reason;
    } cases[] = {
        {"emptied", QByteArray(), "the file is empty"},
        {"random", random, "not a database"},
        {"truncated", shipped.left(shipped.size() / 2), "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DbFolders f;
        ASSERT_TRUE(writeFile(f.dbPath(), c.bytes));
        LogCapture log;
        TavrelDatabaseManager db;
        EXPECT_TRUE(log.contains(c.reason)) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.contains("replaced by the shipped copy"));
        // One plain line for what could be kept, not a dump per failed step.
        EXPECT_TRUE(log.contains("nothing could be carried over from the old file")) << log.lines().join('\n').toStdString();
        EXPECT_FALSE(log.contains("NOT ATTACHED")) << log.lines().join('\n').toStdString();
        // The broken file is kept byte for byte, whatever was wrong with it.
        EXPECT_EQ(readFile(TavrelDatabaseManager::backupPath()), c.bytes);
        // A save and a load show that the replacement is usable, not merely present.
        db.saveSettingsForType("o", "0", {{"n", "v"}});
        EXPECT_EQ(db.loadSettingsForType("o", "0").value("n"), "v");
    }
}

// ---- Settings ---------------------------------------------------------------

TEST(Settings, WithoutAUserRowsAreStoredUnderPercent) {
    DbFolders f;
    TavrelDatabaseManager db;
    db.saveSettingsForType("TavrelSettings", "0", {{"runInBackground", "YES"}});
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from setting_table where user_id='%'"), 1);
    EXPECT_EQ(db.loadSettingsForType("TavrelSettings", "0"), (SettingsMap{{"runInBackground", "YES"}}));
    // A row saved without a user is not a default for everyone: a load for bob does not see it.
    // Stored skills behave differently, as their own test shows.
    EXPECT_TRUE(db.loadSettingsForType("TavrelSettings", "0", "bob").isEmpty());
    EXPECT_TRUE(db.loadSettingsForType("TavrelSettings", "1").isEmpty());
    EXPECT_TRUE(db.loadSettingsForType("Other", "0").isEmpty());
}

TEST(Settings, NamedUserRowsAreReplacedAndReadBack) {
    DbFolders f;
    TavrelDatabaseManager db;
    db.saveSettingsForType("TavrelVoice", "0", {{"speed", "2"}, {"pitch", "5"}}, "bob");
    // Saving replaces by name, not the whole set: speed goes from 2 to 4, pitch keeps its 5, and
    // the table still has two rows.
    db.saveSettingsForType("TavrelVoice", "0", {{"speed", "4"}}, "bob");
    EXPECT_EQ(db.loadSettingsForType("TavrelVoice", "0", "bob"), (SettingsMap{{"speed", "4"}, {"pitch", "5"}}));
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from setting_table"), 2);
    EXPECT_TRUE(db.loadSettingsForType("TavrelVoice", "0", "alice").isEmpty());
}

TEST(Settings, WithoutAUserLoadMergesAndClearRemovesEveryUser) {
    DbFolders f;
    TavrelDatabaseManager db;
    db.saveSettingsForType("silentLoginSettings", "0", {{"userName", "bob"}}, "bob");
    db.saveSettingsForType("silentLoginSettings", "0", {{"other", "x"}}, "alice");
    // Without a user, a load gathers the rows of all users into one map, here one from bob and one
    // from alice, and a clear removes them all.
    EXPECT_EQ(db.loadSettingsForType("silentLoginSettings", "0").size(), 2);
    db.clearSettingsForType("silentLoginSettings", "0");
    EXPECT_TRUE(db.loadSettingsForType("silentLoginSettings", "0").isEmpty());
}

TEST(Settings, WildcardUserNamesStayIsolated) {
    DbFolders f;
    TavrelDatabaseManager db;
    // In a LIKE pattern "a_c" would also match abc and axc, and "a%" every name in this list. The
    // backslash covers a name that holds a common escape character.
    const QStringList users = {"abc", "axc", "a_c", "a%", "a\\c", "ab"};
    for (const QString& u : users) db.saveSettingsForType("o", "0", {{"owner", u}}, u);
    for (const QString& u : users) {
        const SettingsMap got = db.loadSettingsForType("o", "0", u);
        EXPECT_EQ(got, (SettingsMap{{"owner", u}})) << u.toStdString();
    }
    // Clearing one wildcard user leaves the others.
    db.clearSettingsForType("o", "0", "a_c");
    db.clearSettingsForType("o", "0", "a%");
    EXPECT_EQ(db.loadSettingsForType("o", "0", "abc").value("owner"), "abc");
    EXPECT_EQ(db.loadSettingsForType("o", "0", "ab").value("owner"), "ab");
    EXPECT_TRUE(db.loadSettingsForType("o", "0", "a_c").isEmpty());
    // Six users had one row each and two were cleared, so exactly four rows must remain. A clear
    // that took its user as a pattern would leave fewer.
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from setting_table"), 4);
}

TEST(Settings, UserNamesCompareCaseInsensitivelyForAscii) {
    DbFolders f;
    TavrelDatabaseManager db;
    db.saveSettingsForType("o", "0", {{"n", "v"}}, "Bob");
    // SQLite's own case folding covers ASCII letters only, so this holds for Bob and bob but is
    // not promised for names with other letters.
    EXPECT_EQ(db.loadSettingsForType("o", "0", "bob").value("n"), "v");
}

// ---- Cached skills ----------------------------------------------------------

TEST(SkillCache, SavesLoadsListsAndDeletes) {
    DbFolders f;
    TavrelDatabaseManager db;
    XmlDocument doc = XmlDocument::parse(QByteArray(
        "<tavrelItem id=\"12\"><attribute refID=\"name\"><value>News</value></attribute>"
        "<attribute refID=\"version\"><value>3</value></attribute>"
        "<attribute refID=\"iconName\"><value>news.png</value></attribute></tavrelItem>"));
    db.saveSkill(doc.root());
    // This item has no id and must not be cached; the version list below therefore has the entry
    // for 12 and no second one.
    db.saveSkill(XmlDocument::parse(QByteArray("<tavrelItem><attribute refID=\"name\"><value>x</value></attribute></tavrelItem>")).root());
    EXPECT_EQ(db.getAvailableSkillsVersions(), (QMap<QString, QString>{{"12", "3"}}));
    // The stored structure is the element's own text, so it compares equal to what the document
    // writes out.
    EXPECT_EQ(db.loadStructureForSkillId("12"), doc.root().toString());
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from skill where name='News' and icon_name='news.png'"), 1);
    EXPECT_EQ(db.loadStructureForSkillId("13"), "");
    db.deleteSkillsStructure();
    EXPECT_TRUE(db.getAvailableSkillsVersions().isEmpty());
}

TEST(StoredSkills, RowsWithoutAUserAreSeenByEveryUser) {
    DbFolders f;
    TavrelDatabaseManager db;
    LogCapture log;
    db.storeSkillId(5, "1", QString());
    db.storeSkillId(6, "1", "bob");
    EXPECT_TRUE(log.contains("Stored skill id:6 version:1 user:bob"));
    EXPECT_TRUE(db.isStoredSkillId(5, "bob"));
    EXPECT_TRUE(db.isStoredSkillId(5, "alice"));
    EXPECT_TRUE(db.isStoredSkillId(5, QString()));
    EXPECT_TRUE(db.isStoredSkillId(6, "bob"));
    EXPECT_FALSE(db.isStoredSkillId(6, "alice"));
    // Asking without a user finds only rows stored without one; bob's skill stays hidden. A
    // settings load without a user would have included it.
    EXPECT_FALSE(db.isStoredSkillId(6, QString()));
    EXPECT_FALSE(db.isStoredSkillId(7, "bob"));
}

// ---- User activities --------------------------------------------------------

TEST(Activities, MissingRowHasNoTime) {
    DbFolders f;
    TavrelDatabaseManager db;
    EXPECT_FALSE(db.loadLastActivityByType(1, 0, {}, "12", "bob").has_value());
}

TEST(Activities, StoredWithMinusOneForMissingAndReplaced) {
    DbFolders f;
    TavrelDatabaseManager db;
    // The stored time must lie between this moment and the end of the test, with a second of slack
    // on each side for rounding to whole seconds.
    const double before = QDateTime::currentSecsSinceEpoch() - 1;
    db.storeActivityByType(1, 0, QString(), "12", QString());
    // The same type, action, id, parent and user make up one activity, so the second store
    // replaces the first row. With bob's activity the table ends up with two rows.
    db.storeActivityByType(1, 0, QString(), "12", QString());
    db.storeActivityByType(5, 5, QString(), QString(), "bob");
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from user_activities where type=1 and id='12' and "
                                    "parent_id='-1' and user_id='-1' and action=0"), 1);
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from user_activities"), 2);
    // The row was stored with a null user and is asked for with an empty one; both stand for
    // "none" and lead to the same -1.
    const auto last = db.loadLastActivityByType(1, 0, QString(), "12", "");
    ASSERT_TRUE(last.has_value());
    EXPECT_GE(*last, before);
    EXPECT_LE(*last, QDateTime::currentSecsSinceEpoch() + 1.0);
    EXPECT_TRUE(db.loadLastActivityByType(5, 5, {}, {}, "bob").has_value());
    EXPECT_FALSE(db.loadLastActivityByType(5, 5, {}, {}, "alice").has_value());
    // The parent is part of the key: the row has -1 there, so asking for parent 3 finds nothing.
    EXPECT_FALSE(db.loadLastActivityByType(1, 0, "3", "12", {}).has_value());
}

// ---- Emotion states ---------------------------------------------------------

TEST(EmotionState, RoundTripWithSixDecimals) {
    DbFolders f;
    TavrelDatabaseManager db;
    db.saveEmotionStateForType(4, emotions(0.25, 1700000000.5), "bob");
    const QVariantMap got = db.getEmotionStateForType(4, "bob");
    // The map holds sixteen emotions, the state and the time; the user id is not part of it.
    ASSERT_EQ(got.size(), 18);
    EXPECT_EQ(got.value("state").toInt(), 4);
    EXPECT_EQ(got.value("pride").toString(), "0.250000");
    EXPECT_EQ(got.value("elation").toString(), "0.260000");
    // Adding 0.01 fifteen times leaves a small floating-point error, which the six fixed decimals
    // round away.
    EXPECT_EQ(got.value("anger").toString(), "0.400000");
    EXPECT_DOUBLE_EQ(got.value("date_time").toDouble(), 1700000000.5);
    EXPECT_TRUE(db.getEmotionStateForType(0, "bob").isEmpty());
    EXPECT_TRUE(db.getEmotionStateForType(4, "alice").isEmpty());
}

TEST(EmotionState, NewestRowWinsByNumericTime) {
    DbFolders f;
    TavrelDatabaseManager db;
    // 999999999 sorts after 1000000000 as text; the newer one must still win.
    db.saveEmotionStateForType(0, emotions(0.1, 1000000000.0), "new");
    // The older time is saved last, so the order of saving cannot pass for the order of time.
    db.saveEmotionStateForType(0, emotions(0.2, 999999999.0), "old");
    const QVariantMap any = db.getEmotionStateForType(0);
    EXPECT_EQ(any.value("pride").toString(), "0.100000");
    // A later save for the same state and user replaces its row.
    db.saveEmotionStateForType(0, emotions(0.3, 1000000100.0), "old");
    // This save moved the user "old" to 1000000100, which is now the newest time of all, so a
    // query without a user switches from 0.1 to 0.3. The row of "new" is untouched and the count
    // stays at two.
    EXPECT_EQ(db.getEmotionStateForType(0).value("pride").toString(), "0.300000");
    EXPECT_EQ(db.getEmotionStateForType(0, "new").value("pride").toString(), "0.100000");
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from emotion_state"), 2);
}

TEST(EmotionState, WithoutAUserStoredUnderPercentAndWildcardUsersIsolated) {
    DbFolders f;
    TavrelDatabaseManager db;
    db.saveEmotionStateForType(0, emotions(0.5, 100.0));
    EXPECT_EQ(countRows(f.dbPath(), "select count(1) from emotion_state where user_id='%'"), 1);
    EXPECT_TRUE(db.getEmotionStateForType(0, "bob").isEmpty());
    db.saveEmotionStateForType(0, emotions(0.6, 200.0), "bob");
    // As patterns, "b_b" and "b%" would both match bob. Taken as plain names they belong to
    // nobody, so nothing comes back.
    EXPECT_TRUE(db.getEmotionStateForType(0, "b_b").isEmpty());
    EXPECT_TRUE(db.getEmotionStateForType(0, "b%").isEmpty());
    EXPECT_EQ(db.getEmotionStateForType(0, "bob").value("pride").toString(), "0.600000");
}

TEST(EmotionState, MissingValuesAreStoredAsZero) {
    DbFolders f;
    TavrelDatabaseManager db;
    // The value of joy is given as text and comes back in the same six-decimal form as a number
    // would; emotions left out of the map read as zero.
    db.saveEmotionStateForType(4, {{"joy", "0.5"}, {"date_time", 10.0}}, "bob");
    const QVariantMap got = db.getEmotionStateForType(4, "bob");
    EXPECT_EQ(got.value("joy").toString(), "0.500000");
    EXPECT_EQ(got.value("pride").toString(), "0.000000");
}
