/*
 * Lets a view be driven without models, requests or navigation. A test puts in the items, the view
 * reads them through the delegate calls, and its selections, searches, loads and resets come back
 * as lists and counters to compare. The remaining actions do nothing, and the remaining questions
 * get fixed or empty answers.
 */
#pragma once
#include <QList>

#include "ui/screens/TavrelBaseView.h"

namespace tavrel::test {

// A screen controller over a plain list of items that records what the
// view asks of it.
class FakeScreenController : public TavrelViewControllerDelegate {
public:
    QList<TavrelItemPtr> items;
    QList<int> selected;
    QList<QString> searches;
    int resets = 0;
    int loads = 0;
    // The answer isModelHasBeenReset() gives, set by the test; resetModel() only raises `resets`
    // and leaves this as it is.
    bool reset = false;
    TavrelItemPtr parent;

    static TavrelItemPtr item(int id, const QString& name, bool hidden = false) {
        auto i = std::make_shared<TavrelItem>();
        i->setItemID(QString::number(id));
        i->setValue(QStringLiteral("name"), name);
        i->setHidden(hidden);
        return i;
    }
    // Replaces what was there. Ids and names count from 1 while positions count from 0, so
    // position 0 holds "Item 1" with id "1".
    void fill(int count) {
        items.clear();
        for (int i = 0; i < count; ++i) items.append(item(i + 1, QStringLiteral("Item %1").arg(i + 1)));
    }

    // A position outside the list gives a null item, as QList::value() does.
    TavrelItemPtr tavrelItemForIndex(int index) override { return items.value(index); }
    void fetchFullTavrelItemForIndex(int) override {}
    AttributePtr attributeStructureForID(const QString&) override { return nullptr; }
    int numberOfItemsToShow() override { return int(items.size()); }
    int numberOfEnabledItemsToShow() override {
        int n = 0;
        for (const auto& i : items) n += i->hidden() ? 0 : 1;
        return n;
    }
    std::shared_ptr<TavrelIndexedDictionary> itemsToShowIndexedBy(const QString&, const QString&) override {
        return nullptr;
    }
    int totalTavrelItems() override { return int(items.size()); }
    TavrelItemPtr parentItem() override { return parent; }
    void loadData() override { ++loads; }
    void loadMore() override {}
    void refresh() override {}
    void resetModel() override { ++resets; }
    bool isModelHasBeenReset() override { return reset; }
    QString getSearchQuery() override { return {}; }
    void setSearchQuery(const QString&) override {}
    void didSearch(const QString& query) override { searches.append(query); }
    // Looked up by pointer, not by id, so an item that is not in the list is noted as -1. Shares
    // its list with selectItemAtIndex().
    void selectItem(const TavrelItemPtr& item) override { selected.append(int(items.indexOf(item))); }
    void selectItemAtIndex(int index) override { selected.append(index); }
    void addItemAtLastIndex() override {}
    void shareItemAtIndex(int) override {}
    void deleteItemAtIndex(int) override {}
    void executeCustomAction(const QString&, int, const QString&) override {}
    bool isDeleteEnabled() override { return false; }
    bool isHelpEnabled() override { return false; }
    QString getContentDescription() override { return QStringLiteral("item"); }
    void updateTitle() override {}
    void showHelp() override {}
    void showCommentViewOnItemAtIndex(int) override {}
};

}  // namespace tavrel::test
