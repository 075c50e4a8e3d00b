#pragma once
#include <memory>

#include "ads/quil/QuilHandler.h"
#include "data/models/ModelHooks.h"
#include "data/net/NetHooks.h"
#include "platform/audio/AudioManager.h"

namespace tavrel {

// The advertising library in the application. While it lives, item models
// ask it for advertisements and report profile changes (ModelHooks), and the
// request layer asks it whether one is playing (NetHooks). It owns the
// adapter of the current sign-in, which the library holds weakly: made when
// it is created with someone signed in, and afresh at every userSignedIn().
// So the application delegate can either keep one and call userSignedIn()
// after every completed sign-in, or make a new one at every sign-in. The
// question flow asks through QuilHandler::getAd("short"). At the end of the
// process QRBService::reset() and QuilHandler::finalizeClass() stop it.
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
    // An interruption of the audio session (a call) stops an audio advertisement.
    class Interruptions : public AudioListener {
        void audioSourceInterruptionStarted() override;
    };
    std::shared_ptr<QuilHandler> handler_;
    Interruptions interruptions_;
};

}  // namespace tavrel
