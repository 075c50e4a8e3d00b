#include "ads/quil/AdvertisingLibrary.h"

#include "ads/service/QRBService.h"

namespace tavrel {

AdvertisingLibrary::AdvertisingLibrary() {
    ModelHooks::setAdvertising(this);
    NetHooks::setAdPlayback(this);
}

AdvertisingLibrary::~AdvertisingLibrary() {
    if (ModelHooks::advertising() == this) ModelHooks::setAdvertising(nullptr);
    if (NetHooks::adPlayback() == this) NetHooks::setAdPlayback(nullptr);
}

void AdvertisingLibrary::userSignedIn() {
    handler_ = QuilHandler::create();
    QRBService::initializeWithDelegate(handler_);
}

void AdvertisingLibrary::getAd(const QString& fetchingListDelay) { QuilHandler::getAd(fetchingListDelay); }

void AdvertisingLibrary::infoChanged() { QRBService::infoChanged(); }

bool AdvertisingLibrary::isAdPlaying() const { return QuilHandler::isAdPlaying(); }

}  // namespace tavrel
