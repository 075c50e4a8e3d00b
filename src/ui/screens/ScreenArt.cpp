/*
 * Supplies the screens' images by file name and a small animated loading indicator. artImage()
 * looks in a cache, then for a file in the resources, and last asks drawn(), which picks the
 * painting function for that name. Each painting function starts from a transparent canvas() and
 * works in fixed pixel coordinates, so its numbers hold only for its own canvas size. The
 * indicator is a widget of its own, created through makeSpinner().
 */
#include "ui/screens/ScreenArt.h"

#include <QFile>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <QtMath>

#include "core/Settings.h"

namespace tavrel::screens {

namespace {

const QColor kTavrelBlue(63, 117, 186);

// A new QImage has uninitialized pixels, so the fill is needed before anything is painted with
// gaps or soft edges.
QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage appIcon() {
    QImage img = canvas(114, 114);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 114);
    g.setColorAt(0, QColor(120, 170, 230));
    g.setColorAt(1, kTavrelBlue.darker(130));
    QPainterPath box;
    box.addRoundedRect(QRectF(4, 4, 106, 106), 22, 22);
    p.fillPath(box, g);
    // A speech bubble: the assistant talks.
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(24, 26, 66, 48));
    QPolygonF tail;
    tail << QPointF(40, 66) << QPointF(34, 90) << QPointF(58, 72);
    p.drawPolygon(tail);
    p.setBrush(kTavrelBlue);
    // The dots start at x 38, 53 and 68, each 9 wide, which centres the row in the bubble to
    // within half a pixel.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QRectF(38 + i * 15, 45, 9, 9));
    return img;
}

QImage newBadge() {
    QImage img = canvas(45, 45);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(220, 40, 40));
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(QRectF(6, 6, 33, 33));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRectF(6, 6, 33, 33), Qt::AlignCenter, QStringLiteral("NEW"));
    return img;
}

QImage dashBackground() {
    QImage img = canvas(320, 480);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 480);
    g.setColorAt(0, QColor(30, 48, 78));
    g.setColorAt(1, QColor(16, 26, 44));
    p.fillRect(img.rect(), g);
    return img;
}

QImage stripedBackground() {
    QImage img = canvas(8, 44);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 44);
    g.setColorAt(0, QColor(44, 62, 92));
    g.setColorAt(1, QColor(30, 44, 70));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 25));
    p.drawLine(0, 0, 8, 0);
    return img;
}

QImage skillsIcon(bool withCircle) {
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // The squares start at x 5 and 15 and at y 7 and 17; being 8 wide, they leave gaps of 2.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) p.drawRoundedRect(QRectF(5 + c * 10, 7 + r * 10, 8, 8), 2, 2);
    // Painted last so that the disc covers part of the upper right square.
    if (withCircle) {
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QRectF(17, 0, 13, 13));
    }
    return img;
}

QImage gear() {
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the middle of the canvas, so that rotate() turns the teeth around the
    // centre. Eight turns of 45 degrees close the circle.
    p.translate(15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-2.5, -12, 5, 6), 1, 1);
        p.rotate(45);
    }
    // The radius of 8.5 reaches over the inner ends of the teeth, which lie 6 from the centre, and
    // joins them into one shape.
    p.drawEllipse(QPointF(0, 0), 8.5, 8.5);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
    return img;
}

QImage bubble(const QString& glyph) {
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 4, 24, 17), 6, 6);
    QPolygonF tail;
    tail << QPointF(9, 21) << QPointF(7, 27) << QPointF(14, 21);
    // An open line, since both ends lie on the bubble's lower edge at y 21 and that edge is
    // already drawn.
    p.drawPolyline(tail);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRectF(3, 4, 24, 17), Qt::AlignCenter, glyph);
    return img;
}

QImage clockIcon() {
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.drawEllipse(QRectF(4, 4, 22, 22));
    p.drawLine(QPointF(15, 15), QPointF(15, 8));
    p.drawLine(QPointF(15, 15), QPointF(20, 17));
    return img;
}

QImage actionIcon() {
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(QRectF(6, 12, 18, 14), 2, 2);
    p.drawLine(QPointF(15, 4), QPointF(15, 19));
    p.drawLine(QPointF(15, 4), QPointF(10, 9));
    p.drawLine(QPointF(15, 4), QPointF(20, 9));
    return img;
}

QImage demoIcon() {
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(QRectF(4, 4, 22, 22));
    p.setBrush(Qt::white);
    // The ring needed the pen; the triangle is filled without one so that it keeps its exact size.
    p.setPen(Qt::NoPen);
    QPolygonF play;
    play << QPointF(12, 9) << QPointF(21, 15) << QPointF(12, 21);
    p.drawPolygon(play);
    return img;
}

QImage refreshIcon() {
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
    // starts at 60 degrees and runs for 290, leaving a gap of 70 on the right; the arrowhead sits
    // on the starting end.
    p.drawArc(QRectF(6, 6, 18, 18), 60 * 16, 290 * 16);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    QPolygonF head;
    head << QPointF(19, 3) << QPointF(26, 8) << QPointF(18, 12);
    p.drawPolygon(head);
    return img;
}

QImage infoIcon() {
    QImage img = canvas(30, 30);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(QRectF(5, 5, 20, 20));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setItalic(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRectF(5, 5, 20, 20), Qt::AlignCenter, QStringLiteral("i"));
    return img;
}

// Names are compared exactly, including case. An unknown name gives a null image, which artImage()
// passes on.
QImage drawn(const QString& name) {
    if (name == QLatin1String("refresh.png")) return refreshIcon();
    if (name == QLatin1String("info.png")) return infoIcon();
    if (name == QLatin1String("App_Icon.png")) return appIcon();
    if (name == QLatin1String("new.png")) return newBadge();
    if (name == QLatin1String("Dash_BG.png")) return dashBackground();
    if (name == QLatin1String("B.G--horo.png")) return stripedBackground();
    if (name == QLatin1String("SkillsIcon.png")) return skillsIcon(false);
    if (name == QLatin1String("SkillsIcon_Circle.png")) return skillsIcon(true);
    if (name == QLatin1String("settings.png")) return gear();
    if (name == QLatin1String("ask.png")) return bubble(QStringLiteral("?"));
    if (name == QLatin1String("clock.png")) return clockIcon();
    if (name == QLatin1String("action.png")) return actionIcon();
    if (name == QLatin1String("demo.png")) return demoIcon();
    return {};
}

// The timer only advances step_ and asks for a repaint; paintEvent() derives the whole picture
// from step_. Twelve steps of 80 ms make one turn in about a second. The timer is a child of the
// widget and ends with it.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        resize(20, 20);
        // Lets clicks through to the widget underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("Loading"));
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update();
        });
        timer->start(80);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The centre of the 20 by 20 widget, so a change of size must be matched here.
        p.translate(10, 10);
        for (int i = 0; i < 12; ++i) {
            QColor c(128, 128, 128);
            // Opacity runs from 0.15 at spoke step_ up to 1.0 at the spoke just before it. Adding
            // 12 keeps the remainder from going negative: with step_ 5, spoke 0 gives 7 and an
            // opacity of about 0.69. As step_ grows, the bright spoke moves clockwise.
            c.setAlphaF(0.15 + 0.85 * (((i - step_ + 12) % 12) / 11.0));
            p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -4), QPointF(0, -8));
            p.rotate(30);
        }
    }

private:
    int step_ = 0;
};

}  // namespace

QImage artImage(const QString& name) {
    // Lives until the program ends and has no lock, so calls must not overlap between threads.
    // Null results are stored too, so a file added later under a name already asked for is not
    // picked up.
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd()) return *it;
    QImage img;
    const QString file = DeploymentSettings::resourcePath(QStringLiteral("images/") + name);
    if (QFile::exists(file)) img.load(file);
    // Covers both a missing file and one that exists but fails to load.
    if (img.isNull()) img = drawn(name);
    cache.insert(name, img);
    return img;
}

// The parent owns the spinner. Qt keeps a child added to an already visible parent hidden until
// show() is called on it.
QWidget* makeSpinner(QWidget* parent) { return new Spinner(parent); }

}  // namespace tavrel::screens
