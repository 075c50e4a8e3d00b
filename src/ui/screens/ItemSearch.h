#pragma once
#include <QString>
#include <memory>

#include "data/records/TavrelIndexedDictionary.h"

namespace tavrel {

class TavrelViewControllerDelegate;

// The two lists behind a search over a screen's items, shared by the paged
// views and the lists: the items a local search runs over (a copy of the
// screen's list taken when the search begins) and the items found.
class ItemSearchLists {
public:
    ItemSearchLists();

    // Both lists become copies of every item the controller shows.
    void copyFrom(TavrelViewControllerDelegate* controller);
    void clearResults() { filtered_->removeAllObjects(); }
    // The results: the items whose value under `titleAttribute` holds `text`
    // (case and accents ignored).
    void filter(const QString& text, const QString& titleAttribute);
    // The screen's position of a result row; -1 for a row with no result.
    int positionOfResult(int row) const;
    int resultCount() const { return filtered_->count(); }
    TavrelItemPtr result(int row) const { return filtered_->objectAtIndex(row); }

    const TavrelIndexedDictionary& filtered() const { return *filtered_; }
    const TavrelIndexedDictionary& content() const { return *content_; }

private:
    std::shared_ptr<TavrelIndexedDictionary> filtered_;
    std::shared_ptr<TavrelIndexedDictionary> content_;
};

}  // namespace tavrel
