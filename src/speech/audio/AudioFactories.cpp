#include <QCoreApplication>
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
}  // namespace

void setAudioInputSourceFactory(AudioInputSourceFactory factory) {
    std::lock_guard<std::mutex> g(factoryLock);
    inputFactory = std::move(factory);
}

std::unique_ptr<AudioInputSource> makeAudioInputSource() {
    AudioInputSourceFactory f;
    {
        std::lock_guard<std::mutex> g(factoryLock);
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
    if (f) return f();
    return makeQtSpeaker();
}

void setAudioFatalHandler(AudioFatalHandler handler) {
    std::lock_guard<std::mutex> g(factoryLock);
    fatalHandler = std::move(handler);
}

void audioFatalError(const QString& name, const QString& reason) {
    AudioFatalHandler h;
    {
        std::lock_guard<std::mutex> g(factoryLock);
        h = fatalHandler;
    }
    logWarning("Audio", QStringLiteral("%1: %2").arg(name, reason));
    // By default the program goes on without that audio (a desktop without
    // a microphone still works by touch); an installed handler may stop it.
    if (h) h(name, reason);
}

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

int CapturingAudioSink::sampleRate() const {
    std::lock_guard<std::mutex> g(lock_);
    return rate_;
}

std::vector<int16_t> CapturingAudioSink::samples() const {
    std::lock_guard<std::mutex> g(lock_);
    return samples_;
}

int CapturingAudioSink::prompts() const {
    std::lock_guard<std::mutex> g(lock_);
    return prompts_;
}

void CapturingAudioSink::clear() {
    std::lock_guard<std::mutex> g(lock_);
    samples_.clear();
    prompts_ = 0;
}

}  // namespace tavrel
