/*
 * Shows one item as a header box with up to five title lines and an optional icon, over a table of
 * rows, all read from a data source. A reload drops any message, rebuilds the header labels,
 * reloads the table and marks the selected row again. The selection lives in one index that
 * outlasts the cells: each cell reads it as it is filled, and selection changes also touch cells
 * directly. The icon is fetched by path and set through a callback. A message label lies over the
 * table's frame and is raised above it when shown.
 */
#include "ui/pagers/HeaderBodySingleItemDetailView.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <climits>

#include "data/net/ResourceHandler.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/pagers/HeaderBodySingleItemView.h"

namespace tavrel {

using namespace pagers;

namespace {

// Marks the labels made by reloadHeaderData, so that headerLabels can tell them from other
// children of the header box.
const char* kHeaderTagProperty = "pagerHeaderTag";
// A row's text runs between the cell's 10-point margins.
constexpr int kCellMargins = 20;

// Used for both breaking a row's text and measuring its height, so the two agree. A viewport 320
// wide gives 300. A viewport without a width yet falls back to the table's own, and the result is
// at least 1.
int rowTextWidth(const kit::TableView* table) {
    const int width = table->viewport()->width() > 0 ? table->viewport()->width() : table->width();
    return std::max(1, width - kCellMargins);
}

// Fits the picture into the widget with its proportions kept and rounds the picture's own corners,
// not the widget's. A 200x100 image in a 50x50 widget is drawn 50x25, starting 12.5 down.
class DetailIcon : public QWidget {
public:
    explicit DetailIcon(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override {
        if (image.isNull() || width() <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        const QSizeF s = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatio);
        const QRectF r((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
        QPainterPath clip;
        clip.addRoundedRect(r, 10, 10);
        p.setClipPath(clip);
        p.drawImage(r, image);
    }
};

}  // namespace

HeaderBodySingleItemDetailView::HeaderBodySingleItemDetailView(const QRectF& frame, QWidget* parent)
    : TavrelItemView(kit::toRect(frame), parent) {
    iconView_ = new DetailIcon(this);
    iconView_->setObjectName(QStringLiteral("iconView"));
    headerView_ = new RoundedBox(HeaderBodySingleItemView::kHeaderColor, this);
    headerView_->setObjectName(QStringLiteral("headerView"));
    bodyView_ = new kit::TableView(kit::TableView::Plain, this);
    bodyView_->setObjectName(QStringLiteral("bodyView"));
    bodyView_->setAccessibleName(QStringLiteral("Sub-items"));
    bodyView_->setTableBackgroundColor(HeaderBodySingleItemView::kBodyColor);
    bodyView_->setSeparatorColor(HeaderBodySingleItemView::kHeaderColor);
    bodyView_->setDataSource(this);
    bodyView_->setDelegate(this);
    // Rows are chosen by voice.
    bodyView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    bodyView_->setStyleSheet(QStringLiteral("QScrollArea { border-radius: 10px; }"));
    infoLabel_ = new QLabel(this);
    infoLabel_->setObjectName(QStringLiteral("infoLabel"));
    infoLabel_->setTextFormat(Qt::PlainText);
    infoLabel_->setWordWrap(true);
    infoLabel_->setAlignment(Qt::AlignCenter);
    infoLabel_->setFont(paginationFont(QStringLiteral("Helvetica"), 12));
    infoLabel_->setAttribute(Qt::WA_TranslucentBackground);
    infoLabel_->hide();
    // Comes last because it positions all four children made above.
    placeFrames();
}

// Reads withIcon_, so a change to that flag shows only after another call.
void HeaderBodySingleItemDetailView::placeFrames() {
    const DetailFrames f = detailFrames(QRectF(0, 0, width(), height()), withIcon_);
    headerView_->setGeometry(kit::toRect(f.header));
    iconView_->setGeometry(kit::toRect(f.icon));
    bodyView_->setGeometry(kit::toRect(f.table));
    // The table's box has round corners like the header's.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), f.table.size()), 10, 10);
    // The mask is in the table's own coordinates, hence the rectangle at (0, 0), and must be
    // rebuilt whenever the table's size changes.
    bodyView_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    infoLabel_->setGeometry(kit::toRect(f.table));
}

void HeaderBodySingleItemDetailView::resizeEvent(QResizeEvent* event) {
    TavrelItemView::resizeEvent(event);
    placeFrames();
}

QList<QLabel*> HeaderBodySingleItemDetailView::headerLabels() const {
    QList<QLabel*> out;
    for (QObject* child : headerView_->children())
        if (auto* l = qobject_cast<QLabel*>(child); l && l->property(kHeaderTagProperty).isValid()) out << l;
    return out;
}

// The cast holds because the constructor makes iconView_ a DetailIcon and nothing replaces it.
void HeaderBodySingleItemDetailView::setIcon(const QImage& image) {
    static_cast<DetailIcon*>(iconView_)->image = image;
    iconView_->update();
}

QImage HeaderBodySingleItemDetailView::icon() const { return static_cast<DetailIcon*>(iconView_)->image; }

// isVisibleTo ignores whether the page itself is on screen, so a message set on a hidden page is
// still reported.
QString HeaderBodySingleItemDetailView::infoText() const { return infoLabel_->isVisibleTo(this) ? infoLabel_->text() : QString(); }

// A missing path leaves the stored image alone, an empty one clears it, and only a non-empty one
// sets withIcon_ and starts a fetch.
void HeaderBodySingleItemDetailView::reloadHeaderData() {
    withIcon_ = false;
    iconPath_.clear();
    if (dataSource_) {
        if (std::optional<QString> path = dataSource_->headerImage(this)) {
            if (path->isEmpty()) {
                setIcon(QImage());
            } else {
                withIcon_ = true;
                iconPath_ = *path;
                // The callback may outlive this page; the guard turns null when the page is
                // destroyed and the image is then dropped.
                QPointer<HeaderBodySingleItemDetailView> guard(this);
                ResourceComponent component;
                component.setImage = [guard](const QImage& image) {
                    if (guard) guard->setIcon(image);
                };
                ResourceHandler::fetchResourceByPath(*path, QStringLiteral("image"), component);
            }
        }
    }
    // Must precede the labels below, whose frames are computed from the header box's size with or
    // without the icon.
    placeFrames();
    for (QLabel* l : headerLabels()) {
        l->hide();
        // Detaching removes the label from the header's children at once, while deleteLater leaves
        // the object alive until the event loop runs.
        l->setParent(nullptr);
        l->deleteLater();
    }
    const int n = dataSource_ ? dataSource_->numberOfHeadersData(this) : 0;
    int placed = 0;
    for (int k = 0; k < 5 && dataSource_; ++k) {
        const QString title = dataSource_->headerBodyViewTitleForHeaderAtIndex(this, k);
        if (title.isEmpty()) continue;
        // Lines share the box between the counted headers; with none counted, none is placed.
        const QRectF frame = headerLineFrame(headerView_->size(), placed, n);
        if (frame.isEmpty()) continue;
        auto* label = new QLabel(headerView_);
        label->setProperty(kHeaderTagProperty, kHeaderTagBase + k);
        kit::setTag(label, kHeaderTagBase + k);
        label->setTextFormat(Qt::PlainText);
        label->setFont(paginationFont(QStringLiteral("Helvetica"), 14));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(p);
        label->setAttribute(Qt::WA_TranslucentBackground);
        // The same margin on the right as on the left: the line ends inside
        // the box's rounded edge, with "…" when it is longer.
        QRect line = kit::toRect(frame);
        // QRect's right edge is inclusive, hence the -1: in a box 300 wide with a left margin of
        // 10, the line may end at 289 at most.
        line.setRight(std::min(line.right(), headerView_->width() - 1 - line.left()));
        label->setText(QFontMetrics(label->font()).elidedText(title, Qt::ElideRight, line.width()));
        label->setAccessibleName(title);
        label->setToolTip(title);
        label->setGeometry(line);
        label->show();
        ++placed;
    }
}

void HeaderBodySingleItemDetailView::reloadData() {
    infoLabel_->clear();
    infoLabel_->hide();
    reloadHeaderData();
    bodyView_->reloadData();
    higlightCurrentSelectedCell();
}

// If the table has no rows, the selection is refused and the old index stays, which is -1 on a new
// page.
void HeaderBodySingleItemDetailView::resetHeaderBodyView() {
    selectItemAtIndex(0);
    reloadData();
}

// Returns false for an index outside the rows and changes nothing. Choosing the selected row again
// returns true without scrolling.
bool HeaderBodySingleItemDetailView::selectItemAtIndex(int index) {
    if (index < 0 || index >= bodyView_->numberOfRows(0)) return false;
    if (index == selectedRowIndex_) return true;
    if (selectedRowIndex_ >= 0)
        if (kit::TableViewCell* old = bodyView_->cellForRow({0, selectedRowIndex_})) old->setSelected(false);
    selectedRowIndex_ = index;
    higlightCurrentSelectedCell();
    bodyView_->scrollToRow({0, index});
    return true;
}

void HeaderBodySingleItemDetailView::showInfo(const QString& text) {
    // The message stays: the rows go because the source answers none while
    // it is shown, and the selection returns to the first row.
    infoLabel_->setText(text);
    infoLabel_->show();
    infoLabel_->raise();
    reloadHeaderData();
    bodyView_->reloadData();
    // Set directly, because selectItemAtIndex would refuse row 0 in an empty table.
    selectedRowIndex_ = 0;
}

// A row with empty text is not marked, the same rule cellForRow applies.
void HeaderBodySingleItemDetailView::higlightCurrentSelectedCell() {
    kit::TableViewCell* cell = bodyView_->cellForRow({0, selectedRowIndex_});
    if (cell && !cell->textLabel()->text().isEmpty()) cell->setSelected(true);
}

// Refreshes the rows only; the header and any message stay as they were.
void HeaderBodySingleItemDetailView::viewWillAppear() { bodyView_->reloadData(); higlightCurrentSelectedCell(); }

// The huge height leaves the text free to wrap, and halving INT_MAX keeps clear of overflow. Text
// 34 high gives a row of 54.
int HeaderBodySingleItemDetailView::rowHeightForText(const QString& text, int width) {
    const QFont font = paginationFont(QStringLiteral("Helvetica"), kRowFontSize);
    const QFontMetrics fm(font);
    // As the row shows it: a word too long for a line is broken, not cut.
    return fm.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX / 2), Qt::TextWordWrap,
                           kit::breakableText(text, font, std::max(1, width)))
               .height() +
           20;
}

int HeaderBodySingleItemDetailView::numberOfRows(kit::TableView*, int) {
    return dataSource_ ? std::max(0, dataSource_->numberOfDataRows(this)) : 0;
}

// A reused cell still carries its former row's content, so text, font, colour and selection are
// all set again. The accessible name gets the source text, not the form prepared for breaking.
kit::TableViewCell* HeaderBodySingleItemDetailView::cellForRow(kit::TableView* table, kit::IndexPath path) {
    kit::TableViewCell* cell = table->dequeueReusableCell(kCellIdentifier);
    if (!cell) cell = new kit::TableViewCell(kit::TableViewCell::Default, kCellIdentifier);
    const QString text = dataSource_ ? dataSource_->headerBodyViewDataBodyAtIndex(this, path.row) : QString();
    cell->textLabel()->setTextFormat(Qt::PlainText);
    cell->textLabel()->setWordWrap(true);
    cell->textLabel()->setFont(paginationFont(QStringLiteral("Helvetica"), kRowFontSize));
    // Wrapped at the width the cell gives its text, long words and addresses too.
    cell->textLabel()->setText(kit::breakableText(text, cell->textLabel()->font(), rowTextWidth(table)));
    cell->setAccessibleName(text);
    cell->setBackgroundColor(HeaderBodySingleItemView::kBodyColor);
    cell->setSelected(path.row == selectedRowIndex_ && !text.isEmpty());
    return cell;
}

// Without a source a short word stands in, giving the height of a single line.
int HeaderBodySingleItemDetailView::heightForRow(kit::TableView* table, kit::IndexPath path) {
    const QString text = dataSource_ ? dataSource_->headerBodyViewDataBodyAtIndex(this, path.row) : QStringLiteral("hi");
    return rowHeightForText(text, rowTextWidth(table));
}

// Clears the table's own selection and only reports the row; selectedRowIndex_ does not move here.
void HeaderBodySingleItemDetailView::didSelectRow(kit::TableView* table, kit::IndexPath path) {
    table->deselectRow(path);
    if (eventHandler_) eventHandler_->headerBodyViewDidSelectItemAtIndex(this, path.row);
}

}  // namespace tavrel
