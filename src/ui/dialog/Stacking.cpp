#include "ui/dialog/Stacking.h"

#include <QApplication>

#include "ui/kit/Kit.h"

namespace tavrel {

QWidget* panelTargetWindow(QWidget* assistantWindow) {
    // Whatever other window of ours is active (the typed console, an alert,
    // the terms) takes no panel: they all belong over the assistant.
    if (assistantWindow) return assistantWindow;
    QWidget* active = QApplication::activeWindow();
    if (!active || QString::fromLatin1(active->metaObject()->className()).contains(QLatin1String("Alert")))
        return nullptr;
    return active;
}

void placeOverlay(QWidget* panel, QWidget* window) {
    if (!panel || !window) return;
    if (panel->parentWidget() != window) panel->setParent(window);
    panel->setGeometry(window->rect());
    panel->show();
    panel->raise();
    for (int tag : {overlaytag::kAdvertisement, overlaytag::kLockScreen})
        if (QWidget* w = kit::findByTag(window, tag); w && w != panel) kit::bringToFront(w);
}

}  // namespace tavrel
