#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace tavrel {

// Told of audio-session events; every operation is optional (empty by default).
class AudioListener {
public:
    virtual ~AudioListener() = default;
    virtual void audioSourceDeActivated() {}
    virtual void audioSourceActivated() {}
    virtual void audioSourceInterruptionEnded() {}
    virtual void audioSourceInterruptionStarted() {}
    virtual void audioSourceChangedFromBluetooth() {}
    virtual void audioSourceChangedToInternal() {}
    virtual void audioSourceChangedToHeadset() {}
    virtual void audioSourceChangedToSpeaker() {}
    virtual void audioSourceChangedToBluetooth() {}
    virtual void audioSourceWillBeChangedToBluetooth() {}
    virtual void audioSourceWillBeChanged() {}
    virtual void audioSourceBecomeInputAndOutput() {}
    virtual void audioSourceLoseInput() {}
    virtual void audioSourceInitialized(void* audioUnit) { (void)audioUnit; }
    // The output volume (0..1), the chosen output (empty: the default) or
    // the list of outputs changed. The list's notice may come on the thread
    // the platform reports on.
    virtual void audioOutputVolumeChanged(double volume) { (void)volume; }
    virtual void audioOutputChosen(const QByteArray& id) { (void)id; }
    virtual void audioOutputsChanged() {}
};

// An output the user can send the sound to.
struct AudioOutputDevice {
    QByteArray id;
    QString description;
    bool isDefault = false;  // the system's default output
    bool operator==(const AudioOutputDevice&) const = default;
};

// Four-character platform codes.
constexpr int32_t fourCC(const char (&c)[5]) {
    return int32_t((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                   (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

namespace audiosession {
constexpr int32_t CategoryMediaPlayback = fourCC("medi");
constexpr int32_t CategoryRecordAudio = fourCC("reca");
constexpr int32_t CategoryPlayAndRecord = fourCC("plar");
constexpr int32_t PropertyRouteChange = fourCC("roch");
constexpr int32_t PropertyInputAvailable = fourCC("aiav");
constexpr int32_t PropertyCategory = fourCC("acat");
constexpr int32_t PropertyServerDied = fourCC("died");
constexpr int32_t PropertyOutputsChanged = fourCC("outs");
constexpr int32_t ErrAlreadyInitialized = fourCC("init");
constexpr int32_t ErrNotInitialized = fourCC("!ini");
constexpr int32_t ErrInitialization = fourCC("ini?");
constexpr int32_t ErrUnsupportedProperty = fourCC("pty?");
constexpr int32_t ErrBadPropertySize = fourCC("!siz");
constexpr int32_t ErrNotActive = fourCC("!act");
constexpr int32_t ErrNoHardware = fourCC("nohw");
constexpr int32_t ErrNoCategorySet = fourCC("?cat");
constexpr int32_t ErrIncompatibleCategory = fourCC("!cat");
constexpr int InterruptionBegin = 1;
constexpr int InterruptionEnd = 0;
}  // namespace audiosession

// The platform's audio session under the manager: category, output
// override, Bluetooth input, activation, the route's name, input
// availability, the output volume, the outputs and the chosen one, and short
// sounds. Statuses are 0 or a four-character code. The Qt implementation
// follows Qt's device list; tests use a fake.
class AudioSessionBackend {
public:
    using InterruptionCallback = std::function<void(int state)>;
    using PropertyCallback = std::function<void(int32_t property, const QVariant& value)>;

    virtual ~AudioSessionBackend() = default;
    virtual int32_t initialize(InterruptionCallback interruption) = 0;
    virtual int32_t addPropertyListener(int32_t property, PropertyCallback callback) = 0;
    virtual int32_t setActive(bool active) = 0;
    virtual int32_t getCategory(int32_t* category) = 0;
    virtual int32_t setCategory(int32_t category) = 0;
    virtual int32_t getRouteName(QString* route) = 0;
    virtual int32_t getInputAvailable(bool* available) = 0;
    virtual int32_t setOutputOverride(bool speaker) = 0;
    virtual int32_t setBluetoothInput(bool allowed) = 0;
    // The volume everything the application plays goes out at, 0..1.
    virtual int32_t getOutputVolume(double* volume) = 0;
    virtual int32_t setOutputVolume(double volume) = 0;
    virtual int32_t getOutputs(QList<AudioOutputDevice>* outputs) = 0;
    // Empty: the system's default output. An output not in the list is refused.
    virtual int32_t getChosenOutput(QByteArray* id) = 0;
    virtual int32_t chooseOutput(const QByteArray& id) = 0;
    // Re-activation at the end of an interruption; false with a description on failure.
    virtual bool reactivate(QString* errorDescription) = 0;
    // Starts a short sound file and does not wait.
    virtual void playSoundFile(const QString& path) = 0;
};

// The process-wide audio session: category and route from a channel mask
// (category in the low four bits, route in the next four), activation,
// route classification, short sounds, and the session's notices forwarded
// to the registered listeners. Class operations only; all on the main thread.
class AudioManager {
public:
    enum RouteType : int { RouteReceiver = 0, RouteSpeaker = 16, RouteHeadset = 32, RouteBluetooth = 64 };

    static void addAudioListener(AudioListener* listener);
    static void removeAudioListener(AudioListener* listener);
    static void configureAudioChannel(int mask);
    static bool changeOutputRoute(int routeType);
    static int getCurrentRouteType();
    // The current route's name as the session reports it; 0 or the session's error.
    static int32_t getCurrentRouteName(QString* name);
    static int getRouteType(const QString* routeName);
    static int getCurrentSessionState();
    static bool isInputAvailable();
    static bool isActive();
    static void activate();
    static void deactivate();
    static bool activateAudioSession(bool active);
    static bool enableCategory(int32_t category);
    static void setRouteType(int routeType);
    static bool enableBlueTooth(bool enable);
    // The output volume (0..1; 1 when unreadable); a new one is clamped to
    // 0..1 and told to the listeners.
    static double outputVolume();
    static bool setOutputVolume(double volume);
    // The outputs to choose from, and the chosen one (empty: the default).
    // A choice is told to the listeners; an output that goes away is
    // forgotten (the default again).
    static QList<AudioOutputDevice> availableOutputs();
    static QByteArray chosenOutput();
    static bool chooseOutput(const QByteArray& id);
    static void playSound(const QString& name);
    static QString translateAudioSessionError(int32_t status);
    static QString translateAudioSessionCategory(int32_t category);

    static int lastConfigMask();

    // The platform under the manager; set before first use (the Qt session by
    // default). resetForTests() forgets all state so the next use sets up again.
    static void setBackend(std::shared_ptr<AudioSessionBackend> backend);
    static void resetForTests();

    // Platform callbacks (public so the backend and tests can deliver them).
    static void interruptionCallback(int state);
    static void propertyCallback(int32_t property, const QVariant& value);
};

}  // namespace tavrel
