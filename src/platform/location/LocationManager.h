#pragma once
#include <QDateTime>
#include <QObject>
#include <optional>

class QGeoPositionInfoSource;

namespace tavrel {

// One position fix.
struct GeoFix {
    double latitude = 0;
    double longitude = 0;
    QDateTime timestamp;
};

// The phone's location service as the assistant uses it: start and stop
// updates, the last known fix, and a signal per fix or failure. Callbacks
// arrive on the main thread's event loop.
class LocationManager : public QObject {
    Q_OBJECT
public:
    // Failure codes; Denied is the user's (or the system's) refusal.
    enum Error { ErrorUnknown = 0, ErrorDenied = 1, ErrorUnavailable = 2 };

    using QObject::QObject;
    ~LocationManager() override = default;

    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;
    // The last fix received, if any.
    virtual std::optional<GeoFix> location() const = 0;

    // The accuracy the caller needs, in metres (a hint; one kilometre is plenty
    // for naming a city).
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }

signals:
    void locationUpdated(double latitude, double longitude);
    void locationFailed(int code, const QString& message);

private:
    double desiredAccuracy_ = 1000.0;
};

// The machine's positioning service through Qt Positioning. A deployment
// without one (a desktop, a kiosk) names a fixed position in the settings
// "location/fixedLatitude" and "location/fixedLongitude"; that position is
// then reported on every start.
class PositioningLocationManager : public LocationManager {
    Q_OBJECT
public:
    explicit PositioningLocationManager(QObject* parent = nullptr);
    ~PositioningLocationManager() override;

    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;
    std::optional<GeoFix> location() const override { return last_; }

    // The fixed position of the deployment settings, if both keys hold numbers.
    static std::optional<GeoFix> fixedPosition();

private:
    void ensureSource();
    void deliver(const GeoFix& fix);

    QGeoPositionInfoSource* source_ = nullptr;
    bool triedSource_ = false;
    bool updating_ = false;
    std::optional<GeoFix> last_;
};

}  // namespace tavrel
