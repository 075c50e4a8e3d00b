/*
 * Runs a speech recogniser in a loop: microphone samples are packed and stored in the kit, and the
 * kit's events are turned into delegate calls. Events arrive on the kit's thread and are handed to
 * the main thread, where a completed or empty recognition starts the next one unless a stop was
 * requested. Grammars are queued by name and compiled only when an activation finds the kit idle,
 * so changing the active set goes through a stop, the stopped event, and a restart. The flags
 * isBuilding_, stopped_ and disabled_ decide whether recognition may start. The shared alive_ flag
 * lets late callbacks notice that the engine is gone.
 */
#include "speech/recognizer/ASREngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>

#include "core/Log.h"
#include "core/MainThread.h"
#include "speech/audio/AudioInputSource.h"

namespace tavrel {

namespace {
// Inclusive lower bound: a confidence of 0.15 passes, because resultsFromKit rejects only values
// below it.
constexpr float kMinConfidence = 0.15f;
constexpr int kMaxCompeting = 3;
// Clears the low four bits of the kit's state before it is compared, so 0x0123 becomes 0x0120.
constexpr int kStateMask = 0xfff0;
// Both generateRO and the path built in addRO use this value; they must agree, or a grammar
// compiled under one package would be activated under another.
const QString kPackage = QStringLiteral("rp_en-us");

// Runs the main loop in short steps until done() or the time is up.
void waitWhile(const std::function<bool()>& busy, int maxMs) {
    QElapsedTimer t;
    t.start();
    while (busy() && t.elapsed() < maxMs) {
        // On the main thread the wait processes events, so kit events queued for that thread are
        // handled meanwhile; any other thread just sleeps. The limit is checked between steps, so
        // the wait can overrun it by the length of one step.
        if (isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        else
            QThread::msleep(10);
    }
}

// Flattens the tree depth first into name and value pairs. Names share one map, so a later element
// replaces an earlier one of the same name: city=Rome followed by city=Oslo leaves only Oslo.
void collectSemantics(const asrkit::SemanticElement& element, QMap<QString, QString>& into) {
    // An element of kind 1 yields its value and its sons are not visited; any other kind adds
    // nothing itself and only passes the walk on to its sons.
    if (element.kind == 1) {
        into.insert(element.name.isEmpty() ? QStringLiteral("result") : element.name, element.value);
        return;
    }
    for (const auto& son : element.sons) collectSemantics(son, into);
}
}  // namespace

// The temporary folder named to the kit: $TMPDIR when set, else the
// system's; any length (the text is built, not copied into a fixed buffer).
static QByteArray sessionOverrides() {
    QByteArray tmp = qgetenv("TMPDIR");
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so both take
    // the system folder.
    if (tmp.isEmpty()) tmp = QDir::tempPath().toUtf8();
    return QByteArray("[rp]\n\"path\"=\"") + tmp + "\"\n[languages]\n\"load\"=\"en-us\"\n[options]\n\"load\"=\"sat\"\n";
}

QString ASRError::getErrorMessage(const QString& phase, RecognizerKit* who, const QString& function, int code) {
    QString message = who ? who->errorMessage(code) : QString();
    QString buffer = who ? who->apiLogBuffer() : QString();
    // The kit's own texts go in last and in a single arg() call, so a sequence such as %1 inside
    // them is not taken for a placeholder. Without a kit both texts are empty.
    return QStringLiteral("\nPhase %1 - ERROR: ASR function \"%2\" failed with code %3:\n === Error message ===\n%4\n === Log Buffer ===\n%5\n")
        .arg(phase, function)
        .arg(code)
        .arg(message, buffer);
}

QString ASRError::getErrorMessage(const QString& phase, const QString& description) {
    return QStringLiteral("\nPhase %1 - \n=== Error message ===%2").arg(phase, description);
}

void GrammarGenerator::generateROForGrammar(const QString& grammar, const QString& name) {
    // The lookup only affects the debug line: a rule already known under this name is compiled
    // again all the same.
    if (asrInstance->findRuleByName(name)) logDebug("ASR", QStringLiteral("rule found:"));
    int state = 0;
    // Read before compiling, so that a failure logs the state the compile started from.
    asrInstance->getState(&state);
    const QByteArray bytes = grammar.toUtf8();
    int rc = asrInstance->generateRO(name, kPackage, bytes, name);
    if (rc != 0) {
        logDebug("ASR", QStringLiteral("current state is : %1").arg(state));
        throw ASRException{QStringLiteral("generateROForGrammar Error"),
                           QStringLiteral("lasrxOTFGenerateRO %1")
                               .arg(ASRError::getErrorMessage("generateROForGrammar", asrInstance, "lasrxOTFGenerateRO", rc))};
    }
}

void GrammarGenerator::clearCurrentROsOfInstance(RecognizerKit* instance) {
    int rc = instance->clearROs();
    if (rc != 0)
        throw ASRException{QStringLiteral("clearCurrentROs Error"),
                           QStringLiteral("lasrxClearROs %1").arg(ASRError::getErrorMessage("clearCurrentROs", instance, "lasrxClearROs", rc))};
}

// The first name that fails throws out of the loop: the names before it are already added and
// those after it are not tried.
void GrammarGenerator::addROs(const QStringList& names, RecognizerKit* instance) {
    for (const auto& name : names) addRO(name, instance);
}

void GrammarGenerator::addRO(const QString& name, RecognizerKit* instance) {
    // The kit is given package and name together, so "menu" is added as "rp_en-us/menu".
    int rc = instance->addRO(kPackage + QLatin1Char('/') + name);
    if (rc != 0)
        throw ASRException{QStringLiteral("addROs Error"),
                           QStringLiteral("lasrxAddRO %1").arg(ASRError::getErrorMessage("addROs", instance, "lasrxAddRO", rc))};
}

// Leaves kit_ and generator_ null, which is why the methods here test kit_ before using it.
ASREngine::ASREngine(ASREngineDelegate* delegate, NoSetup)
    : delegate_(delegate), alive_(std::make_shared<std::atomic<bool>>(true)) {}

ASREngine::ASREngine(ASREngineDelegate* delegate, std::shared_ptr<RecognizerKit> kit,
                     std::unique_ptr<AudioInputSource> microphone)
    : delegate_(delegate), kit_(kit ? std::move(kit) : makeRecognizerKit()), microphone_(std::move(microphone)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    // The generator keeps a plain pointer to the kit. kit_ is declared before generator_, so it is
    // destroyed after it.
    generator_ = std::make_unique<GrammarGenerator>(kit_.get());
    initializeSession();
}

ASREngine::~ASREngine() {
    // Lowered first, so that calls already queued for the main thread and hooks still held by the
    // kit do nothing from here on.
    alive_->store(false);
    if (!kit_) return;
    audioEventListeners_.clear();
    // The microphone stops before the instance is deleted, because its callback stores samples in
    // the kit.
    if (microphone_) microphone_->stop();
    if (hasSession_) {
        // The callbacks capture this, and the kit is shared and may outlive the engine, so they
        // are taken off before the instance and the session are deleted.
        kit_->setCallbackGetEvent(nullptr);
        kit_->setAudioGetEvent(nullptr);
        kit_->setAudioHooks({});
        kit_->deleteInstance();
        kit_->deleteSession();
        hasSession_ = false;
    }
}

void ASREngine::reportError(const QString& phase, const QString& function, int code) {
    QString text = ASRError::getErrorMessage(phase, kit_.get(), function, code);
    if (delegate_) delegate_->asrEngineError(text);
}

// The hooks are how the kit says whether it wants audio: they only flip listen_, which
// microphoneSamples checks on each delivery. The microphone itself keeps running.
bool ASREngine::registerAudioHooks(bool reportFailures) {
    asrkit::AudioHooks hooks;
    std::weak_ptr<std::atomic<bool>> aliveWeak = alive_;
    auto on = [this, aliveWeak] {
        if (auto a = aliveWeak.lock(); a && *a) listen_.store(true);
        return 0;
    };
    auto off = [this, aliveWeak] {
        if (auto a = aliveWeak.lock(); a && *a) listen_.store(false);
        return 0;
    };
    hooks.open = on;
    hooks.start = on;
    hooks.close = off;
    hooks.stop = off;
    // Once the engine is gone this answers "stopped", so the kit is not told that audio is still
    // coming.
    hooks.isStopped = [this, aliveWeak] {
        auto a = aliveWeak.lock();
        return !(a && *a && listen_.load());
    };
    int rc = kit_->setAudioHooks(hooks);
    if (rc != 0 && reportFailures) reportError("initialization", "lasrxSetAudioOpen", rc);
    return rc == 0;
}

bool ASREngine::initializeSession() {
    if (!kit_) {
        if (delegate_) delegate_->asrEngineError(ASRError::getErrorMessage("initialization", "no recogniser kit"));
        return false;
    }
    bool instanceMade = false;
    auto fail = [&](const char* function, int rc) {
        // Reported before anything is deleted, since the message text and log are read from the
        // kit.
        reportError("initialization", function, rc);
        if (instanceMade) kit_->deleteInstance();
        kit_->deleteSession();
        hasSession_ = false;
        return false;
    };
    int rc = kit_->newSession(sessionOverrides());
    if (rc) return fail("lasrxNewSession", rc);
    if ((rc = kit_->setAudioMode(4))) return fail("lasrxSetAudioMode", rc);
    if ((rc = kit_->newInstance())) return fail("lasrxNewInstance", rc);
    // From here on a failure must delete the instance as well as the session.
    instanceMade = true;
    if ((rc = kit_->setEpdMode(1))) return fail("lasrxSetEpdMode", rc);
    if ((rc = kit_->setEpdEndSilenceLength(800))) return fail("lasrxSetEpdEndSilenceLength", rc);
    if ((rc = kit_->enableEvent(asrkit::EventPartialResult, true))) return fail("lasrxEnableEvent", rc);
    // The callbacks hold only a weak reference, and test it when the queued call runs rather than
    // when it is queued, because the engine may be destroyed in between.
    std::weak_ptr<std::atomic<bool>> aliveWeak = alive_;
    rc = kit_->setCallbackGetEvent([this, aliveWeak](int event, int reason) {
        // The kit's worker thread: hand the event to the main thread without waiting.
        runOnMainThread([this, aliveWeak, event, reason] {
            if (auto a = aliveWeak.lock(); a && *a) handleKitEvent(event, reason);
        });
    });
    if (rc) return fail("lasrxSetCallbackGetEvent", rc);
    if (!registerAudioHooks(false)) return fail("lasrxSetAudioOpen", kit_->setAudioHooks({}));
    // A missing microphone does not fail the session: setupAudioInput reports it and sets
    // disabled_, and initAudioUnitSource can try again later.
    setupAudioInput();
    rc = kit_->setAudioGetEvent([this, aliveWeak](int audioEvent) {
        runOnMainThread([this, aliveWeak, audioEvent] {
            if (auto a = aliveWeak.lock(); a && *a) handleAudioEvent(audioEvent);
        });
    });
    if (rc) return fail("lasrxSetAudioGetEvent", rc);
    // Three hypotheses match kMaxCompeting, the most that resultsFromKit passes on.
    if ((rc = kit_->setNumHypos(3))) {
        if (delegate_)
            delegate_->asrEngineError(
                ASRError::getErrorMessage("initialization", "ERROR: function \"lasrxSetNumHypos\" failed\n"));
        kit_->deleteInstance();
        kit_->deleteSession();
        hasSession_ = false;
        return false;
    }
    hasSession_ = true;
    return true;
}

bool ASREngine::setupAudioInput() {
    // A microphone given to the constructor is used as it is; one is made here when there was none
    // or an earlier one was dropped.
    if (!microphone_) microphone_ = makeAudioInputSource();
    auto failed = [this](const QString& name, const QString& reason) {
        audioFatalError(name, reason);
        // Without a microphone there is nothing to recognise.
        microphone_.reset();
        disabled_ = true;
        if (delegate_) delegate_->asrEngineError(ASRError::getErrorMessage("initialization", name + " " + reason));
        return false;
    };
    if (!microphone_) return failed("Unable to find voice unit audio component!", "Code: 0");
    inputBuffer_.clear();
    inputBusTimestamp_ = 0;
    if (!microphone_->isRunning() &&
        !microphone_->start([this](const int16_t* s, size_t n) { microphoneSamples(s, n); }))
        return failed("Failed to start voice unit!", microphone_->errorString());
    return true;
}

// Works in bytes with packets of 4, that is two samples. Three samples (6 bytes) on an empty
// buffer store one packet and keep 2 bytes; two more samples then complete that packet with their
// first 2 bytes and leave 2 bytes over again. Samples that arrive while the kit is not listening
// are dropped.
void ASREngine::microphoneSamples(const int16_t* samples, size_t count) {
    if (!listen_.load() || !kit_) return;
    // Whole packets go to the kit; a partial packet waits for the next delivery.
    const char* bytes = reinterpret_cast<const char*>(samples);
    size_t total = count * sizeof(int16_t);
    size_t pos = 0;
    // The kept bytes are older than this delivery, so their packet must be completed and stored
    // first to keep the samples in order.
    if (!inputBuffer_.isEmpty()) {
        size_t need = kPacketSize - size_t(inputBuffer_.size());
        size_t take = std::min(need, total);
        inputBuffer_.append(bytes, qsizetype(take));
        pos = take;
        if (inputBuffer_.size() < kPacketSize) return;
        kit_->audioStore(reinterpret_cast<const int16_t*>(inputBuffer_.constData()), kPacketSize / 2, false);
        // Counts samples, not bytes: each packet adds 2.
        inputBusTimestamp_ += kPacketSize / 2;
        inputBuffer_.clear();
    }
    // Integer division rounds down to full packets: 10 remaining bytes give 8, and the last 2 are
    // kept below.
    size_t whole = (total - pos) / kPacketSize * kPacketSize;
    if (whole) {
        // Handing the whole run of packets in one call keeps the order and the
        // content the same as packet by packet, with far fewer calls.
        kit_->audioStore(reinterpret_cast<const int16_t*>(bytes + pos), whole / 2, false);
        inputBusTimestamp_ += whole / 2;
        pos += whole;
    }
    if (pos < total) inputBuffer_.append(bytes + pos, qsizetype(total - pos));
}

void ASREngine::initAudioUnitSource() {
    if (kit_ && hasSession_) registerAudioHooks(true);
    // Cleared before setupAudioInput, which sets it again on failure; the other order would hide
    // that failure.
    disabled_ = false;
    setupAudioInput();
}

void ASREngine::disableAudioUnit() {
    // The kit recognises for as long as it listens: stop it, then give a
    // decode in progress up to 5 s to finish.
    if (isRecognizing()) {
        // Set before the wait, which may deliver a result or silence event; with stopped_ true
        // those handlers do not start recognition again.
        stopped_ = true;
        kit_->stop();
    }
    waitWhile([this] { return isRecognizing(); }, 5000);
    // The active set is emptied, so grammars must be activated again before the audio unit is next
    // used.
    if (kit_ && hasSession_) kit_->clearROs();
    disabled_ = true;
    if (microphone_) microphone_->stop();
    microphone_.reset();
}

int ASREngine::kitState() {
    int state = 0;
    if (kit_) kit_->getState(&state);
    return state & kStateMask;
}

bool ASREngine::isRecognizing() { return kitState() == asrkit::StateRecognizing; }
bool ASREngine::isIdle() { return kitState() == asrkit::StateIdle; }

void ASREngine::startRecognition() {
    // A start during an activation is ignored rather than queued, since activateROsNow starts
    // recognition itself once the new set is in place.
    if (disabled_ || isBuilding_ || !kit_) return;
    // Cleared even when the kit is already recognising, so that the loop carries on after the
    // current utterance.
    stopped_ = false;
    if (!isRecognizing()) {
        int rc = kit_->recog();
        if (rc != 0) logWarning("ASR", ASRError::getErrorMessage("startRecognition", kit_.get(), "lasrxRecog", rc));
    }
}

void ASREngine::stopRecognition() {
    stopped_ = true;
    if (kit_ && isRecognizing()) {
        kit_->stop();
    } else {
        // Nothing is running, so no stopped event will come from the kit. One is raised here
        // instead, so that the delegate and a pending activation still move on.
        std::weak_ptr<std::atomic<bool>> aliveWeak = alive_;
        runOnMainThread([this, aliveWeak] {
            if (auto a = aliveWeak.lock(); a && *a) recognitionStoppedEvent();
        });
    }
}

bool ASREngine::buildDynamicSrcGrammar(const QString& grammar, const QString& roName) {
    if (isBuilding_) logDebug("ASR", QStringLiteral("try to submit dynamic while building"));
    // Grammars are only queued here and compiled by activateROsNow. A second text for a queued
    // name replaces the first in its place, so only the newer one is compiled.
    for (auto& task : gbTasks_) {
        if (task.first == roName) {
            task.second = grammar;
            return true;
        }
    }
    gbTasks_.append({roName, grammar});
    return true;
}

bool ASREngine::activateROs(const QStringList& roNames) {
    // Set before stopping, because recognitionStoppedEvent looks at it to decide whether to carry
    // out the activation. The true returned below means the request was accepted, not that the
    // grammars are active; a failure is told through activationFailed.
    isBuilding_ = true;
    {
        std::lock_guard<std::mutex> g(roTasksLock_);
        roTasks_.append(roNames);
    }
    stopRecognition();
    return true;
}

void ASREngine::addAudioEnventListener(ASRAudioEventListener* listener) {
    if (listener) audioEventListeners_.insert(listener);
}

void ASREngine::removeAudioEnventListener(ASRAudioEventListener* listener) { audioEventListeners_.erase(listener); }

void ASREngine::handleAudioEvent(int audioEvent) {
    // Iterates over a copy, so a listener may add or remove listeners from inside its callback.
    auto listeners = audioEventListeners_;
    for (auto* l : listeners) {
        switch (audioEvent) {
        case asrkit::AudioStopped: l->audioStopped(); break;
        case asrkit::AudioWaitingSamples: l->audioWaitingSamples(); break;
        case asrkit::AudioRunning: l->audioRunning(); break;
        case asrkit::AudioWaitingStopped: l->audioWaitingStopped(); break;
        default: break;
        }
    }
}

void ASREngine::handleKitEvent(int event, int reason) {
    switch (event) {
    case asrkit::EventVoiceStarted:
        if (delegate_) delegate_->voiceDetected();
        break;
    case asrkit::EventCompleted:
        if (reason == asrkit::ReasonResult) {
            // Returns here so that a result is not also treated as a stop or as silence by the
            // reason checks below. A completion with another reason goes on to them.
            recognitionCompleted();
            return;
        }
        break;
    case asrkit::EventPartialResult: {
        QString partial;
        if (kit_) kit_->partialResult(&partial);
        break;
    }
    default: break;
    }
    if (reason == asrkit::ReasonStopped)
        recognitionStoppedEvent();
    else if (reason == asrkit::ReasonNothingDetected || reason == asrkit::ReasonTooSoon || reason == asrkit::ReasonTimeout)
        nothingDetected();
}

void ASREngine::recognitionCompleted() {
    analyseResult();
    // Tested after the delegate has had the result, so a stopRecognition call made from its
    // callback prevents the restart.
    if (!stopped_) startRecognition();
}

void ASREngine::nothingDetected() {
    if (!stopped_) startRecognition();
}

void ASREngine::recognitionStoppedEvent() {
    if (delegate_) delegate_->recognitionStopped();
    // The delegate hears of the stop first. A startRecognition call from its callback has no
    // effect while isBuilding_ is set.
    if (isBuilding_) activateROsNow(true);
}

RecognitionResultList ASREngine::resultsFromKit(const asrkit::Result& r, bool* competingOut) {
    const bool competing = r.rejectionAdvice == asrkit::AdviceCompeting;
    if (competingOut) *competingOut = competing;
    RecognitionResultList list;
    for (const auto& h : r.hypotheses) {
        // Ends the scan instead of skipping, so hypotheses after the first weak one are not looked
        // at: with competing advice 0.60, 0.40, 0.10 gives two results, and without it only the
        // first.
        if (h.confidence < kMinConfidence) break;
        QMap<QString, QString> semantics;
        for (const auto& element : h.interpretations) collectSemantics(element, semantics);
        auto result = RecognitionResult::initWithResult(h.text, semantics, h.confidence, r.signalToNoiseRatio);
        // Keeps what follows the first slash, so "a/b" gives "b"; a text without a slash is kept
        // whole.
        const int slash = h.roNameAndRule.indexOf(QLatin1Char('/'));
        result->roName = slash >= 0 ? h.roNameAndRule.mid(slash + 1) : h.roNameAndRule;
        list.append(result);
        if (!competing || list.size() >= kMaxCompeting) break;
    }
    return list;
}

void ASREngine::analyseResult() {
    asrkit::Result r;
    if (!kit_ || kit_->getResult(&r) != 0) {
        // A null result tells the delegate that nothing usable was recognised; the same is sent
        // below when no hypothesis reaches the threshold.
        if (delegate_) delegate_->recognitionResult(nullptr);
        return;
    }
    bool competing = false;
    const RecognitionResultList list = resultsFromKit(r, &competing);
    if (!delegate_) return;
    if (competing) {
        if (!list.isEmpty()) delegate_->filterMultiRecognitionResults(list);
    } else {
        delegate_->recognitionResult(list.isEmpty() ? nullptr : list.first());
    }
}

void ASREngine::activateROsNow(bool restart) {
    if (!kit_) return;
    // The set is changed only while the kit is idle. isBuilding_ stays true, so the next
    // recognitionStoppedEvent comes back here, as often as it takes.
    if (!isIdle()) {
        stopRecognition();
        return;
    }
    // A grammar that does not compile is logged and dropped; the others
    // still compile (kept, it would fail every later activation again).
    const auto tasks = gbTasks_;
    gbTasks_.clear();
    for (const auto& task : tasks) {
        try {
            generator_->generateROForGrammar(task.second, task.first);
        } catch (const ASRException& e) {
            logWarning("ASR", QStringLiteral("engine:buildDynamicSrcGrammar fail: \n%1 %2").arg(e.name, e.reason));
        }
    }
    try {
        // Loops because another request may be added while this one is applied; the lock is held
        // only to take the names, not during the kit calls. With requests A and B waiting, only B
        // is applied.
        for (;;) {
            QStringList names;
            {
                std::lock_guard<std::mutex> g(roTasksLock_);
                if (roTasks_.isEmpty()) break;
                names = roTasks_.last();  // the latest request wins
                roTasks_.clear();
            }
            generator_->clearCurrentROsOfInstance(kit_.get());
            generator_->addROs(names, kit_.get());
        }
        // Must be cleared before the restart, since startRecognition returns at once while it is
        // set.
        isBuilding_ = false;
        if (restart) startRecognition();
    } catch (const ASRException& e) {
        logWarning("ASR", QStringLiteral("engine:activateROs fail: \n%1 %2").arg(e.name, e.reason));
        // Cleared on failure too, so that later starts are not blocked. Recognition is not
        // restarted here, and the delegate decides what follows.
        isBuilding_ = false;
        if (delegate_) delegate_->activationFailed();
    }
}

// One line for logs, such as: yes {result=yes} conf 0.82 snr 12.5 [menu]. The semantic pairs come
// in key order, because QMap is sorted.
QString RecognitionResult::description() const {
    QStringList sem;
    for (auto it = semanticValue.begin(); it != semanticValue.end(); ++it) sem << it.key() + "=" + it.value();
    return QStringLiteral("%1 {%2} conf %3 snr %4 [%5]")
        .arg(result, sem.join(", "))
        .arg(double(confidence), 0, 'f', 2)
        .arg(double(singnalToNoiseRatio), 0, 'f', 1)
        .arg(roName);
}

}  // namespace tavrel
