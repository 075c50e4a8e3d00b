/*
 * Drives one process-wide audio session through a replaceable backend and passes its events on to
 * registered listeners. Access goes through backend(), which sets the session up on first use:
 * initialize, activate, choose category and route, then subscribe to property changes. Requests
 * come down as integer masks or direct calls, while interruptions and property changes come back
 * up through the two callbacks. Both directions share the one State object, which has no lock. A
 * custom backend belongs in place before first use, because initialization and subscription happen
 * once per set-up.
 */
#include "platform/audio/AudioManager.h"

#include <QStringList>
#include <algorithm>

#include "core/Log.h"
#include "core/Settings.h"
#include "platform/audio/QtAudioSession.h"
#include "platform/device/DeviceSettingsManager.h"

namespace tavrel {

using namespace audiosession;

namespace {

struct State {
    bool setUp = false;
    // The state last asked for; it is stored before the backend is called.
    bool isActiveSession = true;
    // The mask last requested: the low four bits select the category, the next four the output
    // route.
    int lastConfigMask = 0;
    // Not owned: a listener has to be removed before it is destroyed. Being a set, it holds a
    // listener added twice only once.
    std::set<AudioListener*> audioListeners;
    // Written when setActive fails and not cleared by a later success; start() reads it for its
    // fatal message.
    int32_t lastError = 0;
    std::shared_ptr<AudioSessionBackend> backend;
};

State& state() {
    static State s;
    return s;
}

void fatal(const QString& name, const QString& reason);

// Tells a copy of the listener set, so listeners may change the set meanwhile.
template <typename F>
void tellListeners(F&& f) {
    // A listener removed during the round is still called from this copy, so it must stay alive
    // until the round ends.
    auto copy = state().audioListeners;
    for (AudioListener* l : copy) f(l);
}

void start();

void setUp() {
    State& s = state();
    if (s.setUp) return;
    // Set before any backend work, because start() calls methods that come back through setUp();
    // otherwise they would recurse without end.
    s.setUp = true;
    // A backend given through setBackend is kept; the Qt one is only the default.
    if (!s.backend) s.backend = makeQtAudioSession();
    int32_t rc = s.backend->initialize([](int st) { AudioManager::interruptionCallback(st); });
    // A session that was already initialized is usable, so that code is accepted; other errors end
    // the process.
    if (rc != 0 && rc != ErrAlreadyInitialized)
        fatal("Initializing Audio session Failed",
              QStringLiteral("Initializing Audio session failed with error : %1 ").arg(AudioManager::translateAudioSessionError(rc)));
    start();
    // Subscribed after start(), once the first category and route have been requested.
    for (int32_t p : {PropertyRouteChange, PropertyInputAvailable, PropertyCategory, PropertyServerDied, PropertyOutputsChanged})
        s.backend->addPropertyListener(p, [](int32_t property, const QVariant& v) { AudioManager::propertyCallback(property, v); });
}

// The reference points into the shared state, so do not keep it across setBackend or
// resetForTests.
AudioSessionBackend& backend() {
    setUp();
    return *state().backend;
}

void start() {
    State& s = state();
    if (!AudioManager::activateAudioSession(true))
        fatal("Activating Audio session Failed", AudioManager::translateAudioSessionError(s.lastError));
    // Marks the low bits as non-zero, so configureAudioChannel below does not activate the session
    // a second time.
    s.lastConfigMask |= 1;
    // 3 is play and record, 1 is playback only. With 64 for Bluetooth added, the first mask is 67
    // or 65.
    const int c = AudioManager::isInputAvailable() ? 3 : 1;
    AudioManager::configureAudioChannel(c | 64);
    if (AudioManager::getCurrentRouteType() == AudioManager::RouteReceiver) {
        // The step through 16 is needed: configureAudioChannel ignores a mask equal to the last
        // one, so asking for c | 64 twice in a row would do nothing the second time.
        AudioManager::configureAudioChannel(c | 16);
        AudioManager::configureAudioChannel(c | 64);
    }
    tellListeners([](AudioListener* l) { l->audioSourceInitialized(nullptr); });
}

void fatal(const QString& name, const QString& reason) {
    // Logged first, since qFatal ends the process.
    logLine(LogLevel::Error, "AudioManager", QStringLiteral("AudioManager: ") + name + QStringLiteral(": ") + reason);
    qFatal("%s: %s", qPrintable(name), qPrintable(reason));
}

}  // namespace

// Replaces the backend without initializing or subscribing to it; only setUp() does that, so call
// this before first use or right after resetForTests.
void AudioManager::setBackend(std::shared_ptr<AudioSessionBackend> b) { state().backend = std::move(b); }

void AudioManager::resetForTests() {
    State& s = state();
    // Drops the listeners and the backend along with the set-up flag, so a test backend has to be
    // set again after this call.
    s = State{};
}

int AudioManager::lastConfigMask() {
    // Without this a first call would return 0; after a fresh set-up the mask is 65 or 67.
    setUp();
    return state().lastConfigMask;
}

void AudioManager::addAudioListener(AudioListener* listener) {
    // Inserted before setUp(), so a listener whose registration triggers the set-up also receives
    // audioSourceInitialized. Listeners added later do not get that call.
    state().audioListeners.insert(listener);
    setUp();
}

void AudioManager::removeAudioListener(AudioListener* listener) {
    setUp();
    state().audioListeners.erase(listener);
    QStringList names;
    for (auto* l : state().audioListeners) names << QStringLiteral("0x%1").arg(quintptr(l), 0, 16);
    logLine(LogLevel::Debug, "AudioManager", QStringLiteral("{(%1)}").arg(names.join(", ")));
}

void AudioManager::configureAudioChannel(int m) {
    setUp();
    State& s = state();
    // Played ahead of the equality test and of the deactivation, so it sounds while the session is
    // still up, and again when 0 is repeated.
    if (m == 0) playSound("peep");
    if (m == s.lastConfigMask) return;
    // Mask 0 means off: the session is deactivated, and category and route are left as they are.
    if (m == 0) {
        activateAudioSession(false);
        s.lastConfigMask = 0;
        return;
    }
    // Low bits of 0 mean the last request switched the session off, so it must be active again
    // before category and route are set.
    if ((s.lastConfigMask & 0x0f) == 0) activateAudioSession(true);
    // Uses the same numbers as the low bits of the mask, so the two can be compared directly.
    const int current = getCurrentSessionState();
    const int route = getCurrentRouteType();
    // For m = 67, 67 & 0x0f is 3 (play and record) and 67 & 0xf0 is 64 (Bluetooth). A category
    // outside 1 to 3 changes nothing.
    const int category = m & 0x0f;
    if (current != category) {
        if (category == 1) enableCategory(CategoryMediaPlayback);
        else if (category == 2) enableCategory(CategoryRecordAudio);
        else if (category == 3) enableCategory(CategoryPlayAndRecord);
    }
    const int wanted = m & 0xf0;
    if (route != wanted) {
        if (wanted == 0 || wanted == 32) setRouteType(0);
        else if (wanted == 16) setRouteType(16);
        else if (wanted == 64) enableBlueTooth(true);
    }
    s.lastConfigMask = m;
}

// The result comes from reading the route type before and after, not from the backend's return
// codes, so asking for the route already in use gives false. The stored mask is not updated.
bool AudioManager::changeOutputRoute(int routeType) {
    const int before = getCurrentRouteType();
    if (routeType == RouteBluetooth)
        enableBlueTooth(true);
    else
        setRouteType(routeType);
    return getCurrentRouteType() != before;
}

int AudioManager::getCurrentRouteType() { return getRouteType(nullptr); }

int32_t AudioManager::getCurrentRouteName(QString* name) { return backend().getRouteName(name); }

// With a name, only classifies it, as propertyCallback needs for the old route; with null, asks
// the backend for the current one.
int AudioManager::getRouteType(const QString* routeName) {
    QString name;
    if (routeName) {
        name = *routeName;
    } else {
        int32_t rc = backend().getRouteName(&name);
        if (rc != 0) {
            logWarning("AudioManager", QStringLiteral("(ERROR) error in getting route info : %1").arg(translateAudioSessionError(rc)));
            // Matches none of the tests below, so a failed query counts as the speaker.
            name = QStringLiteral("EMPTY");
        }
        logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: current route is : %1").arg(name));
    }
    if (name.startsWith(QLatin1String("Receiver"))) return RouteReceiver;
    // Tested before "Headset", so that "HeadsetBT" counts as Bluetooth and not as a wired headset.
    if (name.endsWith(QLatin1String("BT"))) return RouteBluetooth;
    if (name.startsWith(QLatin1String("Headset"))) return RouteHeadset;
    // Also the answer for empty and unknown names.
    return RouteSpeaker;
}

int AudioManager::getCurrentSessionState() {
    int32_t category = 0;
    // A failed query is taken as playback, so configureAudioChannel then skips setting category 1.
    if (backend().getCategory(&category) != 0) return 1;
    logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: current category is: %1").arg(translateAudioSessionCategory(category)));
    if (category == CategoryPlayAndRecord) return 3;
    if (category == CategoryRecordAudio) return 2;
    if (category == CategoryMediaPlayback) return 1;
    // 0 equals none of the categories 1 to 3, so an unknown one is replaced at the next such
    // request.
    return 0;
}

bool AudioManager::isInputAvailable() {
    bool available = false;
    int32_t rc = backend().getInputAvailable(&available);
    if (rc != 0) {
        logLine(LogLevel::Warning, "AudioManager", QStringLiteral("AudioManager:(ERROR) error in getting input info : %1").arg(translateAudioSessionError(rc)));
        // A failed query counts as no input, which makes start() choose playback only.
        return false;
    }
    return available;
}

bool AudioManager::isActive() {
    setUp();
    return state().isActiveSession;
}

void AudioManager::activate() {
    activateAudioSession(true);
    // Sent after the activation attempt, the reverse of deactivate(), where listeners hear first
    // and can stop while the session is still up.
    tellListeners([](AudioListener* l) { l->audioSourceInterruptionEnded(); });
}

void AudioManager::deactivate() {
    // Must come first: a set-up triggered inside activateAudioSession(false) would run start(),
    // which stores true in isActiveSession over the false just written.
    setUp();
    tellListeners([](AudioListener* l) { l->audioSourceInterruptionStarted(); });
    activateAudioSession(false);
}

bool AudioManager::activateAudioSession(bool active) {
    State& s = state();
    s.isActiveSession = active;
    const QString prefix = active ? QString() : QStringLiteral("de");
    logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: %1activating audio session").arg(prefix));
    int32_t rc = backend().setActive(active);
    if (rc == 0) return true;
    s.lastError = rc;
    logLine(LogLevel::Warning, "AudioManager", QStringLiteral("AudioManager:(ERROR) %1activating Audio session Failed, error %2").arg(prefix, translateAudioSessionError(rc)));
    return false;
}

bool AudioManager::enableCategory(int32_t category) {
    logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: setting audio session catagory to: %1").arg(translateAudioSessionCategory(category)));
    int32_t rc = backend().setCategory(category);
    if (rc == 0) return true;
    logLine(LogLevel::Warning, "AudioManager", QStringLiteral("AudioManager:(ERROR) Setting Gatagory failed with error : %1").arg(translateAudioSessionError(rc)));
    return false;
}

// Only the speaker can be forced. Other values drop the override and leave the output at its
// default; Bluetooth goes through enableBlueTooth.
void AudioManager::setRouteType(int routeType) {
    int32_t rc;
    if (routeType == RouteSpeaker) {
        logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: Setting output to Speaker\n"));
        rc = backend().setOutputOverride(true);
    } else {
        logLine(LogLevel::Debug, "AudioManager", QStringLiteral("Setting output to default\n"));
        rc = backend().setOutputOverride(false);
    }
    if (rc != 0) logLine(LogLevel::Warning, "AudioManager", QStringLiteral("AudioManager:(ERROR) change route failed with error : %1").arg(translateAudioSessionError(rc)));
}

// Bluetooth is switched through the backend's input setting, separately from the speaker override
// in setRouteType.
bool AudioManager::enableBlueTooth(bool enable) {
    const QString prefix = enable ? QStringLiteral("en") : QStringLiteral("dis");
    logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: %1abling BT audio session").arg(prefix));
    int32_t rc = backend().setBluetoothInput(enable);
    if (rc == 0) return true;
    logLine(LogLevel::Warning, "AudioManager", QStringLiteral("AudioManager:(ERROR) %1abling BT failed with error : %2 ").arg(prefix, translateAudioSessionError(rc)));
    return false;
}

double AudioManager::outputVolume() {
    double volume = 1.0;
    const int32_t rc = backend().getOutputVolume(&volume);
    if (rc == 0) return volume;
    logWarning("AudioManager", QStringLiteral("(ERROR) error in getting the output volume : %1").arg(translateAudioSessionError(rc)));
    // The literal is returned rather than the variable, which a failed call may have altered.
    return 1.0;
}

bool AudioManager::setOutputVolume(double volume) {
    // 1.7 becomes 1.0 and -0.2 becomes 0.0; the backend and the listeners both get the limited
    // value.
    volume = std::clamp(volume, 0.0, 1.0);
    const int32_t rc = backend().setOutputVolume(volume);
    if (rc != 0) {
        logWarning("AudioManager", QStringLiteral("(ERROR) setting the output volume failed with error : %1").arg(translateAudioSessionError(rc)));
        return false;
    }
    tellListeners([volume](AudioListener* l) { l->audioOutputVolumeChanged(volume); });
    return true;
}

QList<AudioOutputDevice> AudioManager::availableOutputs() {
    QList<AudioOutputDevice> outputs;
    const int32_t rc = backend().getOutputs(&outputs);
    if (rc == 0) return outputs;
    logWarning("AudioManager", QStringLiteral("(ERROR) error in getting the outputs : %1").arg(translateAudioSessionError(rc)));
    // On failure the local list is dropped, so callers get an empty list and not a partial one.
    return {};
}

QByteArray AudioManager::chosenOutput() {
    QByteArray id;
    // Empty stands for no chosen output as well as for a failed query.
    return backend().getChosenOutput(&id) == 0 ? id : QByteArray();
}

// An empty id goes back to the default output, as propertyCallback uses it. Listeners are told
// only after the backend has accepted the choice.
bool AudioManager::chooseOutput(const QByteArray& id) {
    const int32_t rc = backend().chooseOutput(id);
    if (rc != 0) {
        // The id comes from a list the user picked from; it is shown, never interpreted.
        logWarning("AudioManager", QStringLiteral("(ERROR) choosing the output %1 failed with error : %2")
                                       .arg(QString::fromUtf8(id), translateAudioSessionError(rc)));
        return false;
    }
    tellListeners([id](AudioListener* l) { l->audioOutputChosen(id); });
    return true;
}

void AudioManager::playSound(const QString& name) {
    // Only a plain name of the resources' sounds folder: never a path.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.'))) {
        logWarning("AudioManager", QStringLiteral("no such sound: %1").arg(name));
        return;
    }
    // "peep" becomes "sounds/peep.wav" under the resource path.
    backend().playSoundFile(DeploymentSettings::resourcePath(QStringLiteral("sounds/%1.wav").arg(name)));
}

QString AudioManager::translateAudioSessionError(int32_t status) {
    switch (status) {
    case 0: return QStringLiteral("No error has occurred.");
    case ErrNotInitialized:
        return QStringLiteral("An Audio Session Services function was called without first initializing the session. To avoid this error, call the AudioSessionInitialize function before attempting to use the session.");
    case ErrAlreadyInitialized:
        return QStringLiteral("The AudioSessionInitialize function was called more than once during the lifetime of your application.");
    case ErrInitialization: return QStringLiteral("There was an error during audio session initialization.");
    case ErrUnsupportedProperty: return QStringLiteral("The audio session property is not supported.");
    case ErrBadPropertySize: return QStringLiteral("The size of the audio session property data was not correct.");
    case ErrNotActive:
        return QStringLiteral("The audio operation failed because your application’s audio session was not active.");
    case ErrNoHardware:
        return QStringLiteral("The audio operation failed because the device has no audio input available.");
    case ErrNoCategorySet:
        return QStringLiteral("The audio operation failed because it requires the audio session to have an explicitly-set category, but none was set. To use a hardware codec you must explicitly initialize the audio session and explicitly set an audio session category.");
    case ErrIncompatibleCategory:
        return QStringLiteral("The specified audio session category cannot be used for the attempted audio operation. For example, you attempted to play or record audio with the audio session category set to kAudioSessionCategory_AudioProcessing.");
    default: return QStringLiteral("Unknown code");
    }
}

QString AudioManager::translateAudioSessionCategory(int32_t category) {
    if (category == CategoryPlayAndRecord) return QStringLiteral("PlayAndRecord");
    if (category == CategoryRecordAudio) return QStringLiteral("RecordAudio");
    if (category == CategoryMediaPlayback) return QStringLiteral("MediaPlayback");
    return QStringLiteral("Unknown category: %1").arg(category);
}

// InterruptionBegin is the only value tested for; others are handled as the end of an
// interruption.
void AudioManager::interruptionCallback(int st) {
    if (st == InterruptionBegin) {
        logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: Inturrption started"));
        tellListeners([](AudioListener* l) { l->audioSourceInterruptionStarted(); });
        // When isIPod() is true, control falls through and reactivates at once, so listeners can
        // get the start and the end from a single callback.
        if (!DeviceSettingsManager::isIPod()) return;
    }
    logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: Inturrption ended"));
    QString error;
    if (!backend().reactivate(&error)) {
        logLine(LogLevel::Warning, "AudioManager", QStringLiteral("AudioManager:(ERROR) in activating session afer intruption: %1").arg(error));
        // Listeners are not told of an end while the session could not be reactivated.
        return;
    }
    tellListeners([](AudioListener* l) { l->audioSourceInterruptionEnded(); });
}

void AudioManager::propertyCallback(int32_t property, const QVariant& value) {
    if (property == PropertyRouteChange) {
        const QVariantMap info = value.toMap();
        QStringList parts;
        for (auto it = info.begin(); it != info.end(); ++it) parts << it.key() + " = " + it.value().toString();
        logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: Route change info {%1} %2").arg(parts.join("; ")).arg(property));
        const QString oldName = info.value(QStringLiteral("OutputDeviceDidChange_OldRoute")).toString();
        // If the old route is missing from the info, its name is empty and it counts as the
        // speaker.
        const int oldType = getRouteType(&oldName);
        const int newType = getCurrentRouteType();
        // Read before listeners are told, since they may change the category in their callbacks.
        const int s = getCurrentSessionState();
        logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: Route changed from %1 to %2 ").arg(oldType).arg(newType));
        // Different route names can share a type, and such a change is not reported.
        if (oldType == newType) return;
        tellListeners([newType](AudioListener* l) {
            switch (newType) {
            case RouteReceiver: l->audioSourceChangedToInternal(); break;
            case RouteSpeaker: l->audioSourceChangedToSpeaker(); break;
            case RouteHeadset: l->audioSourceChangedToHeadset(); break;
            case RouteBluetooth: l->audioSourceChangedToBluetooth(); break;
            default: break;
            }
        });
        // 2 and 3 are the recording categories; in other states listeners are also told that input
        // is lost.
        if (s != 2 && s != 3) tellListeners([](AudioListener* l) { l->audioSourceLoseInput(); });
    } else if (property == PropertyInputAvailable) {
        const bool available = value.toInt() != 0;
        logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: AUDIO INPUT AVAILABLE BECAME %1").arg(int(available)));
        if (available) {
            // The category is switched before the listeners hear of it, so they find recording
            // already requested when they react.
            enableCategory(CategoryPlayAndRecord);
            tellListeners([](AudioListener* l) { l->audioSourceBecomeInputAndOutput(); });
        } else {
            enableCategory(CategoryMediaPlayback);
            tellListeners([](AudioListener* l) { l->audioSourceLoseInput(); });
        }
    } else if (property == PropertyCategory) {
        std::printf("AudioManager: CATAGORY CHANGED \n");
        // Flushed so the line shows at once even when stdout is buffered.
        std::fflush(stdout);
    } else if (property == PropertyOutputsChanged) {
        const QByteArray chosen = chosenOutput();
        // Empty means the default output is in use, so there is no device whose presence needs
        // checking.
        if (!chosen.isEmpty()) {
            bool present = false;
            for (const AudioOutputDevice& d : availableOutputs()) present = present || d.id == chosen;
            if (!present) {
                logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: the chosen output is gone, back to the default"));
                // This tells listeners of the new choice first; the changed list is announced
                // afterwards.
                chooseOutput(QByteArray());
            }
        }
        tellListeners([](AudioListener* l) { l->audioOutputsChanged(); });
    } else if (property == PropertyServerDied) {
        std::printf("AudioManager: Server died\n");
        std::fflush(stdout);
    } else {
        // Properties not handled above are only logged.
        logLine(LogLevel::Debug, "AudioManager", QStringLiteral("AudioManager: what is that"));
    }
}

}  // namespace tavrel
