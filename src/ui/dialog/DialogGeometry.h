#pragma once
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <utility>

// Where the shared dialog, the question panel and the form box put their
// parts, in window points. Plain functions so the figures can be checked
// without widgets; widgets round only when they are placed.
namespace tavrel::dialoggeometry {

inline constexpr double kBoxWidth = 260;
inline constexpr double kBoxOriginY = 70;
inline constexpr double kLabelWidth = 240;
inline constexpr double kButtonHeight = 30;
inline constexpr double kButtonGap = 20;
inline constexpr double kMinButtonWidth = 80;
inline constexpr double kMaxButtonWidth = 120;
inline constexpr double kInputHeight = 90;
// The phone's keyboard, in points of the 480-point screen; on a desktop a
// field taking the focus stands for it.
inline constexpr double kKeyboardHeight = 216;
inline constexpr int kKeyboardAnimationMs = 200;

// The fonts the dialog measures with (the titles' bold face).
QFont titleFont();     // bold 18
QFont questionFont();  // bold 16
QFont buttonFont();    // bold 15
QFont inputFont();     // 14

// Height of a message in the bold 18 face, wrapped at 240 and at most 340.
double messageHeight(const QString& message);

// The question panel's box and label before any message is laid out.
QRectF optionsBoxFrame();                   // (30, 70, 260, 350)
QRectF optionsQuestionFrame();              // (10, 10, 240, 330) in the box

// The dialog's box for a message `h` high, centred in `panel`; with the
// input field the box is 90 taller.
QRectF dialogBoxFrame(const QSizeF& panel, double h, bool withInput);
QRectF dialogTitleFrame();                  // (10, 10, 240, 30) in the box
QRectF dialogMessageFrame(double h);        // (10, 40, 240, h)
QRectF dialogButtonsFrame(double h, bool withInput);  // (10, box height - 60, 240, 60)
QRectF dialogInputFrame(double h);          // (10, h + 50, 240, 90)
QRectF dialogClearButtonFrame(double h);    // (218, h + 108, 30, 30)

// What the keyboard leaves free of `screen` above it while it is up (all of
// it while it is down).
QRectF panelFrame(const QRectF& screen, bool keyboardUp, double keyboardHeight = kKeyboardHeight);

// A box laid out centred on a panel of `screen` size, moved while the
// keyboard is up to the middle of what the keyboard leaves free, but never
// past the window's top (nor its bottom). The panel itself keeps covering,
// and dimming, the whole window.
QRectF boxAboveKeyboard(const QRectF& centred, const QSizeF& screen, bool keyboardUp,
                        double keyboardHeight = kKeyboardHeight);

// A button's width for its title's measured width: whole points, 80 to 120.
double buttonWidth(double titleWidth);
double buttonWidthForTitle(const QString& title);

// Both buttons in a strip of `strip` size; a button whose title is absent
// gets no frame (it is hidden).
struct ButtonFrames {
    std::optional<QRectF> first;
    std::optional<QRectF> second;
};
ButtonFrames dialogButtonFrames(const QSizeF& strip, std::optional<double> firstWidth,
                                std::optional<double> secondWidth);

// The form box around a content view of `content` size, centred in `view`.
struct FormBoxLayout {
    QRectF box;       // in the view
    QRectF content;   // in the box
    QRectF title;     // in the box
    QRectF cancel;    // in the box
    QRectF confirm;   // in the box
};
FormBoxLayout formBoxLayout(const QSizeF& view, const QSizeF& content, const QSizeF& titleSize);

}  // namespace tavrel::dialoggeometry
