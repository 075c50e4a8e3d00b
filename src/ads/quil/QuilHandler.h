#pragma once
#include <QDate>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "ads/service/QRBDelegate.h"
#include "brain/core/VoiceListeners.h"
#include "data/records/User.h"

class QWidget;

namespace tavrel {

// What the adapter reaches around it. The defaults are the application's
// own (session, coordinator, voice controller, library, main run loop);
// tests replace them.
struct QuilEnvironment {
    std::function<bool()> isUserWithAdEnabled;
    std::function<bool()> canSpeak;
    // The voice controller's advertisement gate.
    std::function<void(bool requested)> setAdRequested;
    // Reads an advertisement sentence (uninterrupted, priority 2, the
    // paused queue continues after it, marked as an advertisement).
    std::function<void(const QString& text, SentencePromptListener* listener)> speak;
    std::function<void(int length)> requestAd;
    std::function<UserPtr()> user;
    std::function<QDate()> today;
    std::function<QString()> apiKey;  // empty: advertisements are not asked for
    std::function<void(int delayMs, std::function<void()> work)> schedule;
    // The window the overlay covers: the active one, or the first window
    // when none is active or an alert is.
    std::function<QWidget*()> overlayWindow;

    static QuilEnvironment defaults();
};

// The application's side of the advertising library: asks for an
// advertisement when a list loads (if the user allows them and the
// assistant may speak), supplies the API key and the signed-in user's
// profile, covers the window while an advertisement runs, has text
// advertisements spoken, and tells the request layer while one plays.
// Main thread only.
class QuilHandler : public QRBDelegate, public std::enable_shared_from_this<QuilHandler> {
public:
    static constexpr int kDropDelayMs = 9000;
    static constexpr int kRetryDelayMs = 1000;
    static constexpr int kSpeakPriority = 2;
    static constexpr const char* kAudioMarker = "ad is playing";

    static std::shared_ptr<QuilHandler> create();

    // Class operations.
    static bool isAdPlaying();
    static void getAd(const QString& fetchingListDelay);
    static int lengthForDelay(const QString& fetchingListDelay);
    static void setEnvironment(QuilEnvironment environment);
    static QuilEnvironment& environment();
    // The advertisement being spoken or played (shared by every handler, so
    // the 9 s drop clears it whichever handler runs it); null when none.
    static QString theLastAd();
    static void finalizeClass();  // overlay gone, environment back to the defaults

    // QRBDelegate
    void finishedWithStatus(int status) override;
    QString getApiKey() override;
    bool getJob(QString* out) override;
    bool getInterest(QString* out) override;
    bool getHHI(int* out) override;
    bool getMaritalStatus(QString* out) override;
    bool getEducation(QString* out) override;
    bool getEthnicity(QString* out) override;
    bool getGender(QString* out) override;
    bool getAge(int* out) override;
    bool getHomeZipCode(QString* out) override;
    bool getHomeCountry(QString* out) override;
    bool getHomeState(QString* out) override;
    bool getHomeCity(QString* out) override;
    bool adReady(const QString& text) override;

    // The advertisement sentence's fate (through a listener that outlives
    // the handler, so a late callback finds nothing instead of a dead object).
    void sentenceFinishedReading();
    void sentenceDropped();
    void sentenceRejected();
    void sentenceInterupted();

    void ADDropped();

private:
    QuilHandler() = default;
    void speakAd();
    void retryLater();
    static void showAdDialog();
    static void hideAdDialog();
    SentencePromptListener* listener();

    SentencePromptListener* listener_ = nullptr;  // owned by the process-wide list
};

}  // namespace tavrel
