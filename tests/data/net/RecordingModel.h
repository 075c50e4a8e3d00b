/*
 * Stands in for a screen's model: the engine asks it for kind, identifier and connection type,
 * then hands results back through the setters. Those append an entry to calls, in order of
 * arrival, and keep the delivered object, so a test can wait for an entry and then look at the
 * payload. The list is shared, not copied: addMoreItems, setItem and removeItemForID change the
 * dictionary that setTavrelItemsEx stored.
 */
#pragma once
// A model that records what the request engine hands it.
#include <QStringList>

#include "data/net/EngineModel.h"
#include "data/records/TavrelAlertMessage.h"
#include "data/records/User.h"

namespace tavrel::test {

class RecordingModel : public EngineModel {
public:
    explicit RecordingModel(Kind kind = Kind::Item, bool secure = false) : kind_(kind), secure_(secure) {}

    Kind engineModelKind() const override { return kind_; }
    QString itemIdentifierId() const override { return identifierId; }
    bool getConnectionType() const override { return secure_; }
    int totalItems() const override { return total; }
    void setTotalItems(int t) override {
        total = t;
        calls << QStringLiteral("setTotalItems:%1").arg(t);
    }
    void setTavrelItemsEx(std::shared_ptr<TavrelIndexedDictionary> list) override {
        items = list;
        calls << QStringLiteral("setTavrelItemsEx");
    }
    void addMoreItems(std::shared_ptr<TavrelIndexedDictionary> list) override {
        calls << QStringLiteral("addMoreItems");
        // Without a first list the addition is recorded in calls but its items are dropped.
        if (items) items->addObjectsFromArray(*list);
    }
    TavrelItemPtr getItemForID(const QString& id) const override { return items ? items->objectForID(id) : nullptr; }
    void setItem(TavrelItemPtr item, const QString& id) override {
        calls << QStringLiteral("setItem:%1").arg(id);
        lastItem = item;
        // Only an item already in the list is replaced; for an unknown id the call shows up in
        // calls and lastItem alone.
        if (items && items->indexForID(id) != TavrelIndexedDictionary::kNotFound) items->replaceObjectForID(id, item);
    }
    void addItem(TavrelItemPtr item) override {
        calls << QStringLiteral("addItem:%1").arg(item->itemID());
        lastItem = item;
    }
    void removeItemForID(const QString& id) override {
        calls << QStringLiteral("removeItemForID:%1").arg(id);
        if (items) items->removeObjectForID(id);
    }
    // Leaves items untouched, so a test has to read the changed item from lastItem.
    void changeItemForID(const QString& id, TavrelItemPtr item) override {
        calls << QStringLiteral("changeItemForID:%1").arg(id);
        lastItem = item;
    }
    // Puts both values into the entry: id 7 with message Busy gives setErrorItem:7:Busy.
    void setErrorItem(const QString& id, const QString& message) override {
        calls << QStringLiteral("setErrorItem:%1:%2").arg(id, message);
    }
    void didCancelTavrelItemRequest(const QString& id) override { calls << QStringLiteral("cancelled:%1").arg(id); }
    void listRequestFailed(const QString&) override { calls << QStringLiteral("listRequestFailed"); }
    void setUserAsTavrelItems(std::shared_ptr<User> u) override {
        user = u;
        calls << QStringLiteral("setUser");
    }
    void passwordHasBeenReset(const TavrelAlertMessage& m) override {
        resetMessage = m;
        calls << QStringLiteral("passwordHasBeenReset");
    }
    void userInfoUpdated(std::shared_ptr<User> u) override {
        user = u;
        calls << QStringLiteral("userInfoUpdated");
    }
    void userSessionValidated(const QVariant& info) override {
        validated = info;
        calls << QStringLiteral("userSessionValidated");
    }

    QString identifierId = QStringLiteral("title");
    int total = 0;
    std::shared_ptr<TavrelIndexedDictionary> items;
    TavrelItemPtr lastItem;
    std::shared_ptr<User> user;
    TavrelAlertMessage resetMessage;
    QVariant validated;
    // Clear this before repeating a request, or a wait finds the entry of the earlier one.
    QStringList calls;

private:
    Kind kind_;
    bool secure_;
};

}  // namespace tavrel::test
