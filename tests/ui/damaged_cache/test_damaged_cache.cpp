// Damaged files in the resource cache, as a user meets them in the whole
// application against the sample server: skill icons and the help text
// spoiled before a start, before a refresh and before a restart are shown
// as the server has them and written good again; "Clear cache" says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include "brain/core/TavrelBrain.h"
#include "data/session/TavrelCache.h"
#include "support/AppWorldTest.h"
#include "support/TestSupport.h"
#include "ui/app/AppDriver.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/dialog/Dialog.h"
#include "ui/kit/TableView.h"
#include "ui/lists/HelpView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelItemView.h"
#include "ui/screens/TavrelNavigationController.h"

using namespace tavrel;

namespace {

const QString kHelpPath = QStringLiteral("/modules/tavrelHelp.txt");
const QString kHelpTitle = QStringLiteral("Tavrel Help");
// The icons of demo's skills on the dashboard.
const QMap<QString, QString> kIcons = {{QStringLiteral("News"), QStringLiteral("/icons/news.png")},
                                       {QStringLiteral("Music"), QStringLiteral("/icons/music.png")},
                                       {QStringLiteral("Places"), QStringLiteral("/icons/places.png")}};

// What the sample server serves for a resource path.
QByteArray served(const QString& path) {
    return test::readFile(sample::SampleServer::defaultDataDir() + QStringLiteral("/files") + path);
}

QString cacheFile(const QString& path) { return TavrelCache::cachePathForResource(path); }

bool sameImage(const QImage& a, const QImage& b) {
    return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Ways a cached file is found spoiled: what lies on disk in its place.
struct Damage {
    const char* name;
    QByteArray icon;
    QByteArray help;
};

const QList<Damage> kDamages = {
    {"binary junk", QByteArray("\x00\xff\xfe junk \x01\x02", 12), QByteArray("\xff\xfe\x00\x01 not text \x9c", 15)},
    {"a web page", "<!DOCTYPE html><html><body>Gateway Timeout</body></html>",
     "<!DOCTYPE html><html><head><title>502</title></head><body>Bad gateway</body></html>"},
    {"an empty file", QByteArray(), QByteArray()},
};

class DamagedCache : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
        HelpView::setUrlOpener([](const QUrl&) {});
        Dialog::setDelayScale(0);
        damage(kDamages[0]);  // before the first start
    }
    void tearDownWorld() override {
        AppWorldTest::tearDownWorld();
        Dialog::setDelayScale(1);
    }

    // Writes the damage over every icon of the dashboard and over the help text.
    static void damage(const Damage& d) {
        for (const QString& path : kIcons) ASSERT_TRUE(test::writeFile(cacheFile(path), d.icon)) << path.toStdString();
        ASSERT_TRUE(test::writeFile(cacheFile(kHelpPath), d.help));
    }

    DashboardViewController* dashboard() const { return nav()->dashBoardViewController(); }

    // Every dashboard icon is the server's picture, on screen and on disk.
    void expectTheServersIcons() {
        for (auto it = kIcons.cbegin(); it != kIcons.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QImage real = QImage::fromData(served(it.value()));
            ASSERT_FALSE(real.isNull());
            EXPECT_TRUE(driver->waitFor([&] { return tile(it.key()) && sameImage(tile(it.key())->icon(), real); }))
                << "a placeholder instead of the icon";
            EXPECT_TRUE(driver->waitFor([&] { return test::readFile(cacheFile(it.value())) == served(it.value()); }))
                << "the cached file stays damaged";
        }
    }

    // The dashboard's help, opened from the toolbar: "Tavrel Help" reads as
    // the server has it, and the cached text is good again.
    void expectTheServersHelp() {
        QToolButton* button = toolbarButton(QStringLiteral("Help"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        auto* help = dynamic_cast<HelpView*>(dashboard()->helpView());
        ASSERT_TRUE(help && help->isVisible());
        HelpEntityPtr page;
        for (const HelpEntityPtr& e : help->helpEntities())
            if (e->helpTitle() == kHelpTitle) page = e;
        ASSERT_TRUE(page);
        const QString text = QString::fromUtf8(served(kHelpPath));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(driver->waitFor([&] { return page->helpText() == text; })) << "a blank help page";
        EXPECT_TRUE(driver->waitFor([&] { return test::readFile(cacheFile(kHelpPath)) == served(kHelpPath); }))
            << "the cached help stays damaged";
        QTest::mouseClick(nav()->rightItemButton(), Qt::LeftButton);  // "Done"
        EXPECT_TRUE(driver->waitFor([&] { return dashboard()->isShowingMainView(); }));
    }

    // One plain warning line per damaged file, naming it.
    static void expectOneLinePerFile(const test::LogCapture& log, const QStringList& paths) {
        for (const QString& path : paths) {
            const QStringList lines = log.lines().filter(path).filter(QStringLiteral("could not be read"));
            EXPECT_EQ(lines.size(), 1) << path.toStdString() << ": " << log.lines().join(" | ").toStdString();
            for (const QString& line : lines) EXPECT_FALSE(line.contains('\n')) << line.toStdString();
        }
    }

    static Dialog* dialog() {
        auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return d && d->isShown() ? d : nullptr;
    }
};

}  // namespace

TEST_F(DamagedCache, SpoiledIconsAndHelpAreFetchedAgainAtStartRefreshAndRestart) {
    // Spoiled before the start (by beforeLaunch).
    {
        SCOPED_TRACE(kDamages[0].name);
        ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
        ASSERT_NO_FATAL_FAILURE(expectTheServersIcons());
        ASSERT_NO_FATAL_FAILURE(expectTheServersHelp());
    }
    for (const Damage& d : kDamages.mid(1)) {
        SCOPED_TRACE(d.name);
        // Spoiled while running, then the dashboard refreshed.
        {
            test::LogCapture log;
            ASSERT_NO_FATAL_FAILURE(damage(d));
            QToolButton* refresh = toolbarButton(QStringLiteral("Refresh"));
            ASSERT_TRUE(refresh);
            QTest::mouseClick(refresh, Qt::LeftButton);
            ASSERT_NO_FATAL_FAILURE(expectTheServersIcons());
            expectOneLinePerFile(log, kIcons.values());
        }
        // Spoiled, then the program started again.
        {
            ASSERT_NO_FATAL_FAILURE(damage(d));
            test::LogCapture log;
            launchApp();
            ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
            ASSERT_NO_FATAL_FAILURE(expectTheServersIcons());
            ASSERT_NO_FATAL_FAILURE(expectTheServersHelp());
            expectOneLinePerFile(log, kIcons.values() << kHelpPath);
        }
    }
}

TEST_F(DamagedCache, ClearCacheEmptiesTheCacheAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(signInToTheDashboard());
    ASSERT_NO_FATAL_FAILURE(expectTheServersIcons());
    ASSERT_TRUE(TavrelCache::doesCacheDirExist());

    QTest::mouseClick(nav()->toolbarButtonFor(dashboard()->settingsItem()), Qt::LeftButton);
    ASSERT_TRUE(dashboard()->isShowingConfiguration());
    TavrelConfigurationViewController* conf = dashboard()->configurationController();
    kit::TableViewCell* row = conf->table()->cellForRow({0, 2});
    ASSERT_TRUE(row);
    ASSERT_EQ(row->textLabel()->text(), QStringLiteral("Clear cache"));
    row->click();
    EXPECT_FALSE(TavrelCache::doesCacheDirExist());
    ASSERT_TRUE(driver->waitFor([] { return dialog() != nullptr; })) << "nothing says the cache was cleared";
    EXPECT_TRUE(dialog()->message().contains(QStringLiteral("cache is cleared"))) << dialog()->message().toStdString();
    ASSERT_TRUE(dialog()->button1() && dialog()->button1()->isVisible());
    QTest::mouseClick(dialog()->button1(), Qt::LeftButton);
    EXPECT_TRUE(driver->waitFor([] { return dialog() == nullptr; }));
    EXPECT_TRUE(dashboard()->isShowingConfiguration());
}
