#pragma once
#include <QStringList>
#include <QWidget>

#include "ui/kit/SearchBar.h"
#include "ui/kit/TableView.h"
#include "ui/screens/ItemSearch.h"
#include "ui/screens/LayoutDescription.h"
#include "ui/screens/TavrelBaseView.h"

namespace tavrel {

// The base of the list layouts: a table that reads the same layout element
// as the paged views (component tables, "searchScope"; no toolbar, no
// built-in views), with the search bar as the table's header, and the
// behaviour every list shares toward its screen controller and the
// coordinator. Subclasses supply the rows, cells, selection, reading and
// commands (the kit's table data source and delegate operations, and
// getItemNameAtIndex).
//
// Search: "server" asks the controller for a new list when the search key is
// pressed (Cancel asks for the whole list again); "local" filters a copy of
// the screen's items as the user types, in a results table over the list.
// Rows of the results table stand for search results: subclasses tell the
// two tables apart with isResultsTable() and turn a result row into the
// screen's position with getFilterdTavrelItemIndex().
class TavrelTableView : public QWidget,
                        public TavrelBaseView,
                        public kit::TableDataSource,
                        public kit::TableDelegate {
    Q_OBJECT
public:
    TavrelTableView(XmlElement layout, kit::TableView::Style style, const QRect& frame, QWidget* parent = nullptr);
    ~TavrelTableView() override;

    const LayoutDescription& layout() const { return layout_; }
    kit::TableView* table() const { return table_; }
    // Present for a local search once the view is finalised.
    kit::TableView* resultsTable() const { return resultsTable_; }
    kit::SearchBar* searchBar() const { return searchBar_; }
    // The layout's "searchScope" (null without search).
    QString searchType() const { return layout_.searchScope().value_or(QString()); }
    bool isResultsTable(const kit::TableView* t) const { return t && t == resultsTable_; }
    bool isSearchDisplayActive() const { return searchDisplayActive_; }
    const ItemSearchLists& searchLists() const { return search_; }

    // TavrelSecondaryView / TavrelBaseView
    QWidget* widget() override { return this; }
    TavrelViewControllerDelegate* tavrelController() const override { return controller_; }
    void setTavrelController(TavrelViewControllerDelegate* controller) override { controller_ = controller; }
    void finalizeInit() override;
    void layoutTavrelItems() override;
    void refresh() override;
    void cleanUp() override;
    void didChangeItemAtIndex(int) override {}
    void didDeleteItemAtIndex(int) override {}
    void didErrorItemAtIndex(int index, const QString& message) override;
    void didCancelItemRequestAtIndex(int) override {}
    void totalItemsChangedTo(int) override {}
    int getCurrentShowingItemIndex() override { return -1; }
    QString getValueForComponentID(const QString& componentID, const TavrelItem* item) override;
    QString getLabelValueForComponentID(const QString& componentID, const TavrelItem* item) override;
    void selectItemByIndex(int index) override;
    // Lists have no toolbar of their own: nothing calls these.
    void performToolBarShare() override {}
    void performToolBarDelete() override {}
    void performToolBarCustomAction(const QString&) override {}
    void setAllowedToSpeak(bool allowed) override { allowedToSpeak_ = allowed; }
    bool getAllowedToSpeak() const override { return allowedToSpeak_; }
    void speakContent() override {}
    bool supportsEditing() const override { return true; }
    bool isEditing() const override { return table_->isEditing(); }
    void setEditing(bool editing, bool animated) override { table_->setEditing(editing, animated); }
    void clearSearch() override;

    bool getMappingProbertyFor(const QString& property, const QString& componentID) const {
        return layout_.mappingProperty(property, componentID);
    }
    QStringList getSpokenComponentes() const { return layout_.spokenComponents(); }
    // The screen's position of a search result row (-1 for none); the
    // search bar gives up the keyboard.
    int getFilterdTavrelItemIndex(int row);

    // BrainViewProtocol
    bool respondToVoiceCommand(const QString& command, int index) override;
    std::optional<QString> getCurrentContentDescription() override;
    bool buildContextCommands() override;
    bool buildCurrentSpeakableContext() override;
    bool hasSuperview() const override;

    // Search, as the bar reports it (public for tests and the bar's wiring).
    bool searchBarShouldBeginEditing();
    void searchBarTextDidEndEditing();
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();
    void searchDisplayWillBeginSearch();
    void searchDisplayWillEndSearch();
    bool searchDisplayShouldReloadForSearchString(const QString& text);

    QStringList contextCommands() const { return contextCommands_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    TavrelItemPtr controllerItem(int index) const;
    int controllerCount() const { return controller_ ? controller_->numberOfItemsToShow() : 0; }
    // The item a row of either table shows (a search result in the results table).
    TavrelItemPtr itemForRow(const kit::TableView* t, int row) const;
    QString titleOf(const TavrelItem* item) { return getValueForComponentID(QStringLiteral("title"), item); }
    void reloadTables();

    LayoutDescription layout_;
    TavrelViewControllerDelegate* controller_ = nullptr;  // not owned
    kit::TableView* table_ = nullptr;
    kit::TableView* resultsTable_ = nullptr;
    kit::SearchBar* searchBar_ = nullptr;
    ItemSearchLists search_;
    QStringList contextCommands_;
    QStringList contextCommandsSentences_;
    QStringList currentSpeakableContext_;

private:
    void releaseHold(bool& hold);
    void placeResultsTable();

    bool allowedToSpeak_ = false;
    bool searchDisplayActive_ = false;
    bool typingHold_ = false;   // a server search's hold while the bar has the keyboard
    bool displayHold_ = false;  // a local search's hold while its display is up
};

}  // namespace tavrel
