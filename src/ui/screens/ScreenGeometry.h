#pragma once
#include <QRectF>
#include <QSizeF>

// Frames of the skill screens as plain numbers in the phone's points, so
// they can be checked without building a widget. Widgets round them only
// when they are placed.
namespace tavrel::screens {

// The six numbers of an icon grid.
struct GridMetrics {
    int rows;
    int columns;
    int xSpacing;
    int ySpacing;
    int xMargin;
    int yMargin;
    int perPage() const { return rows * columns; }
};

inline constexpr GridMetrics kSpacedGridMetrics{3, 3, 15, 18, 30, 40};
inline constexpr GridMetrics kFullGridMetrics{4, 3, 5, 5, 5, 20};

// The tile of `slot` (row by row, left to right) in a grid view of `viewSize`.
// `heightReduction` is taken off the height first (the spaced grid's search
// bar and its gap).
QRectF gridTileFrame(const GridMetrics& grid, QSizeF viewSize, int slot, double heightReduction = 0);
// Pages needed for `items` tiles: 0 for none.
int gridPageCount(int items, const GridMetrics& grid);
// The page indicator along the bottom of a grid of `gridFrame`.
QRectF gridPageControlFrame(const QRectF& gridFrame);
// The page under the scroll offset: floor((x - w/2) / w) + 1.
int pageForScrollOffset(double offsetX, double pageWidth);

// The parts of one icon-and-label tile of `tileSize`.
struct TileFrames {
    QRectF background;
    QRectF icon;
    QRectF label;
    QRectF newBadge;
};
TileFrames iconLabelTileFrames(QSizeF tileSize);

// One bar of the mood chart: emotion `index` (0-15) at `value` (0-1) in a
// chart view of `viewSize`. Bars rise from y = 95; the rectangle returned
// is normalised (positive height).
QRectF emotionBarRect(QSizeF viewSize, int index, double value);

// The skill activation panel inside a screen of `screenSize`.
struct SkillPanelFrames {
    QRectF panelAway;   // off screen, top at y 500
    QRectF box;         // the white box, in panel coordinates
    QRectF titleLabel;  // in box coordinates
    QRectF hideButton;
    QRectF table;
};
SkillPanelFrames skillPanelFrames(QSizeF screenSize);

// The scroll view of a layout view, with or without its search bar.
inline constexpr double kSearchBarHeight = 35;
QRectF layoutScrollFrame(bool hasSearchBar);

}  // namespace tavrel::screens
