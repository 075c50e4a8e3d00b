#pragma once
#include <QString>
#include <QVariant>
#include <memory>

#include "data/records/TavrelIndexedDictionary.h"
#include "data/records/TavrelItem.h"

namespace tavrel {

class TavrelAlertMessage;
class User;

// The model side of the request engine: what a model (item list, sources,
// skills, user, configuration, comments) offers so that the engine can hand
// it each reply. Every operation is optional; the defaults do nothing.
class EngineModel {
public:
    // Which record class the model's item elements become.
    enum class Kind { Plain, Item, Source, Skill };

    virtual ~EngineModel() = default;

    virtual Kind engineModelKind() const { return Kind::Plain; }
    // Notifications about this model are posted with this object.
    virtual const void* notificationObject() const { return this; }
    // Id of the attribute marked as identifier; set on every record built.
    virtual QString itemIdentifierId() const { return {}; }
    // YES: the model's requests go over HTTPS.
    virtual bool getConnectionType() const { return false; }

    virtual int totalItems() const { return 0; }
    virtual void setTotalItems(int) {}
    virtual void setTavrelItemsEx(std::shared_ptr<TavrelIndexedDictionary>) {}
    virtual void addMoreItems(std::shared_ptr<TavrelIndexedDictionary>) {}
    virtual TavrelItemPtr getItemForID(const QString&) const { return nullptr; }
    virtual void setItem(TavrelItemPtr, const QString&) {}
    virtual void addItem(TavrelItemPtr) {}
    virtual void removeItemForID(const QString&) {}
    virtual void changeItemForID(const QString&, TavrelItemPtr) {}
    virtual void setErrorItem(const QString&, const QString&) {}
    virtual void didCancelTavrelItemRequest(const QString&) {}
    // A first-page list request failed (no answer, a refusal, or a reply
    // that is no list); the model keeps what it had.
    virtual void listRequestFailed(const QString& why) { (void)why; }

    // A sign-in or registration reply: the model's list becomes this user.
    virtual void setUserAsTavrelItems(std::shared_ptr<User>) {}

    // The user model's callbacks.
    virtual void passwordHasBeenReset(const TavrelAlertMessage&) {}
    virtual void userInfoUpdated(std::shared_ptr<User>) {}
    virtual void userSessionValidated(const QVariant&) {}
};

}  // namespace tavrel
