/*
 * Drives a NetworkManager through scripted reachability changes against a local HTTP server and
 * checks when it looks up a location, which answer it keeps and what it announces. The fixture
 * gives the manager a monitor moved by hand and points the lookup host at the server. setStatus is
 * thus the input, and the delegate's calls, the notification count and lookupEnded are what comes
 * out. Lookups end asynchronously, so the tests wait for lookupEnded before they read the
 * location. The two SystemNetworkMonitor tests do without a manager and probe a live, a closed and
 * an unusable host.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "AdsServer.h"
#include "ads/net/NetworkManager.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::ads;
using tavrel::sample::AdsServer;
using tavrel::sample::AdsSwitches;

namespace {

// Keeps the callbacks in one list in order of arrival, so a comparison also catches a repeated or
// misplaced report.
struct StatusRecorder : NetworkManagerDelegate {
    QStringList calls;
    void WIFIConnectionAvailable() override { calls << QStringLiteral("wifi"); }
    void WWANConnectionAvailable() override { calls << QStringLiteral("wwan"); }
    void NetworkConnectionLost() override { calls << QStringLiteral("lost"); }
};

class NetworkManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(0));
        // Set after listen() and before the manager exists, so no lookup can go to the configured
        // host.
        DeploymentSettings::instance().setOverride(QStringLiteral("ads/ipLocationHost"), server.host());
        auto m = std::make_unique<ManualNetworkMonitor>();
        // Taken before the move: the manager owns the monitor, and this pointer dangles once the
        // manager is reset.
        monitor = m.get();
        manager = std::make_unique<NetworkManager>(std::move(m));
        manager->setDelegate(&statuses);
        token = NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("collectUserInfoNotification"), nullptr, [this](const Notification&) { ++announced; });
    }
    void TearDown() override {
        // The observer's callback captures this fixture, so it is removed before the fixture goes.
        // The manager is reset by hand because statuses, its delegate, is declared after it and
        // would otherwise be destroyed first.
        NotificationCenter::defaultCenter().removeObserver(token);
        manager.reset();
        DeploymentSettings::instance().clearOverrides();
    }
    // Counts requests that reached the server, held or answered, rather than lookups that
    // succeeded.
    int lookups() const { return server.requestCount(QStringLiteral("/iplocation.php")); }

    AdsServer server;
    ManualNetworkMonitor* monitor = nullptr;
    std::unique_ptr<NetworkManager> manager;
    StatusRecorder statuses;
    NotificationCenter::Token token = 0;
    int announced = 0;
};

TEST_F(NetworkManagerTest, EveryChangeToANetworkStartsALookupAndLosingItNone) {
    // SetUp starts nothing itself: the one start is the manager's own doing.
    EXPECT_EQ(monitor->starts(), 1);
    EXPECT_TRUE(manager->currentLocation().isNull());
    QSignalSpy ended(manager.get(), &NetworkManager::lookupEnded);
    server.setLocation(QStringLiteral("1.5:2.5:Lyon:ARA:FR"));

    monitor->setStatus(ReachableViaWiFi);
    ASSERT_TRUE(tavrel::test::waitFor([&] { return ended.size() == 1; }));
    // The signal's first argument tells whether the lookup brought a location.
    EXPECT_TRUE(ended.at(0).at(0).toBool());
    EXPECT_EQ(manager->currentLocation(), QStringLiteral("1.5:2.5:Lyon:ARA:FR"));
    EXPECT_EQ(manager->currentConnectionResult(), 0);
    EXPECT_EQ(announced, 1);

    server.setLocation(QStringLiteral("3:4:Nice:PAC:FR"));
    // Going straight from one network to another, with no loss between, still starts a new lookup.
    monitor->setStatus(ReachableViaWWAN);
    ASSERT_TRUE(tavrel::test::waitFor([&] { return ended.size() == 2; }));
    EXPECT_EQ(manager->currentLocation(), QStringLiteral("3:4:Nice:PAC:FR"));
    EXPECT_EQ(announced, 2);

    monitor->setStatus(NotReachable);
    EXPECT_EQ(statuses.calls, QStringList({"wifi", "wwan", "lost"}));
    EXPECT_EQ(lookups(), 2);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests().last().query.isEmpty());
    EXPECT_EQ(NetworkManager::ipLocationUrl(), QStringLiteral("http://") + server.host() + QStringLiteral("/iplocation.php"));
}

TEST_F(NetworkManagerTest, OfTwoQuickLookupsTheLaterAnswerWins) {
    QSignalSpy ended(manager.get(), &NetworkManager::lookupEnded);
    AdsSwitches sw;
    sw.hold = true;
    sw.remaining = 1;  // the first lookup to arrive waits
    server.setSwitches(sw);
    // Answers are given out in order of arrival, so the held request gets "first" and the other
    // "second", whichever status change sent them.
    server.queueLocations({QStringLiteral("first:0:A:A:AA"), QStringLiteral("second:0:B:B:BB")});

    monitor->setStatus(ReachableViaWiFi);
    monitor->setStatus(ReachableViaWWAN);
    ASSERT_TRUE(tavrel::test::waitFor([&] { return ended.size() == 1; }));
    EXPECT_EQ(manager->currentLocation(), QStringLiteral("second:0:B:B:BB"));
    ASSERT_EQ(server.heldCount(), 1);

    server.releaseHeld();
    ASSERT_TRUE(tavrel::test::waitFor([&] { return ended.size() == 2; }));
    // Each successful lookup overwrites the location when it ends. The manager keeps the answer
    // that came last, here the held one, and announces both.
    EXPECT_EQ(manager->currentLocation(), QStringLiteral("first:0:A:A:AA"));
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(lookups(), 2);
}

TEST_F(NetworkManagerTest, ALookupThatTakesTooLongLeavesTheLocation) {
    EXPECT_DOUBLE_EQ(manager->lookupTimeOut(), 5.0);  // shortened below, so the test need not wait 5 s
    QSignalSpy ended(manager.get(), &NetworkManager::lookupEnded);
    // A known location comes first, so that a failure which cleared it would show.
    server.setLocation(QStringLiteral("known:0:K:K:KK"));
    monitor->setStatus(ReachableViaWiFi);
    ASSERT_TRUE(tavrel::test::waitFor([&] { return ended.size() == 1; }));

    manager->setLookupTimeOut(0.2);
    AdsSwitches sw;
    sw.hold = true;  // never answers by itself
    server.setSwitches(sw);
    server.setLocation(QStringLiteral("late:0:L:L:LL"));
    monitor->setStatus(ReachableViaWWAN);
    ASSERT_TRUE(tavrel::test::waitFor([&] { return ended.size() == 2; }));
    // A time-out still ends with a signal, carrying false, but announces nothing: the count stays
    // at the 1 of the first lookup.
    EXPECT_FALSE(ended.at(1).at(0).toBool());
    EXPECT_EQ(manager->currentLocation(), QStringLiteral("known:0:K:K:KK"));
    EXPECT_EQ(announced, 1);

    // Failures of other kinds leave it too.
    for (int status : {403, 500}) {
        sw = AdsSwitches();
        sw.status = status;
        server.setSwitches(sw);
        monitor->setStatus(ReachableViaWiFi);
        // Leaving the network makes the next WiFi status a change again. The lookup already
        // started still reports its end: after the two above, 403 gives the third and 500 the
        // fourth.
        monitor->setStatus(NotReachable);
        ASSERT_TRUE(tavrel::test::waitFor([&] { return ended.size() == (status == 403 ? 3 : 4); }));
    }
    sw = AdsSwitches();
    // An answer without a body counts as a failure too.
    sw.emptyBody = true;
    server.setSwitches(sw);
    monitor->setStatus(ReachableViaWiFi);
    ASSERT_TRUE(tavrel::test::waitFor([&] { return ended.size() == 5; }));
    EXPECT_EQ(manager->currentLocation(), QStringLiteral("known:0:K:K:KK"));
    EXPECT_EQ(announced, 1);
}

TEST_F(NetworkManagerTest, AManagerThatGoesAwayEndsItsLookupsFirst) {
    AdsSwitches sw;
    sw.hold = true;
    server.setSwitches(sw);
    monitor->setStatus(ReachableViaWiFi);
    // Makes sure a lookup is under way, its answer held back, when the manager is destroyed.
    ASSERT_TRUE(tavrel::test::waitFor([&] { return server.heldCount() == 1; }));
    manager.reset();  // waits for the lookup's worker; no callback reaches a dead manager
    server.releaseHeld();
    EXPECT_EQ(announced, 0);
}

TEST(SystemNetworkMonitor, TheProbeFollowsTheProbeHost) {
    auto server = std::make_unique<AdsServer>();
    ASSERT_TRUE(server->listen(0));
    const QString host = server->host();
    SystemNetworkMonitor monitor(host, SystemNetworkMonitor::Mode::ProbeOnly);
    monitor.setProbeInterval(0);  // probed only when asked
    QSignalSpy changed(&monitor, &NetworkMonitor::reachabilityChanged);
    monitor.startNotifier();
    EXPECT_TRUE(monitor.usesProbe());
    // This first report comes from the probe that startNotifier() makes; the test has not called
    // probeNow() yet.
    ASSERT_TRUE(tavrel::test::waitFor([&] { return changed.size() == 1; }));
    EXPECT_EQ(monitor.currentReachabilityStatus(), ReachableViaWiFi);

    // The same status again is no change.
    monitor.probeNow();
    QSignalSpy again(&monitor, &NetworkMonitor::reachabilityChanged);
    server.reset();
    monitor.probeNow();  // the first probe may still be running: this one may be dropped
    // Asks again on each pass, because a call made while a probe is running may be dropped.
    ASSERT_TRUE(tavrel::test::waitFor([&] {
        monitor.probeNow();
        return again.size() == 1;
    }));
    EXPECT_EQ(monitor.currentReachabilityStatus(), NotReachable);
    // One change up and one down: the repeated probe of the live server added none.
    EXPECT_EQ(changed.size(), 2);
}

TEST(SystemNetworkMonitor, AnUnusableProbeHostIsNotReachable) {
    SystemNetworkMonitor monitor(QStringLiteral(""), SystemNetworkMonitor::Mode::ProbeOnly);
    monitor.setProbeInterval(0);
    QSignalSpy changed(&monitor, &NetworkMonitor::reachabilityChanged);
    monitor.startNotifier();
    // Not being reachable is itself reported as a first change, so a listener need not have seen a
    // network before.
    ASSERT_TRUE(tavrel::test::waitFor([&] { return changed.size() == 1; }));
    EXPECT_EQ(monitor.currentReachabilityStatus(), NotReachable);
}

}  // namespace
