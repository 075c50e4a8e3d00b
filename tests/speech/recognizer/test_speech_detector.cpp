// The speech detector on synthesised speech: where it marks the start and
// the end of speech, and that its noise estimate carries on from one
// utterance to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "speech/recognizer/SpeechDetector.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"

using namespace tavrel;

namespace {
constexpr int kFrame = 160;  // 10 ms at 16 kHz

std::vector<int16_t> noise(size_t samples, double sigma, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(0.0, sigma);
    std::vector<int16_t> out(samples);
    for (auto& s : out) s = int16_t(std::clamp(d(rng), -32768.0, 32767.0));
    return out;
}

// Frames of 10 ms the detector says are inside speech.
std::vector<bool> marks(SpeechDetector& det, const std::vector<int16_t>& audio) {
    std::vector<bool> out;
    for (size_t pos = 0; pos + kFrame <= audio.size(); pos += kFrame) out.push_back(det.feed(audio.data() + pos, kFrame));
    return out;
}

// The first and the last 10 ms frame holding the voice itself.
std::pair<int, int> voiced(const std::vector<int16_t>& audio) {
    int first = -1, last = -1;
    for (size_t i = 0; i < audio.size(); ++i)
        if (std::abs(int(audio[i])) > 300) {
            if (first < 0) first = int(i / kFrame);
            last = int(i / kFrame);
        }
    return {first, last};
}
}  // namespace

TEST(SpeechDetector, MarksSpeechFromItsStartToTheEndSilence) {
    SynthesizedSpeaker speaker;
    const auto words = speaker.say(QStringLiteral("call tavrel"), 4, 40);
    for (int endSilenceMs : {300, 800}) {
        SpeechDetector::Options o;
        o.endSilenceMs = endSilenceMs;
        SpeechDetector det(o);
        ASSERT_TRUE(det.ok());
        // A second of a quiet room, the words, and quiet again.
        std::vector<int16_t> audio = noise(16000, 10, 1);
        const auto floor = noise(words.size(), 10, 2);
        for (size_t i = 0; i < words.size(); ++i) audio.push_back(int16_t(std::clamp(int(words[i]) + floor[i], -32768, 32767)));
        const auto tail = noise(16000 * 2, 10, 3);
        audio.insert(audio.end(), tail.begin(), tail.end());
        const auto [first, last] = voiced(audio);
        ASSERT_GT(first, 0);
        // A fresh detector first settles on a second of the room, as the
        // recogniser lets it.
        marks(det, noise(16000, 10, 4));
        det.startUtterance();
        const auto in = marks(det, audio);
        int start = -1, end = -1;
        for (int f = 0; f < int(in.size()); ++f) {
            if (in[size_t(f)] && start < 0) start = f;
            if (!in[size_t(f)] && start >= 0 && end < 0) end = f;
        }
        // Speech is marked within a few frames of the voice's start (the
        // frames the detector keeps before it count as speech), and ends
        // when the end silence has passed (its last quiet sounds count as
        // silence), not before.
        EXPECT_GE(start, first - 5) << endSilenceMs;
        EXPECT_LE(start, first + 15) << endSilenceMs;
        EXPECT_GE(end, last + endSilenceMs / 10 - 10) << endSilenceMs;
        EXPECT_LE(end, last + endSilenceMs / 10 + 15) << endSilenceMs;
        det.endUtterance();
    }
}

TEST(SpeechDetector, SteadyNoiseHeardBeforeIsNoSpeechInTheNextUtterance) {
    // The noise estimate outlives the utterance: a detector that has heard
    // a steady hum for a while does not take it for speech when the next
    // utterance starts in the same hum; one that has only heard a quiet
    // room does, at first.
    const auto quiet = noise(16000, 10, 5);
    const auto hum = noise(16000 * 6, 400, 4);
    auto speechFrames = [](SpeechDetector& det, const std::vector<int16_t>& audio) {
        int n = 0;
        for (bool b : marks(det, audio)) n += b;
        return n;
    };
    SpeechDetector::Options o;
    SpeechDetector used(o), fresh(o);
    ASSERT_TRUE(used.ok() && fresh.ok());
    used.startUtterance();
    marks(used, quiet);
    marks(used, hum);
    used.endUtterance();
    used.startUtterance();
    const std::vector<int16_t> more(hum.begin(), hum.begin() + 16000 * 2);
    EXPECT_EQ(speechFrames(used, more), 0);

    fresh.startUtterance();
    marks(fresh, quiet);
    EXPECT_GT(speechFrames(fresh, more), 0);
    // Forgetting the estimate brings the first reaction back.
    used.reset();
    marks(used, quiet);
    EXPECT_GT(speechFrames(used, more), 0);
}
