/*
 * Shows a list of items as full-width pages side by side, one item to a page, and keeps scrolling,
 * touch, voice commands and reading aloud in step with the item in front. The shared pager takes
 * counts and items from the controller, builds the front page and its two neighbours when needed,
 * and adds one spare page at the end that asks for more items. The derived pagers choose the page
 * view and fill it in initView; a body still to be fetched is requested there, and a later change
 * notice runs initView again. Layout has to come first, because it sets the page count and the
 * lazy-body flag that page building reads. What is read aloud is taken from the page in current_,
 * so that is set before a reading is announced.
 */
#include "ui/pagers/ItemPagers.h"

#include <QLabel>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>

#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "data/net/ResourceHandler.h"
#include "ui/kit/Kit.h"
#include "ui/screens/LayoutManager.h"
#include "ui/screens/ScreenGeometry.h"

namespace tavrel {

namespace {
// Ids looked up in the layout, which maps each to the item attribute it shows; the items' own
// attribute names never appear here.
const QString kBody = QStringLiteral("body");
const QString kInfo = QStringLiteral("info");
const QString kIcon = QStringLiteral("icon");
const QString kCellBody = QStringLiteral("body_cell_body");
const QString kCellId = QStringLiteral("body_cell_id");

// headerId(0) is "h0"; the loops below run from h0 to h4, which is where the limit of five header
// lines comes from.
QString headerId(int k) { return QStringLiteral("h%1").arg(k); }

// With an animation scale of 0 a move to another page is a jump.
bool animatedMoves() { return kit::animationScale() > 0; }
}  // namespace

// ================================================================ shared

ItemPagerView::ItemPagerView(XmlElement layout, QWidget* parent) : TavrelView(layout, parent) {
    // Holds until layoutTavrelItems has looked at the body attribute; while it is false, initView
    // takes a missing body as final and requests nothing.
    isBodyLazyFetched_ = false;
    noItemsLeft_ = new QLabel(kNoItemsText, this);
    noItemsLeft_->setObjectName(QStringLiteral("noItemsLabel"));
    noItemsLeft_->setAlignment(Qt::AlignCenter);
    noItemsLeft_->setFont(paginationFont(QStringLiteral("Helvetica-Bold"), 18));
    QPalette p = noItemsLeft_->palette();
    p.setColor(QPalette::WindowText, QColor(128, 128, 128));
    noItemsLeft_->setPalette(p);
    noItemsLeft_->setGeometry(rect());
    noItemsLeft_->hide();
    noItemsLeft_->stackUnder(scrollView());
    // A touch goes to the page at once, so a vertical swipe on a body turns
    // its text page; a sideways one still moves between items.
    QScroller* scroller = QScroller::scroller(scrollView()->viewport());
    // The scroller hands out a copy of its properties, so the changed delay has no effect until it
    // is set back.
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    scroller->setScrollerProperties(properties);
    // Only the end of the user's own sideways drag is an end of scroll here;
    // moves the pager makes run that step themselves. A press alone (a tap, a
    // vertical swipe that turns a text page) moved nothing: it does not have
    // the item's header read again.
    connect(QScroller::scroller(scrollView()->viewport()), &QScroller::stateChanged, this,
            [this](QScroller::State state) {
                // Stays set through the glide after the finger lifts, until
                // scrollViewDidEndDecelerating uses it up.
                if (state == QScroller::Dragging) touchScroll_ = true;
            });
}

ItemPagerView::~ItemPagerView() = default;

// Comes from the scroll offset, not from current_, so the two can differ while a move is under
// way. On the spare page after the last item it equals numPages_, which is not a valid item index.
int ItemPagerView::getCurrentPageNumber() const {
    return screens::pageForScrollOffset(scrollView()->horizontalScrollBar()->value(), scrollView()->width());
}

// Adds a spare page while the controller holds back items. With 10 of 25 items shown the content
// is 11 pages wide, and coming to rest on page 10 makes endOfScroll load more; with 25 of 25 there
// is no spare page.
int ItemPagerView::contentPages() const {
    int n = numPages_;
    if (controller_ && controller_->numberOfItemsToShow() < controller_->totalTavrelItems()) n += 1;
    return n;
}

// Keeps room for at least one page, so the container never shrinks to nothing when there are no
// items. At 320 wide, 11 pages give 3520.
void ItemPagerView::recalculateScrollViewContentSize() {
    const QSize page = scrollView()->size();
    pagesContainer()->resize(std::max(1, contentPages()) * page.width(), page.height());
}

// The count goes in first, since both the content width and the touch setup are worked out from
// it.
void ItemPagerView::setPagerNumPages(int pages) {
    setNumPages(pages);
    recalculateScrollViewContentSize();
    numPagesChanged();
}

void ItemPagerView::numPagesChanged() {
    // With no items scrollEnabled_ keeps its former value; only a count above zero decides it. One
    // item releases the drag gesture, two or more grab it.
    if (numPages_ > 0) {
        noItemsLeft_->hide();
        // A single item cannot be swiped.
        scrollEnabled_ = numPages_ != 1;
    } else {
        noItemsLeft_->setGeometry(rect());
        noItemsLeft_->show();
    }
    if (scrollEnabled_)
        QScroller::grabGesture(scrollView()->viewport(), QScroller::LeftMouseButtonGesture);
    else
        QScroller::ungrabGesture(scrollView()->viewport());
}

// An entry in pages_ may hold no view; such a page counts as not built.
QList<int> ItemPagerView::builtPages() const {
    QList<int> out;
    for (auto it = pages_.cbegin(); it != pages_.cend(); ++it)
        if (it.value()) out << it.key();
    return out;
}

// Page 3 of a pager 320 wide starts at x = 960. Changing a widget's parent hides it, so show() has
// to come after setParent().
void ItemPagerView::placePage(int page, TavrelItemView* view) {
    const QSize size = scrollView()->size();
    view->setParent(pagesContainer());
    view->setGeometry(page * size.width(), 0, size.width(), size.height());
    view->show();
}

// Takes the entry out first, so nothing finds the view through pages_ any more. current_ is
// cleared without viewWillDisappear being called. The delegate is cut because the view lives on
// until the event loop deletes it, and in that time it must not report to the pager; deleting late
// also allows a call from within one of the view's own handlers.
void ItemPagerView::removePageView(int page) {
    TavrelItemView* view = pages_.take(page);
    if (!view) return;
    if (view == current_) current_ = nullptr;
    view->hide();
    view->setDelegate(nullptr);
    view->deleteLater();
}

void ItemPagerView::layoutTavrelItems() {
    TavrelView::layoutTavrelItems();
    if (!controller_) return;
    // Before any page is built: loadScrollViewWithPage turns down every index outside numPages_.
    setPagerNumPages(controller_->numberOfItemsToShow());
    // initView reads this flag to choose between showing a missing body as it is and requesting
    // it, so it must be settled before the pages are filled.
    AttributePtr body = controller_->attributeStructureForID(bodyAttribute());
    isBodyLazyFetched_ = body && body->isLazyFetched();
    fetchRequested_.clear();
    current_ = nullptr;  // the old pages go; none of them is shown any more
    // keys() is a separate list, so removePageView can take entries out of the map during the
    // loop.
    for (int p : pages_.keys()) removePageView(p);
    pages_.clear();
    // The scroll offset survives a new layout, so the pages are built around the place the user
    // was at. At page 0 the call for page -1 simply returns.
    const int p = getCurrentPageNumber();
    lastScrollPage_ = p;
    loadScrollViewWithPage(p - 1);
    loadScrollViewWithPage(p);
    loadScrollViewWithPage(p + 1);
    layoutCurrentPage(p);
    if (!controller_->isModelHasBeenReset()) {
        TavrelBrain::layoutDidFinished(this);
        TavrelBrain::lazyFetchDidFinished(this);
    }
}

// Only marks the page as shown. HeaderBodyItemsView replaces this with a full scrollToPage, which
// also runs the end-of-scroll step.
void ItemPagerView::layoutCurrentPage(int page) { setCurrentShowingItemView(pageViewAt(page)); }

// Safe to call for any index and as often as wanted: out of range does nothing, and a page already
// built is neither filled again nor moved while it is visible in the container.
void ItemPagerView::loadScrollViewWithPage(int page) {
    if (page < 0 || page >= numPages_) return;
    TavrelItemView* view = pages_.value(page);
    if (!view) {
        view = makePageView(QRectF(QPointF(0, 0), QSizeF(scrollView()->size())));
        // Entered in the map before it is filled, so code that runs during initView already finds
        // the page under its number.
        pages_.insert(page, view);
        initView(view, page, false);
    }
    view->setItemIndex(page);
    // isVisibleTo asks about the page inside its container, so a pager that is itself hidden does
    // not cause its pages to be placed again.
    if (view->parentWidget() != pagesContainer() || !view->isVisibleTo(pagesContainer())) placePage(page, view);
}

void ItemPagerView::fetchFullItem(int index) {
    // One request per item and layout: an answer without the body would
    // otherwise ask again for ever.
    if (!controller_ || fetchRequested_.contains(index)) return;
    // Marked before the call, so an answer arriving during the call cannot start a second request
    // for the same item.
    fetchRequested_.insert(index);
    controller_->fetchFullTavrelItemForIndex(index);
}

// Returning early for the same view keeps the two appearance calls paired. current_ changes before
// either runs, so code called from them already sees the new page. Null is allowed and means that
// no page is shown.
void ItemPagerView::setCurrentShowingItemView(TavrelItemView* view) {
    if (view == current_) return;
    QPointer<TavrelItemView> old = current_;
    current_ = view;
    if (old) old->viewWillDisappear();
    if (view) view->viewWillAppear();
}

// A negative page moves nothing and only runs the end step. A page at or past numPages_ asks for
// more items if the controller has them: with 10 of 25 shown, scrollToPage(10) calls loadMore. The
// result is kept in asked, so that endOfScroll, which runs straight after and also looks at the
// spare page, does not ask a second time.
void ItemPagerView::scrollToPage(int page) {
    bool asked = false;
    if (page >= 0) {
        if (page < numPages_) {
            loadScrollViewWithPage(page);
            TavrelView::scrollToPage(page, animatedMoves());
            setCurrentShowingItemView(pageViewAt(page));
        } else {
            if (controller_ && controller_->totalTavrelItems() > numPages_) {
                controller_->loadMore();
                asked = true;
            }
            TavrelView::scrollToPage(page, animatedMoves());
        }
    }
    endOfScroll(asked);
}

// Builds the neighbours ahead of the movement, so a page is there before it slides into view. The
// rest runs only when the page in front changes.
void ItemPagerView::scrollViewDidScroll() {
    const int q = getCurrentPageNumber();
    loadScrollViewWithPage(q - 1);
    loadScrollViewWithPage(q);
    loadScrollViewWithPage(q + 1);
    if (q < 0 || q >= numPages_) return;
    TavrelItemView* view = pageViewAt(q);
    // The number alone is not enough: after a deletion or a new layout the same number can stand
    // for another view, which still has to become current.
    if (q == lastScrollPage_ && view == current_) return;
    lastScrollPage_ = q;
    setCurrentShowingItemView(view);
    didSelectTavrelItemView(view);
    if (controller_) controller_->updateTitle();
}

void ItemPagerView::scrollViewDidEndDecelerating() {
    if (!touchScroll_) return;
    // Cleared before the end step, so one drag counts as one end of scroll.
    touchScroll_ = false;
    endOfScroll(false);
}

// On an item it has the header and then the content announced; on the spare page, where q equals
// numPages_, it asks for more items instead. loadMoreAsked tells it that scrollToPage has just
// done so.
void ItemPagerView::endOfScroll(bool loadMoreAsked) {
    const int q = getCurrentPageNumber();
    if (q >= 0 && q < numPages_) {
        TavrelBrain::viewHeaderChanged(this);
        TavrelBrain::lazyFetchDidFinished(this);
    }
    if (!loadMoreAsked && q == numPages_ && controller_ &&
        controller_->numberOfItemsToShow() < controller_->totalTavrelItems())
        controller_->loadMore();
}

bool ItemPagerView::selectedItemIndexChangedTo(int index) {
    if (index == getCurrentPageNumber()) return true;
    loadScrollViewWithPage(index - 1);
    loadScrollViewWithPage(index);
    loadScrollViewWithPage(index + 1);
    // No view means that the index is out of range; nothing moves, but the call still counts as
    // handled. current_ and lastScrollPage_ are set before the jump, so if the jump runs
    // scrollViewDidScroll, that finds both already matching and does not report the selection
    // back.
    if (TavrelItemView* view = pageViewAt(index)) {
        setCurrentShowingItemView(view);
        lastScrollPage_ = index;
        TavrelView::scrollToPage(index, false);
        selectionMovedTo(index);
    }
    return true;
}

void ItemPagerView::selectionMovedTo(int) {
    TavrelBrain::viewHeaderChanged(this);
    TavrelBrain::lazyFetchDidFinished(this);
    if (controller_) controller_->updateTitle();
}

// Forgetting the request lets the item be asked for again. The page goes too, and the next
// loadScrollViewWithPage for this index builds a fresh one.
void ItemPagerView::didCancelItemRequestAtIndex(int index) {
    fetchRequested_.remove(index);
    removePageView(index);
}

void ItemPagerView::didDeleteItemAtIndex(int index) {
    if (!pages_.contains(index) || !controller_) return;
    const int oldPages = numPages_;
    // The controller must have dropped the item already, since its count is taken over here.
    // oldPages keeps the former count, so the loop below also reaches pages that no longer exist.
    setPagerNumPages(controller_->numberOfItemsToShow());
    const bool placeholder = pages_.value(index) == nullptr;
    // Requests and pages after the deleted item now stand one place earlier.
    QSet<int> requested;
    // With item 2 deleted, requests for 1, 2 and 4 become 1 and 3; without the shift, item 3 would
    // be asked for twice and another item perhaps not at all.
    for (int r : std::as_const(fetchRequested_))
        if (r != index) requested.insert(r > index ? r - 1 : r);
    fetchRequested_ = requested;
    if (!placeholder) {
        const bool wasCurrent = pages_.value(index) == current_;
        removePageView(index);
        if (wasCurrent) current_ = nullptr;
    } else {
        pages_.remove(index);
    }
    // The page views after it keep their places and show the items that
    // now hold those places.
    for (int k = index + 1; k <= std::max(oldPages, numPages_); ++k) {
        if (!pages_.contains(k)) continue;
        TavrelItemView* view = pages_.value(k);
        // Going from 5 pages to 4 after deleting item 2, page 3 is filled again with the item that
        // was fourth before its move to 3, while page 4 has no item left and is removed.
        if (k >= numPages_) {
            removePageView(k);
            pages_.remove(k);
            continue;
        }
        if (!view) continue;
        initView(view, k, false);
        placePage(k, view);
    }
    // The deleted entry had no view, so the page in front was not the one lost, and the end step
    // is enough.
    if (placeholder) {
        endOfScroll(false);
        return;
    }
    // The following item moves into the gap and becomes current. If the last one went, say item 4
    // of 5, the pager steps back to page 3. If none is left, no page is current and the context
    // change is announced.
    if (index < numPages_) {
        loadScrollViewWithPage(index - 1);
        loadScrollViewWithPage(index);
        loadScrollViewWithPage(index + 1);
        if (TavrelItemView* view = pageViewAt(index)) placePage(index, view);
        setCurrentShowingItemView(pageViewAt(index));
    } else if (numPages_ > 0) {
        loadScrollViewWithPage(numPages_ - 1);
        TavrelView::scrollToPage(numPages_ - 1, false);
        setCurrentShowingItemView(pageViewAt(numPages_ - 1));
    } else {
        setCurrentShowingItemView(nullptr);
        TavrelBrain::contextChanged();
    }
    endOfScroll(false);
}

// -1 when no page is shown.
int ItemPagerView::getCurrentShowingItemIndex() { return current_ ? current_->itemIndex() : -1; }

bool ItemPagerView::getViewAcousticCommands(QVariantMap& commands) {
    commands.insert(QStringLiteral("commands"), commandPhrases());
    commands.insert(QStringLiteral("indexed"), QStringLiteral("false"));
    return true;
}

bool ItemPagerView::respondToVoiceCommand(const QString&, int index) {
    // By position in the phrase table; the text is not looked at.
    const QStringList phrases = commandPhrases();
    if (index < 0 || index >= phrases.size()) return true;
    // The cases rely on the order of commandPhrases: 0 "Page Down" and 1 "Page Up" move within an
    // item, 2 "Move Right", 4 "skip" and 5 "next" go to the next item, 3 "Move Left" to the
    // previous one. Case 6, "previous", is reached only with the seven phrases of
    // HeaderBodyItemsView. A change in either list has to be made here too.
    switch (index) {
    case 0: scrollToNextPage(); break;
    case 1: scrollToPrevPage(); break;
    case 2: case 4: case 5: scrollToNextItem(); break;
    case 3: case 6: scrollToPrevItem(); break;
    default: break;
    }
    return true;
}

// The tool bar button is turned into a "delete" voice command, so a press and a spoken command
// take the same way through the brain.
void ItemPagerView::performToolBarDelete() {
    auto command = VoiceCommand::synthetic(QStringLiteral("delete"), QStringLiteral("delete"), -1,
                                           VoiceCommandSubTypeViewAction);
    TavrelBrain::respondToStimulus(AcousticStimulus(command, 0));
}

void ItemPagerView::resizeEvent(QResizeEvent* event) {
    TavrelView::resizeEvent(event);
    // A flick comes to rest on a whole item: snap points every page width from 0.
    if (scrollView()->width() > 0)
        QScroller::scroller(scrollView()->viewport())->setSnapPositionsX(0, scrollView()->width());
    noItemsLeft_->setGeometry(rect());
    recalculateScrollViewContentSize();
    // Positions are multiples of the width, so each page built has to be placed again: when the
    // width goes from 320 to 480, page 2 moves from 640 to 960.
    for (auto it = pages_.cbegin(); it != pages_.cend(); ++it)
        if (TavrelItemView* view = it.value()) placePage(it.key(), view);
}

// ================================================================ one item per page

HeaderBodyView::HeaderBodyView(XmlElement layout, QWidget* parent) : ItemPagerView(layout, parent) {}

// Made without a parent; placePage then puts it into the pages container, which owns it from there
// on.
TavrelItemView* HeaderBodyView::makePageView(const QRectF& frame) {
    return new HeaderBodySingleItemView(frame, nullptr, measure_);
}

HeaderBodySingleItemView* HeaderBodyView::currentPage() const {
    return qobject_cast<HeaderBodySingleItemView*>(current_.data());
}

HeaderBodySingleItemView* HeaderBodyView::pageAt(int page) const {
    return qobject_cast<HeaderBodySingleItemView*>(pageViewAt(page));
}

QStringList HeaderBodyView::commandPhrases() const {
    return {QStringLiteral("Page Down"), QStringLiteral("Page Up"), QStringLiteral("Move Right"),
            QStringLiteral("Move Left"), QStringLiteral("skip"), QStringLiteral("next")};
}

// Empty values are left out and the rest close up: "A", "", "B" gives two lines, "A" and "B".
QStringList HeaderBodyView::headerLines(const TavrelItem* item) {
    QStringList lines;
    for (int k = 0; k < 5; ++k) {
        const QString v = getLabelValueForComponentID(headerId(k), item);
        if (!v.isEmpty()) lines << v;
    }
    return lines;
}

void HeaderBodyView::initView(TavrelItemView* view, int pageNumber, bool forceReload) {
    auto* page = qobject_cast<HeaderBodySingleItemView*>(view);
    if (!page) return;
    page->setDelegate(this);
    page->setItemIndexShown(pageNumber);
    TavrelItemPtr item = controllerItem(pageNumber);
    page->setHeaderData(headerLines(item.get()));
    page->setInfoText(getValueForComponentID(kInfo, item.get()));
    fillExtras(page, item.get());
    const QString body = getValueForComponentID(kBody, item.get());
    // Null and empty differ here. A null body of a lazily fetched attribute has not arrived yet
    // and is requested; an empty one has arrived and is shown as it is. When the answer comes,
    // didChangeItemAtIndex runs this again and the body takes the place of the loading display.
    if (!forceReload && (!body.isNull() || !isBodyLazyFetched_)) {
        page->setBodyText(body);
        return;
    }
    // fetchFullItem ignores an index it has already asked for, so a forced reload has to clear
    // that mark first.
    if (forceReload) fetchRequestedReset(pageNumber);
    fetchFullItem(pageNumber);
    page->showLoadingInBodyView();
}

void HeaderBodyView::didChangeItemAtIndex(int index) {
    if (!hasPageViewEntry(index)) return;
    if (TavrelItemView* view = pageViewAt(index))
        initView(view, index, false);
    else
        loadScrollViewWithPage(index);
    // Pages beside the current one are filled quietly; only the one in front has its content
    // announced.
    if (pageViewAt(index) && pageViewAt(index) == current_) TavrelBrain::lazyFetchDidFinished(this);
}

void HeaderBodyView::didErrorItemAtIndex(int index, const QString& message) {
    HeaderBodySingleItemView* page = pageAt(index);
    if (!page) return;
    // The message takes the place of the body, so it is split into text pages and read aloud like
    // one.
    page->setBodyText(message);
    if (page == current_) TavrelBrain::lazyFetchDidFinished(this);
}

void HeaderBodyView::refresh() {
    TavrelBrain::viewHeaderChanged(this);
    if (current_) initView(current_, current_->itemIndex(), true);
}

void HeaderBodyView::cleanUp() {
    TavrelView::cleanUp();
    // Calls the base version directly: the pager's own scrollToPage would build pages and announce
    // a header and content during the clean-up.
    TavrelView::scrollToPage(0, false);
}

// Turns a text page inside the current item and does not move between items; without a current
// page it does nothing.
void HeaderBodyView::scrollToNextPage() {
    if (HeaderBodySingleItemView* page = currentPage()) page->bodyViewUpSwipe();
}

void HeaderBodyView::scrollToPrevPage() {
    if (HeaderBodySingleItemView* page = currentPage()) page->bodyViewDownSwipe();
}

// Gives only the text page in front, not the whole body. A longer body is read piece by piece:
// didFinishReadingItemAtIndex turns the page, and the end of the turn announces the next piece.
std::optional<QStringList> HeaderBodyView::getCurrentReadableContent() {
    HeaderBodySingleItemView* page = currentPage();
    if (page && page->isTurning()) return QStringList{};  // nothing, until the page has turned
    const QString text = page ? page->paginator().getTextOfPage(page->currentShowingPage()) : QString();
    if (text.isNull()) return QStringList();  // nil
    return QStringList{text};
}

std::optional<QString> HeaderBodyView::getCurrentContentDescription() {
    HeaderBodySingleItemView* page = currentPage();
    if (!page || page->headerDataArray().isEmpty()) return QString();  // nil
    const QStringList& lines = page->headerDataArray();
    QString description = lines.first();
    // Lines "A", "B" and "C" become "A . B  . C "; the dots set the header lines apart from each
    // other.
    for (int k = 1; k < lines.size(); ++k) description += QStringLiteral(" . %1 ").arg(lines[k]);
    return description;
}

bool HeaderBodyView::didStartReadingFromBeginning() {
    HeaderBodySingleItemView* page = currentPage();
    if (page && page->currentShowingPage() > 0) {
        // Pretending to be on page 1 makes the return to page 0 a single turn, however far the
        // reading had got. On page 0 nothing needs turning.
        page->setCurrentShowingPage(1);
        scrollToPrevPage();
    }
    return true;
}

bool HeaderBodyView::didFinishReadingItemAtIndex(int) {
    scrollToNextPage();
    return true;
}

void HeaderBodyView::tavrelItemViewWillChangePageFrom(TavrelItemView* view, int) {
    // The new text page is on screen from the start of the turn; the one left
    // behind must not be read on while the page curls (a command's echo would
    // resume the sentence it cut short). Nothing to read while it turns drops
    // what is left of the old page's reading and keeps the header read; the
    // new page is read when the turn ends.
    if (view && view == current_) TavrelBrain::lazyFetchDidFinished(this);
}

void HeaderBodyView::tavrelItemViewContentPageChangedTo(TavrelItemView* view, int) {
    if (view && view == current_) TavrelBrain::lazyFetchDidFinished(this);
}

// ---------------------------------------------------------------- with icon

ImageBodyView::ImageBodyView(XmlElement layout, QWidget* parent) : HeaderBodyView(layout, parent) {}

TavrelItemView* ImageBodyView::makePageView(const QRectF& frame) {
    return new ImageBodySingleItemView(frame, nullptr, measure_);
}

// Unlike the version without an icon, this drops only null values: "A", "", "B" stays three lines,
// with a blank one in the middle.
QStringList ImageBodyView::headerLines(const TavrelItem* item) {
    QStringList lines;
    for (int k = 0; k < 5; ++k) {
        const QString v = getLabelValueForComponentID(headerId(k), item);
        if (!v.isNull()) lines << v;
    }
    return lines;
}

void ImageBodyView::fillExtras(HeaderBodySingleItemView* view, const TavrelItem* item) {
    auto* page = qobject_cast<ImageBodySingleItemView*>(view);
    if (!page || !item) return;
    const QString path = item->valueText(layout_.attributeFor(kIcon));
    // No value at all leaves the icon as it is, whereas an empty path clears it.
    if (path.isNull()) return;
    if (path.isEmpty()) {
        page->setIcon(QImage());
        return;
    }
    // The image can arrive after the page has been removed; the guard is null by then and the
    // image is dropped.
    QPointer<ImageBodySingleItemView> guard(page);
    ResourceComponent component;
    component.setImage = [guard](const QImage& image) {
        if (guard) guard->setIcon(image);
    };
    ResourceHandler::fetchResourceByPath(path, QStringLiteral("image"), component);
}

// ================================================================ sub-items

HeaderBodyItemsView::HeaderBodyItemsView(XmlElement layout, QWidget* parent) : ItemPagerView(layout, parent) {}

TavrelItemView* HeaderBodyItemsView::makePageView(const QRectF& frame) {
    return new HeaderBodySingleItemDetailView(frame, nullptr);
}

HeaderBodySingleItemDetailView* HeaderBodyItemsView::currentPage() const {
    return qobject_cast<HeaderBodySingleItemDetailView*>(current_.data());
}

HeaderBodySingleItemDetailView* HeaderBodyItemsView::pageAt(int page) const {
    return qobject_cast<HeaderBodySingleItemDetailView*>(pageViewAt(page));
}

QStringList HeaderBodyItemsView::commandPhrases() const {
    return {QStringLiteral("Page Down"), QStringLiteral("Page Up"), QStringLiteral("Move Right"),
            QStringLiteral("Move Left"), QStringLiteral("skip"), QStringLiteral("next"),
            QStringLiteral("previous")};
}

// Looked up by index on every call, so a page holds no item of its own and shows whatever item now
// stands at its place.
TavrelItemPtr HeaderBodyItemsView::itemOf(HeaderBodySingleItemDetailView* view) const {
    return view ? controllerItem(view->itemIndex()) : nullptr;
}

// Null when there is no item or no list to give; the callers then treat the body as one plain
// text.
TavrelItemListPtr HeaderBodyItemsView::subItems(const TavrelItem* item) const {
    return item ? item->valueList(bodyAttribute()) : nullptr;
}

void HeaderBodyItemsView::initView(TavrelItemView* view, int pageNumber, bool forceReload) {
    auto* page = qobject_cast<HeaderBodySingleItemDetailView*>(view);
    if (!page) return;
    page->setDelegate(this);
    page->setDataSource(this);
    page->setEventHandler(this);
    // Must come before reloadData: the data source methods below find the item through the view's
    // index.
    page->setItemIndex(pageNumber);
    TavrelItemPtr item = controllerItem(pageNumber);
    // Tests whether the attribute is present, not its text, because the body here may be a list of
    // sub-items.
    const bool bodyPresent = item && item->attributesValues().contains(bodyAttribute());
    if (!forceReload && (bodyPresent || !isBodyLazyFetched_)) {
        page->hideLoadingInBodyView();
        page->reloadData();
        return;
    }
    // Once the page on screen asked, the other pages no longer do until the next layout.
    if (page == current_) isBodyLazyFetched_ = false;
    if (forceReload) fetchRequestedReset(pageNumber);
    fetchFullItem(pageNumber);
    page->showLoadingInBodyView();
    page->reloadData();
}

// Does nothing further if the view refuses the row, for instance past either end. The commands are
// announced because the row's own actions are part of dynamicItemActionList, and the content
// because the selected row is what gets read; both need the new row to be selected first.
void HeaderBodyItemsView::selectSubItemForView(HeaderBodySingleItemDetailView* view, int index) {
    if (!view || !view->selectItemAtIndex(index)) return;
    TavrelBrain::commandsChanged(this);
    TavrelBrain::lazyFetchDidFinished(this);
}

// A "page" is one row here: from row 2 this selects row 3.
void HeaderBodyItemsView::scrollToNextPage() {
    if (HeaderBodySingleItemDetailView* page = currentPage()) selectSubItemForView(page, page->selectedRowIndex() + 1);
}

void HeaderBodyItemsView::scrollToPrevPage() {
    if (HeaderBodySingleItemDetailView* page = currentPage()) selectSubItemForView(page, page->selectedRowIndex() - 1);
}

void HeaderBodyItemsView::headerBodyViewDidSelectItemAtIndex(HeaderBodySingleItemDetailView* view, int row) {
    // Cuts the sentence being read short.
    if (VoiceInteractionControllerInterface* vic = TavrelBrain::getVIC())
        vic->readUnInterruptedSentence(QStringLiteral("."), nullptr, 0, true, false);
    // Comes after the cut, which would otherwise fall on the reading of the new row.
    selectSubItemForView(view, row);
}

// With body attribute "tracks", row 2 and cell id attribute "id" the path is "tracks/2/id".
// Without a current page the row is 0.
QString HeaderBodyItemsView::getSelectionPathForCurrentItem() {
    HeaderBodySingleItemDetailView* page = currentPage();
    return QStringLiteral("%1/%2/%3")
        .arg(bodyAttribute())
        .arg(page ? page->selectedRowIndex() : 0)
        .arg(layout_.attributeFor(kCellId));
}

QList<ToolbarActionPtr> HeaderBodyItemsView::dynamicItemActionList() {
    QList<ToolbarActionPtr> actions;
    HeaderBodySingleItemDetailView* page = currentPage();
    TavrelItemPtr item = itemOf(page);
    if (!item) return actions;
    // The item's actions come first, then those of the selected row; a row outside the list adds
    // none.
    for (const ToolbarActionPtr& a : item->attachedActions()) actions << a;
    if (TavrelItemListPtr subs = subItems(item.get())) {
        const int row = page->selectedRowIndex();
        if (row >= 0 && row < subs->size() && subs->at(row))
            for (const ToolbarActionPtr& a : subs->at(row)->attachedActions()) actions << a;
    }
    return actions;
}

int HeaderBodyItemsView::numberOfHeadersData(HeaderBodySingleItemDetailView* view) {
    TavrelItemPtr item = itemOf(view);
    int n = 0;
    for (int k = 0; k < 5; ++k)
        if (!getLabelValueForComponentID(headerId(k), item.get()).isEmpty()) ++n;
    return n;
}

QString HeaderBodyItemsView::headerBodyViewTitleForHeaderAtIndex(HeaderBodySingleItemDetailView* view, int index) {
    return getLabelValueForComponentID(headerId(index), itemOf(view).get());
}

QString HeaderBodyItemsView::headerBodyViewValueForHeaderAtIndex(HeaderBodySingleItemDetailView* view, int index) {
    return getValueForComponentID(headerId(index), itemOf(view).get());
}

// An info text, such as an error message, replaces the rows. Otherwise a list has one row per
// sub-item, and a plain body is a single row.
int HeaderBodyItemsView::numberOfDataRows(HeaderBodySingleItemDetailView* view) {
    if (!view->infoText().isEmpty()) return 0;
    TavrelItemPtr item = itemOf(view);
    if (TavrelItemListPtr subs = subItems(item.get())) return int(subs->size());
    return 1;
}

QString HeaderBodyItemsView::headerBodyViewDataBodyAtIndex(HeaderBodySingleItemDetailView* view, int row) {
    if (!view->infoText().isEmpty()) return QString();
    TavrelItemPtr item = itemOf(view);
    if (TavrelItemListPtr subs = subItems(item.get())) {
        if (row < 0 || row >= subs->size() || !subs->at(row)) return QString();
        return subs->at(row)->valueText(layout_.attributeFor(kCellBody));
    }
    // A plain body fills the single row that numberOfDataRows reports for it, so the row number is
    // not looked at.
    return item ? item->valueText(bodyAttribute()) : QString();
}

std::optional<QString> HeaderBodyItemsView::headerImage(HeaderBodySingleItemDetailView* view) {
    return getValueForComponentID(kIcon, itemOf(view).get());
}

// Follows what the page shows: the info text if there is one, else the selected sub-item's text,
// else the plain body. Without a current page it falls back to item 0, where only a plain body
// gives text, since no row is selected.
std::optional<QStringList> HeaderBodyItemsView::getCurrentReadableContent() {
    HeaderBodySingleItemDetailView* page = currentPage();
    if (page && !page->infoText().isEmpty()) return QStringList{page->infoText()};
    TavrelItemPtr item = controllerItem(page ? page->itemIndex() : 0);
    QString value;
    if (item) {
        if (TavrelItemListPtr subs = subItems(item.get())) {
            const int row = page ? page->selectedRowIndex() : -1;
            if (row >= 0 && row < subs->size() && subs->at(row))
                value = subs->at(row)->valueText(layout_.attributeFor(kCellBody));
        } else {
            value = item->valueText(bodyAttribute());
        }
    }
    if (value.isNull()) return QStringList();
    return QStringList{value};
}

std::optional<QString> HeaderBodyItemsView::getCurrentContentDescription() {
    HeaderBodySingleItemDetailView* page = currentPage();
    TavrelItemPtr item = controllerItem(page ? page->itemIndex() : 0);
    QString description = QStringLiteral("");
    for (int k = 0; k < 5; ++k) {
        const QString v = getLabelValueForComponentID(headerId(k), item.get());
        // Each line gets its own dot, the first included: "A" and "B" become " .A  .B ". With no
        // header lines the result is empty, not null.
        if (!v.isEmpty()) description += QStringLiteral(" .%1 ").arg(v);
    }
    return description;
}

bool HeaderBodyItemsView::didStartReadingFromBeginning() {
    // Back to the first row before the content is announced, or the reading would begin at the row
    // last selected.
    if (HeaderBodySingleItemDetailView* page = currentPage()) page->resetHeaderBodyView();
    TavrelBrain::lazyFetchDidFinished(this);
    return true;
}

bool HeaderBodyItemsView::didFinishReadingItemAtIndex(int) {
    // Waits for the event loop, so the next row is selected, and its reading announced, only after
    // the caller has finished with this one. The timer is tied to the pager and does not fire once
    // that is gone.
    QTimer::singleShot(0, this, [this] { scrollToNextPage(); });
    return true;
}

void HeaderBodyItemsView::tavrelItemViewContentPageChangedTo(TavrelItemView* view, int) {
    if (view && view == current_) TavrelBrain::lazyFetchDidFinished(this);
}

void HeaderBodyItemsView::endOfScroll(bool loadMoreAsked) {
    // The page starts over at its first row before it is read: reset after
    // the reading began, an album read to its end (or "next" with no album
    // after it) was read from its last track first, then the others again.
    const int q = getCurrentPageNumber();
    if (q >= 0 && q < numPages_)
        if (HeaderBodySingleItemDetailView* page = currentPage()) page->resetHeaderBodyView();
    ItemPagerView::endOfScroll(loadMoreAsked);
}

void HeaderBodyItemsView::layoutCurrentPage(int page) {
    if (TavrelItemView* view = pageViewAt(page)) {
        setCurrentShowingItemView(view);
        // Goes through the whole scrollToPage, so that endOfScroll resets the page to its first
        // row and announces header and content.
        scrollToPage(page);
    } else {
        setCurrentShowingItemView(nullptr);
    }
}

void HeaderBodyItemsView::selectionMovedTo(int) {
    if (HeaderBodySingleItemDetailView* page = currentPage()) page->resetHeaderBodyView();
    TavrelBrain::viewHeaderChanged(this);
    TavrelBrain::lazyFetchDidFinished(this);
}

void HeaderBodyItemsView::didChangeItemAtIndex(int index) {
    if (!hasPageViewEntry(index)) return;
    if (TavrelItemView* view = pageViewAt(index))
        initView(view, index, false);
    else
        loadScrollViewWithPage(index);
    if (pageViewAt(index) && pageViewAt(index) == current_) {
        // A fetched body can bring sub-items with actions of their own, so the commands may have
        // changed along with the text.
        TavrelBrain::commandsChanged(this);
        TavrelBrain::lazyFetchDidFinished(this);
    }
}

void HeaderBodyItemsView::didErrorItemAtIndex(int index, const QString& message) {
    HeaderBodySingleItemDetailView* page = pageAt(index);
    if (!page) return;
    page->hideLoadingInBodyView();
    // While the info text is set, numberOfDataRows gives 0 and the message is what gets read
    // aloud.
    page->showInfo(message);
    if (page == current_) TavrelBrain::lazyFetchDidFinished(this);
}

void HeaderBodyItemsView::refresh() {
    TavrelBrain::viewHeaderChanged(this);
    if (HeaderBodySingleItemDetailView* page = currentPage()) {
        // The selection goes back to the first row before the forced request, so the new content
        // is not met with an old row number.
        page->resetHeaderBodyView();
        initView(page, page->itemIndex(), true);
    }
}

// ================================================================ registration

void registerPagerLayouts() {
    // Makes repeated calls harmless: only the first one registers the three factories.
    static bool done = false;
    if (done) return;
    done = true;
    // The name is the layout type under which LayoutManager finds the factory; the view made
    // belongs to the parent passed in.
    LayoutManager::registerLayoutType(QStringLiteral("headerBody_singleItem"),
                                      [](XmlElement l, QWidget* p) -> TavrelBaseView* { return new HeaderBodyView(l, p); });
    LayoutManager::registerLayoutType(QStringLiteral("imageBody_singleItem"),
                                      [](XmlElement l, QWidget* p) -> TavrelBaseView* { return new ImageBodyView(l, p); });
    LayoutManager::registerLayoutType(QStringLiteral("headerBody_singleItemDetail"), [](XmlElement l, QWidget* p) -> TavrelBaseView* {
        return new HeaderBodyItemsView(l, p);
    });
}

}  // namespace tavrel
