#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "brain/personality/Sensors.h"
#include "platform/location/LocationManager.h"

class QNetworkAccessManager;

namespace tavrel {


// Names a place from its coordinate through the reverse-geocoding service's
// operation "findNearbyPlaceName" (query fields "lat" and "lng"); the reply is
// XML with a "geoname" element holding "name" and "countryName".
class ReverseGeocodingRequester {
public:
    using Finished = std::function<void(const QByteArray& body)>;
    using Failed = std::function<void(const QString& error)>;
    virtual ~ReverseGeocodingRequester() = default;
    // Exactly one of the callbacks runs later, on the main thread.
    virtual void requestPlace(double latitude, double longitude, Finished finished, Failed failed) = 0;
};

// The service at the deployment setting "geocoding/endpoint" (the operation
// name is appended), over plain Qt Network.
class NetworkReverseGeocoder : public ReverseGeocodingRequester {
public:
    NetworkReverseGeocoder();
    ~NetworkReverseGeocoder() override;
    void requestPlace(double latitude, double longitude, Finished finished, Failed failed) override;
    static QString requestUrl(double latitude, double longitude);

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

// The place the phone is in: one per process. It asks the location service
// for a fix when the last one is older than ten minutes, and has the fix named
// by the reverse-geocoding service.
class TavrelLocationSensor : public QObject, public TavrelSensor {
    Q_OBJECT
public:
    enum Status { StatusUnknown = 0, StatusNamed = 1, StatusDenied = 2 };
    static constexpr double kRefreshSeconds = 600.0;
    static constexpr int kUpdateTimeoutMs = 3000;
    static constexpr const char* kRequestId = "getReverseGeoCode";

    struct Setup {
        std::unique_ptr<LocationManager> locationManager;     // default: the machine's positioning service
        std::unique_ptr<ReverseGeocodingRequester> geocoder;  // default: NetworkReverseGeocoder
        std::function<bool()> isUserLoggedIn;                 // default: nobody is signed in
        std::function<double()> clock;                        // seconds since 1970; default: system time
        int updateTimeoutMs = kUpdateTimeoutMs;
    };

    static TavrelLocationSensor* getInstance();
    // Replaces the sensor's services (the coordinator wires the login check;
    // tests put fakes in). Resets the state.
    static void setUp(Setup setup);
    static void finalizeClass();
    static int status();

    // The current place (empty until named), or none: before login, and until
    // a fix has been received or a place named.
    std::optional<LocationSensorData> getData();
    int getDataCategory() override { return 0; }

    void updateLocation();
    void stopUpdatingLocation(const QString& reason = QString());
    void fillReverseGeocodeForDataObject(const LocationSensorData& data);
    bool isCurrentlyUpdating() const { return currentlyUpdating_; }
    LocationManager* locationManager() const { return locationManager_.get(); }

    // Location-service callbacks.
    void locationManagerDidUpdateToLocation(double latitude, double longitude);
    void locationManagerDidFailWithError(int code, const QString& message);
    // Request-layer callbacks.
    void finishedWithData(const QByteArray& body, const LocationSensorData& userData);
    void failedWithError(const QString& error, const QString& requestId);

private:
    explicit TavrelLocationSensor(Setup setup);
    double now() const;

    std::unique_ptr<LocationManager> locationManager_;
    std::unique_ptr<ReverseGeocodingRequester> comm_;
    std::function<bool()> isUserLoggedIn_;
    std::function<double()> clock_;
    int updateTimeoutMs_ = kUpdateTimeoutMs;
    int status_ = StatusUnknown;
    bool currentlyUpdating_ = false;
    double lastUpdateDate_ = 0;
    LocationSensorData currentLocation_;
    quint64 updateGeneration_ = 0;
};

}  // namespace tavrel
