/*
 * Provides the audio session on top of Qt's device lists, keeping the category, volume, override
 * and chosen output as plain members. After initialize(), Qt's change signals are compared with
 * the last known route and input state, and real differences go through notify() to the registered
 * callbacks. The route is a name derived from the output in effect: the chosen device while it is
 * present, else the system default. Short sounds go to the program's own speaker first and to a
 * separate sound effect when that does not work.
 */
#include "platform/audio/QtAudioSession.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <QVariantMap>

#include "core/Log.h"
#include "core/MainThread.h"
#include "speech/audio/AudioOutputSink.h"
#include "speech/audio/AudioUtil.h"

namespace tavrel {

// Looks for key words in the id and the description together, ignoring case. Bluetooth is tested
// first, so a device with a "bluez" id and the description "Headset" gives "HeadsetBT", not
// "Headphone".
QString routeNameForDevice(const QString& id, const QString& description) {
    const QString both = (id + QLatin1Char(' ') + description).toLower();
    if (both.contains(QLatin1String("bluez")) || both.contains(QLatin1String("bluetooth")))
        return QStringLiteral("HeadsetBT");
    if (both.contains(QLatin1String("headphone")) || both.contains(QLatin1String("headset")))
        return QStringLiteral("Headphone");
    return QStringLiteral("Speaker");
}

namespace {

class QtAudioSession : public AudioSessionBackend {
public:
    int32_t initialize(InterruptionCallback interruption) override {
        // A second call must not replace the callback and the device watcher already in use.
        if (initialized_) return audiosession::ErrAlreadyInitialized;
        initialized_ = true;
        interruption_ = std::move(interruption);
        devices_ = std::make_unique<QMediaDevices>();
        // The starting state is taken before the signals are connected, so that the first signal
        // is compared with what was really there.
        lastRoute_ = currentRoute();
        lastInput_ = !QMediaDevices::audioInputs().isEmpty();
        QObject::connect(devices_.get(), &QMediaDevices::audioOutputsChanged, devices_.get(), [this] {
            // The route notice goes out only if the route's name changed; the notice about the
            // outputs follows on every signal.
            routeMayHaveChanged();
            notify(audiosession::PropertyOutputsChanged, {});
        });
        QObject::connect(devices_.get(), &QMediaDevices::audioInputsChanged, devices_.get(), [this] {
            const bool now = !QMediaDevices::audioInputs().isEmpty();
            // The signal comes for any change to the list of inputs, but only the step between
            // none and some is passed on: plugging in a second microphone tells the listeners
            // nothing.
            if (now == lastInput_) return;
            lastInput_ = now;
            notify(audiosession::PropertyInputAvailable, int(now));
        });
        return 0;
    }

    int32_t addPropertyListener(int32_t property, PropertyCallback callback) override {
        // Callbacks add up: several for the same property are all kept and called in the order
        // they were added.
        listeners_.push_back({property, std::move(callback)});
        return 0;
    }

    int32_t setActive(bool active) override {
        active_ = active;
        return 0;
    }

    int32_t getCategory(int32_t* category) override {
        *category = category_;
        return 0;
    }

    int32_t setCategory(int32_t category) override {
        if (category == audiosession::CategoryRecordAudio || category == audiosession::CategoryPlayAndRecord) {
            // The two categories that record need an input. Without one the earlier category stays
            // in force and no notice is sent.
            if (QMediaDevices::audioInputs().isEmpty()) return audiosession::ErrNoHardware;
        }
        category_ = category;
        // Listeners run before this returns, and also when the category is the one already set.
        notify(audiosession::PropertyCategory, category);
        return 0;
    }

    int32_t getRouteName(QString* route) override {
        *route = currentRoute();
        return 0;
    }

    int32_t getInputAvailable(bool* available) override {
        *available = !QMediaDevices::audioInputs().isEmpty();
        return 0;
    }

    int32_t setOutputOverride(bool speaker) override {
        // Does not move any sound; it only decides the route's name in currentRoute() when there
        // is no output device.
        speakerOverride_ = speaker;
        return 0;
    }

    int32_t setBluetoothInput(bool allowed) override {
        bluetooth_ = allowed;
        return 0;
    }

    int32_t getOutputVolume(double* volume) override {
        *volume = volume_;
        return 0;
    }

    int32_t setOutputVolume(double volume) override {
        volume_ = volume;
        return 0;
    }

    int32_t getOutputs(QList<AudioOutputDevice>* outputs) override {
        outputs->clear();
        for (const QAudioDevice& d : QMediaDevices::audioOutputs()) outputs->append({d.id(), d.description(), d.isDefault()});
        return 0;
    }

    int32_t getChosenOutput(QByteArray* id) override {
        *id = chosen_;
        return 0;
    }

    int32_t chooseOutput(const QByteArray& id) override {
        // The empty id skips the lookup because it means the default. An unknown id leaves the
        // earlier choice untouched.
        if (!id.isEmpty() && find(id).isNull()) return audiosession::ErrNoHardware;
        // Has to be stored before the route check, which reads it through output(). Going from a
        // plain speaker to a Bluetooth device then sends a route change; going between two devices
        // both named "Speaker" sends none.
        chosen_ = id;
        routeMayHaveChanged();
        return 0;
    }

    // With no system session to ask, this cannot fail, and the error description is left
    // unwritten.
    bool reactivate(QString*) override {
        active_ = true;
        return true;
    }

    void playSoundFile(const QString& path) override {
        if (!QFileInfo::exists(path)) {
            logWarning("AudioManager", QStringLiteral("sound not found: %1").arg(QFileInfo(path).fileName()));
            return;
        }
        // Short sounds go out with the speech, mixed into the program's own
        // speaker: at the output volume, on the chosen output, and into the
        // echo canceller's reference, so that the microphone's copy of them
        // is taken off and never heard as words.
        PcmAudio sound;
        // If the file cannot be read, holds no samples or is not accepted by the speaker, control
        // falls through to the sound effect below.
        if (readWavFile(path, &sound) && !sound.samples.empty() &&
            playOverSpeaker(sound.samples.data(), sound.samples.size(), sound.sampleRate))
            return;
        // No speaker of the program's yet (nothing it says is heard either):
        // a sound effect of its own, at the same volume and on the same output.
        runOnMainThread([path, volume = volume_, device = output()] {
            // No output at all: nothing could hear it (and Qt would say "No
            // audio device detected" for every sound).
            if (device.isNull()) return;
            // The effect outlives this call, so it is deleted by its own signals below; the
            // application as parent takes care of one still alive at exit. Volume and device were
            // copied when the sound was asked for, so later changes do not reach it.
            auto* effect = new QSoundEffect(QCoreApplication::instance());
            effect->setAudioDevice(device);
            effect->setVolume(float(volume));
            effect->setSource(QUrl::fromLocalFile(path));
            QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
                // The signal comes at the start as well as at the end, hence the isPlaying() test;
                // an effect still loading its source is kept. deleteLater() is needed because the
                // effect is in the middle of emitting its own signal.
                if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading) effect->deleteLater();
            });
            QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
                // A source that fails to load may never start playing, so the handler above could
                // not be relied on to remove the effect.
                if (effect->status() == QSoundEffect::Error) effect->deleteLater();
            });
            effect->play();
        });
    }

private:
    // Gives a null device when no present output has this id; callers test for that with isNull().
    static QAudioDevice find(const QByteArray& id) {
        for (const QAudioDevice& d : QMediaDevices::audioOutputs())
            if (d.id() == id) return d;
        return {};
    }

    // The chosen output while it is there, else the default.
    QAudioDevice output() const {
        // Looked up anew on each call, since a device can leave at any time. The stored id is not
        // cleared here, so unless it is changed meanwhile the device is used again once it
        // returns.
        const QAudioDevice chosen = chosen_.isEmpty() ? QAudioDevice() : find(chosen_);
        return chosen.isNull() ? QMediaDevices::defaultAudioOutput() : chosen;
    }

    void routeMayHaveChanged() {
        const QString now = currentRoute();
        // Names are compared, not devices: moving between two outputs of the same kind is no route
        // change.
        if (now == lastRoute_) return;
        QVariantMap info;
        info.insert(QStringLiteral("OutputDeviceDidChange_OldRoute"), lastRoute_);
        info.insert(QStringLiteral("OutputDeviceDidChange_Reason"), 1);
        // Updated after the old name was put into the notice and before the notice is sent, so a
        // callback that leads back here does not report the same change twice.
        lastRoute_ = now;
        notify(audiosession::PropertyRouteChange, info);
    }

    QString currentRoute() const {
        const QAudioDevice out = output();
        // No output at all, neither a chosen one nor a default.
        if (out.isNull()) return speakerOverride_ ? QStringLiteral("Speaker") : QStringLiteral("SpeakerNone");
        return routeNameForDevice(QString::fromUtf8(out.id()), out.description());
    }

    void notify(int32_t property, const QVariant& value) {
        // Calls back directly on the current thread, so the operation that caused the notice waits
        // for its listeners.
        for (auto& [p, cb] : listeners_)
            if (p == property && cb) cb(property, value);
    }

    bool initialized_ = false;
    bool active_ = false;
    bool speakerOverride_ = false;
    bool bluetooth_ = false;
    bool lastInput_ = false;
    int32_t category_ = audiosession::CategoryMediaPlayback;
    double volume_ = 1.0;
    QByteArray chosen_;
    QString lastRoute_;
    InterruptionCallback interruption_;
    std::vector<std::pair<int32_t, PropertyCallback>> listeners_;
    // Declared last and so destroyed first: its signal handlers, which use the members above, are
    // disconnected while those still exist.
    std::unique_ptr<QMediaDevices> devices_;
};

}  // namespace

std::shared_ptr<AudioSessionBackend> makeQtAudioSession() { return std::make_shared<QtAudioSession>(); }

}  // namespace tavrel
