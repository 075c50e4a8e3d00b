/*
 * Decides which microphone and speaker the program gets and keeps the speakers in step with one
 * process-wide volume and device. An installed factory is used first, and the Qt device otherwise.
 * New sinks receive the current output values and are remembered weakly, so later changes reach
 * them without keeping them alive. Factories and the fatal handler share one lock, the output
 * state has another, and the capturing sink guards its own record.
 */
#include <QCoreApplication>
#include <algorithm>
#include <mutex>

#include "core/Log.h"
#include "speech/audio/AudioInputSource.h"
#include "speech/audio/AudioOutputSink.h"
#include "speech/audio/QtAudioDevices.h"

namespace tavrel {

namespace {
std::mutex factoryLock;
AudioInputSourceFactory inputFactory;
AudioOutputSinkFactory outputFactory;
AudioFatalHandler fatalHandler;

// The process's output and the sinks that follow it. Sinks are told under
// the lock, so a sink made during a change still ends up with the new value.
struct Output {
    std::mutex lock;
    double volume = 1.0;
    QByteArray device;
    std::vector<std::weak_ptr<AudioOutputSink>> sinks;

    // The caller holds `lock`. Expired entries are erased first, and each remaining one is locked
    // again because its last owner may let go in between. `f` runs with the mutex held, so a sink
    // must not call back into the output functions here: the mutex is not recursive.
    template <typename F>
    void forEachSink(F&& f) {
        sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [](const auto& w) { return w.expired(); }), sinks.end());
        for (const auto& w : sinks)
            if (auto sink = w.lock()) f(*sink);
    }
};

Output& output() {
    static Output o;
    return o;
}
}  // namespace

void setAudioInputSourceFactory(AudioInputSourceFactory factory) {
    std::lock_guard<std::mutex> g(factoryLock);
    inputFactory = std::move(factory);
}

std::unique_ptr<AudioInputSource> makeAudioInputSource() {
    AudioInputSourceFactory f;
    {
        std::lock_guard<std::mutex> g(factoryLock);
        // Copied under the lock and called outside it, so a factory may itself install another one
        // without deadlocking.
        f = inputFactory;
    }
    if (f) return f();
    return makeQtMicrophone();
}

void setAudioOutputSinkFactory(AudioOutputSinkFactory factory) {
    std::lock_guard<std::mutex> g(factoryLock);
    outputFactory = std::move(factory);
}

std::shared_ptr<AudioOutputSink> makeAudioOutputSink() {
    AudioOutputSinkFactory f;
    {
        std::lock_guard<std::mutex> g(factoryLock);
        f = outputFactory;
    }
    std::shared_ptr<AudioOutputSink> sink = f ? f() : makeQtSpeaker();
    if (!sink) return sink;
    Output& o = output();
    // Held from reading the values until the sink is registered. Otherwise a volume change between
    // the two steps would miss this sink.
    std::lock_guard<std::mutex> g(o.lock);
    sink->setVolume(o.volume);
    sink->setDevice(o.device);
    o.forEachSink([](AudioOutputSink&) {});  // forgets sinks that are gone
    o.sinks.push_back(sink);
    return sink;
}

bool playOverSpeaker(const int16_t* samples, size_t count, int sampleRate) {
    Output& o = output();
    std::lock_guard<std::mutex> g(o.lock);
    bool played = false;
    // The short circuit stops at the first sink that accepts: if the first answers false and the
    // second true, a third is not asked and the sound is heard once.
    o.forEachSink([&](AudioOutputSink& s) { played = played || s.playOver(samples, count, sampleRate); });
    return played;
}

void setOutputVolume(double volume) {
    Output& o = output();
    std::lock_guard<std::mutex> g(o.lock);
    // Stored clamped, so a request for 1.4 is kept, sent to the sinks and read back as 1.0.
    o.volume = std::clamp(volume, 0.0, 1.0);
    const double v = o.volume;
    o.forEachSink([v](AudioOutputSink& s) { s.setVolume(v); });
}

double outputVolume() {
    Output& o = output();
    std::lock_guard<std::mutex> g(o.lock);
    return o.volume;
}

void setOutputDevice(const QByteArray& id) {
    Output& o = output();
    std::lock_guard<std::mutex> g(o.lock);
    // An unchanged device is not sent again; living sinks were given it when they were made or
    // when it was set.
    if (o.device == id) return;
    o.device = id;
    o.forEachSink([&id](AudioOutputSink& s) { s.setDevice(id); });
}

QByteArray outputDevice() {
    Output& o = output();
    std::lock_guard<std::mutex> g(o.lock);
    return o.device;
}

void setAudioFatalHandler(AudioFatalHandler handler) {
    std::lock_guard<std::mutex> g(factoryLock);
    fatalHandler = std::move(handler);
}

void audioFatalError(const QString& name, const QString& reason) {
    AudioFatalHandler h;
    {
        // The handler is copied out so that it runs without the lock, after the error has been
        // logged, and may replace itself.
        std::lock_guard<std::mutex> g(factoryLock);
        h = fatalHandler;
    }
    logWarning("Audio", QStringLiteral("%1: %2").arg(name, reason));
    // By default the program goes on without that audio (a desktop without
    // a microphone still works by touch); an installed handler may stop it.
    if (h) h(name, reason);
}

// Starts no new buffer: samples of successive prompts run on in one vector, and sampleRate() tells
// only the latest rate.
void CapturingAudioSink::begin(int sampleRate) {
    std::lock_guard<std::mutex> g(lock_);
    rate_ = sampleRate;
    ++prompts_;
}

bool CapturingAudioSink::write(const int16_t* samples, size_t count) {
    std::lock_guard<std::mutex> g(lock_);
    samples_.insert(samples_.end(), samples, samples + count);
    return true;
}

void CapturingAudioSink::setVolume(double volume) {
    std::lock_guard<std::mutex> g(lock_);
    volume_ = volume;
}

void CapturingAudioSink::setDevice(const QByteArray& id) {
    std::lock_guard<std::mutex> g(lock_);
    device_ = id;
}

double CapturingAudioSink::volume() const {
    std::lock_guard<std::mutex> g(lock_);
    return volume_;
}

QByteArray CapturingAudioSink::device() const {
    std::lock_guard<std::mutex> g(lock_);
    return device_;
}

int CapturingAudioSink::sampleRate() const {
    std::lock_guard<std::mutex> g(lock_);
    return rate_;
}

// Returns a copy made under the lock, so the caller can read it while the synthesiser's thread
// goes on writing.
std::vector<int16_t> CapturingAudioSink::samples() const {
    std::lock_guard<std::mutex> g(lock_);
    return samples_;
}

int CapturingAudioSink::prompts() const {
    std::lock_guard<std::mutex> g(lock_);
    return prompts_;
}

// Resets the samples and the prompt count only; rate, volume and device stay as last set.
void CapturingAudioSink::clear() {
    std::lock_guard<std::mutex> g(lock_);
    samples_.clear();
    prompts_ = 0;
}

}  // namespace tavrel
