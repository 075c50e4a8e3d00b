#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tavrel {

// The recogniser kit: a session with one recognition instance that takes
// pushed 16 kHz mono 16-bit audio, compiles ABNF grammars into recognition
// objects ("package/name"), recognises over the active ones and reports
// events on its own worker thread. Every call answers a status: 0 is
// success, anything else an error code whose text errorMessage() gives.
namespace asrkit {

enum Status : int {
    Ok = 0,
    ErrNoSession = 1,
    ErrNoInstance = 2,
    ErrBadArgument = 3,
    ErrGrammarSyntax = 4,
    ErrGrammarCompile = 5,
    ErrUnknownObject = 6,
    ErrBusy = 7,
    ErrEngine = 8,
    ErrNoResult = 9,
};

// Instance state word: the recognition state sits in the bits of 0xfff0.
enum State : int { StateIdle = 0, StateRecognizing = 16 };

// Event types of the event callback.
enum Event : int {
    EventVoiceStarted = 16,
    EventVoiceGone = 32,
    EventPromptShouldStop = 64,
    EventUnrecognisedWords = 128,
    EventBackgroundNoise = 256,
    EventSignalError = 512,
    EventModeSwitched = 1024,
    EventCompleted = 2048,
    EventPartialResult = 0x20000000,
};

// Reasons carried with EventCompleted.
enum Reason : int {
    ReasonResult = 0,
    ReasonNothingDetected = 1,
    ReasonStopped = 2,
    ReasonTooSoon = -124,
    ReasonTimeout = -125,
};

// Audio-source events of the audio event callback.
enum AudioEvent : int { AudioStopped = 1, AudioWaitingSamples = 2, AudioRunning = 4, AudioWaitingStopped = 8 };

// Rejection advice of a result: 5 means several hypotheses compete.
enum Advice : int { AdviceAccept = 0, AdviceUncertain = 3, AdviceReject = 4, AdviceCompeting = 5 };

// One node of a hypothesis' semantic tree. Kind 1 carries a text value.
struct SemanticElement {
    int kind = 0;
    QString name;
    QString value;
    QList<SemanticElement> sons;
};

struct Hypothesis {
    float confidence = 0.0f;    // 0..1, calibrated
    int acousticScore = 0;      // log score of the words, larger is better
    QString text;               // the words
    QString roNameAndRule;      // "package/grammar" of the grammar that matched
    int numberOfWords = 0;
    QList<SemanticElement> interpretations;  // root elements, one per interpretation
};

struct Result {
    double cpuTimeMs = 0;   // processor time the decoding of the utterance took
    double wallTimeMs = 0;  // from the end-of-speech decision to the result
    int speechStartMs = 0, speechEndMs = 0;
    // When live recognition judged the speech over (the end silence complete),
    // before decoding; unset for recordings. Lets callers time what follows.
    std::chrono::steady_clock::time_point speechEndDecidedAt{};
    // Audio that had already arrived, unheard, when the end was decided (ms
    // of audio): the decision came that much after the audio that made it.
    double decisionBacklogMs = 0;
    float signalToNoiseRatio = 0;
    QString roNameAndRule;
    int rejectionAdvice = AdviceAccept;
    QList<Hypothesis> hypotheses;  // best first
};

// The hooks the kit calls (on its own threads) to start and stop taking audio.
struct AudioHooks {
    std::function<int()> open, close, start, stop;
    std::function<bool()> isStopped;
};

}  // namespace asrkit

class RecognizerKit {
public:
    using EventCallback = std::function<void(int event, int reason)>;
    using AudioEventCallback = std::function<void(int audioEvent)>;

    virtual ~RecognizerKit() = default;

    // Session: the override text names the temporary folder, language and options.
    virtual int newSession(const QByteArray& overrides) = 0;
    virtual int deleteSession() = 0;
    virtual int setAudioMode(int mode) = 0;  // 4: 16-bit linear samples
    virtual int newInstance() = 0;
    virtual int deleteInstance() = 0;

    virtual int setEpdMode(int mode) = 0;
    virtual int setEpdEndSilenceLength(int ms) = 0;
    virtual int enableEvent(int event, bool on) = 0;
    virtual int setCallbackGetEvent(EventCallback callback) = 0;
    virtual int setAudioHooks(const asrkit::AudioHooks& hooks) = 0;
    virtual int setAudioGetEvent(AudioEventCallback callback) = 0;
    virtual int setNumHypos(int count) = 0;

    // Pushes samples (any thread). With wait false the call never blocks.
    virtual int audioStore(const int16_t* samples, size_t count, bool wait) = 0;

    virtual int recog() = 0;  // asynchronous: events follow
    virtual int stop() = 0;   // a completed event with ReasonStopped follows
    virtual int getState(int* state) = 0;

    // The result of the last completed recognition.
    virtual int getResult(asrkit::Result* result) = 0;
    virtual int partialResult(QString* text) = 0;

    // Grammar compilation and the active set.
    virtual bool findRuleByName(const QString& rule) = 0;
    virtual int generateRO(const QString& roName, const QString& package, const QByteArray& utf8Grammar,
                           const QString& rule) = 0;
    virtual int clearROs() = 0;
    virtual int addRO(const QString& packageAndName) = 0;
    // A hint: the set that is likely activated next, so that a kit can make
    // it ready while it listens. Kits without such work do nothing.
    virtual int prepareROs(const QStringList& packageAndNames) {
        (void)packageAndNames;
        return 0;
    }

    virtual QString errorMessage(int code) = 0;
    virtual QString apiLogBuffer() = 0;  // the kit's recent log lines for this instance
};

// The kit the recogniser wrapper uses when none is given: the PocketSphinx
// kit by default; tests install a fake.
using RecognizerKitFactory = std::function<std::shared_ptr<RecognizerKit>()>;
void setRecognizerKitFactory(RecognizerKitFactory factory);
std::shared_ptr<RecognizerKit> makeRecognizerKit();

}  // namespace tavrel
