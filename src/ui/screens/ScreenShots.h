#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/records/Skill.h"

class QWidget;

namespace tavrel {

class TavrelItemViewController;
class TavrelModel;
class TavrelNavigationController;

namespace screens {

// Runs the event loop until `done` answers true or `ms` pass; the answer.
using WaitFor = std::function<bool(const std::function<bool()>& done, int ms)>;

// Writes `w`'s picture as `dir`/`name` (PNG) once what it shows has had a
// moment to arrive (icons, pictures, the end of a transition).
bool savePicture(QWidget* w, const QString& dir, const QString& name, const WaitFor& waitFor);

// The list of the skill's screen `skeleton` (its model), fetched for the
// skill as the navigation fetches it; null when there is none or nothing
// arrives.
std::shared_ptr<TavrelModel> fetchedList(TavrelNavigationController& nav, const SkillPtr& skill, int skeleton,
                                         const WaitFor& waitFor);

// Points the screen's model at `parent` of the list before it, as choosing
// `parent` there does, and titles the screen with its name; loading is the
// caller's.
void showItemsOf(TavrelItemViewController* controller, const SkillPtr& skill, const TavrelItemPtr& parent);

// Pictures of the skill screens of a signed-in navigation controller, one
// PNG each in `dir`: "dashboard.png", "skill_panel.png", "skill_screen.png"
// (the first skill's first screen), "full_grid.png" (a skill's full grid,
// its list fetched from the server), "tutorial.png" and "emotion_chart.png".
// Returns the names that could not be reached (empty when all were written).
// The controller is back on the dashboard afterwards.
QStringList captureSkillScreens(TavrelNavigationController& nav, const QString& dir, const WaitFor& waitFor);

}  // namespace screens
}  // namespace tavrel
