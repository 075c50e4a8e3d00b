#include "brain/voice/ListeningEngine.h"

#include <algorithm>

#include "brain/voice/VoiceConsole.h"
#include "brain/voice/VoiceValues.h"
#include "core/Log.h"
#include "core/Plist.h"
#include "core/Settings.h"
#include "speech/audio/AudioTrace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace tavrel {

namespace {
const QString kGarbage = QStringLiteral("garbage");
const QString kDynamic = QStringLiteral("dynamic");
const QString kCustomizedContext = QStringLiteral("customized_context");
const QString kFilter = QStringLiteral("filter");
const QString kCallTavrel = QStringLiteral("call_tavrel");
// A question whose end the speaker never reported (cut off, or nothing
// spoken) holds back no answer that began this long after it was asked.
constexpr double kLongestQuestionSeconds = 10.0;
// The recogniser doubts a one-word result however well it was heard, and a
// question's answers are one word: one heard at least this well answers it.
constexpr float kWellHeardAnswer = 0.6f;

bool isAnswerGrammar(const QString& grammar) {
    return grammar == QLatin1String("confirmation") || grammar == QLatin1String("cancel") || grammar == kFilter;
}
}  // namespace

QString ListeningEngine::grammarResourcePath(const QString& name) {
    return DeploymentSettings::resourcePath(QStringLiteral("grammars/%1.gram").arg(name));
}

ListeningEngine::ListeningEngine(ListeningEngineDelegate* delegate, std::unique_ptr<ListeningAgent> agent,
                                 Options options)
    : delegate_(delegate), agent_(std::move(agent)), options_(std::move(options)) {
    // Side-by-side tuning runs switch the hold off (a negative delay).
    bool set = false;
    const int echoMs = qEnvironmentVariableIntValue("TAVREL_VOICE_QUESTION_ECHO_MS", &set);
    if (set) options_.questionEchoSeconds = echoMs / 1000.0;
    if (agent_) agent_->setListener(this);
    container_ = std::make_unique<DynamicGrammarContainer>();
    loadResources();
    lastInteractionTime_ = now();
    garbageCount_ = 0;
}

ListeningEngine::~ListeningEngine() {
    if (agent_) agent_->setListener(nullptr);
}

double ListeningEngine::now() const {
    if (options_.clock) return options_.clock();
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

void ListeningEngine::loadResources() {
    const PlistValue modes = readPlistFile(DeploymentSettings::resourcePath(QStringLiteral("recognition_modes.plist")));
    for (const auto& [key, value] : modes.dict()) recognitionObjects_.insert(key, value.toStringList());
    const PlistValue guide = readPlistFile(DeploymentSettings::resourcePath(QStringLiteral("more_options.plist")));
    hasGuide_ = guide.isDict();
    guideKeys_ = guide.keys();
    const PlistValue filteration =
        readPlistFile(DeploymentSettings::resourcePath(QStringLiteral("ro_filteration.plist")));
    for (const QString& name : filteration.toStringList()) roFilterationObjects_.insert(name);
    const QStringList supported =
        readPlistFile(DeploymentSettings::resourcePath(QStringLiteral("supported_grammars.plist"))).toStringList();
    if (!agent_) return;
    for (const QString& name : supported) {
        QFile file(grammarResourcePath(name));
        const bool readable = file.open(QIODevice::ReadOnly);
        if (!readable || !agent_->buildDynamicSrcGrammar(QString::fromUtf8(file.readAll()), name)) {
            logLine(LogLevel::Warning, "ListeningEngine", QStringLiteral("ListeningEngine:initWithDelegate:(ERROR) in Building grammar source files"));
            break;
        }
    }
    agent_->activateROs(supported);
    QElapsedTimer waited;
    waited.start();
    while (!agent_->isRecognizing() && waited.elapsed() < options_.recognizerWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// ---- modes ----

QStringList ListeningEngine::grammarsOfMode(int mode) const { return recognitionObjects_.value(QString::number(mode)); }

QStringList ListeningEngine::modeGrammarSet(int mode) const {
    QStringList set = grammarsOfMode(mode);
    if (!set.contains(kGarbage)) set.append(kGarbage);
    if (ignoreDynamicGrammar_) set.removeAll(kDynamic);
    return set;
}

void ListeningEngine::activateRecognitionMode(int mode) {
    const int previous = activeRecognitionMode_;
    const int previousVolatile = volatileRecognitionMode_;
    activeRecognitionMode_ = mode;
    volatileRecognitionMode_ = -1;
    if (isEnabled()) agent_->activateROs(modeGrammarSet(mode));
    if (!(mode == previous && (previousVolatile == -1 || previousVolatile == mode))) notifyRecognitionModeChanges(mode);
}

void ListeningEngine::reactivateMode() { activateRecognitionMode(activeRecognitionMode_); }

void ListeningEngine::resetDynamicGrammar() {
    ignoreDynamicGrammar_ = true;
    reactivateMode();
}

void ListeningEngine::setVolatileRecognitionMode(int mode) {
    volatileRecognitionMode_ = mode;
    if (mode != -1 && mode != activeRecognitionMode_) notifyRecognitionModeChanges(mode);
}

void ListeningEngine::notifyRecognitionModeChanges(int mode) {
    isFilteringMode_ = false;
    previousGuesses_.clear();
    if (doNotListen_ || !delegate_) return;
    if (mode != 0)
        delegate_->attentionBegin();
    else
        delegate_->attentionLost();
}

// ---- listening on and off ----

void ListeningEngine::setDoNotListen(bool value) {
    if (value == doNotListen_) return;
    if (delegate_) {
        if (value)
            delegate_->becomeDeff();
        else if (activeRecognitionMode_ != 0)
            delegate_->attentionBegin();
        else
            delegate_->attentionLost();
    }
    doNotListen_ = value;
}

void ListeningEngine::startListening() {
    if (agent_) agent_->startRecognition();
    setDoNotListen(false);
}

void ListeningEngine::stopListening() {
    if (agent_) agent_->stopRecognition();
    setDoNotListen(true);
}

void ListeningEngine::enableListening() {
    if (agent_) agent_->initAudioUnitSource();
}

void ListeningEngine::disableListening() {
    if (agent_) agent_->disableAudioUnit();
}

bool ListeningEngine::isEnabled() const { return agent_ && !agent_->disabled(); }

// ---- context commands ----

void ListeningEngine::initContextCommandsAs(const QString& name) {
    container_ = std::make_unique<DynamicGrammarContainer>();
    container_->roName = name;
}

void ListeningEngine::submitContextCommandsAllowIndexing(bool indexing) { container_->generateIndex = indexing; }

void ListeningEngine::submitContextCommandsContentType(bool selection) {
    // NO leaves an earlier part's reference in force for the parts that follow.
    if (!selection) return;
    container_->roReference = grammarResourcePath(kDynamic);
    container_->roReferencePublicRule = QStringLiteral("navigation");
}

void ListeningEngine::submitContextCommands(const QStringList& phrases) { container_->cmdList = phrases; }

void ListeningEngine::submitContextCommandsPrefix(const QString& prefix) { container_->semanticKeyPrefix = prefix; }

void ListeningEngine::flushContextCommands() { container_->saveAsPart(); }

void ListeningEngine::generateCurrentContextCommandsAs(const QString& name) {
    container_->roName = name;
    container_->generateSrcGrammar();
    if (agent_) agent_->buildDynamicSrcGrammar(container_->generatedSrcGrammar, name);
}

void ListeningEngine::generateContactsCommands(const QStringList& names) {
    initContextCommandsAs(QStringLiteral("contacts"));
    submitContextCommandsAllowIndexing(false);
    submitContextCommandsContentType(false);
    submitContextCommands(names);
    submitContextCommandsPrefix(QStringLiteral("contact"));
    flushContextCommands();
    generateCurrentContextCommandsAs(QStringLiteral("contacts"));
}

void ListeningEngine::compileGrammar(const QString& name, const QList<QPair<QStringList, QString>>& parts) {
    // The questions' grammars are built apart from the current container, so
    // asking a question never disturbs the screen's commands being collected.
    DynamicGrammarContainer grammar;
    grammar.roName = name;
    for (const auto& [phrases, prefix] : parts) {
        grammar.cmdList = phrases;
        grammar.semanticKeyPrefix = prefix;
        grammar.saveAsPart();
    }
    grammar.generateSrcGrammar();
    if (agent_) agent_->buildDynamicSrcGrammar(grammar.generatedSrcGrammar, name);
}

// ---- results ----

bool ListeningEngine::isResultBelongToRecognitionMode(const QString& grammar) const {
    if (volatileRecognitionMode_ == -1) return true;
    return grammar == kCustomizedContext || grammarsOfMode(volatileRecognitionMode_).contains(grammar);
}

void ListeningEngine::clearGuesses() {
    isFilteringMode_ = false;
    previousGuesses_.clear();
}

void ListeningEngine::approveRecognition(const HeardResult& result) {
    clearGuesses();
    lastInteractionTime_ = now();
    garbageCount_ = 0;
    if (delegate_) delegate_->listeningResult(result);
}

void ListeningEngine::recognitionResult(const std::optional<HeardResult>& result) {
    if (doNotListen_ || !result || result->result.isEmpty()) return;
    VoiceConsole::shared().heard(result->result, result->confidence);
    if (AudioTrace::on())
        AudioTrace::line("voice", "heard \"%s\" %.2f (%s)%s", qPrintable(result->result), double(result->confidence),
                         qPrintable(result->roName), isFilteringMode_ ? " as an answer" : "");
    if (!isResultBelongToRecognitionMode(result->roName)) return;
    if (isFilteringMode_ && heardOwnQuestion(*result)) return;
    if (isFilteringMode_)
        executeFilter(*result);
    else
        approveRecognition(*result);
}

void ListeningEngine::filterMultiRecognitionResults(const QList<HeardResult>& results) {
    if (doNotListen_ || results.isEmpty()) return;
    const HeardResult& top = results.first();
    VoiceConsole::shared().heard(top.result, top.confidence);
    if (AudioTrace::on())
        AudioTrace::line("voice", "heard \"%s\" %.2f (%s) of %lld%s", qPrintable(top.result), double(top.confidence),
                         qPrintable(top.roName), (long long)results.size(), isFilteringMode_ ? " as an answer" : "");
    if (!isResultBelongToRecognitionMode(top.roName) || top.roName == kGarbage) return;
    if (isFilteringMode_ && heardOwnQuestion(top)) return;
    const float c = top.confidence;
    const bool oneMeaning =
        std::all_of(results.begin(), results.end(), [&](const HeardResult& h) { return HeardResult::hasTheSameSmantic(h, top); });
    // Taken as it stands: the answer to a pending question, else the command.
    const auto take = [&] {
        if (isFilteringMode_)
            executeFilter(top);
        else
            approveRecognition(top);
    };

    // A pending question's answer, heard well and meaning nothing else, is
    // taken: asked again, the user who said "no" plainly would be asked
    // until the question lapsed. The same holds for the questions of a
    // dialogue (a call's steps, a confirmation), which listen for little
    // else: an answer word is never asked about, so doubted it met "excuse
    // me?!" and the question stayed. Among all the commands (no question
    // pending) a doubted answer word is left as it was.
    const bool dialogueAsks = activeRecognitionMode_ > RecognitionModeGeneral || volatileRecognitionMode_ > RecognitionModeGeneral;
    if ((isFilteringMode_ || dialogueAsks) && c >= kWellHeardAnswer && isAnswerGrammar(top.roName) && oneMeaning) {
        take();
        return;
    }

    // Noise: the first two are ignored, the third becomes a garbage command.
    if (c < 0.35f || (c < 0.43f && now() - lastInteractionTime_ > 60.0)) {
        if (garbageCount_ > 1) {
            HeardResult garbage;
            garbage.result = kGarbage;
            garbage.semanticValue = {{QStringLiteral("baseType"), kGarbage},
                                     {QStringLiteral("type"), QStringLiteral("-1")},
                                     {QStringLiteral("value"), kGarbage}};
            garbage.confidence = c;
            garbage.singnalToNoiseRatio = 100;
            garbage.roName = kGarbage;
            approveRecognition(garbage);
        } else {
            ++garbageCount_;
        }
        return;
    }

    // The name said to wake the assistant is never asked about ("excuse
    // me?!" instead, while only the name is listened for): doubted, and
    // meaning nothing else, it is taken as the answer to whatever is pending
    // or as the call it is.
    if (top.roName == kCallTavrel && oneMeaning) {
        take();
        return;
    }

    // The same uncertain meaning heard again is taken as meant.
    if (c >= 0.4f) {
        if (!previousGuesses_.isEmpty()) {
            if (HeardResult::hasTheSameSmantic(top, previousGuesses_.at(0))) {
                HeardResult sure = top;
                sure.confidence = 0.99f;
                recognitionResult(sure);
                isFilteringMode_ = false;
                return;
            }
            if (previousGuesses_.size() >= 2 && HeardResult::hasTheSameSmantic(top, previousGuesses_.at(1))) {
                candidates_ = {top};
                QStringList set = grammarsOfMode(3);
                set.append(kGarbage);
                if (agent_) agent_->activateROs(set);
                filteringSentence_ = QStringLiteral("I heared you saying (%1), right?!").arg(top.result);
                isFilteringMode_ = true;
                askQuestion(filteringSentence_);
                return;
            }
        }
        previousGuesses_.prepend(top);
    }

    if (isFilteringMode_) {
        askQuestion(QStringLiteral("I can't hear you well! %1").arg(filteringSentence_));
        return;
    }

    QList<HeardResult> kept;
    float gap = 0;
    for (const HeardResult& h : results) {
        gap = std::max(gap, c - h.confidence);
        bool seen = false;
        for (const HeardResult& k : kept) seen = seen || HeardResult::hasTheSameSmantic(h, k);
        if (!seen) kept.append(h);
    }

    if (c > 0.35f) {
        if (results.size() > 1 && kept.size() == 1) {
            logLine(LogLevel::Debug, "ListeningEngine", QStringLiteral("multiple recognitions for the same semantic, i'm going for it"));
            HeardResult sure = top;
            sure.confidence = 0.99f;
            recognitionResult(sure);
            isFilteringMode_ = false;
            return;
        }
        if (c < 0.43f) {
            logLine(LogLevel::Debug, "ListeningEngine", QStringLiteral("I'm trying to lower the voice"));
            isFilteringMode_ = false;
            if (delegate_) delegate_->lowerVolumeDown();
            return;
        }
    }

    isFilteringMode_ = true;
    if (!roFilterationObjects_.contains(top.roName)) {
        if (delegate_) delegate_->say(QStringLiteral("excuse me?!"), true);
        isFilteringMode_ = false;
        return;
    }

    QList<HeardResult> candidates;
    for (const HeardResult& k : kept)
        if (roFilterationObjects_.contains(k.roName)) candidates.append(k);

    if (candidates.size() > 1 && gap < 0.05f) {
        candidates_ = candidates;
        QString question = QStringLiteral("I didn't get that quite well. Say ");
        QStringList numbers;
        for (int k = 1; k <= candidates.size(); ++k) {
            question += QStringLiteral(" %1 for %2 . ").arg(QString::number(k), candidates.at(k - 1).result);
            numbers.append(QString());
        }
        compileGrammar(kFilter, {{numbers, QString()}, {{QStringLiteral("cancel")}, QStringLiteral("filter_cancel")}});
        if (agent_) agent_->activateROs({kFilter, kGarbage});
        filteringSentence_ = question;
        askQuestion(question);
        return;
    }

    const HeardResult& first = candidates.first();
    candidates_ = {first};
    const QString value = first.semantic("value");
    const QString word = value.isEmpty() ? first.result : value;
    compileGrammar(kCustomizedContext, {{{word}, first.semantic("baseType")}});
    QStringList set = grammarsOfMode(3);
    set << kGarbage << kCustomizedContext;
    if (agent_) agent_->activateROs(set);
    filteringSentence_ = QStringLiteral("Did you mean %1").arg(word);
    askQuestion(filteringSentence_);
}

void ListeningEngine::askQuestion(const QString& sentence) {
    questionAskedAt_ = now();
    questionPlayedAt_ = 0;
    if (AudioTrace::on()) AudioTrace::line("voice", "asks \"%s\"", qPrintable(sentence));
    if (delegate_) delegate_->say(sentence, false);
}

// On a laptop the microphone hears the speaker: the question comes back as
// it is played, and its first words ("Did you ..." heard as "do it") match
// the answers' grammar. An utterance that began after the question was asked
// and before its sound (with the echo's delay) was over is taken for it, not
// for the user's answer; the question stays open. A typed answer, or one
// without a voice start heard since the question, is never held back.
bool ListeningEngine::heardOwnQuestion(const HeardResult& result) const {
    if (result.typed || options_.questionEchoSeconds < 0 || questionAskedAt_ <= 0 || voiceStartedAt_ < questionAskedAt_)
        return false;
    const bool duringQuestion = questionPlayedAt_ > 0
                                    ? voiceStartedAt_ < questionPlayedAt_ + options_.questionEchoSeconds
                                    : voiceStartedAt_ - questionAskedAt_ < kLongestQuestionSeconds;
    if (!duringQuestion) return false;
    logLine(LogLevel::Debug, "ListeningEngine",
            QStringLiteral("ListeningEngine: \"%1\" began %2 s into the question, not taken as its answer")
                .arg(result.result)
                .arg(voiceStartedAt_ - questionAskedAt_, 0, 'f', 2));
    if (AudioTrace::on())
        AudioTrace::line("voice", "\"%s\" began %.2f s into the question: its own voice, not the answer",
                         qPrintable(result.result), voiceStartedAt_ - questionAskedAt_);
    return true;
}

void ListeningEngine::voiceDetected() {
    voiceStartedAt_ = now();
    if (AudioTrace::on()) AudioTrace::line("voice", "voice starts");
}

void ListeningEngine::speechEnded() {
    if (questionAskedAt_ > 0 && questionPlayedAt_ <= 0) {
        questionPlayedAt_ = now();
        if (AudioTrace::on()) AudioTrace::line("voice", "question played, %.2f s", questionPlayedAt_ - questionAskedAt_);
    }
}

bool ListeningEngine::isAnotherCommand(const HeardResult& answer, const HeardResult& guess) {
    if (answer.roName == kCustomizedContext || answer.roName == kGarbage) return false;
    if (answer.semantic("baseType") == kGarbage) return false;
    return !HeardResult::hasTheSameSmantic(answer, guess);
}

void ListeningEngine::executeFilter(const HeardResult& answer) {
    reactivateMode();
    if (delegate_) delegate_->answerHeard();
    const QList<HeardResult> candidates = candidates_;
    const QString baseType = answer.semantic("baseType");
    if (candidates.size() > 1) {
        if (baseType != kFilter) {
            if (delegate_)
                delegate_->say(
                    QStringLiteral("Okkay, I was excepting something else, but nevermind. What do you want?"), false);
        } else {
            bool ok = false;
            const int index = answer.semantic("type").trimmed().toInt(&ok);
            // A number from another question's grammar must not pick a candidate.
            if (ok && index >= 0 && index < candidates.size())
                approveRecognition(candidates.at(index));
            else
                logLine(LogLevel::Debug, "ListeningEngine", QStringLiteral("ListeningEngine: dropped choice %1 of %2 candidates")
                        .arg(answer.semantic("type"))
                        .arg(candidates.size()));
        }
    } else if (candidates.size() == 1) {
        const HeardResult& candidate = candidates.first();
        if (baseType == QLatin1String("confirmation") && voiceBoolValue(answer.semantic("type"))) {
            approveRecognition(candidate);
        } else if (baseType == QLatin1String("call_tavrel")) {
            approveRecognition(answer);
        } else if (baseType == QLatin1String("confirmation") || baseType == QLatin1String("cancel")) {
            if (delegate_) delegate_->say(QStringLiteral("Oops, sorry! I am listening"), false);
        } else if (isAnotherCommand(answer, candidate)) {
            // The screen's grammars came back while the question was open
            // (a skill opened, a reading ran to its end): the user has moved
            // on, and what they asked for is not the guess.
            approveRecognition(answer);
        } else {
            approveRecognition(candidate);
        }
    }
    clearGuesses();
}

void ListeningEngine::activationFailed() {
    if (delegate_) delegate_->say(QStringLiteral("activation failed"), false);
}

void ListeningEngine::recognitionStopped() { logLine(LogLevel::Debug, "ListeningEngine", QStringLiteral("I'm deaf now")); }

void ListeningEngine::asrEngineError(const QString& error) {
    if (delegate_) delegate_->asrEngineError(error);
}

}  // namespace tavrel
