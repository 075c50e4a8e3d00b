#pragma once
#include <QMap>
#include <optional>

#include "ui/lists/LoadMoreLists.h"

namespace tavrel {

// "two_view_list_with_loadMore": a long list (the user's friends) shown as
// an index of first letters, each with the number of items behind it.
// Choosing a letter opens it: its items are fetched from the screen's list
// and shown as rows under it; choosing an item selects it. By voice, the
// open letter's items are chosen by title and the letters as "." followed
// by the letter.
//
// Items without a title have no first letter: they are counted and listed
// under "Others" with every title that does not begin with a Latin letter.
class TwoViewListWithLoadMore : public FourViewListWithLoadMore {
    Q_OBJECT
public:
    static const QString kOthers;
    static const QColor kLetterBackground;

    explicit TwoViewListWithLoadMore(XmlElement layout, QWidget* parent = nullptr);

    const QStringList& groups() const { return groups_; }
    const QMap<QString, QString>& groupsInfo() const { return groupsInfo_; }
    int selectedGroup() const { return selectedGroup_; }
    // Null before any letter was opened.
    const std::optional<QList<TavrelItemPtr>>& selectedGroupItems() const { return selectedGroupItems_; }
    // The text of a letter row ("B (2 friends)").
    QString letterRowText(const QString& letter) const;

    void filterGroups();
    void layoutTavrelItems() override;
    void didDeleteItemAtIndex(int index) override;
    bool respondToVoiceCommand(const QString& command, int index) override;
    bool getViewAcousticCommands(QVariantMap& commands) override;
    std::optional<QStringList> getCurrentReadableContent() override;
    std::optional<QString> getCurrentContentDescription() override;

    // No highlighting: the letters are read, not rows.
    bool didStartReadingFromBeginning() override { return true; }
    bool didStartReadingItemAtIndex(int) override { return true; }
    bool didFinishReadingItemAtIndex(int) override { return true; }

    int numberOfRows(kit::TableView* table, int section) override;
    int heightForRow(kit::TableView* table, kit::IndexPath path) override;
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    bool canEditRow(kit::TableView*, kit::IndexPath) override { return false; }
    void commitDelete(kit::TableView*, kit::IndexPath) override {}
    void didSelectRow(kit::TableView* table, kit::IndexPath path) override;

private:
    int openCount() const { return selectedGroupItems_ ? int(selectedGroupItems_->size()) : 0; }
    void openSelectedGroup();

    int selectedGroup_ = 0;
    std::optional<QList<TavrelItemPtr>> selectedGroupItems_;
    QStringList groups_;
    QMap<QString, QString> groupsInfo_;
};

}  // namespace tavrel
