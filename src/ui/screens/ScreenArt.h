#pragma once
#include <QFont>
#include <QImage>
#include <QString>

class QWidget;

// The artwork the skill screens name ("App_Icon.png", "new.png",
// "Dash_BG.png", "B.G--horo.png", "SkillsIcon.png", "SkillsIcon_Circle.png",
// "settings.png", "ask.png", "clock.png", "action.png", "demo.png"). A file of
// that name in the resources' "images" folder wins; otherwise the picture is
// drawn here, once, so every lookup by name works without files.
namespace tavrel::screens {

QImage artImage(const QString& name);
// A small turning spinner (20 x 20).
QWidget* makeSpinner(QWidget* parent);

}  // namespace tavrel::screens
