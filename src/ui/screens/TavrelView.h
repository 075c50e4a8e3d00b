#pragma once
#include <QAction>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "data/records/TavrelIndexedDictionary.h"
#include "ui/screens/ItemSearch.h"
#include "ui/screens/LayoutDescription.h"
#include "ui/screens/TavrelBaseView.h"
#include "ui/screens/TavrelItemView.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavrel {

// The base of the paged layout views (icon grids, item pagers): it reads the
// layout into its component tables, holds the sideways paging scroll area
// and the table of built pages its subclasses fill, offers a local or server
// search over the screen's items, turns the layout's toolbar into a menu of
// item actions fed into the voice dialogue, and answers the coordinator's
// questions about its commands.
//
// Subclasses (grids here, the item pagers later) provide the item on screen
// (getCurrentShowingItemIndex), item names, delete, and fill pages in
// layoutTavrelItems; the base gives every value lookup.
class TavrelView : public QWidget, public TavrelBaseView, public TavrelItemViewDelegate {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 480;

    explicit TavrelView(XmlElement layout, QWidget* parent = nullptr);
    ~TavrelView() override;

    const LayoutDescription& layout() const { return layout_; }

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
    QString getValueForComponentID(const QString& componentID, const TavrelItem* item) override;
    QString getLabelValueForComponentID(const QString& componentID, const TavrelItem* item) override;
    void selectItemByIndex(int index) override;
    void performToolBarShare() override;
    void performToolBarDelete() override {}
    void performToolBarCustomAction(const QString& actionKey) override;
    void setAllowedToSpeak(bool allowed) override { allowedToSpeak_ = allowed; }
    bool getAllowedToSpeak() const override { return allowedToSpeak_; }
    void speakContent() override {}
    bool supportsEditing() const override { return true; }
    bool isEditing() const override { return editing_; }
    void set_editing(bool editing) { editing_ = editing; }
    void setEditing(bool editing, bool animated) override;
    void clearSearch() override;
    QAction* barItem() override { return barItem_; }
    QAction* buildInViewsBarItem() override { return buildInViewsBarItem_; }

    // The item on screen; the paged base has none of its own (-1).
    int getCurrentShowingItemIndex() override { return -1; }
    QString getItemNameAtIndex(int) override { return {}; }

    // Component lookups.
    bool getMappingProbertyFor(const QString& property, const QString& componentID) const {
        return layout_.mappingProperty(property, componentID);
    }
    QStringList getSpokenComponentes() const { return layout_.spokenComponents(); }

    // TavrelItemViewDelegate
    void didSelectTavrelItemView(TavrelItemView* view) override;

    // BrainViewProtocol
    bool getViewCommand(QVariantMap& commands) override;
    bool getViewCustomCommand(QVariantMap& commands) override;
    std::optional<QString> getCurrentContentDescription() override;
    std::optional<std::shared_ptr<const ViewToolbarAction>> getToolbarActionAssignedToCommand(
        const QString& key) override;
    bool executeShareActionOnSelectedItem() override;
    bool executeDeleteActionOnSelectedItem() override;
    bool executeCustomActionOnSelectedItem(const QString& actionKey, const QString& data) override;
    bool respondToVoiceCommand(const QString&, int) override { return true; }
    bool buildContextCommands() override;
    bool buildCurrentSpeakableContext() override;
    bool hasSuperview() const override;

    // Toolbar menu.
    // The actions the menu offers now: the layout's, then the view's own
    // item actions (dynamicItemActionList); empty when there are none.
    QList<ToolbarActionPtr> toolbarActions();
    virtual QList<ToolbarActionPtr> dynamicItemActionList() { return {}; }
    // Opens the menu (nothing with an empty list); the chosen entry runs
    // through performToolbarAction. Returns whether it opened.
    bool showActionMenu();
    void actionMenuDismissedWithButtonIndex(int index);
    bool isActionMenuShown() const { return actionMenu_ != nullptr; }
    void performToolbarAction(const ToolbarActionPtr& action);
    void showDetailsMenu();

    // Search.
    QLineEdit* searchBar() const { return searchField_; }
    bool isSearchDisplayActive() const { return searchActive_; }
    // A local search's display: opens with the screen's items copied.
    void beginSearchDisplay();
    void endSearchDisplay();
    // The search text changed (local: filters).
    void searchTextChanged(const QString& text);
    void filterContentForSearchText(const QString& text);
    void searchButtonClicked();
    void searchCancelClicked();
    const TavrelIndexedDictionary& filteredListContent() const { return search_.filtered(); }
    const TavrelIndexedDictionary& listOfContent() const { return search_.content(); }
    QListWidget* searchResultsTable() const { return searchResults_; }
    // Choosing a search result selects its item at the screen's own position.
    void selectSearchResult(int row);

    // Paging.
    int numPages() const { return numPages_; }
    QScrollArea* scrollView() const { return scrollView_; }
    QWidget* pagesContainer() const { return pagesContainer_; }
    // The built page under a page number (null for none yet).
    QWidget* pageView(int page) const { return pageViews_.value(page); }
    bool hasPageEntry(int page) const { return pageViews_.contains(page); }
    int pageEntryCount() const { return int(pageViews_.size()); }

    // The view as the screens see it when the coordinator asks for it.
    static TavrelView* fromBrainView(BrainViewProtocol* view) { return dynamic_cast<TavrelView*>(view); }

signals:
    void actionMenuShown();

public:
    // What the view shows behind its pages (none: the screen behind shows).
    void setBackgroundBrush(const QBrush& brush);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The scroll area's size as pages see it.
    QSizeF pageSize() const;
    void setNumPages(int pages);
    // Forgets every built page; the table gets a null entry per page.
    void resetPages();
    void storePage(int page, QWidget* view);
    virtual void scrollViewDidScroll() {}
    virtual void scrollViewDidEndDecelerating() {}
    void scrollToPage(int page, bool animated);
    int currentScrollPage() const;
    TavrelItemPtr controllerItem(int index) const;
    // Whether the search results (not the pages) are what the user sees.
    bool searchShowsResults() const { return searchActive_; }

    LayoutDescription layout_;
    TavrelViewControllerDelegate* controller_ = nullptr;  // not owned
    int numPages_ = 1;
    QStringList contextCommands_;
    QStringList contextCommandsSentences_;
    QStringList currentSpeakableContext_;

private:
    void buildSearchBar();
    void updatePagesGeometry();
    void showSearchResults();

    QBrush background_;
    QScrollArea* scrollView_ = nullptr;
    QWidget* pagesContainer_ = nullptr;
    QMap<int, QPointer<QWidget>> pageViews_;
    QLineEdit* searchField_ = nullptr;
    QPushButton* searchCancel_ = nullptr;
    QListWidget* searchResults_ = nullptr;
    bool searchActive_ = false;
    bool searchHold_ = false;
    bool editing_ = false;
    bool allowedToSpeak_ = false;
    QAction* barItem_ = nullptr;
    QAction* buildInViewsBarItem_ = nullptr;
    QPointer<QWidget> actionMenu_;
    bool menuHold_ = false;
    ItemSearchLists search_;
};

}  // namespace tavrel
