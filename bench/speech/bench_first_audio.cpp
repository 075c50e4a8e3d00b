// First audio: the time from the synthesiser wrapper's read to the first
// samples reaching the speaker, with eSpeak NG behind the wrapper as in the
// application and a speaker that notes when audio arrives (and plays at
// once, so that each read finds the reader ready). Sentences of several
// lengths, read one at a time as the speaking engine reads them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "speech/audio/AudioOutputSink.h"
#include "speech/synthesizer/TTSEngine.h"

using namespace tavrel;
using Clock = std::chrono::steady_clock;

namespace {

class StampingSink : public AudioOutputSink {
public:
    void begin(int) override { first_ = Clock::time_point{}; }
    bool write(const int16_t*, size_t count) override {
        if (count && first_.load() == Clock::time_point{}) first_ = Clock::now();
        return true;
    }
    void drain() override {}
    void abort() override {}
    Clock::time_point first() const { return first_.load(); }
    void reset() { first_ = Clock::time_point{}; }

private:
    std::atomic<Clock::time_point> first_{};
};

struct Delegate : TTSEngineDelegate {
    int ends = 0;
    void didFinishConfiguration(bool, const QString&) override {}
    void readerStateChangedTo(const QVariantMap& d) override {
        if (d.value(READER_STATE_DETAIL_NEW_STATE).toInt() == ReaderStateIdle) ++ends;
    }
};

const char* const kSentences[] = {
    "It is ten past two.",
    "Hi Dana! A night owl, just like me.",
    "Here is the next item in your list. It was posted yesterday by your friend Anna, and it has three comments.",
    "say \"more options\" to hear what else you can say, \\pause=250 say \"go home\" to go back to your skills, "
    "and say \"help\" to get help about this screen.",
};

void spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void BM_FirstAudioThroughTheWrapper(benchmark::State& state) {
    auto sink = std::make_shared<StampingSink>();
    setAudioOutputSinkFactory([sink] { return sink; });
    Delegate delegate;
    auto engine = TTSEngine::init(&delegate);
    if (!engine) {
        state.SkipWithError("no synthesiser");
        return;
    }
    engine->configPersona(1, 1);
    engine->setPitch(40);
    engine->setSpeed(40);
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        // The reader is idle and a tick has passed since the last read, as
        // between two answers.
        state.PauseTiming();
        const int ends = delegate.ends;
        sink->reset();
        QElapsedTimer settle;
        settle.start();
        spinUntil([&] { return settle.elapsed() >= 2 * TTSEngine::kTickMs; }, 1000);
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        engine->read(QString::fromUtf8(kSentences[i++ % std::size(kSentences)]));
        spinUntil([&] { return sink->first() != Clock::time_point{}; }, 5000);
        const double took = std::chrono::duration<double, std::milli>(sink->first() - t0).count();
        state.SetIterationTime(took / 1000.0);
        ms.push_back(took);
        state.PauseTiming();
        spinUntil([&] { return delegate.ends > ends; }, 5000);
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
        state.counters["max_ms"] = ms.back();
    }
    engine.reset();
    setAudioOutputSinkFactory(nullptr);
}
BENCHMARK(BM_FirstAudioThroughTheWrapper)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
