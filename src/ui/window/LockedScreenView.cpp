/*
 * Covers the window with a black picture and clears alerts from in front of it. The constructor
 * builds the view once through initView(); showLockScreen() then answers alerts if need be,
 * presents the overlay and takes the focus, and hideLockScreen() undoes it, with isShown_
 * recording which came last.
 */
#include "ui/window/LockedScreenView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "ui/kit/Kit.h"

namespace tavrel {

LockedScreenView::LockedScreenView(QWidget* window) : kit::Overlay(window), window_(window) { initView(); }

void LockedScreenView::initView() {
    // blackView_ doubles as the mark that the view is built, so a repeated call adds no second
    // picture.
    if (blackView_) return;
    setFrame(kit::screenFrame());
    kit::setTag(this, kTag);
    setObjectName(QStringLiteral("LockedScreenView"));
    setAccessibleName(tr("Lock screen"));
    // TavrelWindow::keyboardDidShow() gives the keyboard only to an overlay whose policy is not
    // NoFocus.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    blackView_ = new kit::ImageView(QStringLiteral("screensaver.png"), this);
    blackView_->setBackgroundColor(Qt::black);
    blackView_->setFrame(kit::screenFrame());
    blackView_->setAccessibleName(tr("Screen saver"));
    blackView_->lower();
}

bool LockedScreenView::isAlert(const QWidget* w) {
    if (!w) return false;
    if (qobject_cast<const QMessageBox*>(w)) return true;
    // The name alone is not enough: dismissAlert() calls this method by name.
    return QString::fromLatin1(w->metaObject()->className()).contains(QLatin1String("Alert")) &&
           w->metaObject()->indexOfMethod("dismissWithClickedButtonIndex(int,bool)") >= 0;
}

namespace {
void dismissAlert(QWidget* w) {
    // A message box owned by a window is collected twice, as a top-level widget and as a child;
    // once answered and hidden, it is skipped here.
    if (!w->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        const auto buttons = box->buttons();
        if (!buttons.isEmpty()) buttons.first()->click();
        else box->close();
        return;
    }
    QMetaObject::invokeMethod(w, "dismissWithClickedButtonIndex", Qt::DirectConnection, Q_ARG(int, 0), Q_ARG(bool, false));
}
}  // namespace

void LockedScreenView::dismissShowingAlertView() {
    // Collected first and held weakly, since answering one alert may destroy another.
    QList<QPointer<QWidget>> alerts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (isAlert(top)) alerts << top;
        for (QObject* o : top->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && isAlert(w)) alerts << w;
    }
    for (const auto& a : alerts)
        if (a) dismissAlert(a);
}

void LockedScreenView::showLockScreen() {
    QWidget* key = QApplication::activeWindow();
    // A system alert in front: answer it, so the lock screen is what is seen.
    if (!key || isAlert(key)) dismissShowingAlertView();
    // A view made without a window uses the parent it was given later, as by
    // setLockedScreenView(). With neither, nothing is presented and isShown_ stays as it was.
    QWidget* host = window_ ? window_ : parentWidget();
    if (!host) return;
    present(host);
    setFocus(Qt::OtherFocusReason);
    isShown_ = true;
}

void LockedScreenView::hideLockScreen() {
    dismiss();
    isShown_ = false;
}

}  // namespace tavrel
