/*
 * Checks that a position fixed in the deployment settings is reported through the location signal
 * after a start, that stopping in time prevents the report, and which settings count as a
 * position.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/Settings.h"
#include "platform/location/LocationManager.h"

using namespace tavrel;

namespace {
// Clears the overrides in the destructor, so they go even when a failed assertion leaves the test
// early.
struct SettingsReset {
    ~SettingsReset() { DeploymentSettings::instance().clearOverrides(); }
};
}  // namespace

TEST(PositioningLocationManager, FixedPositionFromTheSettingsIsReportedOnStart) {
    SettingsReset reset;
    DeploymentSettings::instance().setOverride("location/fixedLatitude", "48.8566");
    // The spaces around the number are deliberate: the value must be trimmed before it is
    // converted.
    DeploymentSettings::instance().setOverride("location/fixedLongitude", " 2.3522 ");
    PositioningLocationManager manager;
    EXPECT_FALSE(manager.location().has_value());
    QSignalSpy updated(&manager, &LocationManager::locationUpdated);
    manager.startUpdatingLocation();
    // The report comes through the event loop and not from within the start call, so the test
    // waits for the signal.
    ASSERT_TRUE(updated.wait(30000));
    EXPECT_DOUBLE_EQ(updated.at(0).at(0).toDouble(), 48.8566);
    EXPECT_DOUBLE_EQ(updated.at(0).at(1).toDouble(), 2.3522);
    ASSERT_TRUE(manager.location().has_value());
    EXPECT_DOUBLE_EQ(manager.location()->longitude, 2.3522);
    EXPECT_EQ(manager.desiredAccuracy(), 1000.0);
}

TEST(PositioningLocationManager, StoppedBeforeTheFixArrivesReportsNothing) {
    SettingsReset reset;
    DeploymentSettings::instance().setOverride("location/fixedLatitude", "10");
    DeploymentSettings::instance().setOverride("location/fixedLongitude", "20");
    PositioningLocationManager manager;
    QSignalSpy updated(&manager, &LocationManager::locationUpdated);
    manager.startUpdatingLocation();
    manager.stopUpdatingLocation();
    EXPECT_FALSE(updated.wait(200));
}

TEST(PositioningLocationManager, FixedPositionNeedsTwoNumbersInRange) {
    SettingsReset reset;
    auto& s = DeploymentSettings::instance();
    // Both values must be numbers within range: 91 is past the latitude limit of 90, and -181 past
    // the longitude limit of -180. Zero for both is a valid position and not taken as unset.
    const struct { const char* lat; const char* lng; bool valid; } cases[] = {
        {"", "", false}, {"12.5", "", false}, {"abc", "3", false}, {"91", "0", false},
        {"0", "-181", false}, {"-33.9", "151.2", true}, {"0", "0", true},
    };
    for (const auto& c : cases) {
        s.setOverride("location/fixedLatitude", c.lat);
        s.setOverride("location/fixedLongitude", c.lng);
        EXPECT_EQ(PositioningLocationManager::fixedPosition().has_value(), c.valid) << c.lat << "," << c.lng;
    }
}
