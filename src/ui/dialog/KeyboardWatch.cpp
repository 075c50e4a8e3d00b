/*
 * Turns the application's focus changes into an up or down keyboard state for one root widget,
 * calling a handler only when that state flips.
 */
#include "ui/dialog/KeyboardWatch.h"

#include <QApplication>

#include "ui/kit/Kit.h"

namespace tavrel {

void KeyboardWatch::start(QWidget* root) {
    stop();
    root_ = root;
    if (!root) return;
    // With root as the connection's context, Qt drops the connection when root is destroyed.
    connection_ = QObject::connect(qApp, &QApplication::focusChanged, root,
                                   [this](QWidget*, QWidget* now) { focusChanged(now); });
    // A field that already holds the focus has the keyboard up.
    focusChanged(QApplication::focusWidget());
}

void KeyboardWatch::stop() {
    if (connection_) QObject::disconnect(connection_);
    connection_ = {};
    up_ = false;
}

void KeyboardWatch::focusChanged(QWidget* now) {
    if (!root_) return;
    const bool editing = kit::isEditable(now) && root_->isAncestorOf(now) && now->isVisible();
    if (editing == up_) return;
    // Set before the handlers run, because a handler may lay itself out from keyboardUp().
    up_ = editing;
    if (editing) {
        if (didShow_) didShow_();
    } else if (willHide_) {
        willHide_();
    }
}

}  // namespace tavrel
