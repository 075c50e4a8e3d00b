#pragma once
#include <memory>

#include "ads/quil/QuilHandler.h"
#include "data/models/ModelHooks.h"
#include "data/net/NetHooks.h"

namespace tavrel {

// The advertising library in the application. While it lives, item models
// ask it for advertisements and report profile changes (ModelHooks), and the
// request layer asks it whether one is playing (NetHooks). The application
// delegate keeps one, and calls userSignedIn() after every completed
// sign-in: that makes a fresh adapter, owned here and held weakly by the
// library. The question flow asks through QuilHandler::getAd("short").
class AdvertisingLibrary : public AdvertisingHooks, public AdPlaybackHooks {
public:
    AdvertisingLibrary();
    ~AdvertisingLibrary() override;
    AdvertisingLibrary(const AdvertisingLibrary&) = delete;
    AdvertisingLibrary& operator=(const AdvertisingLibrary&) = delete;

    void userSignedIn();
    std::shared_ptr<QuilHandler> handler() const { return handler_; }

    // AdvertisingHooks
    void getAd(const QString& fetchingListDelay) override;
    void infoChanged() override;
    // AdPlaybackHooks
    bool isAdPlaying() const override;

private:
    std::shared_ptr<QuilHandler> handler_;
};

}  // namespace tavrel
