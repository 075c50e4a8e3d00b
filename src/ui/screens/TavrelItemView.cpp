/*
 * Gives item views a loading spinner and an editing flag, and draws the grid tile built on them.
 * The tile keeps its look in plain fields; the setters store a value and ask for a repaint, and
 * paintEvent draws from those fields alone. Editing adds a looping animation that feeds the tile's
 * rotation. A left press goes straight to the delegate, which the view does not own and which may
 * be null.
 */
#include "ui/screens/TavrelItemView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "ui/kit/Kit.h"
#include "ui/screens/ScreenArt.h"
#include "ui/screens/ScreenGeometry.h"

namespace tavrel {

// A null frame leaves the geometry untouched, so that a layout or the caller can set it later.
TavrelItemView::TavrelItemView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    if (!frame.isNull()) setGeometry(frame);
}

void TavrelItemView::showLoadingInBodyView() {
    // Clearing first means that two calls in a row still leave a single spinner.
    hideLoadingInBodyView();
    auto* spinner = screens::makeSpinner(this);
    spinner->move(width() / 2 - 10, height() / 2 - 10);
    spinner->show();
    loadingIndicator_ = spinner;
}

void TavrelItemView::hideLoadingInBodyView() {
    if (loadingIndicator_) {
        loadingIndicator_->hide();
        // Deletion waits for the event loop, so this can be called from the spinner's own events;
        // clearing the pointer below makes the view count as not loading at once.
        loadingIndicator_->deleteLater();
    }
    loadingIndicator_ = nullptr;
}

// isVisibleTo ignores whether the view itself is on screen, so a page still hidden also reports
// its spinner.
bool TavrelItemView::isLoadingShown() const { return loadingIndicator_ && loadingIndicator_->isVisibleTo(this); }

void TavrelItemView::setEditing(bool editing, bool) { set_editing(editing); }

// ------------------------------------------------------------------ tile

TavrelIconLabelView::TavrelIconLabelView(const QRectF& frame, QWidget* parent)
    : TavrelItemView(frame.toRect(), parent), frame_(frame) {
    icon_ = screens::artImage(QStringLiteral("App_Icon.png"));
    setCursor(Qt::PointingHandCursor);
}

void TavrelIconLabelView::setLabelText(const QString& text) {
    label_ = text;
    setAccessibleName(text);
    setToolTip(text);
    update();
}

void TavrelIconLabelView::setIcon(const QImage& image) {
    // A null image, such as a failed load, keeps the icon already there.
    if (image.isNull()) return;
    icon_ = image;
    update();
}

void TavrelIconLabelView::setIsNew(bool isNew) {
    isNew_ = isNew;
    update();
}

void TavrelIconLabelView::setBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void TavrelIconLabelView::setBackgroundImage(const QImage& image) {
    backgroundImage_ = image;
    update();
}

void TavrelIconLabelView::setEditing(bool editing, bool animated) {
    set_editing(editing);
    if (wobble_) {
        wobble_->stop();
        wobble_->deleteLater();
        wobble_ = nullptr;
    }
    if (editing) {
        // The tilt starts at one end of the swing: -2 degrees at 0 ms, +2 at 100 ms, -2 again at
        // 200 ms. Equal ends let the endless loop run without a jump.
        rotation_ = -kWobbleDegrees;
        auto* anim = new QVariantAnimation(this);
        anim->setStartValue(-kWobbleDegrees);
        anim->setKeyValueAt(0.5, kWobbleDegrees);
        anim->setEndValue(-kWobbleDegrees);
        anim->setDuration(2 * kWobbleMs);
        anim->setLoopCount(-1);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            rotation_ = v.toDouble();
            update();
        });
        wobble_ = anim;
        // Without animation the tile stays tilted at -2 degrees, and isWobbling() answers false.
        if (animated) anim->start();
    } else {
        rotation_ = 0;
    }
    update();
}

bool TavrelIconLabelView::isWobbling() const { return wobble_ && wobble_->state() == QAbstractAnimation::Running; }

void TavrelIconLabelView::resizeEvent(QResizeEvent* event) {
    TavrelItemView::resizeEvent(event);
    // The widget has whole pixels while frame_ keeps fractions. A width of 74.5 rounded to 75
    // differs by less than 1 and is kept; a real resize to 80 replaces it.
    if (qAbs(frame_.width() - width()) >= 1 || qAbs(frame_.height() - height()) >= 1)
        frame_.setSize(size());
}

void TavrelIconLabelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const screens::TileFrames f = screens::iconLabelTileFrames(frame_.size());
    if (rotation_ != 0) {
        // Moving the origin to the middle and back makes the tile turn about its centre instead of
        // its top left corner.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(rotation_);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    if (background_.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(f.background, 8, 8);
        p.fillPath(path, background_);
    }
    if (!backgroundImage_.isNull()) p.drawImage(f.background, backgroundImage_);
    if (!icon_.isNull()) {
        // Keep the picture's proportions inside the icon frame.
        QSizeF s = QSizeF(icon_.size()).scaled(f.icon.size(), Qt::KeepAspectRatio);
        QRectF r(f.icon.center().x() - s.width() / 2, f.icon.center().y() - s.height() / 2, s.width(), s.height());
        p.drawImage(r, icon_);
    }
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(13);
    // A word longer than the tile is wide ("Technology") takes a smaller
    // type, down to 10 pixels, before it is cut.
    const QStringList words = label_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Wrapping breaks lines between words, so the widest single word decides whether the type must
    // shrink.
    auto longestWord = [&words](const QFont& f) {
        const QFontMetricsF fm(f);
        qreal widest = 0;
        for (const QString& w : words) widest = std::max(widest, fm.horizontalAdvance(w));
        return widest;
    };
    while (font.pixelSize() > 10 && longestWord(font) > f.label.width()) font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QString text = kit::textInTwoLines(label_, font, f.label.width());
    // The grey copy, one pixel right and down, goes first so that the white text lies over it as a
    // shadow.
    p.setPen(QColor(90, 90, 90));
    p.drawText(f.label.translated(1, 1), flags, text);
    p.setPen(Qt::white);
    p.drawText(f.label, flags, text);
    if (isNew_) p.drawImage(f.newBadge, screens::artImage(QStringLiteral("new.png")));
}

void TavrelIconLabelView::mousePressEvent(QMouseEvent* event) {
    // Chosen as soon as the finger lands, as on the phone's springboard.
    if (event->button() == Qt::LeftButton && delegate()) delegate()->didSelectTavrelItemView(this);
    // Accepting the press keeps Qt from passing it on to the parent widget.
    event->accept();
}

}  // namespace tavrel
