#pragma once
#include <QString>
#include <any>
#include <memory>

#include "data/records/User.h"

namespace tavrel {

// What the session needs of the last location record (the location sensor's
// record implements it): the coordinate the request layer sends along.
class LocationRecord {
public:
    virtual ~LocationRecord() = default;
    virtual double latitude() const = 0;
    virtual double longitude() const = 0;
};

// The process-wide session: what the running application knows about the
// signed-in user and its context, kept at file level and set up on first use
// (which also installs "patch.ver" in the documents folder). Main thread only.
class TavrelSession {
public:
    // Attribute keys.
    static const QString kUserEntityContext;       // "user_entity_context": UserPtr
    static const QString kLocationEntityContext;   // "location_entity_context": std::shared_ptr<LocationRecord>
    static const QString kClientPatchVersion;      // "client_patch_version": QString
    static const QString kPatchVersion;            // "patch_version": QString
    static const QString kActiveToken;             // "active_token": QString
    static const QString kRunInBackground;         // "settings_run_in_background_context"

    // Sets the session up when it is not (done by every other operation too).
    static void initialize();
    // Releases the attributes and services; the next use sets up again.
    static void finalizeClass();

    // A missing value (an empty std::any) is not stored.
    static void setAttributeForKey(const QString& key, std::any value);
    static void setAttributeForKey(const QString& key, const QString& value);  // a null text is not stored
    static std::any getAttributeForKey(const QString& key);
    static void removeAttributeForKey(const QString& key);
    // The attribute as T, or T{} when missing or of another type.
    template <typename T>
    static T attribute(const QString& key) {
        const std::any value = getAttributeForKey(key);
        const T* typed = std::any_cast<T>(&value);
        return typed ? *typed : T{};
    }

    static UserPtr getUser();
    static void setUser(const UserPtr& user) { setAttributeForKey(kUserEntityContext, user ? std::any(user) : std::any()); }
    static QString getUsername();   // null when no one is signed in
    static QString getFirstname();
    static QString getSessionID();
    static bool isUserWithAdEnabled();  // YES when no one is signed in

    static std::shared_ptr<LocationRecord> getLocationData();
    static void setLocationData(const std::shared_ptr<LocationRecord>& location);
    static double getLocationLatitude();   // 0.0 without a location
    static double getLocationLongitude();

    static QString getPatchVersion();
    static QString getClientPatchVersion();
    // Writes the version to the documents "patch.ver" and keeps it.
    static void setClientPatchVersion(const QString& version);

    static void addServiceInfo(const std::shared_ptr<UserService>& service, const QString& serviceName);
    static std::shared_ptr<UserService> getUserServiceInfoForServiceName(const QString& serviceName);
    static void removeUserServiceInfoForServiceName(const QString& serviceName);

    // Logout: forgets the user and every linked service; other attributes stay.
    static void removeUserAttributes();

    static QString documentsPatchPath();
    static QString resourcesPatchPath();
    // The leading decimal number of a version text (0 when none).
    static qint64 patchNumber(const QString& text);
};

}  // namespace tavrel
