/*
 * Plays the part of a speech recognition kit for tests, without recognising anything. Kit calls
 * that are logged go through record(), which notes the name and returns the scripted status, 0 by
 * default. recog() and stop() move the state, and completions go idle before their event is sent.
 * Events run on detached threads counted in pending_, which waitForEvents() watches. lock_ guards
 * the logs and the stored data, and it is released before a callback runs.
 */
#include "speech/recognizer/FakeRecognizerKit.h"

#include <QThread>
#include <thread>

namespace tavrel {

// The event threads are detached and still touch pending_ through this, so the object must outlive
// them.
FakeRecognizerKit::~FakeRecognizerKit() { waitForEvents(); }

// Takes lock_, which is not recursive, so callers must not hold it. The call is logged even when a
// failure is scripted for it.
int FakeRecognizerKit::record(const QString& function) {
    std::lock_guard<std::mutex> g(lock_);
    calls_ << function;
    return failures_.value(function, 0);
}

void FakeRecognizerKit::setResult(const asrkit::Result& result) {
    std::lock_guard<std::mutex> g(lock_);
    result_ = result;
}

// The callback is copied under the lock but run without it, so it may call back into the kit, for
// example getResult(), without a deadlock. With no callback set the event is dropped.
void FakeRecognizerKit::sendEvent(int event, int reason) {
    EventCallback cb;
    {
        std::lock_guard<std::mutex> g(lock_);
        cb = eventCallback_;
    }
    if (!cb) return;
    // Counted before the thread starts; otherwise a waitForEvents() right after this call could
    // see zero and return too early.
    ++pending_;
    std::thread([this, cb, event, reason] {
        cb(event, reason);
        // Lowered after the callback has returned, so a count of zero means the callbacks are
        // done, not just begun.
        --pending_;
    }).detach();
}

void FakeRecognizerKit::sendAudioEvent(int audioEvent) {
    AudioEventCallback cb;
    {
        std::lock_guard<std::mutex> g(lock_);
        cb = audioEventCallback_;
    }
    if (!cb) return;
    ++pending_;
    std::thread([this, cb, audioEvent] {
        cb(audioEvent);
        --pending_;
    }).detach();
}

// Must not be called from inside an event callback: that event is still counted, so the wait would
// never end.
void FakeRecognizerKit::waitForEvents() {
    while (pending_.load() > 0) QThread::msleep(1);
}

// The result is stored first, so a handler that reacts to the event by calling getResult() finds
// it.
void FakeRecognizerKit::completeWith(const asrkit::Result& result) {
    setResult(result);
    state_ = asrkit::StateIdle;
    sendEvent(asrkit::EventCompleted, asrkit::ReasonResult);
}

void FakeRecognizerKit::completeNothing() {
    state_ = asrkit::StateIdle;
    sendEvent(asrkit::EventCompleted, asrkit::ReasonNothingDetected);
}

void FakeRecognizerKit::callAudioStart() {
    if (hooks_.start) hooks_.start();
}
void FakeRecognizerKit::callAudioStop() {
    if (hooks_.stop) hooks_.stop();
}
// Without an isStopped hook the audio counts as stopped.
bool FakeRecognizerKit::hooksSayStopped() { return hooks_.isStopped ? hooks_.isStopped() : true; }

QStringList FakeRecognizerKit::calls() const {
    std::lock_guard<std::mutex> g(lock_);
    return calls_;
}
// Matches whole entries: counting "addRO" does not take in the "addRO:name" entries.
int FakeRecognizerKit::count(const QString& function) const { return int(calls().count(function)); }
QStringList FakeRecognizerKit::activeROs() const {
    std::lock_guard<std::mutex> g(lock_);
    return active_;
}
QMap<QString, QByteArray> FakeRecognizerKit::compiled() const {
    std::lock_guard<std::mutex> g(lock_);
    return compiled_;
}
QByteArray FakeRecognizerKit::overrides() const {
    std::lock_guard<std::mutex> g(lock_);
    return overrides_;
}
std::vector<int16_t> FakeRecognizerKit::audio() const {
    std::lock_guard<std::mutex> g(lock_);
    return audio_;
}

// The overrides are kept even if the call is scripted to fail. The inner block gives the lock back
// before record() takes it.
int FakeRecognizerKit::newSession(const QByteArray& overrides) {
    {
        std::lock_guard<std::mutex> g(lock_);
        overrides_ = overrides;
    }
    return record("newSession");
}
int FakeRecognizerKit::deleteSession() { return record("deleteSession"); }
int FakeRecognizerKit::setAudioMode(int) { return record("setAudioMode"); }
int FakeRecognizerKit::newInstance() { return record("newInstance"); }
int FakeRecognizerKit::deleteInstance() { return record("deleteInstance"); }
int FakeRecognizerKit::setEpdMode(int) { return record("setEpdMode"); }
int FakeRecognizerKit::setEpdEndSilenceLength(int) { return record("setEpdEndSilenceLength"); }
int FakeRecognizerKit::enableEvent(int, bool) { return record("enableEvent"); }
int FakeRecognizerKit::setCallbackGetEvent(EventCallback callback) {
    int rc = record("setCallbackGetEvent");
    std::lock_guard<std::mutex> g(lock_);
    eventCallback_ = std::move(callback);
    return rc;
}
int FakeRecognizerKit::setAudioHooks(const asrkit::AudioHooks& hooks) {
    int rc = record("setAudioHooks");
    // A scripted failure leaves the earlier hooks in place.
    if (rc == 0) hooks_ = hooks;
    return rc;
}
int FakeRecognizerKit::setAudioGetEvent(AudioEventCallback callback) {
    int rc = record("setAudioGetEvent");
    std::lock_guard<std::mutex> g(lock_);
    audioEventCallback_ = std::move(callback);
    return rc;
}
int FakeRecognizerKit::setNumHypos(int) { return record("setNumHypos"); }
// Samples pile up across calls for audio() to return. This call is not logged and cannot be
// scripted to fail.
int FakeRecognizerKit::audioStore(const int16_t* samples, size_t count, bool) {
    std::lock_guard<std::mutex> g(lock_);
    audio_.insert(audio_.end(), samples, samples + count);
    return 0;
}
int FakeRecognizerKit::recog() {
    int rc = record("recog");
    if (rc == 0) state_ = asrkit::StateRecognizing;
    return rc;
}
// The state is idle before the event goes out. A scripted failure changes no state and sends
// nothing.
int FakeRecognizerKit::stop() {
    int rc = record("stop");
    if (rc == 0) {
        state_ = asrkit::StateIdle;
        if (reportStops_) sendEvent(asrkit::EventCompleted, asrkit::ReasonStopped);
    }
    return rc;
}
int FakeRecognizerKit::getState(int* state) {
    *state = state_.load();
    return 0;
}
// The stored result is handed over even when the returned status is a failure.
int FakeRecognizerKit::getResult(asrkit::Result* result) {
    int rc = record("getResult");
    std::lock_guard<std::mutex> g(lock_);
    *result = result_;
    return rc;
}
int FakeRecognizerKit::partialResult(QString* text) {
    std::lock_guard<std::mutex> g(lock_);
    *text = result_.hypotheses.isEmpty() ? QString() : result_.hypotheses.first().text;
    return 0;
}
bool FakeRecognizerKit::findRuleByName(const QString& rule) {
    std::lock_guard<std::mutex> g(lock_);
    return compiled_.contains(rule);
}
// Logged under two names, so a test can fail one grammar with "generateRO:name" or all of them
// with "generateRO". If the first fails, the second is not logged, and the grammar is stored only
// when both give 0.
int FakeRecognizerKit::generateRO(const QString& roName, const QString&, const QByteArray& utf8Grammar, const QString&) {
    int rc = record("generateRO:" + roName);
    if (rc == 0) rc = record("generateRO");
    if (rc == 0) {
        std::lock_guard<std::mutex> g(lock_);
        compiled_.insert(roName, utf8Grammar);
    }
    return rc;
}
// Empties the active list only; compiled grammars stay and findRuleByName() still finds them.
int FakeRecognizerKit::clearROs() {
    int rc = record("clearROs");
    if (rc == 0) {
        std::lock_guard<std::mutex> g(lock_);
        active_.clear();
    }
    return rc;
}
// Uses the same two names as generateRO(). The order of adding is kept, and a name added twice is
// listed twice.
int FakeRecognizerKit::addRO(const QString& packageAndName) {
    int rc = record("addRO:" + packageAndName);
    if (rc == 0) rc = record("addRO");
    if (rc == 0) {
        std::lock_guard<std::mutex> g(lock_);
        active_ << packageAndName;
    }
    return rc;
}
QString FakeRecognizerKit::errorMessage(int code) { return QStringLiteral("fake error %1").arg(code); }
QString FakeRecognizerKit::apiLogBuffer() { return QStringLiteral("fake log"); }

}  // namespace tavrel
