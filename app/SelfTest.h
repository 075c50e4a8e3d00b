#pragma once
#include <QString>

namespace tavrel {

// Runs the whole program once against an in-process sample server (or, with
// settingsServer, the server the deployment settings name): sign in, the root
// screen, the welcome, the time, the help dialog, log out. Prints one line per
// step; 0 when every step passed.
int runSelfTest(const QString& screenshotPath, bool settingsServer = false);

// Called before the application object exists: when the program is started
// with --selftest and there is no display (no DISPLAY, no WAYLAND_DISPLAY and
// no QT_QPA_PLATFORM chosen), it runs offscreen instead of aborting.
void selfTestOffscreenWithoutDisplay(int argc, char** argv);

}  // namespace tavrel
