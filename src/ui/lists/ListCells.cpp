/*
 * Builds the rows that lists show: an icon with title, info and description, an icon with a title,
 * and a "load more" row. In the first two, the cell holds one item view filling its content view,
 * and that view places its labels and icon whenever it is resized. Icons arrive through
 * ListIconView, which asks for an image by path and accepts the answer only while it still shows
 * that path. Labels and item views ignore the mouse, so a tap goes to the cell behind them.
 */
#include "ui/lists/ListCells.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QPointer>

#include "data/net/ResourceHandler.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

// The same colour as the letter rows' background in TwoViewListWithLoadMore, but opaque where that
// one is half transparent.
const QColor kReadingHighlight = QColor::fromRgbF(0.81f, 0.86f, 0.93f, 1.0f);

namespace {
// One line, cut with "..." when it does not fit.
QLabel* makeLabel(QWidget* parent, qreal points, bool bold, const QColor& color) {
    auto* l = new kit::Label(parent);
    l->setFont(kit::font(points, bold));
    l->setTextColor(color);
    l->setElideMode(Qt::ElideRight);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}
}  // namespace

// ---------------------------------------------------------------- icon

ListIconView::ListIconView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ListIconView::showIconAtPath(const QString& path) {
    // An unchanged path is skipped only once its image is there; while it is missing, the call
    // asks again.
    if (path == path_ && !image_.isNull()) return;
    path_ = path;
    // Removes the previous item's picture at once, so a reused row does not show it during the
    // fetch. An empty path ends with this blank icon.
    setIcon(QImage());
    if (path.isEmpty()) return;
    QPointer<ListIconView> self(this);
    ResourceComponent component;
    // If the row moves from a.png to b.png before a.png arrives, the late answer carries the old
    // path and is dropped. The QPointer covers a view deleted in the meantime.
    component.setImage = [self, path](const QImage& image) {
        // The row may show another item by now.
        if (self && self->path_ == path) self->setIcon(image);
    };
    ResourceHandler::fetchResourceByPath(path, QStringLiteral("image"), component);
}

void ListIconView::setIcon(const QImage& image) {
    image_ = image;
    if (image.isNull()) {
        clear();
        return;
    }
    // A view without a size yet is treated as 1 by 1, since scaling to nothing gives a null image.
    // The aspect is kept: a 60 by 30 image in a 30 by 30 view becomes 30 by 15.
    setPixmap(QPixmap::fromImage(image.scaled(size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation)));
}

// ---------------------------------------------------------------- four-view row

FourViewCellItemView::FourViewCellItemView(const QRect& frame, QWidget* parent) : TavrelItemView(frame, parent) {
    titleLabel_ = makeLabel(this, 11, true, Qt::black);
    infoLabel_ = makeLabel(this, 9, false, QColor(40, 80, 200));
    infoLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    iconView_ = new ListIconView(this);
    descriptionLabel_ = makeLabel(this, 9.5, false, Qt::darkGray);
    // Set after the children exist, because a resize leads to relayout(), which uses all of them.
    setGeometry(frame);
}

void FourViewCellItemView::setBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void FourViewCellItemView::resizeEvent(QResizeEvent* event) {
    TavrelItemView::resizeEvent(event);
    relayout();
}

void FourViewCellItemView::relayout() {
    // Heights are in fiftieths of the row: at 55 high, u is 1.1 and the description runs from 22
    // to 44.
    const double w = width(), h = height(), u = h / 50.0;
    // The info (a date, a count) keeps its whole text; the title gives way.
    const double info = std::min(w / 3, double(infoLabel_->fontMetrics().horizontalAdvance(infoLabel_->text()) + 4));
    // In a row 320 wide with an info width of 64, the title spans 35 to 240 and the info 246 to
    // 310, leaving a gap of 6 and a margin of 10. The info gets at most a third of the row, and
    // the title shrinks to 0 in a very narrow one. As the split depends on the info's text, a new
    // text needs a new layout.
    titleLabel_->setGeometry(kit::toRect(QRectF(35, 5, std::max(0.0, w - 45 - info - 6), 15 * u)));
    infoLabel_->setGeometry(kit::toRect(QRectF(w - 10 - info, 5, info, 15 * u)));
    iconView_->setGeometry(kit::toRect(QRectF(2, h / 2 - 15, 30, 30)));
    descriptionLabel_->setGeometry(kit::toRect(QRectF(35, 20 * u, w - 50, 20 * u)));
}

void FourViewCellItemView::paintEvent(QPaintEvent*) {
    // Fills the whole row; the labels and the icon are child widgets and are drawn over it.
    QPainter(this).fillRect(rect(), background_);
}

FourViewCell::FourViewCell() : kit::TableViewCell(kit::TableViewCell::Default, QString::fromLatin1(kIdentifier)) {
    // Gives the content view a starting size to build the item view from; the layout below takes
    // over from there.
    resize(kit::kScreenWidth, 55);
    itemView_ = new FourViewCellItemView(contentView()->rect(), contentView());
    itemView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The row fills the content view whatever the accessory or editing leaves.
    auto* fill = new QVBoxLayout(contentView());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(itemView_);
}

// ---------------------------------------------------------------- load more

LoadMoreViewCell::LoadMoreViewCell()
    : kit::TableViewCell(kit::TableViewCell::Default, QString::fromLatin1(kIdentifier)) {
    resize(kit::kScreenWidth, 55);
    loadMoreLabel_ = makeLabel(contentView(), 11, false, QColor(40, 80, 200));
    loadMoreLabel_->setText(QStringLiteral("Load More Items ..."));
    totalItemsLabel_ = makeLabel(contentView(), 9.5, false, Qt::darkGray);
    setAccessibleName(QStringLiteral("Load More Items"));
}

void LoadMoreViewCell::resizeEvent(QResizeEvent* event) {
    // The base class goes first, as the sizes below are read from the content view.
    kit::TableViewCell::resizeEvent(event);
    const double u = contentView()->height() / 50.0;
    loadMoreLabel_->setGeometry(kit::toRect(QRectF(35, 5, 200, 15 * u)));
    // Uses the same left edge and fiftieths as the description in FourViewCellItemView, so both
    // kinds of row line up in one list.
    totalItemsLabel_->setGeometry(kit::toRect(QRectF(35, 20 * u, contentView()->width() - 50, 20 * u)));
}

// ---------------------------------------------------------------- icon and title

TextImageCellItemView::TextImageCellItemView(const QRect& frame, QWidget* parent) : TavrelItemView(frame, parent) {
    titleLabel_ = makeLabel(this, 11, true, Qt::black);
    iconView_ = new ListIconView(this);
    setGeometry(frame);
}

void TextImageCellItemView::resizeEvent(QResizeEvent* event) {
    TavrelItemView::resizeEvent(event);
    // Both stay centred for the row's height.
    const double h = height();
    // At a height of 55 both start at 12.5 and are 30 high, leaving 12.5 below. The title begins
    // right of the icon at 35 and stops 10 before the edge.
    titleLabel_->setGeometry(kit::toRect(QRectF(35, h / 2 - 15, std::max(0, width() - 45), 30)));
    iconView_->setGeometry(kit::toRect(QRectF(2, h / 2 - 15, 30, 30)));
}

void TextImageCellItemView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::white); }

TextImageCell::TextImageCell() : kit::TableViewCell(kit::TableViewCell::Default, QString::fromLatin1(kIdentifier)) {
    resize(kit::kScreenWidth, 55);
    itemView_ = new TextImageCellItemView(contentView()->rect(), contentView());
    // Covers the children too, so the whole row responds as one.
    itemView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The row fills the content view whatever the accessory or editing leaves.
    auto* fill = new QVBoxLayout(contentView());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(itemView_);
}

}  // namespace tavrel
