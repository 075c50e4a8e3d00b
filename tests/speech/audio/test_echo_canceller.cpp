#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "speech/audio/AudioUtil.h"
#include "speech/audio/EchoCanceller.h"

using namespace tavrel;

namespace {
// Speech-like reference: noise bursts of changing loudness with short pauses.
std::vector<int16_t> bursts(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t syllable = i / 2400;
        const double level = (syllable % 4 == 3) ? 0.0 : 3000.0 + 2000.0 * double(syllable % 3);
        out[i] = int16_t(std::clamp(level * n(rng), -32768.0, 32767.0));
    }
    return out;
}

std::vector<int16_t> delayed(const std::vector<int16_t>& in, size_t delay, double gain, double noise, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, noise);
    std::vector<int16_t> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = int16_t(std::clamp((i >= delay ? gain * in[i - delay] : 0.0) + n(rng), -32768.0, 32767.0));
    return out;
}

std::vector<int16_t> run(EchoCanceller& aec, const std::vector<int16_t>& ref, std::vector<int16_t> mic) {
    for (size_t pos = 0; pos < mic.size(); pos += 320) {
        const size_t n = std::min<size_t>(320, mic.size() - pos);
        aec.playback(ref.data() + pos, n, EchoCanceller::kRate);
        aec.process(mic.data() + pos, n);
    }
    return mic;
}
}  // namespace

TEST(EchoCanceller, WithoutPlaybackTheMicrophonePassesUntouched) {
    EchoCanceller aec;
    std::vector<int16_t> mic = bursts(16000, 3);
    const auto before = mic;
    for (size_t pos = 0; pos < mic.size(); pos += 333) aec.process(mic.data() + pos, std::min<size_t>(333, mic.size() - pos));
    // Samples come back in order and without gaps, one 10 ms frame late,
    // even in blocks that are no multiple of a frame.
    const size_t lag = EchoCanceller::kFrame;
    for (size_t i = 0; i < lag; ++i) ASSERT_EQ(mic[i], 0) << i;
    for (size_t i = lag; i < mic.size(); ++i) ASSERT_EQ(mic[i], before[i - lag]) << i;
}

TEST(EchoCanceller, EchoAloneFallsToTheBackgroundAndTheUserStays) {
    const size_t n = 16000 * 5;
    const auto ref = bursts(n, 1);
    auto mic = delayed(ref, 480, 0.3, 30.0, 2);  // 30 ms path, -60 dBFS background
    // The user talks over the last second.
    const auto user = bursts(16000, 9);
    mixInto(mic, user, n - 16000, 1.0);
    EchoCanceller aec;
    const auto out = run(aec, ref, mic);
    const double echoIn = rmsDbfs(mic.data() + 16000, 16000 * 2);
    const double echoOut = rmsDbfs(out.data() + 16000, 16000 * 2);
    EXPECT_LT(echoOut, echoIn - 25.0);
    EXPECT_LT(echoOut, -55.0);
    EXPECT_GT(rmsDbfs(out.data() + n - 16000, 16000), rmsDbfs(user) - 3.0);
}

TEST(EchoCanceller, WithTheGateOffOnlyTheFilterWorks) {
    const size_t n = 16000 * 5;
    const auto ref = bursts(n, 1);
    const auto mic = delayed(ref, 480, 0.3, 30.0, 2);
    EchoTuning plain;
    plain.gate = false;
    plain.suppressResidual = false;
    EchoCanceller gated, linear(plain);
    const auto a = run(gated, ref, mic), b = run(linear, ref, mic);
    const double level = rmsDbfs(mic.data() + 16000 * 3, 16000 * 2);
    // The filter alone removes part of the echo; the full chain much more.
    EXPECT_LT(rmsDbfs(b.data() + 16000 * 3, 16000 * 2), level - 6.0);
    EXPECT_LT(rmsDbfs(a.data() + 16000 * 3, 16000 * 2), rmsDbfs(b.data() + 16000 * 3, 16000 * 2) - 10.0);
}
