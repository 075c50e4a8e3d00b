// Recogniser figures on a synthesised command set: command accuracy, false
// accepts on out-of-grammar phrases, the decoder's real-time factor and the
// time from the end-of-speech decision to the result. The phrases here are
// kept apart from those the thresholds were tuned on.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <QFile>

#include "UtteranceCsv.h"
#include "speech/audio/AudioUtil.h"
#include "speech/recognizer/RecordingRecognizer.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"

using namespace tavrel;

namespace {

struct Command {
    QString text;
    QString value;
};

QString fixture(const char* name) {
    QFile f(QStringLiteral(TAVREL_SOURCE_DIR "/tests/speech/fixtures/") + name);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

struct Setup {
    RecordingRecognizer rec;
    SynthesizedSpeaker speaker;
    Setup() {
        rec.addGrammar("commands", fixture("commands.gram"));
        rec.addGrammar("digits", fixture("digits.gram"));
        rec.activate();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

const QList<Command> kCommands = {{"next", "next"},       {"back", "back"},   {"go home", "go home"},
                                  {"help", "help"},       {"my options", "my options"}, {"yes", "yes"},
                                  {"no", "no"},           {"call tavrel", "call tavrel"}, {"number three", "3"},
                                  {"number two five", "25"}};
const QStringList kOutOfGrammar = {"how old are you", "send a message to mom", "set an alarm for seven",
                                   "the cat sat on the mat", "read me the news", "what time is it",
                                   "tell me a joke", "order a pizza", "good night", "show me the pictures"};
// TAVREL_BENCH_CSV=FILE writes one line per utterance: what was said and
// what the decoder made of it, for looking into failures.
FILE* csvOut() {
    static FILE* f = [] {
        const QByteArray path = qgetenv("TAVREL_BENCH_CSV");
        FILE* out = path.isEmpty() ? nullptr : std::fopen(path.constData(), "w");
        if (out) writeUtteranceCsvHeader(out);
        return out;
    }();
    return f;
}

void record(const QString& phrase, const QString& expected, int voice, int speed, bool noisy,
            const RecordingRecognizer::Outcome& o, const PocketSphinxKit::Diagnostics& d) {
    if (FILE* f = csvOut()) writeUtteranceCsv(f, phrase, expected, voice, speed, noisy, o, d);
}

const int kVoices[] = {1, 4, 36};  // Susan, Allison, Kate
const int kSpeeds[] = {30, 40, 55};

void BM_CommandAccuracy(benchmark::State& state) {
    const bool noisy = state.range(0) != 0;
    Setup& s = setup();
    double right = 0, rightOrAsked = 0, total = 0, audioSeconds = 0, decodeMs = 0, cpuMs = 0, worstMs = 0;
    for (auto _ : state) {
        right = rightOrAsked = total = audioSeconds = decodeMs = cpuMs = worstMs = 0;
        unsigned seed = 1;
        for (int voice : kVoices)
            for (int speed : kSpeeds)
                for (const auto& c : kCommands) {
                    auto audio = s.speaker.say(c.text, voice, speed);
                    if (noisy) addNoise(audio, 20.0, seed++);
                    const auto o = s.rec.recognize(audio);
                    record(c.text, c.value, voice, speed, noisy, o, s.rec.kit().lastDiagnostics());
                    ++total;
                    audioSeconds += double(audio.size()) / 16000.0;
                    decodeMs += o.decodeMs;
                    cpuMs += o.cpuMs;
                    worstMs = std::max(worstMs, o.decodeMs);
                    if (o.results.isEmpty()) continue;
                    const bool ok = o.results.first()->semantic("value") == c.value;
                    if (ok && !o.competing) ++right;
                    if (ok) ++rightOrAsked;
                }
    }
    state.counters["accuracy_pct"] = 100.0 * right / total;
    state.counters["right_or_confirmed_pct"] = 100.0 * rightOrAsked / total;
    // Real-time factor: the decoder's processor time over the speech's length.
    state.counters["rtf"] = cpuMs / 1000.0 / audioSeconds;
    state.counters["eos_to_result_ms_mean"] = decodeMs / total;
    state.counters["eos_to_result_ms_max"] = worstMs;
    state.counters["utterances"] = total;
}

void BM_FalseAccepts(benchmark::State& state) {
    Setup& s = setup();
    double accepted = 0, asked = 0, total = 0;
    for (auto _ : state) {
        accepted = asked = total = 0;
        for (int voice : kVoices)
            for (int speed : kSpeeds)
                for (const auto& p : kOutOfGrammar) {
                    const auto o = s.rec.recognize(s.speaker.say(p, voice, speed));
                    record(p, QString(), voice, speed, false, o, s.rec.kit().lastDiagnostics());
                    ++total;
                    if (o.results.isEmpty()) continue;
                    // Competing results reach the listening engine's noise
                    // and question rules; only a sure one becomes a command.
                    if (o.competing) {
                        if (o.results.first()->confidence >= 0.43f) ++asked;
                    } else {
                        ++accepted;
                    }
                }
    }
    state.counters["false_accept_pct"] = 100.0 * accepted / total;
    state.counters["asked_back_pct"] = 100.0 * asked / total;
    state.counters["utterances"] = total;
}

// What a decoded recording came to: the command and the advice, and with
// the scores.
QString outcomeKey(const RecordingRecognizer::Outcome& o, bool scores) {
    if (o.results.isEmpty()) return QStringLiteral("-");
    const QString heard = o.results.first()->semantic("value") + QLatin1Char(' ') + QString::number(int(o.competing));
    return scores ? heard + QStringLiteral(" %1").arg(double(o.results.first()->confidence), 0, 'f', 4) : heard;
}

// The same recordings decoded by two fresh recognisers in one order, and by
// the second once more in the reverse order: how many results change. Every
// run must give the same scores; the speech detector's noise estimate
// carries on from one recording to the next, as it does live, so the order
// may move scores a little.
void BM_Repeatability(benchmark::State& state) {
    Setup& s = setup();
    std::vector<std::vector<int16_t>> set;
    unsigned seed = 100;
    for (int voice : kVoices)
        for (const auto& c : kCommands) {
            auto audio = s.speaker.say(c.text, voice, 40);
            if (set.size() % 2) addNoise(audio, 20.0, seed++);
            set.push_back(std::move(audio));
        }
    double repeatScores = 0, orderScores = 0, orderResults = 0;
    for (auto _ : state) {
        QList<RecordingRecognizer::Outcome> first, again, reversed;
        for (auto* out : {&first, &again}) {
            RecordingRecognizer rec;
            rec.addGrammar("commands", fixture("commands.gram"));
            rec.addGrammar("digits", fixture("digits.gram"));
            rec.activate();
            for (const auto& a : set) out->append(rec.recognize(a));
            if (out == &again)
                for (auto it = set.rbegin(); it != set.rend(); ++it) reversed.prepend(rec.recognize(*it));
        }
        repeatScores = orderScores = orderResults = 0;
        for (qsizetype i = 0; i < first.size(); ++i) {
            repeatScores += outcomeKey(first[i], true) != outcomeKey(again[i], true);
            orderScores += outcomeKey(first[i], true) != outcomeKey(reversed[i], true);
            orderResults += outcomeKey(first[i], false) != outcomeKey(reversed[i], false);
        }
    }
    state.counters["scores_changed_on_another_run"] = repeatScores;
    state.counters["scores_changed_in_reverse_order"] = orderScores;
    state.counters["results_changed_in_reverse_order"] = orderResults;
    state.counters["utterances"] = double(set.size());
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
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["p90_ms"] = ms.empty() ? 0 : ms[ms.size() * 9 / 10];
    state.counters["searches_built_in_switch"] = built;
}

}  // namespace

BENCHMARK(BM_GrammarSwitch)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repeatability)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CommandAccuracy)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FalseAccepts)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
