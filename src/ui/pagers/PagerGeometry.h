#pragma once
#include <QRectF>
#include <QSizeF>

// Frames of the item pagers' pages in the phone's points, as plain numbers
// (widgets round them only when placed).
namespace tavrel::pagers {

// A one-item page of `frame` (its own creation frame, in its parent).
struct SingleItemFrames {
    QRectF header;
    QRectF body;
    QRectF pageNumberLabel;
    QRectF infoLabel;
    QRectF hiddenItemIndexLabel;
};
SingleItemFrames singleItemFrames(const QRectF& frame);
// The same page with an icon beside the header box.
SingleItemFrames imageItemFrames(const QRectF& frame);
QRectF imageItemIconFrame(const QRectF& frame);

// Where a text page sits inside a body box of `bodySize`.
QRectF textPageRect(QSizeF bodySize);

// Header line k of n in a header box of `headerSize`: lines share the height
// (header height - 2 - 2n) / n. No lines, no frame (an empty rectangle).
QRectF headerLineFrame(QSizeF headerSize, int k, int n);

// The items pager's page: header (with or without icon), icon, table.
struct DetailFrames {
    QRectF header;
    QRectF icon;  // empty without an icon
    QRectF table;
};
DetailFrames detailFrames(const QRectF& frame, bool withIcon);

// The centre of a spinner (20 x 20) in a box of `boxSize`: its top-left corner.
QPointF spinnerCorner(QSizeF boxSize);

}  // namespace tavrel::pagers
