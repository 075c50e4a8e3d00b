/*
 * Ties advertising to the application: the constructor registers this object with the model hooks,
 * the network hooks and the audio manager, and the destructor undoes that. Requests and the
 * playing state go through QuilHandler's static methods, while profile changes go to QRBService,
 * unless the API key is empty.
 */
#include "ads/quil/AdvertisingLibrary.h"

#include "ads/service/QRBService.h"
#include "core/Log.h"
#include "data/session/TavrelSession.h"

namespace tavrel {

namespace {
// An empty key switches advertising off: the service is then asked nothing
// at all, not even where the user is.
bool switchedOn() { return !QuilHandler::environment().apiKey().isEmpty(); }
}  // namespace

AdvertisingLibrary::AdvertisingLibrary() {
    ModelHooks::setAdvertising(this);
    NetHooks::setAdPlayback(this);
    AudioManager::addAudioListener(&interruptions_);
    if (TavrelSession::getUser()) userSignedIn();
}

AdvertisingLibrary::~AdvertisingLibrary() {
    // A newer instance may have registered itself already; clearing the hook unchecked would cut
    // that one off.
    if (ModelHooks::advertising() == this) ModelHooks::setAdvertising(nullptr);
    if (NetHooks::adPlayback() == this) NetHooks::setAdPlayback(nullptr);
    AudioManager::removeAudioListener(&interruptions_);
}

void AdvertisingLibrary::Interruptions::audioSourceInterruptionStarted() {
    if (AQPlayer* player = QRBService::fetcher().player()) {
        logDebug("QRB", QStringLiteral("kAudioSessionBeginInterruption"));
        player->stop();
    }
}

void AdvertisingLibrary::userSignedIn() {
    // The handler is replaced even with advertising switched off; only the service's
    // initialization depends on the key.
    handler_ = QuilHandler::create();
    if (switchedOn()) QRBService::initializeWithDelegate(handler_);
}

void AdvertisingLibrary::getAd(const QString& fetchingListDelay) { QuilHandler::getAd(fetchingListDelay); }

void AdvertisingLibrary::infoChanged() {
    if (switchedOn()) QRBService::infoChanged();
}

bool AdvertisingLibrary::isAdPlaying() const { return QuilHandler::isAdPlaying(); }

}  // namespace tavrel
