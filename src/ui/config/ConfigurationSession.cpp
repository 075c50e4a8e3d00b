/*
 * Remembers the selected entry and carries its values between a settings page and the
 * configuration model. The order is select(), pageItem() for the opening values, then save(); the
 * model's notification, heard only while observing, ends the save and emits modelChanged().
 * Without a model, reads come back empty and saves do nothing.
 */
#include "ui/config/ConfigurationSession.h"

#include "core/NotificationCenter.h"

namespace tavrel {

ConfigurationSession::ConfigurationSession(ConfigurationStructure structure, HttpClient* client)
    : structure_(std::move(structure)) {
    // Reads the member, since the parameter has been moved from. structure_ is declared before
    // model_ and so outlives it, together with the element handed over here.
    if (!structure_.modelElement().isNull()) {
        model_ = std::make_unique<ConfigurationModel>(client);
        model_->initWithXMLElement(structure_.modelElement().element());
    }
}

// The notification handler captures this, so it has to be removed before the session is gone.
ConfigurationSession::~ConfigurationSession() { setObserving(false); }

ConfigurationSession::Selection ConfigurationSession::select(int group, int row) {
    const ConfigurationEntry* entry = structure_.entry(group, row);
    if (!entry) return Selection::Nothing;
    if (entry->hasPage()) {
        // Points into structure_, which does not change after construction, so the pointer holds
        // for the session's whole life.
        selected_ = entry;
        saving_ = false;
        return Selection::OpenPage;
    }
    // An action is named by its itemID alone and carries no values. The selected entry stays as it
    // was.
    if (model_) model_->updateSettingInfoForType(entry->itemID, {});
    return Selection::ActedAtOnce;
}

TavrelItemPtr ConfigurationSession::pageItem() const {
    auto item = std::make_shared<TavrelItem>();
    if (!selected_ || !model_) return item;
    if (const auto values = model_->getSettingInfoForType(selected_->itemID))
        for (auto it = values->cbegin(); it != values->cend(); ++it) item->setValue(it.key(), it.value());
    return item;
}

void ConfigurationSession::save(const TavrelItem& item) {
    if (!selected_ || !model_) return;
    SettingValues values;
    const auto& all = item.attributesValues();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (!it.value().isList()) values.insert(it.key(), it.value().text());
    // Set before the call: if the model announces the change within it, the handler's false must
    // come last.
    saving_ = true;
    model_->updateSettingInfoForType(selected_->itemID, values);
}

void ConfigurationSession::setObserving(bool on) {
    // A repeated call changes nothing, so there is at most one observer. Without a model
    // observing_ stays false.
    if (on == observing_ || !model_) return;
    observing_ = on;
    auto& center = NotificationCenter::defaultCenter();
    if (!on) {
        center.removeObserver(this);
        return;
    }
    center.addObserver(this, TavrelBaseModel::kModelItemChanged, model_->notificationObject(),
                       [this](const Notification&) {
                           saving_ = false;
                           emit modelChanged();
                       });
}

AttributePtr ConfigurationSession::attribute(const QString& attributeID) const {
    return model_ ? model_->getAttributeWithID(attributeID) : nullptr;
}

QList<DataSourceItemPtr> ConfigurationSession::dataSource(const QString& dataSourceID) const {
    return model_ ? model_->dataSources().value(dataSourceID) : QList<DataSourceItemPtr>();
}

}  // namespace tavrel
