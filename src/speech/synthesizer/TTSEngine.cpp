/*
 * Passes read and stop requests to one synthesiser kit session and turns the kit's events into
 * states for the delegate. Reads go to the kit at once when nothing is waiting and the reader is
 * ready, otherwise through commandQueue_, which processQueue() works off on a timer. A stop
 * empties that queue and stops the kit directly, with a second stop queued if the engine still
 * seems busy. Events arrive in handleEvent() on the kit's thread, which sets engineState_ and
 * readerReady_ and posts the news to the main thread. openPrompts_ joins both sides: a stop marks
 * its prompts, and each end then counts as stopped or idle.
 */
#include "speech/synthesizer/TTSEngine.h"

#include <cstdio>
#include <utility>

#include "core/Log.h"
#include "core/MainThread.h"

namespace tavrel {

namespace {
// Callers pass positions in this table, so its order must stay as it is. Entry 0 is not reached,
// because AvailableVoices() turns away numbers below 1.
const char* const kVoices[] = {"Susan",    "Susan",    "Dave",   "Steven",   "Allison",   "Katrin",    "Stefan",
                               "Florence", "Juliette", "Magnus", "Frida",    "Mikko",     "Milla",     "Dmitri",
                               "Olga",     "Sven",     "Annika", "Felipe",   "Fernanda",  "Gabriela",  "Empar",
                               "Carmela",  "Willem",   "Amalia", "Eusebio",  "Giulia",    "PaolaLuca", "Alan",
                               "Zeynep",   "Kerem",    "Charlotte", "Susan", "Krzysztof", "Zosia",     "Elizabeth",
                               "Simon",    "Kate"};
const char* const kLanguages[] = {"EnglishUs", "EnglishUs",  "German",    "French",    "Danish",   "Finnish", "Russian",
                                  "Swedish",   "Brazilian",  "Valencian", "Catalan",   "Dutch",    "Portuguese",
                                  "Italian",   "Greek",      "Australian", "Turkish",  "Canadian", "Polish",
                                  "EnglishUK"};
}  // namespace

QString TTSEngine::AvailableVoices(int number) {
    // Valid numbers run from 1 to 36: 4 gives Allison and 36 gives Kate, while 0 or 37 falls back
    // to Susan.
    if (number < 1 || number >= int(std::size(kVoices))) return QStringLiteral("Susan");
    return QString::fromLatin1(kVoices[number]);
}

QString TTSEngine::AvailableLanguage(int number) {
    // Valid numbers run from 1 to 19: 2 gives German and 19 gives EnglishUK, while 20 falls back
    // to EnglishUs.
    if (number < 1 || number >= int(std::size(kLanguages))) return QStringLiteral("EnglishUs");
    return QString::fromLatin1(kLanguages[number]);
}

// Leaves kit_ null and hasSession_ false, for derived engines that override the operations. The
// setters here would only report the missing session.
TTSEngine::TTSEngine(TTSEngineDelegate* delegate, NoSetup)
    : delegate_(delegate), alive_(std::make_shared<std::atomic<bool>>(true)) {}

TTSEngine::TTSEngine(TTSEngineDelegate* delegate, std::shared_ptr<SynthesizerKit> kit)
    : delegate_(delegate), kit_(std::move(kit)), alive_(std::make_shared<std::atomic<bool>>(true)) {}

std::unique_ptr<TTSEngine> TTSEngine::init(TTSEngineDelegate* delegate, std::shared_ptr<SynthesizerKit> kit) {
    if (!kit) kit = makeSynthesizerKit();
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TTSEngine> engine(new TTSEngine(delegate, std::move(kit)));
    // By now initReader() has told the delegate why it failed; the half-built engine is destroyed
    // on return.
    if (!engine->initReader()) return nullptr;
    return engine;
}

TTSEngine::~TTSEngine() { clearReaders(); }

void TTSEngine::clearReaders() {
    {
        // Waits for an event the kit's thread is handling right now.
        std::lock_guard<std::recursive_mutex> g(*eventsLock_);
        // Cleared before the kit is stopped, so that an end caused by that stop is dropped, as are
        // notices already posted to the main thread. The lock is released before the kit calls, so
        // an event arriving meanwhile can get through and be turned away.
        alive_->store(false);
    }
    comQueueTimer_.stop();
    if (kit_ && hasSession_) {
        kit_->setCallback(nullptr);
        kit_->stop();
        kit_->deleteSession();
    }
    hasSession_ = false;
    std::lock_guard<std::mutex> g(promptsLock_);
    openPrompts_.clear();
    endedEarly_.clear();
}

bool TTSEngine::initReader() {
    if (!kit_) {
        if (delegate_) delegate_->didFinishConfiguration(false, QStringLiteral("no synthesiser kit"));
        return false;
    }
    // The callback holds only weak references, so a kit that outlives the engine can still call it
    // without harm.
    std::weak_ptr<std::atomic<bool>> aliveWeak = alive_;
    auto fail = [&](int rc) {
        // The text is fetched before the session it concerns is deleted.
        const QString text = kit_->errorMessage(rc);
        kit_->deleteSession();
        hasSession_ = false;
        if (delegate_) delegate_->didFinishConfiguration(false, text);
        return false;
    };
    int rc = kit_->newSession();
    if (rc) return fail(rc);
    if ((rc = kit_->newReader())) return fail(rc);
    if ((rc = kit_->setParam("TextCoding", "utf8"))) return fail(rc);
    std::weak_ptr<std::recursive_mutex> lockWeak = eventsLock_;
    rc = kit_->setCallback([this, aliveWeak, lockWeak](const ttskit::Event& event) {
        const auto held = lockWeak.lock();
        if (!held) return;
        std::lock_guard<std::recursive_mutex> g(*held);
        // The flag is tested with the events lock held, and clearReaders() clears it under the
        // same lock, so the engine can't go away halfway through handleEvent().
        if (auto a = aliveWeak.lock(); a && *a) handleEvent(event);
    });
    if (rc) return fail(rc);
    if ((rc = kit_->setAudio(nullptr, ttskit::kSampleRate, 0))) return fail(rc);
    // Set only after every step has worked, since the setters, the queue and clearReaders() take
    // it as leave to call the kit.
    hasSession_ = true;
    readerReady_ = true;
    engineState_ = ReaderStateIdle;
    invalidityPeriod_ = 0;
    comQueueTimer_.setInterval(kTickMs);
    connect(&comQueueTimer_, &QTimer::timeout, this, &TTSEngine::processQueue);
    comQueueTimer_.start();
    return true;
}

// With the timer off, neither the queue nor the readiness timeout moves unless processQueue() is
// called by hand.
void TTSEngine::setQueueTimerEnabled(bool on) {
    if (on)
        comQueueTimer_.start();
    else
        comQueueTimer_.stop();
}

void TTSEngine::read(const QString& text, quint64* promptHolder) {
    // Empty text is dropped without any event, and promptHolder is left untouched.
    if (text.isEmpty()) return;
    queueReadWithText((text + QStringLiteral(" .")).toUtf8(), promptHolder);
}

void TTSEngine::queueReadWithText(const QByteArray& text, quint64* holder) {
    // Counted when asked for, not when handed over, so that even a read still waiting turns an
    // earlier end into a stopped one.
    ++readsAsked_;
    // The command copies the text but keeps only the pointer to the holder, which must therefore
    // stay valid until the command is handed over.
    auto cmd = std::make_unique<ReaderCmd>(ttsCommandRead, &text, 0, holder);
    // A read that finds nothing waiting and the reader ready need not wait
    // for the tick; it counts as that tick's command, so the pace stays one
    // command a tick.
    if (hasSession_ && commandQueue_.empty() && readerReady_.load() && !handedSinceTick_) {
        // The first flag makes further reads queue until the next tick, the second makes that tick
        // send nothing itself. Of two reads made within one tick, the first goes now and the
        // second no sooner than the second tick from here.
        handedSinceTick_ = true;
        handedAtOnce_ = true;
        handOver(*cmd);
        return;
    }
    commandQueue_.push_back(std::move(cmd));
}

// Mutes before stopping and then puts the old volume back. Each of the three volume calls reports
// to the delegate, so one stop brings three didFinishConfiguration() calls.
void TTSEngine::stop() {
    const int volume = getVolume();
    setVolume(0);
    stopReader();
    setVolume(volume);
}

void TTSEngine::stopReader() { queueStop(); }

void TTSEngine::stopDirect() {
    // Reads still waiting are dropped; they never had a prompt id, so no state change is told for
    // them.
    commandQueue_.clear();
    readerReady_ = true;
    // Must come before kit_->stop(): the kit may report the ends during that call, and they count
    // as stopped only if already marked.
    markOpenPromptsStopped();
    if (!kit_ || kit_->stop() != 0) logWarning("TTS", QStringLiteral("----->>>>>>>>>>>> Library - On Error in Stop Queue."));
}

void TTSEngine::queueStop() {
    stopDirect();
    // Read after the direct stop. If the end has already been heard, no second stop is needed.
    const int s = engineState_.load();
    if (s != ReaderStateIdle && s != ReaderStateStopped)
        commandQueue_.push_back(std::make_unique<ReaderCmd>(ttsCommandStop, nullptr, 0, nullptr));
}

void TTSEngine::processQueue() {
    if (!hasSession_) {
        if (delegate_) delegate_->didFinishConfiguration(false, kNoSessionText);
        return;
    }
    // A read handed over at once since the last tick was this tick's command.
    const bool handedAtOnce = std::exchange(handedAtOnce_, false);
    handedSinceTick_ = false;
    if (!readerReady_.load()) {
        // Frees the queue when no event comes. Five ticks make 1000 ms, which is not yet over the
        // limit; the sixth makes 1200 and sets the reader ready, and the seventh can hand over a
        // command.
        invalidityPeriod_ += kTickMs;
        if (invalidityPeriod_ > kReadyAfterMs) {
            readerReady_ = true;
            invalidityPeriod_ = 0;
        }
        return;
    }
    invalidityPeriod_ = 0;
    if (commandQueue_.empty() || handedAtOnce) return;
    std::unique_ptr<ReaderCmd> cmd = std::move(commandQueue_.front());
    commandQueue_.pop_front();
    handedSinceTick_ = true;
    handOver(*cmd);
}

void TTSEngine::handOver(const ReaderCmd& cmd) {
    const int s = engineState_.load();
    if (cmd.getCommand() == ttsCommandRead) {
        // Cleared before the kit is called, so that an event arriving during the call can set it
        // again without being overwritten.
        readerReady_ = false;
        if (s == ReaderStatePaused) kit_->stop();
        quint64 localId = 0;
        // The id is needed for openPrompts_ even when the caller didn't ask for it.
        quint64* id = cmd.getPromptIdHolder() ? cmd.getPromptIdHolder() : &localId;
        {
            std::lock_guard<std::mutex> g(promptsLock_);
            // promptsLock_ is not held across kit_->read(), because an end reported during that
            // call takes the same lock in takeEndOfPrompt().
            handingRead_ = true;
        }
        int rc = kit_->read(cmd.getArgumant(), true, id);
        {
            // The kit may end a short prompt before read() returns its id.
            std::lock_guard<std::mutex> g(promptsLock_);
            handingRead_ = false;
            // If prompt 7 ended during the call, its id is in endedEarly_ and it is not opened;
            // otherwise it would stay open with no end left to close it.
            if (rc == 0 && !endedEarly_.count(*id)) openPrompts_.emplace(*id, false);
            endedEarly_.clear();
        }
        if (rc != 0)
            logWarning("TTS", QStringLiteral("----->>>>>>>>>>>> Library -On Error in Read Queue. %1").arg(kit_->errorMessage(rc)));
    } else {
        markOpenPromptsStopped();
        // The state may have changed since the stop was queued; if the speech has ended by now,
        // the kit is left alone.
        if (s != ReaderStateStopped && s != ReaderStateIdle) {
            readerReady_ = false;
            if (kit_->stop() != 0) logWarning("TTS", QStringLiteral("----->>>>>>>>>>>> Library - On Error in Stop Queue."));
        }
    }
}

void TTSEngine::handleEvent(const ttskit::Event& event) {
    // The kit's thread: record the state, then hand the news to the main thread.
    switch (event.type) {
    case ttskit::TTSEVT_AUDIOSTART:
        engineState_ = ReaderStateSpeaking;
        notifyChangeOfEngineStateWithPromptId(event.promptId, ReaderStateSpeaking);
        break;
    case ttskit::TTSEVT_ENDOFSPEECH: {
        // Taken before the prompt is closed, so that a read asked for from here on is seen as
        // newer than this end.
        const quint64 asked = readsAsked_.load();
        const int state = takeEndOfPrompt(event.promptId) ? ReaderStateStopped : ReaderStateIdle;
        engineState_ = state;
        notifyChangeOfEngineStateWithPromptId(event.promptId, state, asked);
        break;
    }
    case ttskit::TTSEVT_PAUSE:
        engineState_ = ReaderStatePaused;
        notifyChangeOfEngineStateWithPromptId(event.promptId, ReaderStatePaused);
        break;
    case ttskit::TTSEVT_RESUME:
        engineState_ = ReaderStateResumed;
        notifyChangeOfEngineStateWithPromptId(event.promptId, ReaderStateResumed);
        break;
    case ttskit::TTSEVT_ERROR:
        logWarning("TTS", QStringLiteral("--->>>>>> PromptID no. %1 - Event TTSEVT_ERROR.").arg(event.promptId));
        break;
    default: break;
    }
    // Any event, errors and unknown ones included, shows that the kit is responding, so the next
    // command may go. A read can thus follow while the previous prompt is still speaking.
    readerReady_ = true;
}

void TTSEngine::markOpenPromptsStopped() {
    std::lock_guard<std::mutex> g(promptsLock_);
    for (auto& [id, stopped] : openPrompts_) stopped = true;
}

// Closes the prompt; true when a stop was asked while it was open.
bool TTSEngine::takeEndOfPrompt(quint64 promptId) {
    std::lock_guard<std::mutex> g(promptsLock_);
    auto it = openPrompts_.find(promptId);
    if (it == openPrompts_.end()) {
        // The id may belong to the read being handed over right now; handOver() looks for it here
        // once read() has returned.
        if (handingRead_) endedEarly_.insert(promptId);
        return false;
    }
    const bool stopped = it->second;
    openPrompts_.erase(it);
    return stopped;
}

void TTSEngine::notifyChangeOfEngineStateWithPromptId(quint64 promptId, int state, quint64 readsAskedAtEnd) {
    QVariantMap details;
    details.insert(READER_STATE_DETAIL_NEW_STATE, state);
    details.insert(READER_STATE_DETAIL_PROMPTID, promptId);
    std::weak_ptr<std::atomic<bool>> aliveWeak = alive_;
    runOnMainThread([this, aliveWeak, details, state, readsAskedAtEnd]() mutable {
        auto a = aliveWeak.lock();
        if (!a || !*a || !delegate_) return;
        // If the end was heard at 3 reads and a fourth was asked for before this ran, the counts
        // differ and the delegate is told stopped. engineState_ itself stays idle.
        if (state == ReaderStateIdle && readsAsked_.load() != readsAskedAtEnd)
            details.insert(READER_STATE_DETAIL_NEW_STATE, int(ReaderStateStopped));
        delegate_->readerStateChangedTo(details);
    });
}

// Success is reported too, so the delegate hears about each setter and getter call.
void TTSEngine::tellConfiguration(int status) {
    if (!delegate_) return;
    delegate_->didFinishConfiguration(status == 0, status == 0 ? kNoErrorText : kit_->errorMessage(status));
}

bool TTSEngine::setVolume(int value) {
    if (!hasSession_) {
        if (delegate_) delegate_->didFinishConfiguration(false, kNoSessionText);
        return false;
    }
    int rc = kit_->setVolume(value);
    tellConfiguration(rc);
    return rc == 0;
}

bool TTSEngine::setSpeed(int value) {
    if (!hasSession_) {
        if (delegate_) delegate_->didFinishConfiguration(false, kNoSessionText);
        return false;
    }
    int rc = kit_->setSpeed(value);
    tellConfiguration(rc);
    return rc == 0;
}

bool TTSEngine::setPitch(int value) {
    if (!hasSession_) {
        if (delegate_) delegate_->didFinishConfiguration(false, kNoSessionText);
        return false;
    }
    int rc = kit_->setPitch(value);
    tellConfiguration(rc);
    return rc == 0;
}

// Gives -1 both without a session and when the kit fails; only the text sent to the delegate tells
// the two apart.
int TTSEngine::getVolume() {
    if (!hasSession_) {
        if (delegate_) delegate_->didFinishConfiguration(false, kNoSessionText);
        return -1;
    }
    int value = -1;
    int rc = kit_->getVolume(&value);
    tellConfiguration(rc);
    return rc == 0 ? value : -1;
}

int TTSEngine::getSpeed() {
    if (!hasSession_) {
        if (delegate_) delegate_->didFinishConfiguration(false, kNoSessionText);
        return -1;
    }
    int value = -1;
    int rc = kit_->getSpeed(&value);
    tellConfiguration(rc);
    return rc == 0 ? value : -1;
}

// A failed step doesn't end the set-up: the remaining steps still run, and the result is true only
// if all of them worked.
bool TTSEngine::configPersona(int voice, int language) {
    if (!hasSession_) {
        if (delegate_) delegate_->didFinishConfiguration(false, kNoSessionText);
        return false;
    }
    bool ok = true;
    int rc = 0;
    int voiceHandle = -1, languageHandle = -1;
    if ((rc = kit_->newVoice(AvailableVoices(voice), &voiceHandle))) {
        std::printf("ttsNewVoice %s\n", qPrintable(kit_->errorMessage(rc)));
        ok = false;
    }
    // A language of 0 or less leaves the kit's language as it is.
    if (language > 0 && (rc = kit_->newLanguage(AvailableLanguage(language), &languageHandle))) {
        std::printf("ttsNewLanguage %s\n", qPrintable(kit_->errorMessage(rc)));
        ok = false;
    }
    // A handle still below zero was never obtained, so its step is skipped.
    if (voiceHandle >= 0 && (rc = kit_->setVoice(voiceHandle))) {
        std::printf("ttsSetVoice %s\n", qPrintable(kit_->errorMessage(rc)));
        ok = false;
    }
    if (languageHandle >= 0 && (rc = kit_->setLanguage(languageHandle))) {
        std::printf("ttsSetLanguage %s\n", qPrintable(kit_->errorMessage(rc)));
        ok = false;
    }
    std::fflush(stdout);
    // The call stands to the left of && so that it runs even when ok is already false.
    ok = setSpeed(40) && ok;
    ok = setPitch(50) && ok;
    // Sums up after the reports of setSpeed() and setPitch(). A later success sets rc back to 0,
    // for instance a good newLanguage() after a failed newVoice(), hence the fallback to
    // ErrEngine.
    if (delegate_) delegate_->didFinishConfiguration(ok, ok ? kNoErrorText : kit_->errorMessage(rc ? rc : ttskit::ErrEngine));
    return ok;
}

}  // namespace tavrel
