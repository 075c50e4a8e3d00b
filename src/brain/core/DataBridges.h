#pragma once
#include "brain/core/BrainSeams.h"
#include "brain/core/BrainViewProtocol.h"
#include "data/db/TavrelDatabaseManager.h"

namespace tavrel {

struct BrainServices;
class ToolbarAction;

// What the basic state machine needs of a view's toolbar action record;
// null in, null out.
std::shared_ptr<const ViewToolbarAction> toViewToolbarAction(const ToolbarAction* action);

// The coordinator's session seam over the process-wide session and the
// settings of the local database.
class TavrelSessionBridge : public BrainSession {
public:
    QString getUsername() override;
    QString getUserFirstName() override;
    void setAttribute(const QString& key, const QVariant& value) override;
    void removeUserAttributes() override;
    QVariantMap loadSettings(const QString& owner, const QString& id, const QString& user) override;
    void saveSettings(const QString& owner, const QString& id, const QString& user,
                      const QVariantMap& values) override;
    void clearSettings(const QString& owner, const QString& id, const QString& user) override;
};

// The user-action tracker's own database manager.
class DatabaseActivityStore : public UserActivityStore {
public:
    void storeActivityByType(int type, int action, const QString& parentID, const QString& itemID,
                             const QString& userId) override;
    std::optional<double> loadLastActivityByType(int type, int action, const QString& parentID,
                                                 const QString& itemID, const QString& userId) override;
    QStringList getAvailableSkillIds() override;

private:
    TavrelDatabaseManager dbManager_;
};

// Fills the session, the activity store and the request layer of `services`
// with the data layer's.
void useDataLayer(BrainServices& services);

}  // namespace tavrel
