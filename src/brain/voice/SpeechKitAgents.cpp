/*
 * Adapts the speech engines and the process-wide audio manager to the interfaces of the voice
 * code. Calls go down to the wrapped engine, and its news comes back through the delegate methods
 * to one listener, or is dropped when none is set. The recogniser calls need an engine, while the
 * synthesiser wrapper also works without one. Audio session events take two paths: a Relay passes
 * interruptions and route changes to the voice listener, and SpeakerOutputFollower applies volume
 * and device changes to the output.
 */
#include "brain/voice/SpeechKitAgents.h"

#include "speech/audio/AudioOutputSink.h"

namespace tavrel {

// ---- recogniser ----

AsrListeningAgent::AsrListeningAgent(std::unique_ptr<ASREngine> engine) : engine_(std::move(engine)) {
    // A default engine gets its delegate on creation; one passed in is redirected here, replacing
    // the delegate it had.
    if (!engine_)
        engine_ = ASREngine::initWithDelegate(this);
    else
        engine_->setDelegate(this);
}

AsrListeningAgent::~AsrListeningAgent() {
    // The engine outlives this body as a member, so it is detached first and cannot call a wrapper
    // that is being destroyed.
    if (engine_) engine_->setDelegate(nullptr);
}

// Copies the result into the voice code's own type, so listeners do not depend on the recogniser's
// classes. The semantic values are carried over key by key.
HeardResult AsrListeningAgent::toHeard(const RecognitionResult& result) {
    HeardResult heard;
    heard.result = result.result;
    for (auto it = result.semanticValue.constBegin(); it != result.semanticValue.constEnd(); ++it)
        heard.semanticValue.insert(it.key(), it.value());
    heard.confidence = result.confidence;
    heard.singnalToNoiseRatio = result.singnalToNoiseRatio;
    heard.roName = result.roName;
    return heard;
}

bool AsrListeningAgent::buildDynamicSrcGrammar(const QString& grammarText, const QString& name) {
    return engine_->buildDynamicSrcGrammar(grammarText, name);
}
bool AsrListeningAgent::activateROs(const QStringList& names) { return engine_->activateROs(names); }
bool AsrListeningAgent::isRecognizing() const { return engine_->isRecognizing(); }
void AsrListeningAgent::startRecognition() { engine_->startRecognition(); }
void AsrListeningAgent::stopRecognition() { engine_->stopRecognition(); }
void AsrListeningAgent::initAudioUnitSource() { engine_->initAudioUnitSource(); }
void AsrListeningAgent::disableAudioUnit() { engine_->disableAudioUnit(); }
bool AsrListeningAgent::disabled() const { return engine_->disabled(); }

void AsrListeningAgent::recognitionResult(const RecognitionResultPtr& result) {
    if (!listener_) return;
    // A null result is still reported, as an empty optional, so the listener learns that
    // recognition ended up with nothing.
    listener_->recognitionResult(result ? std::optional<HeardResult>(toHeard(*result)) : std::nullopt);
}

void AsrListeningAgent::filterMultiRecognitionResults(const RecognitionResultList& results) {
    if (!listener_) return;
    QList<HeardResult> heard;
    for (const RecognitionResultPtr& r : results)
        if (r) heard.append(toHeard(*r));
    listener_->filterMultiRecognitionResults(heard);
}

void AsrListeningAgent::activationFailed() {
    if (listener_) listener_->activationFailed();
}
void AsrListeningAgent::recognitionStopped() {
    if (listener_) listener_->recognitionStopped();
}
void AsrListeningAgent::voiceDetected() {
    if (listener_) listener_->voiceDetected();
}
void AsrListeningAgent::asrEngineError(const QString& error) {
    if (listener_) listener_->asrEngineError(error);
}

// ---- synthesiser ----

TtsTalkingAgent::TtsTalkingAgent(std::unique_ptr<TTSEngine> engine, bool makeDefault) : engine_(std::move(engine)) {
    // With makeDefault false and no engine, the agent stays silent on purpose: reads do nothing,
    // setters return false and getters return -1.
    if (!engine_ && makeDefault) engine_ = TTSEngine::init(this);
    if (engine_) engine_->setDelegate(this);
}

TtsTalkingAgent::~TtsTalkingAgent() {
    // Same order as in the recogniser wrapper: detach first, then let the member be destroyed.
    if (engine_) engine_->setDelegate(nullptr);
}

void TtsTalkingAgent::read(const QString& text) {
    if (engine_) engine_->read(text);
}
void TtsTalkingAgent::stop() {
    if (engine_) engine_->stop();
}
// Without an engine the state is idle, so the speaking engine does not take a silent agent for one
// that is talking.
int TtsTalkingAgent::engineState() const { return engine_ ? engine_->engineState() : ReaderStateIdle; }
bool TtsTalkingAgent::setVolume(int volume) { return engine_ && engine_->setVolume(volume); }
bool TtsTalkingAgent::setSpeed(int speed) { return engine_ && engine_->setSpeed(speed); }
bool TtsTalkingAgent::setPitch(int pitch) { return engine_ && engine_->setPitch(pitch); }
int TtsTalkingAgent::getVolume() { return engine_ ? engine_->getVolume() : -1; }
int TtsTalkingAgent::getSpeed() { return engine_ ? engine_->getSpeed() : -1; }
bool TtsTalkingAgent::configPersona(int voice, int language) {
    return engine_ && engine_->configPersona(voice, language);
}

void TtsTalkingAgent::didFinishConfiguration(bool ok, const QString& errorString) {
    if (listener_) listener_->didFinishConfiguration(ok, errorString);
}
// Passed on directly in the thread that brings the news; nothing is queued here, so the listener
// must cope with the synthesiser's thread.
void TtsTalkingAgent::readerStateChangedTo(const QVariantMap& details) {
    if (listener_) listener_->readerStateChangedTo(details);
}

// ---- audio session ----

class AudioManagerPort::Relay : public AudioListener {
public:
    explicit Relay(VoiceAudioListener* target) : target(target) {}
    void audioSourceInterruptionEnded() override { target->audioSourceInterruptionEnded(); }
    void audioSourceInterruptionStarted() override { target->audioSourceInterruptionStarted(); }
    void audioSourceChangedToInternal() override { target->audioSourceChangedToInternal(); }
    void audioSourceChangedToHeadset() override { target->audioSourceChangedToHeadset(); }
    void audioSourceChangedToSpeaker() override { target->audioSourceChangedToSpeaker(); }
    void audioSourceChangedToBluetooth() override { target->audioSourceChangedToBluetooth(); }
    void audioSourceBecomeInputAndOutput() override { target->audioSourceBecomeInputAndOutput(); }
    void audioSourceLoseInput() override { target->audioSourceLoseInput(); }
    VoiceAudioListener* target;
};

// Relay is complete only in this file, so the constructor and destructor are defined here, where
// unique_ptr can delete it.
AudioManagerPort::AudioManagerPort() = default;

AudioManagerPort::~AudioManagerPort() {
    if (relay_) AudioManager::removeAudioListener(relay_.get());
}

void AudioManagerPort::addAudioListener(VoiceAudioListener* listener) {
    // One listener is served at a time. The old relay is unregistered before the assignment below
    // destroys it, or the manager would keep a dangling pointer.
    if (relay_) AudioManager::removeAudioListener(relay_.get());
    relay_ = std::make_unique<Relay>(listener);
    AudioManager::addAudioListener(relay_.get());
}

void AudioManagerPort::removeAudioListener(VoiceAudioListener* listener) {
    // A listener that has already been replaced is ignored, so its late removal does not cut off
    // its successor.
    if (!relay_ || relay_->target != listener) return;
    AudioManager::removeAudioListener(relay_.get());
    relay_.reset();
}

// ---- the speaker's output ----

SpeakerOutputFollower::SpeakerOutputFollower() {
    AudioManager::addAudioListener(this);
    // Later changes arrive as callbacks, but the present volume and device must be fetched once,
    // or the output would keep its own values until the next change.
    setOutputVolume(AudioManager::outputVolume());
    setOutputDevice(AudioManager::chosenOutput());
}

SpeakerOutputFollower::~SpeakerOutputFollower() { AudioManager::removeAudioListener(this); }

void SpeakerOutputFollower::audioOutputVolumeChanged(double volume) { setOutputVolume(volume); }

void SpeakerOutputFollower::audioOutputChosen(const QByteArray& id) { setOutputDevice(id); }

}  // namespace tavrel
