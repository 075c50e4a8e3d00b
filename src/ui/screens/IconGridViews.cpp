/*
 * Lays out a controller's items as icon tiles on pages that scroll sideways or by the page dots. A
 * layout pass sets the page count, resets the pages and loads those near the start or the current
 * page; scrolling and the dots load further neighbours as needed. A tile's place comes from its
 * slot on the page, while the tile itself remembers the item's index in the list, which is what
 * selection passes to the controller. SpacedGridView closes the gaps of hidden items, whereas
 * FullGridView gives a slot to each list position and also supports reading aloud with a
 * highlight.
 */
#include "ui/screens/IconGridViews.h"

#include <QPainter>
#include <QPointer>

#include "brain/core/TavrelBrain.h"
#include "data/net/ResourceHandler.h"
#include "ui/screens/ScreenArt.h"
#include "ui/kit/Paging.h"

namespace tavrel {

namespace {
const QString kTitle = QStringLiteral("title");
const QString kIcon = QStringLiteral("icon");

// Requests a tile's icon, which may arrive after a new layout has deleted the tile; the QPointer
// is null then and the image is dropped. An empty path sends no request.
void fetchIcon(TavrelIconLabelView* tile, const QString& path) {
    if (path.isEmpty()) return;
    QPointer<TavrelIconLabelView> guard(tile);
    ResourceComponent component;
    component.setImage = [guard](const QImage& image) {
        if (guard) guard->setIcon(image);
    };
    ResourceHandler::fetchResourceByPath(path, QStringLiteral("image"), component);
}
}  // namespace

SpacedGridView::SpacedGridView(XmlElement layout, QWidget* parent)
    : SpacedGridView(layout, screens::kSpacedGridMetrics, parent) {}

SpacedGridView::SpacedGridView(XmlElement layout, const screens::GridMetrics& metrics, QWidget* parent)
    : TavrelView(layout, parent), metrics_(metrics) {
    pageControl_ = new kit::PageControl(this);
    pageControl_->setAccessibleName(QStringLiteral("Page indicator"));
    pageControl_->setDotColors(QColor(255, 255, 255), QColor(255, 255, 255, 90));
    pageControl_->setHidesForSinglePage(true);
    const QRectF f = screens::gridPageControlFrame(QRectF(0, 0, width(), height()));
    pageControl_->setGeometry(f.toRect());
    // A tap on the dots goes through changePage, which loads the target page before scrolling to
    // it.
    connect(pageControl_, &kit::PageControl::pageRequested, this, [this](int page) { changePage(page); });
}

void SpacedGridView::resizeEvent(QResizeEvent* event) {
    TavrelView::resizeEvent(event);
    pageControl_->setGeometry(screens::gridPageControlFrame(QRectF(0, 0, width(), height())).toRect());
    // Pages are sibling widgets that may be stacked later, so the dots are lifted above them
    // again.
    pageControl_->raise();
    // Tiles follow the grid's size.
    for (int p = 0; p < pageEntryCount(); ++p) {
        // Tiles are created slot by slot, so their order in the list serves as the slot number. A
        // page that is not loaded yields an empty list and is skipped.
        const QList<TavrelIconLabelView*> tiles = tilesOnPage(p);
        for (int k = 0; k < tiles.size(); ++k) {
            const QRectF r = getFrameForIndex(k);
            tiles[k]->setGeometry(r.toRect());
        }
    }
}

// Computes the frame of a slot, counted from 0 on its own page, from the grid's current size;
// hence the new geometry in resizeEvent. Room for the search bar plus 5 is passed on when the
// layout has a search and the rows, columns and x margin equal those of the spaced grid.
QRectF SpacedGridView::getFrameForIndex(int slot) const {
    double reduction = 0;
    if (layout_.hasSearch() && metrics_.rows == screens::kSpacedGridMetrics.rows &&
        metrics_.columns == screens::kSpacedGridMetrics.columns && metrics_.xMargin == screens::kSpacedGridMetrics.xMargin)
        reduction = screens::kSearchBarHeight + 5;
    return screens::gridTileFrame(metrics_, QSizeF(size()), slot, reduction);
}

int SpacedGridView::pageControlPages() const { return pageControl_->numberOfPages(); }

// Collects the tiles from the page widget's children, in child order. An unloaded page gives an
// empty list, so callers need no check of their own.
QList<TavrelIconLabelView*> SpacedGridView::tilesOnPage(int page) const {
    QList<TavrelIconLabelView*> tiles;
    if (QWidget* v = pageView(page))
        for (QObject* child : v->children())
            if (auto* tile = qobject_cast<TavrelIconLabelView*>(child)) tiles.append(tile);
    return tiles;
}

// The page count has to be set first, because the page control reads numPages_. Callers load the
// pages they need right afterwards.
void SpacedGridView::rebuildPages(int items) {
    setNumPages(screens::gridPageCount(items, metrics_));
    pageControl_->setNumberOfPages(numPages_);
    resetPages();
}

void SpacedGridView::layoutTavrelItems() {
    TavrelView::layoutTavrelItems();
    // This count has to agree with the items initView does not skip as hidden; otherwise the last
    // page would be missing or empty.
    rebuildPages(controller_ ? controller_->numberOfEnabledItemsToShow() : 0);
    loadScrollViewWithPage(0);
    // With a single page this does nothing, since loadScrollViewWithPage ignores numbers out of
    // range.
    loadScrollViewWithPage(1);
    if (notifyOnLayout_ && controller_ && !controller_->isModelHasBeenReset()) TavrelBrain::layoutDidFinished(this);
}

// One changed item lays out the whole grid again, because hiding or showing it moves the tiles
// after it. The flag keeps this pass from being announced as a finished layout.
void SpacedGridView::didChangeItemAtIndex(int) {
    notifyOnLayout_ = false;
    layoutTavrelItems();
    notifyOnLayout_ = true;
}

// Builds a page the first time it is needed and leaves an existing one alone. Numbers out of range
// are ignored, so callers can ask for page - 1 and page + 1 without checking.
void SpacedGridView::loadScrollViewWithPage(int page) {
    if (page < 0 || page >= numPages_) return;
    QWidget* view = pageView(page);
    if (!view) {
        view = new QWidget;
        view->setObjectName(QStringLiteral("gridPage%1").arg(page));
        view->resize(pageSize().toSize());
        storePage(page, view);
        // Virtual: the full grid fills its pages by its own rule.
        initView(view, page);
    }
}

TavrelIconLabelView* SpacedGridView::makeTile(QWidget* page, int slot, int itemIndex, const TavrelItemPtr& item,
                                              const QString& iconPath) {
    auto* tile = new TavrelIconLabelView(getFrameForIndex(slot), page);
    // The index in the controller's list, not the slot; selectItemByIndex hands it back to the
    // controller.
    tile->setItemIndex(itemIndex);
    tile->setLabelText(getValueForComponentID(kTitle, item.get()));
    tile->setDelegate(this);
    tile->show();
    // Requested last, so the tile is complete even if the image is delivered during the call.
    fetchIcon(tile, iconPath);
    return tile;
}

// Fills a page by counting visible items from the start of the list. If a page held 9 and item 2
// were hidden, page 1 would skip the visible ranks 0 to 8 and put item 10 in slot 0.
void SpacedGridView::initView(QWidget* page, int pageNumber) {
    if (!controller_) return;
    const int per = metrics_.perPage();
    const int first = per * pageNumber;
    const int n = controller_->numberOfItemsToShow();
    int rank = 0;
    int slot = 0;
    for (int i = 0; i < n && slot < per; ++i) {
        TavrelItemPtr item = controller_->tavrelItemForIndex(i);
        if (!item || item->hidden()) continue;
        // The rank goes up after the hidden check, so hidden items use up neither a rank nor a
        // slot.
        if (rank++ < first) continue;
        // The icon comes from the attribute "iconName" itself, whatever the layout maps.
        makeTile(page, slot++, i, item, item->valueText(QStringLiteral("iconName")));
    }
}

void SpacedGridView::changePage(int page) {
    if (page < 0 || page >= numPages_) return;
    currentPage_ = page;
    // The target and its neighbours are loaded before the animated scroll starts, so it does not
    // run over blank pages.
    loadScrollViewWithPage(page - 1);
    loadScrollViewWithPage(page);
    loadScrollViewWithPage(page + 1);
    scrollToPage(page, true);
    // Tells scrollViewDidScroll that the pages are loaded; scrollViewDidEndDecelerating clears it.
    pageControlUsed_ = true;
}

// Runs repeatedly during a scroll. Page number and dots follow each time, but the pages around the
// current one are loaded once, until the end of the scroll clears the flag.
void SpacedGridView::scrollViewDidScroll() {
    const int page = currentScrollPage();
    currentPage_ = page;
    pageControl_->setCurrentPage(page);
    if (!pageControlUsed_) {
        loadScrollViewWithPage(page - 1);
        loadScrollViewWithPage(page);
        loadScrollViewWithPage(page + 1);
        pageControlUsed_ = true;
    }
}

void SpacedGridView::scrollViewDidEndDecelerating() {
    pageControlUsed_ = false;
    speakContent();
}

void SpacedGridView::setEditing(bool editing, bool animated) {
    if (editing == isEditing()) return;
    // The base class is told first; the early return above relies on isEditing() giving the new
    // state next time.
    TavrelView::setEditing(editing, animated);
    for (int k = 0; k < pageEntryCount(); ++k) animateEditing(k, editing);
}

void SpacedGridView::animateEditing(int page, bool editing) {
    for (TavrelIconLabelView* tile : tilesOnPage(page)) tile->setEditing(editing, true);
}

// Offers the titles of the tiles on the current page, or those of the filtered list while a search
// is active, so respondToVoiceCommand reads its index against the same source.
bool SpacedGridView::getViewAcousticCommands(QVariantMap& commands) {
    QStringList names;
    if (!isSearchDisplayActive()) {
        for (TavrelIconLabelView* tile : tilesOnPage(currentPage_))
            if (!tile->labelText().isEmpty()) names << tile->labelText();
    } else {
        const QString titleAttribute = layout_.attributeFor(kTitle);
        for (const TavrelItemPtr& item : filteredListContent()) {
            const QString t = item->valueText(titleAttribute);
            if (!t.isNull()) names << t;
        }
    }
    commands.insert(QStringLiteral("commands"), names);
    commands.insert(QStringLiteral("indexed"), QStringLiteral("true"));
    commands.insert(QStringLiteral("resultType"), QStringLiteral("selection"));
    return true;
}

bool SpacedGridView::respondToVoiceCommand(const QString&, int index) {
    // A negative index selects nothing, yet the command still counts as handled.
    if (index < 0) return true;
    if (isSearchDisplayActive()) {
        if (controller_) controller_->selectItem(filteredListContent().objectAtIndex(index));
    } else {
        selectItemByIndex(index);
    }
    return true;
}

void SpacedGridView::selectItemByIndex(int index) {
    // The index counts tiles of the page on screen, not items of the list.
    const QList<TavrelIconLabelView*> tiles = tilesOnPage(currentPage_);
    if (index < 0 || index >= tiles.size() || !controller_) return;
    // The tile's stored index leads from the place on the page to the item in the list, also when
    // hidden items lie between.
    controller_->selectItemAtIndex(tiles.at(index)->itemIndex());
}

QString SpacedGridView::getItemNameAtIndex(int index) {
    // Positions count whole pages: if a page held 9, index 4 on page 2 would ask for 2 * 9 + 4 =
    // 22. No item there gives a null string.
    TavrelItemPtr item = controllerItem(currentPage_ * metrics_.perPage() + index);
    return item ? getValueForComponentID(kTitle, item.get()) : QString();
}

// ---------------------------------------------------------------- full grid

const QColor FullGridView::kReadingHighlight = QColor::fromRgbF(0.81, 0.86, 0.93, 0.3);

FullGridView::FullGridView(XmlElement layout, QWidget* parent)
    : SpacedGridView(layout, screens::kFullGridMetrics, parent) {
    setBackgroundBrush(QBrush(screens::artImage(QStringLiteral("B.G--horo.png"))));
}

void FullGridView::paintEvent(QPaintEvent* event) { TavrelView::paintEvent(event); }

void FullGridView::layoutTavrelItems() {
    // Goes past SpacedGridView's version, which would count enabled items, load pages 0 and 1 and
    // send its own notice.
    TavrelView::layoutTavrelItems();
    // Read before the rebuild, so the page to load again does not depend on what the reset does to
    // currentPage_.
    const int c = currentPage_;
    rebuildPages(controller_ ? controller_->numberOfItemsToShow() : 0);
    // The page on screen is built again, not only the first two.
    if (c > 0) {
        loadScrollViewWithPage(c);
        loadScrollViewWithPage(c + 1);
    } else {
        loadScrollViewWithPage(0);
        loadScrollViewWithPage(1);
    }
    if (controller_ && !controller_->isModelHasBeenReset()) {
        TavrelBrain::layoutDidFinished(this);
        TavrelBrain::lazyFetchDidFinished(this);
    }
}

// Unlike the spaced grid, a changed item here is announced like any other layout.
void FullGridView::didChangeItemAtIndex(int) { layoutTavrelItems(); }

// Slot and list position run in step, so hidden items are not skipped and a null item leaves its
// slot empty. If a page held 9 and the list 20, page 2 would get positions 18 and 19.
void FullGridView::initView(QWidget* page, int pageNumber) {
    if (!controller_) return;
    const int per = metrics_.perPage();
    const int n = controller_->numberOfItemsToShow();
    for (int i = 0; i < per && per * pageNumber + i < n; ++i) {
        const int position = per * pageNumber + i;
        TavrelItemPtr item = controller_->tavrelItemForIndex(position);
        if (!item) continue;
        // Here the icon follows the layout's mapping for "icon", not the fixed attribute the
        // spaced grid reads.
        makeTile(page, i, position, item, getValueForComponentID(kIcon, item.get()));
    }
}

std::optional<QStringList> FullGridView::getCurrentReadableContent() {
    QStringList sentences;
    if (isSearchDisplayActive()) {
        const QString titleAttribute = layout_.attributeFor(kTitle);
        int i = 0;
        for (const TavrelItemPtr& item : filteredListContent()) {
            const QString t = item->valueText(titleAttribute);
            if (!t.isEmpty()) sentences << QStringLiteral("%1. %2.").arg(i + 1).arg(t);
            // Counted even when the title is empty, so the spoken number stays the place in the
            // list: with an empty second title, "1." is followed by "3.".
            ++i;
        }
    } else {
        const QList<TavrelIconLabelView*> tiles = tilesOnPage(currentPage_);
        for (int i = 0; i < tiles.size(); ++i)
            if (!tiles[i]->labelText().isEmpty())
                sentences << QStringLiteral("%1. %2.").arg(i + 1).arg(tiles[i]->labelText());
    }
    return sentences;
}

// Clears the highlight from all tiles of the current page; both ways of selecting an item also
// call it, so no highlight is left behind.
bool FullGridView::didStartReadingFromBeginning() {
    for (TavrelIconLabelView* tile : tilesOnPage(currentPage_)) tile->setBackgroundColor(Qt::transparent);
    return true;
}

bool FullGridView::didStartReadingItemAtIndex(int index) {
    const QList<TavrelIconLabelView*> tiles = tilesOnPage(currentPage_);
    // An index beyond the tiles of the current page changes nothing, and the answer is still true.
    if (index >= 0 && index < tiles.size()) tiles[index]->setBackgroundColor(kReadingHighlight);
    return true;
}

bool FullGridView::didFinishReadingItemAtIndex(int index) {
    const QList<TavrelIconLabelView*> tiles = tilesOnPage(currentPage_);
    if (index >= 0 && index < tiles.size()) tiles[index]->setBackgroundColor(Qt::transparent);
    return true;
}

void FullGridView::selectItemByIndex(int index) {
    didStartReadingFromBeginning();
    SpacedGridView::selectItemByIndex(index);
}

// A tap on a tile arrives here rather than in selectItemByIndex, so the highlight has to be
// cleared in both.
void FullGridView::didSelectTavrelItemView(TavrelItemView* view) {
    didStartReadingFromBeginning();
    SpacedGridView::didSelectTavrelItemView(view);
}

}  // namespace tavrel
