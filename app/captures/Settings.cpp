#include "PictureTour.h"
#include "ui/screens/SettingsShots.h"

using namespace tavrel;

// The settings, service and configuration screens, walked once on a
// navigation controller of their own.
static const bool settingsPictures =
    registerPictureTour(QStringLiteral("screen"), 520, {"configuration", "settings_page", "presets_sheet", "service_form"},
                        onOwnNavigation(screens::captureSettingsScreens));
