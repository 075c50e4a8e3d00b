#pragma once
#include <QString>
#include <memory>

#include "platform/audio/AudioManager.h"

namespace tavrel {

// The audio session on Linux through Qt Multimedia. There is no system
// session to negotiate with, so the category, output override and Bluetooth
// choice are kept here; the route and input availability follow Qt's device
// list, and its changes become route-change and input-availability notices.
std::shared_ptr<AudioSessionBackend> makeQtAudioSession();

// The route name the session reports for an output device: "HeadsetBT" for a
// Bluetooth device, "Headset..." for headphones, "Speaker" otherwise.
QString routeNameForDevice(const QString& id, const QString& description);

}  // namespace tavrel
