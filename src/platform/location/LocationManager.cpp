/*
 * Turns either a configured fixed position or the platform's positioning service into the same two
 * signals, one for a fix and one for a failure. A start looks for the fixed position first and
 * creates the service only when there is none. The updating_ flag is checked again whenever a
 * result arrives, so nothing is reported after a stop.
 */
#include "platform/location/LocationManager.h"

#include <QGeoPositionInfoSource>
#include <QTimer>

#include "core/Log.h"
#include "core/Settings.h"

namespace tavrel {

PositioningLocationManager::PositioningLocationManager(QObject* parent) : LocationManager(parent) {}

PositioningLocationManager::~PositioningLocationManager() = default;

std::optional<GeoFix> PositioningLocationManager::fixedPosition() {
    const DeploymentSettings& s = DeploymentSettings::instance();
    bool okLat = false, okLng = false;
    const double lat = s.string(QStringLiteral("location/fixedLatitude")).trimmed().toDouble(&okLat);
    const double lng = s.string(QStringLiteral("location/fixedLongitude")).trimmed().toDouble(&okLng);
    // An unset or non-numeric key fails the conversion and means no fixed position, as does a
    // value outside the range; the limits themselves, such as latitude 90, are accepted.
    if (!okLat || !okLng || lat < -90 || lat > 90 || lng < -180 || lng > 180) return std::nullopt;
    return GeoFix{lat, lng, QDateTime::currentDateTimeUtc()};
}

void PositioningLocationManager::ensureSource() {
    // The attempt is made once per object, and a failed one is remembered too: source_ then stays
    // null and each later start without a fixed position reports ErrorUnavailable.
    if (triedSource_) return;
    triedSource_ = true;
    source_ = QGeoPositionInfoSource::createDefaultSource(this);
    if (!source_) return;
    source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    connect(source_, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        // A fix can still arrive after a stop; it is dropped here and does not change last_
        // either.
        if (!updating_ || !info.isValid()) return;
        const QGeoCoordinate c = info.coordinate();
        deliver(GeoFix{c.latitude(), c.longitude(), info.timestamp()});
    });
    connect(source_, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
        if (!updating_) return;
        switch (e) {
        case QGeoPositionInfoSource::AccessError:
            emit locationFailed(ErrorDenied, QStringLiteral("access to the location was refused"));
            break;
        case QGeoPositionInfoSource::ClosedError:
            emit locationFailed(ErrorUnavailable, QStringLiteral("the positioning service closed"));
            break;
        case QGeoPositionInfoSource::UpdateTimeoutError:
            break;  // the caller's own time-out ends the attempt
        default:
            emit locationFailed(ErrorUnknown, QStringLiteral("the positioning service failed"));
            break;
        }
    });
}

void PositioningLocationManager::deliver(const GeoFix& fix) {
    // Stored before the signal, so a slot that calls location() already sees this fix.
    last_ = fix;
    emit locationUpdated(fix.latitude, fix.longitude);
}

void PositioningLocationManager::startUpdatingLocation() {
    updating_ = true;
    if (const auto fixed = fixedPosition()) {
        // Reported from the event loop, as a real service would.
        const GeoFix fix = *fixed;
        QTimer::singleShot(0, this, [this, fix] {
            // The flag is read when the timer fires, not when it is set, so a stop made in between
            // silences the report.
            if (updating_) deliver(fix);
        });
        return;
    }
    ensureSource();
    if (!source_) {
        QTimer::singleShot(0, this, [this] {
            if (updating_) emit locationFailed(ErrorUnavailable, QStringLiteral("no positioning service"));
        });
        return;
    }
    source_->startUpdates();
}

void PositioningLocationManager::stopUpdatingLocation() {
    updating_ = false;
    // source_ is null when only the fixed position has been used or no service was found.
    if (source_) source_->stopUpdates();
}

}  // namespace tavrel
