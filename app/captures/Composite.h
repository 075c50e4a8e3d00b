#pragma once
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace tavrel {

// A picture of an alert box (a window of its own) as it shows over the
// application's window: the window, dimmed, with the box in its middle.
class CompositeShot : public QWidget {
public:
    CompositeShot(QWidget* window, QWidget* box) {
        setAttribute(Qt::WA_DontShowOnScreen);
        QPixmap base = window->grab();
        const QPixmap top = box->grab();
        QPainter p(&base);
        p.fillRect(base.rect(), QColor(0, 0, 0, 110));
        p.drawPixmap((base.width() - top.width()) / 2, (base.height() - top.height()) / 2, top);
        p.end();
        picture_ = base;
        resize(base.size() / base.devicePixelRatio());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
};

}  // namespace tavrel
