/*
 * Shows a screen's items on sideways pages and passes touches, searches and spoken commands on to
 * a controller it does not own. The layout description decides at construction whether there is a
 * search bar, an action menu or a details button; pages come later, through setNumPages,
 * resetPages and storePage. Share and custom entries of the menu go to the coordinator as
 * synthetic voice commands, while the execute methods act on the controller directly. Opening the
 * menu or a local search puts the coordinator into edit mode, and menuHold_ and searchHold_ record
 * that, so that each entry is matched by one release.
 */
#include "ui/screens/TavrelView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

#include "brain/core/DataBridges.h"
#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "ui/screens/ScreenArt.h"
#include "ui/screens/ScreenGeometry.h"
#include "ui/screens/ScreenKit.h"

namespace tavrel {

namespace {
const QString kServer = QStringLiteral("server");
const QString kLocal = QStringLiteral("local");
// This key is treated apart from other actions: it gets a fixed spoken label and opens the details
// menu instead of going to the controller as a custom action.
const QString kViewComments = QStringLiteral("view_comments");
}  // namespace

TavrelView::TavrelView(XmlElement layoutElement, QWidget* parent)
    : QWidget(parent), layout_(LayoutDescription::fromElement(layoutElement)) {
    // The widget is still hidden, so Qt holds back the resize event until it is shown; by then the
    // scroll area that resizeEvent relies on exists.
    setGeometry(0, 0, kWidth, kHeight);

    scrollView_ = new QScrollArea(this);
    scrollView_->setObjectName(QStringLiteral("pagingScrollView"));
    scrollView_->setFrameShape(QFrame::NoFrame);
    // The bars are only hidden: the horizontal one still holds the scroll offset that
    // currentScrollPage reads and scrollToPage sets.
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The container keeps the width updatePagesGeometry gives it, one viewport per page. A
    // resizable widget would be fitted to the viewport instead.
    scrollView_->setWidgetResizable(false);
    scrollView_->setAutoFillBackground(false);
    scrollView_->viewport()->setAutoFillBackground(false);
    pagesContainer_ = new QWidget;
    scrollView_->setWidget(pagesContainer_);
    // The scroll area fills what it holds; the pages show the view's own background.
    pagesContainer_->setAutoFillBackground(false);
    // Dragging with the left mouse button scrolls the pages too, not only a finger on a touch
    // screen.
    QScroller::grabGesture(scrollView_->viewport(), QScroller::LeftMouseButtonGesture);
    connect(scrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollViewDidScroll(); });
    connect(QScroller::scroller(scrollView_->viewport()), &QScroller::stateChanged, this,
            [this](QScroller::State state) {
                // Inactive means that both the drag and the glide after it are over, so subclasses
                // are told once the pages have come to rest.
                if (state == QScroller::Inactive) scrollViewDidEndDecelerating();
            });

    // The search bar comes before the geometry pass, because that pass also places the results
    // list made here.
    if (layout_.hasSearch()) buildSearchBar();
    updatePagesGeometry();

    if (layout_.hasToolbar()) {
        barItem_ = new QAction(QIcon(QPixmap::fromImage(screens::artImage(QStringLiteral("action.png")))),
                               QStringLiteral("Actions"), this);
        connect(barItem_, &QAction::triggered, this, [this] { showActionMenu(); });
    }
    if (!layout_.buildInViewsActions().isEmpty()) {
        buildInViewsBarItem_ = new QAction(layout_.buildInViewsTitle(), this);
        connect(buildInViewsBarItem_, &QAction::triggered, this, [this] { showDetailsMenu(); });
    }
}

// A view destroyed with its menu or search still open gives back its edit mode. The two holds are
// independent, so both releases may run.
TavrelView::~TavrelView() {
    if (searchHold_) TavrelBrain::viewFinishedEditMode(this);
    if (menuHold_) TavrelBrain::viewFinishedEditMode(this);
}

void TavrelView::buildSearchBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    bar->setGeometry(0, 0, kWidth, int(screens::kSearchBarHeight));
    bar->setStyleSheet(QStringLiteral("#searchBar { background: rgb(40, 60, 92); }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    searchField_ = new QLineEdit(bar);
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    searchField_->setAccessibleName(QStringLiteral("Search"));
    searchField_->setClearButtonEnabled(true);
    searchCancel_ = new QPushButton(QStringLiteral("Cancel"), bar);
    searchCancel_->setAccessibleName(QStringLiteral("Cancel search"));
    row->addWidget(searchField_, 1);
    row->addWidget(searchCancel_);
    // textEdited reports the user's changes only. Clearing the field from code, as clearSearch
    // does, therefore starts no search.
    connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The display must open before the text is filtered, since opening it copies the
        // controller's items into the lists the filter works on.
        if (!searchActive_ && layout_.searchScope() == kLocal) beginSearchDisplay();
        searchTextChanged(text);
    });
    connect(searchField_, &QLineEdit::returnPressed, this, [this] { searchButtonClicked(); });
    // The results of a local search, over the pages while the search is up.
    searchResults_ = new QListWidget(this);
    searchResults_->setObjectName(QStringLiteral("searchResults"));
    searchResults_->setAccessibleName(QStringLiteral("Search results"));
    searchResults_->hide();
    connect(searchResults_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectSearchResult(searchResults_->row(item)); });
    connect(searchCancel_, &QPushButton::clicked, this, [this] { searchCancelClicked(); });
}

// Lays out everything that depends on the view's size. Without a search bar, a 320 by 480 view
// with three pages gets a container 960 wide, and page 2 starts at x = 640. With a search bar the
// pages start below it and end 5 pixels above the bottom, while the results list reaches the
// bottom edge.
void TavrelView::updatePagesGeometry() {
    const double top = layout_.hasSearch() ? screens::kSearchBarHeight : 0;
    const double bottomGap = layout_.hasSearch() ? 5 : 0;
    scrollView_->setGeometry(0, int(top), width(), int(height() - top - bottomGap));
    if (searchResults_) searchResults_->setGeometry(0, int(top), width(), int(height() - top));
    // With no pages the container is still one page wide, so it never shrinks to nothing.
    pagesContainer_->resize(std::max(1, numPages_) * scrollView_->width(), scrollView_->height());
    for (auto it = pageViews_.cbegin(); it != pageViews_.cend(); ++it)
        if (QWidget* page = it.value())
            page->setGeometry(it.key() * scrollView_->width(), 0, scrollView_->width(), scrollView_->height());
    // A snap point at every page: (first, interval).
    QScroller::scroller(scrollView_->viewport())->setSnapPositionsX(0, scrollView_->width());
}

void TavrelView::setBackgroundBrush(const QBrush& brush) {
    background_ = brush;
    update();
}

void TavrelView::paintEvent(QPaintEvent*) {
    if (background_.style() == Qt::NoBrush) return;
    QPainter p(this);
    p.fillRect(rect(), background_);
}

void TavrelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The page is read before the widths change, because an offset means a page only at its own
    // width. Offset 640 is page 2 in a view 320 wide, but at 480 wide that page starts at 960.
    const int page = currentScrollPage();
    updatePagesGeometry();
    scrollToPage(page, false);
}

QSizeF TavrelView::pageSize() const { return scrollView_->size(); }

// Changes the count and the container's width only. The page table keeps its old entries until
// resetPages is called, so call that afterwards.
void TavrelView::setNumPages(int pages) {
    numPages_ = pages;
    pagesContainer_->resize(std::max(1, pages) * scrollView_->width(), scrollView_->height());
}

void TavrelView::resetPages() {
    for (QWidget* page : std::as_const(pageViews_))
        if (page) {
            // Deletion waits for the event loop, which lets a page be dropped while it is still
            // handling an event; hiding it takes it off the screen at once.
            page->hide();
            page->deleteLater();
        }
    pageViews_.clear();
    // A null entry marks a page that is in range but not built yet: hasPageEntry is true for it
    // while pageView returns null.
    for (int p = 0; p < numPages_; ++p) pageViews_.insert(p, nullptr);
}

void TavrelView::storePage(int page, QWidget* view) {
    pageViews_.insert(page, view);
    // The container takes ownership of the page. Changing the parent hides a widget, hence the
    // show() at the end.
    view->setParent(pagesContainer_);
    view->setGeometry(page * scrollView_->width(), 0, scrollView_->width(), scrollView_->height());
    view->show();
}

void TavrelView::scrollToPage(int page, bool animated) {
    // A negative page counts as page 0. The jump without animation goes through the scroll bar,
    // which also keeps the offset inside its range.
    const int x = std::max(0, page) * scrollView_->width();
    if (animated && screens::animationsEnabled())
        QScroller::scroller(scrollView_->viewport())->scrollTo(QPointF(x, 0), 300);
    else
        scrollView_->horizontalScrollBar()->setValue(x);
}

int TavrelView::currentScrollPage() const {
    return screens::pageForScrollOffset(scrollView_->horizontalScrollBar()->value(), scrollView_->width());
}

TavrelItemPtr TavrelView::controllerItem(int index) const {
    return controller_ ? controller_->tavrelItemForIndex(index) : nullptr;
}

// ---------------------------------------------------------------- life

void TavrelView::finalizeInit() {}

void TavrelView::layoutTavrelItems() {
    // A server search shows its results in the pages; the results list
    // only needs the new items when a search display is up.
    if (layout_.searchScope() == kServer && searchActive_) search_.copyFrom(controller_);
}

void TavrelView::refresh() {
    if (!controller_) return;
    controller_->resetModel();
    controller_->loadData();
}

void TavrelView::cleanUp() {
    if (controller_) controller_->setSearchQuery(QString(""));
}

void TavrelView::didErrorItemAtIndex(int, const QString&) {
    // A failed item is reported as the end of both the layout and the lazy fetch; the index and
    // the message are not used here.
    TavrelBrain::layoutDidFinished(this);
    TavrelBrain::lazyFetchDidFinished(this);
}

QString TavrelView::getValueForComponentID(const QString& componentID, const TavrelItem* item) {
    // Only attributes beginning with "super." are given the parent item; for others, or without a
    // controller, it is null. The local pointer keeps the parent alive during the lookup.
    TavrelItemPtr parent = layout_.attributeFor(componentID).startsWith(QLatin1String("super.")) && controller_
                               ? controller_->parentItem()
                               : nullptr;
    return layout_.textFor(componentID, item, parent.get());
}

QString TavrelView::getLabelValueForComponentID(const QString& componentID, const TavrelItem* item) {
    TavrelItemPtr parent = layout_.attributeFor(componentID).startsWith(QLatin1String("super.")) && controller_
                               ? controller_->parentItem()
                               : nullptr;
    return layout_.labelValueFor(componentID, item, parent.get(), [this](const QString& id) {
        return controller_ ? controller_->attributeStructureForID(id) : nullptr;
    });
}

void TavrelView::selectItemByIndex(int index) {
    if (controller_) controller_->selectItemAtIndex(index);
}

void TavrelView::didSelectTavrelItemView(TavrelItemView* view) {
    if (controller_ && view) controller_->selectItemAtIndex(view->itemIndex());
}

void TavrelView::setEditing(bool editing, bool) { set_editing(editing); }

// Having a parent is not enough: a view inside a hidden ancestor counts as off the screen.
bool TavrelView::hasSuperview() const { return parentWidget() != nullptr && isVisible(); }

// ---------------------------------------------------------------- voice

bool TavrelView::getViewCommand(QVariantMap& commands) {
    // The two lists run in parallel: the label at a position belongs to the key at the same
    // position. Custom actions are left out here and reported by getViewCustomCommand.
    QStringList labels, keys;
    for (const ToolbarActionPtr& a : toolbarActions())
        if (!a->isCustom()) {
            labels << a->label();
            keys << a->action();
        }
    commands.insert(QStringLiteral("commands"), labels);
    commands.insert(QStringLiteral("commandKeys"), keys);
    commands.insert(QStringLiteral("indexed"), QStringLiteral("false"));
    return true;
}

bool TavrelView::getViewCustomCommand(QVariantMap& commands) {
    QStringList labels, keys;
    for (const ToolbarActionPtr& a : toolbarActions())
        if (a->isCustom()) {
            labels << a->label();
            keys << a->action();
        }
    // The layout's built-in view actions follow the custom ones, in both lists alike.
    for (const ToolbarActionPtr& a : layout_.buildInViewsActions()) {
        labels << (a->action() == kViewComments ? QStringLiteral("View Comments") : a->label());
        keys << a->action();
    }
    commands.insert(QStringLiteral("commands"), labels);
    commands.insert(QStringLiteral("commandKeys"), keys);
    commands.insert(QStringLiteral("indexed"), QStringLiteral("false"));
    return true;
}

std::optional<QString> TavrelView::getCurrentContentDescription() {
    return controller_ ? controller_->getContentDescription() : QString();
}

std::optional<std::shared_ptr<const ViewToolbarAction>> TavrelView::getToolbarActionAssignedToCommand(
    const QString& key) {
    // The first match wins, so a toolbar action hides a built-in one with the same key.
    for (const ToolbarActionPtr& a : toolbarActions())
        if (a->action() == key) return toViewToolbarAction(a.get());
    for (const ToolbarActionPtr& a : layout_.buildInViewsActions())
        if (a->action() == key) return toViewToolbarAction(a.get());
    // An unknown key gives an optional that holds a null pointer, not an empty optional, so
    // callers must test the pointer as well.
    return std::shared_ptr<const ViewToolbarAction>();
}

bool TavrelView::executeShareActionOnSelectedItem() {
    // The index comes from the subclass; the base answers -1. The result is true even when there
    // is no controller to act.
    if (controller_) controller_->shareItemAtIndex(getCurrentShowingItemIndex());
    return true;
}

bool TavrelView::executeDeleteActionOnSelectedItem() {
    if (controller_) controller_->deleteItemAtIndex(getCurrentShowingItemIndex());
    return true;
}

bool TavrelView::executeCustomActionOnSelectedItem(const QString& actionKey, const QString& data) {
    if (actionKey == kViewComments)
        showDetailsMenu();
    else if (controller_)
        controller_->executeCustomAction(actionKey, getCurrentShowingItemIndex(), data);
    return true;
}

bool TavrelView::buildContextCommands() {
    contextCommandsSentences_.clear();
    contextCommands_.clear();
    return true;
}

bool TavrelView::buildCurrentSpeakableContext() {
    currentSpeakableContext_.clear();
    return true;
}

// ---------------------------------------------------------------- toolbar

QList<ToolbarActionPtr> TavrelView::toolbarActions() {
    // The list is made anew on each call, the layout's actions first. A menu choice is looked up
    // by position, so dynamicItemActionList must give the same order when the menu opens and when
    // it closes.
    QList<ToolbarActionPtr> actions = layout_.toolbarActions();
    actions += dynamicItemActionList();
    return actions;
}

bool TavrelView::showActionMenu() {
    // Without a controller or items there is nothing to act on, and a second call while the menu
    // is up must not take a second hold.
    if (!controller_ || controller_->numberOfItemsToShow() < 1) return false;
    if (actionMenu_) return false;
    TavrelBrain::viewEnteredEditMode(this);
    menuHold_ = true;
    QStringList titles;
    for (const ToolbarActionPtr& a : toolbarActions()) titles << a->label();
    actionMenu_ = screens::showActionSheet(this, titles, QStringLiteral("Cancel"),
                                           [this](int index) { actionMenuDismissedWithButtonIndex(index); });
    emit actionMenuShown();
    return true;
}

void TavrelView::actionMenuDismissedWithButtonIndex(int index) {
    actionMenu_ = nullptr;
    // The menu's hold is released before the chosen action runs, so the command it sends does not
    // reach the coordinator while the menu still holds edit mode.
    if (menuHold_) {
        menuHold_ = false;
        TavrelBrain::viewFinishedEditMode(this);
    }
    const QList<ToolbarActionPtr> actions = toolbarActions();
    // Positions match the titles given to the sheet; an index outside the list, such as -1, runs
    // nothing.
    if (index >= 0 && index < actions.size()) performToolbarAction(actions.at(index));
}

void TavrelView::performToolbarAction(const ToolbarActionPtr& action) {
    if (!action) return;
    // The custom flag is tested first, so a custom action whose key is "share" still takes the
    // custom road. Other keys that are not custom do nothing.
    if (action->isCustom())
        performToolBarCustomAction(action->action());
    else if (action->action() == QLatin1String("delete"))
        performToolBarDelete();
    else if (action->action() == QLatin1String("share"))
        performToolBarShare();
}

void TavrelView::performToolBarShare() {
    // A touch takes the same road as the spoken command.
    auto command = VoiceCommand::synthetic(QStringLiteral("share"), QStringLiteral("share"), -1,
                                           VoiceCommandSubTypeViewAction);
    TavrelBrain::respondToStimulus(AcousticStimulus(command, 0));
}

void TavrelView::performToolBarCustomAction(const QString& actionKey) {
    auto command = VoiceCommand::synthetic(actionKey, actionKey, 99, VoiceCommandSubTypeViewAction);
    TavrelBrain::respondToStimulus(AcousticStimulus(command, 0));
}

void TavrelView::showDetailsMenu() {
    if (controller_) controller_->showCommentViewOnItemAtIndex(getCurrentShowingItemIndex());
}

// ---------------------------------------------------------------- search

void TavrelView::beginSearchDisplay() {
    // Does nothing for a server search or a display already open, so the edit mode is entered once
    // per display.
    if (searchActive_ || layout_.searchScope() != kLocal) return;
    searchActive_ = true;
    TavrelBrain::viewEnteredEditMode(this);
    searchHold_ = true;
    search_.clearResults();
    search_.copyFrom(controller_);
}

void TavrelView::endSearchDisplay() {
    if (!searchActive_) return;
    searchActive_ = false;
    if (searchResults_) searchResults_->hide();
    // searchButtonClicked may have released the hold already while the display stayed open; the
    // flag prevents a second release.
    if (searchHold_) {
        searchHold_ = false;
        TavrelBrain::viewFinishedEditMode(this);
    }
}

void TavrelView::searchTextChanged(const QString& text) {
    // Old results go first. Only a local search fills them again here; a server search waits for
    // searchButtonClicked.
    search_.clearResults();
    if (layout_.searchScope() == kLocal) filterContentForSearchText(text);
    showSearchResults();
}

void TavrelView::showSearchResults() {
    if (!searchResults_) return;
    searchResults_->clear();
    const QString titleAttribute = layout_.attributeFor(QStringLiteral("title"));
    // Rows are added in the order of the filtered items, because selectSearchResult uses the row
    // number to find the item.
    for (const TavrelItemPtr& item : search_.filtered()) {
        auto* row = new QListWidgetItem(item->valueText(titleAttribute), searchResults_);
        row->setSizeHint(QSize(width(), 55));
    }
    searchResults_->setVisible(searchActive_);
    searchResults_->raise();
}

void TavrelView::filterContentForSearchText(const QString& text) {
    search_.filter(text, layout_.attributeFor(QStringLiteral("title")));
}

void TavrelView::searchButtonClicked() {
    // Ends the edit mode but not the display: searchActive_ stays set, so local results remain
    // visible and can still be chosen.
    if (searchHold_) {
        searchHold_ = false;
        TavrelBrain::viewFinishedEditMode(this);
    }
    if (searchField_) searchField_->clearFocus();
    if (!layout_.searchScope()) return;
    if (*layout_.searchScope() == kServer) {
        search_.clearResults();
        if (controller_) controller_->didSearch(searchField_ ? searchField_->text() : QString());
    } else if (*layout_.searchScope() == kLocal) {
        if (controller_ && !controller_->isModelHasBeenReset()) TavrelBrain::layoutDidFinished(this);
    }
}

void TavrelView::searchCancelClicked() {
    // Focus is read before anything here can move it, as it picks the way out. A search that is
    // not local, with the field out of focus, reloads the whole list; otherwise the content is
    // spoken and the field only loses its focus.
    const bool hadFocus = searchField_ && searchField_->hasFocus();
    endSearchDisplay();
    if (!hadFocus && layout_.searchScope() != kLocal) {
        // A server list comes back whole: the server reads one space as no filter.
        if (controller_) {
            controller_->resetModel();
            controller_->didSearch(QStringLiteral(" "));
        }
        if (searchField_) {
            searchField_->clear();
            searchField_->clearFocus();
        }
        return;
    }
    speakContent();
    if (searchField_) searchField_->clearFocus();
}

void TavrelView::selectSearchResult(int row) {
    // Turns a row of the results into the item's place in the full list: if the fifth item is the
    // first hit, row 0 gives position 4. A negative position means no such result, and nothing is
    // selected.
    const int position = search_.positionOfResult(row);
    if (position < 0) return;
    if (searchField_) searchField_->clearFocus();
    if (controller_ && position >= 0) controller_->selectItemAtIndex(position);
}

void TavrelView::clearSearch() {
    if (searchField_) {
        searchField_->clear();
        searchField_->clearFocus();
    }
    // Ending the display also hides the results and releases a search hold that is still open.
    endSearchDisplay();
}

}  // namespace tavrel
