// The sentence and command half of the voice controller: reading on request,
// screen reading, command sets and recognition results.
#include "brain/voice/VoiceInteractionController.h"

#include "brain/voice/VoiceValues.h"
#include "core/Log.h"

#include <QRegularExpression>

namespace tavrel {

namespace {

// A number or a spelling is said word by word, and each word's tag carries
// one digit or letter; the whole of it is read back from the words, as the
// "number" and "letter" grammars have them. Null when a word is not one of them.
QString spokenDigits(const QString& words) {
    // A name's position in this list is its digit, so "oh seven 4" comes out as "074".
    static const QStringList names{"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    QString out;
    for (const QString& w : words.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (w == QLatin1String("oh")) {
            out += QLatin1Char('0');
        } else if (names.contains(w)) {
            out += QString::number(names.indexOf(w));
        } else if (w.size() == 1 && w.at(0).isDigit()) {
            out += w;
        } else {
            // One unknown word rejects the whole text, so a partly understood number is never
            // returned; numberDataRecognized() then falls back to the analyser's command.
            return QString();
        }
    }
    // Blank input gives the same null as an unknown word, so callers need to test only isNull().
    return out.isEmpty() ? QString() : out;
}

QString spokenLetters(const QString& words) {
    // The text is split at spaces only, so "x-ray" must arrive as one word; "x ray" fails on "ray"
    // and gives null. The result is in lower case: "papa oscar b" becomes "pob".
    static const QStringList alphabet{"alpha",  "bravo",   "charlie", "delta",  "echo",   "foxtrot", "golf",
                                      "hotel",  "india",   "juliet",  "kilo",   "lima",   "mike",    "november",
                                      "oscar",  "papa",    "quebec",  "romeo",  "sierra", "tango",   "uniform",
                                      "victor", "whiskey", "x-ray",   "yankee", "zulu"};
    QString out;
    for (const QString& w : words.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (w.size() == 1 && w.at(0).isLetter())
            out += w;
        else if (alphabet.contains(w))
            out += w.at(0);
        else
            return QString();
    }
    return out.isEmpty() ? QString() : out;
}

}  // namespace

// The counter lets confirmationIssued() see whether anything was read while a command was being
// handled. Sentences handed straight to the engine's read() are not counted.
void VoiceInteractionController::readNow(const QString& text, bool doContinue) {
    ++readsNow_;
    speechEngine_->readImmediately(text, doContinue);
}

// ---- sentences on request ----

void VoiceInteractionController::readInterruptedSentence(const QString& text, SentencePromptListener* listener,
                                                         bool continueAfter, bool withAds) {
    // While the flag is set, only callers that pass withAds get through. This test stands before
    // keepAttention(), so a sentence refused here does not prolong attention.
    if (!withAds && quilHasBeenRequseted_) {
        if (listener) listener->sentenceRejected();
        return;
    }
    keepAttention();
    // With the lowest state bit clear the sentence is dropped, which the listener can tell from a
    // rejection.
    if ((userConfig_.currentState & 1) == 0) {
        if (listener) listener->sentenceDropped();
        return;
    }
    // A sentence of this kind never displaces a protected one, whatever that one's priority.
    if (isNonIntrruptActive_) {
        if (listener) listener->sentenceRejected();
        return;
    }
    // The new listener is in place before the old one is told, so a callback that looks at the
    // controller finds the new owner. A listener that passes itself again is told that its former
    // sentence was interrupted.
    SentencePromptListener* previous = activeSentenceListener_;
    activeSentenceListener_ = listener;
    if (previous) previous->sentenceInterupted();
    speechEngine_->setLastSentenceSpoken(makeSentence(text, 0, SpokenSentence::AdHocSentence));
    readNow(text, continueAfter);
}

// Works like readInterruptedSentence(), but also takes a listening hold and a priority. The hold
// is given back in readPartFinished(), or here when a more important sentence takes over.
void VoiceInteractionController::readUnInterruptedSentence(const QString& text, SentencePromptListener* listener,
                                                           int priority, bool continueAfter, bool withAds) {
    if (!withAds && quilHasBeenRequseted_) {
        if (listener) listener->sentenceRejected();
        return;
    }
    keepAttention();
    if ((userConfig_.currentState & 1) == 0) {
        if (listener) listener->sentenceDropped();
        return;
    }
    if (isNonIntrruptActive_) {
        // An equal priority loses to the sentence already being read: against a running 5, a new 5
        // is rejected and a 6 takes over.
        if (currentNonInteruptedSentencePriority_ >= priority) {
            if (listener) listener->sentenceRejected();
            return;
        }
        // The running sentence's hold is released before the new one is taken. readPartFinished()
        // releases just one, so without this step a hold would be left over after each takeover.
        if (brain_) brain_->viewFinishedEditMode();
    }
    // The microphone stays off while the sentence is read.
    isNonIntrruptActive_ = true;
    if (brain_) brain_->viewEnteredEditMode();
    SentencePromptListener* previous = activeSentenceListener_;
    currentNonInteruptedSentencePriority_ = priority;
    activeSentenceListener_ = listener;
    if (previous) previous->sentenceInterupted();
    speechEngine_->setLastSentenceSpoken(makeSentence(text, 0, SpokenSentence::AdHocSentence));
    readNow(text, continueAfter);
}

void VoiceInteractionController::readPartFinished() {
    listeningEngine_->speechEnded();  // its echo dies away from here
    // State is settled before the listener hears, so it may ask for the next
    // sentence from inside its callback.
    SentencePromptListener* listener = activeSentenceListener_;
    activeSentenceListener_ = nullptr;
    // Only a protected sentence took a hold, so only that kind gives one back; an unconditional
    // release would upset the balance of the calls.
    if (isNonIntrruptActive_) {
        isNonIntrruptActive_ = false;
        if (brain_) brain_->viewFinishedEditMode();
    }
    keepAttention();
    if (listener) listener->sentenceFinishedReading();
}

void VoiceInteractionController::finishReadingQueue() {
    keepAttention();
    listeningEngine_->reactivateMode();
}

void VoiceInteractionController::speechStarted() {
    queueWaitsForGate_ = false;  // the queue is being read
    if (brain_) brain_->notifySoundChangeListeners(SoundChangeReadingStarted);
}

void VoiceInteractionController::speechStopped() {
    if (brain_) brain_->notifySoundChangeListeners(SoundChangeReadingStopped);
}

void VoiceInteractionController::speechPaused() {
    if (brain_) brain_->notifySoundChangeListeners(SoundChangeReadingPaused);
}

void VoiceInteractionController::readSpokenSentences(const SpokenSentenceList& sentences) {
    // Sentences that may not start now are left in the engine's queue instead of being read at
    // once.
    if (isNonIntrruptActive_ || quilHasBeenRequseted_) {
        speechEngine_->setSpokenSentencesQueue(sentences);
        // The mark is set only when the gate alone holds the queue back. Behind a protected
        // sentence it stays false, even with the gate up, because that sentence leads on into the
        // queue when it ends.
        queueWaitsForGate_ = quilHasBeenRequseted_ && !isNonIntrruptActive_;
    } else {
        queueWaitsForGate_ = false;
        speechEngine_->read(sentences);
    }
}

void VoiceInteractionController::setQuilHasBeenRequseted(bool requested) {
    // Only the change from true to false counts; setting the same value again, or raising the
    // gate, starts nothing.
    const bool dropped = quilHasBeenRequseted_ && !requested;
    quilHasBeenRequseted_ = requested;
    if (!dropped || !queueWaitsForGate_) return;
    queueWaitsForGate_ = false;
    // An advertisement reads on into the sentences queued behind the gate;
    // when the gate drops without one (refused, busy, nothing to play),
    // nothing else would ever start them. A sentence being read carries on
    // into them by itself.
    if (isNonIntrruptActive_ || speechEngine_->isSpeaking() || speechEngine_->spokenSentencesQueue().isEmpty()) return;
    speechEngine_->startRead();
}

void VoiceInteractionController::requestToStopSpeech() {
    // A protected sentence is allowed to finish and only what waits behind it is discarded;
    // otherwise reading stops altogether.
    if (isNonIntrruptActive_)
        speechEngine_->resetQueue();
    else
        speechEngine_->stopReading();
}

// ---- screen reading ----

void VoiceInteractionController::changeCurrentReadableHeader(const QString& header) {
    // The old content goes with the old header, so that it cannot be read under the new one.
    // Callers therefore set the header first and the content after it.
    readableContainer_.setCurrentHeader(header);
    readableContainer_.setHeaderHasBeenRead(false);
    readableContainer_.setCurrentContent(nullptr);
    // The controller listens for itself while the header is read, so that
    // didFinishReadingItemAtIndex() can move on to the content.
    speechEngine_->setSpeechListener(this);
    readSpokenSentences(header.isNull() ? SpokenSentenceList() : buildSpokenSentences({header}));
}

void VoiceInteractionController::changeCurrentReadableContent(const QStringList& texts) {
    // The content is only stored here. It reaches the engine once the header has been read, or
    // through readContent().
    readableContainer_.setCurrentContent(std::make_shared<SpokenSentenceList>(buildSpokenSentences(texts)));
}

bool VoiceInteractionController::didFinishReadingItemAtIndex(int /*index*/) {
    if (readableContainer_.getCurrentHeader().isNull()) return true;
    // The header is built into sentences again and its last one is compared by text with the last
    // one spoken. A header that makes several sentences thus counts as read only after its final
    // part.
    const SpokenSentenceList header = buildSpokenSentences({readableContainer_.getCurrentHeader()});
    const SpokenSentencePtr last = speechEngine_->lastSentenceSpoken();
    if (!header.isEmpty() && last && header.last()->statement == last->statement && last->spoked) {
        readableContainer_.setHeaderHasBeenRead(true);
        setSpeechQueueWithCurrentContent();
        // Filling the queue does not start the engine. This short read with the continue flag set
        // leads it into the content, and is left out when a sentence is already being read or
        // nothing waits.
        if (!speechEngine_->isReading() && !speechEngine_->spokenSentencesQueue().isEmpty())
            readNow(QStringLiteral("\\item=throat "), true);
    } else {
        // Something other than the header was spoken last, so the header is read again and the
        // content goes on waiting.
        readSpokenSentences(header);
    }
    return true;
}

void VoiceInteractionController::setSpeechQueueWithCurrentContent() {
    const auto content = readableContainer_.getCurrentContent();
    // Without content, both the listener and whatever is being read are left alone.
    if (!content) return;
    // From here on the notices concern content items, so they go to the container's listener and
    // no longer to the controller.
    speechEngine_->setSpeechListener(readableContainer_.getSpeechListener());
    // The stop must come before the new queue is set, as it may empty the queue.
    requestToStopSpeech();
    // The engine gets its own copy of the list. The container's list has to keep its full length,
    // because rememberWhereReadingStopped() works out the position from it.
    speechEngine_->setSpokenSentencesQueue(SpokenSentenceList(*content));
}

void VoiceInteractionController::readContent() {
    // Content does not overtake its header; until that has been read, this call does nothing.
    if (!readableContainer_.getHeaderHasBeenRead()) return;
    setSpeechQueueWithCurrentContent();
    // During a protected sentence the queue is only filled, since a read here would cut that
    // sentence off.
    if (!isNonIntrruptActive_) readNow(QStringLiteral(". "), true);
}

void VoiceInteractionController::contextChanged() {
    // This is what sets a new context apart from a mere change of content: contentChanged() by
    // itself keeps the container's listener for the content that follows.
    readableContainer_.setSpeechListener(nullptr);
    contentChanged();
    commandChanged();
}

void VoiceInteractionController::contentChanged() {
    keepAttention();
    requestToStopSpeech();
    readableContainer_.setCurrentHeader(QString());
    readableContainer_.setCurrentContent(nullptr);
    readableContainer_.setHeaderHasBeenRead(false);
}

void VoiceInteractionController::commandChanged() {
    keepAttention();
    commandsContainer_.resetContainer();
    listeningEngine_->resetDynamicGrammar();
}

void VoiceInteractionController::readCurrentViewContainer() {
    const QString header = readableContainer_.getCurrentHeader();
    // This also covers the null header that contentChanged() leaves behind.
    if (header.isEmpty()) {
        readNow(QStringLiteral("there is no content to read"));
        return;
    }
    // Clearing the mark makes the content wait for the header once more. The stored content is
    // kept, so it follows when the header has been read.
    readableContainer_.setHeaderHasBeenRead(false);
    speechEngine_->setSpeechListener(this);
    readSpokenSentences(buildSpokenSentences({header}));
}

void VoiceInteractionController::speak(bool play) {
    if (play) {
        respondToSignal(VoiceSignalSpeechOn);
        // Play acts as a toggle: paused reading goes on if sentences are left, running reading is
        // paused, and in the other cases the screen is read from its header.
        if (speechEngine_->pauseRead() && !speechEngine_->isReading()) {
            if (!speechEngine_->spokenSentencesQueue().isEmpty())
                speechEngine_->continueReading();
            else
                readCurrentViewContainer();
        } else if (speechEngine_->isReading()) {
            speechEngine_->pauseReading();
        } else {
            readCurrentViewContainer();
        }
        return;
    }
    if (speechEngine_->isReading()) {
        if (brain_) brain_->increaseEmotionParameter(15, 30);  // being cut off angers
        stopRequestsWhileSilent_ = 0;
    } else {
        // Requests to stop are counted only while nothing is being read; one that really cuts
        // reading off sets the count back to zero.
        ++stopRequestsWhileSilent_;
    }
    requestToStopSpeech();
    // The third request in a row made in silence gets a spoken answer: the count is then 3, and 3
    // + 1 divides by 4. It is read after the stop above, which would otherwise silence it.
    if ((stopRequestsWhileSilent_ + 1) % 4 == 0) {
        readNow(brain_ ? brain_->candidateSentence(13, QString(), QString(), 3) : QString());
        stopRequestsWhileSilent_ = 0;
    }
}

void VoiceInteractionController::handleInterruption() {
    // Records the sentence being cut off as an ad hoc one, with "nothing" in place of a null text.
    // It has an effect only while reading is going on.
    if (!speechEngine_->isReading()) return;
    QString text = speechEngine_->getLastSentence();
    if (text.isNull()) text = QStringLiteral("nothing");
    speechEngine_->setLastSentenceSpoken(makeSentence(text, 0, SpokenSentence::AdHocSentence));
    logLine(LogLevel::Debug, "VIC", QStringLiteral("in handleInterruption === %1").arg(text));
}

void VoiceInteractionController::volatilePause() {
    if (!speechEngine_->isReading()) return;
    // The flags are fetched, changed and set back as a whole, so the other flags keep their
    // values. The heartbeat count marks when the pause began.
    SpeechEngineFlags flags = speechEngine_->engineFlags();
    flags.valotilePause = true;
    flags.currentHeartBeatCount = heartBeatCounts_;
    speechEngine_->setEngineFlags(flags);
}

void VoiceInteractionController::say(const QString& text, bool append) {
    // The interrupted sentence has to be recorded, and the pause flagged, before readNow() puts
    // the new text in its place.
    handleInterruption();
    if (append) volatilePause();
    readNow(text);
    keepAttention();
}

// ---- command sets ----

void VoiceInteractionController::initCurrentCommandsByName(const QString& name) {
    // Only a null name starts a new command set; an empty but non-null one does nothing.
    if (name.isNull()) listeningEngine_->initContextCommandsAs(QStringLiteral("dynamic"));
}

void VoiceInteractionController::changeCurrentCommands(const CommandSet& commands, int type) {
    // The type serves as an index into this table, so the order of the prefixes must match the
    // CommandSetType values. Other types return in the default branch and never reach it.
    static const char* const prefixes[] = {"navigation", "view_cust_action", "view_action"};
    switch (type) {
    case CommandSetTypeAcoustic:
        commandsContainer_.currentViewAcousticCommands = commands;
        break;
    case CommandSetTypeCustom:
        commandsContainer_.currentViewCustomCommand = commands;
        break;
    case CommandSetTypeView:
        commandsContainer_.currentViewCommand = commands;
        break;
    default:
        return;
    }
    const QStringList phrases = voicePhraseList(commands.value(QStringLiteral("commands")));
    // The settings, phrases and prefix of one set are submitted together and closed by the flush.
    // The grammar itself is generated later by commitCurrentCommands(), so several sets can be
    // submitted before it.
    listeningEngine_->submitContextCommandsAllowIndexing(voiceBoolValue(commands.value(QStringLiteral("indexed"))));
    listeningEngine_->submitContextCommandsContentType(commands.value(QStringLiteral("resultType")).toString() ==
                                                       QLatin1String("selection"));
    listeningEngine_->submitContextCommands(phrases);
    listeningEngine_->submitContextCommandsPrefix(QString::fromLatin1(prefixes[type]));
    listeningEngine_->flushContextCommands();
}

void VoiceInteractionController::commitCurrentCommands() {
    listeningEngine_->setIgnoreDynamicGrammar(false);
    listeningEngine_->generateCurrentContextCommandsAs(QStringLiteral("dynamic"));
    const auto& acoustic = commandsContainer_.currentViewAcousticCommands;
    // This count is the limit that contextDataRecognized() checks against: five commands accept
    // the indexes 0 to 4. Null phrases count too, as they also hold a position.
    dynamicNavigationCount_ = acoustic ? voicePhraseList(acoustic->value(QStringLiteral("commands"))).size() : 0;
    commandsContainer_.setIntroduced(false);
    listeningEngine_->reactivateMode();
}

// Runs the whole cycle from init to generation in one call for a plain list of phrases. It leaves
// commandsContainer_ as it was and, unlike commitCurrentCommands(), does not reactivate the
// listening mode.
void VoiceInteractionController::generateCustomContextCommands(const QStringList& phrases) {
    listeningEngine_->initContextCommandsAs(QStringLiteral("dynamic"));
    listeningEngine_->submitContextCommandsAllowIndexing(false);
    listeningEngine_->submitContextCommandsContentType(false);
    listeningEngine_->submitContextCommands(phrases);
    listeningEngine_->submitContextCommandsPrefix(QStringLiteral("navigation"));
    listeningEngine_->flushContextCommands();
    listeningEngine_->generateCurrentContextCommandsAs(QStringLiteral("dynamic"));
    dynamicNavigationCount_ = phrases.size();
}

void VoiceInteractionController::refreshCurrentCommandGuidQueue() {
    // When the engine has no guide, the keys fetched earlier stay in use.
    if (listeningEngine_->hasCommandsGuide()) commandGuideQueue_ = listeningEngine_->basicCommandsGuideKeys();
}

SpokenSentenceList VoiceInteractionController::getCurrentCommandsAsSpokenSentences() const {
    // With no commands the apology is returned as a sentence, so the caller has something to read
    // in this case too.
    if (commandsContainer_.getCommandsCounts() == 0)
        return {makeSentence(QStringLiteral("Sorry, there is no context options now. try others!"), 0,
                             SpokenSentence::MarkerSentence)};
    return commandsContainer_.createCommandsAsSpokenSentences();
}

// ---- recognition results ----

void VoiceInteractionController::listeningResult(const HeardResult& result) {
    keepAttention();
    // The analyser is filled completely before it executes anything, because the handlers below
    // take the command, confidence and signal-to-noise ratio from it and not from parameters.
    resultAnalyzer_.spokenSentence = result.result;
    resultAnalyzer_.semanticInfo = result.semanticValue;
    resultAnalyzer_.confidence = result.confidence;
    resultAnalyzer_.SNR = result.singnalToNoiseRatio;
    resultAnalyzer_.roName = result.roName;
    if (!resultAnalyzer_.executeCommands())
        readNow(QStringLiteral("there is no such command like: %1").arg(result.result));
}

// The sub type tells the receiver which kind of command this is; each handler below passes its own
// number. An index of -1 means that no position belongs to the command.
void VoiceInteractionController::sendCommand(const QString& cmd, const QString& sentence, int index, int subType) {
    if (brain_)
        brain_->respondToVoiceCommand(cmd, sentence, index, subType, resultAnalyzer_.confidence, resultAnalyzer_.SNR);
}

void VoiceInteractionController::systemCommandIssued(int type) {
    sendCommand(resultAnalyzer_.getCommand(), recognisedText(), type, 0);
}

void VoiceInteractionController::contextDataRecognized(int type) {
    // A number heard from a grammar that has since been replaced must not
    // select whatever now sits at that position.
    if (type < 0 || type >= dynamicNavigationCount_) {
        logLine(LogLevel::Debug, "VIC", QStringLiteral("VIC: dropped navigation index %1 of %2").arg(type).arg(dynamicNavigationCount_));
        return;
    }
    const QString value = resultAnalyzer_.getCommand();
    sendCommand(value, value, type, 1);
}

void VoiceInteractionController::viewCommandIssued(int index, int kind) {
    // Kind 2 means the view's own set; any other value means the custom set. A set that was never
    // given yields no keys, so every index is then dropped.
    const auto& set = kind == 2 ? commandsContainer_.currentViewCommand : commandsContainer_.currentViewCustomCommand;
    const QStringList keys = set ? voicePhraseList(set->value(QStringLiteral("commandKeys"))) : QStringList();
    if (index < 0 || index >= keys.size()) {
        logLine(LogLevel::Debug, "VIC", QStringLiteral("VIC: dropped view command %1 of %2").arg(index).arg(keys.size()));
        return;
    }
    // What is sent is the key at the phrase's position, so "commandKeys" must be in the same order
    // as "commands". With the keys "save" and "send", index 1 sends "send".
    sendCommand(keys.at(index), recognisedText(), -1, 2);
}

void VoiceInteractionController::phoneCallCommandIssued(int type) {
    sendCommand(resultAnalyzer_.getCommand(), recognisedText(), type, 4);
}

void VoiceInteractionController::numberDataRecognized() {
    QString value = spokenDigits(recognisedText());
    // Words that are not plain digits, such as "ten", give null, and the analyser's command is
    // sent in their place.
    if (value.isNull()) value = resultAnalyzer_.getCommand();
    sendCommand(value, value, -1, 5);
}

void VoiceInteractionController::letterDataRecognized() {
    QString value = spokenLetters(recognisedText());
    if (value.isNull()) value = resultAnalyzer_.getCommand();
    sendCommand(value, value, -1, 6);
}

void VoiceInteractionController::confirmationIssued(bool yes) {
    if (yes) {
        // The index carries the answer: 1 for yes, 0 for no.
        sendCommand(resultAnalyzer_.getCommand(), recognisedText(), 1, 7);
        return;
    }
    // "Canceled" is the general answer to a "no"; when the question's owner
    // answers the "no" itself at once ("canceld" from the confirmation), that
    // answer takes its place, as the synthesiser's queue would have dropped
    // the general one for it: one "no", one answer.
    const int before = readsNow_;
    sendCommand(resultAnalyzer_.getCommand(), recognisedText(), 0, 7);
    // The comparison sees only what was read through readNow() before sendCommand() returned; an
    // answer that comes later does not hold back "Canceled".
    if (readsNow_ == before) readNow(QStringLiteral("Canceled"));
}

void VoiceInteractionController::contactDataRecognized(int type) {
    // As with navigation, an index outside the current contact list is dropped and not sent on.
    if (type < 0 || type >= contactsCount_) {
        logLine(LogLevel::Debug, "VIC", QStringLiteral("VIC: dropped contact index %1 of %2").arg(type).arg(contactsCount_));
        return;
    }
    sendCommand(resultAnalyzer_.getCommand(), recognisedText(), type, 8);
}

void VoiceInteractionController::cancelIssued() {
    // The reply and the return to general mode come before the command, so that whatever its
    // receiver says or switches to is not overridden here.
    readNow(QStringLiteral("Canceled"));
    switchToRecognitionMode(RecognitionModeGeneral);
    sendCommand(resultAnalyzer_.getCommand(), recognisedText(), 0, 9);
}

void VoiceInteractionController::dialogCommandIssued(int type) {
    sendCommand(resultAnalyzer_.getCommand(), recognisedText(), type, 10);
}

void VoiceInteractionController::garbageCommandIssued(int type) {
    // In attention mode unmatched speech is ignored and does not reach the brain.
    if (listeningEngine_->activeRecognitionMode() == RecognitionModeAttention) return;
    sendCommand(resultAnalyzer_.getCommand(), recognisedText(), type, 11);
}

// ---- voice-control commands ----

void VoiceInteractionController::rememberWhereReadingStopped() {
    const auto content = readableContainer_.getCurrentContent();
    const int contentCount = content ? content->size() : 0;
    // What has left the queue counts as read: with 10 sentences and 4 still waiting, the index is
    // 6, the first unread one. If more is queued than the content holds, the result is negative
    // and "continue" does not use it.
    readableContainer_.setIndexToStart(contentCount - speechEngine_->spokenSentencesQueue().size());
}

void VoiceInteractionController::internalControlCommandIssued(int type) {
    switch (type) {
    case 0:  // list the options
        // The position is taken before read() receives the options, because it is worked out from
        // the engine's queue.
        rememberWhereReadingStopped();
        // The options are not screen content, so nobody is to be told about them as if they were
        // items.
        speechEngine_->setSpeechListener(nullptr);
        speechEngine_->read(getCurrentCommandsAsSpokenSentences());
        listeningEngine_->setVolatileRecognitionMode(RecognitionModeAttention);
        commandsContainer_.setIntroduced(true);
        break;
    case 1: {  // more options
        if (commandGuideQueue_.isEmpty()) {
            readNow(QStringLiteral("there is no more commands for now"));
            break;
        }
        rememberWhereReadingStopped();
        speechEngine_->setSpeechListener(nullptr);
        speechEngine_->read(buildSpokenSentences(QStringList{QStringLiteral("you can say the following Options: ")} +
                                                 commandGuideQueue_));
        switchToRecognitionMode(RecognitionModeAttention);
        break;
    }
    case 2:  // louder
        // The argument gives the direction, false for up and true for down. A false result means
        // that no change was possible, and the user is told so; the speed commands work in the
        // same way.
        if (decreaseVolume(false))
            voiceControlEffect();
        else
            readNow(QStringLiteral("Sorry, I cannot raise my voice further"));
        break;
    case 3:  // softer
        if (decreaseVolume(true))
            voiceControlEffect();
        else
            readNow(QStringLiteral("Sorry, I cannot lower my voice any further"));
        break;
    case 4:  // faster
        if (decreaseSpeed(false))
            voiceControlEffect();
        else
            readNow(QStringLiteral("Sorry, I cannot speak any faster"));
        break;
    case 5:  // slower
        if (decreaseSpeed(true))
            voiceControlEffect();
        else
            readNow(QStringLiteral("Sorry, I cannot speak any slower"));
        break;
    case 6: {  // repeat
        const QString last = speechEngine_->getLastSentence();
        readNow(last.isNull() ? QStringLiteral("I said nothing") : QStringLiteral("I said! %1").arg(last));
        break;
    }
    case 7:  // read again
        // Listing the options removes the listener, so it is put back before the notice. The
        // notice has to precede readCurrentViewContainer(), which makes the controller the
        // listener.
        if (!speechEngine_->speechListener()) speechEngine_->setSpeechListener(readableContainer_.getSpeechListener());
        speechEngine_->notifySpeechListenerForItemAtIndex(0, 2);
        readCurrentViewContainer();
        break;
    case 8:  // sleep
        performSleep();
        break;
    case 9:  // speech off
        respondToSignal(VoiceSignalSpeechOff);
        switchToRecognitionMode(RecognitionModeAttention);
        break;
    case 10: {  // continue
        const int k = readableContainer_.getIndexToStart();
        const auto content = readableContainer_.getCurrentContent();
        // An index equal to the size is valid and leaves an empty queue. With 10 sentences and
        // index 6, sentences 6 to 9 are queued and the spoken count is set to 5.
        if (k >= 0 && content && k <= content->size()) {
            speechEngine_->setSpeechListener(readableContainer_.getSpeechListener());
            speechEngine_->setSpokenSentencesQueue(content->mid(k));
            speechEngine_->setNumberOfSpokedSentences(k - 1);
        }
        // A remembered position serves once; a second "continue" goes on with whatever the engine
        // still has queued.
        if (k >= 0) readableContainer_.setIndexToStart(VoiceReadableContainer::kNoIndex);
        readNow(QStringLiteral("let's continue!"), true);
        break;
    }
    case 11:  // select the item just read
        selectItemJustRead();
        break;
    case 12:  // sound output
        manageSoundHardwareControl();
        break;
    default:
        logLine(LogLevel::Debug, "VIC", QStringLiteral("error Recognition: command not supported ... %1").arg(resultAnalyzer_.getCommand()));
        break;
    }
}

void VoiceInteractionController::voiceControlEffect() {
    // Matches pause marks, with or without a number, and white space. A sentence that consists
    // only of these has nothing audible in it to judge the voice by.
    static const QRegularExpression pauses(QStringLiteral("\\\\pause(=\\d+)?|\\s"));
    const SpokenSentencePtr last = speechEngine_->lastSentenceSpoken();
    QString text;
    // Screen text is repeated as the sample for the new volume or speed. Ad hoc sentences are
    // passed over, among them earlier samples and replies, and a fixed phrase is used instead.
    if (last && last->type != SpokenSentence::AdHocSentence && !QString(last->statement).remove(pauses).isEmpty())
        text = last->statement;
    else
        text = QStringLiteral("Hello! I think this is enough.");
    readNow(QStringLiteral("how about now?") + text);
}

void VoiceInteractionController::selectItemJustRead() {
    // A marker sentence carries the item number in its own index, a text sentence in itemIndex;
    // other types belong to no item and give -1.
    auto indexOf = [](const SpokenSentencePtr& s) {
        if (s->type == SpokenSentence::MarkerSentence) return s->index;
        if (s->type == SpokenSentence::TextSentence) return s->itemIndex;
        return -1;
    };
    const SpokenSentencePtr last = speechEngine_->lastSentenceSpoken();
    int index = -1;
    if (last) {
        if (last->type == SpokenSentence::AdHocSentence) {
            // An ad hoc sentence belongs to no item, so the next one waiting in the queue decides
            // which item is meant.
            if (!speechEngine_->spokenSentencesQueue().isEmpty())
                index = indexOf(speechEngine_->spokenSentencesQueue().first());
        } else {
            index = indexOf(last);
        }
    }
    const QString value = resultAnalyzer_.getCommand();
    sendCommand(value, value, index, 1);
}

void VoiceInteractionController::manageSoundHardwareControl() {
    if (!audio_) return;
    const QString value = resultAnalyzer_.getCommand();
    // The command is split at the first underscore: "bluetooth_on" gives the device "bluetooth"
    // and the state "on". Without an underscore the state is null, and any state but "on" counts
    // as off.
    const int split = value.indexOf(QLatin1Char('_'));
    const QString device = split < 0 ? value : value.left(split);
    const QString state = split < 0 ? QString() : value.mid(split + 1);
    const int route = audio_->getCurrentRouteType();
    const bool on = state == QLatin1String("on");
    if (device == QLatin1String("bluetooth")) {
        if (on) {
            if (route == 64)
                readNow(QStringLiteral("I am already speaking through blue-tooth!"));
            else if (!audio_->changeOutputRoute(64))
                readNow(QStringLiteral("Sorry, I can't connect to blue-tooth"));
        } else if (route != 64) {
            readNow(QStringLiteral("what blue-tooth?!"));
        } else {
            // A headset is tried first, and then the route is read again to see where the sound
            // really went. If that is the built-in receiver or still Bluetooth, the speaker is
            // chosen.
            const bool changed = audio_->changeOutputRoute(32);
            const int now = audio_->getCurrentRouteType();
            if (now != 0 && now != 64 && !changed) readNow(QStringLiteral("Sorry, I can't disconnect from blue-tooth"));
            if (now == 0 || now == 64) audio_->changeOutputRoute(16);
        }
    } else if (device == QLatin1String("speaker")) {
        if (on) {
            if (route == 16)
                readNow(QStringLiteral("I am already speaking through speakers"));
            else if (!audio_->changeOutputRoute(16))
                readNow(QStringLiteral("Sorry, I can't connect to speakers"));
        } else if (route != 16) {
            readNow(QStringLiteral("what speakers?! I don't use them"));
        } else {
            if (!audio_->changeOutputRoute(32)) readNow(QStringLiteral("Sorry, I can't disconnect from speakers"));
            // The built-in receiver is not accepted as a replacement, so in that case the sound
            // goes back to the speaker.
            if (audio_->getCurrentRouteType() == 0) {
                readNow(QStringLiteral("Sorry, I can't disconnect from speakers"));
                audio_->changeOutputRoute(16);
            }
        }
    }
}

}  // namespace tavrel
