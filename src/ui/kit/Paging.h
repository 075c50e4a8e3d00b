#pragma once
// A horizontally paged scroll view (swipe or drag a page, kinetic through
// QScroller) and the row of dots that shows which page is on.
//
//   auto* pager = new kit::PagingScrollView(parent);
//   pager->setFrame(QRectF(0, 0, 320, 372));
//   pager->setPages({page1, page2, page3});        // owned by the pager
//   connect(pager, &kit::PagingScrollView::currentPageChanged, dots, &kit::PageControl::setCurrentPage);
//   pager->setCurrentPage(2, true);
//   auto* dots = new kit::PageControl(parent);  dots->setNumberOfPages(3);
//   connect(dots, &kit::PageControl::pageRequested, pager, [=](int p) { pager->setCurrentPage(p, true); });
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace tavrel::kit {

class PagingScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit PagingScrollView(QWidget* parent = nullptr);
    void setFrame(const QRectF& f);
    void setPages(const QList<QWidget*>& pages);
    void addPage(QWidget* page);
    // Removes and returns the page (the caller owns it then).
    QWidget* takePage(int index);
    QList<QWidget*> pages() const;
    int pageCount() const { return int(pages_.size()); }
    QWidget* page(int index) const { return pages_.value(index); }
    int currentPage() const { return current_; }
    void setCurrentPage(int index, bool animated = false);
    void setScrollEnabled(bool on);

signals:
    void currentPageChanged(int page);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void relayout();
    void settle();
    QWidget* strip_;
    QList<QPointer<QWidget>> pages_;
    int current_ = 0;
};

class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    void setFrame(const QRectF& f);
    void setNumberOfPages(int n);
    int numberOfPages() const { return count_; }
    void setCurrentPage(int page);
    int currentPage() const { return current_; }
    void setHidesForSinglePage(bool on);
    void setDotColors(const QColor& current, const QColor& other);
    QSize sizeHint() const override { return {qMax(16 * count_, 16), 36}; }

signals:
    // A tap on the left or right of the current dot asks for the page before or after.
    void pageRequested(int page);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void updateVisibility();
    int count_ = 0, current_ = 0;
    bool hidesForSingle_ = false;
    QColor on_{Qt::white}, off_{150, 150, 150};
};

}  // namespace tavrel::kit
