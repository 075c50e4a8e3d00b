#pragma once
#include <QMap>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

#include "speech/synthesizer/SynthesizerKit.h"

namespace tavrel {

// A scripted synthesiser kit for tests: it records every call (with its
// argument, e.g. "read:hello .", "setVolume:0"), answers scripted statuses,
// and sends events from a thread of its own like the real kit. With
// automatic events on, every read sends audio start and end of speech by
// itself, and a stop during a read ends it.
class FakeSynthesizerKit : public SynthesizerKit {
public:
    ~FakeSynthesizerKit() override;

    void failOn(const QString& function, int code);
    void setAutoEvents(bool on) { autoEvents_ = on; }
    // With automatic events, a read whose text this answers true for starts
    // and goes on speaking until a stop (called on the thread that reads).
    void setHold(std::function<bool(const QString& text)> hold);
    bool holding() const { return held_.load() != 0; }
    void sendEvent(int type, quint64 promptId);
    void waitForEvents();

    QStringList calls() const;
    int count(const QString& prefix) const;  // calls starting with prefix
    QStringList reads() const;              // texts handed to read()
    quint64 lastPromptId() const { return nextPrompt_.load() - 1; }
    int volume() const { return volume_; }
    int speed() const { return speed_; }
    int pitch() const { return pitch_; }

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
    int record(const QString& function, const QString& argument = {});

    mutable std::mutex lock_;
    QStringList calls_;
    QMap<QString, int> failures_;
    EventCallback callback_;
    std::atomic<int> pending_{0};
    std::atomic<quint64> nextPrompt_{1};
    std::atomic<bool> autoEvents_{false};
    std::atomic<quint64> speaking_{0};
    std::atomic<quint64> held_{0};
    std::function<bool(const QString&)> hold_;
    int volume_ = 80, speed_ = 40, pitch_ = 50;
};

}  // namespace tavrel
