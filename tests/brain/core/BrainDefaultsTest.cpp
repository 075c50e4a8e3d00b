#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "brain/core/BrainDefaults.h"

using namespace tavrel;

namespace {
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
// Runs the event loop for a while (well over the timer's period).
void spin(int ms = 200) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
}  // namespace

TEST(QtBrainScheduler, RepeatsAndCanBePushedBackAndStopped) {
    auto clock = std::make_shared<SystemBrainClock>();
    QtBrainScheduler scheduler(clock);
    int fired = 0;
    auto timer = scheduler.scheduleRepeating(0.02, [&] { ++fired; });
    ASSERT_TRUE(waitFor([&] { return fired >= 2; }));

    // Pushed an hour back: nothing fires meanwhile.
    timer->setNextFireDate(clock->now() + 3600);
    const int before = fired;
    spin();
    EXPECT_EQ(fired, before);

    // Pushed to now: it fires, then repeats at its period again.
    timer->setNextFireDate(clock->now());
    ASSERT_TRUE(waitFor([&] { return fired >= before + 2; }));

    timer->invalidate();
    const int after = fired;
    spin();
    EXPECT_EQ(fired, after);
}

TEST(SystemBrainClock, CountsSecondsSince1970) {
    const double now = SystemBrainClock().now();
    EXPECT_GT(now, 1.6e9);
    EXPECT_LT(now, 1e11);
}
