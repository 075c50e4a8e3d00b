#pragma once
#include <QString>

namespace tavrel {

// Final statuses of one advertisement request.
namespace qrb {
constexpr int kStatusDone = 0;         // delivered, played to its end, or stopped
constexpr int kStatusNetwork = 10;     // connection lost or missing, or no usable content
constexpr int kStatusMuted = 11;       // the device is muted: nothing requested
constexpr int kStatusFailed = 20;      // the player failed, or any other request failure
constexpr int kStatusTimedOut = 21;    // no answer in time
constexpr int kStatusKeyRefused = 22;  // no API key, or the service refused it
constexpr int kStatusBusy = 31;        // an earlier advertisement is still running
}  // namespace qrb

// The application's side of the advertising library. Every call arrives on
// the main thread. The optional operations answer false when the delegate
// does not implement them (the library then leaves that part of the profile
// as it was); a null text or -1 means "nothing".
class QRBDelegate {
public:
    virtual ~QRBDelegate() = default;
    virtual void finishedWithStatus(int status) = 0;
    virtual QString getApiKey() = 0;  // empty: no key

    virtual bool getReligion(QString*) { return false; }
    virtual bool getJob(QString*) { return false; }
    virtual bool getInterest(QString*) { return false; }
    virtual bool getHHI(int*) { return false; }
    virtual bool getMaritalStatus(QString*) { return false; }
    virtual bool getEducation(QString*) { return false; }
    virtual bool getEthnicity(QString*) { return false; }
    virtual bool getGender(QString*) { return false; }
    virtual bool getAge(int*) { return false; }
    virtual bool getHomeZipCode(QString*) { return false; }
    virtual bool getHomeCountry(QString*) { return false; }
    virtual bool getHomeState(QString*) { return false; }
    virtual bool getHomeCity(QString*) { return false; }
    virtual bool streamingEnabled(bool*) { return false; }
    // A text advertisement to speak, or a null text when an audio
    // advertisement has started playing.
    virtual bool adReady(const QString&) { return false; }
};

}  // namespace tavrel
