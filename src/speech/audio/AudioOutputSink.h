#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrel {

// Where synthesised audio goes: the sound device in the application, a
// capturing buffer in tests. Called on the synthesiser's own thread.
class AudioOutputSink {
public:
    virtual ~AudioOutputSink() = default;
    // A new prompt begins at this rate (mono 16-bit).
    virtual void begin(int sampleRate) = 0;
    // Takes samples; may block to pace real-time playback. False: stop feeding.
    virtual bool write(const int16_t* samples, size_t count) = 0;
    // Blocks until what was written has been played (or dropped by abort()).
    virtual void drain() = 0;
    // Drops what has not been played yet; any thread.
    virtual void abort() = 0;
};

// Keeps every sample it is given; for tests and tools.
class CapturingAudioSink : public AudioOutputSink {
public:
    void begin(int sampleRate) override;
    bool write(const int16_t* samples, size_t count) override;
    void drain() override {}
    void abort() override {}

    int sampleRate() const;
    std::vector<int16_t> samples() const;
    int prompts() const;
    void clear();

private:
    mutable std::mutex lock_;
    int rate_ = 0;
    int prompts_ = 0;
    std::vector<int16_t> samples_;
};

using AudioOutputSinkFactory = std::function<std::shared_ptr<AudioOutputSink>()>;
// The synthesiser's sink when none is given: the Qt sound device by default.
void setAudioOutputSinkFactory(AudioOutputSinkFactory factory);
std::shared_ptr<AudioOutputSink> makeAudioOutputSink();

}  // namespace tavrel
