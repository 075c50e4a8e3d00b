/*
 * Speaks queued sentences one after another through a TalkingAgent and reports progress to a
 * delegate and a speech listener. startRead() hands the front sentence to the agent and takes it
 * off the queue; the agent's idle news comes back through readerStateChangedTo() to endOfSpeech(),
 * which closes the sentence and calls startRead() again. last_ holds the sentence in hand, and its
 * spoked mark decides whether an interruption puts it back. While pauseRead_ is set, an end of
 * speech leaves the queue where it is, so a text from readImmediately() can sound in between.
 */
#include "brain/voice/SpeechEngine.h"

#include "brain/voice/VoiceConsole.h"
#include "core/Log.h"

namespace tavrel {

// didFinishConfiguration() compares the reported text with this one and logs any other text as an
// error; the ok flag plays no part.
const QString SpeechEngine::kNoError = QStringLiteral("Everything is ok: no error");

SpeechEngine::SpeechEngine(SpeechEngineDelegate* delegate, std::unique_ptr<TalkingAgent> agent)
    : agent_(std::move(agent)), delegate_(delegate) {
    if (agent_) {
        // The listener is set before the settings, so news sent while they are applied already
        // reaches this engine.
        agent_->setListener(this);
        agent_->configPersona(1, 1);
        agent_->setPitch(40);
        agent_->setSpeed(40);
    }
}

SpeechEngine::~SpeechEngine() {
    // agent_ is destroyed after this body, so it must let go of the engine first or it could call
    // into a half-destroyed object.
    if (agent_) agent_->setListener(nullptr);
}

void SpeechEngine::read(const SpokenSentenceList& sentences) {
    // The old queue is cleared first, so the delegate hears speechStopped() before speechStarted()
    // and the count of started sentences restarts at 0.
    stopReading();
    setSpokenSentencesQueue(sentences);
    startRead();
}

void SpeechEngine::setSpokenSentencesQueue(const SpokenSentenceList& sentences) {
    // Replacing the queue with itself keeps the count of what was started.
    if (sentences.constData() == queue_.constData() && sentences.size() == queue_.size() && !sentences.isEmpty())
        return;
    queue_ = sentences;
    numberOfSpokedSentences_ = 0;
}

void SpeechEngine::startRead() {
    if (doNotSpeak_) return;
    if (queue_.isEmpty()) {
        if (delegate_) delegate_->speechStopped();
        return;
    }
    if (delegate_) delegate_->speechStarted();
    SpokenSentencePtr s = queue_.first();
    // A blank marker or ad-hoc sentence is still read but leaves last_ null, so a pause has
    // nothing to put back and its end reports no item. The ". " marker of buildSpokenSentences()
    // is not blank, as it trims to ".".
    const bool blankMarker = (s->type == SpokenSentence::MarkerSentence || s->type == SpokenSentence::AdHocSentence) &&
                             s->statement.trimmed().isEmpty();
    last_ = blankMarker ? nullptr : s;
    if (s->type == SpokenSentence::TextSentence)
        notifySpeechListenerForSentence(s->statement, 0, s->index, s->itemIndex);
    else if (s->type == SpokenSentence::MarkerSentence)
        notifySpeechListenerForItemAtIndex(s->index, 0);
    VoiceConsole::shared().answered(s->statement, goingOn_);
    // An empty statement goes out as a full stop, so the agent is not handed an empty text.
    if (agent_) agent_->read(s->statement.isEmpty() ? QStringLiteral(".") : s->statement);
    ++numberOfSpokedSentences_;
    queue_.removeFirst();
}

void SpeechEngine::readImmediately(const QString& text, bool doContinue) {
    if (doNotSpeak_) return;
    // Decides what follows this text: with doContinue the queue goes on at its end, without it the
    // queue waits for continueReading(). The flag is set before the agent is stopped, so the end
    // of speech already finds it.
    setPauseRead(!doContinue);
    if (!agent_) return;
    VoiceConsole::shared().answered(text);
    agent_->stop();
    agent_->read(text.isEmpty() ? QStringLiteral(".") : text);
}

void SpeechEngine::stopReading() {
    stopImmediately();
    resetQueue();
}

void SpeechEngine::resetQueue() {
    last_ = nullptr;
    queue_.clear();
    setPauseRead(false);
    if (delegate_) delegate_->speechStopped();
}

void SpeechEngine::stopImmediately() {
    if (agent_) agent_->stop();
}

void SpeechEngine::pauseReading() {
    stopImmediately();
    // A half-read sentence returns to the front and is later read again from its start. Ad-hoc
    // sentences are not repeated.
    if (last_ && last_->type != SpokenSentence::AdHocSentence && !last_->spoked) queue_.prepend(last_);
    setPauseRead(true);
}

void SpeechEngine::continueReading() {
    // A prompt is still being spoken; starting the queue now would talk over it. The pause stays
    // as it is.
    if (lastPromptId_ != -1) return;
    setPauseRead(false);
    startRead();
}

void SpeechEngine::setPauseRead(bool pause) {
    pauseRead_ = pause;
    if (pause) {
        if (delegate_) delegate_->speechPaused();
    } else {
        flags_.valotilePause = false;
    }
}

bool SpeechEngine::isReading() const {
    // Speaking counts as reading even during a pause, as when a single text is read in between. A
    // silent paused engine is not reading, whatever the queue holds.
    if (agent_ && agent_->engineState() == 1) return true;
    if (pauseRead_) return false;
    return !queue_.isEmpty() || (last_ && !last_->spoked);
}

bool SpeechEngine::isSpeaking() const { return agent_ && agent_->engineState() == 1; }

QString SpeechEngine::getLastSentence() const { return last_ ? last_->statement : QString(); }

void SpeechEngine::setLastSentenceSpoken(const SpokenSentencePtr& sentence) {
    if (sentence == last_) return;
    if (sentence && sentence->type == SpokenSentence::AdHocSentence && last_ &&
        last_->type != SpokenSentence::AdHocSentence && !last_->spoked) {
        // The half-read sentence goes back so the queue resumes from its start.
        queue_.prepend(last_);
        // startRead() will count the returned sentence again. With A half-read and B queued, an
        // ad-hoc sentence makes the queue A, B and takes the count from 1 to 0; restarting A
        // brings it back to 1.
        --numberOfSpokedSentences_;
    }
    last_ = sentence;
}

void SpeechEngine::notifySpeechListenerForItemAtIndex(int index, int signalType) {
    if (!speechListener_) return;
    switch (signalType) {
    case 0:
        speechListener_->didStartReadingItemAtIndex(index);
        break;
    case 1:
        speechListener_->didFinishReadingItemAtIndex(index);
        break;
    case 2:
        speechListener_->didStartReadingFromBeginning();
        break;
    default:
        break;
    }
}

void SpeechEngine::notifySpeechListenerForSentence(const QString& sentence, int signalType, int offset, int /*index*/) {
    if (!speechListener_) return;
    if (signalType == 0)
        speechListener_->didStartReadingSentence(sentence, offset);
    else if (signalType == 1)
        speechListener_->didFinishReadingSentence(sentence, offset);
}

void SpeechEngine::didFinishConfiguration(bool /*ok*/, const QString& error) {
    if (error != kNoError) logLine(LogLevel::Warning, "VIC", "tts Error: " + QStringLiteral("Talking agent error happened: %1").arg(error));
}

void SpeechEngine::readerStateChangedTo(const QVariantMap& details) {
    // A missing key reads as 0, which for the state means idle.
    const int promptId = details.value(QStringLiteral("READER_STATE_DETAIL_PROMPTID")).toInt();
    const int state = details.value(QStringLiteral("READER_STATE_DETAIL_NEW_STATE")).toInt();
    if (state == 1)
        lastPromptId_ = promptId;
    else if (promptId == lastPromptId_)
        lastPromptId_ = -1;
    // Only an end ends a sentence. The news comes from the synthesiser's
    // thread, so a short sentence may already be over when its start is
    // heard of: ending it then too would start two sentences at once and
    // leave the queue a sentence ahead of the speaker. An end heard of when
    // another prompt already speaks (one read over it) ends nothing either.
    if (state == 0 && agent_ && agent_->engineState() == 0) endOfSpeech();
}

void SpeechEngine::endOfSpeech() {
    // Taken before the delegate is called, so a pause changed inside readPartFinished() does not
    // alter how this end is handled.
    const bool wasPaused = pauseRead_;
    if (delegate_) delegate_->readPartFinished();
    if (wasPaused) {
        // A sentence said in between (the queue waits): that answer is over.
        VoiceConsole::shared().answerDone();
        return;
    }
    SpokenSentencePtr l = last_;
    if (l) l->spoked = true;
    SpokenSentencePtr n;
    if (queue_.isEmpty()) {
        VoiceConsole::shared().answerDone();
        // The delegate may refill the queue here. n stays null, so the old item is still closed,
        // and startRead() below picks up the new sentences.
        if (delegate_) delegate_->finishReadingQueue();
    } else {
        n = queue_.first();
    }
    bool finished = false;
    if (l && l->type != SpokenSentence::AdHocSentence) {
        // An item is over when nothing follows or when a marker follows. Marker 0 before a text of
        // item 0 stays open, since 0 < 0 is false; marker 0 before marker 1 closes item 0 at once,
        // as happens for a null text.
        finished = !n || (l->type == SpokenSentence::TextSentence && n->type == SpokenSentence::MarkerSentence) ||
                   (l->type == SpokenSentence::MarkerSentence && n->type == SpokenSentence::MarkerSentence) ||
                   l->index < n->itemIndex;
    }
    // A marker keeps its item position in index, a text sentence in itemIndex.
    if (finished)
        notifySpeechListenerForItemAtIndex(l->type == SpokenSentence::MarkerSentence ? l->index : l->itemIndex, 1);
    if (l && l->type == SpokenSentence::TextSentence)
        notifySpeechListenerForSentence(l->statement, 1, l->index, l->itemIndex);
    // Set just for this call, so the console is told that the answer continues rather than begins.
    goingOn_ = true;
    startRead();
    goingOn_ = false;
}

}  // namespace tavrel
