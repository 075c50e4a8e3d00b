#pragma once
#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <functional>

// The few interface-kit pieces the skill screens use, behind one header so
// the screens read the same whichever widget serves them.
namespace tavrel::screens {

// Whether transitions animate (tests switch animations off).
bool animationsEnabled();

// An action sheet over `parent`'s window: one button per title, then the
// cancel button (its index is titles.size()). `dismissed` gets the index.
QWidget* showActionSheet(QWidget* parent, const QStringList& titles, const QString& cancelTitle,
                         std::function<void(int)> dismissed);

// The page indicator of a paged view: a row of dots, the current one lit;
// a click left or right of the current dot moves one page.
class PageDots : public QWidget {
    Q_OBJECT
public:
    explicit PageDots(QWidget* parent = nullptr);
    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);

signals:
    // Only for the user's own clicks.
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int pages_ = 0;
    int current_ = 0;
};

PageDots* makePageDots(QWidget* parent);

// An on/off switch: a rounded track with a knob, green when on.
class OnOffSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnOffSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavrel::screens
