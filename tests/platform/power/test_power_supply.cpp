/*
 * Checks the battery level read from a folder of power supplies, built here in a temporary
 * directory: a fraction from 0 to 1, or -1 when there is no usable battery.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/power/PowerSupply.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
// Builds one supply as a folder with a "type" file and one file per attribute, each ending in a
// newline that the reader has to strip.
void supply(const QString& root, const QString& name, const QByteArray& type, const QList<QPair<QString, QByteArray>>& files) {
    QDir(root).mkpath(name);
    test::writeFile(root + '/' + name + "/type", type + "\n");
    for (const auto& f : files) test::writeFile(root + '/' + name + '/' + f.first, f.second + "\n");
}
}  // namespace

TEST(PowerSupply, NoBatteryGivesMinusOne) {
    QTemporaryDir root;
    EXPECT_EQ(PowerSupply::batteryLevel(root.path()), -1.0f);
    supply(root.path(), "AC", "Mains", {{"online", "1"}});
    EXPECT_EQ(PowerSupply::batteryLevel(root.path()), -1.0f);
    EXPECT_EQ(PowerSupply::batteryLevel(root.path() + "/missing"), -1.0f);
    // A battery marked as not present is ignored although it states a capacity of 40.
    supply(root.path(), "BAT1", "Battery", {{"present", "0"}, {"capacity", "40"}});
    EXPECT_EQ(PowerSupply::batteryLevel(root.path()), -1.0f);
}

TEST(PowerSupply, ReadsCapacityOrCountersAndAveragesBatteries) {
    QTemporaryDir root;
    supply(root.path(), "AC", "Mains", {{"online", "1"}});
    supply(root.path(), "BAT0", "Battery", {{"capacity", "73"}});
    EXPECT_FLOAT_EQ(PowerSupply::batteryLevel(root.path()), 0.73f);
    // Without a capacity file the level is energy_now / energy_full, here 25000 / 50000 = 0.5. The
    // mean with 0.73 is 0.615, and the mains supply does not count in it.
    supply(root.path(), "BAT1", "Battery", {{"energy_now", "25000"}, {"energy_full", "50000"}});
    EXPECT_FLOAT_EQ(PowerSupply::batteryLevel(root.path()), (0.73f + 0.5f) / 2);
}
