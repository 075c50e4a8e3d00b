/*
 * Shared base of the list views: it owns the main table and, when the layout asks for search, a
 * search bar in the table's header. A local search filters a copy of the controller's items and
 * shows the matches in a second table laid over the first; a server search resets the model and
 * asks the controller for a new list. While the user searches, the view holds the brain in edit
 * mode through typingHold_ or displayHold_, and each hold taken must be given back once.
 * finalizeInit has to run before a local search can open.
 */
#include "ui/lists/TavrelTableView.h"

#include <QLineEdit>
#include <QResizeEvent>
#include <QTimer>

#include "brain/core/TavrelBrain.h"

namespace tavrel {

namespace {
const QString kServer = QStringLiteral("server");
const QString kLocal = QStringLiteral("local");
constexpr int kSearchBarHeight = 44;
}  // namespace

TavrelTableView::TavrelTableView(XmlElement layoutElement, kit::TableView::Style style, const QRect& frame,
                                 QWidget* parent)
    : QWidget(parent), layout_(LayoutDescription::fromElement(layoutElement)) {
    setGeometry(frame);
    table_ = new kit::TableView(style, this);
    table_->setObjectName(QStringLiteral("listTable"));
    table_->setGeometry(rect());
    if (layout_.hasSearch()) {
        searchBar_ = new kit::SearchBar;
        searchBar_->setObjectName(QStringLiteral("searchBar"));
        searchBar_->setPlaceholder(QStringLiteral("Search"));
        searchBar_->field()->setAccessibleName(QStringLiteral("Search"));
        searchBar_->setShowsCancelButton(true);
        searchBar_->resize(width(), kSearchBarHeight);
        table_->setTableHeaderView(searchBar_);
        connect(searchBar_, &kit::SearchBar::editingBegan, this, [this] {
            // Both kinds of search pass through here; only a local one opens the results display
            // as well.
            searchBarShouldBeginEditing();
            if (searchType() == kLocal) searchDisplayWillBeginSearch();
        });
        connect(searchBar_, &kit::SearchBar::editingEnded, this, [this] { searchBarTextDidEndEditing(); });
        connect(searchBar_, &kit::SearchBar::textChanged, this, [this](const QString& text) {
            // Text can change without editing having begun, so the search is opened here too
            // before the filter runs.
            if (searchType() == kLocal && !searchDisplayActive_) searchDisplayWillBeginSearch();
            searchDisplayShouldReloadForSearchString(text);
        });
        connect(searchBar_, &kit::SearchBar::searchButtonClicked, this, [this] { searchBarSearchButtonClicked(); });
        connect(searchBar_, &kit::SearchBar::cancelButtonClicked, this, [this] { searchBarCancelButtonClicked(); });
    }
    table_->setDataSource(this);
    table_->setDelegate(this);
}

TavrelTableView::~TavrelTableView() {
    // Gives back holds still open, so the brain is not left in edit mode by a view that is gone.
    releaseHold(typingHold_);
    releaseHold(displayHold_);
    // The tables ask their source while they go: they go first.
    delete resultsTable_;
    resultsTable_ = nullptr;
    delete table_;
    table_ = nullptr;
}

void TavrelTableView::releaseHold(bool& hold) {
    if (!hold) return;
    // Cleared before the call, so a nested release returns at once and the hold is given back a
    // single time.
    hold = false;
    TavrelBrain::viewFinishedEditMode(this);
}

void TavrelTableView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    table_->setGeometry(rect());
    if (searchBar_) searchBar_->resize(width(), kSearchBarHeight);
    placeResultsTable();
}

void TavrelTableView::placeResultsTable() {
    // Starts below the search bar so that typing can go on. A view 30 high gives 30 - 44 = -14,
    // which is cut to 0.
    if (resultsTable_) resultsTable_->setGeometry(0, kSearchBarHeight, width(), std::max(0, height() - kSearchBarHeight));
}

TavrelItemPtr TavrelTableView::controllerItem(int index) const {
    return controller_ ? controller_->tavrelItemForIndex(index) : nullptr;
}

TavrelItemPtr TavrelTableView::itemForRow(const kit::TableView* t, int row) const {
    return isResultsTable(t) ? search_.result(row) : controllerItem(row);
}

void TavrelTableView::reloadTables() {
    table_->reloadData();
    if (resultsTable_ && searchDisplayActive_) resultsTable_->reloadData();
}

// ---------------------------------------------------------------- life

void TavrelTableView::finalizeInit() {
    // Only a local search needs the second table, and a repeated call keeps the one already made.
    if (searchType() != kLocal || resultsTable_) return;
    resultsTable_ = new kit::TableView(table_->style(), this);
    resultsTable_->setObjectName(QStringLiteral("searchResults"));
    resultsTable_->setAccessibleName(QStringLiteral("Search results"));
    // A derived constructor may set the row height, such as 55 in FourViewListWithLoadMore, and
    // must have done so before this copy.
    resultsTable_->setRowHeight(table_->rowHeight());
    resultsTable_->setDataSource(this);
    resultsTable_->setDelegate(this);
    resultsTable_->hide();
    placeResultsTable();
}

void TavrelTableView::layoutTavrelItems() {
    // A search survives the screen being laid out again.
    const QString query = controller_ ? controller_->getSearchQuery() : QString();
    if (searchBar_ && !query.isEmpty()) searchBar_->setText(query);
    if (searchType() == kServer && resultsTable_) search_.copyFrom(controller_);
}

void TavrelTableView::refresh() {
    if (!controller_) return;
    controller_->resetModel();
    // The query goes in between the reset and the load, so refreshing during a search keeps what
    // was typed.
    controller_->setSearchQuery(searchBar_ ? searchBar_->text() : QString());
    controller_->loadData();
}

void TavrelTableView::cleanUp() {
    // Otherwise layoutTavrelItems would put the old query back into the search bar.
    if (controller_) controller_->setSearchQuery(QString(""));
}

void TavrelTableView::didErrorItemAtIndex(int, const QString&) {
    // A failed item is reported as finished too, so that the brain hears of an end in this case as
    // well.
    TavrelBrain::layoutDidFinished(this);
    TavrelBrain::lazyFetchDidFinished(this);
}

QString TavrelTableView::getValueForComponentID(const QString& componentID, const TavrelItem* item) {
    // Lists show the items' own values: no "super." lookup in the parent.
    return layout_.textFor(componentID, item, nullptr);
}

QString TavrelTableView::getLabelValueForComponentID(const QString& componentID, const TavrelItem* item) {
    return layout_.labelValueFor(componentID, item, nullptr, [this](const QString& id) {
        return controller_ ? controller_->attributeStructureForID(id) : nullptr;
    });
}

void TavrelTableView::selectItemByIndex(int index) {
    if (controller_) controller_->selectItemAtIndex(index);
}

// Gives the place in the full list of a row of the results, and puts the keyboard away on the way.
// Callers treat a negative value as no item.
int TavrelTableView::getFilterdTavrelItemIndex(int row) {
    if (searchBar_) searchBar_->resignFirstResponder();
    return search_.positionOfResult(row);
}

void TavrelTableView::clearSearch() {
    if (searchBar_) {
        // The text goes before the search ends: a change of text arriving later would open a local
        // search again.
        searchBar_->setText(QString());
        searchBar_->resignFirstResponder();
    }
    searchDisplayWillEndSearch();
}

bool TavrelTableView::hasSuperview() const { return parentWidget() != nullptr && isVisible(); }

// ---------------------------------------------------------------- voice

bool TavrelTableView::respondToVoiceCommand(const QString&, int index) {
    // A command without an index is taken as handled, and so is an index whose item has no name;
    // neither chooses anything.
    if (index < 0) return true;
    table_->setEditing(false, false);
    if (!getItemNameAtIndex(index).isNull()) selectItemByIndex(index);
    return true;
}

std::optional<QString> TavrelTableView::getCurrentContentDescription() {
    // Without a controller the result is a null string, not an empty optional.
    return controller_ ? controller_->getContentDescription() : QString();
}

bool TavrelTableView::buildContextCommands() {
    contextCommandsSentences_.clear();
    contextCommands_.clear();
    return true;
}

bool TavrelTableView::buildCurrentSpeakableContext() {
    currentSpeakableContext_.clear();
    return true;
}

// ---------------------------------------------------------------- search

bool TavrelTableView::searchBarShouldBeginEditing() {
    // A local search takes its hold in searchDisplayWillBeginSearch instead. The flag keeps
    // repeated focus from taking a second one.
    if (searchType() == kServer && !typingHold_) {
        typingHold_ = true;
        TavrelBrain::viewEnteredEditMode(this);
    }
    return true;
}

void TavrelTableView::searchBarTextDidEndEditing() {
    releaseHold(typingHold_);
    if (!searchBar_) return;
    searchBar_->field()->clearFocus();
    // Cancel stays on offer after typing ends.
    QPointer<kit::SearchBar> bar = searchBar_;
    // Runs once the present event is done, so it comes after what the bar does itself at the end
    // of typing. The pointer turns null if the bar is deleted first.
    QTimer::singleShot(0, this, [bar] {
        if (bar) bar->setShowsCancelButton(true);
    });
}

void TavrelTableView::searchBarSearchButtonClicked() {
    if (!searchBar_) return;
    if (searchType() == kServer) {
        searchBar_->field()->clearFocus();
        search_.clearResults();
        if (controller_) {
            controller_->resetModel();
            controller_->didSearch(searchBar_->text());
        }
    } else if (searchType() == kLocal) {
        // Local matches are already filtered while typing, so the button has nothing to search and
        // just reports the layout as finished.
        if (controller_ && !controller_->isModelHasBeenReset()) TavrelBrain::layoutDidFinished(this);
    }
}

void TavrelTableView::searchBarCancelButtonClicked() {
    if (!searchBar_) return;
    const bool hadKeyboard = searchBar_->field()->hasFocus();
    // In a server search the first Cancel, with the keyboard up, falls through to the end and only
    // puts the keyboard away; the next one comes here and fetches the whole list.
    if (!hadKeyboard && searchType() != kLocal) {
        // The whole list again.
        if (controller_) {
            controller_->resetModel();
            controller_->didSearch(QString(""));
        }
        searchBar_->setText(QString());
        searchBar_->resignFirstResponder();
        return;
    }
    if (searchDisplayActive_) {
        searchBar_->setText(QString());
        searchBar_->resignFirstResponder();
        searchDisplayWillEndSearch();
        return;
    }
    speakContent();
    searchBar_->resignFirstResponder();
}

void TavrelTableView::searchDisplayWillBeginSearch() {
    if (searchDisplayActive_ || !resultsTable_) return;
    searchDisplayActive_ = true;
    if (!displayHold_) {
        displayHold_ = true;
        TavrelBrain::viewEnteredEditMode(this);
    }
    search_.clearResults();
    // The filter works on the items taken over here. Results are cleared again afterwards, so none
    // stand before the first text is filtered.
    search_.copyFrom(controller_);
    search_.clearResults();
}

void TavrelTableView::searchDisplayWillEndSearch() {
    if (!searchDisplayActive_) return;
    // Falls before the hold is given back, so whoever asks the view for content at that moment
    // gets the full list and not the results.
    searchDisplayActive_ = false;
    if (resultsTable_) resultsTable_->hide();
    releaseHold(displayHold_);
    table_->reloadData();
}

bool TavrelTableView::searchDisplayShouldReloadForSearchString(const QString& text) {
    if (searchType() != kLocal || !searchDisplayActive_) return false;
    // Matching is done on the attribute mapped to the title; the other components are not
    // searched.
    search_.filter(text, layout_.attributeFor(QStringLiteral("title")));
    if (resultsTable_) {
        // The list shows through until something is typed.
        resultsTable_->setVisible(!text.isEmpty());
        resultsTable_->raise();
        resultsTable_->reloadData();
    }
    return true;
}

}  // namespace tavrel
