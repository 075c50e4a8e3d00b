/*
 * Works out where the parts of a pager page go, by plain arithmetic on a frame or box size with no
 * widgets and no stored state. The icon layout starts from the plain single-item frames and
 * replaces just the header. Vertical shares are taken from the height less 20, so the parts grow
 * and shrink together.
 */
#include "ui/pagers/PagerGeometry.h"

namespace tavrel::pagers {

SingleItemFrames singleItemFrames(const QRectF& f) {
    const double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    SingleItemFrames r;
    // With y = 0 and h = 420 the header spans 10 to 105, the body 115 to 400, and both labels
    // start at 400.
    r.header = QRectF(x + 10, y + 10, w - 20, (h - 20) * 0.25 - 5);
    r.body = QRectF(x + 10, (h - 20) * 0.25 + 15, w - 20, (h - 20) * 0.75 - 15);
    r.pageNumberLabel = QRectF(x + 10, h - 20, (w - 20) / 3, 15);
    r.infoLabel = QRectF(x + 10 + (w - 20) / 3, h - 20, 2 * (w - 20) / 3, 15);
    r.hiddenItemIndexLabel = r.pageNumberLabel;
    return r;
}

SingleItemFrames imageItemFrames(const QRectF& f) {
    SingleItemFrames r = singleItemFrames(f);
    r.header = QRectF(f.x() + 100, f.y() + 10, f.width() - 110, (f.height() - 20) * 0.25 - 5);
    return r;
}

QRectF imageItemIconFrame(const QRectF& f) {
    return QRectF(f.x() + 10, f.y() + 15, 80, (f.height() - 20) * 0.22 - 5);
}

QRectF textPageRect(QSizeF body) { return QRectF(5, 5, body.width() - 10, body.height() - 10); }

QRectF headerLineFrame(QSizeF header, int k, int n) {
    // Guards the division by n. For a height of 95 and n = 3 each line is 29 high, at 4, 33 and
    // 62.
    if (n <= 0 || k < 0) return {};
    const double line = (header.height() - 2 - 2.0 * n) / n;
    return QRectF(5, 4 + k * line, header.width() - 4, line);
}

DetailFrames detailFrames(const QRectF& f, bool withIcon) {
    const double y = f.y(), w = f.width(), h = f.height();
    DetailFrames r;
    r.header = withIcon ? QRectF(100, y + 10, w - 110, (h - 20) * 0.25 - 5) : QRectF(10, y + 10, w - 20, (h - 20) * 0.25 - 5);
    r.icon = withIcon ? QRectF(10, y + 15, 80, (h - 20) * 0.22 - 5) : QRectF();
    r.table = QRectF(10, (h - 20) * 0.25 + 15, w - 20, (h - 20) * 0.75 - 15);
    return r;
}

QPointF spinnerCorner(QSizeF box) { return QPointF(box.width() / 2 - 10, box.height() / 2 - 10); }

}  // namespace tavrel::pagers
