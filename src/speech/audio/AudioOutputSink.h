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
    // The output volume (0..1) the sink plays at, and the output device it
    // plays on (empty: the default). Any thread; sinks without a device
    // ignore them.
    virtual void setVolume(double volume) { (void)volume; }
    virtual void setDevice(const QByteArray& id) { (void)id; }
    // Plays a short sound (a chime) at once, mixed over whatever the sink
    // is playing: not queued behind the speech, and not dropped by abort().
    // Any thread. False: this sink does not play short sounds.
    virtual bool playOver(const int16_t* samples, size_t count, int sampleRate) {
        (void)samples;
        (void)count;
        (void)sampleRate;
        return false;
    }
};

// Keeps every sample it is given, and the volume and device it was told to
// play at; for tests and tools.
class CapturingAudioSink : public AudioOutputSink {
public:
    void begin(int sampleRate) override;
    bool write(const int16_t* samples, size_t count) override;
    void drain() override {}
    void abort() override {}
    void setVolume(double volume) override;
    void setDevice(const QByteArray& id) override;

    int sampleRate() const;
    std::vector<int16_t> samples() const;
    int prompts() const;
    double volume() const;
    QByteArray device() const;
    void clear();

private:
    mutable std::mutex lock_;
    int rate_ = 0;
    int prompts_ = 0;
    double volume_ = 1.0;
    QByteArray device_;
    std::vector<int16_t> samples_;
};

using AudioOutputSinkFactory = std::function<std::shared_ptr<AudioOutputSink>()>;
// The synthesiser's sink when none is given: the Qt sound device by default.
void setAudioOutputSinkFactory(AudioOutputSinkFactory factory);
// Every sink made here follows the process's output volume and device below,
// from the start and whenever they change, for as long as it lives.
std::shared_ptr<AudioOutputSink> makeAudioOutputSink();
// Plays a short sound on the first living sink made above that plays them
// (the program's own speaker, whose samples the echo canceller takes as
// its reference, so that the microphone's copy of the sound is taken off
// like the speech's). False when there is none. Any thread.
bool playOverSpeaker(const int16_t* samples, size_t count, int sampleRate);

// The process's output, as the audio session sets it: the volume (clamped
// to 0..1, 1 at start) and the device (empty: the system's default). Any thread.
void setOutputVolume(double volume);
double outputVolume();
void setOutputDevice(const QByteArray& id);
QByteArray outputDevice();

}  // namespace tavrel
