/*
 * Shows a modal form box holding a title, the caller's content view and two buttons, and keeps it
 * fitted to the window and the keyboard. Here repaint() is a layout pass and not a drawing
 * request: construction, new content, a resize and a keyboard change all end in it, and it works
 * out the frames afresh from the whole title and the current sizes. A press on either button goes
 * to dismissWithClickedButton(), which hides the view between its two delegate calls.
 */
#include "ui/dialog/UIDialogView.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "ui/dialog/DialogGeometry.h"
#include "ui/dialog/DialogLook.h"
#include "ui/dialog/OptionsView.h"
#include "ui/dialog/Stacking.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace geo = dialoggeometry;

UIDialogView::UIDialogView(const QString& title, UIDialogViewDelegate* delegate, const QString& cancelTitle,
                           const QString& confirmTitle, QWidget* parent)
    : QWidget(parent), box_(new PanelBox(PanelBox::Look::Framed, this)), titleView_(new QLabel(box_)),
      delegate_(delegate), cancelButton_(makeCancelButton(box_)), confirmButton_(makeDialogButton(box_, 0)) {
    setObjectName(QStringLiteral("formDialog"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(320, 480);
    box_->setObjectName(QStringLiteral("windowView"));
    cancelButton_->setText(cancelTitle);
    cancelButton_->setAccessibleName(cancelTitle);
    confirmButton_->setText(confirmTitle);
    confirmButton_->setAccessibleName(confirmTitle);
    // makeDialogButton() returns its button hidden, so it must be shown explicitly; the cancel
    // button's maker does not hide.
    confirmButton_->show();
    // Both act as soon as a finger touches them.
    connect(cancelButton_, &QPushButton::pressed, this, [this] { dismissWithClickedButton(cancelButton_); });
    connect(confirmButton_, &QPushButton::pressed, this, [this] { dismissWithClickedButton(confirmButton_); });
    QFont f = geo::titleFont();
    f.setPixelSize(20);
    titleView_->setFont(f);
    titleView_->setTextFormat(Qt::PlainText);
    titleView_->setAlignment(Qt::AlignCenter);
    titleView_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title_ = title;
    titleView_->setText(title);
    hide();
    repaint();
}

QWidget* UIDialogView::windowView() const { return box_; }

void UIDialogView::setContentView(QWidget* content) {
    // Without this return, passing the view already in place would delete it and then use it. The
    // layout starts from the content's own size, so size it before handing it over. Null removes
    // the content.
    if (content == contentView_) return;
    delete contentView_.data();
    contentView_ = content;
    if (content) {
        content->setParent(box_);
        content->show();
    }
    repaint();
}

void UIDialogView::repaint() {
    const QSizeF contentSize = contentView_ ? QSizeF(contentView_->size()) : QSizeF(0, 0);
    const QFontMetricsF metrics(titleView_->font());
    // Laid out from the whole title each time: a layout before the content
    // came must not lose the title for good. Two lines fit above the content.
    const QString shown = kit::textInTwoLines(title_, titleView_->font(), std::max(0.0, contentSize.width() + 10));
    double titleWidth = 0;
    for (const QString& line : shown.split(QLatin1Char('\n')))
        titleWidth = std::max(titleWidth, std::ceil(metrics.horizontalAdvance(line)));
    const double lines = shown.contains(QLatin1Char('\n')) ? 2 : 1;
    // The first line counts as the font's height, capped at 40, and a second adds one line
    // spacing: a height of 24 with a spacing of 24 gives 48 for two lines.
    const QSizeF titleSize(titleWidth, std::min(40.0, metrics.height()) + (lines - 1) * metrics.lineSpacing());
    const auto l = geo::formBoxLayout(size(), contentSize, titleSize);
    box_->setGeometry(geo::boxAboveKeyboard(l.box, size(), keyboardUp()).toRect());
    if (contentView_) contentView_->setGeometry(l.content.toRect());
    titleView_->setText(shown);
    // toAlignedRect() grows outwards to whole pixels, so rounding cannot shave the measured text.
    titleView_->setGeometry(l.title.toAlignedRect());
    cancelButton_->setGeometry(l.cancel.toRect());
    confirmButton_->setGeometry(l.confirm.toRect());
    update();
}

void UIDialogView::show(QWidget* window) {
    placeOverlay(this, panelTargetWindow(window));
    repaint();
    // Started last, because it reports at once if a field inside already has the focus, and that
    // test needs the view to be on its window and visible.
    keyboard_.start(this);
}

void UIDialogView::keyboardDidShow() { fitToKeyboard(true); }
void UIDialogView::keyboardWillHide() { fitToKeyboard(false); }

// The argument goes unused: KeyboardWatch updates its state before calling, and repaint() reads it
// through keyboardUp().
void UIDialogView::fitToKeyboard(bool) {
    QWidget* screen = parentWidget();
    if (!screen) return;
    // The dim stays over the whole window; only the box moves.
    setGeometry(screen->rect());
    repaint();
}

void UIDialogView::dismissWithClickedButton(QPushButton* button) {
    // Stopping first keeps the focus change caused by hiding from moving the box. The first
    // delegate call must leave the view alive, since it is still hidden and passed on after it.
    keyboard_.stop();
    if (delegate_) delegate_->dialogViewWillDismissWithButton(this, button);
    hide();
    if (delegate_) delegate_->dialogViewDidDismissWithButton(this, button);
}

void UIDialogView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 178));
}

// The layout moves only the view's children, never the view itself, so it cannot trigger another
// resize here.
void UIDialogView::resizeEvent(QResizeEvent*) { repaint(); }

void UIDialogView::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace tavrel
