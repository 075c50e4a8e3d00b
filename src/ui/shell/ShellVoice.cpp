#include "ui/shell/ShellVoice.h"

#include <QAudioDevice>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QTimer>

#include "brain/core/TavrelBrain.h"
#include "brain/language/SentenceGenerator.h"
#include "brain/phone/PhoneCallWiring.h"
#include "brain/voice/SpeechKitAgents.h"
#include "brain/voice/VoiceInteractionController.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "ui/shell/Transcript.h"
#include "ui/shell/TypedCommands.h"

namespace tavrel {

namespace {

const QString kPromptIdKey = QStringLiteral("READER_STATE_DETAIL_PROMPTID");
const QString kNewStateKey = QStringLiteral("READER_STATE_DETAIL_NEW_STATE");

// A typed command is as sure as a command gets.
constexpr float kTypedConfidence = 0.99f;
constexpr float kTypedSNR = 100.0f;
// How often words typed over an uninterruptible sentence look whether it
// has ended.
constexpr int kWaitingPollMs = 100;

// What the conversation shows: the words alone. A sentence that is only
// the synthesiser's markup (a pause) shows nothing.
QString plain(const QString& text) { return SentenceGenerator::getPlainText(text); }

}  // namespace

namespace {
QtMessageHandler besideTheConnection = nullptr;
void withoutConnectionFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("PulseAudioService: pa_context_connect() failed"))) return;
    if (besideTheConnection) besideTheConnection(type, context, message);
}
}  // namespace

void SoundDevices::connectToSoundServer() {
    static bool connected = false;
    if (connected) return;
    connected = true;
    // Qt connects on the first look at the devices, on this thread, and does
    // not try again; the handler is in front for that call only.
    besideTheConnection = qInstallMessageHandler(withoutConnectionFailure);
    (void)QMediaDevices::audioOutputs();
    qInstallMessageHandler(besideTheConnection);
    besideTheConnection = nullptr;
}

SoundDevices SoundDevices::detect() {
    connectToSoundServer();
    SoundDevices d;
    d.output = !QMediaDevices::audioOutputs().isEmpty();
    d.input = !QMediaDevices::audioInputs().isEmpty();
    return d;
}

// ---------------------------------------------------------------- speaking

TranscriptTalkingAgent::TranscriptTalkingAgent(std::unique_ptr<TalkingAgent> inner) : inner_(std::move(inner)) {
    if (inner_) inner_->setListener(this);
}

TranscriptTalkingAgent::~TranscriptTalkingAgent() {
    *alive_ = false;
    if (inner_) inner_->setListener(nullptr);
}

void TranscriptTalkingAgent::read(const QString& text) {
    ++sentencesRead_;
    Transcript::shared().add(Transcript::Speaker::Assistant, plain(text));
    if (inner_) {
        inner_->read(text);
        return;
    }
    // Spoken at once: speaking, then idle, each reported from the main loop
    // as the synthesiser's thread would.
    const int id = ++promptId_;
    const int generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    state_ = 1;
    runOnMainThread([this, id, generation, alive] {
        if (alive.expired() || generation != generation_) return;
        report(id, 1);
        if (alive.expired() || generation != generation_) return;
        state_ = 0;
        report(id, 0);
    });
}

void TranscriptTalkingAgent::report(int promptId, int state) {
    if (listener_) listener_->readerStateChangedTo({{kPromptIdKey, promptId}, {kNewStateKey, state}});
}

void TranscriptTalkingAgent::stop() {
    if (inner_) {
        inner_->stop();
        return;
    }
    ++generation_;
    state_ = 0;
}

int TranscriptTalkingAgent::engineState() const { return inner_ ? inner_->engineState() : state_; }

bool TranscriptTalkingAgent::setVolume(int volume) {
    if (inner_) return inner_->setVolume(volume);
    volume_ = volume;
    return true;
}

bool TranscriptTalkingAgent::setSpeed(int speed) {
    if (inner_) return inner_->setSpeed(speed);
    speed_ = speed;
    return true;
}

bool TranscriptTalkingAgent::setPitch(int pitch) { return inner_ ? inner_->setPitch(pitch) : true; }
int TranscriptTalkingAgent::getVolume() { return inner_ ? inner_->getVolume() : volume_; }
int TranscriptTalkingAgent::getSpeed() { return inner_ ? inner_->getSpeed() : speed_; }
bool TranscriptTalkingAgent::configPersona(int voice, int language) {
    return inner_ ? inner_->configPersona(voice, language) : true;
}

void TranscriptTalkingAgent::didFinishConfiguration(bool ok, const QString& error) {
    if (listener_) listener_->didFinishConfiguration(ok, error);
}

void TranscriptTalkingAgent::readerStateChangedTo(const QVariantMap& details) {
    if (listener_) listener_->readerStateChangedTo(details);
}

// ---------------------------------------------------------------- listening

TypedListeningAgent::TypedListeningAgent(std::unique_ptr<ListeningAgent> inner, TypedInterpreter interpreter)
    : inner_(std::move(inner)), interpreter_(std::move(interpreter)) {
    if (inner_) inner_->setListener(this);
}

TypedListeningAgent::~TypedListeningAgent() {
    if (inner_) inner_->setListener(nullptr);
}

bool TypedListeningAgent::hear(const QString& text, std::optional<HeardResult>* interpreted) {
    if (interpreted) interpreted->reset();
    if (!interpreter_) return false;
    std::optional<HeardResult> result = interpreter_(text, grammars_, active_);
    if (!result) {
        // Not for the current mode; what it would have meant in any grammar.
        if (interpreted) *interpreted = interpreter_(text, grammars_, grammars_.keys());
        return false;
    }
    result->confidence = kTypedConfidence;
    result->singnalToNoiseRatio = kTypedSNR;
    result->typed = true;
    if (interpreted) *interpreted = result;
    ++delivered_;
    if (listener_) listener_->recognitionResult(result);
    return true;
}

bool TypedListeningAgent::buildDynamicSrcGrammar(const QString& grammarText, const QString& name) {
    grammars_.insert(name, grammarText);
    return inner_ ? inner_->buildDynamicSrcGrammar(grammarText, name) : true;
}

bool TypedListeningAgent::activateROs(const QStringList& names) {
    active_ = names;
    if (inner_) return inner_->activateROs(names);
    recognizing_ = true;
    return true;
}

bool TypedListeningAgent::isRecognizing() const { return inner_ ? inner_->isRecognizing() : recognizing_; }

void TypedListeningAgent::startRecognition() {
    if (inner_) inner_->startRecognition();
    recognizing_ = true;
}

void TypedListeningAgent::stopRecognition() {
    if (inner_) inner_->stopRecognition();
    recognizing_ = false;
}

void TypedListeningAgent::initAudioUnitSource() {
    if (inner_) inner_->initAudioUnitSource();
    disabled_ = false;
}

void TypedListeningAgent::disableAudioUnit() {
    if (inner_) inner_->disableAudioUnit();
    disabled_ = true;
}

bool TypedListeningAgent::disabled() const { return inner_ ? inner_->disabled() : disabled_; }

void TypedListeningAgent::recognitionResult(const std::optional<HeardResult>& result) {
    if (result && !result->result.isEmpty()) Transcript::shared().add(Transcript::Speaker::User, result->result);
    if (listener_) listener_->recognitionResult(result);
}

void TypedListeningAgent::filterMultiRecognitionResults(const QList<HeardResult>& results) {
    if (!results.isEmpty())
        Transcript::shared().add(Transcript::Speaker::Note, QStringLiteral("heard \"%1\"?").arg(results.first().result));
    if (listener_) listener_->filterMultiRecognitionResults(results);
}

void TypedListeningAgent::activationFailed() {
    if (listener_) listener_->activationFailed();
}
void TypedListeningAgent::recognitionStopped() {
    if (listener_) listener_->recognitionStopped();
}
void TypedListeningAgent::voiceDetected() {
    if (listener_) listener_->voiceDetected();
}
void TypedListeningAgent::asrEngineError(const QString& error) {
    if (listener_) listener_->asrEngineError(error);
}

// ---------------------------------------------------------------- the controller

void CountingBrainPort::respondToVoiceCommand(const QString& cmd, const QString& cmdSentence, int index, int subType,
                                              float confidence, float snr) {
    ++commandsSent_;
    TavrelBrainPort::respondToVoiceCommand(cmd, cmdSentence, index, subType, confidence, snr);
}

namespace {

// The ports must exist before the controller's set-up uses them.
struct ShellVoicePorts {
    std::unique_ptr<CountingBrainPort> brain;
    std::unique_ptr<VoiceAudioPort> audio;
};

class ShellVoiceController : private ShellVoicePorts, public VoiceInteractionController {
public:
    ShellVoiceController(ShellVoicePorts ports, std::unique_ptr<TalkingAgent> talking,
                         std::unique_ptr<ListeningAgent> listening)
        : ShellVoicePorts(std::move(ports)),
          VoiceInteractionController(ShellVoicePorts::brain.get(), ShellVoicePorts::audio.get(), std::move(talking),
                                     std::move(listening)) {}
    ~ShellVoiceController() override { ShellVoice::shared().forget(); }
};

}  // namespace

ShellVoice& ShellVoice::shared() {
    static ShellVoice voice;
    return voice;
}

void ShellVoice::forget() {
    listening_ = nullptr;
    talking_ = nullptr;
    brain_ = nullptr;
    controller_ = nullptr;
    waiting_.clear();  // typed for a session that is over
}

std::unique_ptr<VoiceInteractionControllerInterface> ShellVoice::makeController(SoundDevices devices) {
    if (!interpreter_) interpreter_ = interpretTypedWords;
    auto talking = std::make_unique<TranscriptTalkingAgent>(
        devices.output ? std::make_unique<TtsTalkingAgent>() : std::unique_ptr<TtsTalkingAgent>());
    auto listening = std::make_unique<TypedListeningAgent>(
        devices.input ? std::make_unique<AsrListeningAgent>() : std::unique_ptr<AsrListeningAgent>(),
        [this](const QString& text, const QMap<QString, QString>& grammars, const QStringList& names) {
            return interpreter_ ? interpreter_(text, grammars, names) : std::nullopt;
        });
    talking_ = talking.get();
    listening_ = listening.get();
    ShellVoicePorts ports{std::make_unique<CountingBrainPort>(contactNamesForGrammar), std::make_unique<AudioManagerPort>()};
    brain_ = ports.brain.get();
    auto controller = std::make_unique<ShellVoiceController>(std::move(ports), std::move(talking), std::move(listening));
    controller_ = controller.get();
    return controller;
}

bool ShellVoice::submitTyped(const QString& typed) {
    const QString text = typed.simplified();
    if (text.isEmpty()) return false;
    Transcript::shared().add(Transcript::Speaker::User, text);
    if (!listening_ || !brain_ || !talking_) {
        Transcript::shared().add(Transcript::Speaker::Note, QStringLiteral("the assistant is not listening yet"));
        return false;
    }
    // The sign-in screen holds the microphone off until someone signs in;
    // typed words would otherwise act on the skills' screens hidden behind it.
    if (!TavrelBrain::isUserLoggedIn()) {
        Transcript::shared().add(Transcript::Speaker::Note,
                                 QStringLiteral("sign in first: the assistant listens once you are signed in"));
        return false;
    }
    // The microphone is off while such a sentence is read, and the answer
    // to anything taken now would be turned away unsaid: the words wait.
    // So they do while a box the user must answer first is up (the question
    // box, Send Feedback): taken now, they would act on the screens behind
    // it and leave it hanging there.
    if (holdsTypedWords()) {
        if (waiting_.isEmpty())
            Transcript::shared().add(Transcript::Speaker::Note,
                                     busy() ? QStringLiteral("heard once the assistant has finished speaking")
                                            : QStringLiteral("heard once the box on the screen is answered"));
        waiting_.append(text);
        if (waiting_.size() == 1) QTimer::singleShot(kWaitingPollMs, &waitingContext_, [this] { deliverWaiting(); });
        return true;
    }
    return deliver(text);
}

bool ShellVoice::busy() const { return controller_ && controller_->isNonIntrruptActive(); }

bool ShellVoice::boxUp() const { return QGuiApplication::modalWindow() != nullptr; }

void ShellVoice::deliverWaiting() {
    if (waiting_.isEmpty()) return;
    // One at a time: the answer to one may be another such sentence.
    if (!mustWait()) deliver(waiting_.takeFirst());
    if (!waiting_.isEmpty()) QTimer::singleShot(kWaitingPollMs, &waitingContext_, [this] { deliverWaiting(); });
}

bool ShellVoice::deliver(const QString& text) {
    const int commandsBefore = brain_->commandsSent();
    const int readBefore = talking_->sentencesRead();
    std::optional<HeardResult> meaning;
    // The same road as a recognised utterance.
    if (listening_->hear(text, &meaning) &&
        (brain_->commandsSent() != commandsBefore || talking_->sentencesRead() != readBefore))
        return true;
    // Not for the current listening mode (or not listened to at all): a
    // system command still reaches the coordinator as the voice controller
    // would have sent it.
    if (meaning && meaning->semantic("baseType") == QLatin1String("system")) {
        bool ok = false;
        const int index = meaning->semantic("type").toInt(&ok);
        if (ok) {
            brain_->respondToVoiceCommand(meaning->semantic("value"), text, index, 0, kTypedConfidence, kTypedSNR);
            return true;
        }
    }
    // After a quiet spell (or over a long reading) only its name is heard,
    // which a voice user sees on the microphone button; say so here.
    const bool nameOnly = controller_ && controller_->listeningEngine()->hearsOnlyTheName();
    QString note = QStringLiteral("no command like \"%1\"").arg(text);
    if (meaning && nameOnly)
        note = QStringLiteral("only its name is heard just now: say \"Tavrel\" first, then \"%1\"").arg(text);
    else if (meaning)
        note = QStringLiteral("\"%1\" means nothing here just now").arg(text);
    Transcript::shared().add(Transcript::Speaker::Note, note);
    return false;
}

}  // namespace tavrel
