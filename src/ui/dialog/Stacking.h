#pragma once
#include <QWidget>
#include <functional>

namespace tavrel {

// Tags of the window's overlays, bottom to top.
namespace overlaytag {
inline constexpr int kOptions = 111;
inline constexpr int kDialog = 333;
inline constexpr int kAdvertisement = 555;
inline constexpr int kLockScreen = 999;
}  // namespace overlaytag

// The window a panel goes on: the assistant's window when it is known;
// otherwise the active window unless there is none or it is an alert box.
QWidget* panelTargetWindow(QWidget* assistantWindow);

// Puts `panel` on `window` covering it, in front of everything but the
// advertisement overlay and the lock screen, which are brought to the front
// (in that order) when present.
void placeOverlay(QWidget* panel, QWidget* window);

}  // namespace tavrel
