// The live path's delay after speech: from the moment the recogniser kit
// decides an utterance is over (its end silence complete) to the moment the
// voice command reaches the coordinator. Synthesised commands of the shipped
// grammars (several voices and speeds) go through the microphone path, the
// PocketSphinx kit behind the recogniser wrapper, the listening engine and
// the voice controller, as in the application. The argument is the
// microphone's pace: 1 is real time. TAVREL_BENCH_VERBOSE=1 prints each utterance.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "brain/voice/testing/LiveVoiceChain.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

struct Phrase {
    int mode;
    const char* said;
    const char* command;  // what the coordinator should get: cmd|index|subType
};

// The command of "cmd|sentence|index|subType", without the words heard:
// "nope" for "no" is the right command.
QString commandOf(const QString& heard) {
    const QStringList f = heard.split(QLatin1Char('|'));
    return f.size() == 4 ? QStringList{f[0], f[2], f[3]}.join(QLatin1Char('|')) : heard;
}

// Commands that go on to the coordinator (the voice controller keeps its own).
const Phrase kPhrases[] = {
    {RecognitionModeGeneral, "what time is it", "time|4|0"},
    {RecognitionModeGeneral, "tell me the date", "date|5|0"},
    {RecognitionModeGeneral, "go back", "back|1|0"},
    {RecognitionModeGeneral, "take me home", "home|0|0"},
    {RecognitionModeGeneral, "where are we", "Where am I|15|0"},
    {RecognitionModeGeneral, "help me", "help|14|0"},
    {RecognitionModeGeneral, "check the battery", "battery|17|0"},
    {RecognitionModeGeneral, "who are you", "introduce|2|0"},
    {RecognitionModeGeneral, "how is it going", "Wassup|16|0"},
    {RecognitionModeGeneral, "make a phone call", "call|12|0"},
    {RecognitionModeYesNo, "yes", "yes|1|7"},
    {RecognitionModeYesNo, "sure", "yes|1|7"},
    {RecognitionModeYesNo, "no", "no|0|7"},
    {RecognitionModeYesNo, "no thanks", "no|0|7"},
};
const int kVoices[] = {1, 4, 36};  // Susan, Allison, Kate
const int kSpeeds[] = {35, 50};

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double msBetween(SteadyTime from, SteadyTime to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const size_t rank = size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

void BM_EndOfSpeechToCoordinator(benchmark::State& state) {
    const double pace = double(state.range(0));
    static const bool verbose = qEnvironmentVariableIsSet("TAVREL_BENCH_VERBOSE");
    SynthesizedSpeaker speaker;
    std::vector<std::vector<int16_t>> audio;  // rendered up front: no synthesis while measuring
    std::vector<const Phrase*> phrases;
    for (int voice : kVoices)
        for (int speed : kSpeeds)
            for (const Phrase& p : kPhrases) {
                audio.push_back(speaker.say(QString::fromUtf8(p.said), voice, speed));
                phrases.push_back(&p);
            }

    std::vector<double> latencies;
    // From the moment the audio that ended the speech arrived: the decision
    // itself comes later when the kit is behind (decoding early, or a busy
    // machine).
    std::vector<double> fromAudio;
    PocketSphinxKit::EarlyDecodes early;
    double cpuStart = 0, cpuEnd = 0;
    double utterances = 0, right = 0, commands = 0, questions = 0, decodeMs = 0, otherMs = 0;
    for (auto _ : state) {
        latencies.clear();
        fromAudio.clear();
        utterances = right = commands = questions = decodeMs = otherMs = 0;
        // The application's options: the wall clock and the main loop's timers.
        LiveVoiceChain chain(pace, VoiceControllerOptions());
        if (!chain.start()) {
            state.SkipWithError("the recogniser kit has no session");
            return;
        }
        cpuStart = processCpuMs();
        for (size_t i = 0; i < audio.size(); ++i) {
            const Phrase& p = *phrases[i];
            // Each utterance starts afresh: the listening engine forgets
            // uncertain guesses and questions back only when the mode changes.
            const int other = p.mode == RecognitionModeYesNo ? RecognitionModeGeneral : RecognitionModeYesNo;
            if (!chain.switchTo(other) || !chain.switchTo(p.mode)) {
                state.SkipWithError("the recogniser did not restart");
                return;
            }
            const auto turn = chain.say(audio[i]);
            ++utterances;
            if (verbose)
                std::fprintf(stderr, "utterance %zu [%s]: %s\n", i, p.said,
                             turn.heard.empty() ? "no command" : qPrintable(turn.commands().join(", ")));
            if (chain.vic->listeningEngine()->isFilteringMode()) ++questions;
            if (turn.heard.empty()) continue;
            const auto& first = turn.heard.front();
            ++commands;
            if (turn.heard.size() == 1 && commandOf(first.command) == QLatin1String(p.command)) ++right;
            if (first.speechEndDecidedAt == SteadyTime{}) continue;  // not from a live decision
            const double latency = msBetween(first.speechEndDecidedAt, first.receivedAt);
            latencies.push_back(latency);
            fromAudio.push_back(latency + first.backlogMs / pace);
            decodeMs += first.decodeMs;
            otherMs += latency - first.decodeMs;
            if (verbose) std::fprintf(stderr, "  %.1f ms after the decision (decoding %.0f ms)\n", latency, first.decodeMs);
        }
        cpuEnd = processCpuMs();
        early = chain.kit->earlyDecodes();
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(fromAudio.begin(), fromAudio.end());
    double sum = 0;
    for (double l : latencies) sum += l;
    const double n = double(std::max<size_t>(latencies.size(), 1));
    state.counters["latency_ms_mean"] = sum / n;
    state.counters["latency_ms_p95"] = percentile(latencies, 95);
    state.counters["latency_ms_max"] = latencies.empty() ? 0 : latencies.back();
    state.counters["from_audio_ms_p95"] = percentile(fromAudio, 95);
    state.counters["from_audio_ms_max"] = fromAudio.empty() ? 0 : fromAudio.back();
    state.counters["over_300ms"] = double(latencies.end() - std::upper_bound(latencies.begin(), latencies.end(), 300.0));
    // Where the time goes: the kit's decoding of the utterance, and the rest
    // (closing the live pass before it, the hand-over to the main thread and
    // the handling there after it).
    state.counters["decode_ms_mean"] = decodeMs / n;
    state.counters["besides_decode_ms_mean"] = otherMs / n;
    // Utterances decoded while their end silence was still waited for, and
    // of them the results handed on (the rest were decoded again at the end).
    state.counters["early_decodes"] = early.made;
    state.counters["early_results_used"] = early.used;
    // The whole process's processor time over the run (synthesis done before).
    state.counters["process_cpu_s"] = (cpuEnd - cpuStart) / 1000.0;
    state.counters["utterances"] = utterances;
    state.counters["commands"] = commands;
    state.counters["right"] = right;
    state.counters["asked_back"] = questions;  // a question instead of a command
    state.counters["right_pct"] = utterances > 0 ? 100.0 * right / utterances : 0;
}

}  // namespace

BENCHMARK(BM_EndOfSpeechToCoordinator)->ArgName("pace")->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // The shipped grammars come from the build's resources; anything the
    // chain writes goes to a folder of its own.
    QTemporaryDir documents;
    qputenv("TAVREL_DOCUMENTS_DIR", documents.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("TAVREL_RESOURCES_DIR")) qputenv("TAVREL_RESOURCES_DIR", TAVREL_BUILD_RESOURCES_DIR);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
