#pragma once
#include <QString>

namespace tavrel {

// Runs the whole program once against an in-process sample server: sign in,
// the root screen, the welcome, the time, the help dialog, log out. Prints
// one line per step; 0 when every step passed.
int runSelfTest(const QString& screenshotPath);

}  // namespace tavrel
