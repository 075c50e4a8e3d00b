#pragma once
#include <QList>

#include "brain/core/VoiceListeners.h"
#include "ui/screens/ScreenGeometry.h"
#include "ui/screens/TavrelView.h"

namespace tavrel {

namespace kit {
class PageControl;
}

// "spaced_grid": the items that are not hidden as tiles, three by three on
// sideways pages with a page indicator (the dashboard of skills uses it).
// Pages are built lazily: after a layout pages 0 and 1, later ones as the
// user pages.
class SpacedGridView : public TavrelView {
    Q_OBJECT
public:
    explicit SpacedGridView(XmlElement layout, QWidget* parent = nullptr);

    const screens::GridMetrics& metrics() const { return metrics_; }
    void layoutTavrelItems() override;
    void didChangeItemAtIndex(int index) override;
    void setEditing(bool editing, bool animated) override;
    void animateEditing(int page, bool editing);

    void loadScrollViewWithPage(int page);
    // The tile frame of a slot in this grid's current size.
    QRectF getFrameForIndex(int slot) const;
    // The page indicator's page (the page on screen).
    int currentPage() const { return currentPage_; }
    void changePage(int page);
    // The tiles of a built page in slot order (empty when not built).
    QList<TavrelIconLabelView*> tilesOnPage(int page) const;
    int pageControlPages() const;

    // Voice.
    bool getViewAcousticCommands(QVariantMap& commands) override;
    bool respondToVoiceCommand(const QString& command, int index) override;
    void selectItemByIndex(int index) override;
    QString getItemNameAtIndex(int index) override;
    BrainViewKind brainViewKind() const override { return BrainViewKind::SpacedGrid; }

protected:
    SpacedGridView(XmlElement layout, const screens::GridMetrics& metrics, QWidget* parent);
    virtual void initView(QWidget* page, int pageNumber);
    // Builds the table of pages afresh for `items` tiles and loads pages.
    void rebuildPages(int items);
    void loadPagesAfterLayout();
    TavrelIconLabelView* makeTile(QWidget* page, int slot, int itemIndex, const TavrelItemPtr& item,
                                  const QString& iconPath);
    void scrollViewDidScroll() override;
    void scrollViewDidEndDecelerating() override;
    void resizeEvent(QResizeEvent* event) override;

    screens::GridMetrics metrics_;
    int currentPage_ = 0;
    bool pageControlUsed_ = false;
    kit::PageControl* pageControl_ = nullptr;
    bool notifyOnLayout_ = true;
};

// "full_grid": every item, hidden or not, four rows of three; it can read
// its page aloud, marking each tile while its title is spoken.
class FullGridView : public SpacedGridView, public TalkingObjectProtocol {
    Q_OBJECT
public:
    static const QColor kReadingHighlight;

    explicit FullGridView(XmlElement layout, QWidget* parent = nullptr);

    void layoutTavrelItems() override;
    void didChangeItemAtIndex(int index) override;
    void selectItemByIndex(int index) override;
    void didSelectTavrelItemView(TavrelItemView* view) override;

    std::optional<QStringList> getCurrentReadableContent() override;
    bool didStartReadingFromBeginning() override;
    bool didStartReadingItemAtIndex(int index) override;
    bool didFinishReadingItemAtIndex(int index) override;
    TalkingObjectProtocol* asTalkingObject() override { return this; }
    BrainViewKind brainViewKind() const override { return BrainViewKind::FullGrid; }

protected:
    void initView(QWidget* page, int pageNumber) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavrel
