/*
 * Computes the fonts, frames and sizes of the dialogs as pure functions of the numbers passed in,
 * without touching a widget. The message height comes first, and the box, button strip, field and
 * clear button are all derived from it, so their offsets have to change together. Frames inside
 * the box are relative to its corner, while box frames are relative to the panel.
 */
#include "ui/dialog/DialogGeometry.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace tavrel::dialoggeometry {

namespace {
QFont face(int pixels, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
}  // namespace

QFont titleFont() { return face(18, true); }
QFont questionFont() { return face(16, true); }
QFont buttonFont() { return face(15, true); }
QFont inputFont() { return face(14, false); }

// Measured with titleFont(), which the label must use too. The height is rounded up so the last
// line is not cut, and stops at 340.
double messageHeight(const QString& message) {
    if (message.isEmpty()) return 0;
    const QFontMetricsF metrics(titleFont());
    const QRectF r = metrics.boundingRect(QRectF(0, 0, kLabelWidth, 340), Qt::TextWordWrap, message);
    return std::min(340.0, std::ceil(r.height()));
}

QRectF optionsBoxFrame() { return {30, kBoxOriginY, kBoxWidth, 350}; }
QRectF optionsQuestionFrame() { return {10, 10, kLabelWidth, 330}; }

// The extra height matches dialogButtonsFrame(). A message 60 high gives a box of 170, whose strip
// runs from 110 to 170; with input the box is 260 and the strip runs from 200 to 260.
QRectF dialogBoxFrame(const QSizeF& panel, double h, bool withInput) {
    const double height = h + (withInput ? 200 : 110);
    return {(panel.width() - kBoxWidth) / 2, (panel.height() - height) / 2, kBoxWidth, height};
}

QRectF dialogTitleFrame() { return {10, 10, kLabelWidth, 30}; }
QRectF dialogMessageFrame(double h) { return {10, 40, kLabelWidth, h}; }

QRectF dialogButtonsFrame(double h, bool withInput) {
    return {10, h + (withInput ? 140 : 50), kLabelWidth, 60};
}

QRectF dialogInputFrame(double h) { return {10, h + 50, kLabelWidth, kInputHeight}; }
QRectF dialogClearButtonFrame(double h) { return {218, h + 108, 30, 30}; }

QRectF panelFrame(const QRectF& screen, bool keyboardUp, double keyboardHeight) {
    if (!keyboardUp) return screen;
    return {screen.x(), screen.y(), screen.width(), std::max(0.0, screen.height() - keyboardHeight)};
}

// Centres the box in what the keyboard leaves free. On a screen 600 high with a keyboard of 300, a
// box of 170 lands at 65; one of 400 would land at -50 and is held at 0, its lower part behind the
// keyboard.
QRectF boxAboveKeyboard(const QRectF& centred, const QSizeF& screen, bool keyboardUp, double keyboardHeight) {
    if (!keyboardUp) return centred;
    const double free = panelFrame(QRectF(QPointF(0, 0), screen), true, keyboardHeight).height();
    double y = std::floor((free - centred.height()) / 2);
    y = std::max(0.0, std::min(y, screen.height() - centred.height()));
    return {centred.x(), y, centred.width(), centred.height()};
}

double buttonWidth(double titleWidth) {
    return std::clamp(std::floor(titleWidth), kMinButtonWidth, kMaxButtonWidth);
}

double buttonWidthForTitle(const QString& title) {
    return buttonWidth(QFontMetricsF(buttonFont()).horizontalAdvance(title));
}

// Two buttons are centred as one group including the gap. A frame left unset tells the caller to
// hide that button.
ButtonFrames dialogButtonFrames(const QSizeF& strip, std::optional<double> w1, std::optional<double> w2) {
    ButtonFrames frames;
    const double y = (strip.height() - kButtonHeight) / 2;
    if (w1 && w2) {
        const double x = (strip.width() - (*w1 + *w2 + kButtonGap)) / 2;
        frames.first = QRectF(x, y, *w1, kButtonHeight);
        frames.second = QRectF(x + *w1 + kButtonGap, y, *w2, kButtonHeight);
    } else if (w1) {
        frames.first = QRectF((strip.width() - *w1) / 2, y, *w1, kButtonHeight);
    } else if (w2) {
        frames.second = QRectF((strip.width() - *w2) / 2, y, *w2, kButtonHeight);
    }
    return frames;
}

// Content of 300 by 200 gives a box of 330 by 330: content from 75 to 275, buttons from 283 to 320
// and 10 left below.
FormBoxLayout formBoxLayout(const QSizeF& view, const QSizeF& content, const QSizeF& titleSize) {
    FormBoxLayout l;
    const QSizeF box(content.width() + 30, content.height() + 130);
    l.box = QRectF(std::floor((view.width() - box.width()) / 2), std::floor((view.height() - box.height()) / 2),
                   box.width(), box.height());
    l.content = QRectF(15, 75, content.width(), content.height());
    l.title = QRectF((box.width() - titleSize.width()) / 2, 20, titleSize.width(), titleSize.height());
    // 232 is two buttons of 111 and a gap of 10. In a box 330 wide the margin is 49, so they start
    // at 49 and 170.
    const double m = std::floor((box.width() - 232) / 2);
    l.cancel = QRectF(m, box.height() - 47, 111, 37);
    l.confirm = QRectF(m + 121, box.height() - 47, 111, 37);
    return l;
}

}  // namespace tavrel::dialoggeometry
