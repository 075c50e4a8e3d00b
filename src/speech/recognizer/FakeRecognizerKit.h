#pragma once
#include <QMap>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <vector>

#include "speech/recognizer/RecognizerKit.h"

namespace tavrel {

// A scripted recogniser kit for tests: it records every call, answers with
// scripted statuses, and sends events from a thread of its own like the
// real kit. Results are whatever the test scripts.
class FakeRecognizerKit : public RecognizerKit {
public:
    FakeRecognizerKit() = default;
    ~FakeRecognizerKit() override;

    // Scripting.
    void failOn(const QString& function, int code) { failures_.insert(function, code); }
    void setResult(const asrkit::Result& result);
    // Sends an event as the kit's worker thread would (asynchronously).
    void sendEvent(int event, int reason);
    void sendAudioEvent(int audioEvent);
    // A completed recognition with this result: the instance goes idle, then the event follows.
    void completeWith(const asrkit::Result& result);
    void completeNothing();
    // Whether stop() reports the stop by itself (the real kit does).
    void setReportStops(bool on) { reportStops_ = on; }
    // The audio hooks as the kit would call them.
    void callAudioStart();
    void callAudioStop();
    bool hooksSayStopped();
    void waitForEvents();  // until every sent event has been handed to the callback

    // Inspection.
    QStringList calls() const;
    int count(const QString& function) const;
    QStringList activeROs() const;
    QMap<QString, QByteArray> compiled() const;
    QByteArray overrides() const;
    std::vector<int16_t> audio() const;
    int state() const { return state_.load(); }
    void setState(int state) { state_.store(state); }

    // RecognizerKit
    int newSession(const QByteArray& overrides) override;
    int deleteSession() override;
    int setAudioMode(int mode) override;
    int newInstance() override;
    int deleteInstance() override;
    int setEpdMode(int mode) override;
    int setEpdEndSilenceLength(int ms) override;
    int enableEvent(int event, bool on) override;
    int setCallbackGetEvent(EventCallback callback) override;
    int setAudioHooks(const asrkit::AudioHooks& hooks) override;
    int setAudioGetEvent(AudioEventCallback callback) override;
    int setNumHypos(int count) override;
    int audioStore(const int16_t* samples, size_t count, bool wait) override;
    int recog() override;
    int stop() override;
    int getState(int* state) override;
    int getResult(asrkit::Result* result) override;
    int partialResult(QString* text) override;
    bool findRuleByName(const QString& rule) override;
    int generateRO(const QString& roName, const QString& package, const QByteArray& utf8Grammar,
                   const QString& rule) override;
    int clearROs() override;
    int addRO(const QString& packageAndName) override;
    QString errorMessage(int code) override;
    QString apiLogBuffer() override;

private:
    int record(const QString& function);

    mutable std::mutex lock_;
    QStringList calls_;
    QMap<QString, int> failures_;
    QMap<QString, QByteArray> compiled_;
    QStringList active_;
    QByteArray overrides_;
    std::vector<int16_t> audio_;
    asrkit::Result result_;
    EventCallback eventCallback_;
    AudioEventCallback audioEventCallback_;
    asrkit::AudioHooks hooks_;
    std::atomic<int> state_{asrkit::StateIdle};
    std::atomic<int> pending_{0};
    bool reportStops_ = true;
};

}  // namespace tavrel
