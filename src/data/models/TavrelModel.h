#pragma once
#include <QString>
#include <memory>

#include "core/Xml.h"
#include "data/models/TavrelBaseModel.h"
#include "data/net/RequestUrl.h"
#include "data/records/SkillRegistries.h"

namespace tavrel {

class HttpClient;
class TavrelEngine;

// The observable model behind every list screen: the current page of items,
// the server's total, the selection, the search text and the field
// definitions of one "tavrelModel" element. Each model owns its own request
// engine, so replies always come back to the model that asked.
class TavrelModel : public TavrelBaseModel, public SkillModelObject {
public:
    // `client` is the HTTP client of the model's engine (null: the shared one).
    explicit TavrelModel(HttpClient* client = nullptr);
    ~TavrelModel() override;
    TavrelModel(const TavrelModel&) = delete;
    TavrelModel& operator=(const TavrelModel&) = delete;

    // Reads a "tavrelModel" element: id, deletability, list delay,
    // attributes with their default and declared validators, identifier.
    void initWithXMLElement(XmlElement element);
    void initWithDefinition(const TavrelModelDefinition& definition);

    // Registers the model kinds with the skill structure reader, so skills
    // hold real models.
    static void registerKinds(HttpClient* client = nullptr);

    // SkillModelObject.
    QString getModelID() const override { return modelID_; }

    // EngineModel.
    const void* notificationObject() const override { return static_cast<const TavrelBaseModel*>(this); }
    QString itemIdentifierId() const override { return itemIdentifierId_; }
    bool getConnectionType() const override;
    int totalItems() const override { return totalItems_; }
    void setTotalItems(int total) override;
    void setTavrelItemsEx(std::shared_ptr<TavrelIndexedDictionary> items) override;
    void addMoreItems(std::shared_ptr<TavrelIndexedDictionary> items) override;
    TavrelItemPtr getItemForID(const QString& itemID) const override;
    void setItem(TavrelItemPtr item, const QString& itemID) override;
    void addItem(TavrelItemPtr item) override;
    void removeItemForID(const QString& itemID) override;
    void changeItemForID(const QString& itemID, TavrelItemPtr item) override;
    void setErrorItem(const QString& itemID, const QString& message) override;
    void didCancelTavrelItemRequest(const QString& itemID) override;
    // Also told to the screens (kModelListFailed, the reason under
    // kErrorMessageKey), so an empty one can say what happened.
    void listRequestFailed(const QString& why) override;

    // Whether the last fetch of the list's first page failed (until a list
    // arrives). A screen that shows the list fetches it again when it comes
    // back, is refreshed or goes home: getListIfNeeded().
    bool listFailed() const { return listFailed_; }
    bool needsList() const { return hasBeenReset() || listFailed_; }
    bool isFetchingList() const;
    // Fetches the list when it never arrived or its last fetch failed, unless
    // a fetch is on its way; answers whether it sent one.
    bool getListIfNeeded();

    // Reading.
    std::shared_ptr<TavrelIndexedDictionary> tavrelItems() const override { return tavrelItems_; }
    int selectedIndex() const override { return selectedIndex_; }
    QString searchQuery() const override { return searchQuery_; }
    TavrelItemPtr parentItem() const override { return parentItem_; }
    TavrelItemPtr activeSkill() const override { return activeSkill_; }
    AttributeMap attributes() const override { return attributes_; }
    QString modelID() const override { return modelID_; }
    TavrelEngine* engine() const override { return engine_.get(); }
    bool isDeletable() const override { return isDeletable_; }
    QString fetchingListDelay() const override { return fetchingListDelay_; }
    DataSources dataSources() const override { return {}; }
    std::shared_ptr<TavrelModel> parentModel() const { return parentModel_.lock(); }
    int getTavrelItemsCount() const override;
    int getEnabledTavrelItemsCount() const override;
    TavrelItemPtr getItemAtIndex(int index) const override;
    int getIndexForItem(const TavrelItemPtr& item) const override;
    int getIndexForID(const QString& itemID) const;
    TavrelItemPtr getLastItem() const override;
    bool hasBeenReset() const override { return !tavrelItems_; }
    AttributePtr getAttributeWithID(const QString& attributeID) const override;
    std::shared_ptr<TavrelIndexedDictionary> getTavrelItemsIndexedBy(const QString& attributeID,
                                                                     const QString& value) const override;
    TavrelItemPtr getEmptyNewItem() const override;

    // Local state.
    void setSelectedIndex(int index) override;
    void setSearchQuery(const QString& query) override { searchQuery_ = query; }
    void setParentItem(TavrelItemPtr item) override { parentItem_ = std::move(item); }
    void setParentModel(const std::shared_ptr<TavrelModel>& model) { parentModel_ = model; }
    void setActiveSkill(TavrelItemPtr skill) override { activeSkill_ = std::move(skill); }
    void setTavrelItems(std::shared_ptr<TavrelIndexedDictionary> items) override { tavrelItems_ = std::move(items); }
    void setModelID(const QString& id) { modelID_ = id; }
    void setAttributes(const AttributeMap& attributes) { attributes_ = attributes; }
    void setItemIdentifierId(const QString& id) { itemIdentifierId_ = id; }
    void setFetchingListDelay(const QString& delay) { fetchingListDelay_ = delay; }
    void setIsDeletable(bool deletable) { isDeletable_ = deletable; }
    void resetModel() override;
    void cancelRequests() override;

    // The request envelope "Tavrel" > "tavrelItems" > the item's element.
    static XmlDocument encapsulateAsTavrelItemsXML(const TavrelItem& item);
    // Adds "item_info" ("identifier,<value>,") when the item has an
    // identifier and a value under it.
    static void fillItemInfo(RequestParams& params, const TavrelItemPtr& item);
    static QString itemInfo(const TavrelItemPtr& item);

protected:
    // "/users/###USER_NAME###/skills/<skill id>".
    static QString skillPath(const TavrelItemPtr& skill);
    QString sourcesPath() const;
    bool hasListPosition(int index) const;

private:
    std::weak_ptr<TavrelModel> parentModel_;
    QString modelID_;
    TavrelItemPtr parentItem_;
    std::shared_ptr<TavrelIndexedDictionary> tavrelItems_;
    int selectedIndex_ = 0;
    std::unique_ptr<TavrelEngine> engine_;
    AttributeMap attributes_;
    TavrelItemPtr activeSkill_;
    int totalItems_ = 0;
    QString searchQuery_;
    QString itemIdentifierId_;
    QString fetchingListDelay_;
    bool isDeletable_ = true;
    bool listFailed_ = false;
};

// The items of one source.
class ItemModel : public TavrelModel {
public:
    using TavrelModel::TavrelModel;

    Kind engineModelKind() const override { return Kind::Item; }
    TavrelItemPtr sourceItem() const { return sourceItem_; }
    void setSourceItem(TavrelItemPtr source) { sourceItem_ = std::move(source); }

    // The sources path, the source's id ("-1" without one), "items".
    QString getItemQueryPath() const override;
    // Keeps only the item fetches within two positions of the new selection.
    void setSelectedIndex(int index) override;

    void getList() override;
    // Nothing is sent while no item is held: there is no last id to page from.
    void getMore() override;
    void getFullItemAtIndex(int index) override;
    void shareTavrelItemAtIndex(int index) override;
    void deleteTavrelItemAtIndex(int index) override;
    void executeCustomAction(const QString& action, int index, TavrelItemPtr info) override;

private:
    QString itemPath(const TavrelItem& item) const;
    RequestParams listParams() const;
    void askForAd() const;

    TavrelItemPtr sourceItem_;
};

// The sources of a skill.
class SourceModel : public TavrelModel {
public:
    using TavrelModel::TavrelModel;

    Kind engineModelKind() const override { return Kind::Source; }
    TavrelItemPtr getEmptyNewItem() const override;

    void getList() override;
    void addItemAtLastIndex(TavrelItemPtr item) override;
    void updateItem(TavrelItemPtr item) override;
    void deleteTavrelItemAtIndex(int index) override;

private:
    void addParentSourceId(RequestParams& params) const;
};

// The user's skills (the dashboard).
class SkillModel : public TavrelModel {
public:
    using TavrelModel::TavrelModel;

    // The id the navigation controller asks for the dashboard's model.
    static const QString kSkillModelID;  // "Tavrel_Skill_Model"

    Kind engineModelKind() const override { return Kind::Skill; }
    void getList() override;
    void updateItem(TavrelItemPtr skill) override;
};

}  // namespace tavrel
