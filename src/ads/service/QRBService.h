#pragma once
#include <QStringList>
#include <memory>

#include "ads/service/QRBFetcher.h"

namespace tavrel {

// The advertising library's class-level facade: one fetcher for the
// process, the value lists of "Categories.plist", and the profile
// re-collection when the network manager has learned the device's location.
// Main thread only.
class QRBService {
public:
    static constexpr const char* kCollectUserInfoNotification = "collectUserInfoNotification";

    // The network and options the fetcher is made with on first use; the
    // library's own network and the deployment settings when never called.
    // Replaces a fetcher made earlier (tests).
    static void configure(std::shared_ptr<QRBNetwork> network, QRBFetcherOptions options);
    // The options the deployment settings give (hosts, folders, the device).
    static QRBFetcherOptions defaultOptions();
    // The application's mute test: the audio session's output volume reads
    // 0, or its route reads as empty. Main thread.
    static bool isDeviceMuted();
    // Forgets the fetcher and the lists; the next use sets up again.
    static void reset();

    static QRBFetcher& fetcher();
    static void initializeWithDelegate(const std::weak_ptr<QRBDelegate>& delegate);
    static void getAd(int length);
    static void infoChanged();

    static QStringList getEducationLevelValues();
    static QStringList getMaritalStatusValues();
    static QStringList getJobGroupValues();
    static QStringList getEthnicityValues();
    static QStringList getInterestsValues();
    static QStringList getGenderValues();
    static QStringList getCountryValues();

private:
    static void initialize();
};

}  // namespace tavrel
