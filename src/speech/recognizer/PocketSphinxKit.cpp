#include "speech/recognizer/PocketSphinxKit.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "core/Log.h"
#include "core/Settings.h"
#include "speech/audio/AudioTrace.h"
#include "speech/recognizer/Pronunciation.h"

#ifndef TAVREL_PS_MODELDIR
#define TAVREL_PS_MODELDIR "/usr/share/pocketsphinx/model"
#endif

namespace tavrel {

using namespace asrkit;

namespace {
constexpr const char* kLoop = "phoneloop";
constexpr int kRate = 16000;
constexpr size_t kPreRoll = kRate;  // samples kept before speech: noise estimate and context
constexpr size_t kMaxSpeech = size_t(kRate) * 10;  // no command lasts longer
// Beyond this many frames the lattice's n-best search can take minutes, and
// such a long stretch is no command anyway: only the best path is read.
constexpr int kMaxNbestFrames = 600;
constexpr unsigned kNoiseFloorSeed = 12345;
// Below this a hypothesis is not handed on at all (the wrapper's own floor).
constexpr float kMinHeardConfidence = 0.15f;
// Background a fresh detector hears before a recording: its noise estimate
// takes about this long to settle (after one second, a fresh recogniser
// still lost one first command in nine that it heard later).
constexpr size_t kSettle = size_t(kRate) * 3;

// Adds a faint noise floor (about -70 dBFS) drawn from `rng` through `dist`.
void drawNoiseFloor(int16_t* samples, size_t count, std::mt19937& rng, std::normal_distribution<double>& dist) {
    for (size_t i = 0; i < count; ++i) samples[i] = int16_t(std::clamp(double(samples[i]) + dist(rng), -32768.0, 32767.0));
}

// A stretch of the recording's own background, as long as asked: its
// quietest tenth of 10 ms frames, in order, repeated as needed. Digital
// silence stays silence (the noise floor is added later).
std::vector<int16_t> roomTone(const std::vector<int16_t>& samples, size_t length) {
    const size_t frame = kRate / 100;
    std::vector<std::pair<double, size_t>> powers;
    for (size_t i = 0; i + frame <= samples.size(); i += frame) {
        double e = 0;
        for (size_t j = 0; j < frame; ++j) e += double(samples[i + j]) * samples[i + j];
        powers.push_back({e, i});
    }
    if (powers.empty()) return std::vector<int16_t>(length, 0);
    const size_t quiet = std::max<size_t>(1, powers.size() / 10);
    std::partial_sort(powers.begin(), powers.begin() + long(quiet), powers.end());
    std::sort(powers.begin(), powers.begin() + long(quiet), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<int16_t> out;
    out.reserve(length);
    for (size_t k = 0; out.size() < length; k = (k + 1) % quiet) {
        const size_t at = powers[k].second, n = std::min(frame, length - out.size());
        out.insert(out.end(), samples.begin() + long(at), samples.begin() + long(at + n));
    }
    return out;
}

std::mutex tuningLock;
PocketSphinxTuning currentTuning;

// Processor time of the calling thread: the decoder's cost whatever else
// the machine is doing.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QString garbageWord(const QString& phone) { return QString::fromLatin1(GrammarNetwork::kGarbagePrefix) + phone.toLower(); }

QStringList garbageWords() {
    QStringList out;
    for (const auto& p : modelPhones()) out << garbageWord(p);
    return out;
}

bool isFiller(const QString& w) {
    return w.isEmpty() || w == QLatin1String("(NULL)") || w.startsWith(QLatin1Char('<')) || w.startsWith(QLatin1Char('[')) || w.startsWith(QLatin1String("++"));
}

QString baseWord(const char* w) {
    QString s = QString::fromUtf8(w);
    const qsizetype paren = s.indexOf(QLatin1Char('('));
    return paren > 0 ? s.left(paren) : s;
}
}  // namespace

std::shared_ptr<RecognizerKit> makePocketSphinxKit() { return std::make_shared<PocketSphinxKit>(); }

void PocketSphinxKit::setTuning(const PocketSphinxTuning& t) {
    std::lock_guard<std::mutex> g(tuningLock);
    currentTuning = t;
}

PocketSphinxTuning PocketSphinxKit::tuning() {
    std::lock_guard<std::mutex> g(tuningLock);
    PocketSphinxTuning t = currentTuning;
    // Overrides for tuning runs.
    auto env = [](const char* name, double& v) {
        bool ok = false;
        const double x = qEnvironmentVariable(name).toDouble(&ok);
        if (ok) v = x;
    };
    env("TAVREL_ASR_GARBAGE_ENTRY", t.garbageEntry);
    env("TAVREL_ASR_GARBAGE_PHONE", t.garbagePhone);
    env("TAVREL_ASR_REF_FLOOR", t.referenceFloor);
    env("TAVREL_ASR_SURE_FLOOR", t.sureFloor);
    env("TAVREL_ASR_SURE_CONF", t.sureConfidence);
    env("TAVREL_ASR_ONE_WORD_FLOOR", t.oneWordSureFloor);
    env("TAVREL_ASR_LOUD_NOISE_SNR", t.loudNoiseSnr);
    env("TAVREL_ASR_ONE_WORD_LOUD_FLOOR", t.oneWordLoudFloor);
    env("TAVREL_ASR_LAST_WORD_FLOOR", t.lastWordFloor);
    env("TAVREL_ASR_OPTIONAL_WORD_FLOOR", t.optionalLastWordFloor);
    env("TAVREL_ASR_DIGIT_FLOOR", t.digitSureFloor);
    env("TAVREL_ASR_ONE_DIGIT_FLOOR", t.oneDigitSureFloor);
    env("TAVREL_ASR_DIGIT_LOUD_FLOOR", t.digitLoudFloor);
    env("TAVREL_ASR_LIFT_FLOOR", t.liftFloor);
    env("TAVREL_ASR_LIFT_CONF", t.liftConfidence);
    env("TAVREL_ASR_CONF_SCALE", t.confidenceScale);
    env("TAVREL_ASR_CONF_OFFSET", t.confidenceOffset);
    env("TAVREL_ASR_MAX_FILLER_SHARE", t.maxFillerShare);
    env("TAVREL_ASR_QUIET_BELOW_WORDS", t.quietBelowWordsDb);
    env("TAVREL_ASR_VAD_THRESHOLD", t.vadThreshold);
    env("TAVREL_ASR_RIVAL_GAP", t.rivalGap);
    double allRivals = t.rivalsBehindLoop ? 1 : 0;
    env("TAVREL_ASR_ALL_RIVALS", allRivals);
    t.rivalsBehindLoop = allRivals != 0;
    double early = t.earlyDecode ? 1 : 0;
    env("TAVREL_ASR_EARLY", early);
    t.earlyDecode = early != 0;
    double fold = t.foldNetwork ? 1 : 0;
    env("TAVREL_ASR_FOLD", fold);
    t.foldNetwork = fold != 0;
    double vadStart = t.vadStartFrames;
    env("TAVREL_ASR_VAD_START", vadStart);
    t.vadStartFrames = int(vadStart);
    double lead = t.leadMs, tail = t.tailMs, step = t.loopFrameStep;
    env("TAVREL_ASR_LOOP_STEP", step);
    t.loopFrameStep = int(step);
    env("TAVREL_ASR_LEAD_MS", lead);
    env("TAVREL_ASR_TAIL_MS", tail);
    t.leadMs = int(lead);
    t.tailMs = int(tail);
    return t;
}

PocketSphinxKit::PocketSphinxKit() = default;

PocketSphinxKit::~PocketSphinxKit() {
    deleteInstance();
    deleteSession();
}

void PocketSphinxKit::note(const QString& line) {
    std::lock_guard<std::mutex> g(lock_);
    log_ << line;
    while (log_.size() > 20) log_.removeFirst();
}

int PocketSphinxKit::fail(int code, const QString& detail) {
    {
        std::lock_guard<std::mutex> g(lock_);
        lastError_ = detail;
    }
    note(detail);
    return code;
}

QString PocketSphinxKit::errorMessage(int code) {
    QString base;
    switch (code) {
    case Ok: return QStringLiteral("no error");
    case ErrNoSession: base = QStringLiteral("no recogniser session"); break;
    case ErrNoInstance: base = QStringLiteral("no recognition instance"); break;
    case ErrBadArgument: base = QStringLiteral("invalid argument"); break;
    case ErrGrammarSyntax: base = QStringLiteral("grammar syntax error"); break;
    case ErrGrammarCompile: base = QStringLiteral("grammar cannot be compiled"); break;
    case ErrUnknownObject: base = QStringLiteral("unknown recognition object"); break;
    case ErrBusy: base = QStringLiteral("the instance is busy"); break;
    case ErrEngine: base = QStringLiteral("recogniser engine failure"); break;
    case ErrNoResult: base = QStringLiteral("no result"); break;
    default: base = QStringLiteral("unknown error %1").arg(code);
    }
    std::lock_guard<std::mutex> g(lock_);
    return lastError_.isEmpty() ? base : base + QStringLiteral(": ") + lastError_;
}

QString PocketSphinxKit::apiLogBuffer() {
    std::lock_guard<std::mutex> g(lock_);
    return log_.join(QLatin1Char('\n'));
}

int PocketSphinxKit::newSession(const QByteArray& overrides) {
    // The override text names the temporary folder ("path" under [rp]).
    static const QRegularExpression path(QStringLiteral("\\[rp\\]\\s*\"path\"\\s*=\\s*\"([^\"\\n]*)\""));
    auto m = path.match(QString::fromUtf8(overrides));
    tempFolder_ = m.hasMatch() && !m.captured(1).isEmpty() ? m.captured(1) : QDir::tempPath();
    if (!QString::fromUtf8(overrides).contains(QLatin1String("en-us")))
        return fail(ErrBadArgument, QStringLiteral("only the en-us language is available"));
    const QString model = QStringLiteral(TAVREL_PS_MODELDIR);
    if (!QFileInfo::exists(model + "/en-us/en-us/mdef") && !QFileInfo::exists(model + "/en-us/mdef") &&
        !QFileInfo::exists(model + "/en-us/en-us"))
        return fail(ErrEngine, QStringLiteral("acoustic model not found in %1").arg(model));
    session_ = true;
    return Ok;
}

int PocketSphinxKit::deleteSession() {
    if (!session_) return ErrNoSession;
    session_ = false;
    return Ok;
}

int PocketSphinxKit::setAudioMode(int mode) {
    if (!session_) return fail(ErrNoSession, "setAudioMode");
    return mode == 4 ? Ok : fail(ErrBadArgument, QStringLiteral("audio mode %1 (only 16-bit linear)").arg(mode));
}

int PocketSphinxKit::newInstance() {
    if (!session_) return fail(ErrNoSession, "newInstance");
    if (ps_) return fail(ErrBusy, "an instance exists");
    err_set_logfp(nullptr);
    const QByteArray model = QByteArray(TAVREL_PS_MODELDIR);
    const QByteArray hmm = model + "/en-us/en-us";
    const QByteArray dict = model + "/en-us/cmudict-en-us.dict";
    QMap<QByteArray, QByteArray> options{{"-hmm", hmm},
                                         {"-dict", dict},
                                         {"-samprate", "16000"},
                                         {"-logfn", "/dev/null"},
                                         // No dither: its generator is seeded from the clock
                                         // and shared by every decoder in the process, so the
                                         // same audio scored differently from run to run. The
                                         // noise floor added to the audio does its work.
                                         {"-dither", "no"},
                                         {"-bestpath", "no"},
                                         // Pauses between a command's words are common; a
                                         // likelier silence lets the words keep their own sounds.
                                         {"-silprob", "0.1"}};
    // Decoder options for tuning runs: "-name value" pairs.
    auto addTuningOptions = [&options](const char* variable) {
        const QStringList extra = qEnvironmentVariable(variable).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i + 1 < extra.size(); i += 2) options[extra[i].toUtf8()] = extra[i + 1].toUtf8();
    };
    addTuningOptions("TAVREL_ASR_PSARGS");
    auto configure = [](const QMap<QByteArray, QByteArray>& opts) {
        std::vector<QByteArray> argv;
        for (auto it = opts.cbegin(); it != opts.cend(); ++it) {
            argv.push_back(it.key());
            argv.push_back(it.value());
        }
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        return cmd_ln_parse_r(nullptr, ps_args(), int(args.size()), args.data(), TRUE);
    };
    // The searches decode exactly the stretch the detector chose. Their own
    // silence removal would drop frames by a noise estimate carried over
    // from earlier utterances (none at all for the first), so the same
    // speech came out longer or shorter depending on what came before.
    if (!options.contains("-remove_silence")) options["-remove_silence"] = "no";
    // Silence is the only filler. The model's noise words ([NOISE], [SPEECH])
    // loop at every state of the grammar network; they never made a best
    // path (the evaluation sets and the cost set, 4,060 decodings, gave the
    // same words and scores without them), but their word exits filled the
    // search's history, and with it the lattice the rivals are read from,
    // whose builder grows with the square of its nodes. The decoder reads
    // the file as it starts.
    QTemporaryFile fillers(tempFolder_ + QStringLiteral("/tavrel-fillers-XXXXXX"));
    if (!options.contains("-fdict") && fillers.open() && fillers.write("<s> SIL\n</s> SIL\n<sil> SIL\n") > 0 && fillers.flush())
        options["-fdict"] = QFile::encodeName(fillers.fileName());
    config_ = configure(options);
    ps_ = config_ ? ps_init(config_) : nullptr;
    // The reference phone loop, on a decoder of its own: context-independent
    // phones, which cost a fraction of the grammar search's triphones, and
    // scores for every n-th frame.
    const int loopStep = tuning().loopFrameStep;
    if (loopStep > 0) {
        options["-allphone_ci"] = "yes";
        if (loopStep > 1) options["-ds"] = QByteArray::number(loopStep);
        // The loop's own options for tuning runs, after the shared ones.
        addTuningOptions("TAVREL_ASR_LOOP_PSARGS");
        refConfig_ = configure(options);
        refPs_ = refConfig_ ? ps_init(refConfig_) : nullptr;
    }
    if (!ps_ || !makeDetector() || !addPhoneWords(ps_) || (loopStep > 0 && (!refPs_ || ps_set_allphone(refPs_, kLoop, nullptr) != 0))) {
        releaseDecoders();
        return fail(ErrEngine, "cannot load the acoustic model");
    }
    quit_ = false;
    worker_ = std::thread([this] { worker(); });
    return Ok;
}

void PocketSphinxKit::releaseDecoders() {
    for (ps_decoder_t* ps : {ps_, refPs_})
        if (ps) ps_free(ps);
    for (cmd_ln_t* c : {config_, refConfig_})
        if (c) cmd_ln_free_r(c);
    ps_ = refPs_ = nullptr;
    detector_.reset();
    earlyDetector_.reset();
    detectorHeard_ = false;
    config_ = refConfig_ = nullptr;
}

bool PocketSphinxKit::makeDetector() {
    // Only the detector's verdict is read while listening, so it is the
    // front end's own voice-activity detection with no search behind it.
    const PocketSphinxTuning t = tuning();
    SpeechDetector::Options o;
    o.threshold = t.vadThreshold;
    o.startFrames = t.vadStartFrames;
    o.prespeechFrames = 20;
    o.endSilenceMs = endSilenceMs_;
    detector_ = std::make_unique<SpeechDetector>(o);
    earlyDetector_.reset();
    if (t.earlyDecode && t.tailMs > 0 && t.tailMs < endSilenceMs_) {
        o.endSilenceMs = t.tailMs;
        earlyDetector_ = std::make_unique<SpeechDetector>(o);
    }
    detectorHeard_ = false;
    return detector_->ok() && (!earlyDetector_ || earlyDetector_->ok());
}

bool PocketSphinxKit::addPhoneWords(ps_decoder_t* ps) {
    // The phones as words, for the out-of-grammar loops.
    for (const QString& p : modelPhones())
        if (ps_add_word(ps, garbageWord(p).toUtf8().constData(), p.toUtf8().constData(), FALSE) < 0) return false;
    return true;
}

bool PocketSphinxKit::setSearch(ps_decoder_t* ps, cmd_ln_t* config, const char* name, const GrammarNetwork& net) {
    logmath_t* lmath = ps_get_logmath(ps);
    const float lw = cmd_ln_float32_r(config, "-lw");
    fsg_model_t* fsg = fsg_model_init(name, lmath, lw, net.stateCount());
    fsg->start_state = net.start();
    fsg->final_state = net.final();
    std::vector<int> wid(size_t(net.words().size()));
    for (int i = 0; i < net.words().size(); ++i) wid[size_t(i)] = fsg_model_word_add(fsg, net.words()[i].toUtf8().constData());
    for (int st = 0; st < net.stateCount(); ++st) {
        for (const auto& a : net.arcs(st)) {
            const int32 logp = int32(logmath_log(lmath, a.prob) * lw);
            if (a.type == GrammarNetwork::Word)
                fsg_model_trans_add(fsg, st, a.to, logp, wid[size_t(a.index)]);
            else
                fsg_model_null_trans_add(fsg, st, a.to, logp);
        }
    }
    // The search follows empty arcs only through their closure.
    glist_t nulls = fsg_model_null_trans_closure(fsg, nullptr);
    glist_free(nulls);
    const bool ok = ps_set_fsg(ps, name, fsg) == 0;
    fsg_model_free(fsg);
    return ok;
}

int PocketSphinxKit::deleteInstance() {
    if (!ps_) return ErrNoInstance;
    quit_ = true;
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    releaseDecoders();
    grammars_.clear();
    active_.clear();
    searches_.clear();
    search_.clear();
    network_.reset();
    return Ok;
}

int PocketSphinxKit::setEpdMode(int mode) {
    if (!ps_) return fail(ErrNoInstance, "setEpdMode");
    epd_ = mode != 0;
    return Ok;
}

int PocketSphinxKit::setEpdEndSilenceLength(int ms) {
    if (!ps_) return fail(ErrNoInstance, "setEpdEndSilenceLength");
    if (ms < 100 || ms > 5000) return fail(ErrBadArgument, QStringLiteral("end silence %1 ms").arg(ms));
    if (ms == endSilenceMs_) return Ok;
    // The decoder counts the silence after speech in 10 ms frames.
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    endSilenceMs_ = ms;
    if (!makeDetector()) return fail(ErrEngine, "cannot set the end silence");
    return Ok;
}

int PocketSphinxKit::enableEvent(int, bool) { return ps_ ? Ok : fail(ErrNoInstance, "enableEvent"); }

int PocketSphinxKit::setCallbackGetEvent(EventCallback callback) {
    std::lock_guard<std::mutex> g(lock_);
    eventCallback_ = std::move(callback);
    return Ok;
}

int PocketSphinxKit::setAudioHooks(const AudioHooks& hooks) {
    std::lock_guard<std::mutex> g(lock_);
    hooks_ = hooks;
    return Ok;
}

int PocketSphinxKit::setAudioGetEvent(AudioEventCallback callback) {
    std::lock_guard<std::mutex> g(lock_);
    audioEventCallback_ = std::move(callback);
    return Ok;
}

int PocketSphinxKit::setNumHypos(int count) {
    if (!ps_) return fail(ErrNoInstance, "setNumHypos");
    if (count < 1 || count > 10) return fail(ErrBadArgument, "number of hypotheses");
    numHypos_ = count;
    return Ok;
}

int PocketSphinxKit::audioStore(const int16_t* samples, size_t count, bool) {
    if (!ps_) return ErrNoInstance;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Audio arriving while nothing is being recognised is not kept.
        if (state_.load() != StateRecognizing) return Ok;
        const size_t at = audio_.size();
        audio_.insert(audio_.end(), samples, samples + count);
        std::vector<int16_t> tail(audio_.begin() + long(at), audio_.end());
        addNoiseFloor(tail.data(), tail.size());
        std::copy(tail.begin(), tail.end(), audio_.begin() + long(at));
        // Never let a stalled decoder hold more than 30 s.
        while (audio_.size() > size_t(kRate) * 30) audio_.pop_front();
    }
    wake_.notify_all();
    return Ok;
}

size_t PocketSphinxKit::queuedSamples() const {
    std::lock_guard<std::mutex> g(lock_);
    return audio_.size();
}

int PocketSphinxKit::getState(int* state) {
    *state = state_.load();
    return Ok;
}

int PocketSphinxKit::getResult(Result* result) {
    std::lock_guard<std::mutex> g(lock_);
    *result = result_;
    return Ok;
}

int PocketSphinxKit::partialResult(QString* text) {
    std::lock_guard<std::mutex> g(lock_);
    *text = partial_;
    return Ok;
}

bool PocketSphinxKit::findRuleByName(const QString& rule) {
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    return grammars_.contains(rule);
}

std::shared_ptr<AbnfGrammar> PocketSphinxKit::loadGrammar(const QString& uri) {
    // A compiled recognition object by name, or a grammar file among the
    // resources: references never reach outside the resources folder.
    QString name = uri;
    if (name.endsWith(QLatin1String(".gram"))) name.chop(5);
    if (!uri.contains(QLatin1Char('/')) && grammars_.contains(name)) return grammars_.value(name).abnf;
    const QString resources = QFileInfo(DeploymentSettings::resourcesDir()).canonicalFilePath();
    QStringList candidates;
    if (QFileInfo(uri).isAbsolute()) candidates << uri;
    else candidates << resources + "/grammars/" + uri << resources + "/" + uri;
    for (const QString& c : candidates) {
        const QString real = QFileInfo(c).canonicalFilePath();
        if (real.isEmpty() || resources.isEmpty() || !real.startsWith(resources + "/") || !real.endsWith(QLatin1String(".gram")))
            continue;
        QFile f(real);
        if (!f.open(QIODevice::ReadOnly)) continue;
        auto g = std::make_shared<AbnfGrammar>();
        QString error;
        if (!g->parse(QString::fromUtf8(f.readAll()), &error)) {
            note(QStringLiteral("%1: %2").arg(QFileInfo(real).fileName(), error));
            return nullptr;
        }
        return g;
    }
    return nullptr;
}

bool PocketSphinxKit::ensurePronunciations(const QStringList& words, QString* error) {
    for (const QString& w : words) {
        if (w.startsWith(QLatin1String(GrammarNetwork::kGarbagePrefix))) continue;
        const QByteArray utf8 = w.toUtf8();
        char* known = ps_lookup_word(ps_, utf8.constData());
        if (known) {
            ckd_free(known);
            continue;
        }
        const QString phones = pronounce(w);
        if (phones.isEmpty() || ps_add_word(ps_, utf8.constData(), phones.toUtf8().constData(), FALSE) < 0) {
            *error = QStringLiteral("no pronunciation for \"%1\"").arg(w);
            return false;
        }
        note(QStringLiteral("added %1 = %2").arg(w, phones));
    }
    return true;
}

int PocketSphinxKit::generateRO(const QString& roName, const QString& package, const QByteArray& utf8Grammar,
                                const QString& rule) {
    if (!ps_) return fail(ErrNoInstance, "generateRO");
    if (roName.isEmpty() || package != QLatin1String("rp_en-us")) return fail(ErrBadArgument, "recognition object name or package");
    auto abnf = std::make_shared<AbnfGrammar>();
    QString error;
    if (!abnf->parse(QString::fromUtf8(utf8Grammar), &error))
        return fail(ErrGrammarSyntax, QStringLiteral("%1: %2").arg(roName, error));
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    if (state_.load() == StateRecognizing) return fail(ErrBusy, "generateRO while recognising");
    // Build it alone once: references resolve and every word gets a pronunciation.
    GrammarNetwork probe;
    const QString ruleName = abnf->rule(rule) ? rule : QString();
    if (!probe.addGrammar(roName, *abnf, [this](const QString& uri) { return loadGrammar(uri); }, &error, ruleName))
        return fail(ErrGrammarCompile, QStringLiteral("%1: %2").arg(roName, error));
    if (!ensurePronunciations(probe.words(), &error)) return fail(ErrGrammarCompile, QStringLiteral("%1: %2").arg(roName, error));
    grammars_.insert(roName, Grammar{abnf, ruleName, ++grammarVersions_});
    return Ok;
}

int PocketSphinxKit::clearROs() {
    if (!ps_) return fail(ErrNoInstance, "clearROs");
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    active_.clear();
    return Ok;
}

int PocketSphinxKit::addRO(const QString& packageAndName) {
    if (!ps_) return fail(ErrNoInstance, "addRO");
    const QString name = packageAndName.section(QLatin1Char('/'), 1);
    if (!packageAndName.startsWith(QLatin1String("rp_en-us/"))) return fail(ErrBadArgument, packageAndName);
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    if (!grammars_.contains(name)) return fail(ErrUnknownObject, name);
    if (!active_.contains(name)) active_ << name;
    return Ok;
}

QString PocketSphinxKit::searchKey(const QStringList& names) const {
    const PocketSphinxTuning t = tuning();
    QString key = QStringLiteral("%1/%2/%3").arg(t.garbageEntry).arg(t.garbagePhone).arg(t.foldNetwork);
    for (const QString& name : names) key += QStringLiteral("|%1#%2").arg(name).arg(grammars_.value(name).version);
    return key;
}

const PocketSphinxKit::BuiltSearch* PocketSphinxKit::searchFor(const QStringList& names, QString* error) {
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    const QString key = searchKey(names);
    for (BuiltSearch& b : searches_) {
        if (b.key != key) continue;
        b.used = ++searchUses_;
        return &b;
    }
    const PocketSphinxTuning t = tuning();
    auto network = std::make_shared<GrammarNetwork>();
    network->setGarbageWords(garbageWords());
    network->setGarbageProb(t.garbagePhone);
    for (const QString& name : names) {
        const Grammar& gr = grammars_[name];
        if (!network->addGrammar(name, *gr.abnf, [this](const QString& uri) { return loadGrammar(uri); }, error, gr.rule))
            return nullptr;
    }
    if (names.isEmpty() || t.garbageEntry > 0) network->addGarbageAlternative(names.isEmpty() ? 1.0 : t.garbageEntry);
    // A new search takes a free name, or that of the one used longest ago
    // (never the one the current recognition decodes with).
    BuiltSearch* slot = nullptr;
    if (searches_.size() < kKeptSearches) {
        searches_.push_back({});
        slot = &searches_.back();
        slot->name = "grammars" + QByteArray::number(int(searches_.size()));
    } else {
        for (BuiltSearch& b : searches_)
            if (b.name != search_ && (!slot || b.used < slot->used)) slot = &b;
    }
    slot->key.clear();
    slot->network.reset();
    // PocketSphinx builds its search much faster from word arcs alone.
    if (!setSearch(ps_, config_, slot->name.constData(), t.foldNetwork ? network->folded() : *network)) {
        *error = QStringLiteral("the decoder refused the search");
        return nullptr;
    }
    ++searchesBuilt_;
    slot->key = key;
    slot->network = std::move(network);
    slot->used = ++searchUses_;
    return slot;
}

bool PocketSphinxKit::buildSearch(QString* error) {
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    const BuiltSearch* b = searchFor(active_, error);
    if (!b) return false;
    search_ = b->name;
    network_ = b->network;
    return true;
}

int PocketSphinxKit::prepareROs(const QStringList& packageAndNames) {
    if (!ps_) return fail(ErrNoInstance, "prepareROs");
    QStringList names;
    for (const QString& n : packageAndNames) {
        if (!n.startsWith(QLatin1String("rp_en-us/"))) return fail(ErrBadArgument, n);
        const QString name = n.section(QLatin1Char('/'), 1);
        if (!names.contains(name)) names << name;
    }
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    for (const QString& name : names)
        if (!grammars_.contains(name)) return fail(ErrUnknownObject, name);
    QString error;
    return searchFor(names, &error) ? Ok : fail(ErrGrammarCompile, error);
}

PocketSphinxKit::EarlyDecodes PocketSphinxKit::earlyDecodes() const {
    std::lock_guard<std::mutex> g(lock_);
    return earlyDecodes_;
}

int PocketSphinxKit::searchesBuilt() const {
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    return searchesBuilt_;
}

int PocketSphinxKit::recog() {
    if (!ps_) return fail(ErrNoInstance, "recog");
    if (state_.load() == StateRecognizing) return fail(ErrBusy, "already recognising");
    QString error;
    if (!buildSearch(&error)) return fail(ErrGrammarCompile, error);
    {
        std::lock_guard<std::mutex> g(lock_);
        audio_.clear();
        result_ = Result{};
        restartNoiseFloor();
    }
    stopRequested_ = false;
    state_ = StateRecognizing;
    startRequested_ = true;
    AudioHooks hooks;
    {
        std::lock_guard<std::mutex> g(lock_);
        hooks = hooks_;
    }
    if (hooks.start) hooks.start();
    sendAudioEvent(AudioWaitingSamples);
    wake_.notify_all();
    return Ok;
}

int PocketSphinxKit::stop() {
    if (!ps_) return fail(ErrNoInstance, "stop");
    if (state_.load() != StateRecognizing) return Ok;
    stopRequested_ = true;
    wake_.notify_all();
    return Ok;
}

void PocketSphinxKit::sendEvent(int event, int reason) {
    EventCallback cb;
    {
        std::lock_guard<std::mutex> g(lock_);
        cb = eventCallback_;
    }
    if (cb) cb(event, reason);
}

void PocketSphinxKit::sendAudioEvent(int audioEvent) {
    AudioEventCallback cb;
    {
        std::lock_guard<std::mutex> g(lock_);
        cb = audioEventCallback_;
    }
    if (cb) cb(audioEvent);
}

void PocketSphinxKit::addNoiseFloor(int16_t* samples, size_t count) {
    // A microphone never gives pure digital silence; stretches of exact
    // zeros (files, muted inputs) throw the speech detector and the
    // cepstral mean off, so a faint noise floor (about -70 dBFS) is added.
    // Its generator starts afresh with every utterance, so the same audio
    // always gets the same floor.
    drawNoiseFloor(samples, count, noiseRng_, noiseDist_);
}

void PocketSphinxKit::restartNoiseFloor() {
    noiseRng_.seed(kNoiseFloorSeed);
    noiseDist_.reset();
}

// The mean power of each whole 10 ms frame from `first` up to `end`.
static std::vector<double> framePowers(const std::vector<int16_t>& audio, size_t first, size_t end) {
    const size_t frame = kRate / 100;
    end = std::min(end, audio.size() / frame);
    std::vector<double> powers;
    for (size_t f = first; f < end; ++f) {
        double e = 0;
        for (size_t j = 0; j < frame; ++j) e += double(audio[f * frame + j]) * audio[f * frame + j];
        powers.push_back(e / frame);
    }
    return powers;
}

float PocketSphinxKit::snrOf(const std::vector<int16_t>& audio) const {
    std::vector<double> powers = framePowers(audio, 0, audio.size());
    if (powers.size() < 4) return 0.0f;
    std::sort(powers.begin(), powers.end());
    // Noise: the quietest tenth; speech: the loudest third.
    double noise = 0, speech = 0;
    const size_t tenth = std::max<size_t>(1, powers.size() / 10), third = std::max<size_t>(1, powers.size() / 3);
    for (size_t i = 0; i < tenth; ++i) noise += powers[i];
    for (size_t i = powers.size() - third; i < powers.size(); ++i) speech += powers[i];
    noise = std::max(noise / double(tenth), 1.0);
    speech /= double(third);
    return float(std::clamp(10.0 * std::log10(std::max(speech, 1.0) / noise), 0.0, 60.0));
}

std::pair<int, int> PocketSphinxKit::wordSpan(const std::vector<Segment>& segments) {
    int first = -1, last = -1;
    for (const auto& sg : segments) {
        if (sg.filler) continue;
        if (first < 0) first = sg.first;
        last = sg.last;
    }
    return {first, last};
}

double PocketSphinxKit::wordsToNoise(const std::vector<int16_t>& audio, const std::vector<Segment>& segments, int speechFirst,
                                     int speechLast) {
    // The frames from a little before the first word to a little after the
    // last, inside the detected speech: the quiet put before an utterance
    // stays out, the noise around and between the words is in.
    const auto [first, last] = wordSpan(segments);
    if (first < 0) return 0;
    constexpr int kAround = 10;
    const size_t frame = kRate / 100;
    const int from = std::max({0, speechFirst, first - kAround});
    const int to = std::min({int(audio.size() / frame) - 1, std::max(speechLast, last), last + kAround});
    if (to - from + 1 < 10) return 0;
    std::vector<double> levels = framePowers(audio, size_t(from), size_t(to) + 1);
    for (double& l : levels) l = 10.0 * std::log10(std::max(l, 1.0));
    std::sort(levels.begin(), levels.end());
    // The quietest tenth against the loudest tenth.
    return levels[levels.size() * 9 / 10] - levels[levels.size() / 10];
}

std::vector<bool> PocketSphinxKit::quietAroundWords(const std::vector<int16_t>& audio, const std::vector<Segment>& segments,
                                                    double belowDb) {
    // The frames before the first word and after the last that are far
    // quieter than the words: a pause before a faint sound that held the
    // utterance open (a click, what the echo canceller left of the
    // assistant's voice) is nothing said, so it is no share of the speech
    // left to fillers. In noise the frames around the words are within this
    // of them, and count as before.
    const auto [first, last] = wordSpan(segments);
    const size_t frame = kRate / 100;
    std::vector<bool> quiet(audio.size() / frame, false);
    if (belowDb <= 0 || first < 0 || size_t(last) >= quiet.size()) return quiet;
    std::vector<double> levels = framePowers(audio, 0, quiet.size());
    for (double& l : levels) l = 10.0 * std::log10(std::max(l, 1.0));
    std::vector<double> words(levels.begin() + first, levels.begin() + last + 1);
    std::sort(words.begin(), words.end());
    const double floor = words[words.size() * 9 / 10] - belowDb;
    for (size_t f = 0; f < quiet.size(); ++f)
        quiet[f] = (int(f) < first || int(f) > last) && levels[f] < floor;
    return quiet;
}

int PocketSphinxKit::decodeWith(ps_decoder_t* ps, const char* search, const std::vector<int16_t>& audio, QStringList* words,
                                int* frames, std::vector<Segment>* segments) {
    ps_set_search(ps, search);
    // Each utterance is decoded on its own: the front end's noise estimate
    // is learnt afresh from the quiet decoded before the speech, so a result
    // never depends on what was heard before it.
    ps_start_stream(ps);
    ps_start_utt(ps);
    ps_process_raw(ps, audio.data(), audio.size(), FALSE, TRUE);
    ps_end_utt(ps);
    int32 score = 0;
    const char* hyp = ps_get_hyp(ps, &score);
    if (frames) *frames = ps_get_n_frames(ps);
    if (words) words->clear();
    if (segments) segments->clear();
    if (hyp && (words || segments)) {
        for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
            const char* sw = ps_seg_word(seg);
            const QString w = sw ? baseWord(sw) : QString();
            if (words && !isFiller(w)) *words << w;
            if (segments) {
                Segment sg;
                sg.filler = isFiller(w);
                ps_seg_frames(seg, &sg.first, &sg.last);
                int32 lscr = 0, lback = 0;
                ps_seg_prob(seg, &sg.acoustic, &lscr, &lback);
                if (sg.last >= sg.first) segments->push_back(sg);
            }
        }
    }
    // The decoder numbers frames from its first utterance on; count them
    // from this utterance's start.
    if (segments && !segments->empty()) {
        const int base = segments->back().last - (ps_get_n_frames(ps) - 1);
        for (Segment& sg : *segments) {
            sg.first -= base;
            sg.last -= base;
        }
    }
    return hyp ? score : std::numeric_limits<int>::min();
}

double PocketSphinxKit::readRivals(ps_decoder_t* ps, QList<QPair<QString, int>>* nbest) {
    nbest->clear();
    const double nbestCpu = threadCpuMs();
    if (ps_get_n_frames(ps) <= kMaxNbestFrames) {
        int n = 0;
        for (ps_nbest_t* nb = ps_nbest(ps); nb && n < 50; nb = ps_nbest_next(nb), ++n) {
            int32 s = 0;
            const char* h = ps_nbest_hyp(nb, &s);
            if (!h) continue;
            QStringList ws;
            for (const QString& w : QString::fromUtf8(h).split(' ', Qt::SkipEmptyParts)) {
                const QString b = baseWord(w.toUtf8().constData());
                if (!isFiller(b)) ws << b;
            }
            const QString text = ws.join(' ');
            bool seen = false;
            for (const auto& e : *nbest) seen = seen || e.first == text;
            if (!seen) nbest->append({text, s});
            if (nbest->size() >= 8) {
                ps_nbest_free(nb);
                break;
            }
        }
    }
    static const bool debug = qEnvironmentVariableIsSet("TAVREL_ASR_DEBUG");
    const double ms = threadCpuMs() - nbestCpu;
    if (debug) std::fprintf(stderr, "asr:   rivals from the lattice: processor ms %.1f\n", ms);
    return ms;
}

std::pair<size_t, size_t> PocketSphinxKit::decodeWindow(size_t samples, size_t speechStart, size_t endSilence, size_t lead,
                                                       size_t tail) {
    const size_t from = std::min(samples, speechStart > lead ? speechStart - lead : 0);
    size_t to = samples;
    // The utterance ends with the whole end silence; keep only its start,
    // but never cut into the speech itself.
    if (tail < endSilence) to = std::max(std::min(samples, speechStart), samples > endSilence - tail ? samples - (endSilence - tail) : 0);
    return {from, std::max(from, to)};
}

int PocketSphinxKit::rejectionAdviceFor(const QList<Hypothesis>& hypotheses, const QList<QMap<QString, QString>>& meanings,
                                        double acceptConfidence) {
    if (hypotheses.isEmpty()) return AdviceCompeting;
    const Hypothesis& top = hypotheses.first();
    if (top.confidence < acceptConfidence) return AdviceCompeting;
    // A close rival only makes the result doubtful when it means something
    // else ("go back" against "back" is no doubt at all).
    for (int i = 1; i < hypotheses.size() && i < meanings.size(); ++i)
        if (meanings[i] != meanings[0] && top.confidence - hypotheses[i].confidence < 0.1f) return AdviceCompeting;
    return AdviceAccept;
}

PocketSphinxKit::Diagnostics PocketSphinxKit::lastDiagnostics() const {
    std::lock_guard<std::mutex> g(lock_);
    return diagnostics_;
}

PocketSphinxKit::Stretch PocketSphinxKit::stretchOf(const std::vector<int16_t>& whole, size_t speechStart,
                                                    size_t utteranceSamples) const {
    // Only the speech with a little quiet around it is decoded: the
    // long lead-in and the end silence cost time, and as part of the
    // cepstral mean they make the speech match worse.
    const PocketSphinxTuning t = tuning();
    const size_t lead = size_t(std::max(0, t.leadMs)) * kRate / 1000;
    auto [from, to] = decodeWindow(utteranceSamples, speechStart, size_t(endSilenceMs_) * kRate / 1000, lead,
                                   size_t(std::max(0, t.tailMs)) * kRate / 1000);
    Stretch s;
    to = std::min(to, whole.size());
    from = std::min(from, to);
    // Speech that began as listening started has less quiet before it than
    // the lead: the room's own quiet is put in front, so that the search's
    // per-frame score, which the confidence is read from, does not depend
    // on how soon after listening started the user spoke. It is taken from
    // the stretch itself (to its decoded tail), not from the end silence
    // after it, so the stretch can be decoded before that silence is over.
    s.missing = from == 0 && speechStart < lead ? lead - std::min(speechStart, whole.size()) : 0;
    s.audio = s.missing > 0 ? roomTone(std::vector<int16_t>(whole.begin(), whole.begin() + long(to)), s.missing)
                            : std::vector<int16_t>();
    s.audio.insert(s.audio.end(), whole.begin() + long(from), whole.begin() + long(to));
    s.speechOffset = speechStart - std::min(speechStart, from) + s.missing;
    return s;
}

bool PocketSphinxKit::finishUtterance(const std::vector<int16_t>& whole, size_t speechStart, Result* result) {
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    const bool ok = decodeStretch(stretchOf(whole, speechStart, whole.size()), result);
    result->signalToNoiseRatio = snrOf(whole);
    return ok;
}

bool PocketSphinxKit::decodeStretch(const Stretch& stretch, Result* result) {
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuMs();
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    *result = Result{};
    const PocketSphinxTuning t = tuning();
    const std::vector<int16_t>& audio = stretch.audio;
    const size_t missing = stretch.missing;
    Diagnostics d;
    QStringList words;
    QList<QPair<QString, int>> nbest;
    int frames = 0;
    std::vector<Segment> bestSegments, loopSegments;
    // The reference loop runs on its own decoder while the grammars are
    // searched, over the same stretch.
    int loopRaw = std::numeric_limits<int>::min(), loopFrames = 0;
    double loopCpuMs = 0;
    std::thread reference;
    if (refPs_)
        reference = std::thread([&] {
            QElapsedTimer pass;
            pass.start();
            const double cpu = threadCpuMs();
            loopRaw = decodeWith(refPs_, kLoop, audio, nullptr, &loopFrames, &loopSegments);
            loopCpuMs = threadCpuMs() - cpu;
            d.loopMs = double(pass.nsecsElapsed()) / 1e6;
        });
    QElapsedTimer pass;
    pass.start();
    const int best = decodeWith(ps_, search_.constData(), audio, &words, &frames, &bestSegments);
    if (reference.joinable()) reference.join();
    // The loop may have looked at every n-th frame only: its score and its
    // frames are brought to the grammar search's frames.
    const int step = std::max(1, (frames + std::max(1, loopFrames) - 1) / std::max(1, loopFrames));
    const bool loopFound = refPs_ && loopRaw != std::numeric_limits<int>::min();
    const double loop = loopFound ? double(loopRaw) * frames / std::max(1, loopFrames) : 0.0;
    for (Segment& ls : loopSegments) {
        ls.first *= step;
        ls.last = ls.last * step + step - 1;
    }
    // Held against the free phone loop (below), a best path far behind it
    // loses its rivals whatever they are. Building the lattice they are read
    // from is most of the search's cost on a large grammar set, so it is
    // skipped then; unless the best path itself is no hypothesis (fillers
    // only), when a rival takes its place.
    const bool behindLoop = loopFound && (double(best) - loop) / std::max(1, frames) < t.referenceFloor;
    bool bestIsCommand = false;
    if (network_ && !words.isEmpty()) {
        GrammarNetwork::Interpretation in;
        bestIsCommand = network_->interpret(words, &in) && !in.garbageOnly;
        GrammarNetwork::Interpretation shorter;
        d.lastWordOptional = bestIsCommand && words.size() > 1 && network_->interpret(words.mid(0, words.size() - 1), &shorter) &&
                             !shorter.garbageOnly;
        GrammarNetwork::Interpretation later;
        d.firstWordOptional = bestIsCommand && words.size() > 1 && network_->interpret(words.mid(1), &later) && !later.garbageOnly;
    }
    if (best != std::numeric_limits<int>::min() && (t.rivalsBehindLoop || !(behindLoop && bestIsCommand))) {
        d.rivalsCpuMs = readRivals(ps_, &nbest);
        d.rivalsRead = true;
    }
    d.combinedMs = double(pass.nsecsElapsed()) / 1e6;
    {
        // How the words fit, one by one, against the phone loop over the
        // same frames; and how much of the speech the best path leaves to
        // fillers.
        const int speechFirst = int(stretch.speechOffset / (kRate / 100));
        const int speechLast = frames - int(std::min<size_t>(size_t(std::max(0, t.tailMs)) / 10, size_t(frames)));
        d.minWordMargin = 1e9;
        double wordMargin = 0;
        int wordFrames = 0;
        const std::vector<bool> quiet = quietAroundWords(audio, bestSegments, t.quietBelowWordsDb);
        for (const Segment& sg : bestSegments) {
            if (sg.filler) {
                for (int f = std::max(sg.first, speechFirst); f <= std::min(sg.last, speechLast); ++f) {
                    if (size_t(f) < quiet.size() && quiet[size_t(f)]) ++d.quietEdgeFrames;
                    else ++d.fillerFrames;
                }
                continue;
            }
            double loopScore = 0;
            for (const Segment& ls : loopSegments) {
                const int o = std::min(sg.last, ls.last) - std::max(sg.first, ls.first) + 1;
                if (o > 0) loopScore += double(ls.acoustic) * o / double(ls.last - ls.first + 1);
            }
            const double margin = (double(sg.acoustic) - loopScore) / double(sg.last - sg.first + 1);
            d.minWordMargin = std::min(d.minWordMargin, margin);
            if (wordFrames == 0) {
                d.firstWordMargin = margin;
                d.firstWordFrames = sg.last - sg.first + 1;
            }
            d.lastWordMargin = margin;
            d.lastWordFrames = sg.last - sg.first + 1;
            d.lastWordAfterSpeech = std::max(0, sg.last - std::max(sg.first - 1, speechLast));
            wordMargin += double(sg.acoustic) - loopScore;
            wordFrames += sg.last - sg.first + 1;
        }
        d.speechRegionFrames = std::max(0, speechLast - speechFirst - d.quietEdgeFrames);
        d.wordsToNoise = wordsToNoise(audio, bestSegments, speechFirst, speechLast);
        d.wordMargin = wordFrames > 0 ? wordMargin / wordFrames : 0;
    }
    d.searchCpuMs = threadCpuMs() - cpuStart;
    d.loopCpuMs = loopCpuMs;
    result->cpuTimeMs = d.searchCpuMs + loopCpuMs;
    result->wallTimeMs = double(timer.nsecsElapsed()) / 1e6;
    d.words = words;
    d.best = best;
    d.loop = int(loop);
    d.frames = frames;
    {
        std::lock_guard<std::mutex> lg(lock_);
        diagnostics_ = d;
    }
    static const bool debug = qEnvironmentVariableIsSet("TAVREL_ASR_DEBUG");
    if (debug) {
        std::fprintf(stderr, "asr: words [%s] best %d loop %.0f frames %d/%d margin %.2f\n", qPrintable(words.join(' ')), best, loop,
                     frames, loopFrames, (best - loop) / std::max(1, frames));
        for (const auto& e : nbest) std::fprintf(stderr, "asr:   alt [%s] %d\n", qPrintable(e.first), e.second);
        for (const Segment& sg : bestSegments)
            std::fprintf(stderr, "asr:   seg %d-%d %s %d\n", sg.first, sg.last, sg.filler ? "filler" : "word", sg.acoustic);
        std::fprintf(stderr, "asr:   fillers %d of %d (%d quiet around the words), worst word %.2f, words %.2f\n", d.fillerFrames,
                     d.speechRegionFrames, d.quietEdgeFrames, d.minWordMargin, d.wordMargin);
        std::fprintf(stderr, "asr:   processor ms: search %.1f loop %.1f\n", d.searchCpuMs, d.loopCpuMs);
    }
    if (best == std::numeric_limits<int>::min() || words.isEmpty() || !network_) return false;

    // Per-frame score of a hypothesis (decoder score units). The decoder
    // scores every frame against the model's best state in it, so a path
    // that fits the speech well scores near zero whatever the voice's
    // level; speech the grammars do not hold is forced onto words that fit
    // it badly.
    auto margin = [&](int score) { return double(score) / std::max(1, frames); };
    const double scale = t.confidenceScale;
    auto confidence = [&](int score) {
        return float(1.0 / (1.0 + std::exp(-scale * (margin(score) - t.confidenceOffset))));
    };

    // The best path first, then rivals from the lattice with other words.
    QList<QPair<QStringList, int>> candidates{{words, best}};
    for (const auto& e : nbest) {
        const QStringList ws = e.first.split(' ', Qt::SkipEmptyParts);
        if (ws != words && !ws.isEmpty()) candidates.append({ws, e.second});
    }
    QList<QMap<QString, QString>> meanings;
    for (const auto& c : candidates) {
        GrammarNetwork::Interpretation in;
        if (!network_->interpret(c.first, &in) || in.garbageOnly) continue;
        Hypothesis h;
        h.text = in.words.join(' ');
        bool duplicate = false;
        for (const auto& prev : result->hypotheses) duplicate = duplicate || prev.text == h.text;
        if (duplicate) continue;
        h.confidence = confidence(c.second);
        h.acousticScore = c.second;
        h.roNameAndRule = QStringLiteral("rp_en-us/") + in.grammar;
        h.numberOfWords = int(in.words.size());
        h.interpretations.append(semanticTree(in.semantics));
        result->hypotheses.append(h);
        meanings.append(in.semantics);
        if (result->hypotheses.size() >= numHypos_) break;
    }
    if (result->hypotheses.isEmpty()) return false;
    // When fillers take a large share of the speech, the command covers only
    // part of what was said ("the cat sat on the mat" heard as "next"):
    // heard, but not as a command.
    const bool mostlyFiller = d.speechRegionFrames > 0 && double(d.fillerFrames) / d.speechRegionFrames > t.maxFillerShare;
    if (mostlyFiller) result->hypotheses[0].confidence = std::min(result->hypotheses[0].confidence, 0.3f);
    d.ownConfidence = result->hypotheses[0].confidence;
    // Rivals from the lattice never outrank the best path, and how close one
    // is comes from how far its lattice score trails the best path's there
    // (the Viterbi score of the best path is not on the lattice's scale).
    int bestOnLattice = best;
    for (const auto& e : nbest)
        if (e.first.split(' ', Qt::SkipEmptyParts) == words) {
            bestOnLattice = e.second;
            break;
        }
    auto rivalGap = [&](const Hypothesis& h) { return std::max(0.0, double(bestOnLattice) - h.acousticScore) / std::max(1, frames); };
    for (int i = 1; i < result->hypotheses.size() && i < meanings.size(); ++i) {
        const Hypothesis& h = result->hypotheses[i];
        if (meanings[i] != meanings[0] && d.rival.isEmpty()) {
            d.rival = h.text;
            d.rivalGap = rivalGap(h);
            d.rivalOwnConfidence = h.confidence;
        } else if (meanings[i] == meanings[0] && d.sameGap < 0) {
            d.sameGap = rivalGap(h);
            d.sameOwnConfidence = h.confidence;
        }
    }
    // Held against the free phone loop: the closest command may still be a
    // poor fit, far behind what the loop makes of the same speech. Then it
    // is not sure whatever its own score, and its rivals (which the same
    // speech fits no better) would only let it through as "one meaning".
    bool unsure = false;
    if (loopFound) {
        d.referenceMargin = (double(best) - loop) / std::max(1, frames);
        if (d.referenceMargin < t.referenceFloor) {
            result->hypotheses = result->hypotheses.mid(0, 1);
            meanings = meanings.mid(0, 1);
        }
        // Taken once the list is cut: cutting a list of more than one makes
        // a new one, and a reference into the old one was left dangling (the
        // lift below was written into freed memory and lost).
        Hypothesis& top = result->hypotheses[0];
        if (d.referenceMargin < t.referenceFloor) top.confidence = std::min(top.confidence, float(t.askConfidence));
        if (d.referenceMargin >= t.liftFloor && !mostlyFiller && top.confidence >= kMinHeardConfidence)
            top.confidence = std::max(top.confidence, float(t.liftConfidence));
        // Close enough to be asked about is not close enough to be acted on.
        unsure = d.referenceMargin < t.sureFloor && top.confidence < t.sureConfidence;
        // A single word is sure only near the loop, its own score aside.
        unsure = unsure || (top.numberOfWords == 1 && d.referenceMargin < t.oneWordSureFloor);
        // Nearer still in loud noise, which a short word is made of.
        unsure = unsure || (top.numberOfWords == 1 && d.wordsToNoise < t.loudNoiseSnr && d.referenceMargin < t.oneWordLoudFloor);
        // Nor is a result whose last word fits the loop far worse than the
        // whole path does: noise made into one more word; nearer when the
        // command could end without that word.
        const double lastBehind = d.lastWordMargin - d.referenceMargin;
        unsure = unsure || (d.words.size() > 1 && lastBehind < t.lastWordFloor) ||
                 (d.lastWordOptional && lastBehind < t.optionalLastWordFloor);
        // Digits alone, where other words could have been said, are sure
        // only nearer the loop.
        const bool digitsOnly = std::all_of(d.words.begin(), d.words.end(), GrammarNetwork::isDigitWord);
        if (!d.words.isEmpty() && digitsOnly && network_->holdsOtherThanDigits()) {
            unsure = unsure || d.referenceMargin < (d.words.size() == 1 ? t.oneDigitSureFloor : t.digitSureFloor);
            // Nearer still in loud noise, where a word said before the
            // digits is heard as one more of them.
            unsure = unsure || (d.wordsToNoise < t.loudNoiseSnr && d.referenceMargin < t.digitLoudFloor);
        }
    }
    // The confidence curve is flat near its top, so a rival far behind could
    // otherwise sit within a hair of a sure best path: its confidence
    // follows its lattice gap.
    for (int i = 1; i < result->hypotheses.size(); ++i) {
        Hypothesis& h = result->hypotheses[i];
        const double gap = rivalGap(h);
        const double byGap = result->hypotheses[0].confidence - 0.1 * gap / std::max(1e-6, t.rivalGap);
        h.confidence = std::min({h.confidence, result->hypotheses[0].confidence, float(std::max(0.0, byGap))});
    }
    {
        std::lock_guard<std::mutex> lg(lock_);
        diagnostics_ = d;
    }
    const Hypothesis& top = result->hypotheses.first();
    result->roNameAndRule = top.roNameAndRule;
    result->rejectionAdvice = unsure ? AdviceCompeting : rejectionAdviceFor(result->hypotheses, meanings, t.acceptConfidence);
    result->speechEndMs = int((audio.size() - missing) * 1000 / kRate);
    return true;
}

bool PocketSphinxKit::decodeRecording(const std::vector<int16_t>& samples, Result* result, bool* speechFound) {
    if (speechFound) *speechFound = false;
    if (!ps_ || state_.load() == StateRecognizing) return false;
    QString error;
    if (!buildSearch(&error)) return false;
    std::lock_guard<std::recursive_mutex> g(decoderLock_);
    // Find the speech as the live path does: the first stretch the voice
    // activity detection marks, ended by the end silence. Its noise
    // estimate carries on from recording to recording, as the live
    // microphone's does from utterance to utterance.
    detector_->startUtterance();
    // A recording starts where a live microphone would already have been
    // listening: half a second of quiet before it. A detector that has
    // heard nothing yet first hears three seconds of the recording's own
    // background, as a live one hears the room before the user speaks:
    // without it, it marks speech from its very first frames, and the first
    // recording's result was capped as mostly filler.
    const size_t settle = detectorHeard_ ? 0 : kSettle;
    detectorHeard_ = true;
    std::vector<int16_t> padded = roomTone(samples, settle);
    padded.insert(padded.end(), size_t(kRate / 2), 0);
    padded.insert(padded.end(), samples.begin(), samples.end());
    padded.insert(padded.end(), size_t(kRate) * size_t(endSilenceMs_ + 400) / 1000, 0);
    {
        std::lock_guard<std::mutex> lg(lock_);
        restartNoiseFloor();
        addNoiseFloor(padded.data(), padded.size());
    }
    const size_t chunk = kRate / 50;
    const double detectorCpu = threadCpuMs();
    size_t speechStart = 0, speechEnd = 0;
    bool in = false, done = false;
    for (size_t pos = 0; pos < padded.size() && !done; pos += chunk) {
        const size_t n = std::min(chunk, padded.size() - pos);
        const bool now = detector_->feed(padded.data() + pos, n);
        if (pos + n <= settle) continue;
        if (now && !in) speechStart = pos;
        if (!now && in) {
            speechEnd = pos + n;
            done = true;
        }
        in = now;
    }
    detector_->endUtterance();
    const double detectorMs = threadCpuMs() - detectorCpu;
    if (!done) return false;
    if (speechFound) *speechFound = true;
    const size_t from = std::max(settle, speechStart > kPreRoll ? speechStart - kPreRoll : 0);
    std::vector<int16_t> utterance(padded.begin() + long(from), padded.begin() + long(speechEnd));
    const bool ok = finishUtterance(utterance, speechStart - from, result);
    // The detector's share of the cost, as it follows a live microphone.
    result->cpuTimeMs += detectorMs;
    {
        std::lock_guard<std::mutex> lg(lock_);
        diagnostics_.detectorCpuMs = detectorMs;
    }
    if (qEnvironmentVariableIsSet("TAVREL_ASR_DEBUG"))
        std::fprintf(stderr, "asr:   detector processor ms %.1f over %.2f s\n", detectorMs, double(padded.size() - settle) / kRate);
    return ok;
}

void PocketSphinxKit::worker() {
    std::vector<int16_t> utterance;
    // Samples short of a whole 10 ms frame, kept for the next chunk: the
    // detector's marks then fall on the same frames however the microphone
    // happened to cut its buffers, and the same speech gets the same scores.
    std::vector<int16_t> partFrame;
    size_t speechAt = 0;  // where the detector marked the start of speech in utterance
    bool uttActive = false, inSpeech = false;
    // The utterance decoded while its end silence was waited for: the
    // stretch it decoded and its result.
    bool earlyInSpeech = false, earlyReady = false, earlyOk = false;
    Stretch early;
    Result earlyResult;
    auto forgetEarly = [&] {
        earlyInSpeech = earlyReady = earlyOk = false;
        early = Stretch{};
    };
    auto endRecognition = [&](int reason) {
        AudioTrace::line("utt", "recognition ends (%d)", reason);
        inSpeech = false;
        utterance.clear();
        forgetEarly();
        AudioHooks hooks;
        {
            std::lock_guard<std::mutex> g(lock_);
            hooks = hooks_;
        }
        if (hooks.stop) hooks.stop();
        state_ = StateIdle;
        sendAudioEvent(AudioStopped);
        sendEvent(EventCompleted, reason);
        if (uttActive) {
            std::lock_guard<std::recursive_mutex> g(decoderLock_);
            detector_->endUtterance();
            if (earlyDetector_) earlyDetector_->endUtterance();
        }
        uttActive = false;
    };
    while (!quit_.load()) {
        std::vector<int16_t> chunk;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait_for(g, std::chrono::milliseconds(100),
                           [&] { return quit_.load() || stopRequested_.load() || startRequested_.load() || !audio_.empty(); });
            if (quit_.load()) break;
            chunk.assign(audio_.begin(), audio_.end());
            audio_.clear();
        }
        if (startRequested_.exchange(false)) {
            std::lock_guard<std::recursive_mutex> g(decoderLock_);
            if (uttActive) {
                detector_->endUtterance();
                if (earlyDetector_) earlyDetector_->endUtterance();
            }
            // While listening only the speech detector's verdict is used;
            // the utterance is decoded once it has ended.
            detector_->startUtterance();
            if (earlyDetector_) earlyDetector_->startUtterance();
            if (!detectorHeard_) {
                // A detector that has heard nothing yet takes the first
                // quiet after it starts for speech, and a command that
                // follows is then heard as mostly filler: it first hears a
                // few seconds of the quietest room a microphone gives.
                // Its own floor, drawn apart from the microphone's: the
                // microphone's audio may be stored before or after it.
                std::vector<int16_t> quiet(kSettle, 0);
                std::mt19937 rng(kNoiseFloorSeed + 1);
                std::normal_distribution<double> floor(0.0, kNoiseFloorRms);
                drawNoiseFloor(quiet.data(), quiet.size(), rng, floor);
                for (size_t pos = 0; pos < quiet.size(); pos += kRate / 100) {
                    const size_t n = std::min<size_t>(kRate / 100, quiet.size() - pos);
                    detector_->feed(quiet.data() + pos, n);
                    if (earlyDetector_) earlyDetector_->feed(quiet.data() + pos, n);
                }
            }
            detectorHeard_ = true;
            AudioTrace::line("utt", "listening");
            uttActive = true;
            inSpeech = false;
            utterance.clear();
            partFrame.clear();
            forgetEarly();
        }
        if (stopRequested_.exchange(false)) {
            if (state_.load() == StateRecognizing) endRecognition(ReasonStopped);
            continue;
        }
        if (state_.load() != StateRecognizing || !uttActive || chunk.empty()) continue;
        chunk.insert(chunk.begin(), partFrame.begin(), partFrame.end());
        const size_t whole = chunk.size() - chunk.size() % (kRate / 100);
        partFrame.assign(chunk.begin() + long(whole), chunk.end());
        chunk.resize(whole);
        if (chunk.empty()) continue;
        bool started = false, ended = false;
        size_t heard = 0;  // of the chunk
        {
            std::lock_guard<std::recursive_mutex> g(decoderLock_);
            const size_t step = kRate / 100;
            for (size_t pos = 0; pos < chunk.size() && !ended; pos += step) {
                const size_t n = std::min(step, chunk.size() - pos);
                const bool now = detector_->feed(chunk.data() + pos, n);
                heard = pos + n;
                utterance.insert(utterance.end(), chunk.begin() + long(pos), chunk.begin() + long(pos + n));
                if (now && !inSpeech) {
                    started = true;
                    speechAt = utterance.size() - n;
                }
                if (!now && inSpeech) ended = true;
                inSpeech = now;
                // The shorter silence of the early detector has passed while
                // the end is still waited for: the stretch to decode ends here
                // if the silence holds, so it is decoded now.
                const bool earlyNow = earlyDetector_ && earlyDetector_->feed(chunk.data() + pos, n);
                if (earlyInSpeech && !earlyNow && inSpeech && !ended) {
                    const size_t decidedAt =
                        utterance.size() + size_t(endSilenceMs_ - tuning().tailMs) * kRate / 1000;
                    early = stretchOf(utterance, speechAt, decidedAt);
                    earlyOk = decodeStretch(early, &earlyResult);
                    earlyReady = true;
                    std::lock_guard<std::mutex> lg(lock_);
                    ++earlyDecodes_.made;
                }
                if (AudioTrace::on()) {
                    double e = 0;
                    for (size_t i = 0; i < n; ++i) e += double(chunk[pos + i]) * chunk[pos + i];
                    AudioTrace::line("vad", "at %zu ms level %.1f speech %d early %d%s", utterance.size() * 1000 / kRate,
                                     10.0 * std::log10(std::max(e / double(n), 1e-3)), int(now), int(earlyNow),
                                     started && speechAt == utterance.size() - n ? " START" : ended ? " END" : "");
                }
                if (qEnvironmentVariableIsSet("TAVREL_ASR_DEBUG") && (earlyNow != earlyInSpeech || now != (inSpeech && !ended)))
                    std::fprintf(stderr, "asr: frame %zu real %d early %d\n", utterance.size() / 160, int(now), int(earlyNow));
                earlyInSpeech = earlyNow;
                // Endless "speech" (a steady noise the detector takes for a
                // voice) is cut off rather than heard forever.
                if (inSpeech && utterance.size() - speechAt > kMaxSpeech) ended = true;
                // Only quiet before the speech is trimmed; at the speech's end
                // the whole utterance is kept.
                if (!inSpeech && !started && !ended && utterance.size() > kPreRoll * 2)
                    utterance.erase(utterance.begin(), utterance.end() - long(kPreRoll));
            }
        }
        if (started) {
            sendAudioEvent(AudioRunning);
            sendEvent(EventVoiceStarted, 0);
        }
        if (!ended) continue;
        const auto decidedAt = std::chrono::steady_clock::now();
        size_t backlog = chunk.size() - heard;
        {
            std::lock_guard<std::mutex> g(lock_);
            backlog += audio_.size();
        }
        Result r;
        std::vector<int16_t> audio;
        audio.swap(utterance);
        bool ok = false;
        {
            std::lock_guard<std::recursive_mutex> g(decoderLock_);
            const Stretch stretch = stretchOf(audio, speechAt, audio.size());
            // The early result stands only for exactly the audio it decoded.
            const bool useEarly = earlyReady && stretch.missing == early.missing &&
                                  stretch.speechOffset == early.speechOffset && stretch.audio == early.audio;
            if (useEarly) {
                r = earlyResult;
                ok = earlyOk;
                r.wallTimeMs = double(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - decidedAt).count());
                std::lock_guard<std::mutex> lg(lock_);
                ++earlyDecodes_.used;
            } else {
                ok = decodeStretch(stretch, &r);
            }
            r.signalToNoiseRatio = snrOf(audio);
        }
        forgetEarly();
        if (AudioTrace::on())
            AudioTrace::line("utt", "decoded %.2f s, speech from %.2f s: \"%s\" %.2f", double(audio.size()) / kRate, double(speechAt) / kRate,
                             r.hypotheses.isEmpty() ? "" : qPrintable(r.hypotheses.first().text),
                             r.hypotheses.isEmpty() ? 0.0 : double(r.hypotheses.first().confidence));
        r.speechEndDecidedAt = decidedAt;
        r.decisionBacklogMs = double(backlog) * 1000.0 / kRate;
        {
            std::lock_guard<std::mutex> g(lock_);
            result_ = r;
            partial_ = r.hypotheses.isEmpty() ? QString() : r.hypotheses.first().text;
        }
        if (!ok) sendEvent(EventUnrecognisedWords, 0);
        endRecognition(ok ? ReasonResult : ReasonNothingDetected);
    }
}

}  // namespace tavrel
