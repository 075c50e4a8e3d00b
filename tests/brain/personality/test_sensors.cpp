/*
 * Checks the time, battery and location sensors with inputs the tests control: a replaced clock, a
 * temporary power supply directory, a location manager that only counts calls, and a local HTTP
 * server in place of the geocoder. A fix sent by the fake manager reaches the server as a query,
 * and the XML reply comes back in the record that getData hands out. The sensors are set up
 * through static functions, so the tests undo the clock, directory, settings overrides and sensor
 * instance they put in place. Geocoder replies and timeouts arrive later, so tests wait on a
 * condition for them.
 */
#include <gtest/gtest.h>

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QUrlQuery>

#include "brain/personality/Sensors.h"
#include "brain/personality/TavrelLocationSensor.h"
#include "core/Settings.h"
#include "platform/location/LocationManager.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return ::tavrel::test::waitFor(done, ms);
}

// Produces no position by itself. A test decides with deliver when the answer to a start request
// arrives, or leaves it out to keep the update running.
class FakeLocationManager : public LocationManager {
public:
    int starts = 0, stops = 0;
    std::optional<GeoFix> fix;
    void startUpdatingLocation() override { ++starts; }
    void stopUpdatingLocation() override { ++stops; }
    std::optional<GeoFix> location() const override { return fix; }
    void deliver(double lat, double lng) {
        // Stored before the signal, so a slot that calls location() while being notified already
        // finds the new fix.
        fix = GeoFix{lat, lng, QDateTime::currentDateTimeUtc()};
        emit locationUpdated(lat, lng);
    }
};

struct GeoServer {
    QHttpServer server;
    quint16 port = 0;
    // The reply and the status are read anew for each request, so a test can change them between
    // two fixes.
    QByteArray reply = "<geonames><geoname><name>Lyon</name><countryName>France</countryName></geoname></geonames>";
    int status = 200;
    QStringList queries;
    GeoServer() {
        server.route("/geo/findNearbyPlaceName", [this](const QHttpServerRequest& request) {
            queries << request.url().query();
            return QHttpServerResponse("text/xml", reply, QHttpServerResponse::StatusCode(status));
        });
        // Port 0 lets the system choose a free port. The address below needs the number, so
        // listening comes first.
        port = server.listen(QHostAddress::LocalHost, 0);
        DeploymentSettings::instance().setOverride("geocoding/endpoint", QString("http://127.0.0.1:%1/geo/").arg(port));
    }
    // The override names a port that closes with this object, so it must not outlive it.
    ~GeoServer() { DeploymentSettings::instance().clearOverrides(); }
};

// The hooks handed to the sensor capture this object. The destructor finalizes the sensor while
// loggedIn and now still exist.
struct SensorFixture {
    FakeLocationManager* manager = nullptr;
    bool loggedIn = true;
    double now = 1'000'000.0;
    SensorFixture() {
        auto m = std::make_unique<FakeLocationManager>();
        // The pointer has to be taken before the move, which leaves m empty and hands ownership to
        // the setup.
        manager = m.get();
        TavrelLocationSensor::Setup setup;
        setup.locationManager = std::move(m);
        setup.isUserLoggedIn = [this] { return loggedIn; };
        setup.clock = [this] { return now; };
        TavrelLocationSensor::setUp(std::move(setup));
    }
    ~SensorFixture() { TavrelLocationSensor::finalizeClass(); }
    TavrelLocationSensor* sensor() { return TavrelLocationSensor::getInstance(); }
};

}  // namespace

TEST(TimeSensor, CategoriesAtEveryBoundaryHour) {
    // Hours 0 to 5 and 23 give 4, 6 to 11 give 1, 12 to 15 give 2, and 16 to 22 give 3.
    const int expected[24] = {4, 4, 4, 4, 4, 4, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4};
    for (int hour = 0; hour < 24; ++hour) {
        // Half a minute before the next hour the old category must still hold: 05:59:30 is 4,
        // 06:59:30 is 1.
        TavrelTimeSensor::setClock([hour] { return QDateTime(QDate(2026, 3, 14), QTime(hour, 59, 30)); });
        TavrelTimeSensor sensor;
        EXPECT_EQ(sensor.getDataCategory(), expected[hour]) << hour;
        EXPECT_EQ(sensor.getData().hour, hour);
        EXPECT_EQ(sensor.getData().min, 59);
        EXPECT_EQ(sensor.getData().second, 30);
        EXPECT_EQ(sensor.getData().day, 14);
        EXPECT_EQ(sensor.getData().month, 3);
        EXPECT_EQ(sensor.getData().year, 2026);
    }
    TavrelTimeSensor::setClock({});
}

TEST(EnvironmentalSensor, BatteryLevelOrMinusOneAndLogged) {
    QTemporaryDir root;
    TavrelEnvironmentalSensor::setPowerSupplyRoot(root.path());
    TavrelEnvironmentalSensor sensor;
    {
        test::LogCapture logs;
        // The directory is still empty here, so there is no battery to read and the level is -1.
        EXPECT_EQ(sensor.getBatterLevel(), -1.0f);
        EXPECT_TRUE(logs.contains("BatteryLevel === -1.000000"));
    }
    QDir(root.path()).mkpath("BAT0");
    test::writeFile(root.path() + "/BAT0/type", "Battery\n");
    test::writeFile(root.path() + "/BAT0/capacity", "42\n");
    // The same sensor now finds the battery, so the directory is read on each call. The capacity
    // 42 becomes 0.42 despite the line break in the file.
    EXPECT_FLOAT_EQ(sensor.getBatterLevel(), 0.42f);
    TavrelEnvironmentalSensor::setPowerSupplyRoot({});
}

TEST(LocationSensor, NothingBeforeLogin) {
    SensorFixture f;
    f.loggedIn = false;
    EXPECT_FALSE(f.sensor()->getData().has_value());
    EXPECT_EQ(f.manager->starts, 0);
}

TEST(LocationSensor, FirstRequestStartsAnUpdateThenTheFixIsNamedThroughTheGeocoder) {
    // Declared before the fixture and therefore destroyed after it, so the sensor is gone before
    // its server.
    GeoServer geo;
    ASSERT_NE(geo.port, 0);
    SensorFixture f;
    EXPECT_FALSE(f.sensor()->getData().has_value());
    EXPECT_EQ(f.manager->starts, 1);
    EXPECT_TRUE(f.sensor()->isCurrentlyUpdating());
    // While the update runs, no second one starts.
    f.sensor()->getData();
    EXPECT_EQ(f.manager->starts, 1);

    f.manager->deliver(45.75, 4.85);
    EXPECT_FALSE(f.sensor()->isCurrentlyUpdating());
    // Once the fix is there the record is handed out, empty until named.
    auto place = f.sensor()->getData();
    ASSERT_TRUE(place.has_value());
    EXPECT_TRUE(place->cityName.isNull());
    EXPECT_EQ(place->coordinate.latitude, 0.0);

    // Waits for the status and not for the query, because the server notes a query before its
    // reply has been sent.
    ASSERT_TRUE(waitFor([&] { return TavrelLocationSensor::status() == 1; }));
    EXPECT_EQ(geo.queries.value(0), "lat=45.750000&lng=4.850000");
    place = f.sensor()->getData();
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->cityName, "Lyon");
    EXPECT_EQ(place->countryName, "France");
    EXPECT_DOUBLE_EQ(place->coordinate.longitude, 4.85);
    // Within 600 s of the fix: no new update; after it: one.
    EXPECT_EQ(f.manager->starts, 1);
    f.now += 599;
    f.sensor()->getData();
    EXPECT_EQ(f.manager->starts, 1);
    // Exactly 600 seconds have now passed, and that already counts as too old.
    f.now += 1;
    f.sensor()->getData();
    EXPECT_EQ(f.manager->starts, 2);
}

TEST(LocationSensor, RepliesWithoutAPlaceChangeNothingAndFailuresAreLogged) {
    GeoServer geo;
    SensorFixture f;
    geo.reply = "<geonames><status message='no place'/></geonames>";
    f.manager->deliver(1, 2);
    ASSERT_TRUE(waitFor([&] { return geo.queries.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(TavrelLocationSensor::status(), 0);
    EXPECT_TRUE(f.sensor()->getData()->cityName.isNull());

    geo.reply = "not xml <";
    // The coordinates equal the previous ones, yet a second query is expected: a repeated fix is
    // not skipped.
    f.manager->deliver(1, 2);
    ASSERT_TRUE(waitFor([&] { return geo.queries.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(TavrelLocationSensor::status(), 0);

    test::LogCapture logs;
    geo.status = 500;
    f.manager->deliver(1, 2);
    ASSERT_TRUE(waitFor([&] { return logs.contains("Failed to get geo mapping!!"); }));
    EXPECT_EQ(TavrelLocationSensor::status(), 0);
}

TEST(LocationSensor, ARefusalMakesStatusTwoAndNoUpdateStartsAgain) {
    SensorFixture f;
    f.sensor()->getData();
    ASSERT_EQ(f.manager->starts, 1);
    test::LogCapture logs;
    emit f.manager->locationFailed(LocationManager::ErrorDenied, "denied");
    EXPECT_TRUE(logs.contains("location update failed with error denied"));
    EXPECT_EQ(TavrelLocationSensor::status(), 2);
    EXPECT_FALSE(f.sensor()->isCurrentlyUpdating());
    EXPECT_FALSE(f.sensor()->getData().has_value());
    // Far beyond the 600 seconds after which a new update would otherwise start, so it is the
    // refusal that prevents it.
    f.now += 10000;
    f.sensor()->getData();
    EXPECT_EQ(f.manager->starts, 1);
}

TEST(LocationSensor, AnUpdateTimesOut) {
    auto m = std::make_unique<FakeLocationManager>();
    FakeLocationManager* manager = m.get();
    TavrelLocationSensor::Setup setup;
    setup.locationManager = std::move(m);
    setup.isUserLoggedIn = [] { return true; };
    // The timeout must be in the setup before setUp, which is why this test does without the
    // fixture and finalizes the sensor itself.
    setup.updateTimeoutMs = 20;
    TavrelLocationSensor::setUp(std::move(setup));
    TavrelLocationSensor::getInstance()->getData();
    EXPECT_TRUE(TavrelLocationSensor::getInstance()->isCurrentlyUpdating());
    EXPECT_TRUE(waitFor([&] { return !TavrelLocationSensor::getInstance()->isCurrentlyUpdating(); }));
    EXPECT_EQ(manager->stops, 1);
    TavrelLocationSensor::finalizeClass();
}

// An endpoint with or without a final slash gives the same path, and coordinates are written with
// six decimals, so -33.5 becomes -33.500000.
TEST(NetworkReverseGeocoder, AddressFromTheDeploymentSettings) {
    auto& s = DeploymentSettings::instance();
    s.setOverride("geocoding/endpoint", "http://127.0.0.1:9/geo");
    EXPECT_EQ(NetworkReverseGeocoder::requestUrl(-33.5, 151.25),
              "http://127.0.0.1:9/geo/findNearbyPlaceName?lat=-33.500000&lng=151.250000");
    s.setOverride("geocoding/endpoint", "http://127.0.0.1:9/geo/");
    EXPECT_EQ(NetworkReverseGeocoder::requestUrl(0, 0), "http://127.0.0.1:9/geo/findNearbyPlaceName?lat=0.000000&lng=0.000000");
    s.clearOverrides();
}
