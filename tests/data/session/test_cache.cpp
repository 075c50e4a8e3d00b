/*
 * Runs the static cache calls against a real SQLite file and a real folder tree inside the
 * fixture's temporary folders. Settings tests save through the cache, then read back through it or
 * count table rows directly, which separates what is stored from what a lookup shows. The session
 * user set by signIn is shared state: a settings call that names no user depends on it, so the
 * order of signing in, saving and loading is part of each case. Resource tests work the same way
 * with files under Cache, comparing the answers with the bytes on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SessionTestSupport.h"
#include "core/Sqlite.h"
#include "data/session/AES256.h"

using namespace tavrel;
using namespace tavrel::test;

using Cache = SessionTest;

namespace {

// Opens its own connection and counts the rows that match the SQL condition. A database that won't
// open or a query without a row gives -1, which no real count can equal, so a failure never passes
// for an expected 0 or 1. The condition is pasted in as it stands, so callers bring their own
// quotes.
qint64 settingsRows(const QString& where) {
    SqliteDatabase db;
    if (!db.open(TavrelDatabaseManager::getDBPath(), false, true)) return -1;
    SqliteStatement st = db.prepare("select count(1) from setting_table where " + where);
    return st && st.next() ? st.int64(0) : -1;
}

}  // namespace

// ---- Settings through the session user --------------------------------------

TEST_F(Cache, WithoutAUserSettingsAreStoredUnderPercent) {
    TavrelCache::saveSettingsInformation({{"runInBackground", "YES"}}, "TavrelSettings", "0");
    EXPECT_EQ(settingsRows("user_id='%' and owner='TavrelSettings'"), 1);
    EXPECT_EQ(TavrelCache::loadSettingsInformation("TavrelSettings", "0").value("runInBackground"), "YES");
    signIn("bob");
    // The '%' row is not a fallback for settings: once bob is signed in, the same load comes back
    // empty.
    EXPECT_TRUE(TavrelCache::loadSettingsInformation("TavrelSettings", "0").isEmpty());
}

TEST_F(Cache, SavingForTheSessionUserReplacesTheWholeSet) {
    signIn("bob");
    TavrelCache::saveSettingsInformation({{"a", "1"}, {"b", "2"}}, "demo", "0");
    TavrelCache::saveSettingsInformation({{"c", "3"}}, "demo", "0");
    // Compares the whole map, because a save that merged would leave a and b beside c, and a
    // lookup of c alone would not show it.
    EXPECT_EQ(TavrelCache::loadSettingsInformation("demo", "0"), (SettingsMap{{"c", "3"}}));
    // Naming bob reaches the same rows as leaving the name out while he is signed in.
    EXPECT_EQ(TavrelCache::loadSettingsInformation("demo", "0", "bob"), (SettingsMap{{"c", "3"}}));
    TavrelCache::saveSettingsInformation({{"x", "9"}}, "demo", "0", "ann");
    // Ann's row has the same owner and id, so the user must also take part in choosing what is
    // deleted.
    TavrelCache::clearSettingsInformation("demo", "0", "bob");
    EXPECT_TRUE(TavrelCache::loadSettingsInformation("demo", "0").isEmpty());
    EXPECT_EQ(TavrelCache::loadSettingsInformation("demo", "0", "ann").value("x"), "9");
}

TEST_F(Cache, AWildcardSessionUserOnlyReplacesItsOwnRows) {
    TavrelCache::saveSettingsInformation({{"speed", "1"}}, "TavrelVoice", "0", "bob");
    // In SQL LIKE an underscore matches any one character, so b_b used as a pattern would also
    // match bob. His row is stored first: a delete by pattern would take it away, and the check
    // for speed 1 would fail.
    signIn("b_b");
    TavrelCache::saveSettingsInformation({{"speed", "5"}}, "TavrelVoice", "0");
    EXPECT_EQ(TavrelCache::loadSettingsInformation("TavrelVoice", "0", "bob").value("speed"), "1");
    EXPECT_EQ(TavrelCache::loadSettingsInformation("TavrelVoice", "0").value("speed"), "5");
}

TEST_F(Cache, ExtraSettingsAreNotStored) {
    TavrelCache::addExtraSettingsInformation({{"k", "v"}}, "skill", "12");
    EXPECT_TRUE(TavrelCache::loadSettingsInformation("skill", "12").isEmpty());
}

// ---- Remembered silent login -----------------------------------------------

TEST_F(Cache, RememberedLoginRoundTripsWithoutEverStoringThePlainPassword) {
    // Created before the save so that the searches at the end cover the writing as well as the
    // reading of the login.
    LogCapture log;
    User user;
    user.setUserName("bob");
    user.setPassword("hunter2-Secret");
    TavrelCache::saveClientUserInformation(user);

    // Nobody is signed in here. The row is filed under the name held by the User object passed in,
    // so the load has to name bob.
    const SettingsMap stored = TavrelCache::loadSettingsInformation("silentLoginSettings", "0", "bob");
    EXPECT_EQ(stored.value("userName"), "bob");
    // The cipher gives the same hex for the same text and key, so a fresh encryption can serve as
    // the expected value.
    EXPECT_EQ(stored.value("password"), AES256::encrypt("hunter2-Secret", AES256::deploymentKey()));
    // Searches the raw file, which also covers bytes outside the column checked above.
    EXPECT_FALSE(readFile(TavrelDatabaseManager::getDBPath()).contains("hunter2-Secret"));

    // A null name asks for whichever login is remembered, while a given name must match: ann finds
    // nothing.
    const UserPtr back = TavrelCache::loadClientUserInformation(QString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->userName(), "bob");
    EXPECT_EQ(back->password(), "hunter2-Secret");
    EXPECT_EQ(back->silentLogin(), "true");
    EXPECT_FALSE(TavrelCache::loadClientUserInformation("ann"));
    EXPECT_TRUE(TavrelCache::loadClientUserInformation("bob"));
    // Neither the password nor the key ever reaches the log.
    EXPECT_FALSE(log.contains("hunter2-Secret"));
    // A 16-character prefix also catches a log line that holds just the beginning of the key.
    EXPECT_FALSE(log.contains(AES256::deploymentKey().left(16)));
}

TEST_F(Cache, ALoginWithoutPasswordIsNotRemembered) {
    User user;
    user.setUserName("bob");
    TavrelCache::saveClientUserInformation(user);
    EXPECT_TRUE(TavrelCache::loadSettingsInformation("silentLoginSettings", "0").isEmpty());
    EXPECT_FALSE(TavrelCache::loadClientUserInformation(QString()));
}

TEST_F(Cache, AStoredMapWithoutPasswordLoadsAsNothing) {
    // Written by hand, since saveClientUserInformation stores nothing without a password. The
    // loader must reject such a map itself and return a null pointer, not a user lacking a
    // password.
    TavrelCache::saveSettingsInformation({{"userName", "bob"}}, "silentLoginSettings", "0", "bob");
    EXPECT_FALSE(TavrelCache::loadClientUserInformation(QString()));
}

TEST_F(Cache, TheDeploymentKeyEnciphersAndAnotherKeyCannotDecipher) {
    DeploymentSettings::instance().setOverride("cipher/key", "a deployment's own key text, 32+ bytes");
    User user;
    user.setUserName("bob");
    user.setPassword("pw");
    TavrelCache::saveClientUserInformation(user);
    const QString hex = TavrelCache::loadSettingsInformation("silentLoginSettings", "0").value("password");
    // A round trip alone would succeed with whatever key is used on both sides. Comparing with the
    // literal text proves that the override was the one applied.
    EXPECT_EQ(hex, AES256::encrypt("pw", "a deployment's own key text, 32+ bytes"));
    EXPECT_EQ(TavrelCache::loadClientUserInformation("bob")->password(), "pw");
    // The key falls back to the default, so the stored hex is now deciphered with a different one.
    // The load still returns a user, and just its password differs.
    DeploymentSettings::instance().clearOverrides();
    const UserPtr other = TavrelCache::loadClientUserInformation("bob");
    ASSERT_TRUE(other);
    EXPECT_NE(other->password(), "pw");
}

// ---- Skills -------------------------------------------------------------------

TEST_F(Cache, SkillStructuresAndStoredSkillIdsFollowTheSessionUser) {
    // The skill id is taken from the item's id and the version from the value below refID
    // "version", which gives the pair 4 and 2.
    XmlDocument doc = XmlDocument::parse(QByteArray(
        "<tavrelItem id=\"4\"><attribute refID=\"version\"><value>2</value></attribute></tavrelItem>"));
    TavrelCache::cacheSkill(doc.root());
    EXPECT_EQ(TavrelCache::getAvailableSkillsVersions(), (QMap<QString, QString>{{"4", "2"}}));
    EXPECT_EQ(TavrelCache::getCachedStructureForSkill("4"), doc.root().toString());
    TavrelCache::clearCachedSkills();
    EXPECT_TRUE(TavrelCache::getAvailableSkillsVersions().isEmpty());

    TavrelCache::storeSkillId(1, "1");  // no one signed in: seen by everyone
    signIn("bob");
    TavrelCache::storeSkillId(2, "1");
    EXPECT_TRUE(TavrelCache::isStoredSkillId(1));
    EXPECT_TRUE(TavrelCache::isStoredSkillId(2));
    signIn("ann");
    EXPECT_TRUE(TavrelCache::isStoredSkillId(1));
    // Id 2 was stored while bob was signed in, so ann must not see it.
    EXPECT_FALSE(TavrelCache::isStoredSkillId(2));
}

// ---- Resource cache ------------------------------------------------------------

TEST_F(Cache, ResourcePathsMapIntoTheCacheFolder) {
    const QString cache = folders.documents() + "/Cache/";
    EXPECT_EQ(TavrelCache::cacheDirPath(), cache);
    struct Case {
        QString resource;
        QString file;  // relative to the cache folder; empty: not cached
    };
    // A "://" becomes an underscore, which keeps http and https copies of one host apart, and a
    // leading slash is dropped. A ".." segment rules a path out even where cleaning would keep it
    // inside, as in a/../b, while "..." and "..b" are ordinary names. Paths such as "/" and "./"
    // would name the folder itself, so they have no file.
    const QList<Case> cases = {
        {"http://example.com/img/a.png", "http_example.com/img/a.png"},
        {"https://example.com:8443/x?y=1", "https_example.com:8443/x?y=1"},
        {"/resources/terms.txt", "resources/terms.txt"},
        {"/etc/passwd", "etc/passwd"},  // absolute server paths stay inside
        {"a/./b", "a/b"},
        {"...", "..."},
        {"a/..b", "a/..b"},
        {"../escape.txt", ""},
        {"/../../escape.txt", ""},
        {"http://example.com/../../../escape.txt", ""},
        {"a/../b", ""},
        {"a/..", ""},
        {"", ""},
        {"/", ""},
        {"./", ""},
    };
    for (const Case& c : cases) {
        // Cleaning the folder plus an empty name would give the folder's own path, so entries that
        // are not cached expect a null text instead.
        const QString expected = c.file.isEmpty() ? QString() : QDir::cleanPath(cache + c.file);
        EXPECT_EQ(TavrelCache::cachePathForResource(c.resource), expected) << c.resource.toStdString();
    }
}

TEST_F(Cache, ResourcesAreCachedReplacedReadAndCleared) {
    EXPECT_FALSE(TavrelCache::doesCacheDirExist());
    EXPECT_FALSE(TavrelCache::getCachedDataForResourcePath("http://h/a/b.png").has_value());
    TavrelCache::cacheResourceData("one", "http://h/a/b.png");
    EXPECT_TRUE(TavrelCache::doesCacheDirExist());
    EXPECT_EQ(readFile(folders.documents() + "/Cache/http_h/a/b.png"), "one");
    TavrelCache::cacheResourceData("two", "http://h/a/b.png");
    EXPECT_EQ(TavrelCache::getCachedDataForResourcePath("http://h/a/b.png"), QByteArray("two"));
    // An empty body still counts as cached: the optional holds zero bytes, whereas a resource that
    // was never stored gives no value.
    TavrelCache::cacheResourceData(QByteArray(), "/empty.txt");
    const auto empty = TavrelCache::getCachedDataForResourcePath("/empty.txt");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    TavrelCache::clearResourcesDataCache();
    EXPECT_FALSE(TavrelCache::doesCacheDirExist());
    EXPECT_FALSE(TavrelCache::getCachedDataForResourcePath("http://h/a/b.png").has_value());
}

TEST_F(Cache, AHostilePathNeitherWritesNorReadsOutsideTheCache) {
    // A real file beside Cache gives the escaping reads something to find, so a wrong path would
    // return "private" instead of failing quietly.
    ASSERT_TRUE(writeFile(folders.documentPath("secret.txt"), "private"));
    ASSERT_TRUE(writeFile(folders.documentPath("Cache/inside.txt"), "cached"));
    LogCapture log;
    EXPECT_FALSE(TavrelCache::getCachedDataForResourcePath("../secret.txt").has_value());
    // Joined naively this is Cache/http_h/../../secret.txt, which resolves to the same file as the
    // path above.
    EXPECT_FALSE(TavrelCache::getCachedDataForResourcePath("http://h/../../secret.txt").has_value());
    TavrelCache::cacheResourceData("evil", "../secret.txt");
    TavrelCache::cacheResourceData("evil", "/x/../../../outside.txt");
    EXPECT_EQ(readFile(folders.documentPath("secret.txt")), "private");
    // From Cache/x, three steps up lead to the parent of the documents folder, so both levels are
    // checked.
    EXPECT_FALSE(QFileInfo::exists(folders.documentPath("outside.txt")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folders.documents()).path() + "/outside.txt"));
    EXPECT_TRUE(log.contains("Not caching a resource whose path leaves the cache folder"));
    EXPECT_EQ(TavrelCache::getCachedDataForResourcePath("/inside.txt"), QByteArray("cached"));
}

TEST_F(Cache, AFailedWriteIsLoggedAndLeavesTheResourceUncached) {
    TavrelCache::cacheResourceData("file", "http://h/a");
    LogCapture log;
    TavrelCache::cacheResourceData("below a file", "http://h/a/b");  // "a" is a file, not a folder
    EXPECT_TRUE(log.contains("************************** Creating cache failed"));
    EXPECT_FALSE(TavrelCache::getCachedDataForResourcePath("http://h/a/b").has_value());
    // The failed write must leave the entry that stood in its way readable.
    EXPECT_EQ(TavrelCache::getCachedDataForResourcePath("http://h/a"), QByteArray("file"));
}

// ---- The last signed-in user ---------------------------------------------------

TEST_F(Cache, TheLastUserToSignInIsTheOneOfferedWhoeverSignsInOrOut) {
    // "zoe" sorts after "amy": a row kept per user would be found by a read
    // for no user in name order, not in the order of the sign-ins.
    signIn("zoe");
    TavrelCache::setLastLoginUser("zoe");
    signIn("amy");
    TavrelCache::setLastLoginUser("amy");
    TavrelSession::removeUserAttributes();
    EXPECT_EQ(TavrelCache::lastLoginUser(), "amy");
    // signIn sets the session user but does not call setLastLoginUser, so amy stays the recorded
    // name.
    signIn("zoe");
    EXPECT_EQ(TavrelCache::lastLoginUser(), "amy");  // read for no user in particular
    // One row for the device, under no user; a row an older version kept for
    // a user does not shadow a later sign-in.
    TavrelCache::saveSettingsInformation({{"lastLoginUser", "zed"}}, "logInfo", "0", "zed");
    TavrelCache::setLastLoginUser("bob");
    TavrelSession::removeUserAttributes();
    EXPECT_EQ(TavrelCache::lastLoginUser(), "bob");
    // Zed's row was there before bob was recorded, so a total of 1 means that rows of other users
    // under this owner are gone too.
    EXPECT_EQ(settingsRows("owner='logInfo'"), 1);
    EXPECT_EQ(settingsRows("owner='logInfo' and id='0' and user_id='%' and name='lastLoginUser' and value='bob'"), 1);
}
