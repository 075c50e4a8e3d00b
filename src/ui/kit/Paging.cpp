/*
 * Lays pages side by side on one wide strip, each as large as the viewport, and scrolls it so that
 * it comes to rest on a whole page; a second widget draws and handles the row of dots. Drags,
 * snaps and direct moves all end in settle(), which works out the page from the scroll bar and
 * reports a change. While the QScroller is moving, current_ keeps the last settled page. The dots
 * report taps through a signal, and setting their page from code emits nothing, so the two widgets
 * can be wired to each other without a loop.
 */
#include "ui/kit/Paging.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>

#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel::kit {

PagingScrollView::PagingScrollView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    strip_ = new QWidget;
    setWidget(strip_);
    setAccessibleName(tr("Pages"));
    setScrollEnabled(true);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Settled on a page (a snap, a drag let go or a programmatic move).
        QScroller* s = QScroller::scroller(viewport());
        // Values that arrive during a drag or a kinetic scroll are skipped, or settle() would pull
        // the strip to a page in mid-movement.
        if (s->state() == QScroller::Inactive) settle();
    });
    connect(QScroller::scroller(viewport()), &QScroller::stateChanged, this, [this](QScroller::State st) {
        if (st == QScroller::Inactive) settle();
    });
}

void PagingScrollView::setFrame(const QRectF& f) { kit::setFrame(this, f); }

void PagingScrollView::setScrollEnabled(bool on) {
    if (on) {
        QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
        QScroller* s = QScroller::scroller(viewport());
        QScrollerProperties props = s->scrollerProperties();
        props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
        props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
        props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
        // The snap follows the animation scale but never drops below 0.05 s: scale 1 gives 0.3 s,
        // scale 0 gives 0.05 s.
        props.setScrollMetric(QScrollerProperties::SnapTime, qMax(0.05, 0.3 * animationScale()));
        s->setScrollerProperties(props);
    } else {
        QScroller::ungrabGesture(viewport());
    }
}

// Takes ownership of the new pages, which must not be null. Old pages missing from the new list
// are deleted later; those in both lists are kept. The current index is clamped: going from three
// pages to two while on page 2 leaves page 1.
void PagingScrollView::setPages(const QList<QWidget*>& pages) {
    for (auto& p : pages_)
        if (p && !pages.contains(p.data())) p->deleteLater();
    pages_.clear();
    for (QWidget* p : pages) {
        p->setParent(strip_);
        p->show();
        pages_ << p;
    }
    current_ = qBound(0, current_, qMax(0, int(pages_.size()) - 1));
    relayout();
    setCurrentPage(current_, false);
}

void PagingScrollView::addPage(QWidget* page) {
    page->setParent(strip_);
    page->show();
    pages_ << page;
    relayout();
}

// Returns null for an index out of range. The page comes back hidden and without a parent.
QWidget* PagingScrollView::takePage(int index) {
    if (index < 0 || index >= pages_.size()) return nullptr;
    QWidget* p = pages_.takeAt(index);
    if (p) {
        p->hide();
        p->setParent(nullptr);
    }
    relayout();
    if (current_ >= pages_.size()) setCurrentPage(qMax(0, int(pages_.size()) - 1));
    return p;
}

QList<QWidget*> PagingScrollView::pages() const {
    QList<QWidget*> out;
    for (const auto& p : pages_)
        if (p) out << p;
    return out;
}

void PagingScrollView::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    relayout();
    // The same offset means another page once the width changes: page 2 sits at 640 with a width
    // of 320, but at 960 with 480.
    horizontalScrollBar()->setValue(current_ * viewport()->width());
}

void PagingScrollView::relayout() {
    const QSize s = viewport()->size();
    int x = 0;
    QList<qreal> snaps;
    for (const auto& p : pages_) {
        if (!p) continue;
        p->setGeometry(x, 0, s.width(), s.height());
        snaps << x;
        x += s.width();
    }
    // At least one viewport wide, even with no pages.
    strip_->resize(qMax(x, s.width()), s.height());
    QScroller::scroller(viewport())->setSnapPositionsX(snaps);
}

void PagingScrollView::setCurrentPage(int index, bool animated) {
    if (pages_.isEmpty()) return;
    index = qBound(0, index, int(pages_.size()) - 1);
    const int x = index * viewport()->width();
    if (animated && scaledDuration(300) > 0) {
        QScroller::scroller(viewport())->scrollTo(QPointF(x, 0), scaledDuration(300));
        // current_ is left alone here; settle() updates it when the scroller becomes inactive.
        return;
    }
    QScroller::scroller(viewport())->stop();
    horizontalScrollBar()->setValue(x);
    // Usually setValue() has already run settle() and updated current_. This covers the case where
    // the bar stood at x already and sent no signal.
    if (current_ != index) {
        current_ = index;
        emit currentPageChanged(index);
    }
}

void PagingScrollView::settle() {
    const int w = viewport()->width();
    if (w <= 0 || pages_.isEmpty()) return;
    const int value = horizontalScrollBar()->value();
    // Rounds to the nearest page: with a width of 320, offset 500 gives (500 + 160) / 320 = 2, and
    // offset 450 gives 1.
    const int page = qBound(0, (value + w / 2) / w, int(pages_.size()) - 1);
    if (value % w != 0 && QScroller::scroller(viewport())->state() == QScroller::Inactive) {
        // This re-enters settle() through valueChanged. The inner call sets current_ and emits, so
        // the test below then finds nothing left to report.
        horizontalScrollBar()->setValue(page * w);
    }
    if (page != current_) {
        current_ = page;
        emit currentPageChanged(page);
    }
}

// ---- PageControl

PageControl::PageControl(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Page"));
    setCursor(Qt::PointingHandCursor);
}

void PageControl::setFrame(const QRectF& f) { kit::setFrame(this, f); }

void PageControl::setNumberOfPages(int n) {
    count_ = qMax(0, n);
    current_ = qBound(0, current_, qMax(0, count_ - 1));
    updateVisibility();
    update();
}

void PageControl::setCurrentPage(int page) {
    current_ = qBound(0, page, qMax(0, count_ - 1));
    setAccessibleDescription(tr("page %1 of %2").arg(current_ + 1).arg(count_));
    update();
}

void PageControl::setHidesForSinglePage(bool on) {
    hidesForSingle_ = on;
    updateVisibility();
}

void PageControl::setDotColors(const QColor& current, const QColor& other) {
    on_ = current;
    off_ = other;
    update();
}

void PageControl::updateVisibility() {
    // With the flag off, visibility is left to the caller.
    if (hidesForSingle_) setVisible(count_ > 1);
}

void PageControl::paintEvent(QPaintEvent*) {
    if (count_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal gap = 16, d = 7;
    // Centres the row: three dots in a width of 100 start at (100 - 32) / 2 = 34, then 50 and 66.
    // mouseReleaseEvent() repeats this sum and must stay in step with it.
    const qreal x0 = (width() - gap * (count_ - 1)) / 2.0;
    for (int i = 0; i < count_; ++i) {
        p.setBrush(i == current_ ? on_ : off_);
        p.drawEllipse(QPointF(x0 + i * gap, height() / 2.0), d / 2, d / 2);
    }
}

void PageControl::mouseReleaseEvent(QMouseEvent* e) {
    if (count_ <= 0) return;
    const qreal gap = 16;
    const qreal x0 = (width() - gap * (count_ - 1)) / 2.0;
    const qreal cur = x0 + current_ * gap;
    int next = e->position().x() < cur ? current_ - 1 : current_ + 1;
    // At either end the clamp gives back the current page, so no request is sent.
    next = qBound(0, next, count_ - 1);
    if (next != current_) {
        setCurrentPage(next);
        emit pageRequested(next);
    }
}

}  // namespace tavrel::kit
