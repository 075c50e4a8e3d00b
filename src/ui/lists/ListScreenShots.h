#pragma once
#include <QStringList>

#include "ui/screens/ScreenShots.h"

namespace tavrel {

class TavrelNavigationController;

namespace lists {

// Pictures of the list screens of a signed-in navigation controller, one PNG
// each in `dir`: "grouped_list.png", "four_view_list.png" (scrolled to its
// Load More row), "two_view_list.png" (a letter open), "help.png" (a screen's
// help with its page open) and "comments.png" (a headline's comments).
// Each screen is reached the way a user does: the skill is activated and the
// first item chosen until the screen of that layout is on top. Returns the
// names that could not be reached. The controller is back on the dashboard
// afterwards.
QStringList captureListScreens(TavrelNavigationController& nav, const QString& dir, const screens::WaitFor& waitFor);

}  // namespace lists
}  // namespace tavrel
