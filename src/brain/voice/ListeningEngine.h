#pragma once
#include "brain/core/VoiceTypes.h"
#include "brain/voice/DynamicGrammarContainer.h"
#include "brain/voice/ListeningAgent.h"

#include <QHash>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace tavrel {

struct ListeningEngineOptions {
    std::function<double()> clock;  // seconds since 1970; the wall clock when unset
    int recognizerWaitMs = 5000;    // how long set-up waits for recognition to run
    // How long after the speaker stops a question of ours may still come back
    // through the microphone (device buffer and the room's or sound server's
    // loop); negative: answers are never held back by when they began.
    double questionEchoSeconds = 0.5;
};

class ListeningEngineDelegate {
public:
    virtual ~ListeningEngineDelegate() = default;
    virtual void becomeDeff() = 0;
    virtual void attentionBegin() = 0;
    virtual void attentionLost() = 0;
    virtual void raiseVolumeUp() = 0;
    virtual void lowerVolumeDown() = 0;
    virtual void say(const QString& text, bool append) = 0;
    virtual void listeningResult(const HeardResult& result) = 0;
    virtual void asrEngineError(const QString& error) = 0;
    // The user answered the engine's own question ("Did you mean ..."),
    // whatever the answer leads to.
    virtual void answerHeard() {}
};

// Sits between the recogniser and the voice controller: decides which
// grammars are active (the recognition mode), switches listening on and off,
// reports the hearing status, and decides which results are accepted, asked
// about again, offered as a numbered choice or counted as noise. Also builds
// the run-time grammars (context commands).
class ListeningEngine : public ListeningAgentListener {
public:
    using Clock = std::function<double()>;  // seconds since 1970
    using Options = ListeningEngineOptions;

    ListeningEngine(ListeningEngineDelegate* delegate, std::unique_ptr<ListeningAgent> agent,
                    Options options = ListeningEngineOptions());
    ~ListeningEngine() override;

    // Modes
    void activateRecognitionMode(int mode);
    void reactivateMode();
    void setVolatileRecognitionMode(int mode);
    int volatileRecognitionMode() const { return volatileRecognitionMode_; }
    int activeRecognitionMode() const { return activeRecognitionMode_; }
    // Only the assistant's name is listened for: the mode, or the one held
    // over the current reading.
    bool hearsOnlyTheName() const {
        return activeRecognitionMode_ == RecognitionModeAttention || volatileRecognitionMode_ == RecognitionModeAttention;
    }
    void setIgnoreDynamicGrammar(bool ignore) { ignoreDynamicGrammar_ = ignore; }
    bool ignoreDynamicGrammar() const { return ignoreDynamicGrammar_; }
    void resetDynamicGrammar();
    QStringList grammarsOfMode(int mode) const;  // as listed, without "garbage"

    // Listening
    void startListening();
    void stopListening();
    void enableListening();
    void disableListening();
    bool isEnabled() const;
    void setDoNotListen(bool value);
    bool doNotListen() const { return doNotListen_; }

    // Context commands and run-time grammars
    void initContextCommandsAs(const QString& name);
    void submitContextCommandsAllowIndexing(bool indexing);
    void submitContextCommandsContentType(bool selection);
    void submitContextCommands(const QStringList& phrases);
    void submitContextCommandsPrefix(const QString& prefix);
    void flushContextCommands();
    void generateCurrentContextCommandsAs(const QString& name);
    void generateContactsCommands(const QStringList& names);
    DynamicGrammarContainer* dynamicGrammarContainer() const { return container_.get(); }

    // The command guide ("more_options.plist"): its keys are the guide sentences.
    QStringList basicCommandsGuideKeys() const { return guideKeys_; }
    bool hasCommandsGuide() const { return hasGuide_; }

    bool isFilteringMode() const { return isFilteringMode_; }
    QString filteringSentence() const { return filteringSentence_; }
    int garbageCount() const { return garbageCount_; }
    const QList<HeardResult>& recognitionResultsTobeFilterd() const { return candidates_; }
    const QList<HeardResult>& previousGuesses() const { return previousGuesses_; }
    ListeningAgent* listeningAgent() const { return agent_.get(); }

    // ListeningAgentListener
    void recognitionResult(const std::optional<HeardResult>& result) override;
    void filterMultiRecognitionResults(const QList<HeardResult>& results) override;
    void activationFailed() override;
    void recognitionStopped() override;
    void voiceDetected() override;
    void asrEngineError(const QString& error) override;

    // The speaker has stopped (a sentence read to its end or cut off): from
    // here on, past the echo's delay, an answer to a question is the user's.
    void speechEnded();

    static QString grammarResourcePath(const QString& name);  // "grammars/<name>.gram" among the resources

private:
    void loadResources();
    QStringList modeGrammarSet(int mode) const;
    void notifyRecognitionModeChanges(int mode);
    bool isResultBelongToRecognitionMode(const QString& grammar) const;
    void approveRecognition(const HeardResult& result);
    void executeFilter(const HeardResult& result);
    void askQuestion(const QString& sentence);
    bool heardOwnQuestion(const HeardResult& result) const;
    // A command of the screen's own grammars that means something other than
    // the guess asked about (not the guess said again, nor noise).
    static bool isAnotherCommand(const HeardResult& answer, const HeardResult& guess);
    void clearGuesses();
    void compileGrammar(const QString& name, const QList<QPair<QStringList, QString>>& parts);
    double now() const;

    ListeningEngineDelegate* delegate_ = nullptr;
    std::unique_ptr<ListeningAgent> agent_;
    Options options_;
    bool doNotListen_ = false;
    QHash<QString, QStringList> recognitionObjects_;
    QSet<QString> roFilterationObjects_;
    bool isFilteringMode_ = false;
    QList<HeardResult> candidates_;
    int activeRecognitionMode_ = 0;
    QString filteringSentence_;
    QList<HeardResult> previousGuesses_;  // newest first
    std::unique_ptr<DynamicGrammarContainer> container_;
    double lastInteractionTime_ = 0;
    QStringList guideKeys_;
    bool hasGuide_ = false;
    int garbageCount_ = 0;
    bool ignoreDynamicGrammar_ = false;
    int volatileRecognitionMode_ = -1;
    // When the last question was handed to the speaker, when the speaker
    // stopped after it (0: still playing), and when the recogniser last
    // heard a voice start.
    double questionAskedAt_ = 0;
    double questionPlayedAt_ = 0;
    double voiceStartedAt_ = 0;
};

}  // namespace tavrel
