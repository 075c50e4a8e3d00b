#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "brain/personality/Sensors.h"

namespace tavrel {

// What the knowledge base and the sentence generator reach outside
// themselves: the session, the user-action tracker, the mood and the place.
// The coordinator wires these at start-up; an unset one gives "nothing".
struct LanguageServices {
    std::function<QString()> firstName;  // the signed-in user's first name
    std::function<QString()> userName;   // the signed-in user's name; empty when nobody
    std::function<std::optional<LocationSensorData>()> sessionLocation;  // "location_entity_context"
    std::function<void(const LocationSensorData&)> storeSessionLocation;
    // The user-action tracker (type, action, item id, parent id).
    std::function<void(int, int, const QString&, const QString&)> traceAction;
    // Raises an EmotionParameter of the current mood through the coordinator
    // (default: straight on the generator's engine).
    std::function<void(int, int)> increaseEmotion;
    // The location sensor (default: TavrelLocationSensor).
    std::function<std::optional<LocationSensorData>()> currentPlace;
    std::function<int()> locationStatus;
    // Now (default: the time sensor's clock).
    std::function<QDateTime()> now;

    static LanguageServices& instance();
    static void reset();  // back to defaults

    // The hooks, or the process-wide session when a session hook is unset.
    static QString currentFirstName();
    static QString currentUserName();
    static std::optional<LocationSensorData> currentSessionLocation();
    static void storeLocationInSession(const LocationSensorData& place);
};

}  // namespace tavrel
