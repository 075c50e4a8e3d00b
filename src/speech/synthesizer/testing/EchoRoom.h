#pragma once
// A simulated room for the talk-over material, shared by the talk-over tests
// and the echo benchmark so both hear the same echo.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "speech/audio/EchoCanceller.h"
#include "speech/synthesizer/SynthesizerKit.h"

namespace tavrel {

// The assistant's voice as the microphone hears it back: a delayed,
// attenuated, low-passed copy with a few weaker reflections, and the room's
// background noise (deterministic).
inline std::vector<int16_t> roomEcho(const std::vector<int16_t>& voice16, int delayMs, double gain, unsigned seed) {
    std::vector<double> y(voice16.size() + 16000, 0.0);
    const size_t d = size_t(delayMs) * 16;
    const struct {
        size_t at;
        double gain;
    } paths[] = {{d, gain}, {d + 7 * 16, gain * 0.35}, {d + 19 * 16, -gain * 0.2}, {d + 41 * 16, gain * 0.1}};
    for (const auto& p : paths)
        for (size_t i = 0; i < voice16.size(); ++i) y[i + p.at] += p.gain * voice16[i];
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 32.8);  // -60 dBFS
    std::vector<int16_t> out(y.size());
    double lowPassed = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        lowPassed = 0.6 * lowPassed + 0.4 * y[i];
        out[i] = int16_t(std::clamp(lowPassed + noise(rng), -32768.0, 32767.0));
    }
    return out;
}

// The microphone path while the assistant speaks: what the speaker plays
// (22.05 kHz) is handed to the canceller as the microphone's samples of the
// same moment arrive, 20 ms at a time.
inline std::vector<int16_t> throughCanceller(EchoCanceller& aec, const std::vector<int16_t>& played22, std::vector<int16_t> mic) {
    const size_t block = 320;
    size_t played = 0;
    for (size_t pos = 0; pos < mic.size(); pos += block) {
        const size_t n = std::min(block, mic.size() - pos);
        const size_t until = std::min(played22.size(), (pos + n) * size_t(ttskit::kSampleRate) / 16000);
        if (until > played) aec.playback(played22.data() + played, until - played, ttskit::kSampleRate);
        played = until;
        aec.process(mic.data() + pos, n);
    }
    return mic;
}

}  // namespace tavrel
