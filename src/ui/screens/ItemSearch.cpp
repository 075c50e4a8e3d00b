/*
 * Backs the item search with two lists: copyFrom() snapshots the controller's items, filter()
 * rebuilds the results from that snapshot, and positionOfResult() leads from a result row back to
 * the snapshot.
 */
#include "ui/screens/ItemSearch.h"

#include "ui/screens/LayoutDescription.h"
#include "ui/screens/TavrelBaseView.h"

namespace tavrel {

ItemSearchLists::ItemSearchLists()
    : filtered_(std::make_shared<TavrelIndexedDictionary>()), content_(std::make_shared<TavrelIndexedDictionary>()) {}

void ItemSearchLists::copyFrom(TavrelViewControllerDelegate* controller) {
    auto all = std::make_shared<TavrelIndexedDictionary>();
    const int n = controller ? controller->numberOfItemsToShow() : 0;
    for (int i = 0; i < n; ++i)
        if (TavrelItemPtr item = controller->tavrelItemForIndex(i)) all->addObject(item);
    // Two separate dictionaries over the same items, because filter() empties filtered_ and must
    // still find every item in content_.
    filtered_ = TavrelIndexedDictionary::initWithArray(all->innerArray());
    content_ = TavrelIndexedDictionary::initWithArray(all->innerArray());
}

void ItemSearchLists::filter(const QString& text, const QString& titleAttribute) {
    filtered_->removeAllObjects();
    for (const TavrelItemPtr& item : *content_)
        if (searchTextMatches(item->valueText(titleAttribute), text)) filtered_->addObject(item);
}

// If row 0 of the results holds the fifth item of content_, this gives 4.
int ItemSearchLists::positionOfResult(int row) const {
    TavrelItemPtr item = filtered_->objectAtIndex(row);
    return item ? int(content_->innerArray().indexOf(item)) : -1;
}

}  // namespace tavrel
