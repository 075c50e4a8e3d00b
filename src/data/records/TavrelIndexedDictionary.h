#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "data/records/TavrelItem.h"

namespace tavrel {

// The list type of every model: items in order, also found (or their
// position) by item id in constant time. Null elements and items without an
// id are kept without an id record.
class TavrelIndexedDictionary {
public:
    // Position returned for an id that is not recorded.
    static constexpr int kNotFound = 2147483647;

    TavrelIndexedDictionary() = default;
    explicit TavrelIndexedDictionary(qsizetype capacity) { initWithCapacity(capacity); }
    static std::shared_ptr<TavrelIndexedDictionary> arrayWithCapacity(qsizetype capacity) {
        return std::make_shared<TavrelIndexedDictionary>(capacity);
    }
    static std::shared_ptr<TavrelIndexedDictionary> initWithArray(const QList<TavrelItemPtr>& items);
    void initWithCapacity(qsizetype capacity);

    qsizetype count() const { return innerArray_.size(); }
    bool isEmpty() const { return innerArray_.isEmpty(); }
    // Null when the position is not below the count.
    TavrelItemPtr objectAtIndex(qsizetype index) const;
    TavrelItemPtr lastObject() const { return innerArray_.isEmpty() ? nullptr : innerArray_.last(); }
    int indexForID(const QString& itemID) const;
    TavrelItemPtr objectForID(const QString& itemID) const;

    void addObject(const TavrelItemPtr& item);
    void addObjectsFromArray(const QList<TavrelItemPtr>& items);
    void addObjectsFromArray(const TavrelIndexedDictionary& other) { addObjectsFromArray(other.innerArray_); }
    // Records the id at `index`. Inserting before the end re-records the
    // later elements too, so lookups stay right wherever one inserts.
    void insertObject(const TavrelItemPtr& item, qsizetype index);
    void replaceObjectForID(const QString& oldID, const TavrelItemPtr& item);
    void replaceObjectAtIndex(qsizetype index, const TavrelItemPtr& item);
    void removeObjectForID(const QString& itemID);
    void removeObjectAtIndex(qsizetype index);
    void removeLastObject();
    void removeAllObjects();

    // A new list of the elements the predicate accepts, in order.
    std::shared_ptr<TavrelIndexedDictionary> filteredArrayUsingPredicate(
        const std::function<bool(const TavrelItemPtr&)>& predicate) const;

    const QList<TavrelItemPtr>& innerArray() const { return innerArray_; }
    QList<TavrelItemPtr>::const_iterator begin() const { return innerArray_.cbegin(); }
    QList<TavrelItemPtr>::const_iterator end() const { return innerArray_.cend(); }

private:
    static bool hasID(const TavrelItemPtr& item) { return item && item->hasItemID(); }
    void forget(const TavrelItemPtr& item, qsizetype index);
    void reRecordFrom(qsizetype index);

    QList<TavrelItemPtr> innerArray_;
    QHash<QString, int> dictionary_;
};

}  // namespace tavrel
