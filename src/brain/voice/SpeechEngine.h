#pragma once
#include "brain/voice/SpokenSentence.h"
#include "brain/voice/TalkingAgent.h"
#include "brain/core/VoiceListeners.h"

#include <memory>

namespace tavrel {

class SpeechEngineDelegate {
public:
    virtual ~SpeechEngineDelegate() = default;
    virtual void finishReadingQueue() = 0;
    virtual void readPartFinished() = 0;
    virtual void speechStopped() = 0;
    virtual void speechPaused() = 0;
    virtual void speechStarted() = 0;
    virtual void ttsEngineError(const QString& error) = 0;
};

// A pause that the heartbeat ends by itself.
struct SpeechEngineFlags {
    bool valotilePause = false;
    int currentHeartBeatCount = 0;
};

// Reads sentences one at a time through the synthesiser: keeps the queue,
// starts the next sentence at each end of speech, tells the speech listener
// which item and sentence is being read, pauses and resumes, and reads single
// texts at once in front of the queue.
class SpeechEngine : public TalkingAgentListener {
public:
    // The agent may be null (the synthesiser could not be set up): then
    // nothing is spoken.
    SpeechEngine(SpeechEngineDelegate* delegate, std::unique_ptr<TalkingAgent> agent);
    ~SpeechEngine() override;

    void read(const SpokenSentenceList& sentences);
    void readImmediately(const QString& text, bool doContinue);
    void setSpokenSentencesQueue(const SpokenSentenceList& sentences);
    const SpokenSentenceList& spokenSentencesQueue() const { return queue_; }
    void startRead();
    void stopReading();
    void resetQueue();
    void stopImmediately();
    void pauseReading();
    void continueReading();
    void setPauseRead(bool pause);
    bool pauseRead() const { return pauseRead_; }
    bool isReading() const;
    // The reader is speaking now.
    bool isSpeaking() const;
    QString getLastSentence() const;  // null when there is none
    SpokenSentencePtr lastSentenceSpoken() const { return last_; }
    void setLastSentenceSpoken(const SpokenSentencePtr& sentence);

    void notifySpeechListenerForItemAtIndex(int index, int signalType);
    void notifySpeechListenerForSentence(const QString& sentence, int signalType, int offset, int index);

    void setDoNotSpeak(bool value) { doNotSpeak_ = value; }
    bool doNotSpeak() const { return doNotSpeak_; }
    void setSpeechListener(TalkingObjectProtocol* listener) { speechListener_ = listener; }
    TalkingObjectProtocol* speechListener() const { return speechListener_; }
    void setEngineFlags(const SpeechEngineFlags& flags) { flags_ = flags; }
    const SpeechEngineFlags& engineFlags() const { return flags_; }
    void setNumberOfSpokedSentences(int n) { numberOfSpokedSentences_ = n; }
    int numberOfSpokedSentences() const { return numberOfSpokedSentences_; }
    int lastPromptId() const { return lastPromptId_; }

    TalkingAgent* talkingAgent() const { return agent_.get(); }

    // TalkingAgentListener
    void didFinishConfiguration(bool ok, const QString& error) override;
    void readerStateChangedTo(const QVariantMap& details) override;

    static const QString kNoError;

private:
    void endOfSpeech();

    std::unique_ptr<TalkingAgent> agent_;
    SpeechEngineDelegate* delegate_ = nullptr;
    SpokenSentenceList queue_;
    SpokenSentencePtr last_;
    bool pauseRead_ = false;
    TalkingObjectProtocol* speechListener_ = nullptr;
    bool doNotSpeak_ = false;
    int numberOfSpokedSentences_ = 0;
    SpeechEngineFlags flags_;
    int lastPromptId_ = -1;  // the prompt being spoken, -1 when none
    bool goingOn_ = false;   // startRead() reads on from the sentence just ended
};

}  // namespace tavrel
