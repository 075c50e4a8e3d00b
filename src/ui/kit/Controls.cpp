#include "ui/kit/Controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "ui/kit/Artwork.h"
#include "ui/kit/Kit.h"

namespace tavrel::kit {

void setFrame(QWidget* view, const QRectF& frame) {
    if (view) view->setGeometry(toRect(frame));
}

// ---- Label

Label::Label(QWidget* parent) : Label(QString(), parent) {}

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(kit::font(10));
    setText(text);
    setAccessibleName(text);
}

void Label::setTextColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void Label::setAdjustsFontSizeToFitWidth(bool on, qreal minPoints) {
    adjust_ = on;
    minPoints_ = minPoints;
    basePoints_ = font().pointSizeF();
    fit();
}

void Label::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    fit();
}

void Label::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange && !adjust_) basePoints_ = font().pointSizeF();
}

void Label::paintEvent(QPaintEvent* e) {
    const QRect r = contentsRect();
    if (wordWrap() || elide_ == Qt::ElideNone || text().contains(QLatin1Char('\n')) ||
        fontMetrics().horizontalAdvance(text()) <= r.width()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.drawText(r, int(alignment()) | Qt::TextSingleLine, fontMetrics().elidedText(text(), elide_, r.width()));
}

void Label::fit() {
    if (!adjust_ || width() <= 0) return;
    QFont f = font();
    qreal pts = basePoints_ > 0 ? basePoints_ : f.pointSizeF();
    f.setPointSizeF(pts);
    while (pts > minPoints_ && QFontMetricsF(f).horizontalAdvance(text()) > width()) {
        pts -= 0.5;
        f.setPointSizeF(pts);
    }
    const bool keep = adjust_;
    adjust_ = false;  // setFont would re-enter through changeEvent
    setFont(f);
    adjust_ = keep;
}

// ---- ImageView

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

ImageView::ImageView(const QString& imageName, QWidget* parent) : QWidget(parent) {
    setImageName(imageName);
}

void ImageView::setImageName(const QString& name) {
    name_ = name;
    pixmap_ = QPixmap();
    if (accessibleName().isEmpty() || accessibleName() == name_) setAccessibleName(name);
    update();
}

void ImageView::setPixmap(const QPixmap& pm) {
    name_.clear();
    pixmap_ = pm;
    update();
}

void ImageView::setContentMode(ContentMode m) {
    mode_ = m;
    update();
}

void ImageView::setBackgroundColor(const QColor& c) {
    background_ = c;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.alpha()) p.fillRect(rect(), background_);
    QSizeF natural = !pixmap_.isNull() ? QSizeF(pixmap_.deviceIndependentSize()) : QSizeF(Artwork::naturalSize(name_));
    if (natural.isEmpty()) return;
    QRectF target(rect());
    switch (mode_) {
        case ScaleToFill: break;
        case AspectFit:
        case AspectFill: {
            QSizeF s = natural.scaled(size(), mode_ == AspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
            target = QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
            break;
        }
        case Center:
            target = QRectF(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2), natural);
            break;
    }
    p.setClipRect(rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap pm = !pixmap_.isNull() ? pixmap_ : Artwork::pixmap(name_, target.size().toSize());
    p.drawPixmap(target, pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
}

// ---- Button

Button::Button(QWidget* parent) : QAbstractButton(parent) {
    setFont(kit::font(10, true));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

Button::Button(const QString& title, QWidget* parent) : Button(parent) {
    setText(title);
    setAccessibleName(title);
}

void Button::setImageName(const QString& name) {
    image_ = name;
    update();
}

void Button::setSelectedImageName(const QString& name) {
    selectedImage_ = name;
    update();
}

QString Button::currentImageName() const {
    return selected_ && !selectedImage_.isEmpty() ? selectedImage_ : image_;
}

void Button::setSelected(bool on) {
    selected_ = on;
    update();
}

void Button::setTitleColor(const QColor& c) {
    titleColor_ = c;
    update();
}

void Button::setBackgroundColor(const QColor& c) {
    background_ = c;
    update();
}

QSize Button::sizeHint() const {
    if (!image_.isEmpty()) {
        const QSize s = Artwork::naturalSize(image_);
        if (s.isValid()) return s;
    }
    return QSize(fontMetrics().horizontalAdvance(text()) + 24, 37);
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString img = currentImageName();
    if (!img.isEmpty()) {
        const QSize natural = Artwork::naturalSize(img);
        // Custom buttons centre their picture, shrunk to fit when it is larger.
        QSizeF s = natural.isValid() ? QSizeF(natural) : QSizeF(size());
        if (s.width() > width() || s.height() > height()) s = s.scaled(size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.drawPixmap(target, Artwork::pixmap(img, s.toSize()), QRectF());
        if (isDown()) p.fillRect(rect(), QColor(0, 0, 0, 70));
    } else {
        QColor bg = background_;
        if (isDown() || selected_) bg = bg.darker(130);
        if (!isEnabled()) bg.setAlpha(120);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, bg);
    }
    if (!text().isEmpty()) {
        p.setPen(isEnabled() ? titleColor_ : QColor(200, 200, 200));
        p.setFont(font());
        p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8));
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 140), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    }
}

// ---- Switch

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(kit::font(9, true));
    resize(sizeHint());
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    p.setPen(QPen(QColor(140, 140, 140), 1));
    p.setBrush(isChecked() ? QColor(63, 117, 186) : QColor(238, 238, 238));
    p.drawRoundedRect(r, radius, radius);
    p.setFont(font());
    p.setPen(isChecked() ? Qt::white : QColor(110, 110, 110));
    const qreal knob = r.height() - 2;
    const QRectF label = isChecked() ? QRectF(r.left(), r.top(), r.width() - knob, r.height())
                                     : QRectF(r.left() + knob, r.top(), r.width() - knob, r.height());
    p.drawText(label, Qt::AlignCenter, isChecked() ? tr("ON") : tr("OFF"));
    const QRectF k(isChecked() ? r.right() - knob - 1 : r.left() + 1, r.top() + 1, knob, knob);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(QColor(252, 252, 252));
    p.drawEllipse(k);
}

// ---- Slider

Slider::Slider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(23);
}

void Slider::setValue(double v) {
    v = qBound(0.0, v, 1.0);
    if (qFuzzyCompare(v + 1, value_ + 1)) return;
    value_ = v;
    update();
    emit valueChanged(v);
}

double Slider::valueAt(int x) const {
    const int knob = 11;
    const int span = width() - 2 * knob;
    return span > 0 ? double(x - knob) / span : 0.0;
}

void Slider::mousePressEvent(QMouseEvent* e) { setValue(valueAt(int(e->position().x()))); }
void Slider::mouseMoveEvent(QMouseEvent* e) { setValue(valueAt(int(e->position().x()))); }

void Slider::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Down) setValue(value_ - 0.0625);
    else if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Up) setValue(value_ + 0.0625);
    else QWidget::keyPressEvent(e);
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal knob = 11, cy = height() / 2.0;
    const qreal x0 = knob, x1 = width() - knob, x = x0 + (x1 - x0) * value_;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawRoundedRect(QRectF(x0, cy - 4.5, x1 - x0, 9), 4.5, 4.5);
    p.setBrush(QColor(63, 117, 186));
    p.drawRoundedRect(QRectF(x0, cy - 4.5, x - x0, 9), 4.5, 4.5);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(x, cy), knob - 0.5, knob - 0.5);
}

// ---- Spinner

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Loading"));
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
    QWidget::hide();
}

void Spinner::startAnimating() {
    show();
    raise();
    timer_.start();
}

void Spinner::stopAnimating() {
    timer_.stop();
    if (hidesWhenStopped_) hide();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QColor c = color_;
        c.setAlphaF(0.15 + 0.85 * (((i - step_ + 12) % 12) / 11.0));
        p.setPen(QPen(c, side / 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        p.rotate(30);
    }
}

}  // namespace tavrel::kit
