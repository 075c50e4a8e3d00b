/*
 * Exercises the base services the rest of the program stands on: notifications, work queued to the
 * main thread, XML, SQLite, property lists, settings and logging. Most tests build their own
 * objects, and those that need files take them from TempFolders. The settings and logging tests
 * work on state shared by the whole process, namely the settings instance, environment variables
 * and Qt's logging rules, so they put it back before they end. LogCapture collects log lines while
 * it is in scope, which lets a test count the messages of one block alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <atomic>

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/Plist.h"
#include "core/Settings.h"
#include "core/Sqlite.h"
#include "core/Xml.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
// The limit turns work that never arrives into a failed check instead of a test that hangs.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return ::tavrel::test::waitFor(done, ms);
}
}  // namespace

TEST(NotificationCenter, DeliversByNameAndObjectWithUserInfo) {
    NotificationCenter nc;
    int a = 0, b = 0;
    QString seen;
    // Only the addresses of these two matter: an observer is matched by the object pointer it was
    // registered with, and the values 1 and 2 are not looked at.
    const int poster = 1, other = 2;
    nc.addObserver(&a, "Changed", &poster, [&](const Notification& n) { ++a; seen = n.userInfo.value("itemIndex").toString(); });
    nc.addObserver(&b, "Changed", nullptr, [&](const Notification&) { ++b; });
    nc.post("Changed", &poster, {{"itemIndex", "3"}});
    nc.post("Changed", &other);
    nc.post("Other", &poster);
    // Observer a asked for one name and one poster, so of the three posts it gets the first only.
    // Observer b gave a null object, which stands for any poster, and gets both "Changed" posts
    // but not "Other".
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(seen, "3");
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersWhileNotified) {
    NotificationCenter nc;
    int first = 0, second = 0, third = 0;
    // Both tokens are declared ahead of the observers because the first callback captures them by
    // reference. It reads them when it runs, by which time t3 has been assigned.
    NotificationCenter::Token t3 = 0;
    NotificationCenter::Token t1 = 0;
    t1 = nc.addObserver(&first, "N", nullptr, [&](const Notification&) {
        ++first;
        nc.removeObserver(t1);   // itself
        nc.removeObserver(t3);   // a later one in the same round
    });
    nc.addObserver(&second, "N", nullptr, [&](const Notification&) {
        ++second;
        nc.addObserver(&second, "N", nullptr, [](const Notification&) {});  // adding is safe too
    });
    // This one is still registered when the first round begins, yet it must not run: the first
    // observer removes it earlier in that round. A round may therefore not work blindly through a
    // list taken at its start.
    t3 = nc.addObserver(&third, "N", nullptr, [&](const Notification&) { ++third; });
    nc.post("N");
    nc.post("N");
    // The first observer runs once and is gone, the second runs in both rounds, and the third is
    // removed before its turn comes.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 0);
    // Removal by address drops every registration made under it: the original and the empty one
    // added in each of the two rounds. The other two observers went by token, so the count ends at
    // 0.
    nc.removeObserver(&second);
    EXPECT_EQ(nc.observerCount(), 0u);
}

TEST(MainThread, RunsQueuedWorkFromAnotherThreadOnTheMainThread) {
    std::atomic<bool> ran{false};
    std::atomic<bool> onMain{false};
    QThread* worker = QThread::create([&] {
        runOnMainThread([&] {
            // The order matters: the waiting test looks at ran, so onMain must hold its final
            // value before ran turns true.
            onMain = isMainThread();
            ran = true;
        });
    });
    worker->start();
    // The test body itself occupies the main thread, so the queued work gets its turn only while
    // this wait lets events through.
    ASSERT_TRUE(waitFor([&] { return ran.load(); }));
    EXPECT_TRUE(onMain);
    // A QThread must have finished before it is deleted; destroying one that still runs ends the
    // program.
    worker->wait();
    delete worker;

    bool delayed = false;
    QElapsedTimer t;
    t.start();
    runOnMainThreadAfter(50, [&] { delayed = true; });
    ASSERT_TRUE(waitFor([&] { return delayed; }));
    // The bound is 45 rather than 50 because a coarse Qt timer may fire up to 5 percent early,
    // which is 2.5 ms here.
    EXPECT_GE(t.elapsed(), 45);

    bool dropped = true;
    auto* context = new QObject;
    // The call comes from the main thread and must still queue the work, not run it on the spot,
    // or dropped would turn false at once. Deleting the context before events are processed then
    // cancels it.
    runOnMainThread([&] { dropped = false; }, context);
    delete context;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dropped);
}

TEST(Xml, ReadsChildrenAttributesAndText) {
    QString err;
    auto doc = XmlDocument::parse(QByteArray("<a x='1'><b>one</b><c/><b>t<![CDATA[<w>]]>o &amp; more</b></a>"), &err);
    ASSERT_FALSE(doc.isNull()) << err.toStdString();
    XmlElement a = doc.root();
    EXPECT_EQ(a.attribute("x"), "1");
    EXPECT_FALSE(a.hasAttribute("y"));
    // A missing attribute reads as an empty string, just as an empty one does, so hasAttribute()
    // is needed to tell them apart.
    EXPECT_EQ(a.attribute("y"), "");
    EXPECT_EQ(a.children("b").size(), 2u);
    // The text is joined from three kinds of content in document order: "t", the CDATA section
    // "<w>" taken literally, and "o & more" with its entity resolved.
    EXPECT_EQ(a.children("b")[1].text(), "t<w>o & more");
    EXPECT_EQ(a.firstChild("zzz").firstChild("deeper").text(), "");  // null handles chain safely
}

TEST(Xml, MalformedAndEmptyInputGiveErrors) {
    // In order: no input, an element left open, a closing tag of another name, text without a root
    // element, and an attribute given twice. Each must give a null document and a message.
    for (const char* bad : {"", "<a>", "<a></b>", "not xml", "<a x='1' x='2'/>"}) {
        QString err;
        EXPECT_TRUE(XmlDocument::parse(QByteArray(bad), &err).isNull()) << bad;
        EXPECT_FALSE(err.isEmpty()) << bad;
    }
    QString err;
    EXPECT_TRUE(XmlDocument::parseFile("/nonexistent/file.xml", &err).isNull());
    EXPECT_FALSE(err.isEmpty());
}

TEST(Xml, NeverPullsInExternalEntities) {
    test::TempFolders folders;
    // The file really exists and is readable, so a parser that did follow the entity would bring
    // its content into the document and the checks would see it.
    const QString secret = folders.documentPath("secret.txt");
    test::writeFile(secret, "TOP-SECRET");
    const QByteArray xxe = "<?xml version='1.0'?><!DOCTYPE a [<!ENTITY x SYSTEM 'file://" + secret.toUtf8() +
                           "'>]><a>&x;</a>";
    auto doc = XmlDocument::parse(xxe);
    // Two outcomes are accepted: the parser refuses the document, or it parses it and leaves the
    // entity without content.
    if (!doc.isNull()) {
        EXPECT_FALSE(doc.root().text().contains("TOP-SECRET"));
    }
    EXPECT_FALSE(doc.toString().contains("TOP-SECRET"));
    // Internal entities are not expanded into text either (no entity bombs).
    auto bomb = XmlDocument::parse(QByteArray("<!DOCTYPE a [<!ENTITY b 'bbbbbbbb'><!ENTITY c '&b;&b;&b;&b;'>]><a>&c;</a>"));
    // Expanded, the text would be 32 characters, four references of eight characters each. As
    // above, refusing the whole document is accepted too.
    if (!bomb.isNull()) {
        EXPECT_EQ(bomb.root().text(), "");
    }
}

TEST(Xml, BuildsAndEscapesOnOutput) {
    auto doc = XmlDocument::create("Tavrel");
    XmlElement items = doc.root().addChild("tavrelItems");
    XmlElement item = items.addChild("tavrelItem");
    item.setAttribute("id", "a\"<b>&");
    item.addChild("value", "x < y & \"z\"");
    const QString out = doc.toString();
    // A double quote is escaped inside an attribute, where it would end the value, but stays as it
    // is in element text.
    EXPECT_TRUE(out.contains("<tavrelItem id=\"a&quot;&lt;b&gt;&amp;\">")) << out.toStdString();
    EXPECT_TRUE(out.contains("<value>x &lt; y &amp; \"z\"</value>")) << out.toStdString();
    // Reading the output back shows that the escapes undo themselves, which comparing strings
    // alone would not.
    auto again = XmlDocument::parse(doc.toBytes());
    EXPECT_EQ(again.root().firstChild("tavrelItems").firstChild("tavrelItem").attribute("id"), "a\"<b>&");
}

TEST(Sqlite, BindsValuesSoQuotesAndWildcardsStayData) {
    test::TempFolders folders;
    SqliteDatabase db;
    // The second argument allows the file to be created. Without it, opening a path that does not
    // exist fails, as the last check of this test relies on.
    ASSERT_TRUE(db.open(folders.documentPath("t.sqlite"), true));
    ASSERT_TRUE(db.exec("create table s (name text, value integer)"));
    auto ins = db.prepare("insert into s values (?, ?)");
    ASSERT_TRUE(ins.isValid());
    for (const QString& n : {QString("o'brien"), QString("a\"; drop table s; --"), QString()}) {
        // Parameters are numbered from 1 while result columns are numbered from 0. The statement
        // is reset after each run so that it can be bound and run again.
        ins.bind(1, n).bind(2, 7);
        EXPECT_TRUE(ins.exec());
        ins.reset();
    }
    auto q = db.prepare("select name, value from s where name = ?");
    q.bind(1, QString("o'brien"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "o'brien");
    EXPECT_EQ(q.integer(1), 7);
    EXPECT_FALSE(q.next());
    // A null QString is bound as SQL NULL, not as empty text, so exactly one of the three rows
    // matches.
    auto count = db.prepare("select count(*) from s where name is null");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.integer(0), 1);
    EXPECT_FALSE(db.prepare("select nonsense from").isValid());
    EXPECT_FALSE(SqliteDatabase().prepare("select 1").isValid());
    SqliteDatabase missing;
    EXPECT_FALSE(missing.open(folders.documentPath("missing.sqlite")));
}

TEST(Plist, ReadsEveryTypeAndKeepsKeyOrder) {
    const QByteArray xml = R"(<?xml version="1.0"?><plist version="1.0"><dict>
      <key>zeta</key><string>last-first</string>
      <key>alpha</key><integer>42</integer>
      <key>mid</key><array><real>1.5</real><true/><false/><date>2020-01-02T03:04:05Z</date><data>aGk=</data></array>
      <key>nested</key><dict><key>k</key><string>v</string></dict>
    </dict></plist>)";
    QString err;
    PlistValue p = readPlist(xml, &err);
    ASSERT_TRUE(p.isDict()) << err.toStdString();
    // The keys come back in document order, not sorted: alpha would lead a sorted list.
    EXPECT_EQ(p.keys(), QStringList({"zeta", "alpha", "mid", "nested"}));
    EXPECT_EQ(p.value("alpha").toInteger(), 42);
    EXPECT_EQ(p.value("alpha").toString(), "42");
    const PlistValue& mid = p.value("mid");
    EXPECT_DOUBLE_EQ(mid.at(0).toReal(), 1.5);
    EXPECT_TRUE(mid.at(1).toBool());
    EXPECT_FALSE(mid.at(2).toBool());
    EXPECT_EQ(mid.at(3).toDate().date().year(), 2020);
    EXPECT_EQ(mid.at(4).toData(), QByteArray("hi"));
    // An index out of range gives a null value, as a missing key does, so lookups can be chained
    // without a check at each step.
    EXPECT_TRUE(mid.at(99).isNull());
    EXPECT_EQ(p.value("nested").value("k").toString(), "v");
    EXPECT_TRUE(p.value("missing").value("deeper").isNull());
}

TEST(Plist, RejectsMalformedListsWithAReason) {
    // In order: a key without a value, a value without a key, an integer that is no number, an
    // unknown element, a list with no value in it, and text that is not XML.
    for (const char* bad : {"<plist><dict><key>a</key></dict></plist>", "<plist><dict><string>x</string></dict></plist>",
                            "<plist><integer>abc</integer></plist>", "<plist><bogus/></plist>", "<plist/>", "<<"}) {
        QString err;
        EXPECT_TRUE(readPlist(QByteArray(bad), &err).isNull()) << bad;
        EXPECT_FALSE(err.isEmpty()) << bad;
    }
    QString err;
    EXPECT_TRUE(readPlistFile("/nonexistent.plist", &err).isNull());
    EXPECT_FALSE(err.isEmpty());
}

TEST(Settings, EnvironmentAndOverridesWinOverDefaults) {
    auto& s = DeploymentSettings::instance();
    EXPECT_EQ(s.string("server/host"), "127.0.0.1");
    // The key's slash becomes an underscore and its letters capitals: server/host is read from
    // TAVREL_SERVER_HOST. The variable is looked up on each read, so setting it takes effect
    // without a load.
    qputenv("TAVREL_SERVER_HOST", "localhost");
    EXPECT_EQ(s.string("server/host"), "localhost");
    s.setOverride("server/host", "127.0.0.2");
    EXPECT_EQ(s.string("server/host"), "127.0.0.2");
    // The instance outlives this test, so the override and the variable are both removed for the
    // tests that follow.
    s.clearOverrides();
    qunsetenv("TAVREL_SERVER_HOST");
    EXPECT_EQ(s.string("cipher/key").size(), 43);

    test::TempFolders folders;
    EXPECT_EQ(DeploymentSettings::documentsDir(), folders.documents());
    EXPECT_EQ(DeploymentSettings::resourcePath("x.plist"), folders.resourcePath("x.plist"));
    test::writeFile(folders.documentPath("t.ini"), "[server]\nhttpPort=9999\n");
    s.load(folders.documentPath("t.ini"));
    EXPECT_EQ(s.integer("server/httpPort"), 9999);
    // Loading a file that does not exist discards the values of the one before: the port goes from
    // 9999 back to its default, 8080. The next test ends with the same call to clean up.
    s.load("/nonexistent.ini");
    EXPECT_EQ(s.integer("server/httpPort"), 8080);
}

// A value that does not fit its key's type is named once, with where it came
// from, and the default takes its place.
TEST(Settings, AValueOfTheWrongTypeIsWarnedAboutOnceAndTheDefaultUsed) {
    auto& s = DeploymentSettings::instance();
    test::TempFolders folders;
    const QString ini = folders.documentPath("bad.ini");
    test::writeFile(ini, "[server]\nhttpPort=eighty\nhttpsPort=9443\nhost=example.test\n");
    {
        test::LogCapture cap;
        s.load(ini);
        EXPECT_EQ(s.integer("server/httpPort"), 8080);
        // The second read of the bad value must give the default again without a second warning;
        // the count of 1 below depends on it.
        EXPECT_EQ(s.integer("server/httpPort"), 8080);
        EXPECT_EQ(s.integer("server/httpsPort"), 9443);
        EXPECT_EQ(s.string("server/host"), "example.test");
        const QStringList warned = cap.lines().filter("server/httpPort");
        ASSERT_EQ(warned.size(), 1) << cap.lines().join('\n').toStdString();
        EXPECT_TRUE(warned[0].contains(ini)) << warned[0].toStdString();
        EXPECT_TRUE(warned[0].contains("eighty"));
        EXPECT_TRUE(cap.lines().filter("httpsPort").isEmpty());
    }
    {
        test::LogCapture cap;
        qputenv("TAVREL_SERVER_HTTPSPORT", "443x");
        // The file loaded above still gives 9443 for this key, but the malformed variable is the
        // source that counts, and the result is the built-in 8443, not the file's value.
        EXPECT_EQ(s.integer("server/httpsPort"), 8443);
        EXPECT_EQ(s.integer("server/httpsPort"), 8443);
        qunsetenv("TAVREL_SERVER_HTTPSPORT");
        const QStringList warned = cap.lines().filter("server/httpsPort");
        ASSERT_EQ(warned.size(), 1) << cap.lines().join('\n').toStdString();
        EXPECT_TRUE(warned[0].contains("TAVREL_SERVER_HTTPSPORT"));
    }
    s.load("/nonexistent.ini");
}

// Each component logs in a category of its own; its chatter stays off the
// console unless the logging rules ask for it, but tests still see it.
TEST(Log, ComponentsHaveCategoriesWithDebugOffByDefault) {
    QLoggingCategory& audio = logCategory("AudioManager");
    EXPECT_STREQ(audio.categoryName(), "tavrel.audiomanager");
    EXPECT_STREQ(logCategory(nullptr).categoryName(), "tavrel");
    // The name is looked up without regard to case, and both spellings must give the same category
    // object, not just an equal one.
    EXPECT_EQ(&logCategory("audiomanager"), &audio);
    // Either variable may change the levels from outside, so the defaults are checked only when
    // both are empty.
    if (qEnvironmentVariableIsEmpty("TAVREL_DEBUG") && qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
        EXPECT_FALSE(audio.isDebugEnabled());
        EXPECT_TRUE(audio.isInfoEnabled());
        EXPECT_TRUE(audio.isWarningEnabled());
    }
    QLoggingCategory::setFilterRules("tavrel.audiomanager.debug=true");
    EXPECT_TRUE(audio.isDebugEnabled());
    EXPECT_FALSE(logCategory("VIC").isDebugEnabled() && qEnvironmentVariableIsEmpty("TAVREL_DEBUG") &&
                 qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"));
    // Filter rules hold for the whole process; the empty string takes the rule set above away
    // again.
    QLoggingCategory::setFilterRules(QString());

    test::LogCapture cap;
    logDebug("VIC", "chatter");
    logWarning("Database", "trouble");
    logLine(LogLevel::Debug, "Database", "****----**** as it stands");
    // The capture holds the debug line although debug output is off for its category. logLine()
    // adds no component name, so its message stands alone.
    EXPECT_EQ(cap.lines(), QStringList({"VIC: chatter", "Database: trouble", "****----**** as it stands"}));
}

TEST(Log, PrefixesComponentAndCanBeCaptured) {
    test::LogCapture cap;
    log("VIC", "state 3");
    EXPECT_EQ(cap.lines(), QStringList({"VIC: state 3"}));
}
