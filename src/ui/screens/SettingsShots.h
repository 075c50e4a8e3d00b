#pragma once
#include <QString>
#include <QStringList>

#include "ui/screens/ScreenShots.h"

namespace tavrel::screens {

// Pictures of the settings, service and configuration screens of a
// signed-in navigation controller, one PNG each in `dir`: "settings_page.png"
// (a city of the Places skill being edited), "presets_sheet.png" (its
// presets offered for a new city), "service_form.png" (the city look-up
// with its results) and "configuration.png" (the configuration screen
// scrolled to its footer). Returns the names that could not be reached. The
// controller is back on the dashboard afterwards.
QStringList captureSettingsScreens(TavrelNavigationController& nav, const QString& dir, const WaitFor& waitFor);

}  // namespace tavrel::screens
