#include "../ScreenCaptures.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"

using namespace tavrel;

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("window"), 100, false, [](CaptureContext& c, QString* error) -> QWidget* {
    if (!c.driver.waitFor([&] { return c.driver.isRootShown(); })) {
        *error = QStringLiteral("the root screen is not up");
        return nullptr;
    }
    return c.app.window();
}});
