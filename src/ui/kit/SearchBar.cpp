/*
 * Combines a line edit with a Cancel button that takes room only while it is shown. An event
 * filter on the field turns focus changes into editing signals and brings Cancel up on focus in.
 * Losing focus alone does not hide Cancel; resignFirstResponder() does. Each change of size or of
 * the button's visibility goes through relayout().
 */
#include "ui/kit/SearchBar.h"

#include <QEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel::kit {

SearchBar::SearchBar(QWidget* parent) : QWidget(parent) {
    // An unshown widget gets its resize event only when it is shown, so relayout() does not run
    // before the children exist.
    resize(kScreenWidth, kBarHeight);
    setAccessibleName(tr("Search"));
    field_ = new QLineEdit(this);
    field_->setAccessibleName(tr("Search"));
    field_->setPlaceholderText(tr("Search"));
    field_->setClearButtonEnabled(true);
    field_->setFont(kit::font(11));
    field_->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid #8d99ab; border-radius: 14px; padding: 0 10px; background: white; color: black; }"));
    field_->installEventFilter(this);
    cancel_ = new Button(tr("Cancel"), this);
    cancel_->setBackgroundColor(QColor(96, 112, 138));
    cancel_->hide();
    connect(field_, &QLineEdit::textChanged, this, &SearchBar::textChanged);
    connect(field_, &QLineEdit::returnPressed, this, [this] { emit searchButtonClicked(field_->text()); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        // Sent before focus is cleared, so listeners can still read the field as the user left it.
        emit cancelButtonClicked();
        resignFirstResponder();
    });
}

QString SearchBar::text() const { return field_->text(); }
void SearchBar::setText(const QString& t) { field_->setText(t); }
void SearchBar::setPlaceholder(const QString& p) { field_->setPlaceholderText(p); }

void SearchBar::setShowsCancelButton(bool on) {
    cancel_->setVisible(on);
    relayout();
}

// Tests the explicit hidden flag, as isVisible() would be false while the bar itself is not on
// screen.
bool SearchBar::showsCancelButton() const { return !cancel_->isHidden(); }

void SearchBar::resignFirstResponder() {
    field_->clearFocus();
    setShowsCancelButton(false);
}

bool SearchBar::eventFilter(QObject* o, QEvent* e) {
    if (o == field_) {
        if (e->type() == QEvent::FocusIn) {
            setShowsCancelButton(true);
            emit editingBegan();
        } else if (e->type() == QEvent::FocusOut) {
            emit editingEnded();
        }
    }
    return QWidget::eventFilter(o, e);
}

void SearchBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void SearchBar::relayout() {
    const int h = 30, y = (height() - h) / 2;
    // At a width of 320 the field is 306 wide; with Cancel at 249 to 313 it shrinks to 236 and
    // ends at 243.
    int right = width() - 7;
    if (showsCancelButton()) {
        cancel_->setGeometry(right - 64, y, 64, h);
        right -= 70;
    }
    field_->setGeometry(7, y, right - 7, h);
}

void SearchBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(200, 208, 220));
    g.setColorAt(1, QColor(168, 178, 194));
    p.fillRect(rect(), g);
    p.setPen(QColor(130, 140, 156));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

}  // namespace tavrel::kit
