/*
 * Dims a window and swallows the mouse, wheel and key events that reach it. The constructor fits
 * the overlay to its window and installs an event filter there, through which later resizes are
 * followed. Showing and raising it is left to the creator.
 */
#include "ads/quil/AdOverlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tavrel {

AdOverlay::AdOverlay(QWidget* window) : QWidget(window) {
    // QuilHandler::hideAdDialog() finds overlays among a window's children by this property and
    // their type.
    setProperty("tavrelTag", kTag);  // the interface kit's view tag
    setObjectName(QStringLiteral("advertisementOverlay"));
    setAccessibleName(QStringLiteral("Advertisement playing"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);  // follows the window's size
    }
}

void AdOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 178));
}

bool AdOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The base result is passed on, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Touches stop here: nothing under the overlay reacts while it is up.
void AdOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void AdOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void AdOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }
void AdOverlay::keyPressEvent(QKeyEvent* event) { event->accept(); }

}  // namespace tavrel
