#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "speech/synthesizer/Espeak.h"
#include "speech/synthesizer/SynthesizerKit.h"

namespace tavrel {

// The synthesiser kit on eSpeak NG. The reader is a thread of its own: each
// read's audio goes to the output sink piece by piece as eSpeak makes it
// (far faster than real time, under the process-wide lock), the first piece
// with the audio-start event; the end-of-speech event follows once the sink
// has played it. Pauses, sound cues and background music are done here, not
// by eSpeak; a text with background music is made whole first, as the music
// is mixed under all of it.
class EspeakKit : public SynthesizerKit {
public:
    EspeakKit() = default;
    ~EspeakKit() override;

    // The voices the kit offers, by our names.
    static bool voiceFor(const QString& name, EspeakVoice* voice);
    // Speed 0..100 (40 the voice's own) in words per minute.
    static int wordsPerMinute(int speed);

    // Renders a text with its inline tags exactly as a read would, without
    // playing it (tools and tests).
    std::vector<int16_t> renderText(const QByteArray& utf8Text, const std::atomic<bool>* cancel = nullptr);

    int newSession() override;
    int deleteSession() override;
    int newReader() override;
    int setParam(const QString& name, const QString& value) override;
    int setCallback(EventCallback callback) override;
    int setAudio(std::shared_ptr<AudioOutputSink> sink, int sampleRate, int coding) override;
    int newVoice(const QString& name, int* handle) override;
    int newLanguage(const QString& name, int* handle) override;
    int setVoice(int handle) override;
    int setLanguage(int handle) override;
    int setSpeed(int value) override;
    int setPitch(int value) override;
    int setVolume(int value) override;
    int getSpeed(int* value) override;
    int getVolume(int* value) override;
    int read(const QByteArray& utf8Text, bool async, quint64* promptId) override;
    int stop() override;
    QString errorMessage(int code) override;

private:
    struct Job {
        quint64 id;
        QByteArray text;
    };
    void run();
    void play(const Job& job);
    void sendEvent(int type, quint64 id);

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::thread reader_;
    bool session_ = false;
    bool readerMade_ = false;
    bool quit_ = false;
    std::atomic<bool> cancel_{false};
    quint64 nextPrompt_ = 1;
    EventCallback callback_;
    std::shared_ptr<AudioOutputSink> sink_;
    std::map<int, EspeakVoice> voices_;
    int nextHandle_ = 1;
    EspeakVoice voice_{QStringLiteral("en-us+f4"), QStringLiteral("en-us")};
    QString languageCode_ = QStringLiteral("en-us");
    std::atomic<int> speed_{40}, pitch_{50}, volume_{100};
};

}  // namespace tavrel
