/*
 * Makes the shared font and paints the backdrop as a vertical gradient, rebuilt on every paint so
 * that it spans the widget's current height.
 */
#include "ui/app/AppLook.h"

#include <QLinearGradient>
#include <QPainter>

namespace tavrel {

QFont appFont(int pixels, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void ScreenBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(38, 72, 128));
    g.setColorAt(1, QColor(12, 24, 48));
    p.fillRect(rect(), g);
}

}  // namespace tavrel
