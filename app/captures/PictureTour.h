#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "../ScreenCaptures.h"
#include "ui/screens/ScreenShots.h"

namespace tavrel {

// Several screens walked once, on the first of their captures, into PNGs in
// a folder of the tour's own; each capture then shows its picture. A walk
// answers the names it could not reach.
using PictureWalk = std::function<QStringList(CaptureContext&, const QString& dir, const screens::WaitFor&)>;

// A walk on a navigation controller of its own, signed in as the program
// is, with the first-time tutorial closed before and after; the
// coordinator's navigation host is given back afterwards.
using NavigationWalk = std::function<QStringList(TavrelNavigationController&, const QString& dir, const screens::WaitFor&)>;
PictureWalk onOwnNavigation(NavigationWalk walk);

// Registers one capture per name, "NAME.png" of the walk, in the tour's
// order from `firstOrder` on. `what` names the screens in the error of one
// that was not reached.
bool registerPictureTour(const QString& what, int firstOrder, const QStringList& names, PictureWalk walk);

}  // namespace tavrel
