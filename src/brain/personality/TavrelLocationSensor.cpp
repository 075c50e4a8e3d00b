/*
 * Finds the current place in two asynchronous steps: a fix from the location manager, then a name
 * for it from the geocoder. getData() drives this: it starts an update when one is due and at once
 * returns what is already known, so a new place shows up in a later call. An update ends by a fix,
 * an error or a time-out, and each of these clears currentlyUpdating_ so that another can start.
 */
#include "brain/personality/TavrelLocationSensor.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "core/Log.h"
#include "core/Settings.h"
#include "core/Xml.h"
#include "platform/location/LocationManager.h"

namespace tavrel {
namespace {
std::unique_ptr<TavrelLocationSensor>& instanceSlot() {
    static std::unique_ptr<TavrelLocationSensor> sensor;
    return sensor;
}
}  // namespace

// ---- NetworkReverseGeocoder ----

NetworkReverseGeocoder::NetworkReverseGeocoder() : network_(std::make_unique<QNetworkAccessManager>()) {}

NetworkReverseGeocoder::~NetworkReverseGeocoder() = default;

// "%f" writes six decimals with a point whatever the locale, so 52.5 is sent as 52.500000.
QString NetworkReverseGeocoder::requestUrl(double latitude, double longitude) {
    QString endpoint = DeploymentSettings::instance().string(QStringLiteral("geocoding/endpoint"));
    if (!endpoint.endsWith(QLatin1Char('/'))) endpoint += QLatin1Char('/');
    return endpoint + QStringLiteral("findNearbyPlaceName?lat=%1&lng=%2")
                          .arg(QString::asprintf("%f", latitude), QString::asprintf("%f", longitude));
}

void NetworkReverseGeocoder::requestPlace(double latitude, double longitude, Finished finished, Failed failed) {
    QNetworkRequest request{QUrl(requestUrl(latitude, longitude))};
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_->get(request);
    // The reply is also the connection's context, and deleteLater() leaves it readable until this
    // handler has returned.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finished, failed] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The finished signal comes for failures too. A status of 0 means the reply carried no
        // HTTP status, in which case the error code alone decides.
        if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
            if (failed) failed(reply->errorString());
            return;
        }
        if (finished) finished(reply->readAll());
    });
}

// ---- TavrelLocationSensor ----

TavrelLocationSensor::TavrelLocationSensor(Setup setup)
    : locationManager_(std::move(setup.locationManager)),
      comm_(std::move(setup.geocoder)),
      isUserLoggedIn_(std::move(setup.isUserLoggedIn)),
      clock_(std::move(setup.clock)),
      updateTimeoutMs_(setup.updateTimeoutMs) {
    // The defaults must be in place before the connects below, which need a manager. With the
    // default login check getData() gives nothing and starts no update.
    if (!locationManager_) locationManager_ = std::make_unique<PositioningLocationManager>();
    if (!comm_) comm_ = std::make_unique<NetworkReverseGeocoder>();
    if (!isUserLoggedIn_) isUserLoggedIn_ = [] { return false; };
    if (!clock_) clock_ = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    locationManager_->setDesiredAccuracy(1000.0);
    connect(locationManager_.get(), &LocationManager::locationUpdated, this,
            &TavrelLocationSensor::locationManagerDidUpdateToLocation);
    connect(locationManager_.get(), &LocationManager::locationFailed, this,
            &TavrelLocationSensor::locationManagerDidFailWithError);
}

TavrelLocationSensor* TavrelLocationSensor::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new TavrelLocationSensor(Setup{}));
    return slot.get();
}

// The old sensor is destroyed here, so pointers obtained earlier from getInstance() dangle and
// must be fetched again.
void TavrelLocationSensor::setUp(Setup setup) { instanceSlot().reset(new TavrelLocationSensor(std::move(setup))); }

void TavrelLocationSensor::finalizeClass() { instanceSlot().reset(); }

int TavrelLocationSensor::status() { return getInstance()->status_; }

double TavrelLocationSensor::now() const { return clock_(); }

// An update is due when the manager holds no fix or the last one is 600 seconds old: after a fix
// at 1000, the next starts at 1600 or later. Until a fix has been named, the record returned is
// the last named place, or coordinate 0, 0 with null names if there was none.
std::optional<LocationSensorData> TavrelLocationSensor::getData() {
    if (!isUserLoggedIn_()) return std::nullopt;
    const bool hasFix = locationManager_->location().has_value();
    if (!currentlyUpdating_ && (!hasFix || now() - lastUpdateDate_ >= kRefreshSeconds)) updateLocation();
    if (locationManager_->location().has_value() || status_ == StatusNamed) return currentLocation_;
    return std::nullopt;
}

// The generation number ties each timer to its own attempt. If attempt 1 ends after one second and
// attempt 2 starts a second later, the first timer fires with 1 against 2 and leaves the running
// attempt alone.
void TavrelLocationSensor::updateLocation() {
    if (status_ == StatusDenied) return;  // never asked again once refused
    currentlyUpdating_ = true;
    const quint64 generation = ++updateGeneration_;
    locationManager_->startUpdatingLocation();
    QTimer::singleShot(updateTimeoutMs_, this, [this, generation] {
        // Only the attempt that set this time-out is ended by it.
        if (generation == updateGeneration_ && currentlyUpdating_) stopUpdatingLocation(QStringLiteral("Timed Out"));
    });
}

// lastUpdateDate_ stays as it was, so after a time-out the next getData() may try again without
// waiting.
void TavrelLocationSensor::stopUpdatingLocation(const QString&) {
    locationManager_->stopUpdatingLocation();
    currentlyUpdating_ = false;
}

// The age counts from the arrival of the fix, not from its naming, so a failed naming does not by
// itself bring the next update forward.
void TavrelLocationSensor::locationManagerDidUpdateToLocation(double latitude, double longitude) {
    lastUpdateDate_ = now();
    currentlyUpdating_ = false;
    LocationSensorData d;
    d.coordinate = {latitude, longitude};
    fillReverseGeocodeForDataObject(d);
    locationManager_->stopUpdatingLocation();
}

// Only a denial changes the status and blocks further updates; after other errors getData() may
// start a new one.
void TavrelLocationSensor::locationManagerDidFailWithError(int code, const QString& message) {
    logWarning("Location", QStringLiteral("location update failed with error %1").arg(message));
    locationManager_->stopUpdatingLocation();
    currentlyUpdating_ = false;
    if (code == LocationManager::ErrorDenied) status_ = StatusDenied;
}

// The answer can arrive after setUp() or finalizeClass() has destroyed this sensor; the QPointer
// is then null and the answer is dropped. The fix travels along as a copy, so the name is stored
// with the coordinate it was requested for.
void TavrelLocationSensor::fillReverseGeocodeForDataObject(const LocationSensorData& data) {
    QPointer<TavrelLocationSensor> self(this);
    comm_->requestPlace(
        data.coordinate.latitude, data.coordinate.longitude,
        [self, data](const QByteArray& body) {
            if (self) self->finishedWithData(body, data);
        },
        [self](const QString& error) {
            if (self) self->failedWithError(error, QString::fromLatin1(kRequestId));
        });
}

void TavrelLocationSensor::finishedWithData(const QByteArray& body, const LocationSensorData& userData) {
    const XmlDocument doc = XmlDocument::parse(body);
    if (doc.isNull()) return;
    const XmlElement geoname = doc.root().firstChild("geoname");
    // A reply without a named place leaves the place as it was.
    if (geoname.isNull() || !geoname.hasChild("name") || !geoname.hasChild("countryName")) return;
    // Coordinate and names change together, so a reader doesn't see a new position under an old
    // name.
    currentLocation_.coordinate = userData.coordinate;
    currentLocation_.cityName = geoname.childText("name");
    currentLocation_.countryName = geoname.childText("countryName");
    status_ = StatusNamed;
}

void TavrelLocationSensor::failedWithError(const QString&, const QString& requestId) {
    if (requestId == QLatin1String(kRequestId)) logWarning("Location", QStringLiteral("Failed to get geo mapping!!"));
}

}  // namespace tavrel
