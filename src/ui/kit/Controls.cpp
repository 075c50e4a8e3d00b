/*
 * Paints small controls and keeps long text readable in the room it gets. The picture, button and
 * slider setters store state and request a repaint; the paint handlers then derive positions,
 * colours and shortened text from that state and the current size. Pictures are fetched from
 * Artwork by name while painting, at the size about to be drawn. Label fonts and fitting button
 * titles work differently: they are recomputed on resize, because fitting changes the widget's own
 * font or text. Where a paint handler here cuts text short, the stored text stays whole.
 */
#include "ui/kit/Controls.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QtMath>

#include "ui/kit/Artwork.h"
#include "ui/kit/Kit.h"

namespace tavrel::kit {

void setFrame(QWidget* view, const QRectF& frame) {
    if (view) view->setGeometry(toRect(frame));
}

QString elideLines(const QString& text, const QFont& font, int width, int maxLines) {
    const QFontMetrics metrics(font);
    // A single line, or no usable width, needs no layout: the text is cut directly, with a
    // negative width treated as 0.
    if (maxLines <= 1 || width <= 0) return metrics.elidedText(text, Qt::ElideRight, std::max(0, width));
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int rest = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width has to be set before textLength() is read, since it decides how much text the
        // line takes.
        line.setLineWidth(width);
        if (int(lines.size()) == maxLines - 1) {
            rest = line.textStart();
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString left = text.mid(rest).trimmed();
    // If the text ran out before the limit, nothing is left here and no ellipsis is added.
    if (!left.isEmpty()) lines << metrics.elidedText(left, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

// Collects characters into a word until white space, then flush() copies the word to the output,
// split only if it is too wide. White space is copied unchanged. The result can hold extra
// invisible characters, so it is meant for display and may not compare equal to the input.
QString breakableText(const QString& text, const QFont& font, int width) {
    static const QChar kBreak(0x200B);
    const QFontMetricsF metrics(font);
    auto tooWide = [&](const QString& piece) { return metrics.horizontalAdvance(piece) > width; };
    QString out;
    QString word;
    auto flush = [&] {
        if (!tooWide(word)) {
            out += word;
        } else {
            QStringList pieces{QString()};
            for (const QChar c : std::as_const(word)) {
                pieces.last() += c;
                if (QStringLiteral("@./-_").contains(c)) pieces << QString();
            }
            for (const QString& piece : std::as_const(pieces)) {
                if (piece.isEmpty()) continue;
                // No break goes in at the very start or right after white space, where the line
                // can already wrap.
                if (!out.isEmpty() && !out.back().isSpace()) out += kBreak;
                if (!tooWide(piece)) {
                    out += piece;
                } else {
                    for (int i = 0; i < piece.size(); ++i) {
                        if (i > 0) out += kBreak;
                        out += piece.at(i);
                    }
                }
            }
        }
        word.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace()) {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    // The last word has no white space after it to trigger the flush in the loop.
    flush();
    return out;
}

// ---- Label

Label::Label(QWidget* parent) : Label(QString(), parent) {}

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
    // QLabel's default format guesses whether text is markup; with plain text a name such as "<b>"
    // shows as typed.
    setTextFormat(Qt::PlainText);
    setFont(kit::font(10));
    setText(text);
    setAccessibleName(text);
}

void Label::setTextColor(const QColor& c) {
    QPalette p = palette();
    // Setting the role without a colour group covers all groups, so a disabled label keeps this
    // colour too.
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

// The font in use at this call becomes the size that shrinking starts from, so set the font first.
// Turning the option off leaves the label at its current size, because fit() then returns at once.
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
    // QLabel paints wrapped text, text with line breaks and text that fits. Only a single line
    // that is too wide is drawn here, and text() still returns all of it.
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
    // A wrapping label shrinks until its lines fit its frame, a single-line
    // one until its text fits the width.
    auto tooBig = [this](const QFont& font) {
        const QFontMetricsF m(font);
        if (!wordWrap()) return m.horizontalAdvance(text()) > width();
        // The huge height lets the wrapped text take as many lines as it needs, to be compared
        // with the real height afterwards. The width is checked too because word wrapping does not
        // split a word wider than the label.
        const QRectF r = m.boundingRect(QRectF(0, 0, width(), 1e6), Qt::TextWordWrap, text());
        return r.width() > width() || r.height() > height();
    };
    // From 10 points with a minimum of 8, the sizes tried are 10, 9.5, 9, 8.5 and 8. The loop
    // stops at the minimum even if the text is still too big; paintEvent can then elide a single
    // line.
    while (pts > minPoints_ && tooBig(f)) {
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
    // An explicit pixmap takes precedence when painting, so it must be dropped for the named
    // picture to show. setPixmap clears the name in turn, which leaves one source at a time.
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
    // The size is taken in points, not pixels: a 200-pixel-wide pixmap with a pixel ratio of 2
    // counts as 100 wide. A missing picture has an empty size, and only the background is painted.
    QSizeF natural = !pixmap_.isNull() ? QSizeF(pixmap_.deviceIndependentSize()) : QSizeF(Artwork::naturalSize(name_));
    if (natural.isEmpty()) return;
    QRectF target(rect());
    switch (mode_) {
        case ScaleToFill: break;
        case AspectFit:
        case AspectFill: {
            // A 100 x 50 picture in a 60 x 60 view becomes 60 x 30 at (0, 15) with AspectFit. With
            // AspectFill it becomes 120 x 60 at (-30, 0), and the clip below removes the parts
            // outside.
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
    // The source rectangle is in the pixmap's own pixels, so it uses pm.size() and not the size in
    // points.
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
    // Without a selected image the normal one stays, and on a picture button nothing then marks
    // the selection.
    return selected_ && !selectedImage_.isEmpty() ? selectedImage_ : image_;
}

// This state is separate from QAbstractButton's checked state: a click does not change it, so the
// owner sets it.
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
        // The normal image decides the size even while the selected one shows, so selecting does
        // not change the hint. If the picture is missing, the title's width is used: a title 60
        // points wide gives 84 x 37.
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
        // Pictures are only ever shrunk: 100 x 50 in a 40 x 40 button is drawn 40 x 20 at (0, 10),
        // while a smaller one keeps its natural size in the middle.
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
        // The margin of 4 points on each side matches the 8 taken off the width for eliding;
        // change the two together.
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
    // Being checkable is what makes QAbstractButton flip the state on a click and emit toggled.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(kit::font(9, true));
    resize(sizeHint());
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is one point wide and centred on the rectangle's edge, so half a point of inset
    // keeps it inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    p.setPen(QPen(QColor(140, 140, 140), 1));
    p.setBrush(isChecked() ? QColor(63, 117, 186) : QColor(238, 238, 238));
    p.drawRoundedRect(r, radius, radius);
    p.setFont(font());
    p.setPen(isChecked() ? Qt::white : QColor(110, 110, 110));
    // At the default 79 x 27 the track is 78 x 26 and the knob 24 across. The knob starts at x =
    // 53.5 when on and 1.5 when off, and the label takes the 54 points on the other side.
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
    // qFuzzyCompare is relative and fails to match values near 0, so both sides are shifted by 1.
    // An unchanged value emits nothing, which also stops two controls bound to each other from
    // looping.
    if (qFuzzyCompare(v + 1, value_ + 1)) return;
    value_ = v;
    update();
    emit valueChanged(v);
}

// Positions map to the knob's centre, which travels from 11 points inside one edge to 11 inside
// the other. At width 122, x = 61 gives 0.5 and x = 0 gives -0.11, which setValue clamps to 0. The
// 11 must match the knob in paintEvent.
double Slider::valueAt(int x) const {
    const int knob = 11;
    const int span = width() - 2 * knob;
    return span > 0 ? double(x - knob) / span : 0.0;
}

void Slider::mousePressEvent(QMouseEvent* e) { setValue(valueAt(int(e->position().x()))); }
// Mouse tracking is off by default, so moves arrive only while a button is held, as a drag.
void Slider::mouseMoveEvent(QMouseEvent* e) { setValue(valueAt(int(e->position().x()))); }

void Slider::keyPressEvent(QKeyEvent* e) {
    // A key press moves the value by a sixteenth, so eight presses go from the middle to either
    // end. Other keys go to QWidget, which lets the parent handle them.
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
    // An explicit hide keeps the spinner out of sight when its parent is shown, until
    // startAnimating shows it.
    QWidget::hide();
}

void Spinner::startAnimating() {
    show();
    raise();
    timer_.start();
}

void Spinner::stopAnimating() {
    timer_.stop();
    // When it stays visible, the wheel freezes at its current step, and a later start continues
    // from there.
    if (hidesWhenStopped_) hide();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QColor c = color_;
        // The spoke just behind step_ is opaque and the ones before it fade back to 0.15. With
        // step_ at 3, spoke 2 gets 1.0, spoke 1 about 0.92 and spoke 3 gets 0.15.
        c.setAlphaF(0.15 + 0.85 * (((i - step_ + 12) % 12) / 11.0));
        p.setPen(QPen(c, side / 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        p.rotate(30);
    }
}

// ---- FittingPushButton

FittingPushButton::FittingPushButton(QWidget* parent) : QPushButton(parent) {
    // QPushButton's usual horizontal policy does not let a layout go below the size hint;
    // Preferred does, down to minimumSizeHint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

FittingPushButton::FittingPushButton(const QString& text, QWidget* parent) : FittingPushButton(parent) {
    setFullText(text);
}

// Titles must be changed through here. A plain setText leaves full_ as it was, and the next fit()
// puts the old title back.
void FittingPushButton::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    setAccessibleDescription(text);
    QPushButton::setText(text);
    updateGeometry();
    fit();
}

// A title's exact width, rounded up: a rounded-down width leaves the last
// fraction of a point out and the title ends with "…" where it fits.
int FittingPushButton::textWidth(const QString& text) const {
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
}

QSize FittingPushButton::sizeHint() const {
    // As wide as the whole title needs, whatever part of it shows now
    // (QPushButton counts the shown part, in whole points).
    QSize s = QPushButton::sizeHint();
    if (full_.isEmpty()) return s;
    // Swaps the shown title's width for the whole one's: a hint of 70 with 40 points shown and 100
    // needed becomes 130. Otherwise a shortened button would ask for less room and stay short.
    s.rwidth() += textWidth(full_) - fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    return s;
}

QSize FittingPushButton::minimumSizeHint() const {
    QSize s = sizeHint();
    // What remains without the title is the frame. With a frame of 30 and "Ab…" 25 wide, the
    // minimum is 55; a title only 20 wide keeps its full 50.
    const int frame = s.width() - textWidth(full_);
    s.setWidth(std::min(s.width(), frame + textWidth(QStringLiteral("Ab\u2026"))));
    return s;
}

void FittingPushButton::resizeEvent(QResizeEvent* e) {
    QPushButton::resizeEvent(e);
    fit();
}

void FittingPushButton::changeEvent(QEvent* e) {
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) fit();
}

void FittingPushButton::fit() {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, room.width()));
    if (shown != text()) QPushButton::setText(shown);
}

// ---- ElidingLineEdit

QRect ElidingLineEdit::textArea() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    // As QLineEdit lays its text out: the contents, the text margins and two
    // points either side.
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins())
        .adjusted(2, 0, -2, 0);
}

QString ElidingLineEdit::shownText() const {
    // These tests match paintEvent's, so the two must change together. displayText() gives the
    // masked characters in a password field.
    if (hasFocus() || echoMode() != Normal) return displayText();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textArea().width()));
}

void ElidingLineEdit::paintEvent(QPaintEvent* e) {
    const QRect area = textArea();
    // While editing, QLineEdit has to paint the cursor, selection and scrolling. It also paints
    // masked text and values that fit.
    if (hasFocus() || echoMode() != Normal || fontMetrics().horizontalAdvance(text()) <= area.width()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // QLineEdit's own painting is skipped on this path, so the frame and background have to be
    // drawn first.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(area, int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, area.width())));
}

}  // namespace tavrel::kit
