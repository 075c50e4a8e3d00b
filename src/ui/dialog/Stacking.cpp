#include "ui/dialog/Stacking.h"

#include <QApplication>


namespace tavrel {

namespace {
// The interface kit's view tag, as every overlay carries it.
QWidget* findByTag(QWidget* root, int tag) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->property("tavrelTag").toInt() == tag) return w;
    return nullptr;
}
}  // namespace

QWidget* panelTargetWindow(QWidget* fallback) {
    QWidget* active = QApplication::activeWindow();
    if (!active || QString::fromLatin1(active->metaObject()->className()).contains(QLatin1String("Alert")))
        return fallback;
    return active;
}

void placeOverlay(QWidget* panel, QWidget* window) {
    if (!panel || !window) return;
    if (panel->parentWidget() != window) panel->setParent(window);
    panel->setGeometry(window->rect());
    panel->show();
    panel->raise();
    for (int tag : {overlaytag::kAdvertisement, overlaytag::kLockScreen})
        if (QWidget* w = findByTag(window, tag); w && w != panel) w->raise();
}

}  // namespace tavrel
