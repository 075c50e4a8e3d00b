// The echo cancellers side by side on the talk-over material: speexdsp's
// three stages (adaptive filter, residual suppression, our gate) against
// WebRTC audio processing's canceller, with and without the gate. The
// assistant reads a long sentence; its echo reaches the microphone over
// several paths (delay, level), a user says a command over it, and the
// cleaned signal goes to the recogniser. Prints one row per canceller.
//   compare_echo
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "speech/audio/AudioUtil.h"
#include "speech/audio/EchoCanceller.h"
#include "speech/recognizer/RecordingRecognizer.h"
#include "speech/synthesizer/EspeakKit.h"
#include "speech/synthesizer/testing/EchoRoom.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"

using namespace tavrel;

namespace {

constexpr double kQuietBefore = 1.0;  // the microphone is on before the assistant speaks

QString fixture(const QString& name) {
    QFile f(QStringLiteral(TAVREL_SOURCE_DIR "/tests/speech/fixtures/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}


double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Variant {
    const char* name;
    EchoTuning tuning;
};

struct Row {
    double echoReductionDb = 0;  // mean over the echo paths, where only the assistant speaks
    double residueDbfs = 0;      // mean level left there
    double wordsKeptDb = 0;      // the user's words after cleaning against before (mean)
    int heard = 0;               // commands recognised over the voice
    int wrong = 0;               // another command taken for sure
    int voiceAlone = 0;          // the voice alone taken for a sure command
    double cpuPerSecond = 0;     // processor seconds per second of audio
};

bool accepted(const RecordingRecognizer::Outcome& o) {
    return !o.results.isEmpty() && !o.competing && o.results.first()->confidence >= 0.6f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qputenv("TAVREL_RESOURCES_DIR", TAVREL_BUILD_RESOURCES_DIR);

    EspeakKit kit;
    kit.newSession();
    kit.newReader();
    const auto own = kit.renderText(
        "Here is the next item in your list. It was posted yesterday by your friend Anna, and it has three "
        "comments and a photo of the beach at sunset.");
    std::vector<int16_t> played22(size_t(kQuietBefore * ttskit::kSampleRate), 0);
    played22.insert(played22.end(), own.begin(), own.end());
    const auto voice16 = resample(played22, ttskit::kSampleRate, 16000);

    RecordingRecognizer rec;
    if (!rec.ok() || !rec.addGrammar("commands", fixture("commands.gram")) || !rec.addGrammar("digits", fixture("digits.gram")) ||
        !rec.activate()) {
        std::fprintf(stderr, "compare_echo: the recogniser could not be set up: %s\n", qPrintable(rec.error()));
        return 1;
    }

    // The talk-over cases: the command, the echo path, when it is said.
    const struct Case {
        const char* text;
        int delayMs;
        double gain;
        double startS;
    } cases[] = {
        {"go home", 20, 0.3, 2.5}, {"next", 30, 0.4, 4.0}, {"help", 60, 0.5, 3.0}, {"call tavrel", 45, 0.3, 2.5},
        {"back", 10, 0.2, 4.0},    {"yes", 30, 0.4, 2.5},  {"no", 60, 0.5, 4.0},
    };
    SynthesizedSpeaker user;

    EchoTuning speex;
    EchoTuning webrtc;
    webrtc.engine = EchoTuning::Engine::WebRtc;
    EchoTuning webrtcAlone = webrtc;
    webrtcAlone.gate = false;
    EchoTuning webrtcModerate = webrtc, webrtcLow = webrtc;
    webrtcModerate.webrtcSuppression = 1;
    webrtcLow.webrtcSuppression = 0;
    EchoTuning webrtcLowAlone = webrtcLow;
    webrtcLowAlone.gate = false;
    EchoTuning speexNoGate = speex;
    speexNoGate.gate = false;
    const Variant variants[] = {{"speexdsp + gate (now)", speex},
                                {"speexdsp, no gate", speexNoGate},
                                {"webrtc high + gate", webrtc},
                                {"webrtc high alone", webrtcAlone},
                                {"webrtc moderate + gate", webrtcModerate},
                                {"webrtc low + gate", webrtcLow},
                                {"webrtc low alone", webrtcLowAlone}};

    // With no echo at all: what the recogniser makes of the commands here.
    int heardQuiet = 0;
    for (const auto& c : cases) {
        auto mic = roomEcho(voice16, 30, 0.0, 30);
        mixInto(mic, user.say(c.text, 4, 40), size_t((kQuietBefore + c.startS) * 16000), 1.0);
        const auto o = rec.recognize(mic);
        heardQuiet += !o.results.isEmpty() && o.results.first()->semantic("value") == c.text;
    }

    std::printf("talk-over, %d commands over the assistant's voice (no echo at all: %d heard)\n", int(std::size(cases)),
                heardQuiet);
    std::printf("%-24s %10s %10s %10s %8s %7s %11s %10s\n", "canceller", "echo -dB", "left dBFS", "words dB", "heard",
                "wrong", "voice alone", "cpu s/s");
    for (const Variant& v : variants) {
        Row row;
        double audioSeconds = 0, cpu = 0;
        for (const auto& c : cases) {
            const auto command = user.say(c.text, 4, 40);
            const size_t at = size_t((kQuietBefore + c.startS) * 16000);
            const auto echo = roomEcho(voice16, c.delayMs, c.gain, unsigned(c.delayMs));

            // The voice alone: how much of the echo is left, and whether
            // anything is taken for a command.
            {
                EchoCanceller aec(v.tuning);
                const double t0 = cpuSeconds();
                const auto cleaned = throughCanceller(aec, played22, echo);
                cpu += cpuSeconds() - t0;
                audioSeconds += double(echo.size()) / 16000;
                const size_t from = size_t((kQuietBefore + 1.0) * 16000), to = std::min(voice16.size(), echo.size());
                const double before = rmsDbfs(echo.data() + from, to - from);
                const double after = rmsDbfs(cleaned.data() + from, to - from);
                row.echoReductionDb += before - after;
                row.residueDbfs += after;
                row.voiceAlone += accepted(rec.recognize(cleaned));
            }
            // The user over the voice.
            {
                auto mic = echo;
                mixInto(mic, command, at, 1.0);
                EchoCanceller aec(v.tuning);
                const auto cleaned = throughCanceller(aec, played22, mic);
                // The words' level against the words alone, as the canceller
                // hands them on (it runs one frame behind).
                row.wordsKeptDb += rmsDbfs(cleaned.data() + at + EchoCanceller::kFrame, command.size()) - rmsDbfs(command);
                const auto o = rec.recognize(cleaned);
                const QString value = o.results.isEmpty() ? QString() : o.results.first()->semantic("value");
                if (value == c.text)
                    ++row.heard;
                else if (accepted(o))
                    ++row.wrong;
            }
        }
        const double n = double(std::size(cases));
        row.echoReductionDb /= n;
        row.residueDbfs /= n;
        row.wordsKeptDb /= n;
        row.cpuPerSecond = cpu / audioSeconds;
        std::printf("%-24s %10.1f %10.1f %10.1f %5d/%-2d %7d %9d/%-2d %9.4f\n", v.name, row.echoReductionDb, row.residueDbfs,
                    row.wordsKeptDb, row.heard, int(n), row.wrong, row.voiceAlone, int(n), row.cpuPerSecond);
        std::fflush(stdout);
    }
    std::printf("echo -dB: how far the echo is brought down where only the assistant speaks; words dB: the user's\n"
                "words after cleaning against the words alone (0 is kept whole); heard: commands recognised over\n"
                "the voice; wrong: another command taken for sure; voice alone: the echo alone taken for a sure command.\n");
    return 0;
}
