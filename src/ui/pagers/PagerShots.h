#pragma once
#include <QString>
#include <QStringList>

#include "ui/screens/ScreenShots.h"

namespace tavrel {

class TavrelNavigationController;

namespace pagers {

// Pictures of the pager screens of the signed-in user's skills, one PNG each
// in `dir`: "item_pager.png" (a story on its second text page),
// "image_pager.png" (an item with its icon) and "items_pager.png" (an album
// with a selected track). Each screen is opened for the first item of the
// list before it, like the navigation flow does. Returns the names that
// could not be taken. The controller is back on the dashboard afterwards.
QStringList capturePagerScreens(TavrelNavigationController& nav, const QString& dir, const screens::WaitFor& waitFor);

}  // namespace pagers
}  // namespace tavrel
