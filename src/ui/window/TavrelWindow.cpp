#include "ui/window/TavrelWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>

#include "brain/core/TavrelBrain.h"
#include "ui/kit/Kit.h"

namespace tavrel {

using kit::isEditable;

TavrelWindow::TavrelWindow(QWidget* parent) : kit::Window(parent) {
    setObjectName(QStringLiteral("TavrelWindow"));
}

TavrelWindow::~TavrelWindow() { stopWatching(); }

void TavrelWindow::setLockedScreenView(LockedScreenView* view) {
    if (lockedScreenView_ == view) return;
    if (lockedScreenView_) {
        lockedScreenView_->hideLockScreen();
        lockedScreenView_->deleteLater();
    }
    lockedScreenView_ = view;
    if (view && view->parentWidget() != this) {
        view->setParent(this);
        view->hide();
    }
}

void TavrelWindow::startWatching() {
    if (watching_) return;
    watching_ = true;
    qApp->installEventFilter(this);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (isEditable(now) && ownsTarget(now)) keyboardDidShow();
    });
}

void TavrelWindow::stopWatching() {
    if (!watching_) return;
    watching_ = false;
    qApp->removeEventFilter(this);
    disconnect(focusConnection_);
}

void TavrelWindow::checkIdle() {
    if (isIdle_) {
        // Shown again on every further idle tick, so it stays in front.
        if (lockedScreenView_) lockedScreenView_->showLockScreen();
    } else {
        isIdle_ = true;
    }
}

void TavrelWindow::keyPressed() { isIdle_ = false; }

void TavrelWindow::commandHeard() { isIdle_ = false; }

void TavrelWindow::keyboardDidShow() {
    for (int t : {kAdOverlayTag, kLockScreenTag, kOptionsViewTag}) {
        QWidget* w = kit::findChildByTag(this, t);
        if (!w || w->isHidden()) continue;
        // Only a view that can take the keyboard does; the search stops at the first found.
        if (w->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void TavrelWindow::activateTavrelWindow() {
    if (lockedScreenView_ && lockedScreenView_->isShown()) lockedScreenView_->hideLockScreen();
}

void TavrelWindow::touchSeen(bool beganOrEnded) {
    TavrelBrain::setIsNavigationMode(true);
    if (!beganOrEnded) return;
    isIdle_ = false;
    activateTavrelWindow();
}

bool TavrelWindow::ownsTarget(QObject* watched) const {
    // Events also pass through the window handle (a QWindow) first; the widget delivery counts.
    auto* w = qobject_cast<QWidget*>(watched);
    return w && (w == this || isAncestorOf(w));
}

bool TavrelWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (ownsTarget(watched)) touchSeen(true);
            break;
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton && ownsTarget(watched)) touchSeen(false);
            break;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            if (!ownsTarget(watched)) break;
            const auto& points = static_cast<QTouchEvent*>(event)->points();
            if (points.isEmpty()) {
                TavrelBrain::setIsNavigationMode(true);
                break;
            }
            // Any one of the touches decides, as the phone does.
            const auto state = points.first().state();
            touchSeen(state == QEventPoint::Pressed || state == QEventPoint::Released);
            break;
        }
        // Typing in any of the application's windows is the user at work,
        // the typed console's line (what they would say) included.
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->text().isEmpty() && isEditable(qobject_cast<QWidget*>(watched)))
                keyPressed();
            break;
        case QEvent::InputMethod:
            if (qobject_cast<QWidget*>(watched)) keyPressed();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace tavrel
