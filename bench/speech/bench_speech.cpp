// The recogniser's figures in one run, ending with a table for docs/speech.md:
// commands right (at once, or after the listening engine's question) on an
// evaluation set of three synthesisers, clean and in white, pink and babble
// noise at 20 and 10 dB SNR, beside the ceiling (the closest command, with
// no rejection); the first utterance a fresh recogniser hears; out-of-grammar
// phrases taken as commands; processor time per second of audio against bare
// PocketSphinx on the same audio; grammar switches; first audio after a read;
// and how many results change when the recordings are decoded in another
// order. The phrases here are kept apart from those the thresholds were
// tuned on (tune_speech).
//
// TAVREL_BENCH_JOBS=N decodes on N threads (default 4); TAVREL_BENCH_CSV=FILE
// writes one line per utterance of the evaluation set in the tuning tool's
// format. --benchmark_filter=... runs a part; the table shows what ran.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "BarePocketSphinx.h"
#include "FirstAudio.h"
#include "SpeechMaterial.h"
#include "UtteranceCsv.h"
#include "speech/recognizer/ASREngine.h"
#include "speech/recognizer/RecordingRecognizer.h"

using namespace tavrel;
using bench::Condition;
using bench::Voice;

namespace {

QString fixture(const char* name) {
    QFile f(QStringLiteral(TAVREL_SOURCE_DIR "/tests/speech/fixtures/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

std::unique_ptr<RecordingRecognizer> makeRecognizer() {
    auto rec = std::make_unique<RecordingRecognizer>();
    rec->addGrammar("commands", fixture("commands.gram"));
    rec->addGrammar("digits", fixture("digits.gram"));
    rec->activate();
    return rec;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Command {
    const char* text;
    const char* value;
};
const Command kCommands[] = {{"next", "next"},       {"back", "back"},     {"go home", "go home"},
                             {"help", "help"},       {"my options", "my options"}, {"yes", "yes"},
                             {"no", "no"},           {"call tavrel", "call tavrel"}, {"number three", "3"},
                             {"number two five", "25"}};
const char* const kOutOfGrammar[] = {"how old are you", "send a message to mom", "set an alarm for seven",
                                     "the cat sat on the mat", "read me the news", "what time is it",
                                     "tell me a joke", "order a pizza", "good night", "show me the pictures"};
const int kSpeeds[] = {32, 48};
// The unseen voices' speeds: neither the tuning set's nor the first set's.
const int kUnseenSpeeds[] = {38, 45};

struct Utterance {
    QString phrase, expected;  // expected empty: out of grammar
    int voice = 0, speed = 0, condition = 0;  // voice: in its set's voices
    std::vector<int16_t> audio;
};

// What the recogniser made of an utterance, and what the listening engine
// does with it.
struct Heard {
    enum How { Nothing, AtOnce, Asked };
    QString closest;  // the best path's value, with no rejection at all
    QString value;    // the value the engine takes or asks about
    How how = Nothing;
    float confidence = 0;
    bool competing = false;
    QString key(bool scores) const {
        const QString k = QStringLiteral("%1 %2 %3").arg(value).arg(int(how)).arg(int(competing));
        return scores ? k + QStringLiteral(" %1").arg(double(confidence), 0, 'f', 4) : k;
    }
};

// The listening engine's rules for what it hears (ListeningEngine): a sure
// result is taken at once; a "competing" one under 0.35 is taken for noise,
// one whose rivals all mean the same is taken at once, one under 0.43 only
// lowers the voice, and one above that is asked about.
Heard judge(const asrkit::Result& r, bool got) {
    Heard h;
    if (!got || r.hypotheses.isEmpty()) return h;
    {
        // The closest command: the best path whatever its confidence.
        asrkit::Result closest = r;
        closest.hypotheses = {r.hypotheses.first()};
        closest.hypotheses.first().confidence = 1.0f;
        closest.rejectionAdvice = asrkit::AdviceAccept;
        const auto list = ASREngine::resultsFromKit(closest, nullptr);
        if (!list.isEmpty()) h.closest = list.first()->semantic("value");
    }
    bool competing = false;
    const auto list = ASREngine::resultsFromKit(r, &competing);
    h.competing = competing;
    if (list.isEmpty()) return h;
    const auto& top = list.first();
    h.value = top->semantic("value");
    h.confidence = top->confidence;
    if (!competing) {
        h.how = Heard::AtOnce;
        return h;
    }
    if (h.confidence < 0.35f) return h;
    bool oneMeaning = list.size() > 1;
    for (const auto& other : list) oneMeaning = oneMeaning && other->semantic("value") == h.value;
    if (oneMeaning) h.how = Heard::AtOnce;
    else if (h.confidence >= 0.43f) h.how = Heard::Asked;
    return h;
}

// ---- What the run found, for the table at the end ----

struct Tally {
    int total = 0, atOnce = 0, asked = 0, ceiling = 0;
    int wrong = 0;  // another command taken without a question
    void add(const Heard& h, const QString& expected) {
        ++total;
        ceiling += h.closest == expected;
        wrong += h.how == Heard::AtOnce && h.value != expected;
        if (h.value != expected) return;
        atOnce += h.how == Heard::AtOnce;
        asked += h.how == Heard::Asked;
    }
    // An out-of-grammar phrase: whatever command it became.
    void addOutOfGrammar(const Heard& h) {
        ++total;
        atOnce += h.how == Heard::AtOnce;
        asked += h.how == Heard::Asked;
    }
    double pct(int n) const { return total ? 100.0 * n / total : 0; }
    double right() const { return pct(atOnce + asked); }
};

// What one evaluation set gave.
struct SetFigures {
    std::map<int, Tally> commands;                    // by condition
    std::map<std::pair<QString, int>, Tally> byGroup;  // (voice group, condition)
    QStringList groups;                               // in the order met
    std::map<int, Tally> outOfGrammar;                // by condition: atOnce = taken without a question
    double seconds = 0;
};

struct Figures {
    std::vector<Condition> conditions = bench::speechConditions();
    std::vector<Voice> voices = bench::speechVoices();
    SetFigures main, unseen;
    std::optional<Tally> firstUtterance, sameLater;
    int firstChanged = 0;
    std::optional<double> oursCpu, bareCpu, cpuAudio;
    int cpuUtterances = 0;
    std::optional<double> mainScreenOursCpu, mainScreenBareCpu;  // the same audio, the main screen's grammars
    Tally bareCommands, bareOutOfGrammar;
    std::map<int, std::pair<double, double>> switchMs;  // by mode: median, p90
    std::vector<double> firstAudioMs;
    std::optional<int> orderResults, orderScores;
    int orderTotal = 0;
};
Figures& figures() {
    static Figures f;
    return f;
}

// ---- The evaluation sets ----

struct EvaluationSet {
    std::vector<Voice> voices;  // those that could speak
    std::vector<int> speeds;
    std::vector<Utterance> commands, outOfGrammar;
    std::vector<Heard> commandsHeard, outOfGrammarHeard;  // the first pass, in order
};

// Every command and out-of-grammar phrase by every voice at both speeds, in
// every condition. seed: the first noise's.
EvaluationSet makeEvaluationSet(const std::vector<Voice>& voices, const int (&speeds)[2], unsigned seed) {
    EvaluationSet s;
    s.speeds = {speeds[0], speeds[1]};
    bench::SpeechMaterial material(QStringLiteral(TAVREL_BENCH_CACHE_DIR));
    for (const Voice& v : voices) {
        if (v.kind != Voice::Festival) {
            s.voices.push_back(v);
            continue;
        }
        if (!material.festivalHas(v.variant)) {
            std::fprintf(stderr, "Festival's voice %s is not installed (scripts/install-deps): left out\n", qPrintable(v.variant));
            continue;
        }
        std::vector<std::pair<QString, int>> festival;
        for (int speed : speeds) {
            for (const auto& c : kCommands) festival.emplace_back(QString::fromUtf8(c.text), speed);
            for (const char* p : kOutOfGrammar) festival.emplace_back(QString::fromUtf8(p), speed);
        }
        material.prepareFestival(festival, v.variant);
        s.voices.push_back(v);
    }
    const auto conditions = bench::speechConditions();
    for (int ci = 0; ci < int(conditions.size()); ++ci)
        for (int vi = 0; vi < int(s.voices.size()); ++vi)
            for (int speed : speeds) {
                for (const auto& c : kCommands) {
                    Utterance u{QString::fromUtf8(c.text), QString::fromUtf8(c.value), vi, speed, ci, {}};
                    u.audio = material.say(u.phrase, s.voices[size_t(vi)], speed);
                    material.addNoise(u.audio, conditions[size_t(ci)], seed++);
                    s.commands.push_back(std::move(u));
                }
                for (const char* p : kOutOfGrammar) {
                    Utterance u{QString::fromUtf8(p), QString(), vi, speed, ci, {}};
                    u.audio = material.say(u.phrase, s.voices[size_t(vi)], speed);
                    material.addNoise(u.audio, conditions[size_t(ci)], seed++);
                    s.outOfGrammar.push_back(std::move(u));
                }
            }
    return s;
}

// The set the thresholds are checked on: the tuning set's voices saying
// other phrases.
EvaluationSet& evaluationSet() {
    static EvaluationSet set = makeEvaluationSet(bench::speechVoices(), kSpeeds, 1);
    return set;
}

// The same phrases by voices never tuned on.
EvaluationSet& unseenSet() {
    static EvaluationSet set = makeEvaluationSet(bench::unseenVoices(), kUnseenSpeeds, 500000);
    return set;
}

int benchJobs() {
    const int n = qEnvironmentVariableIntValue("TAVREL_BENCH_JOBS");
    return n > 0 ? n : 4;
}

std::mutex csvLock;
FILE* csvOut() {
    static FILE* f = [] {
        const QByteArray path = qgetenv("TAVREL_BENCH_CSV");
        FILE* out = path.isEmpty() ? nullptr : std::fopen(path.constData(), "w");
        if (out) writeUtteranceCsvHeader(out);
        return out;
    }();
    return f;
}

// Decodes the utterances on benchJobs() threads, each with its own
// recogniser that hears every jobs-th utterance in turn (in reverse when
// asked). With fresh, every utterance gets a recogniser of its own, made on
// this thread one after another: PocketSphinx's log file is process-wide,
// and a decoder made (or freed) on one thread closes the one another
// thread's decoder is writing to, so recognisers are only made and freed
// while no other decodes.
std::vector<Heard> decodeAll(const std::vector<const Utterance*>& set, bool reverse, bool fresh, const EvaluationSet* csv) {
    std::vector<Heard> out(set.size());
    const int jobs = fresh ? 1 : std::max(1, std::min(benchJobs(), int(set.size())));
    std::vector<std::unique_ptr<RecordingRecognizer>> recs;
    for (int j = 0; j < jobs; ++j) recs.push_back(fresh ? nullptr : makeRecognizer());
    auto work = [&](int j) {
        std::vector<size_t> mine;
        for (size_t i = size_t(j); i < set.size(); i += size_t(jobs)) mine.push_back(i);
        if (reverse) std::reverse(mine.begin(), mine.end());
        for (size_t i : mine) {
            if (fresh) recs[size_t(j)] = makeRecognizer();
            RecordingRecognizer& rec = *recs[size_t(j)];
            asrkit::Result r;
            bool speech = false;
            const bool got = rec.kit().decodeRecording(set[i]->audio, &r, &speech);
            out[i] = judge(r, got);
            if (csv && csvOut()) {
                RecordingRecognizer::Outcome o;
                o.speech = speech;
                o.snr = r.signalToNoiseRatio;
                if (got) o.results = ASREngine::resultsFromKit(r, &o.competing);
                o.decodeMs = r.wallTimeMs;
                o.cpuMs = r.cpuTimeMs;
                const Utterance& u = *set[i];
                std::lock_guard<std::mutex> g(csvLock);
                writeUtteranceCsv(csvOut(), u.phrase, u.expected, csv->voices[size_t(u.voice)].name, u.speed,
                                  figures().conditions[size_t(u.condition)].name(), o, rec.kit().lastDiagnostics());
            }
        }
    };
    if (jobs == 1) {
        work(0);
    } else {
        std::vector<std::thread> threads;
        for (int j = 0; j < jobs; ++j) threads.emplace_back(work, j);
        for (auto& t : threads) t.join();
    }
    recs.clear();
    return out;
}

std::vector<const Utterance*> pointers(const std::vector<Utterance>& v) {
    std::vector<const Utterance*> p;
    for (const auto& u : v) p.push_back(&u);
    return p;
}

// Every utterance of an evaluation set, commands and out-of-grammar
// phrases, by recognisers that have heard others before (as live).
void evaluate(benchmark::State& state, EvaluationSet& s, SetFigures& f) {
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        std::vector<const Utterance*> all = pointers(s.commands);
        for (const auto& u : s.outOfGrammar) all.push_back(&u);
        const auto heard = decodeAll(all, false, false, &s);
        f.seconds = double(t.elapsed()) / 1000.0;
        s.commandsHeard.assign(heard.begin(), heard.begin() + qsizetype(s.commands.size()));
        s.outOfGrammarHeard.assign(heard.begin() + qsizetype(s.commands.size()), heard.end());
    }
    f.commands.clear();
    f.byGroup.clear();
    f.groups.clear();
    f.outOfGrammar.clear();
    for (const Voice& v : s.voices)
        if (!f.groups.contains(bench::groupName(v))) f.groups << bench::groupName(v);
    for (size_t i = 0; i < s.commands.size(); ++i) {
        const Utterance& u = s.commands[i];
        f.commands[u.condition].add(s.commandsHeard[i], u.expected);
        f.byGroup[{bench::groupName(s.voices[size_t(u.voice)]), u.condition}].add(s.commandsHeard[i], u.expected);
    }
    for (size_t i = 0; i < s.outOfGrammar.size(); ++i)
        f.outOfGrammar[s.outOfGrammar[i].condition].addOutOfGrammar(s.outOfGrammarHeard[i]);
    const auto conditions = bench::speechConditions();
    for (const auto& [ci, t] : f.commands)
        state.counters["right_pct_" + conditions[size_t(ci)].name().toStdString()] = t.right();
    for (const auto& [ci, t] : f.outOfGrammar)
        state.counters["oog_taken_pct_" + conditions[size_t(ci)].name().toStdString()] = t.pct(t.atOnce);
    state.counters["commands"] = double(s.commands.size());
    state.counters["out_of_grammar"] = double(s.outOfGrammar.size());
}

void BM_Evaluation(benchmark::State& state) { evaluate(state, evaluationSet(), figures().main); }
void BM_EvaluationUnseenVoices(benchmark::State& state) { evaluate(state, unseenSet(), figures().unseen); }

// The first utterance a freshly started recogniser hears, one recording per
// recogniser as tavrel-listen runs: the clean commands at the first speed.
void BM_FirstUtterance(benchmark::State& state) {
    EvaluationSet& s = evaluationSet();
    std::vector<const Utterance*> set;
    std::vector<size_t> index;
    for (size_t i = 0; i < s.commands.size(); ++i)
        if (s.commands[i].condition == 0 && s.commands[i].speed == kSpeeds[0]) {
            set.push_back(&s.commands[i]);
            index.push_back(i);
        }
    std::vector<Heard> heard;
    for (auto _ : state) heard = decodeAll(set, false, true, nullptr);
    Tally first, later;
    int changed = 0;
    for (size_t k = 0; k < set.size(); ++k) {
        first.add(heard[k], set[k]->expected);
        if (index[k] < s.commandsHeard.size()) {
            later.add(s.commandsHeard[index[k]], set[k]->expected);
            changed += heard[k].key(false) != s.commandsHeard[index[k]].key(false);
        }
    }
    figures().firstUtterance = first;
    if (later.total) figures().sameLater = later;
    figures().firstChanged = changed;
    state.counters["first_right_pct"] = first.right();
    state.counters["later_right_pct"] = later.right();
}

// The same recordings decoded in reverse order by each thread's recogniser
// (clean and 20 dB babble commands): how many results change against the
// first pass, which heard them in order among the rest of the set.
void BM_Order(benchmark::State& state) {
    EvaluationSet& s = evaluationSet();
    if (s.commandsHeard.size() != s.commands.size()) {
        state.SkipWithError("needs BM_Evaluation first");
        return;
    }
    std::vector<const Utterance*> set;
    std::vector<size_t> index;
    for (size_t i = 0; i < s.commands.size(); ++i)
        if (s.commands[i].condition == 0 || s.commands[i].condition == 3) {
            set.push_back(&s.commands[i]);
            index.push_back(i);
        }
    std::vector<Heard> heard;
    for (auto _ : state) heard = decodeAll(set, true, false, nullptr);
    int results = 0, scores = 0;
    for (size_t k = 0; k < set.size(); ++k) {
        results += heard[k].key(false) != s.commandsHeard[index[k]].key(false);
        scores += heard[k].key(true) != s.commandsHeard[index[k]].key(true);
    }
    figures().orderResults = results;
    figures().orderScores = scores;
    figures().orderTotal = int(set.size());
    state.counters["results_changed"] = results;
    state.counters["scores_changed"] = scores;
    state.counters["utterances"] = double(set.size());
}

// The grammars the main screen listens with, as the listening engine
// activates them (its mode's list and "garbage").
QList<QPair<QString, QString>> mainScreenGrammars() {
    QList<QPair<QString, QString>> out;
    for (const char* g : {"call_tavrel", "system", "vic", "dynamic", "cancel", "garbage"}) {
        QFile f(QStringLiteral(TAVREL_BUILD_RESOURCES_DIR "/grammars/") + g + ".gram");
        if (f.open(QIODevice::ReadOnly)) out.append({QString::fromLatin1(g), QString::fromUtf8(f.readAll())});
    }
    return out;
}

// A cost run's utterance in the CSV, beside the evaluation's lines (what
// before the condition tells the grammar set), so that two builds' decisions
// can be set side by side.
void costCsv(const QString& set, const Utterance& u, const asrkit::Result& r, bool got, bool speech, PocketSphinxKit& kit) {
    if (!csvOut()) return;
    RecordingRecognizer::Outcome o;
    o.speech = speech;
    if (got) o.results = ASREngine::resultsFromKit(r, &o.competing);
    o.decodeMs = r.wallTimeMs;
    o.cpuMs = r.cpuTimeMs;
    std::lock_guard<std::mutex> g(csvLock);
    writeUtteranceCsv(csvOut(), u.phrase, u.expected, evaluationSet().voices[size_t(u.voice)].name, u.speed,
                      set + figures().conditions[size_t(u.condition)].name(), o, kit.lastDiagnostics());
}

// Processor time per second of audio, ours (detector, grammar search,
// reference, all threads) against bare PocketSphinx on the same recordings,
// one at a time so that the process's time is the decoder's: the clean and
// 20 dB babble commands and the clean out-of-grammar phrases at the first
// speed; then the same audio with the main screen's grammars active, as
// the program runs it.
void BM_Cost(benchmark::State& state) {
    EvaluationSet& s = evaluationSet();
    std::vector<const Utterance*> set;
    for (const auto& u : s.commands)
        if ((u.condition == 0 || u.condition == 3) && u.speed == kSpeeds[0]) set.push_back(&u);
    for (const auto& u : s.outOfGrammar)
        if (u.condition == 0 && u.speed == kSpeeds[0]) set.push_back(&u);
    double ours = 0, bare = 0, audio = 0;
    Tally bareCommands, bareOut;
    for (auto _ : state) {
        ours = bare = audio = 0;
        bareCommands = bareOut = Tally{};
        auto rec = makeRecognizer();
        bench::BarePocketSphinx plain({{"commands", fixture("commands.gram")}, {"digits", fixture("digits.gram")}});
        if (!plain.ok()) {
            state.SkipWithError(qPrintable(plain.error()));
            return;
        }
        for (const Utterance* u : set) {
            audio += double(u->audio.size()) / 16000.0;
            double t0 = processCpuSeconds();
            asrkit::Result r;
            bool speech = false;
            const bool got = rec->kit().decodeRecording(u->audio, &r, &speech);
            ours += processCpuSeconds() - t0;
            costCsv(QStringLiteral("cost:"), *u, r, got, speech, rec->kit());
            t0 = processCpuSeconds();
            const QString value = plain.decode(u->audio);
            bare += processCpuSeconds() - t0;
            Heard h;
            h.closest = h.value = value;
            h.how = value.isEmpty() ? Heard::Nothing : Heard::AtOnce;
            if (u->expected.isEmpty()) bareOut.addOutOfGrammar(h);
            else bareCommands.add(h, u->expected);
        }
    }
    // The main screen's grammars: the same audio, both again.
    double mainOurs = 0, mainBare = 0;
    {
        RecordingRecognizer rec;
        for (const auto& [name, text] : mainScreenGrammars()) rec.addGrammar(name, text);
        rec.activate();
        bench::BarePocketSphinx plain(mainScreenGrammars());
        if (!plain.ok()) {
            state.SkipWithError(qPrintable(plain.error()));
            return;
        }
        for (const Utterance* u : set) {
            double t0 = processCpuSeconds();
            asrkit::Result r;
            bool speech = false;
            const bool got = rec.kit().decodeRecording(u->audio, &r, &speech);
            mainOurs += processCpuSeconds() - t0;
            costCsv(QStringLiteral("main:"), *u, r, got, speech, rec.kit());
            t0 = processCpuSeconds();
            plain.decode(u->audio);
            mainBare += processCpuSeconds() - t0;
        }
    }
    Figures& f = figures();
    f.mainScreenOursCpu = mainOurs / audio;
    f.mainScreenBareCpu = mainBare / audio;
    state.counters["main_screen_ours_cpu_per_audio_s"] = mainOurs / audio;
    state.counters["main_screen_bare_cpu_per_audio_s"] = mainBare / audio;
    f.oursCpu = ours / audio;
    f.bareCpu = bare / audio;
    f.cpuAudio = audio;
    f.cpuUtterances = int(set.size());
    f.bareCommands = bareCommands;
    f.bareOutOfGrammar = bareOut;
    state.counters["ours_cpu_per_audio_s"] = ours / audio;
    state.counters["bare_cpu_per_audio_s"] = bare / audio;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
}

// A screen's own grammar of 200 phrases, written as the voice controller
// writes a screen's list ("phrase"{type}{value} alternatives); each
// generation gets other phrases, as another screen would.
QString screenGrammar(int generation) {
    static const QStringList first = {"red", "blue", "green", "yellow", "black", "white", "silver", "golden",
                                      "little", "happy", "quiet", "early", "summer", "winter", "morning",
                                      "evening", "northern", "southern", "sunny", "rainy"};
    static const QStringList second = {"garden", "river", "window", "kitchen", "market", "station", "harbor",
                                       "mountain", "village", "letter"};
    QStringList alternatives;
    for (int i = 0; i < 200; ++i) {
        const QString phrase = first[(i + generation) % first.size()] + QLatin1Char(' ') + second[i / first.size()];
        alternatives << QStringLiteral("\"%1\"{<@type \"%2\">}{<@value \"%1\">}").arg(phrase).arg(i);
    }
    return QStringLiteral("#ABNF 1.0 UTF-8;\nlanguage en-US;\nmode voice;\ntag-format <loq-semantics/1.0>;\n"
                          "root $dynamic;\npublic $dynamic= ( ( %1 ){<@baseType \"dynamic\">} );")
        .arg(alternatives.join(QStringLiteral(" | ")));
}

// A switch to a screen of 200 phrases beside the shipped general grammars:
// its grammar compiled, the set activated and the search made. Arg 0: a
// new screen every time; 1: the same set activated again (kept, not
// rebuilt); 2: the next screen's search built ahead while the current one
// listens, so the switch itself only finds it.
void BM_GrammarSwitch(benchmark::State& state) {
    RecordingRecognizer rec;
    QStringList set;
    for (const char* g : {"system", "vic", "cancel", "confirmation", "number", "garbage"}) {
        if (!rec.addGrammarFile(QStringLiteral(TAVREL_BUILD_RESOURCES_DIR "/grammars/") + g + ".gram")) {
            state.SkipWithError(qPrintable(rec.error()));
            return;
        }
        set << g;
    }
    set << "dynamic";
    QStringList names;
    for (const QString& n : set) names << QStringLiteral("rp_en-us/") + n;
    const int mode = int(state.range(0));
    int generation = 0;
    rec.addGrammar("dynamic", screenGrammar(generation));
    rec.activate(set);
    rec.kit().prepareROs(names);
    int built = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        if (mode != 1) {
            state.PauseTiming();
            rec.addGrammar("dynamic", screenGrammar(++generation));
            if (mode == 2) rec.kit().prepareROs(names);
            state.ResumeTiming();
        }
        const int before = rec.kit().searchesBuilt();
        QElapsedTimer t;
        t.start();
        rec.activate(set);
        if (rec.kit().prepareROs(names) != 0) state.SkipWithError("the switch failed");
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        built += rec.kit().searchesBuilt() - before;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2], p90 = ms.empty() ? 0 : ms[ms.size() * 9 / 10];
    figures().switchMs[mode] = {median, p90};
    state.counters["median_ms"] = median;
    state.counters["p90_ms"] = p90;
    state.counters["searches_built_in_switch"] = built;
}

void BM_FirstAudioThroughTheWrapper(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) ms = bench::measureFirstAudio(40);
    if (ms.empty()) {
        state.SkipWithError("no synthesiser");
        return;
    }
    figures().firstAudioMs = ms;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}

// ---- The table ----

QString pct(double v) { return QStringLiteral("%1 %").arg(v, 0, 'f', 0); }

QString pct1(double v) { return QStringLiteral("%1 %").arg(v, 0, 'f', 1); }

void printSetLine(const char* label, const EvaluationSet& s, const SetFigures& f) {
    std::printf("%s: %zu commands and %zu out-of-grammar utterances; voices", label, s.commands.size(), s.outOfGrammar.size());
    for (const auto& v : s.voices) std::printf(" %s", qPrintable(v.name));
    std::printf(" at speeds %d and %d; decoded in %.0f s.\n", s.speeds[0], s.speeds[1], f.seconds);
}

void printTable(double runSeconds, double loadBefore, double loadAfter) {
    const Figures& f = figures();
    std::printf("\n## Speech figures (bench_speech, %.0f s, load average %.1f at the start, %.1f at the end, %d decoding threads)\n\n",
                runSeconds, loadBefore, loadAfter, benchJobs());
    const bool both = !f.main.commands.empty() && !f.unseen.commands.empty();
    if (!f.main.commands.empty()) printSetLine("Evaluation set", evaluationSet(), f.main);
    if (!f.unseen.commands.empty()) printSetLine("Unseen voices (no threshold set on them)", unseenSet(), f.unseen);
    // Per condition, both sets side by side: "set / unseen voices".
    if (!f.main.commands.empty() || !f.unseen.commands.empty()) {
        std::printf("\nPer condition%s:\n\n", both ? ", evaluation set / unseen voices" : "");
        std::printf("| condition | commands right, at once or after a question | at once | ceiling | wrong command taken | "
                    "out-of-grammar taken without a question | out-of-grammar asked about |\n|---|---|---|---|---|---|---|\n");
        for (int c = 0; c < int(f.conditions.size()); ++c) {
            QStringList right, atOnce, ceiling, wrong, taken, asked;
            for (const SetFigures* sf : {&f.main, &f.unseen}) {
                auto it = sf->commands.find(c);
                if (it != sf->commands.end()) {
                    right << pct(it->second.right());
                    atOnce << pct(it->second.pct(it->second.atOnce));
                    ceiling << pct(it->second.pct(it->second.ceiling));
                    wrong << pct1(it->second.pct(it->second.wrong));
                }
                auto o = sf->outOfGrammar.find(c);
                if (o != sf->outOfGrammar.end()) {
                    taken << pct1(o->second.pct(o->second.atOnce));
                    asked << pct1(o->second.pct(o->second.asked));
                }
            }
            std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(f.conditions[size_t(c)].name()),
                        qPrintable(right.join(" / ")), qPrintable(atOnce.join(" / ")), qPrintable(ceiling.join(" / ")),
                        qPrintable(wrong.join(" / ")), qPrintable(taken.join(" / ")), qPrintable(asked.join(" / ")));
        }
        std::printf("| goal | clean ≥ 95 %%, 20 dB ≥ 85 %% | | | ≤ 1 %% | ≤ 2 %% clean, ≤ 5 %% at 20 dB, ≤ 8 %% at 10 dB | |\n");
    }
    std::printf("\n| measured | now | goal |\n|---|---|---|\n");
    if (f.firstUtterance)
        std::printf("| the first utterance a freshly started recogniser hears (clean, one recording per recogniser) | "
                    "%s right, at once %s (the same %d recordings heard later: %s, at once %s; %d results differ) | "
                    "the same as any later utterance |\n",
                    qPrintable(pct(f.firstUtterance->right())), qPrintable(pct(f.firstUtterance->pct(f.firstUtterance->atOnce))),
                    f.firstUtterance->total, f.sameLater ? qPrintable(pct(f.sameLater->right())) : "-",
                    f.sameLater ? qPrintable(pct(f.sameLater->pct(f.sameLater->atOnce))) : "-", f.firstChanged);
    if (f.bareOutOfGrammar.total)
        std::printf("| out-of-grammar speech taken as a command by bare PocketSphinx (clean) | %s | - |\n",
                    qPrintable(pct(f.bareOutOfGrammar.pct(f.bareOutOfGrammar.atOnce))));
    std::printf("| real recorded commands (human speakers) | not measured: no recordings of people on this machine | kept |\n");
    if (f.oursCpu && f.bareCpu)
        std::printf("| CPU per second of audio, ours vs bare PocketSphinx on the same audio (%d recordings, %.0f s), test grammars | "
                    "%.3f vs %.3f (%.1f×) | ≤ 0.05 |\n",
                    f.cpuUtterances, *f.cpuAudio, *f.oursCpu, *f.bareCpu, *f.bareCpu > 0 ? *f.oursCpu / *f.bareCpu : 0.0);
    if (f.mainScreenOursCpu && f.mainScreenBareCpu)
        std::printf("| the same audio with the main screen's grammars active | %.3f vs %.3f (%.1f×) | ≤ 0.05 |\n",
                    *f.mainScreenOursCpu, *f.mainScreenBareCpu,
                    *f.mainScreenBareCpu > 0 ? *f.mainScreenOursCpu / *f.mainScreenBareCpu : 0.0);
    if (f.switchMs.count(0)) {
        QString more;
        if (f.switchMs.count(1)) more += QStringLiteral("; the same set again %1 ms").arg(f.switchMs.at(1).first, 0, 'f', 3);
        if (f.switchMs.count(2)) more += QStringLiteral("; made ready ahead %1 ms").arg(f.switchMs.at(2).first, 0, 'f', 2);
        std::printf("| grammar switch for a screen of 200 phrases never seen before: median / p90 | %.0f / %.0f ms%s | ≤ 20 ms |\n",
                    f.switchMs.at(0).first, f.switchMs.at(0).second, qPrintable(more));
    }
    if (!f.firstAudioMs.empty())
        std::printf("| first audio after a read, through the synthesiser wrapper: median / p90 | %.0f / %.0f ms | ≤ 50 ms |\n",
                    f.firstAudioMs[f.firstAudioMs.size() / 2], f.firstAudioMs[f.firstAudioMs.size() * 9 / 10]);
    if (f.orderResults)
        std::printf("| results that change when the recordings are decoded in another order | %d of %d (scores: %d) | 0 |\n",
                    *f.orderResults, f.orderTotal, *f.orderScores);
    for (const SetFigures* sf : {&f.main, &f.unseen}) {
        if (sf->byGroup.empty()) continue;
        std::printf("\nCommands right, at once or after a question, by synthesiser, %s (ceiling in brackets):\n\n| voices |",
                    sf == &f.main ? "evaluation set" : "unseen voices");
        for (const auto& c : f.conditions) std::printf(" %s |", qPrintable(c.name()));
        std::printf("\n|---|");
        for (size_t i = 0; i < f.conditions.size(); ++i) std::printf("---|");
        std::printf("\n");
        for (const QString& group : sf->groups) {
            std::printf("| %s |", qPrintable(group));
            for (int c = 0; c < int(f.conditions.size()); ++c) {
                auto it = sf->byGroup.find({group, c});
                if (it == sf->byGroup.end()) std::printf(" - |");
                else std::printf(" %s (%s) |", qPrintable(pct(it->second.right())), qPrintable(pct(it->second.pct(it->second.ceiling))));
            }
            std::printf("\n");
        }
    }
    if (f.bareCommands.total)
        std::printf("\nBare PocketSphinx on the cost set's %d commands (clean and 20 dB babble): the best path right %s.\n",
                    f.bareCommands.total, qPrintable(pct(f.bareCommands.pct(f.bareCommands.ceiling))));
    std::fflush(stdout);
}

}  // namespace

// The evaluation set is synthesised first: eSpeak NG carries a little state
// from one phrase to the next, so the same recordings come only from the
// same order of phrases since the process started.
BENCHMARK(BM_Evaluation)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_EvaluationUnseenVoices)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FirstUtterance)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Order)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Cost)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GrammarSwitch)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstAudioThroughTheWrapper)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QElapsedTimer run;
    run.start();
    double load[3] = {};
    getloadavg(load, 3);
    const double loadBefore = load[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    getloadavg(load, 3);
    printTable(double(run.elapsed()) / 1000.0, loadBefore, load[0]);
    return 0;
}
