/*
 * Gives the language code its user names and session location through replaceable hooks, falling
 * back to TavrelSession when a hook is unset. The hooks live in one process-wide LanguageServices,
 * so a change affects later calls everywhere. A location stored without a hook is wrapped in a
 * SessionLocationRecord, which currentSessionLocation unwraps again.
 */
#include "brain/language/LanguageServices.h"

#include "data/session/TavrelSession.h"

namespace tavrel {
namespace {

// The place as the session keeps it under "location_entity_context"; the
// request layer reads its coordinate from there.
class SessionLocationRecord : public LocationRecord {
public:
    explicit SessionLocationRecord(const LocationSensorData& d) : data(d) {}
    double latitude() const override { return data.coordinate.latitude; }
    double longitude() const override { return data.coordinate.longitude; }
    LocationSensorData data;
};

}  // namespace

LanguageServices& LanguageServices::instance() {
    static LanguageServices services;
    return services;
}

// Assigns over the same object, so references obtained from instance stay valid while their hooks
// become unset.
void LanguageServices::reset() { instance() = LanguageServices{}; }

QString LanguageServices::currentFirstName() {
    const auto& hook = instance().firstName;
    return hook ? hook() : TavrelSession::getFirstname();
}

QString LanguageServices::currentUserName() {
    const auto& hook = instance().userName;
    return hook ? hook() : TavrelSession::getUsername();
}

std::optional<LocationSensorData> LanguageServices::currentSessionLocation() {
    const auto& hook = instance().sessionLocation;
    if (hook) return hook();
    const std::shared_ptr<LocationRecord> record = TavrelSession::getLocationData();
    if (!record) return std::nullopt;
    // A record made by storeLocationInSession gives back the full sensor data; another kind offers
    // just its coordinate, and the remaining fields keep their defaults.
    if (const auto* ours = dynamic_cast<const SessionLocationRecord*>(record.get())) return ours->data;
    LocationSensorData d;
    d.coordinate = {record->latitude(), record->longitude()};
    return d;
}

void LanguageServices::storeLocationInSession(const LocationSensorData& place) {
    const auto& hook = instance().storeSessionLocation;
    if (hook) {
        hook(place);
        return;
    }
    TavrelSession::setLocationData(std::make_shared<SessionLocationRecord>(place));
}

}  // namespace tavrel
