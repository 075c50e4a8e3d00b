#pragma once
#include <QColor>
#include <QImage>
#include <QLabel>

#include "ui/kit/TableView.h"
#include "ui/screens/TavrelItemView.h"

namespace tavrel {

// An item row's icon: fetched by its server path through the resource
// fetcher. A row that shows another item before the picture arrives keeps
// its own icon.
class ListIconView : public QLabel {
    Q_OBJECT
public:
    explicit ListIconView(QWidget* parent = nullptr);
    // Empty or null: no icon; otherwise the picture is fetched (cached).
    void showIconAtPath(const QString& path);
    void setIcon(const QImage& image);
    bool hasIcon() const { return !image_.isNull(); }
    QString iconPath() const { return path_; }

private:
    QString path_;
    QImage image_;
};

// The colour of the row being read aloud.
extern const QColor kReadingHighlight;

// A load-more list's row: icon, numbered title, info (right) and description.
class FourViewCellItemView : public TavrelItemView {
    Q_OBJECT
public:
    explicit FourViewCellItemView(const QRect& frame, QWidget* parent = nullptr);
    void setTitle(const QString& text) { titleLabel_->setText(text); }
    void setInfo(const QString& text) {
        infoLabel_->setText(text);
        relayout();  // the title and the info share the line anew
    }
    void setDescription(const QString& text) { descriptionLabel_->setText(text); }
    ListIconView* iconView() const { return iconView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* infoLabel() const { return infoLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    ListIconView* iconView_;
    QLabel* titleLabel_;
    QLabel* infoLabel_;
    QLabel* descriptionLabel_;
    QColor background_ = Qt::white;
};

class FourViewCell : public kit::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kIdentifier = "FourViewCell";
    FourViewCell();
    FourViewCellItemView* itemView() const { return itemView_; }
    void redisplay() { itemView_->update(); }

private:
    FourViewCellItemView* itemView_;
};

// The last row while the server holds more items than are shown.
class LoadMoreViewCell : public kit::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kIdentifier = "LoadMoreCell";
    LoadMoreViewCell();
    QLabel* loadMoreLabel() const { return loadMoreLabel_; }
    QLabel* totalItemsLabel() const { return totalItemsLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* loadMoreLabel_;
    QLabel* totalItemsLabel_;
};

// A row of icon and title (the lettered list's items, search results).
class TextImageCellItemView : public TavrelItemView {
    Q_OBJECT
public:
    explicit TextImageCellItemView(const QRect& frame, QWidget* parent = nullptr);
    void setTitle(const QString& text) { titleLabel_->setText(text); }
    ListIconView* iconView() const { return iconView_; }
    QLabel* titleLabel() const { return titleLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ListIconView* iconView_;
    QLabel* titleLabel_;
};

class TextImageCell : public kit::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kIdentifier = "TextImageCell";
    TextImageCell();
    TextImageCellItemView* itemView() const { return itemView_; }
    void redisplay() { itemView_->update(); }

private:
    TextImageCellItemView* itemView_;
};

}  // namespace tavrel
