/*
 * Keeps one process-wide pointer for each upper-layer interface. A getter returns whatever was
 * installed last, and null before the first install or after a removal, so callers test the
 * pointer before using it.
 */
#include "data/models/ModelHooks.h"

namespace tavrel {

namespace {
AdvertisingHooks* gAdvertising = nullptr;
SoundSettingsHooks* gSoundSettings = nullptr;
ModelAlertHooks* gAlerts = nullptr;
}  // namespace

AdvertisingHooks* ModelHooks::advertising() { return gAdvertising; }
SoundSettingsHooks* ModelHooks::soundSettings() { return gSoundSettings; }
ModelAlertHooks* ModelHooks::alerts() { return gAlerts; }
void ModelHooks::setAdvertising(AdvertisingHooks* hooks) { gAdvertising = hooks; }
void ModelHooks::setSoundSettings(SoundSettingsHooks* hooks) { gSoundSettings = hooks; }
void ModelHooks::setAlerts(ModelAlertHooks* hooks) { gAlerts = hooks; }

}  // namespace tavrel
