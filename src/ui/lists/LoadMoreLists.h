#pragma once
#include <QList>

#include "brain/core/VoiceListeners.h"
#include "ui/lists/ListCells.h"
#include "ui/lists/TavrelTableView.h"

namespace tavrel {

// "grouped_list_with_addCell": the items' numbered titles in a grouped
// table under the header "sectionLabel", and, when the layout has
// "addLabel", a second section with one row that adds an item. An item can
// be deleted (swipe or edit mode) when the screen allows deletion and one
// of the two lowest bits of its flags is set; such items are white, the
// others grey.
class GroupedListWithAddCellView : public TavrelTableView {
    Q_OBJECT
public:
    static const QColor kLockedItemBackground;

    explicit GroupedListWithAddCellView(XmlElement layout, QWidget* parent = nullptr);

    bool hasAddSection() const { return layout_.staticComponentsValues().contains(QStringLiteral("addLabel")); }

    void layoutTavrelItems() override;
    void didDeleteItemAtIndex(int index) override;
    QString getItemNameAtIndex(int index) override;
    void setAllowedToSpeak(bool allowed) override;
    void speakContent() override;
    bool buildContextCommands() override;

    bool getViewAcousticCommands(QVariantMap& commands) override;
    std::optional<QStringList> getCurrentReadableContent() override;
    BrainViewKind brainViewKind() const override { return BrainViewKind::GroupedListWithAddCell; }

    // kit::TableDataSource / TableDelegate
    int numberOfSections(kit::TableView* table) override;
    int numberOfRows(kit::TableView* table, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    bool canEditRow(kit::TableView* table, kit::IndexPath path) override;
    void commitDelete(kit::TableView* table, kit::IndexPath path) override;
    int heightForHeader(kit::TableView*, int) override { return 44; }
    QWidget* viewForHeader(kit::TableView* table, int section) override;
    void didSelectRow(kit::TableView* table, kit::IndexPath path) override;
};

// "four_view_list_with_loadMore": rows of icon, numbered title, info and
// description, one page of the server's list after another: while fewer
// items are loaded than the server holds, the last row loads the next page.
// The coordinator reads the rows aloud one by one and the row being read is
// highlighted; after Load More only the new rows are read, numbered as they
// appear.
class FourViewListWithLoadMore : public TavrelTableView, public TalkingObjectProtocol {
    Q_OBJECT
public:
    explicit FourViewListWithLoadMore(XmlElement layout, QWidget* parent = nullptr);

    int numberOfItems() const { return numberOfItems_; }
    int oldRowsCount() const { return oldRowsCount_; }

    void layoutTavrelItems() override;
    void refresh() override;
    void didDeleteItemAtIndex(int index) override;
    void totalItemsChangedTo(int total) override;
    QString getItemNameAtIndex(int index) override;
    bool respondToVoiceCommand(const QString& command, int index) override;

    bool getViewAcousticCommands(QVariantMap& commands) override;
    std::optional<QStringList> getCurrentReadableContent() override;
    BrainViewKind brainViewKind() const override { return BrainViewKind::LoadMoreList; }
    TalkingObjectProtocol* asTalkingObject() override { return this; }

    // Reading progress. Sentence i is the i-th of the last readable content,
    // which maps it to its row (rows without anything to say have none).
    bool didStartReadingFromBeginning() override;
    bool didStartReadingItemAtIndex(int index) override;
    bool didFinishReadingItemAtIndex(int index) override;
    // The main table's row a sentence reads; -1 for none.
    int rowOfSentence(int index) const { return sentenceRows_.value(index, -1); }

    // kit::TableDataSource / TableDelegate
    int numberOfRows(kit::TableView* table, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    bool canEditRow(kit::TableView* table, kit::IndexPath path) override;
    void commitDelete(kit::TableView* table, kit::IndexPath path) override;
    void didSelectRow(kit::TableView* table, kit::IndexPath path) override;

protected:
    // The sentence of one item ("" when it has nothing to say).
    QString sentenceFor(const TavrelItem* item, const QStringList& components);
    void setRowHighlight(int row, bool on);

    int numberOfItems_ = 0;
    int oldRowsCount_ = 0;
    QList<int> sentenceRows_;
};

}  // namespace tavrel
