#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace tavrel {

class TavrelNavigationController;

namespace screens {

// Runs the event loop until `done` answers true or `ms` pass; the answer.
using WaitFor = std::function<bool(const std::function<bool()>& done, int ms)>;

// Pictures of the skill screens of a signed-in navigation controller, one
// PNG each in `dir`: "dashboard.png", "skill_panel.png", "skill_screen.png"
// (the first skill's first screen), "full_grid.png" (a skill's full grid,
// its list fetched from the server), "tutorial.png" and "emotion_chart.png".
// Returns the names that could not be reached (empty when all were written).
// The controller is back on the dashboard afterwards.
QStringList captureSkillScreens(TavrelNavigationController& nav, const QString& dir, const WaitFor& waitFor);

}  // namespace screens
}  // namespace tavrel
