/*
 * Builds a sectioned list in which each row is a live cell widget, stacked top to bottom on one
 * body widget inside a scroll area. reloadData() recycles the old cells, asks the source for new
 * ones and the delegate for optional views, and relayout() then gives everything its place. Cells
 * track their own presses and swipes and pass them to the table, which keeps the single selection
 * and the single pending delete confirmation. Identified cells go to a pool for reuse. The path
 * stored in a cell is refreshed on each relayout(), so it holds only until rows change.
 */
#include "ui/kit/TableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QScroller>

#include "ui/kit/Artwork.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel::kit {

namespace {
constexpr int kGroupMargin = 10;
// Serves both as the leftward travel that makes a swipe and as the limit on vertical drift.
constexpr int kSwipeDistance = 30;
const QColor kGroupedBackground(214, 219, 228);
}  // namespace

// ---- TableViewCell

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : QFrame(parent), style_(style), reuseId_(reuseIdentifier) {
    setFocusPolicy(Qt::TabFocus);
    content_ = new QWidget(this);
    text_ = new Label(content_);
    text_->setFont(kit::font(style == Subtitle ? 11 : 12, true));
    detail_ = new Label(content_);
    detail_->setFont(kit::font(style == Subtitle ? 9 : 11));
    detail_->setTextColor(style == Value1 ? QColor(56, 84, 135) : QColor(110, 110, 110));
    detail_->setAlignment(style == Value1 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
    detail_->setVisible(style != Default);
    // Presses on the labels fall through to the cell, which does the tap and swipe tracking.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    detail_->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kScreenWidth, 44);
}

// Creates the image view on first use, so cells without a picture carry none.
ImageView* TableViewCell::imageView() {
    if (!image_) {
        image_ = new ImageView(content_);
        image_->setContentMode(ImageView::AspectFit);
        image_->setAttribute(Qt::WA_TransparentForMouseEvents);
        image_->show();
        relayout();
    }
    return image_;
}

void TableViewCell::setAccessoryType(Accessory a) {
    accessory_ = a;
    relayout();
    update();
}

// Takes ownership of the view and deletes the previous one later. Passing null just removes it.
void TableViewCell::setAccessoryView(QWidget* view) {
    if (accessoryView_ && accessoryView_ != view) accessoryView_->deleteLater();
    accessoryView_ = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    relayout();
}

// Changes only the look of the cell. The table's own record of the selection is kept by
// selectRow() and deselectRow().
void TableViewCell::setSelected(bool on) {
    selected_ = on;
    const QColor c = on ? QColor(Qt::white) : QColor(Qt::black);
    text_->setTextColor(c);
    if (style_ != Value1) detail_->setTextColor(on ? QColor(Qt::white) : QColor(110, 110, 110));
    else detail_->setTextColor(on ? QColor(Qt::white) : QColor(56, 84, 135));
    update();
}

void TableViewCell::setBackgroundColor(const QColor& c) {
    background_ = c;
    update();
}

bool TableViewCell::isShowingDeleteButton() const { return delete_ && !delete_->isHidden(); }

// Clears what the last row left behind before the cell enters the pool. The image view is kept but
// its name emptied, which makes relayout() give it no space and move the text back to the left
// edge.
void TableViewCell::prepareForReuse() {
    setSelected(false);
    setEditControl(false, false);
    showDeleteConfirmation(false);
    text_->clear();
    detail_->clear();
    if (image_) image_->setImageName(QString());
    accessory_ = NoAccessory;
}

// Runs the same path as a tap: the table handles selection first, then clicked() is emitted, even
// where the table does not allow selection.
void TableViewCell::click() {
    if (table_) table_->cellClicked(this);
    emit clicked();
}

void TableViewCell::setEditControl(bool editing, bool canEdit) {
    editing_ = editing;
    canEdit_ = canEdit;
    // The minus button is made only for a row that can be edited, and then kept and merely shown
    // or hidden. A press on it toggles the Delete button.
    if (editing && canEdit && !minus_) {
        minus_ = new Button(this);
        minus_->setImageName(QStringLiteral("delete_minus.png"));
        minus_->setAccessibleName(tr("Delete %1").arg(text_->text()));
        connect(minus_, &QAbstractButton::clicked, this, [this] { showDeleteConfirmation(!isShowingDeleteButton()); });
    }
    if (minus_) minus_->setVisible(editing && canEdit);
    if (!editing) showDeleteConfirmation(false);
    relayout();
}

void TableViewCell::showDeleteConfirmation(bool on) {
    if (on && !delete_) {
        delete_ = new Button(tr("Delete"), this);
        delete_->setBackgroundColor(QColor(204, 38, 38));
        connect(delete_, &QAbstractButton::clicked, this, [this] {
            if (table_) table_->deleteConfirmed(this);
        });
    }
    if (delete_) delete_->setVisible(on);
    if (on && table_) {
        // Only one row may ask for confirmation at a time. The call on the other cell passes false
        // and so does not come back into this branch.
        if (table_->confirming_ && table_->confirming_ != this) table_->confirming_->showDeleteConfirmation(false);
        table_->confirming_ = this;
    }
    relayout();
}

void TableViewCell::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    relayout();
}

// Shares out the width from both edges inwards, then lays out image and text in what is left. The
// right side holds one thing at most: the Delete button, else the accessory view, else space for a
// painted mark. In a cell 300 wide, the content runs from 10 to 290; with Delete at 226 to 290 it
// ends at 220, and with the minus button it starts at 40.
void TableViewCell::relayout() {
    const int h = height(), w = width();
    int left = 10, right = w - 10;
    if (minus_ && !minus_->isHidden()) {
        minus_->setGeometry(6, (h - 30) / 2, 30, 30);
        left = 40;
    }
    if (delete_ && !delete_->isHidden()) {
        delete_->setGeometry(right - 64, (h - 30) / 2, 64, 30);
        // The accessory view is not hidden meanwhile, so Delete has to lie above it.
        delete_->raise();
        right -= 70;
    } else if (accessoryView_) {
        const QSize s = accessoryView_->size();
        accessoryView_->move(right - s.width(), (h - s.height()) / 2);
        right -= s.width() + 6;
    } else if (accessory_ != NoAccessory) {
        right -= 20;
    }
    content_->setGeometry(left, 0, qMax(0, right - left), h);
    const int cw = content_->width();
    int tx = 0;
    if (image_ && !image_->imageName().isEmpty()) {
        const int side = qMin(h - 8, 40);
        image_->setGeometry(0, (h - side) / 2, side, side);
        tx = side + 8;
    } else if (image_) {
        image_->setGeometry(0, 0, 0, 0);
    }
    switch (style_) {
        case Default: text_->setGeometry(tx, 0, cw - tx, h); break;
        case Subtitle: {
            // Without a detail text the title takes the full height and is centred as in a plain
            // row.
            const bool hasDetail = !detail_->text().isEmpty();
            text_->setGeometry(tx, hasDetail ? 2 : 0, cw - tx, hasDetail ? h / 2 : h);
            detail_->setGeometry(tx, h / 2, cw - tx, h / 2 - 2);
            break;
        }
        case Value1: {
            const int want = text_->fontMetrics().horizontalAdvance(text_->text()) + 8;
            // The title gets the width it needs, up to two thirds. With 280 available the limit is
            // 186; a title needing 100 leaves 180 for the detail.
            const int tw = qMin(want, (cw - tx) * 2 / 3);
            text_->setGeometry(tx, 0, tw, h);
            detail_->setGeometry(tx + tw, 0, qMax(0, cw - tx - tw), h);
            break;
        }
    }
}

void TableViewCell::mousePressEvent(QMouseEvent* e) {
    pressed_ = true;
    swiped_ = false;
    pressPos_ = e->position().toPoint();
    if (selectable_ && table_ && table_->allowsSelection_ && (!table_->editing_ || table_->selectDuringEdit_)) {
        // Only a highlight for the press; the table's selection changes on release. Rows that
        // cannot be selected now are not highlighted.
        selected_ = true;
        update();
    }
    e->accept();
}

void TableViewCell::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) return;
    const QPoint d = e->position().toPoint() - pressPos_;
    // Moving from x 200 to 165 with little vertical drift counts as a swipe; stopping at 170 does
    // not, as the distance must exceed 30. swiped_ keeps it to one report per press and stops the
    // release from acting as a tap.
    if (!swiped_ && d.x() < -kSwipeDistance && qAbs(d.y()) < kSwipeDistance) {
        swiped_ = true;
        if (table_) table_->cellSwiped(this);
    }
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    pressed_ = false;
    // Drops the press highlight before click() runs, so that a release outside the cell or after a
    // swipe leaves no trace. If the tap does select the row, selectRow() turns the highlight on
    // again.
    if (table_ && table_->selected_ != path_) {
        selected_ = false;
        update();
    }
    if (!swiped_ && rect().contains(e->position().toPoint())) click();
}

void TableViewCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline inside the widget and sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = selected_ ? QColor(40, 110, 220) : background_;
    if (grouped_) {
        // One rounded group per section: round only the outer corners.
        QPainterPath path;
        const qreal rad = 9;
        // A middle row gets radius 0 at both ends and skips the arcs, which makes a plain
        // rectangle; a section's only row is round at all four corners.
        const qreal top = firstInSection_ ? rad : 0, bottom = lastInSection_ ? rad : 0;
        path.moveTo(r.left(), r.top() + top);
        // The outline runs clockwise from the left edge. Qt counts angles anticlockwise, hence the
        // sweeps of -90.
        if (top) path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
        path.lineTo(r.right() - top, r.top());
        if (top) path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
        path.lineTo(r.right(), r.bottom() - bottom);
        if (bottom) path.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
        path.lineTo(r.left() + bottom, r.bottom());
        if (bottom) path.arcTo(QRectF(r.left(), r.bottom() - 2 * rad, 2 * rad, 2 * rad), 270, -90);
        path.closeSubpath();
        p.fillPath(path, fill);
        p.setPen(QPen(QColor(170, 175, 185), 1));
        p.drawPath(path);
    } else {
        p.fillRect(rect(), fill);
        p.setPen(QColor(224, 224, 224));
        p.drawLine(QPointF(10, height() - 0.5), QPointF(width(), height() - 0.5));
    }
    // The accessory view or the Delete button already fills this spot.
    if (accessoryView_ || isShowingDeleteButton()) return;
    // The mark must fit in the strip that relayout() frees: content ends 30 from the right edge,
    // and the widest mark, the disc, starts 27 from it.
    const qreal cx = width() - 20, cy = height() / 2.0;
    QPen mark(selected_ ? QColor(Qt::white) : QColor(128, 128, 128), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (accessory_) {
        case DisclosureIndicator:
            p.setPen(mark);
            p.drawPolyline(QPolygonF({QPointF(cx, cy - 5), QPointF(cx + 5, cy), QPointF(cx, cy + 5)}));
            break;
        case DetailDisclosureButton:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 110, 220));
            p.drawEllipse(QPointF(cx + 2, cy), 9, 9);
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(cx, cy - 4), QPointF(cx + 4, cy), QPointF(cx, cy + 4)}));
            break;
        case Checkmark:
            mark.setColor(selected_ ? QColor(Qt::white) : QColor(56, 84, 135));
            p.setPen(mark);
            p.drawPolyline(QPolygonF({QPointF(cx - 4, cy), QPointF(cx, cy + 4), QPointF(cx + 7, cy - 6)}));
            break;
        case NoAccessory: break;
    }
}

// ---- TableView

TableView::TableView(Style style, QWidget* parent) : QScrollArea(parent), style_(style) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body_ = new QWidget;
    body_->setAutoFillBackground(true);
    setWidget(body_);
    setWidgetResizable(false);
    setTableBackgroundColor(style == Grouped ? kGroupedBackground : QColor(Qt::white));
    if (style == Grouped) setRowHeight(44);
    // Kinetic scrolling on a touch screen; with a mouse, the wheel and the bar
    // (a mouse drag on a row is its swipe).
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
}

TableView::~TableView() {
    // Pooled cells have no parent, so Qt will not delete them. The cells in use are children of
    // body_ and go with it.
    for (auto& list : reuse_) qDeleteAll(list);
}

void TableView::setFrame(const QRectF& f) { kit::setFrame(this, f); }

void TableView::setTableBackgroundColor(const QColor& c) {
    QPalette p = body_->palette();
    p.setColor(QPalette::Window, c);
    body_->setPalette(p);
    // The viewport takes the colour too, so an area not covered by body_ looks the same.
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
}

// Counts the rows loaded by the last reload, less those deleted since, without asking the source.
// An unknown section gives 0.
int TableView::numberOfRows(int section) const {
    return section >= 0 && section < rows_.size() ? int(rows_[section].size()) : 0;
}

// Detaches the cell from the table, then pools it under its identifier. A cell without an
// identifier could not be found again, so it is deleted.
void TableView::recycle(TableViewCell* cell) {
    cell->hide();
    cell->setParent(nullptr);
    cell->table_ = nullptr;
    if (cell->reuseIdentifier().isEmpty()) {
        delete cell;
        return;
    }
    cell->prepareForReuse();
    reuse_[cell->reuseIdentifier()] << cell;
}

// Hands over a pooled cell, or null when there is none. It leaves the pool and has no parent until
// reloadData() attaches it, so the caller has to return it from cellForRow or delete it.
TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    auto it = reuse_.find(identifier);
    if (it == reuse_.end() || it->isEmpty()) return nullptr;
    return it->takeLast();
}

QWidget* TableView::makeTitleView(const QString& text, bool header, int section) {
    // Null stands for "no title"; it is still added to the section lists so that their indexes
    // match the sections.
    if (text.isEmpty()) return nullptr;
    auto* l = new Label(text);
    l->setWordWrap(true);
    if (style_ == Grouped) {
        l->setFont(kit::font(header ? 12 : 10, header));
        l->setTextColor(header ? QColor(76, 86, 108) : QColor(90, 98, 115));
        l->setAlignment(header ? (Qt::AlignLeft | Qt::AlignBottom) : Qt::AlignHCenter | Qt::AlignTop);
        l->setContentsMargins(header ? 10 : 0, header ? 0 : 4, 0, header ? 5 : 0);
    } else {
        l->setFont(kit::font(11, true));
        l->setTextColor(Qt::white);
        l->setContentsMargins(10, 0, 10, 0);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QColor(140, 152, 170));
        l->setPalette(p);
    }
    l->setProperty("tableSection", section);
    return l;
}

// Rebuilds the table from the source and drops the selection and any pending confirmation. Without
// a source the table is left with no rows.
void TableView::reloadData() {
    for (auto& section : rows_)
        for (TableViewCell* c : section) recycle(c);
    rows_.clear();
    // Views supplied by the delegate are deleted here as well, so viewForHeader and viewForFooter
    // must return a new widget on each reload.
    for (auto& h : sectionHeaders_) delete h.data();
    for (auto& f : sectionFooters_) delete f.data();
    sectionHeaders_.clear();
    sectionFooters_.clear();
    selected_ = {-1, -1};
    confirming_ = nullptr;
    if (!source_) {
        relayout();
        return;
    }
    const int sections = qMax(0, source_->numberOfSections(this));
    for (int s = 0; s < sections; ++s) {
        QWidget* h = delegate_ ? delegate_->viewForHeader(this, s) : nullptr;
        if (!h) h = makeTitleView(source_->titleForHeader(this, s), true, s);
        QWidget* f = delegate_ ? delegate_->viewForFooter(this, s) : nullptr;
        if (!f) f = makeTitleView(source_->titleForFooter(this, s), false, s);
        for (QWidget* v : {h, f})
            if (v) {
                v->setParent(body_);
                v->show();
            }
        sectionHeaders_ << h;
        sectionFooters_ << f;
        QList<TableViewCell*> cells;
        const int n = qMax(0, source_->numberOfRows(this, s));
        for (int r = 0; r < n; ++r) {
            TableViewCell* c = source_->cellForRow(this, {s, r});
            // A source that returns null gets a blank cell, which keeps row numbers in step with
            // the source.
            if (!c) c = new TableViewCell;
            c->table_ = this;
            c->path_ = {s, r};
            c->setParent(body_);
            // This ends in the cell's own relayout(), which measures the texts and image that
            // cellForRow has just set.
            c->setEditControl(editing_, source_->canEditRow(this, {s, r}));
            c->show();
            cells << c;
        }
        rows_ << cells;
    }
    relayout();
}

void TableView::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    relayout();
}

int TableView::contentHeight() const { return body_->height(); }

// Stacks header, sections and footer by a running y and renumbers the cells on the way. A negative
// height from the delegate means "use the default". A grouped table with one untitled section of
// two 44-pixel rows puts them at 10 and 54 and ends at 98 + 10 = 108.
void TableView::relayout() {
    const int w = viewport()->width() > 0 ? viewport()->width() : width();
    const bool grouped = style_ == Grouped;
    const int margin = grouped ? kGroupMargin : 0;
    int y = 0;
    if (header_) {
        header_->setGeometry(0, 0, w, header_->height());
        y += header_->height();
    }
    for (int s = 0; s < rows_.size(); ++s) {
        if (grouped) y += 10;
        if (QWidget* h = sectionHeaders_.value(s)) {
            int hh = delegate_ ? delegate_->heightForHeader(this, s) : -1;
            // A widget that has no height for a width reports -1, which gives 7 and so falls back
            // to the minimum of 30.
            if (hh < 0) hh = grouped ? qMax(30, h->heightForWidth(w - 20) + 8) : 22;
            h->setGeometry(0, y, w, hh);
            y += hh;
        }
        const auto& cells = rows_[s];
        for (int r = 0; r < cells.size(); ++r) {
            TableViewCell* c = cells[r];
            int rh = delegate_ ? delegate_->heightForRow(this, {s, r}) : -1;
            if (rh < 0) rh = rowHeight_;
            c->path_ = {s, r};
            c->grouped_ = grouped;
            c->firstInSection_ = r == 0;
            c->lastInSection_ = r == cells.size() - 1;
            c->setGeometry(margin, y, w - 2 * margin, rh);
            // A cell can become the first or last of its section without changing size, and its
            // corners must then be redrawn.
            c->update();
            y += rh;
        }
        if (QWidget* f = sectionFooters_.value(s)) {
            int fh = delegate_ ? delegate_->heightForFooter(this, s) : -1;
            if (fh < 0) fh = qMax(22, f->heightForWidth(w - 20) + 8);
            f->setGeometry(margin, y, w - 2 * margin, fh);
            y += fh;
        }
    }
    if (grouped && !rows_.isEmpty()) y += 10;
    if (footer_) {
        footer_->setGeometry(0, y, w, footer_->height());
        y += footer_->height();
    }
    // Never shorter than the viewport, so the background reaches the bottom of a short table.
    body_->resize(w, qMax(y, viewport()->height()));
}

// Takes ownership of the view; its present height is kept and only its width follows the table. A
// replaced view is deleted later.
void TableView::setTableHeaderView(QWidget* view) {
    if (header_ && header_ != view) header_->deleteLater();
    header_ = view;
    if (view) {
        view->setParent(body_);
        view->show();
    }
    relayout();
}

void TableView::setTableFooterView(QWidget* view) {
    if (footer_ && footer_ != view) footer_->deleteLater();
    footer_ = view;
    if (view) {
        view->setParent(body_);
        view->show();
    }
    relayout();
}

QWidget* TableView::headerViewForSection(int section) const { return sectionHeaders_.value(section); }
QWidget* TableView::footerViewForSection(int section) const { return sectionFooters_.value(section); }

TableViewCell* TableView::cellForRow(IndexPath p) const {
    if (p.section < 0 || p.section >= rows_.size()) return nullptr;
    const auto& cells = rows_[p.section];
    return p.row >= 0 && p.row < cells.size() ? cells[p.row] : nullptr;
}

QList<TableViewCell*> TableView::visibleCells() const {
    QList<TableViewCell*> out;
    // Cells are placed in body coordinates, so the visible area is the viewport's size moved down
    // by the scroll offset.
    const QRect seen(QPoint(0, verticalScrollBar()->value()), viewport()->size());
    for (const auto& section : rows_)
        for (TableViewCell* c : section)
            if (c->geometry().intersects(seen)) out << c;
    return out;
}

// Searches the lists by pointer instead of reading the cell's stored path; a cell that is not in
// the table gives {-1, -1}.
IndexPath TableView::indexPathForCell(const TableViewCell* cell) const {
    for (int s = 0; s < rows_.size(); ++s) {
        const int r = int(rows_[s].indexOf(const_cast<TableViewCell*>(cell)));
        if (r >= 0) return {s, r};
    }
    return {-1, -1};
}

// Switches the edit controls of all rows at once. Entering edit mode also drops the selection. A
// call that changes nothing emits nothing.
void TableView::setEditing(bool editing, bool animated) {
    (void)animated;
    if (editing_ == editing) return;
    editing_ = editing;
    for (int s = 0; s < rows_.size(); ++s)
        for (int r = 0; r < rows_[s].size(); ++r)
            rows_[s][r]->setEditControl(editing, source_ && source_->canEditRow(this, {s, r}));
    if (editing) deselectRow(selected_);
    emit editingChanged(editing);
}

void TableView::deleteRows(const QList<IndexPath>& paths) {
    QList<TableViewCell*> gone;
    // Finds all the cells before removing any, since each removal shifts the rows after it. With
    // paths {0,1} and {0,2}, the second would otherwise hit the old row 3. Paths that match no row
    // are skipped.
    for (const IndexPath& p : paths)
        if (TableViewCell* c = cellForRow(p)) gone << c;
    for (TableViewCell* c : gone) {
        for (auto& section : rows_) section.removeAll(c);
        // The stored path still holds the old position here, as renumbering waits for relayout()
        // below.
        if (selected_ == c->path_) selected_ = {-1, -1};
        recycle(c);
    }
    relayout();
}

// Moves the selection without telling the delegate or emitting a signal; cellClicked() adds those
// for user taps. A path that matches no row simply clears the selection.
void TableView::selectRow(IndexPath p, bool scroll) {
    if (TableViewCell* old = cellForRow(selected_)) old->setSelected(false);
    selected_ = {-1, -1};
    TableViewCell* c = cellForRow(p);
    if (!c) return;
    selected_ = p;
    c->setSelected(true);
    if (scroll) scrollToRow(p);
}

void TableView::deselectRow(IndexPath p) {
    if (TableViewCell* c = cellForRow(p)) c->setSelected(false);
    if (p == selected_) selected_ = {-1, -1};
}

QRect TableView::rectForRow(IndexPath p) const {
    TableViewCell* c = cellForRow(p);
    return c ? c->geometry() : QRect();
}

void TableView::scrollToRow(IndexPath p) {
    const QRect r = rectForRow(p);
    // Aims at the row's centre with a margin of half its height, which brings the whole row into
    // view. A missing row has an invalid rectangle and is ignored.
    if (r.isValid()) ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2);
}

void TableView::cellClicked(TableViewCell* cell) {
    if (confirming_) {
        // A tap anywhere else takes a pending delete confirmation away.
        if (confirming_ != cell || !editing_) {
            // This tap is used up by closing the confirmation and selects nothing. Outside edit
            // mode that includes a tap on the confirming row itself; in edit mode such a tap goes
            // on to the selection rules below.
            confirming_->showDeleteConfirmation(false);
            confirming_ = nullptr;
            return;
        }
    }
    if (!allowsSelection_ || !cell->selectable_) return;
    if (editing_ && !selectDuringEdit_) return;
    // Copied because the delegate may reload the table, which would recycle or delete the cell
    // before the signal is sent.
    const IndexPath p = cell->path_;
    selectRow(p);
    if (delegate_) delegate_->didSelectRow(this, p);
    emit rowSelected(p);
}

void TableView::cellSwiped(TableViewCell* cell) {
    // Edit mode has its own minus buttons, so swipes count only outside it and only on rows the
    // source lets be edited.
    if (editing_ || !source_ || !source_->canEditRow(this, cell->path_)) return;
    if (delegate_) delegate_->willBeginEditingRow(this, cell->path_);
    cell->showDeleteConfirmation(true);
}

void TableView::deleteConfirmed(TableViewCell* cell) {
    // The path is copied and the confirmation closed before the source is called, as commitDelete
    // may recycle this cell. The table removes no row here by itself.
    const IndexPath p = cell->path_;
    cell->showDeleteConfirmation(false);
    confirming_ = nullptr;
    if (source_) source_->commitDelete(this, p);
}

}  // namespace tavrel::kit
