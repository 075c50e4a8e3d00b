/*
 * Builds a modal panel of stacked buttons that slides up from the bottom of a host widget and
 * reports the chosen button by index. Buttons are numbered in the order added, and that number
 * links the styling setters, the layout and the signal. Add the buttons and mark the special ones
 * before showInView(), which computes the layout once. A click goes through
 * dismissWithClickedButtonIndex(), which slides the sheet out, dismisses it and then emits the
 * index.
 */
#include "ui/kit/ActionSheet.h"

#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel::kit {

namespace {
constexpr int kButtonHeight = 44, kGap = 8, kSide = 20;
}

ActionSheet::ActionSheet(const QString& title, QWidget* parent) : Overlay(parent) {
    setModal(true);
    setBackdropColor(QColor(0, 0, 0, 110));
    setObjectName(QStringLiteral("ActionSheet"));
    setAccessibleName(title.isEmpty() ? tr("Choices") : title);
    // Qt style sheets write the namespace separator :: as --. Naming the class keeps this
    // background off the label and buttons inside.
    setStyleSheet(QStringLiteral("tavrel--kit--ActionSheet { background-color: rgba(30, 38, 52, 235); }"));
    title_ = new Label(title, this);
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignCenter);
    title_->setTextColor(QColor(220, 226, 236));
    title_->setFont(kit::font(10));
    title_->setVisible(!title.isEmpty());
}

int ActionSheet::addButton(const QString& title) {
    auto* b = new Button(title, this);
    b->setBackgroundColor(QColor(226, 230, 236));
    b->setTitleColor(QColor(30, 40, 60));
    b->setFont(kit::font(12, true));
    // Taken before the append, so the first button gets 0; the click handler keeps this number.
    const int index = int(buttons_.size());
    connect(b, &QAbstractButton::clicked, this, [this, index] { dismissWithClickedButtonIndex(index, true); });
    buttons_ << b;
    return index;
}

void ActionSheet::setCancelButtonIndex(int i) {
    cancel_ = i;
    // An index without a button is stored but colours nothing, so the button has to be added
    // first.
    if (Button* b = button(i)) {
        b->setBackgroundColor(QColor(70, 78, 92));
        b->setTitleColor(Qt::white);
    }
}

void ActionSheet::setDestructiveButtonIndex(int i) {
    destructive_ = i;
    if (Button* b = button(i)) {
        b->setBackgroundColor(QColor(204, 38, 38));
        b->setTitleColor(Qt::white);
    }
}

QString ActionSheet::buttonTitle(int index) const {
    Button* b = button(index);
    return b ? b->text() : QString();
}

// With no title and two buttons, the second being cancel, the buttons start at y = 12 and 72 and
// the sheet is 128 high. In a host 480 high its top is at 352.
void ActionSheet::layoutSheet(int hostHeight) {
    const int w = kScreenWidth;
    int y = kGap + 4;
    // Tests the explicit hidden state, because isVisible() would be false for every child until
    // the sheet itself is shown.
    if (!title_->isHidden()) {
        const int th = title_->heightForWidth(w - 2 * kSide);
        title_->setGeometry(kSide, y, w - 2 * kSide, qMax(th, 20));
        y += qMax(th, 20) + kGap;
    }
    for (int i = 0; i < buttons_.size(); ++i) {
        if (i == cancel_ && i > 0) y += kGap;  // the cancel button stands apart
        buttons_[i]->setGeometry(kSide, y, w - 2 * kSide, kButtonHeight);
        y += kButtonHeight + kGap;
    }
    y += 4;
    setFrame(QRectF(0, hostHeight - y, w, y));
}

void ActionSheet::showInView(QWidget* hostWidget) {
    if (!hostWidget) return;
    layoutSheet(hostWidget->height());
    present(hostWidget);
    // The resting position is read before the sheet is moved below the host's edge, as the slide
    // needs it as its target.
    const QPoint end = pos();
    move(end.x(), hostWidget->height());
    animate(this, "pos", end, 300);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!isPresented()) return;
    // The sheet is dismissed before the signal goes out, so a handler finds it already down. The
    // index is passed on unchecked.
    auto done = [this, index] {
        dismiss();
        emit clickedButtonAtIndex(index);
    };
    // Without an animation the signal is emitted before this call returns; otherwise it follows
    // the slide.
    if (animated && parentWidget() && scaledDuration(300) > 0) {
        animate(this, "pos", QPoint(x(), parentWidget()->height()), 300, done);
    } else {
        done();
    }
}

}  // namespace tavrel::kit
