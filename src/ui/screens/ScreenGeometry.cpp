/*
 * Works out where grid tiles, chart bars and panels go from the sizes passed in and fixed point
 * values. The functions share no state, so they can be called in any order. Frames stay fractional
 * and are not clamped: a view smaller than its margins yields negative sizes.
 */
#include "ui/screens/ScreenGeometry.h"

#include <cmath>

namespace tavrel::screens {

QRectF gridTileFrame(const GridMetrics& g, QSizeF viewSize, int slot, double heightReduction) {
    const double w = viewSize.width();
    const double h = viewSize.height() - heightReduction;
    // The sums in brackets are whole points; the division is not rounded.
    const int xUsed = g.xSpacing * (g.columns - 1) + 2 * g.xMargin;
    const int yUsed = g.ySpacing * (g.rows - 1) + 2 * g.yMargin;
    const double tileW = (w - xUsed) / g.columns;
    const double tileH = (h - yUsed) / g.rows;
    // With kFullGridMetrics in a 320 x 480 view, tiles are (320 - 20) / 3 = 100 wide and (480 -
    // 55) / 4 = 106.25 high; slot 4 is column 1, row 1, at (110, 131.25).
    const double x = g.xMargin + (slot % g.columns) * (g.xSpacing + tileW);
    const double y = g.yMargin + (slot / g.columns) * (g.ySpacing + tileH);
    return {x, y, tileW, tileH};
}

int gridPageCount(int items, const GridMetrics& grid) {
    if (items <= 0) return 0;
    const int per = grid.perPage();
    return items / per + (items % per > 0 ? 1 : 0);
}

QRectF gridPageControlFrame(const QRectF& gridFrame) {
    return {gridFrame.x(), gridFrame.height() - 36, gridFrame.width(), 36};
}

int pageForScrollOffset(double offsetX, double pageWidth) {
    if (pageWidth <= 0) return 0;
    // The page turns at half a width: for width 320, offset 159 gives -1 + 1 = 0 and 160 gives 0 +
    // 1 = 1. Truncating instead of flooring would make both 1.
    return int(std::floor((offsetX - pageWidth / 2) / pageWidth)) + 1;
}

TileFrames iconLabelTileFrames(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    const double s = std::min(h - 33, w - 5);
    TileFrames f;
    f.background = {0, 0, w, h};
    f.icon = {(w - s) / 2, 0, s, h - 33};
    f.label = {0, h - 29, w, 29};
    f.newBadge = {w - 40, -5, 45, 45};
    return f;
}

QRectF emotionBarRect(QSizeF viewSize, int index, double value) {
    const double w = viewSize.width() - 10;
    const double b = (viewSize.height() - 10) / 16;
    const double height = value * w;
    // In a 100 x 100 view, value 0.5 gives height 45, a bar from y 50 down to 95.
    return QRectF(5 + index * b, 95 - height, b, height).normalized();
}

SkillPanelFrames skillPanelFrames(QSizeF screen) {
    SkillPanelFrames f;
    const double W = screen.width();
    const double H = screen.height();
    f.panelAway = {0, 500, W, H};
    f.box = {10, H - 370, W - 20, 370};
    // The box's own width is the panel width its contents are laid out in,
    // so the Hide button and the list stay inside the white box.
    const double pw = f.box.width();
    f.titleLabel = {5, 0, pw / 2, 50};
    f.hideButton = {pw - 85, 7, 80, 35};
    f.table = {0, 50, pw, 310};
    return f;
}

QRectF layoutScrollFrame(bool hasSearchBar) {
    if (!hasSearchBar) return {0, 0, 320, 480};
    return {0, kSearchBarHeight, 320, 480 - kSearchBarHeight - 5};
}

}  // namespace tavrel::screens
