#pragma once
#include <QFont>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "ui/pagers/PagerGeometry.h"
#include "ui/pagers/UIPaginator.h"
#include "ui/screens/TavrelItemView.h"

class QLabel;
class QVariantAnimation;

namespace tavrel {

// One text page of an item's body: black text wrapped into the view, on the
// body box's grey. Touches pass through.
class TavrelTextView : public QWidget {
    Q_OBJECT
public:
    explicit TavrelTextView(const QRectF& frame, QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_ = QStringLiteral("");
    QFont font_;
};

// A rounded box of one colour (the header and body boxes).
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(const QColor& color, QWidget* parent = nullptr);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// The page of the item pager: a blue header box of up to five lines, a grey
// body box with the item's body split into text pages (turned by a vertical
// swipe of 10 points or more, or by the pager, with a page curl and the
// "page_turn" sound), and a footer with "Page n/N" and the info line.
class HeaderBodySingleItemView : public TavrelItemView, public UIPaginatorDelegate {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 1500;
    static constexpr double kSwipeDistance = 10;
    static constexpr int kFontSize = 12;
    static const QColor kHeaderColor;
    static const QColor kBodyColor;
    static const QColor kFooterColor;

    // Without a measure the real text layout splits the body.
    explicit HeaderBodySingleItemView(const QRectF& frame, QWidget* parent = nullptr,
                                      std::shared_ptr<const TextMeasure> measure = nullptr);
    ~HeaderBodySingleItemView() override;

    // Content.
    void setHeaderData(const QStringList& lines);
    const QStringList& headerDataArray() const { return headerDataArray_; }
    void setInfoText(const QString& text);
    QString infoText() const;
    void setBodyText(const QString& text);
    // Also shown (hidden) as "Index n".
    void setItemIndexShown(int index);

    // Text pages.
    void bodyViewUpSwipe();    // next text page
    void bodyViewDownSwipe();  // previous text page
    void showPageNumder(int page);
    void loadBodyViewWithPage(int page);
    int numPages() const { return numPages_; }
    int currentShowingPage() const { return currentShowingPage_; }
    void setCurrentShowingPage(int page);
    bool isTurning() const { return turning_; }
    QString pageNumberText() const;
    // What the footer's page label shows now.
    QString pageNumberLabelText() const;
    QRectF pageRect() const { return pageRect_; }
    UIPaginator& paginator() { return *paginator_; }
    // The text-page view under key page mod 3 (null until made) and the one in front.
    TavrelTextView* textPageView(int key) const { return pagesViews_.value(key); }
    TavrelTextView* frontTextPage() const;

    // UIPaginatorDelegate
    void splitCompletePage(int page, int total) override;
    void splitCompleted(int total) override;

    // Appearance: only the page on screen splits its body.
    void viewWillAppear() override;
    void viewWillDisappear() override;

    // Touches on the body box, in its coordinates.
    void touchesBegan(QPointF position);
    void touchesMoved(QPointF position);
    void touchesEnded();
    void touchesCancelled();
    QPointF startTouchPosition() const { return startTouchPosition_; }

    QWidget* headerView() const { return headerView_; }
    QWidget* bodyView() const { return bodyView_; }
    QList<QLabel*> headerLabels() const;

protected:
    virtual pagers::SingleItemFrames framesFor(const QRectF& frame) const { return pagers::singleItemFrames(frame); }
    void layoutParts();
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void turn(int step);
    void turnFinished();
    QVariantMap preferences() const;

    QWidget* headerView_ = nullptr;
    QWidget* bodyView_ = nullptr;
    std::unique_ptr<UIPaginator> paginator_;
    QMap<int, TavrelTextView*> pagesViews_;
    int numPages_ = 1;
    QRectF pageRect_;
    QPointF startTouchPosition_;
    int currentShowingPage_ = 0;
    QLabel* pageNumberLabel_ = nullptr;
    QStringList headerDataArray_;
    QLabel* hiddenItemIndexLabel_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QWidget* curl_ = nullptr;
    QPointer<QVariantAnimation> turnAnimation_;
    bool turning_ = false;
    bool splitting_ = false;
    QSizeF bodySize_;
};

// The same page with the item's icon beside the header box.
class ImageBodySingleItemView : public HeaderBodySingleItemView {
    Q_OBJECT
public:
    explicit ImageBodySingleItemView(const QRectF& frame, QWidget* parent = nullptr,
                                     std::shared_ptr<const TextMeasure> measure = nullptr);
    // A null image clears the icon.
    void setIcon(const QImage& image);
    QImage icon() const;
    QWidget* iconView() const { return iconView_; }

protected:
    pagers::SingleItemFrames framesFor(const QRectF& frame) const override { return pagers::imageItemFrames(frame); }
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* iconView_ = nullptr;
};

}  // namespace tavrel
