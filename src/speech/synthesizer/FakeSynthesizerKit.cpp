/*
 * Stands in for a synthesiser kit by logging calls and answering scripted codes, with no sound
 * made. The kit calls go through record(), apart from errorMessage(), and get 0 unless failOn()
 * set a code for that name. Events run on detached threads counted in pending_, and
 * waitForEvents() polls that count down to zero. With automatic events on, read() and stop() send
 * the events themselves and share the speaking prompt's id in speaking_.
 */
#include "speech/synthesizer/FakeSynthesizerKit.h"

#include <QThread>
#include <thread>

namespace tavrel {

FakeSynthesizerKit::~FakeSynthesizerKit() { waitForEvents(); }

void FakeSynthesizerKit::failOn(const QString& function, int code) {
    std::lock_guard<std::mutex> g(lock_);
    // The code stays in force until it is overwritten; a code of 0 restores success.
    failures_.insert(function, code);
}

int FakeSynthesizerKit::record(const QString& function, const QString& argument) {
    std::lock_guard<std::mutex> g(lock_);
    // Logged before the status is looked up, so calls that fail also appear in calls() and
    // reads().
    calls_ << (argument.isNull() ? function : function + ":" + argument);
    return failures_.value(function, 0);
}

void FakeSynthesizerKit::sendEvent(int type, quint64 promptId) {
    EventCallback cb;
    {
        std::lock_guard<std::mutex> g(lock_);
        cb = callback_;
    }
    if (!cb) return;
    // Counted before the thread exists, or a wait right after this could see zero and return too
    // early.
    ++pending_;
    std::thread([this, cb, type, promptId] {
        cb(ttskit::Event{promptId, type, 0});
        // The thread's last touch of this object: the destructor waits for the count, and then the
        // members may go.
        --pending_;
    }).detach();
}

void FakeSynthesizerKit::waitForEvents() {
    while (pending_.load() > 0) QThread::msleep(1);
}

QStringList FakeSynthesizerKit::calls() const {
    std::lock_guard<std::mutex> g(lock_);
    return calls_;
}

int FakeSynthesizerKit::count(const QString& prefix) const {
    int n = 0;
    // A plain prefix match: setVolume:1 also counts setVolume:10 and setVolume:100.
    for (const auto& c : calls())
        if (c.startsWith(prefix)) ++n;
    return n;
}

QStringList FakeSynthesizerKit::reads() const {
    QStringList out;
    for (const auto& c : calls())
        if (c.startsWith("read:")) out << c.mid(5);
    return out;
}

int FakeSynthesizerKit::newSession() { return record("newSession"); }
int FakeSynthesizerKit::deleteSession() { return record("deleteSession"); }
int FakeSynthesizerKit::newReader() { return record("newReader"); }
int FakeSynthesizerKit::setParam(const QString& name, const QString& value) {
    return record("setParam", name + "=" + value);
}
int FakeSynthesizerKit::setCallback(EventCallback callback) {
    int rc = record("setCallback");
    std::lock_guard<std::mutex> g(lock_);
    // Kept even when the status is a failure, unlike the values in the setters below.
    callback_ = std::move(callback);
    return rc;
}
int FakeSynthesizerKit::setAudio(std::shared_ptr<AudioOutputSink>, int sampleRate, int) {
    return record("setAudio", QString::number(sampleRate));
}
int FakeSynthesizerKit::newVoice(const QString& name, int* handle) {
    int rc = record("newVoice", name);
    if (rc == 0) *handle = 1;
    return rc;
}
int FakeSynthesizerKit::newLanguage(const QString& name, int* handle) {
    int rc = record("newLanguage", name);
    if (rc == 0) *handle = 2;
    return rc;
}
int FakeSynthesizerKit::setVoice(int) { return record("setVoice"); }
int FakeSynthesizerKit::setLanguage(int) { return record("setLanguage"); }
int FakeSynthesizerKit::setSpeed(int value) {
    int rc = record("setSpeed", QString::number(value));
    if (rc == 0) speed_ = value;
    return rc;
}
int FakeSynthesizerKit::setPitch(int value) {
    int rc = record("setPitch", QString::number(value));
    if (rc == 0) pitch_ = value;
    return rc;
}
int FakeSynthesizerKit::setVolume(int value) {
    int rc = record("setVolume", QString::number(value));
    if (rc == 0) volume_ = value;
    return rc;
}
int FakeSynthesizerKit::getSpeed(int* value) {
    int rc = record("getSpeed");
    if (rc == 0) *value = speed_;
    return rc;
}
int FakeSynthesizerKit::getVolume(int* value) {
    int rc = record("getVolume");
    if (rc == 0) *value = volume_;
    return rc;
}
void FakeSynthesizerKit::setHold(std::function<bool(const QString&)> hold) {
    std::lock_guard<std::mutex> g(lock_);
    hold_ = std::move(hold);
}

int FakeSynthesizerKit::read(const QByteArray& utf8Text, bool, quint64* promptId) {
    const QString text = QString::fromUtf8(utf8Text);
    int rc = record("read", text);
    // A failed read uses up no prompt id and sends no events.
    if (rc != 0) return rc;
    const quint64 id = nextPrompt_++;
    if (promptId) *promptId = id;
    if (autoEvents_) {
        speaking_ = id;
        sendEvent(ttskit::TTSEVT_AUDIOSTART, id);
        // Each event has a thread of its own, so the start must be delivered before the end is
        // sent, or the two could arrive swapped.
        waitForEvents();
        std::function<bool(const QString&)> hold;
        {
            std::lock_guard<std::mutex> g(lock_);
            hold = hold_;
        }
        if (hold && hold(text)) {
            // speaking_ stays set here, which lets a later stop() send this prompt's end.
            held_ = id;
            return 0;
        }
        sendEvent(ttskit::TTSEVT_ENDOFSPEECH, id);
        speaking_ = 0;
    }
    return 0;
}
int FakeSynthesizerKit::stop() {
    int rc = record("stop");
    if (rc == 0 && autoEvents_) {
        held_ = 0;
        // The exchange hands out the id just once, so a second stop() sends no second end.
        if (quint64 id = speaking_.exchange(0)) sendEvent(ttskit::TTSEVT_ENDOFSPEECH, id);
    }
    return rc;
}
QString FakeSynthesizerKit::errorMessage(int code) {
    return code == 0 ? QStringLiteral("Everything is ok: no error") : QStringLiteral("fake error %1").arg(code);
}

}  // namespace tavrel
