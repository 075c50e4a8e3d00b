#pragma once
#include <QImage>
#include <QString>

#include "ui/kit/TableView.h"
#include "ui/pagers/PagerGeometry.h"
#include "ui/screens/TavrelItemView.h"

class QLabel;

namespace tavrel {

class HeaderBodySingleItemDetailView;

// Where the items pager's page gets its header lines, icon and rows.
class HeaderBodySingleItemDetailViewDataSource {
public:
    virtual ~HeaderBodySingleItemDetailViewDataSource() = default;
    virtual int numberOfHeadersData(HeaderBodySingleItemDetailView* view) = 0;
    virtual QString headerBodyViewTitleForHeaderAtIndex(HeaderBodySingleItemDetailView* view, int index) = 0;
    virtual QString headerBodyViewValueForHeaderAtIndex(HeaderBodySingleItemDetailView* view, int index) = 0;
    virtual int numberOfDataRows(HeaderBodySingleItemDetailView* view) = 0;
    virtual QString headerBodyViewDataBodyAtIndex(HeaderBodySingleItemDetailView* view, int row) = 0;
    // A resource path; nullopt when the source has no icons at all.
    virtual std::optional<QString> headerImage(HeaderBodySingleItemDetailView*) { return std::nullopt; }
};

class HeaderBodySingleItemDetailViewEventHandler {
public:
    virtual ~HeaderBodySingleItemDetailViewEventHandler() = default;
    virtual void headerBodyViewDidSelectItemAtIndex(HeaderBodySingleItemDetailView* view, int row) = 0;
};

// The page of the items pager: the header box (with the item's icon when it
// has one) over a table of the item's sub-items, one of them selected (none,
// -1, until the pager resets the page). A message can stand in for the rows.
// Rows are chosen by voice; the table takes no touches.
class HeaderBodySingleItemDetailView : public TavrelItemView,
                                       public kit::TableDataSource,
                                       public kit::TableDelegate {
    Q_OBJECT
public:
    static constexpr int kHeaderTagBase = 160;
    static constexpr int kRowFontSize = 14;
    static inline const QString kCellIdentifier = QStringLiteral("FourViewCell");

    explicit HeaderBodySingleItemDetailView(const QRectF& frame, QWidget* parent = nullptr);

    void setDataSource(HeaderBodySingleItemDetailViewDataSource* s) { dataSource_ = s; }
    HeaderBodySingleItemDetailViewDataSource* dataSource() const { return dataSource_; }
    void setEventHandler(HeaderBodySingleItemDetailViewEventHandler* h) { eventHandler_ = h; }

    void reloadData() override;
    void reloadHeaderData();
    void resetHeaderBodyView();
    bool selectItemAtIndex(int index);
    int selectedRowIndex() const { return selectedRowIndex_; }
    // A message in place of the rows.
    void showInfo(const QString& text);
    // The message shown, empty when none.
    QString infoText() const;
    void higlightCurrentSelectedCell();
    void viewWillAppear() override;
    void viewWillDisappear() override {}

    // A resource's image for the icon (the fetcher calls it; null clears).
    void setIcon(const QImage& image);
    QImage icon() const;
    // The path of the icon asked for last (empty when none).
    QString iconPath() const { return iconPath_; }
    QWidget* headerView() const { return headerView_; }
    QWidget* iconView() const { return iconView_; }
    kit::TableView* bodyView() const { return bodyView_; }
    QList<QLabel*> headerLabels() const;
    // A row's text height in the row font within `width`, plus 20.
    static int rowHeightForText(const QString& text, int width);

    // kit::TableDataSource / TableDelegate
    int numberOfRows(kit::TableView* table, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView* table, kit::IndexPath path) override;
    int heightForRow(kit::TableView* table, kit::IndexPath path) override;
    void didSelectRow(kit::TableView* table, kit::IndexPath path) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFrames();
    HeaderBodySingleItemDetailViewDataSource* dataSource_ = nullptr;           // not owned
    HeaderBodySingleItemDetailViewEventHandler* eventHandler_ = nullptr;       // not owned
    QWidget* iconView_ = nullptr;
    QWidget* headerView_ = nullptr;
    kit::TableView* bodyView_ = nullptr;
    int selectedRowIndex_ = -1;
    QLabel* infoLabel_ = nullptr;
    QString iconPath_;
    bool withIcon_ = false;
};

}  // namespace tavrel
