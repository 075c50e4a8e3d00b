/*
 * Pictures the window with the sign-in screen up; order 10 puts it ahead of the register, terms,
 * captcha and forgot pictures at 11 to 14.
 */
#include "../ScreenCaptures.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"

using namespace tavrel;

TAVREL_SCREEN_CAPTURE(ScreenCapture{QStringLiteral("login"), 10, true, [](CaptureContext& c, QString* error) -> QWidget* {
    if (!c.driver.waitFor([&] { return c.driver.isLoginShown(); })) {
        *error = QStringLiteral("the sign-in screen is not up");
        return nullptr;
    }
    return c.app.window();
}});
