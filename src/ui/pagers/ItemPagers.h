#pragma once
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

#include "brain/core/VoiceListeners.h"
#include "ui/pagers/HeaderBodySingleItemDetailView.h"
#include "ui/pagers/HeaderBodySingleItemView.h"
#include "ui/screens/TavrelView.h"

class QLabel;

namespace tavrel {

// What the item pagers share: one item of the screen's list per sideways
// page (page p is the item at position p), pages built lazily around the
// page on screen, a trailing empty page that stands for "more" while the
// server holds more items, moves by voice and by swipe, deletion, and the
// "No Items Available" label for an empty list.
class ItemPagerView : public TavrelView, public TalkingObjectProtocol {
    Q_OBJECT
public:
    static inline const QString kNoItemsText = QStringLiteral("No Items Available");

    explicit ItemPagerView(XmlElement layout, QWidget* parent = nullptr);
    ~ItemPagerView() override;

    // Layout and pages.
    void layoutTavrelItems() override;
    void recalculateScrollViewContentSize();
    // The page under the scroll offset; page 0 while the scroll view has no width.
    int getCurrentPageNumber() const;
    void loadScrollViewWithPage(int page);
    virtual void initView(TavrelItemView* view, int pageNumber, bool forceReload) = 0;
    void setCurrentShowingItemView(TavrelItemView* view);
    TavrelItemView* currentShowingItemView() const { return current_; }
    // Goes to item `page` (animated), asking for more past the last one.
    void scrollToPage(int page);
    // The built page view of item `page` (null when none).
    TavrelItemView* pageViewAt(int page) const { return pages_.value(page); }
    bool hasPageViewEntry(int page) const { return pages_.contains(page); }
    QList<int> builtPages() const;
    bool isBodyLazyFetched() const { return isBodyLazyFetched_; }
    QLabel* noItemsLabel() const { return noItemsLeft_; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    // The content's width in pages (loaded items, plus the trailing page).
    int contentPages() const;

    // Model events.
    void didChangeItemAtIndex(int index) override = 0;
    void didDeleteItemAtIndex(int index) override;
    void didCancelItemRequestAtIndex(int index) override;
    bool selectedItemIndexChangedTo(int index) override;
    void totalItemsChangedTo(int) override {}

    // Moves.
    virtual void scrollToNextPage() = 0;
    virtual void scrollToPrevPage() = 0;
    void scrollToNextItem() { scrollToPage(getCurrentPageNumber() + 1); }
    void scrollToPrevItem() { scrollToPage(getCurrentPageNumber() - 1); }

    // Voice.
    virtual QStringList commandPhrases() const = 0;
    bool getViewAcousticCommands(QVariantMap& commands) override;
    bool respondToVoiceCommand(const QString& command, int index) override;
    int getCurrentShowingItemIndex() override;
    QString getItemNameAtIndex(int) override { return {}; }
    TalkingObjectProtocol* asTalkingObject() override { return this; }
    void performToolBarDelete() override;

    // Page views' text measure (null: the real text layout); tests use a fixed one.
    void setTextMeasure(std::shared_ptr<const TextMeasure> measure) { measure_ = std::move(measure); }

protected:
    virtual TavrelItemView* makePageView(const QRectF& frame) = 0;
    // The end of a scroll: the item on screen's header and content go to the
    // coordinator; on the trailing page more items are asked for (unless
    // the move already asked).
    virtual void endOfScroll(bool loadMoreAsked);
    // What the layout does with the page on screen once pages are loaded.
    virtual void layoutCurrentPage(int page);
    // After the model's selection moved to `index` and the page is current.
    virtual void selectionMovedTo(int index);
    // Asks the controller for the full item once per layout.
    void fetchFullItem(int index);
    // A reload asks again.
    void fetchRequestedReset(int index) { fetchRequested_.remove(index); }
    void scrollViewDidScroll() override;
    void scrollViewDidEndDecelerating() override;
    void resizeEvent(QResizeEvent* event) override;
    void numPagesChanged();
    QString bodyAttribute() const { return layout_.attributeFor(QStringLiteral("body")); }

    bool isBodyLazyFetched_ = false;
    QPointer<TavrelItemView> current_;
    QLabel* noItemsLeft_ = nullptr;
    std::shared_ptr<const TextMeasure> measure_;

private:
    void removePageView(int page);
    void placePage(int page, TavrelItemView* view);
    void setPagerNumPages(int pages);

    QMap<int, QPointer<TavrelItemView>> pages_;
    QSet<int> fetchRequested_;
    bool touchScroll_ = false;
    bool scrollEnabled_ = true;
    int lastScrollPage_ = -1;
};

// "headerBody_singleItem": one item per page with its header lines, info
// line and body split into text pages that turn by themselves while the
// assistant reads them.
class HeaderBodyView : public ItemPagerView {
    Q_OBJECT
public:
    explicit HeaderBodyView(XmlElement layout, QWidget* parent = nullptr);

    void initView(TavrelItemView* view, int pageNumber, bool forceReload) override;
    HeaderBodySingleItemView* currentPage() const;
    HeaderBodySingleItemView* pageAt(int page) const;

    void didChangeItemAtIndex(int index) override;
    void didErrorItemAtIndex(int index, const QString& message) override;
    void refresh() override;
    void cleanUp() override;

    void scrollToNextPage() override;
    void scrollToPrevPage() override;
    QStringList commandPhrases() const override;

    std::optional<QStringList> getCurrentReadableContent() override;
    std::optional<QString> getCurrentContentDescription() override;
    BrainViewKind brainViewKind() const override { return BrainViewKind::HeaderBodyPager; }
    bool didStartReadingFromBeginning() override;
    bool didFinishReadingItemAtIndex(int index) override;
    void tavrelItemViewWillChangePageFrom(TavrelItemView* view, int page) override;
    void tavrelItemViewContentPageChangedTo(TavrelItemView* view, int page) override;

protected:
    TavrelItemView* makePageView(const QRectF& frame) override;
    // The header lines of the item: values present and, unless kept, not empty.
    virtual QStringList headerLines(const TavrelItem* item);
    virtual void fillExtras(HeaderBodySingleItemView*, const TavrelItem*) {}
};

// "imageBody_singleItem": the same pager with the item's icon beside the header.
class ImageBodyView : public HeaderBodyView {
    Q_OBJECT
public:
    explicit ImageBodyView(XmlElement layout, QWidget* parent = nullptr);

protected:
    TavrelItemView* makePageView(const QRectF& frame) override;
    QStringList headerLines(const TavrelItem* item) override;
    void fillExtras(HeaderBodySingleItemView* view, const TavrelItem* item) override;
};

// "headerBody_singleItemDetail": an item's sub-items as rows of its page,
// one selected and read at a time; "Page Down" and "Page Up" move the
// selection, and reading moves it on by itself.
class HeaderBodyItemsView : public ItemPagerView,
                            public HeaderBodySingleItemDetailViewDataSource,
                            public HeaderBodySingleItemDetailViewEventHandler {
    Q_OBJECT
public:
    explicit HeaderBodyItemsView(XmlElement layout, QWidget* parent = nullptr);

    void initView(TavrelItemView* view, int pageNumber, bool forceReload) override;
    HeaderBodySingleItemDetailView* currentPage() const;
    HeaderBodySingleItemDetailView* pageAt(int page) const;
    void selectSubItemForView(HeaderBodySingleItemDetailView* view, int index);

    void didChangeItemAtIndex(int index) override;
    void didErrorItemAtIndex(int index, const QString& message) override;
    void refresh() override;
    void cleanUp() override {}

    void scrollToNextPage() override;
    void scrollToPrevPage() override;
    QStringList commandPhrases() const override;
    QString getSelectionPathForCurrentItem() override;
    QList<ToolbarActionPtr> dynamicItemActionList() override;

    std::optional<QStringList> getCurrentReadableContent() override;
    std::optional<QString> getCurrentContentDescription() override;
    BrainViewKind brainViewKind() const override { return BrainViewKind::HeaderBodyItemsPager; }
    bool didStartReadingFromBeginning() override;
    bool didFinishReadingItemAtIndex(int index) override;
    void tavrelItemViewContentPageChangedTo(TavrelItemView* view, int page) override;

    // The pages' data source and event handler.
    int numberOfHeadersData(HeaderBodySingleItemDetailView* view) override;
    QString headerBodyViewTitleForHeaderAtIndex(HeaderBodySingleItemDetailView* view, int index) override;
    QString headerBodyViewValueForHeaderAtIndex(HeaderBodySingleItemDetailView* view, int index) override;
    int numberOfDataRows(HeaderBodySingleItemDetailView* view) override;
    QString headerBodyViewDataBodyAtIndex(HeaderBodySingleItemDetailView* view, int row) override;
    std::optional<QString> headerImage(HeaderBodySingleItemDetailView* view) override;
    void headerBodyViewDidSelectItemAtIndex(HeaderBodySingleItemDetailView* view, int row) override;

protected:
    TavrelItemView* makePageView(const QRectF& frame) override;
    void endOfScroll(bool loadMoreAsked) override;
    void layoutCurrentPage(int page) override;
    void selectionMovedTo(int index) override;

private:
    TavrelItemPtr itemOf(HeaderBodySingleItemDetailView* view) const;
    // The item's sub-items (null when the body is not a list).
    TavrelItemListPtr subItems(const TavrelItem* item) const;
};

// Registers "headerBody_singleItem", "imageBody_singleItem" and
// "headerBody_singleItemDetail" with the layout table. Call once at start,
// before the first skill screen opens; calling again does nothing.
void registerPagerLayouts();

}  // namespace tavrel
