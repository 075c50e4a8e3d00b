#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tavrel {

class AudioOutputSink;

// The synthesiser kit: a session with one reader that reads UTF-8 text
// (with inline tags) asynchronously, plays it through an output sink at
// 22050 Hz, and reports events on its own threads. Every call answers a
// status: 0 is success, anything else an error code (errorMessage()).
namespace ttskit {

enum Status : int {
    Ok = 0,
    ErrNoSession = 1,
    ErrNoReader = 2,
    ErrBadArgument = 3,
    ErrUnknownVoice = 4,
    ErrUnknownLanguage = 5,
    ErrEngine = 6,
    ErrBusy = 7,
};

enum EventType : int {
    TTSEVT_AUDIOSTART = 0,
    TTSEVT_ENDOFSPEECH = 1,
    TTSEVT_TEXT = 5,
    TTSEVT_SENTENCE = 6,
    TTSEVT_PAUSE = 9,
    TTSEVT_RESUME = 10,
    TTSEVT_AUDIO = 13,
    TTSEVT_ERROR = 16,
};

struct Event {
    quint64 promptId = 0;
    int type = 0;
    qint64 data = 0;
};

constexpr int kSampleRate = 22050;

}  // namespace ttskit

class SynthesizerKit {
public:
    using EventCallback = std::function<void(const ttskit::Event&)>;

    virtual ~SynthesizerKit() = default;

    virtual int newSession() = 0;
    virtual int deleteSession() = 0;  // frees the reader, voice and language too
    virtual int newReader() = 0;
    virtual int setParam(const QString& name, const QString& value) = 0;
    virtual int setCallback(EventCallback callback) = 0;
    // The reader's audio output: the sink, its sample rate and coding (0 linear).
    virtual int setAudio(std::shared_ptr<AudioOutputSink> sink, int sampleRate, int coding) = 0;

    virtual int newVoice(const QString& name, int* handle) = 0;
    virtual int newLanguage(const QString& name, int* handle) = 0;
    virtual int setVoice(int handle) = 0;
    virtual int setLanguage(int handle) = 0;

    // The reader's settings, 0..100 (speed 40 and pitch 50 are the voice's own).
    virtual int setSpeed(int value) = 0;
    virtual int setPitch(int value) = 0;
    virtual int setVolume(int value) = 0;
    virtual int getSpeed(int* value) = 0;
    virtual int getVolume(int* value) = 0;

    // Starts reading; the prompt id is written to promptId (when given) before it returns.
    virtual int read(const QByteArray& utf8Text, bool async, quint64* promptId) = 0;
    virtual int stop() = 0;

    virtual QString errorMessage(int code) = 0;
};

using SynthesizerKitFactory = std::function<std::shared_ptr<SynthesizerKit>()>;
// The kit the synthesiser wrapper uses when none is given: eSpeak NG by
// default; tests install a fake.
void setSynthesizerKitFactory(SynthesizerKitFactory factory);
std::shared_ptr<SynthesizerKit> makeSynthesizerKit();

}  // namespace tavrel
