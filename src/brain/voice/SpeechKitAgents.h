#pragma once
#include "brain/voice/ListeningAgent.h"
#include "brain/voice/TalkingAgent.h"
#include "brain/voice/VoicePorts.h"
#include "platform/audio/AudioManager.h"
#include "speech/recognizer/ASREngine.h"
#include "speech/synthesizer/TTSEngine.h"

#include <memory>

namespace tavrel {

// The recogniser wrapper behind the listening engine.
class AsrListeningAgent : public ListeningAgent, public ASREngineDelegate {
public:
    // With no engine given, the wrapper is made with the default kit and microphone.
    explicit AsrListeningAgent(std::unique_ptr<ASREngine> engine = nullptr);
    ~AsrListeningAgent() override;

    static HeardResult toHeard(const RecognitionResult& result);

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

    // ASREngineDelegate
    void recognitionResult(const RecognitionResultPtr& result) override;
    void filterMultiRecognitionResults(const RecognitionResultList& results) override;
    void activationFailed() override;
    void recognitionStopped() override;
    void voiceDetected() override;
    void asrEngineError(const QString& error) override;

    ASREngine* engine() const { return engine_.get(); }

private:
    std::unique_ptr<ASREngine> engine_;
    ListeningAgentListener* listener_ = nullptr;
};

// The synthesiser wrapper behind the speaking engine.
class TtsTalkingAgent : public TalkingAgent, public TTSEngineDelegate {
public:
    // With no engine given, the wrapper is made with the default kit; when
    // that fails the agent stays silent.
    explicit TtsTalkingAgent(std::unique_ptr<TTSEngine> engine = nullptr, bool makeDefault = true);
    ~TtsTalkingAgent() override;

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

    void didFinishConfiguration(bool ok, const QString& errorString) override;
    void readerStateChangedTo(const QVariantMap& details) override;

    TTSEngine* engine() const { return engine_.get(); }

private:
    std::unique_ptr<TTSEngine> engine_;
    TalkingAgentListener* listener_ = nullptr;
};

// The speaker follows the audio session's output: the synthesiser's voice
// and every other sound the application plays go out at the session's
// output volume on the chosen output, from construction on.
class SpeakerOutputFollower : public AudioListener {
public:
    SpeakerOutputFollower();
    ~SpeakerOutputFollower() override;
    SpeakerOutputFollower(const SpeakerOutputFollower&) = delete;
    SpeakerOutputFollower& operator=(const SpeakerOutputFollower&) = delete;

    void audioOutputVolumeChanged(double volume) override;
    void audioOutputChosen(const QByteArray& id) override;
};

// The process-wide audio manager behind the voice controller; while it
// lives, the speaker follows the session's output.
class AudioManagerPort : public VoiceAudioPort {
public:
    AudioManagerPort();
    ~AudioManagerPort() override;

    void configureAudioChannel(int mask) override { AudioManager::configureAudioChannel(mask); }
    int getCurrentRouteType() override { return AudioManager::getCurrentRouteType(); }
    int getCurrentSessionState() override { return AudioManager::getCurrentSessionState(); }
    bool changeOutputRoute(int routeType) override { return AudioManager::changeOutputRoute(routeType); }
    void playSound(const QString& name) override { AudioManager::playSound(name); }
    void addAudioListener(VoiceAudioListener* listener) override;
    void removeAudioListener(VoiceAudioListener* listener) override;

private:
    class Relay;
    std::unique_ptr<Relay> relay_;
    SpeakerOutputFollower output_;
};

}  // namespace tavrel
