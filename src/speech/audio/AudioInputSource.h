#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tavrel {

// A source of 16 kHz mono 16-bit samples pushed to a callback on the
// source's own thread: the microphone in the application, audio files in
// tests and tools.
class AudioInputSource {
public:
    using Callback = std::function<void(const int16_t* samples, size_t count)>;
    static constexpr int kSampleRate = 16000;

    virtual ~AudioInputSource() = default;
    // False when the source cannot start; errorString() says why.
    virtual bool start(Callback callback) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual QString errorString() const { return {}; }
};

using AudioInputSourceFactory = std::function<std::unique_ptr<AudioInputSource>()>;
// The microphone the recogniser opens when none is given; the Qt microphone
// with echo cancellation by default.
void setAudioInputSourceFactory(AudioInputSourceFactory factory);
std::unique_ptr<AudioInputSource> makeAudioInputSource();

// What happens when the audio cannot be set up: the error is logged and the
// caller goes on without it unless a handler (which may stop the program
// with the error's name and reason) is installed.
using AudioFatalHandler = std::function<void(const QString& name, const QString& reason)>;
void setAudioFatalHandler(AudioFatalHandler handler);
void audioFatalError(const QString& name, const QString& reason);

}  // namespace tavrel
