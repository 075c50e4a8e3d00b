/*
 * Shows a panel as a raised child of a host widget and hides it again without destroying it.
 * present() moves the panel to its host, puts a backdrop under it when it is modal, and shows
 * both; dismiss() hides both. The presented_ flag limits the signals to real changes of state, so
 * presenting twice only brings the panel to the front.
 */
#include "ui/kit/Overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "ui/kit/Kit.h"

namespace tavrel::kit {

namespace {
// Takes every touch on the area around a modal overlay.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* parent, QColor color) : QWidget(parent), color_(color) {
        setAttribute(Qt::WA_NoMousePropagation);
        setAccessibleName(QStringLiteral("backdrop"));
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void paintEvent(QPaintEvent*) override {
        if (color_.alpha() == 0) return;
        QPainter(this).fillRect(rect(), color_);
    }

private:
    QColor color_;
};
}  // namespace

Overlay::Overlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_StyledBackground);
    QWidget::hide();
}

Overlay::~Overlay() {
    // The backdrop is a child of the host, not of the overlay, so Qt would not delete it here. The
    // pointer is null if the host has already destroyed it.
    if (backdrop_) delete backdrop_.data();
}

void Overlay::setFrame(const QRectF& frame) {
    frame_ = frame;
    setGeometry(toRect(frame));
}

void Overlay::setBackdropColor(const QColor& c) { backdropColor_ = c; }

void Overlay::present(QWidget* hostWidget) {
    if (!hostWidget) return;
    if (parentWidget() != hostWidget) setParent(hostWidget);
    setGeometry(toRect(frame_));
    if (modal_) {
        // A hidden backdrop is reused on the same host; a different host needs its own.
        if (!backdrop_ || backdrop_->parentWidget() != hostWidget) {
            delete backdrop_.data();
            backdrop_ = new Backdrop(hostWidget, backdropColor_);
        }
        backdrop_->setGeometry(hostWidget->rect());
        backdrop_->show();
        // Must come before the overlay's own raise(), or the backdrop would cover the panel.
        backdrop_->raise();
    }
    show();
    raise();
    const bool was = presented_;
    presented_ = true;
    if (!was) emit presented();
}

void Overlay::dismiss() {
    if (backdrop_) backdrop_->hide();
    QWidget::hide();
    if (!presented_) return;
    presented_ = false;
    emit dismissed();
}

void Overlay::mousePressEvent(QMouseEvent* e) { e->accept(); }
void Overlay::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void Overlay::paintEvent(QPaintEvent*) {
    // Lets style sheets (background-color, border-radius) paint a plain QWidget subclass.
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

}  // namespace tavrel::kit
