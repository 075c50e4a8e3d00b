/*
 * Scripts an audio session out of plain public fields that a test sets beforehand and reads back
 * afterwards. Operations that change state pass through record(), which logs the call and looks up
 * a scripted status; the matching field changes only when the final status is 0. The getters hand
 * out the fields and leave no entry in the log. The stored callbacks let a test play the
 * platform's part, and setOutputs() does so for a changed device list.
 */
#pragma once
#include <QStringList>
#include <map>

#include "platform/audio/AudioManager.h"

namespace tavrel {

// A scripted audio session for tests: the route name, input availability and
// failing operations are set by the test; every call is recorded.
class FakeAudioSession : public AudioSessionBackend {
public:
    QString route = QStringLiteral("Speaker");
    bool inputAvailable = true;
    bool routeReadable = true;
    bool categoryReadable = true;
    bool active = false;
    bool speakerOverride = false;
    bool bluetooth = false;
    int32_t category = 0;
    double volume = 1.0;
    QList<AudioOutputDevice> outputs;
    QByteArray chosen;
    bool reactivateOk = true;
    // Keyed by the bare operation name, without the argument that the log entry carries: an entry
    // for "setActive" refuses both switching on and switching off.
    std::map<QString, int32_t> failures;  // operation name -> status
    QStringList calls;
    QStringList sounds;
    InterruptionCallback interruption;
    // Holds one callback per property, so a second registration replaces the first.
    std::map<int32_t, PropertyCallback> propertyListeners;

    int32_t initialize(InterruptionCallback cb) override {
        // Kept even when the scripted status is a failure.
        interruption = std::move(cb);
        return record("initialize");
    }
    int32_t addPropertyListener(int32_t property, PropertyCallback cb) override {
        propertyListeners[property] = std::move(cb);
        return record("addPropertyListener");
    }
    int32_t setActive(bool on) override {
        int32_t rc = record(on ? "setActive:1" : "setActive:0", "setActive");
        if (!rc) active = on;
        return rc;
    }
    int32_t getCategory(int32_t* c) override {
        *c = category;
        // The value is written whatever the status, so a caller has to go by the status and not by
        // the value.
        return categoryReadable ? 0 : audiosession::ErrUnsupportedProperty;
    }
    int32_t setCategory(int32_t c) override {
        int32_t rc = record("setCategory:" + AudioManager::translateAudioSessionCategory(c), "setCategory");
        if (!rc) category = c;
        return rc;
    }
    int32_t getRouteName(QString* r) override {
        *r = route;
        return routeReadable ? 0 : audiosession::ErrUnsupportedProperty;
    }
    int32_t getInputAvailable(bool* a) override {
        *a = inputAvailable;
        return failures.count("getInputAvailable") ? failures["getInputAvailable"] : 0;
    }
    int32_t setOutputOverride(bool speaker) override {
        int32_t rc = record(speaker ? "override:speaker" : "override:none", "setOutputOverride");
        if (!rc) {
            speakerOverride = speaker;
            // Forcing the speaker moves the route only off a name that begins with "Receiver";
            // "Headphone" stays as it is. Clearing the override does not bring the earlier name
            // back.
            if (speaker && route.startsWith("Receiver")) route = QStringLiteral("Speaker");
        }
        return rc;
    }
    int32_t setBluetoothInput(bool on) override {
        int32_t rc = record(on ? "bluetooth:1" : "bluetooth:0", "setBluetoothInput");
        if (!rc) bluetooth = on;
        return rc;
    }
    int32_t getOutputVolume(double* v) override {
        *v = volume;
        return failures.count("getOutputVolume") ? failures["getOutputVolume"] : 0;
    }
    int32_t setOutputVolume(double v) override {
        int32_t rc = record("volume:" + QString::number(v), "setOutputVolume");
        if (!rc) volume = v;
        return rc;
    }
    int32_t getOutputs(QList<AudioOutputDevice>* o) override {
        *o = outputs;
        return failures.count("getOutputs") ? failures["getOutputs"] : 0;
    }
    int32_t getChosenOutput(QByteArray* id) override {
        *id = chosen;
        return 0;
    }
    int32_t chooseOutput(const QByteArray& id) override {
        int32_t rc = record("output:" + QString::fromUtf8(id), "chooseOutput");
        // The empty id stands for the default output and needs no entry in the list.
        bool known = id.isEmpty();
        for (const AudioOutputDevice& d : outputs) known = known || d.id == id;
        // A scripted failure takes precedence over the unknown-device status.
        if (!rc && !known) rc = audiosession::ErrNoHardware;
        if (!rc) chosen = id;
        return rc;
    }
    // The platform's notice that the outputs changed, as the Qt session sends it.
    void setOutputs(QList<AudioOutputDevice> now) {
        // The new list is in place before the notice goes out, so a listener that calls
        // getOutputs() from it sees the new devices. The chosen id is left alone, even if its
        // device is gone.
        outputs = std::move(now);
        if (propertyListeners.count(audiosession::PropertyOutputsChanged))
            propertyListeners[audiosession::PropertyOutputsChanged](audiosession::PropertyOutputsChanged, {});
    }
    bool reactivate(QString* error) override {
        // The outcome comes from reactivateOk, not from the failures map.
        calls << "reactivate";
        if (!reactivateOk) *error = QStringLiteral("reactivation refused");
        return reactivateOk;
    }
    void playSoundFile(const QString& path) override { sounds << path; }

private:
    int32_t record(const QString& call, const QString& name = {}) {
        calls << call;
        const QString key = name.isEmpty() ? call : name;
        auto it = failures.find(key);
        return it == failures.end() ? 0 : it->second;
    }
};

}  // namespace tavrel
