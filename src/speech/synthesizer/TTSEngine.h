#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "speech/synthesizer/SynthesizerKit.h"

namespace tavrel {

enum ReaderState : int {
    ReaderStateIdle = 0,
    ReaderStateSpeaking = 1,
    ReaderStateStopped = 2,
    ReaderStatePaused = 3,
    ReaderStateResumed = 4,
};

// Keys of the reader-state dictionary.
inline const char* const READER_STATE_DETAIL_NEW_STATE = "READER_STATE_DETAIL_NEW_STATE";
inline const char* const READER_STATE_DETAIL_PROMPTID = "READER_STATE_DETAIL_PROMPTID";

// What the synthesiser wrapper tells its owner (the speaking engine), always
// on the main thread.
class TTSEngineDelegate {
public:
    virtual ~TTSEngineDelegate() = default;
    virtual void didFinishConfiguration(bool ok, const QString& errorString) = 0;
    virtual void readerStateChangedTo(const QVariantMap& details) = 0;
};

enum ttsCommand : int { ttsCommandRead = 1, ttsCommandStop = 2 };

// One queued command for the reader.
class ReaderCmd {
public:
    ReaderCmd(int command, const QByteArray* text, int value, quint64* promptIdHolder)
        : command_(command), argument_(text ? *text : QByteArray()), value_(value), holder_(promptIdHolder) {}
    int getCommand() const { return command_; }
    const QByteArray& getArgumant() const { return argument_; }
    quint64* getPromptIdHolder() const { return holder_; }
    int value() const { return value_; }

private:
    int command_;
    QByteArray argument_;
    int value_;
    quint64* holder_;
};

// The synthesiser wrapper: one kit session and reader; read and stop
// requests wait in a queue that a 0.2 s tick hands to the reader one at a
// time, only when it is ready (a read that finds the queue empty and the
// reader ready goes at once, as that tick's command); the kit's events become the engine state and
// reach the delegate on the main thread. Operations are virtual so that the
// speaking engine's tests can use a scripted engine; a scripted kit
// (FakeSynthesizerKit) exercises this one.
class TTSEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 200;
    static constexpr int kReadyAfterMs = 1000;
    inline static const QString kNoErrorText = QStringLiteral("Everything is ok: no error");
    inline static const QString kNoSessionText = QStringLiteral("the session doesn't exist");

    // nullptr when the set-up fails. kit defaults to makeSynthesizerKit().
    static std::unique_ptr<TTSEngine> init(TTSEngineDelegate* delegate, std::shared_ptr<SynthesizerKit> kit = nullptr);
    ~TTSEngine() override;

    virtual void read(const QString& text) { read(text, nullptr); }
    virtual void read(const QString& text, quint64* promptHolder);
    virtual void stop();
    virtual void stopReader();
    virtual int engineState() const { return engineState_.load(); }
    virtual bool setVolume(int value);
    virtual bool setSpeed(int value);
    virtual bool setPitch(int value);
    virtual int getVolume();
    virtual int getSpeed();
    virtual bool configPersona(int voice, int language);

    static QString AvailableVoices(int number);
    static QString AvailableLanguage(int number);

    TTSEngineDelegate* delegate() const { return delegate_; }
    void setDelegate(TTSEngineDelegate* delegate) { delegate_ = delegate; }
    bool hasSession() const { return hasSession_; }
    SynthesizerKit* kit() const { return kit_.get(); }

    // The queue tick; public so tests can drive it without the timer.
    void processQueue();
    void setQueueTimerEnabled(bool on);
    int queuedCommands() const { return int(commandQueue_.size()); }
    bool readerReady() const { return readerReady_.load(); }
    int openPrompts() const {  // handed to the kit, their end not yet heard of
        std::lock_guard<std::mutex> g(promptsLock_);
        return int(openPrompts_.size());
    }

protected:
    struct NoSetup {};
    TTSEngine(TTSEngineDelegate* delegate, NoSetup);

private:
    TTSEngine(TTSEngineDelegate* delegate, std::shared_ptr<SynthesizerKit> kit);
    bool initReader();
    void queueReadWithText(const QByteArray& text, quint64* holder);
    void queueStop();
    void stopDirect();
    void handOver(const ReaderCmd& cmd);
    void handleEvent(const ttskit::Event& event);
    // readsAskedAtEnd: for an end, the reads asked for when the kit's
    // thread heard it (see readsAsked_).
    void notifyChangeOfEngineStateWithPromptId(quint64 promptId, int state, quint64 readsAskedAtEnd = 0);
    void tellConfiguration(int status);
    void clearReaders();
    void markOpenPromptsStopped();
    bool takeEndOfPrompt(quint64 promptId);

    TTSEngineDelegate* delegate_ = nullptr;
    std::shared_ptr<SynthesizerKit> kit_;
    bool hasSession_ = false;
    QTimer comQueueTimer_;
    std::deque<std::unique_ptr<ReaderCmd>> commandQueue_;
    // Written on the kit's threads, read and cleared on the main thread.
    std::atomic<int> engineState_{ReaderStateIdle};
    std::atomic<bool> readerReady_{true};
    // The prompts handed to the kit whose end has not come yet, each with
    // whether a stop was asked while it was open: a stop belongs to the
    // prompts it found, never to one read after it, and a kit stop ends every
    // one it holds. Written on the main thread, ended on the kit's threads.
    mutable std::mutex promptsLock_;
    std::map<quint64, bool> openPrompts_;
    bool handingRead_ = false;       // a read is with the kit and its id not yet known
    std::set<quint64> endedEarly_;   // ... and ends heard of meanwhile
    int invalidityPeriod_ = 0;
    bool handedSinceTick_ = false;  // a command went to the kit since the last tick
    bool handedAtOnce_ = false;     // ... by read() itself, not by the tick
    // Reads asked for so far (main thread). An end heard on the kit's thread
    // before a later read was asked is no longer the end of what is being
    // read once that read is asked: it is told as stopped, so that it does
    // not end the next prompt, which the kit may not have started yet.
    std::atomic<quint64> readsAsked_{0};
    std::shared_ptr<std::atomic<bool>> alive_;
    // Held while the kit's thread handles an event, so the engine is not torn
    // down under it (recursive: a kit may call back on the thread that stops it).
    std::shared_ptr<std::recursive_mutex> eventsLock_ = std::make_shared<std::recursive_mutex>();
};

}  // namespace tavrel
