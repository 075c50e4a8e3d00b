#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "data/net/EngineModel.h"
#include "data/records/Attribute.h"
#include "data/records/SkillDefinitions.h"
#include "data/records/TavrelIndexedDictionary.h"
#include "data/records/TavrelItem.h"

namespace tavrel {

class TavrelEngine;

// A settings page's values, name to value text.
using SettingValues = QMap<QString, QString>;
// The choices of each picker, data-source id to its ordered choices.
using DataSources = QMap<QString, QList<DataSourceItemPtr>>;
using AttributeMap = QMap<QString, AttributePtr>;

// What screens see of any model: the list models, the user model and the
// configuration model. Every operation is optional; the defaults do nothing
// and answer "nothing", so a screen may call any of them on any model.
// Changes are announced through the default notification centre with the
// model (notificationObject()) as object.
class TavrelBaseModel : public EngineModel {
public:
    // Notification names.
    static const QString kModelDataChanged;          // "ModelDataChangedNotification"
    static const QString kModelTotalItemsChanged;    // "ModelTotalItemsChangedNotification"
    static const QString kModelSelectedItemChanged;  // "ModelSelectedItemChangedNotification"
    static const QString kModelItemChanged;          // "ModelItemChangedNotification"
    static const QString kModelItemDeleted;          // "ModelItemDeletedNotification"
    static const QString kModelItemError;            // "ModelItemErrorNotification"
    static const QString kModelItemCancelRequest;    // "ModelItemCancelRequestNotification"
    static const QString kModelListFailed;           // "ModelListFailedNotification"
    // User-info keys.
    static const QString kItemIndexKey;     // "itemIndex": the position as decimal text
    static const QString kErrorMessageKey;  // "ErrorMessage"
    // The position of an id that is not listed.
    static constexpr int kNotListed = 2147483647;

    // Reading.
    virtual std::shared_ptr<TavrelIndexedDictionary> tavrelItems() const { return nullptr; }
    virtual int selectedIndex() const { return 0; }
    virtual QString searchQuery() const { return {}; }
    virtual TavrelItemPtr parentItem() const { return nullptr; }
    virtual TavrelItemPtr activeSkill() const { return nullptr; }
    virtual AttributeMap attributes() const { return {}; }
    virtual QString modelID() const { return {}; }
    virtual TavrelEngine* engine() const { return nullptr; }
    virtual bool isDeletable() const { return false; }
    virtual QString fetchingListDelay() const { return {}; }
    virtual DataSources dataSources() const { return {}; }
    virtual int getTavrelItemsCount() const { return 0; }
    virtual int getEnabledTavrelItemsCount() const { return 0; }
    virtual TavrelItemPtr getItemAtIndex(int index) const { return (void)index, nullptr; }
    virtual int getIndexForItem(const TavrelItemPtr& item) const { return (void)item, kNotListed; }
    virtual TavrelItemPtr getLastItem() const { return nullptr; }
    virtual bool hasBeenReset() const { return true; }
    virtual AttributePtr getAttributeWithID(const QString& attributeID) const { return (void)attributeID, nullptr; }
    virtual std::shared_ptr<TavrelIndexedDictionary> getTavrelItemsIndexedBy(const QString& attributeID,
                                                                             const QString& value) const {
        return (void)attributeID, (void)value, nullptr;
    }
    virtual TavrelItemPtr getEmptyNewItem() const { return nullptr; }
    virtual QString getItemQueryPath() const { return {}; }

    // Local state.
    virtual void setSelectedIndex(int index) { (void)index; }
    virtual void setSearchQuery(const QString& query) { (void)query; }
    virtual void setParentItem(TavrelItemPtr item) { (void)item; }
    virtual void setActiveSkill(TavrelItemPtr skill) { (void)skill; }
    virtual void setTavrelItems(std::shared_ptr<TavrelIndexedDictionary> items) { (void)items; }
    virtual void resetModel() {}
    virtual void cancelRequests() {}

    // Server requests.
    virtual void getList() {}
    virtual void getMore() {}
    virtual void getFullItemAtIndex(int index) { (void)index; }
    virtual void shareTavrelItemAtIndex(int index) { (void)index; }
    virtual void deleteTavrelItemAtIndex(int index) { (void)index; }
    virtual void executeCustomAction(const QString& action, int index, TavrelItemPtr info) {
        (void)action, (void)index, (void)info;
    }
    virtual void addItemAtLastIndex(TavrelItemPtr item) { (void)item; }
    virtual void updateItem(TavrelItemPtr item) { (void)item; }

    // Settings pages (the configuration model).
    virtual std::optional<SettingValues> getSettingInfoForType(const QString& type) { return (void)type, std::nullopt; }
    virtual void updateSettingInfoForType(const QString& type, const SettingValues& values) { (void)type, (void)values; }

protected:
    // Posts through the default centre with this model as object.
    void post(const QString& name) const;
    void postWithIndex(const QString& name, int index) const;
};

}  // namespace tavrel
