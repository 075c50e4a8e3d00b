/*
 * Builds an action sheet, a row of page dots and an on/off switch from plain Qt widgets. The sheet
 * is a shade laid over the whole window that reports one button index and then deletes itself. The
 * dots keep a page count and a current page, which the setters clamp and the painting and click
 * code both read. The switch leaves its state to QAbstractButton and only draws it.
 */
#include "ui/screens/ScreenKit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel::screens {

// An unset variable reads as 0, as does one that is not a number, so animations stay on unless it
// holds a nonzero integer.
bool animationsEnabled() { return qEnvironmentVariableIntValue("TAVREL_NO_ANIMATIONS") == 0; }

QWidget* showActionSheet(QWidget* parent, const QStringList& titles, const QString& cancelTitle,
                         std::function<void(int)> dismissed) {
    QWidget* host = parent->window();
    auto* shade = new QWidget(host);
    shade->setObjectName(QStringLiteral("actionSheet"));
    shade->setGeometry(host->rect());
    shade->setStyleSheet(QStringLiteral("#actionSheet { background: rgba(0, 0, 0, 110); }"
                                        "QPushButton { min-height: 40px; border-radius: 8px; font-weight: bold;"
                                        " background: white; color: rgb(40, 90, 160); }"
                                        "QPushButton#cancel { background: rgb(60, 60, 60); color: white; }"));
    auto* column = new QVBoxLayout(shade);
    column->addStretch(1);
    column->setContentsMargins(20, 20, 20, 20);
    // Runs inside the click handler of one of the shade's own buttons, so the shade is hidden at
    // once but deleted only later from the event loop; a direct delete would destroy the button
    // while it is still emitting.
    auto finish = [shade, dismissed](int index) {
        shade->hide();
        shade->deleteLater();
        if (dismissed) dismissed(index);
    };
    for (int i = 0; i < titles.size(); ++i) {
        auto* b = new QPushButton(titles[i], shade);
        b->setAccessibleName(titles[i].isEmpty() ? QStringLiteral("Action %1").arg(i + 1) : titles[i]);
        QObject::connect(b, &QPushButton::clicked, shade, [finish, i] { finish(i); });
        column->addWidget(b);
    }
    auto* cancel = new QPushButton(cancelTitle, shade);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAccessibleName(cancelTitle);
    const int cancelIndex = int(titles.size());
    QObject::connect(cancel, &QPushButton::clicked, shade, [finish, cancelIndex] { finish(cancelIndex); });
    column->addSpacing(8);
    column->addWidget(cancel);
    shade->show();
    shade->raise();
    return shade;
}

PageDots::PageDots(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Page indicator"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void PageDots::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    // Fewer pages can leave the current one past the end: with page 4 current, a change to 3 pages
    // moves it to 2. No signal goes out for this.
    if (current_ >= pages_) current_ = std::max(0, pages_ - 1);
    setVisible(pages_ > 1);
    update();
}

void PageDots::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    update();
}

void PageDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double step = 16;
    // Centres the row: three dots in a width of 100 start at 50 - 16 = 34 and sit at 34, 50 and
    // 66.
    const double x0 = width() / 2.0 - (pages_ - 1) * step / 2;
    for (int i = 0; i < pages_; ++i) {
        p.setBrush(i == current_ ? QColor(255, 255, 255) : QColor(255, 255, 255, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(x0 + i * step, height() / 2.0), 3.5, 3.5);
    }
}

void PageDots::mousePressEvent(QMouseEvent* event) {
    const double step = 16;
    // Repeats the dot spacing and centring of paintEvent; the two must change together or clicks
    // will be judged against the wrong spot.
    const double currentX = width() / 2.0 - (pages_ - 1) * step / 2 + current_ * step;
    const int next = event->position().x() < currentX ? current_ - 1 : current_ + 1;
    if (next >= 0 && next < pages_) {
        current_ = next;
        update();
        emit currentPageChanged(next);
    }
}

PageDots* makePageDots(QWidget* parent) { return new PageDots(parent); }

OnOffSwitch::OnOffSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void OnOffSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(isChecked() ? QColor(40, 150, 70) : QColor(170, 170, 170), 1));
    p.setBrush(isChecked() ? QColor(76, 200, 100) : QColor(225, 225, 225));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 4;
    // At 51 x 31 the track is 49 x 29 and the knob 25 across, so its left edge is at 3 when off
    // and 50 - 2 - 25 = 23 when on.
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

}  // namespace tavrel::screens
