#pragma once
#include "brain/voice/ListeningEngine.h"
#include "brain/voice/ResultAnalyzer.h"
#include "brain/voice/SpeechEngine.h"
#include "brain/voice/ViewCommandActionContainer.h"
#include "brain/core/ViewReadableContainer.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/core/VoiceTypes.h"
#include "brain/voice/VoicePorts.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace tavrel {

struct VoiceControllerOptions {
    ListeningEngineOptions listening;
    bool startHeartbeat = true;  // tests beat by hand
    // One-shot delays; the main run loop when unset.
    std::function<void(int delayMs, std::function<void()> work)> schedule;
};

// The active view's readable material, by sentence.
using VoiceReadableContainer = ViewReadableContainerT<SpokenSentencePtr>;

// The one voice controller: whether the assistant may speak and whether, and
// for what, it listens; the listen/speak cycle with its heartbeat; sentence
// requests under rules of interruption, priority and the advertisement gate;
// screen reading; the screen's command sets turned into the "dynamic"
// grammar; and recognition results turned into voice commands for the
// coordinator, or handled here when they are voice-control commands.
class VoiceInteractionController : public ListeningEngineDelegate,
                                   public SpeechEngineDelegate,
                                   public ResultAnalyzerDelegate,
                                   public TalkingObjectProtocol,
                                   public VoiceAudioListener,
                                   public VoiceInteractionControllerInterface {
public:
    using Options = VoiceControllerOptions;

    // The ports are not owned and must outlive the controller. Either agent
    // may be null (that engine then does nothing).
    VoiceInteractionController(VoiceBrainPort* brain, VoiceAudioPort* audio, std::unique_ptr<TalkingAgent> talkingAgent,
                               std::unique_ptr<ListeningAgent> listeningAgent,
                               Options options = VoiceControllerOptions());
    ~VoiceInteractionController() override;

    // ---- states and attention ----
    void respondToSignal(int signal) override;
    void listen() override { applyMicChanges(); }
    void applyMicChanges();
    void keepAttention() { heartBeatCounts_ = 1; }
    void switchToRecognitionMode(int mode) override;
    int activeState() const override { return activeState_; }
    int currentState() const { return userConfig_.currentState; }
    int micStatus() const { return userConfig_.micStatus; }
    int signalCaused() const { return userConfig_.signalCaused; }
    int heartBeatCounts() const { return heartBeatCounts_; }
    void performSleep();
    bool changeSoundSpeed(int percent) override;
    bool changeSoundVolume(int volume);
    bool decreaseVolume(bool lower);
    bool decreaseSpeed(bool lower);
    void heartBeatPushed();
    void loseAttention();

    // ---- sentences ----
    void readInterruptedSentence(const QString& text, SentencePromptListener* listener, bool continueAfter,
                                 bool withAds) override;
    void readUnInterruptedSentence(const QString& text, SentencePromptListener* listener, int priority,
                                   bool continueAfter, bool withAds) override;
    void setQuilHasBeenRequseted(bool requested);
    bool quilHasBeenRequseted() const { return quilHasBeenRequseted_; }
    bool isNonIntrruptActive() const { return isNonIntrruptActive_; }
    void changeCurrentReadableHeader(const QString& header) override;
    void changeCurrentReadableContent(const QStringList& texts) override;
    void readContent() override;
    void setCurrentSpeechListener(TalkingObjectProtocol* view) override { readableContainer_.setSpeechListener(view); }
    void contextChanged() override;
    void contentChanged() override;
    void commandChanged() override;
    void readCurrentViewContainer();
    void speak(bool play) override;
    void readSpokenSentences(const SpokenSentenceList& sentences);
    void requestToStopSpeech();

    // ---- commands ----
    void changeCurrentCommands(const CommandSet& commands, int type) override;
    void initCurrentCommandsByName(const QString& name) override;
    void commitCurrentCommands() override;
    void generateCustomContextCommands(const QStringList& phrases) override;
    ViewCommandActionContainer& commandsContainer() { return commandsContainer_; }
    void setCommandsContainerCurrentView(const QString& sentence) override {
        commandsContainer_.setCurrentView(sentence);
    }
    SpokenSentenceList getCurrentCommandsAsSpokenSentences() const;
    QStringList commandGuideQueue() const { return commandGuideQueue_; }

    // ---- parts, for the coordinator's hooks and for tests ----
    ListeningEngine* listeningEngine() const { return listeningEngine_.get(); }
    SpeechEngine* speechEngine() const { return speechEngine_.get(); }
    ResultAnalyzer& resultAnalyzer() { return resultAnalyzer_; }
    VoiceReadableContainer& readableContainer() { return readableContainer_; }

    // ListeningEngineDelegate
    void becomeDeff() override;
    void attentionBegin() override;
    void attentionLost() override;
    void raiseVolumeUp() override;
    void lowerVolumeDown() override;
    void say(const QString& text, bool append) override;
    void listeningResult(const HeardResult& result) override;
    void asrEngineError(const QString& error) override;
    void answerHeard() override;

    // SpeechEngineDelegate
    void finishReadingQueue() override;
    void readPartFinished() override;
    void speechStopped() override;
    void speechPaused() override;
    void speechStarted() override;
    void ttsEngineError(const QString& error) override;

    // ResultAnalyzerDelegate
    void attentionIssued() override;
    void cancelIssued() override;
    void confirmationIssued(bool yes) override;
    void internalControlCommandIssued(int type) override;
    void systemCommandIssued(int type) override;
    void phoneCallCommandIssued(int type) override;
    void numberDataRecognized() override;
    void letterDataRecognized() override;
    void contextDataRecognized(int type) override;
    void viewCommandIssued(int index, int kind) override;
    void contactDataRecognized(int type) override;
    void dialogCommandIssued(int type) override;
    void garbageCommandIssued(int type) override;
    void commandIssuedWithSNR(float snr, float confidence) override;

    // TalkingObjectProtocol (while a header is read)
    bool didFinishReadingItemAtIndex(int index) override;

    // VoiceAudioListener
    void audioSourceInterruptionStarted() override { performSleep(); }
    void audioSourceInterruptionEnded() override { applyMicChanges(); }
    void audioSourceChangedToInternal() override;
    void audioSourceChangedToHeadset() override;
    void audioSourceChangedToSpeaker() override;
    void audioSourceChangedToBluetooth() override;
    void audioSourceLoseInput() override;
    void audioSourceBecomeInputAndOutput() override;

    static const QString kNewUserHint;

private:
    struct AudioConfig {
        int lastRouteType = 0;
        int lastSesstionState = 0;
    };
    struct UserConfig {
        int micStatus = 0;
        int currentState = 0;
        int signalCaused = 0;
    };

    void applyStateChange(int state);
    void makeAttention();
    void applyGotoSleepSignal();
    void enableListeningEngine(bool enable);
    void configureAudioSource();
    void routeChanged(const char* line, int notedRoute, const QString& greeting);
    void readNow(const QString& text, bool doContinue = false);
    int readsNow_ = 0;  // texts read at once so far
    void handleInterruption();
    void volatilePause();
    void setSpeechQueueWithCurrentContent();
    void rememberWhereReadingStopped();
    void voiceControlEffect();
    void selectItemJustRead();
    void manageSoundHardwareControl();
    void sendCommand(const QString& cmd, const QString& sentence, int index, int subType);
    void refreshCurrentCommandGuidQueue();
    QString recognisedText() const { return resultAnalyzer_.spokenSentence; }

    VoiceBrainPort* brain_;
    VoiceAudioPort* audio_;
    Options options_;
    std::unique_ptr<SpeechEngine> speechEngine_;
    std::unique_ptr<ListeningEngine> listeningEngine_;
    ResultAnalyzer resultAnalyzer_;
    VoiceReadableContainer readableContainer_;
    ViewCommandActionContainer commandsContainer_;
    QTimer automaticSwitching_;
    QObject lifetime_;  // guards scheduled work against a gone controller
    int activeState_ = VoiceStateAsleep;
    SentencePromptListener* activeSentenceListener_ = nullptr;
    int currentNonInteruptedSentencePriority_ = 0;
    bool isNonIntrruptActive_ = false;
    QStringList commandGuideQueue_;
    AudioConfig audioConfig_;
    UserConfig userConfig_;
    bool quilHasBeenRequseted_ = false;
    bool queueWaitsForGate_ = false;  // sentences were queued, not read, because the gate was up

    int heartBeatCounts_ = 1;
    bool lostAttention_ = false;
    int stopRequestsWhileSilent_ = 0;
    int volumeDipSteps_ = 0;          // steps the last dips actually lowered
    int dynamicNavigationCount_ = 0;  // phrases of base type "navigation" in the dynamic grammar
    int contactsCount_ = 0;           // names in the contacts grammar
};

}  // namespace tavrel
