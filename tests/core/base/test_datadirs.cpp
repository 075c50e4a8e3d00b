// Where the programs find their shipped files: beside the program, the build
// tree for a program that runs from it, the XDG data folders.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/DataDirs.h"

using namespace tavrel;

namespace {

// Points the XDG data variables at folders of the test's own for its lifetime.
class XdgData {
public:
    // The old values are read in the initialiser list, before the body overwrites the variables.
    XdgData() : oldHome_(qgetenv("XDG_DATA_HOME")), oldDirs_(qgetenv("XDG_DATA_DIRS")) {
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_DIRS", system_.path().toUtf8());
    }
    ~XdgData() {
        restore("XDG_DATA_HOME", oldHome_);
        restore("XDG_DATA_DIRS", oldDirs_);
    }
    QString home() const { return home_.path(); }
    QString system() const { return system_.path(); }

private:
    static void restore(const char* name, const QByteArray& value) {
        // qgetenv() gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. Testing isNull() keeps the two apart, so an unset variable ends
        // up unset again.
        if (value.isNull()) qunsetenv(name); else qputenv(name, value);
    }
    QTemporaryDir home_, system_;
    QByteArray oldHome_, oldDirs_;
};

bool makeFile(const QString& path) {
    // Opening a QFile for writing does not create missing folders, so the path to it is made
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

}  // namespace

TEST(DataDirs, TestsRunFromTheirBuildTree) {
    // The test programs lie in the build tree they were built in, as the
    // assistant does when run from build/app.
    EXPECT_TRUE(datadirs::runsFromBuildTree());
}

TEST(DataDirs, InstalledRootsBesideTheProgramThenXdg) {
    // The variables must point at the test's folders before the roots are asked for, since the
    // roots are built from them.
    XdgData xdg;
    const QStringList roots = datadirs::installedRoots();
    // XDG_DATA_DIRS may list several folders separated by colons. It holds one here, which with
    // the program's own folder and the XDG home makes three.
    ASSERT_EQ(roots.size(), 3);
    EXPECT_EQ(roots[0], QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/tavrel"));
    EXPECT_EQ(roots[1], xdg.home() + "/tavrel");
    EXPECT_EQ(roots[2], xdg.system() + "/tavrel");
}

TEST(DataDirs, FindsTheFirstFolderThatHoldsTheMarker) {
    struct Case {
        const char* name;
        bool inHome, inSystem, inBuild;  // where the folder with its marker is
        const char* marker;
        const char* expected;  // "home", "system", "build" or "" for none
    };
    const Case cases[] = {
        {"XDG data home", true, false, false, "users.xml", "home"},
        {"XDG data dirs", false, true, false, "users.xml", "system"},
        {"home before dirs", true, true, false, "users.xml", "home"},
        {"the build tree before XDG for a program run from it", true, true, true, "users.xml", "build"},
        {"the build tree alone", false, false, true, "users.xml", "build"},
        {"nowhere", false, false, false, "users.xml", ""},
        {"a folder without the marker does not count", false, false, false, "other.xml", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh folders, so a marker left by one case cannot satisfy the next.
        XdgData xdg;
        QTemporaryDir build;
        const QString rel = QStringLiteral("sample-server/fixtures");
        // Every folder exists; only the chosen ones hold users.xml.
        for (const QString& dir : {xdg.home() + "/tavrel/" + rel, xdg.system() + "/tavrel/" + rel, build.path()})
            QDir().mkpath(dir);
        if (c.inHome) {
            ASSERT_TRUE(makeFile(xdg.home() + "/tavrel/" + rel + "/users.xml"));
        }
        if (c.inSystem) {
            ASSERT_TRUE(makeFile(xdg.system() + "/tavrel/" + rel + "/users.xml"));
        }
        if (c.inBuild) {
            ASSERT_TRUE(makeFile(build.path() + "/users.xml"));
        }
        // The table can hold only words for the places, because the temporary paths are not known
        // before the case runs. The installed roots get rel appended, while the build folder is
        // passed to find() complete and comes back as it is.
        const QString expected = QString::fromLatin1(c.expected) == "home"     ? xdg.home() + "/tavrel/" + rel
                                 : QString::fromLatin1(c.expected) == "system" ? xdg.system() + "/tavrel/" + rel
                                 : QString::fromLatin1(c.expected) == "build"  ? build.path()
                                                                              : QString();
        // In the fourth case all three places hold the marker and the build folder wins. In the
        // last, the folders exist but none holds other.xml, so the result is empty.
        EXPECT_EQ(datadirs::find(rel, QString::fromLatin1(c.marker), build.path()), expected);
    }
}

TEST(DataDirs, AnEmptyMarkerAsksForTheFolderOnly) {
    XdgData xdg;
    // With no marker to look for, the folder itself decides: the same call finds nothing before
    // mkpath() and the system folder after it.
    EXPECT_EQ(datadirs::find(QStringLiteral("ads-server/audio"), QString(), QString()), QString());
    QDir().mkpath(xdg.system() + "/tavrel/ads-server/audio");
    EXPECT_EQ(datadirs::find(QStringLiteral("ads-server/audio"), QString(), QString()),
              xdg.system() + "/tavrel/ads-server/audio");
}

TEST(DataDirs, BesideTheProgramComesFirst) {
    // An installed tree: <prefix>/bin/program and <prefix>/share/tavrel.
    XdgData xdg;
    QTemporaryDir build;
    // The folder beside the program is a real one, not a temporary one, so the process id in its
    // name keeps parallel runs and shipped folders out of each other's way.
    const QString rel = QStringLiteral("datadirs-test-%1").arg(QCoreApplication::applicationPid());
    const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/tavrel/" + rel);
    ASSERT_TRUE(makeFile(beside + "/marker"));
    ASSERT_TRUE(makeFile(xdg.home() + "/tavrel/" + rel + "/marker"));
    ASSERT_TRUE(makeFile(build.path() + "/marker"));
    const QString found = datadirs::find(rel, QStringLiteral("marker"), build.path());
    // No temporary folder cleans this one up, so the test removes it, after the search has given
    // its result and before that result is judged.
    QDir(beside).removeRecursively();
    EXPECT_EQ(found, beside);
}
