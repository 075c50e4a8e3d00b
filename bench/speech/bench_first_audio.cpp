// First audio after a read, through the synthesiser wrapper (FirstAudio.h).
// bench_speech prints the same figure in its table.
#include <benchmark/benchmark.h>

#include "FirstAudio.h"

using namespace tavrel;

namespace {

void BM_FirstAudioThroughTheWrapper(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) ms = bench::measureFirstAudio(40);
    if (ms.empty()) {
        state.SkipWithError("no synthesiser");
        return;
    }
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_FirstAudioThroughTheWrapper)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
