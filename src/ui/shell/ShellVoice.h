#pragma once
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/voice/ListeningAgent.h"
#include "brain/voice/TalkingAgent.h"
#include "brain/voice/VoiceWiring.h"

namespace tavrel {

class VoiceInteractionController;

// Whether this machine has a speaker and a microphone Qt Multimedia can open.
struct SoundDevices {
    bool output = false;
    bool input = false;
    static SoundDevices detect();
    // Qt Multimedia's connection to the sound server, made once for the
    // process, before anything else looks at the devices. With no server Qt
    // would print its own "PulseAudioService: pa_context_connect() failed";
    // the program says "no sound device" itself, so that line is left out.
    static void connectToSoundServer();
};

// The synthesiser as the speaking engine sees it, with every sentence also
// written to the transcript. With no inner agent (no speaker) it is the
// whole synthesiser: a sentence is "spoken" at once and the reader reports
// speaking and then idle, so the sentence queue keeps moving.
class TranscriptTalkingAgent : public TalkingAgent, public TalkingAgentListener {
public:
    explicit TranscriptTalkingAgent(std::unique_ptr<TalkingAgent> inner = nullptr);
    ~TranscriptTalkingAgent() override;

    int sentencesRead() const { return sentencesRead_; }

    // TalkingAgent
    void read(const QString& text) override;
    void stop() override;
    int engineState() const override;
    bool setVolume(int volume) override;
    bool setSpeed(int speed) override;
    bool setPitch(int pitch) override;
    int getVolume() override;
    int getSpeed() override;
    bool configPersona(int voice, int language) override;
    void setListener(TalkingAgentListener* listener) override { listener_ = listener; }

    // TalkingAgentListener (from the inner agent)
    void didFinishConfiguration(bool ok, const QString& error) override;
    void readerStateChangedTo(const QVariantMap& details) override;

private:
    void report(int promptId, int state);

    std::unique_ptr<TalkingAgent> inner_;
    TalkingAgentListener* listener_ = nullptr;
    int state_ = 0;
    int promptId_ = 0;
    int generation_ = 0;
    int volume_ = 100, speed_ = 40;
    int sentencesRead_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The typed words' meaning under the grammars the recogniser was given:
// the result as a recognition would carry it, or nothing when no grammar
// produces those words. `grammars` maps recognition-object names to ABNF
// texts; `names` are the ones to try, in order.
using TypedInterpreter = std::function<std::optional<HeardResult>(const QString& text,
                                                                   const QMap<QString, QString>& grammars,
                                                                   const QStringList& names)>;

// The recogniser as the listening engine sees it, plus the keyboard: it keeps
// the grammar texts and the active set it is given, so typed words can be
// read against exactly the grammars a spoken command would be. With no inner
// agent (no microphone) it only serves typing.
class TypedListeningAgent : public ListeningAgent, public ListeningAgentListener {
public:
    explicit TypedListeningAgent(std::unique_ptr<ListeningAgent> inner, TypedInterpreter interpreter);
    ~TypedListeningAgent() override;

    // Hands typed words to the listening engine as a recognition result of
    // an active grammar (confidence 0.99, signal-to-noise 100). The result
    // of any known grammar, active or not, comes back through `interpreted`.
    // False when no active grammar produces the words.
    bool hear(const QString& text, std::optional<HeardResult>* interpreted = nullptr);

    QStringList activeNames() const { return active_; }
    int typedResultsDelivered() const { return delivered_; }
    QStringList grammarNames() const { return grammars_.keys(); }

    // ListeningAgent
    bool buildDynamicSrcGrammar(const QString& grammarText, const QString& name) override;
    bool activateROs(const QStringList& names) override;
    bool isRecognizing() const override;
    void startRecognition() override;
    void stopRecognition() override;
    void initAudioUnitSource() override;
    void disableAudioUnit() override;
    bool disabled() const override;
    void setListener(ListeningAgentListener* listener) override { listener_ = listener; }

    // ListeningAgentListener (from the inner agent); heard words go to the transcript too.
    void recognitionResult(const std::optional<HeardResult>& result) override;
    void filterMultiRecognitionResults(const QList<HeardResult>& results) override;
    void activationFailed() override;
    void recognitionStopped() override;
    void voiceDetected() override;
    void asrEngineError(const QString& error) override;

private:
    std::unique_ptr<ListeningAgent> inner_;
    TypedInterpreter interpreter_;
    ListeningAgentListener* listener_ = nullptr;
    QMap<QString, QString> grammars_;
    QStringList active_;
    bool recognizing_ = false;
    bool disabled_ = false;
    int delivered_ = 0;
};

// The coordinator's port, counting the commands that reach it (so the shell
// can tell whether typed words led anywhere).
class CountingBrainPort : public TavrelBrainPort {
public:
    using TavrelBrainPort::TavrelBrainPort;
    void respondToVoiceCommand(const QString& cmd, const QString& cmdSentence, int index, int subType,
                               float confidence, float snr) override;
    int commandsSent() const { return commandsSent_; }

private:
    int commandsSent_ = 0;
};

// The shell's voice: the real controller over the speaker and microphone
// when they exist, over the transcript and the keyboard otherwise.
class ShellVoice {
public:
    static ShellVoice& shared();

    // For BrainServices::makeVoiceInteractionController.
    std::unique_ptr<VoiceInteractionControllerInterface> makeController(SoundDevices devices);

    // Typed words, as if heard. False when they are no command the
    // assistant knows (nothing was sent). Typed while the assistant says
    // something it may not be interrupted in (the microphone is off), they
    // wait until it has finished: true, and the console says so; so do
    // words typed while a modal box is up. Nothing is taken before someone
    // has signed in.
    bool submitTyped(const QString& text);

    // True while words typed now would wait (see submitTyped).
    bool holdsTypedWords() const { return mustWait() || !waiting_.isEmpty(); }

    void setInterpreter(TypedInterpreter interpreter) { interpreter_ = std::move(interpreter); }
    TypedListeningAgent* listeningAgent() const { return listening_; }
    TranscriptTalkingAgent* talkingAgent() const { return talking_; }
    CountingBrainPort* brainPort() const { return brain_; }
    void forget();  // the controller went away

private:
    bool deliver(const QString& text);  // the controller is there
    bool busy() const;
    bool boxUp() const;  // a modal box (a prompt) waits for its answer
    bool mustWait() const { return busy() || boxUp(); }  // typed words are not taken now
    void deliverWaiting();

    TypedInterpreter interpreter_;
    TypedListeningAgent* listening_ = nullptr;
    TranscriptTalkingAgent* talking_ = nullptr;
    CountingBrainPort* brain_ = nullptr;
    VoiceInteractionController* controller_ = nullptr;
    QStringList waiting_;     // typed over an uninterruptible sentence, in order
    QObject waitingContext_;  // owns the timer that looks again
};

}  // namespace tavrel
