/*
 * Keeps items in a list and, beside it, a hash from item id to list position, so that an item can
 * be found by index or by id. Each change to the list has to bring the hash along: appending
 * records one position, while inserting or removing in the middle records the shifted tail again.
 * Items without an id are in the list only and are reached by index. When items with the same id
 * are added, they all stay in the list and the id leads to the latest.
 */
#include "data/records/TavrelIndexedDictionary.h"

namespace tavrel {

std::shared_ptr<TavrelIndexedDictionary> TavrelIndexedDictionary::initWithArray(const QList<TavrelItemPtr>& items) {
    auto list = std::make_shared<TavrelIndexedDictionary>(items.size());
    list->addObjectsFromArray(items);
    return list;
}

void TavrelIndexedDictionary::initWithCapacity(qsizetype capacity) {
    innerArray_.reserve(capacity);
    dictionary_.reserve(capacity);
}

TavrelItemPtr TavrelIndexedDictionary::objectAtIndex(qsizetype index) const {
    if (index < 0 || index >= innerArray_.size()) return nullptr;
    return innerArray_.at(index);
}

int TavrelIndexedDictionary::indexForID(const QString& itemID) const {
    auto it = dictionary_.constFind(itemID);
    return it == dictionary_.cend() ? kNotFound : it.value();
}

TavrelItemPtr TavrelIndexedDictionary::objectForID(const QString& itemID) const {
    auto it = dictionary_.constFind(itemID);
    return it == dictionary_.cend() ? nullptr : objectAtIndex(it.value());
}

void TavrelIndexedDictionary::addObject(const TavrelItemPtr& item) {
    // The size before the append is the index the new item will get, so the record has to be made
    // first.
    if (hasID(item)) dictionary_.insert(item->itemID(), int(innerArray_.size()));
    innerArray_.append(item);
}

void TavrelIndexedDictionary::addObjectsFromArray(const QList<TavrelItemPtr>& items) {
    for (const TavrelItemPtr& item : items) addObject(item);
}

void TavrelIndexedDictionary::insertObject(const TavrelItemPtr& item, qsizetype index) {
    // Out-of-range positions are clamped: in a list of three, -5 becomes 0 and 9 becomes 3, which
    // appends.
    index = qBound<qsizetype>(0, index, innerArray_.size());
    const bool atEnd = index == innerArray_.size();
    innerArray_.insert(index, item);
    if (atEnd) {
        if (hasID(item)) dictionary_.insert(item->itemID(), int(index));
    } else {
        // Everything behind the new item has moved up by one: x inserted at 1 into a, b, c leaves
        // a at 0 and needs x at 1, b at 2 and c at 3.
        reRecordFrom(index);
    }
}

void TavrelIndexedDictionary::replaceObjectForID(const QString& oldID, const TavrelItemPtr& item) {
    auto it = dictionary_.find(oldID);
    if (it == dictionary_.end()) return;
    // Read before the erase, which invalidates the iterator. The new item takes over this
    // position, and the old id is no longer found unless the new item has it too.
    const int position = it.value();
    dictionary_.erase(it);
    if (hasID(item)) dictionary_.insert(item->itemID(), position);
    innerArray_[position] = item;
}

void TavrelIndexedDictionary::replaceObjectAtIndex(qsizetype index, const TavrelItemPtr& item) {
    if (index < 0 || index >= innerArray_.size()) return;
    if (item) {
        // The old record goes first: if both items have the same id, forgetting afterwards would
        // erase the record just written.
        forget(innerArray_.at(index), index);
        if (item->hasItemID()) dictionary_.insert(item->itemID(), int(index));
    }
    innerArray_[index] = item;
}

void TavrelIndexedDictionary::removeObjectForID(const QString& itemID) {
    auto it = dictionary_.find(itemID);
    if (it == dictionary_.end()) return;
    const int position = it.value();
    dictionary_.erase(it);
    innerArray_.removeAt(position);
    // Later items moved down by one; removing a from a, b, c needs b recorded at 0 and c at 1.
    reRecordFrom(position);
}

void TavrelIndexedDictionary::removeObjectAtIndex(qsizetype index) {
    if (index < 0 || index >= innerArray_.size()) return;
    const TavrelItemPtr item = innerArray_.takeAt(index);
    // Must come before reRecordFrom. With two items of id x at 0 and 1, the record says 1, so
    // removing index 0 leaves it and the next step sets it to 0; in the reverse order forget would
    // find 0 and erase the remaining item's record.
    forget(item, index);
    reRecordFrom(index);
}

void TavrelIndexedDictionary::removeLastObject() {
    if (innerArray_.isEmpty()) return;
    // No other item shifts when the last one goes, so nothing needs recording again.
    forget(innerArray_.last(), innerArray_.size() - 1);
    innerArray_.removeLast();
}

void TavrelIndexedDictionary::removeAllObjects() {
    innerArray_.clear();
    dictionary_.clear();
}

// The result keeps the order and shares the items, but records its own positions. The predicate
// can be handed a null item, as replaceObjectAtIndex may store one.
std::shared_ptr<TavrelIndexedDictionary> TavrelIndexedDictionary::filteredArrayUsingPredicate(
    const std::function<bool(const TavrelItemPtr&)>& predicate) const {
    auto out = std::make_shared<TavrelIndexedDictionary>();
    for (const TavrelItemPtr& item : innerArray_)
        if (predicate(item)) out->addObject(item);
    return out;
}

// Drops the record of an element leaving `index`, but only when the record
// still points there (a later item with the same id keeps its own).
void TavrelIndexedDictionary::forget(const TavrelItemPtr& item, qsizetype index) {
    if (!hasID(item)) return;
    auto it = dictionary_.find(item->itemID());
    if (it != dictionary_.end() && it.value() == index) dictionary_.erase(it);
}

// Walks upwards and overwrites, so among items with the same id in this range the last position
// wins. Records of items before index are correct already unless a later item shares their id.
void TavrelIndexedDictionary::reRecordFrom(qsizetype index) {
    for (qsizetype j = index; j < innerArray_.size(); ++j) {
        const TavrelItemPtr& item = innerArray_.at(j);
        if (hasID(item)) dictionary_.insert(item->itemID(), int(j));
    }
}

}  // namespace tavrel
