#pragma once
#include <QString>

namespace tavrel {

// The whole program end to end against the sample server started in-process
// on free 127.0.0.1 ports, with no sound device: sign in as demo, see the
// skills and the welcome, ask the time, log out. Prints one line per step
// and answers the process exit code (0 when every step passed).
int runSelfTest(const QString& screenshotPath);

// Called before the application object exists: when the program is started
// with --selftest and there is no display (no DISPLAY, no WAYLAND_DISPLAY and
// no QT_QPA_PLATFORM chosen), it runs offscreen instead of aborting.
void selfTestOffscreenWithoutDisplay(int argc, char** argv);

}  // namespace tavrel
