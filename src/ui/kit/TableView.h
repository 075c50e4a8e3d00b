#pragma once
// Lists in sections, plain or grouped, built from a data source like the
// phone's table view: rows are cell widgets (reusable by identifier), with
// section headers and footers, row heights, an optional header view (the
// search bar) and editing (edit mode's delete buttons, or a swipe to the
// left on a row).
//
//   class Source : public kit::TableDataSource {
//       int numberOfSections(kit::TableView*) override { return 1; }
//       int numberOfRows(kit::TableView*, int section) override { return items.size(); }
//       kit::TableViewCell* cellForRow(kit::TableView* t, kit::IndexPath p) override {
//           auto* c = t->dequeueReusableCell("item");
//           if (!c) c = new kit::TableViewCell(kit::TableViewCell::Subtitle, "item");
//           c->textLabel()->setText(items[p.row]);
//           return c;
//       }
//   };
//   auto* table = new kit::TableView(kit::TableView::Grouped, parent);
//   table->setDataSource(&source);   table->setDelegate(&delegate);   // not owned
//   table->reloadData();
//   connect(table, &kit::TableView::rowSelected, ...);               // also TableDelegate::didSelectRow
//   table->setEditing(true, false);  // delete buttons on rows the source lets edit
//   table->cellForRow({0, 2})->click();                               // what a tap does
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace tavrel::kit {

class Button;
class ImageView;
class Label;
class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath& o) const { return section == o.section && row == o.row; }
    bool operator!=(const IndexPath& o) const { return !(*this == o); }
    bool isValid() const { return section >= 0 && row >= 0; }
};

class TableViewCell : public QFrame {
    Q_OBJECT
public:
    enum Style { Default, Subtitle, Value1 };
    enum Accessory { NoAccessory, DisclosureIndicator, DetailDisclosureButton, Checkmark };

    explicit TableViewCell(Style style = Default, const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);
    QString reuseIdentifier() const { return reuseId_; }
    Style style() const { return style_; }

    Label* textLabel() const { return text_; }
    Label* detailTextLabel() const { return detail_; }
    ImageView* imageView();  // made on first use
    // Where custom subviews go.
    QWidget* contentView() const { return content_; }
    void setAccessoryType(Accessory a);
    Accessory accessoryType() const { return accessory_; }
    void setAccessoryView(QWidget* view);  // replaces the accessory mark
    void setSelected(bool on);
    bool isSelected() const { return selected_; }
    void setSelectionEnabled(bool on) { selectable_ = on; }
    void setBackgroundColor(const QColor& c);
    IndexPath indexPath() const { return path_; }
    TableView* tableView() const { return table_; }

    // What a tap on the row does.
    void click();
    // Editing state (the table sets it).
    bool isShowingDeleteButton() const;
    Button* deleteButton() const { return delete_; }

    // The cell is about to be reused for another row.
    virtual void prepareForReuse();

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    friend class TableView;
    void relayout();
    void setEditControl(bool editing, bool canEdit);
    void showDeleteConfirmation(bool on);
    Style style_;
    QString reuseId_;
    QWidget* content_;
    Label* text_;
    Label* detail_;
    ImageView* image_ = nullptr;
    QPointer<QWidget> accessoryView_;
    Button* minus_ = nullptr;   // edit mode's round button
    Button* delete_ = nullptr;  // the red "Delete" confirmation
    Accessory accessory_ = NoAccessory;
    bool selected_ = false, selectable_ = true, editing_ = false, canEdit_ = false;
    QColor background_{Qt::white};
    IndexPath path_{-1, -1};
    TableView* table_ = nullptr;
    QPoint pressPos_;
    bool pressed_ = false, swiped_ = false;
    bool grouped_ = false, firstInSection_ = false, lastInSection_ = false;
};

class TableDataSource {
public:
    virtual ~TableDataSource() = default;
    virtual int numberOfSections(TableView* table) { (void)table; return 1; }
    virtual int numberOfRows(TableView* table, int section) = 0;
    virtual TableViewCell* cellForRow(TableView* table, IndexPath path) = 0;
    virtual QString titleForHeader(TableView* table, int section) { (void)table; (void)section; return {}; }
    virtual QString titleForFooter(TableView* table, int section) { (void)table; (void)section; return {}; }
    virtual bool canEditRow(TableView* table, IndexPath path) { (void)table; (void)path; return false; }
    // The user confirmed deleting the row: update the data, then deleteRows().
    virtual void commitDelete(TableView* table, IndexPath path) { (void)table; (void)path; }
};

class TableDelegate {
public:
    virtual ~TableDelegate() = default;
    // -1: the table's rowHeight().
    virtual int heightForRow(TableView* table, IndexPath path) { (void)table; (void)path; return -1; }
    // Custom header/footer views (owned by the table once given); null: the title.
    virtual QWidget* viewForHeader(TableView* table, int section) { (void)table; (void)section; return nullptr; }
    virtual QWidget* viewForFooter(TableView* table, int section) { (void)table; (void)section; return nullptr; }
    virtual int heightForHeader(TableView* table, int section) { (void)table; (void)section; return -1; }
    virtual int heightForFooter(TableView* table, int section) { (void)table; (void)section; return -1; }
    virtual void didSelectRow(TableView* table, IndexPath path) { (void)table; (void)path; }
    virtual void willBeginEditingRow(TableView* table, IndexPath path) { (void)table; (void)path; }
};

class TableView : public QScrollArea {
    Q_OBJECT
public:
    enum Style { Plain, Grouped };
    explicit TableView(Style style = Plain, QWidget* parent = nullptr);
    ~TableView() override;
    Style style() const { return style_; }
    void setFrame(const QRectF& f);

    void setDataSource(TableDataSource* s) { source_ = s; }
    void setDelegate(TableDelegate* d) { delegate_ = d; }
    TableDataSource* dataSource() const { return source_; }
    TableDelegate* delegate() const { return delegate_; }

    void reloadData();
    // A cell given back by an earlier reload, or null: make a new one.
    TableViewCell* dequeueReusableCell(const QString& identifier);
    TableViewCell* cellForRow(IndexPath path) const;
    QList<TableViewCell*> visibleCells() const;
    int numberOfSections() const { return int(rows_.size()); }
    int numberOfRows(int section) const;
    IndexPath indexPathForCell(const TableViewCell* cell) const;

    void setRowHeight(int h) { rowHeight_ = h; }
    int rowHeight() const { return rowHeight_; }
    void setTableHeaderView(QWidget* view);  // owned by the table
    QWidget* tableHeaderView() const { return header_; }
    void setTableFooterView(QWidget* view);
    QWidget* headerViewForSection(int section) const;
    QWidget* footerViewForSection(int section) const;

    void setEditing(bool editing, bool animated = false);
    bool isEditing() const { return editing_; }
    void setAllowsSelectionDuringEditing(bool on) { selectDuringEdit_ = on; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    // Removes rows after the data source has dropped them.
    void deleteRows(const QList<IndexPath>& paths);

    void selectRow(IndexPath path, bool scroll = false);
    void deselectRow(IndexPath path);
    IndexPath indexPathForSelectedRow() const { return selected_; }
    void scrollToRow(IndexPath path);
    QRect rectForRow(IndexPath path) const;  // in the table's content coordinates
    void setSeparatorColor(const QColor& c) { separator_ = c; update(); }
    void setTableBackgroundColor(const QColor& c);
    int contentHeight() const;

signals:
    void rowSelected(tavrel::kit::IndexPath path);
    void editingChanged(bool editing);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TableViewCell;
    void relayout();
    void cellClicked(TableViewCell* cell);
    void cellSwiped(TableViewCell* cell);
    void deleteConfirmed(TableViewCell* cell);
    void recycle(TableViewCell* cell);
    QWidget* makeTitleView(const QString& text, bool header, int section);
    Style style_;
    TableDataSource* source_ = nullptr;
    TableDelegate* delegate_ = nullptr;
    QWidget* body_;
    QPointer<QWidget> header_, footer_;
    QList<QList<TableViewCell*>> rows_;
    QList<QPointer<QWidget>> sectionHeaders_, sectionFooters_;
    QHash<QString, QList<TableViewCell*>> reuse_;
    int rowHeight_ = 44;
    bool editing_ = false, selectDuringEdit_ = false, allowsSelection_ = true;
    IndexPath selected_{-1, -1};
    QColor separator_{224, 224, 224};
    QPointer<TableViewCell> confirming_;
};

}  // namespace tavrel::kit

Q_DECLARE_METATYPE(tavrel::kit::IndexPath)
