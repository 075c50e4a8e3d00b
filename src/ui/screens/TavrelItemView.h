#pragma once
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace tavrel {

class TavrelItemView;

// What an item view tells the view that holds it.
class TavrelItemViewDelegate {
public:
    virtual ~TavrelItemViewDelegate() = default;
    virtual void didSelectTavrelItemView(TavrelItemView* view) = 0;
    // The item pagers follow the pages of an item's body.
    virtual void tavrelItemViewWillChangePageFrom(TavrelItemView* /*view*/, int /*page*/) {}
    virtual void tavrelItemViewContentPageChangedTo(TavrelItemView* /*view*/, int /*page*/) {}
};

// The base of every view that shows one item: grid tiles, list rows, the
// pages of the item pagers, the comment view.
class TavrelItemView : public QWidget {
    Q_OBJECT
public:
    explicit TavrelItemView(const QRect& frame = {}, QWidget* parent = nullptr);

    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index) { itemIndex_ = index; }
    TavrelItemViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TavrelItemViewDelegate* delegate) { delegate_ = delegate; }

    // A spinner in the middle of the view while its body loads.
    void showLoadingInBodyView();
    void hideLoadingInBodyView();
    bool isLoadingShown() const;

    bool isEditing() const { return editing_; }
    void set_editing(bool editing) { editing_ = editing; }
    virtual void setEditing(bool editing, bool animated);
    virtual void reloadData() {}
    virtual void viewWillAppear() {}
    virtual void viewWillDisappear() {}

private:
    int itemIndex_ = 0;
    TavrelItemViewDelegate* delegate_ = nullptr;  // not owned
    QPointer<QWidget> loadingIndicator_;
    bool editing_ = false;
};

// A grid tile: an icon with its title under it. It draws itself, so that the
// whole tile can wobble while the grid is being edited.
class TavrelIconLabelView : public TavrelItemView {
    Q_OBJECT
public:
    static constexpr double kWobbleDegrees = 2.0;
    static constexpr int kWobbleMs = 100;

    explicit TavrelIconLabelView(const QRectF& frame, QWidget* parent = nullptr);

    QString labelText() const { return label_; }
    void setLabelText(const QString& text);
    QImage icon() const { return icon_; }
    void setIcon(const QImage& image);
    bool isNew() const { return isNew_; }
    void setIsNew(bool isNew);
    // The tile's background (the full grid marks the tile being read).
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);
    void setBackgroundImage(const QImage& image);

    void setEditing(bool editing, bool animated) override;
    bool isWobbling() const;
    double rotation() const { return rotation_; }

    // The tile's logical frame (fractions kept) as the grid computed it.
    QRectF logicalFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF frame_;
    QString label_;
    QImage icon_;
    QImage backgroundImage_;
    QColor background_ = Qt::transparent;
    bool isNew_ = false;
    double rotation_ = 0;
    QPointer<QVariantAnimation> wobble_;
};

}  // namespace tavrel
