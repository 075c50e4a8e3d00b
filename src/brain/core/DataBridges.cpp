/*
 * Adapts the process-wide session, the settings cache, the activity database and toolbar records
 * to the interfaces the coordinator works with. The session bridge holds no state and forwards to
 * static calls, while an activity store owns its database manager. Values cross into the settings
 * layer as text, so a caller that reads them back gets strings. useDataLayer puts these adapters
 * into a BrainServices, whose factories run later, during coordinator set-up.
 */
#include "brain/core/DataBridges.h"

#include "brain/core/TavrelBrain.h"
#include "data/net/Communicator.h"
#include "data/records/ToolbarAction.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"

namespace tavrel {

namespace {
QVariantMap toVariantMap(const SettingsMap& map) {
    QVariantMap out;
    for (auto it = map.begin(); it != map.end(); ++it) out.insert(it.key(), it.value());
    return out;
}
// Flattens values to text: 40 becomes "40" and true becomes "true". A value with no string form,
// such as a nested map, turns into an empty string, so pass simple values only.
SettingsMap toSettingsMap(const QVariantMap& map) {
    SettingsMap out;
    for (auto it = map.begin(); it != map.end(); ++it) out.insert(it.key(), it.value().toString());
    return out;
}
}  // namespace

QString TavrelSessionBridge::getUsername() { return TavrelSession::getUsername(); }
QString TavrelSessionBridge::getUserFirstName() { return TavrelSession::getFirstname(); }

void TavrelSessionBridge::setAttribute(const QString& key, const QVariant& value) {
    TavrelSession::setAttributeForKey(key, value.toString());
}

void TavrelSessionBridge::removeUserAttributes() { TavrelSession::removeUserAttributes(); }

QVariantMap TavrelSessionBridge::loadSettings(const QString& owner, const QString& id, const QString& user) {
    return toVariantMap(TavrelCache::loadSettingsInformation(owner, id, user));
}

void TavrelSessionBridge::saveSettings(const QString& owner, const QString& id, const QString& user,
                                       const QVariantMap& values) {
    TavrelCache::saveSettingsInformation(toSettingsMap(values), owner, id, user);
}

void TavrelSessionBridge::clearSettings(const QString& owner, const QString& id, const QString& user) {
    TavrelCache::clearSettingsInformation(owner, id, user);
}

void DatabaseActivityStore::storeActivityByType(int type, int action, const QString& parentID,
                                                const QString& itemID, const QString& userId) {
    dbManager_.storeActivityByType(type, action, parentID, itemID, userId);
}

std::optional<double> DatabaseActivityStore::loadLastActivityByType(int type, int action, const QString& parentID,
                                                                    const QString& itemID, const QString& userId) {
    return dbManager_.loadLastActivityByType(type, action, parentID, itemID, userId);
}

QStringList DatabaseActivityStore::getAvailableSkillIds() { return dbManager_.getAvailableSkillsVersions().keys(); }

std::shared_ptr<const ViewToolbarAction> toViewToolbarAction(const ToolbarAction* action) {
    if (!action) return nullptr;
    // The braces fill ViewToolbarAction by position, so this list must follow the field order of
    // its declaration; two swapped QString fields would still compile.
    return std::make_shared<const ViewToolbarAction>(ViewToolbarAction{
        action->action(), action->label(), action->needConfirmation() ? 1 : 0, action->inputType(),
        action->inputDescription()});
}

void useDataLayer(BrainServices& services) {
    services.session = std::make_shared<TavrelSessionBridge>();
    // A factory rather than an instance, so every coordinator set-up gets a store with a database
    // manager of its own.
    services.makeActivityStore = [] { return std::make_unique<DatabaseActivityStore>(); };
    services.makeCommunicator = [] { return std::make_unique<Communicator>(); };
}

}  // namespace tavrel
