#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace tavrel {

// Calls from the server client up to the layers above it. Each upper layer
// implements its interface and installs it with NetHooks; until then the
// calls do nothing (a request still runs, it just has nobody to show it).

// What the shared spoken dialog is asked to show.
struct DialogRequest {
    QString message;
    QString title;
    bool speakable = false;
    bool autoDismiss = false;
    int dialogType = 0;
    bool enableInput = false;
    QString spokenSentence;
    QStringList buttonTitles;
};

// The coordinator: listening holds, the shared dialog, emotions.
class CoordinatorHooks {
public:
    virtual ~CoordinatorHooks() = default;
    // Listening hold while a blocking message is up, and its release.
    virtual void aBlockingUIAlertWillBeShownBy(const void* by) = 0;
    virtual void aBlockingUIAlertWillBeHiddenBy(const void* by) = 0;
    // Shows the shared dialog; the result identifies this showing for hideDialog.
    virtual int presentDialog(const DialogRequest& request) = 0;
    virtual void hideDialog(int dialog) = 0;
    virtual bool isNavigationMode() const = 0;
    virtual void increaseEmotionParameter(int parameter, double percentage) = 0;
};

// What the terms-of-service dialog needs; the answer comes back through
// `answered` with the button index (0 "Exit", 1 "Agree").
struct TermsOfUseRequest {
    QString title;
    QString cancelButtonTitle;
    QString confirmButtonTitle;
    int tag = 0;
    std::function<void(int tag, int buttonIndex)> answered;
};

// Alerts, the login panels and the application itself.
class AlertHooks {
public:
    virtual ~AlertHooks() = default;
    virtual void versionAlert(int kind) = 0;     // 2 incompatible, 3 new version, 4 new patch
    virtual void showTermsOfUse(const TermsOfUseRequest& request) = 0;
    // False when no one waits at it: a remembered user is signed in again
    // at once.
    virtual bool showLoginWindow() = 0;
    virtual void terminateApplication() = 0;     // the user refused the terms
};

// The knowledge base: an announcement to speak as the next welcome sentence.
class AnnouncementHooks {
public:
    virtual ~AnnouncementHooks() = default;
    virtual void insertAnnouncement(const QString& text) = 0;
};

// The advertising adapter: whether a voice advertisement is playing now.
class AdPlaybackHooks {
public:
    virtual ~AdPlaybackHooks() = default;
    virtual bool isAdPlaying() const = 0;
};

// Facts about the device and the program sent with every request.
class DeviceInfoHooks {
public:
    virtual ~DeviceInfoHooks() = default;
    virtual QString deviceType() const = 0;
    virtual QString osVersion() const = 0;
    virtual QString clientVersion() const = 0;
    virtual int timeZoneOffsetSeconds() const = 0;  // the system zone's offset from GMT now
};

// The installed hooks. Not owned; the installer keeps them alive and removes
// them (passes nullptr) before they go.
class NetHooks {
public:
    static CoordinatorHooks* coordinator();
    static AlertHooks* alerts();
    static AnnouncementHooks* announcements();
    static AdPlaybackHooks* adPlayback();
    static DeviceInfoHooks& deviceInfo();  // the system's own unless replaced

    static void setCoordinator(CoordinatorHooks* hooks);
    static void setAlerts(AlertHooks* hooks);
    static void setAnnouncements(AnnouncementHooks* hooks);
    static void setAdPlayback(AdPlaybackHooks* hooks);
    static void setDeviceInfo(DeviceInfoHooks* hooks);  // nullptr restores the system's

    // A message spoken and shown in the shared dialog until "OK" (or, while
    // the user is not working the screens, dismissed after it is read).
    static void showMessage(const QString& message, const QString& title, bool autoDismissAlways = false);
};

// Emotion parameters the server client raises.
namespace emotion {
constexpr int kJoy = 2;
constexpr int kShame = 10;
}  // namespace emotion

}  // namespace tavrel
