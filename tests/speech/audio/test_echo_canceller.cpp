#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>

#include "speech/audio/AudioUtil.h"
#include "speech/audio/BandDoubleTalk.h"
#include "speech/audio/EchoCanceller.h"
#include "speech/recognizer/RecordingRecognizer.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"
#include "support/TestSupport.h"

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

// `s` at a fractional sample `at` (a delay that need not be whole samples),
// linearly between its neighbours; silence before the start.
double sampleAt(const std::vector<int16_t>& s, double at) {
    if (at < 0) return 0.0;
    const size_t j = size_t(at);
    const double frac = at - double(j);
    return (1.0 - frac) * s[j] + (j + 1 < s.size() ? frac * s[j + 1] : 0.0);
}

// The welcome and a reading as the assistant says them (eSpeak NG).
const std::vector<int16_t>& spokenWelcome() {
    static SynthesizedSpeaker speaker;
    static const auto welcome = speaker.say(QStringLiteral("Hello! Good morning. I am your assistant. Say my options to hear what I can do."), 1, 50);
    return welcome;
}

const std::vector<int16_t>& spokenReading() {
    static SynthesizedSpeaker speaker;
    static const auto reading = speaker.say(
        QStringLiteral("I am Tavrel, your personal assistant. I read you the news, play your music and find places. You can talk to me while I speak."), 1, 50);
    return reading;
}

// Syllables of random length and loudness: no rhythm the path finder could
// match at the wrong lag. One in `pauseOdds` is a pause.
std::vector<int16_t> syllables(size_t count, unsigned seed, int pauses = 4) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    std::uniform_int_distribution<int> length(16 * 80, 16 * 250), loudness(1500, 8000), pauseOdds(0, pauses - 1);
    std::vector<int16_t> out;
    while (out.size() < count) {
        const double level = pauseOdds(rng) == 0 ? 0.0 : loudness(rng);
        for (int i = length(rng); i > 0; --i) out.push_back(int16_t(std::clamp(level * n(rng), -32768.0, 32767.0)));
    }
    out.resize(count);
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

TEST(EchoCanceller, PlaybackLatencyKeepsALateEchoWithinTheFilter) {
    // The device's buffer adds 250 ms before the room's 30 ms: beyond the
    // filter's tail unless the reference is held back as long.
    const size_t n = 16000 * 5;
    const auto ref = bursts(n, 1);
    const auto mic = delayed(ref, 16 * 280, 0.3, 30.0, 2);
    EchoTuning plain;
    plain.gate = false;
    plain.suppressResidual = false;
    plain.findPath = false;  // the latency told is all it knows
    EchoCanceller told(plain), untold(plain);
    told.setPlaybackLatency(250);
    const auto a = run(told, ref, mic), b = run(untold, ref, mic);
    const double level = rmsDbfs(mic.data() + 16000 * 3, 16000 * 2);
    EXPECT_LT(rmsDbfs(a.data() + 16000 * 3, 16000 * 2), level - 6.0);
    EXPECT_GT(rmsDbfs(b.data() + 16000 * 3, 16000 * 2), level - 3.0);
}

TEST(EchoCanceller, ASpeakerKeptFedWithSilenceKeepsTheReferenceInStepAcrossGaps) {
    // Real time in 20 ms steps: the speaker plays (words or silence) and the
    // microphone hands over the same moment. The reference waiting for the
    // microphone is then always the device's buffer: words after a short or
    // a long gap line up with the room as the first words did.
    EchoCanceller aec;
    const int latencyMs = 100;
    aec.setPlaybackLatency(latencyMs);
    const size_t step = 320, latency = size_t(latencyMs) * 16;
    std::vector<int16_t> words(step, 3000), quiet(step, 0), mic(step, 0);
    const struct {
        double seconds;
        bool speaking;
    } timeline[] = {{0.5, true}, {0.3, false}, {0.5, true}, {1.06, false}, {0.5, true}, {3.0, false}, {0.5, true}, {2.0, false}};
    int stretch = 0;
    for (const auto& part : timeline) {
        if (part.speaking) ++stretch;
        for (int i = 0; i < int(part.seconds * 50); ++i) {
            if (part.speaking)
                aec.playback(words.data(), step, 16000);
            else
                aec.playbackSilence(step, 16000);
            if (part.speaking) {
                // Just played: the device's buffer and this step wait.
                EXPECT_EQ(aec.pendingReference(), latency + step) << "stretch " << stretch << " step " << i;
            }
            aec.process(mic.data(), step);
        }
    }
    // Long after the words the reference has run out: the canceller rests.
    EXPECT_EQ(aec.pendingReference(), 0u);
}

// On a sound server the delay from the speaker back to the microphone is
// not known: the canceller finds it. And a microphone the speaker does not
// reach (a headset) is left alone, whatever the assistant says meanwhile.
TEST(EchoCanceller, FindsWhereTheSpeakerComesBackOrThatItDoesNot) {
    const size_t n = 16000 * 8;
    const auto ref = bursts(n, 1);
    const auto user = bursts(16000 * 2, 9);
    const size_t userAt = n - 16000 * 2;
    const struct {
        const char* room;
        size_t delay;  // samples; 0: no echo
        double gain;
    } rooms[] = {{"headset", 0, 0.0}, {"30 ms", 16 * 30, 0.3}, {"280 ms", 16 * 280, 0.3}, {"450 ms, loud", 16 * 450, 0.9}};
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.room);
        auto mic = delayed(ref, r.delay, r.gain, 30.0, 2);
        // The user talks over the last two seconds, a little softer than the assistant.
        mixInto(mic, user, userAt, 0.5);
        EchoCanceller aec;
        aec.setPlaybackLatency(0);
        const auto out = run(aec, ref, mic);
        const size_t lag = EchoCanceller::kFrame;
        if (!r.delay) {
            EXPECT_EQ(aec.echoHeard(), 0);
            // Not a sample of the user is changed.
            size_t changed = 0;
            for (size_t i = userAt; i + lag < n; ++i) changed += out[i + lag] != mic[i];
            EXPECT_EQ(changed, 0u);
            continue;
        }
        EXPECT_EQ(aec.echoHeard(), 1);
        // The echo, between the path's being found and the user's words, is
        // taken away; the user's words stay.
        const size_t from = 16000 * 5, count = 16000;
        EXPECT_LT(rmsDbfs(out.data() + from + lag, count), rmsDbfs(mic.data() + from, count) - 20.0);
        EXPECT_GT(rmsDbfs(out.data() + userAt + lag, 16000 * 2 - lag), rmsDbfs(user) - 6.0 - 6.0);
    }
}

// A looped speaker on a silent microphone (a sound server's loopback): the
// assistant reads, pauses, and reads again while the user talks over it.
// The quiet after the first reading is no sign that the speaker stopped
// reaching the microphone, so the second reading is cancelled from its
// first word; and the residue the filter leaves where the echo's delay has
// moved between the readings is not taken for the user (it would start an
// utterance the user's command is then lost in), while the user's words,
// louder in the microphone than the echo, are.
TEST(EchoCanceller, ASecondReadingIsCancelledFromItsStartAndOnlyTheUserPasses) {
    // A first reading (the welcome), a pause, another. The echo at -18 dB
    // (50 % of a sound server's volume); the microphone otherwise digital
    // silence.
    const struct {
        const char* room;
        double firstSeconds;
        int firstMs, secondMs;  // the echo's delay in each reading
    } rooms[] = {
        // Long enough to learn the echo; the loop's delay drifts by 20 ms
        // in the pause.
        {"drifting between the readings", 6.0, 60, 80},
        // Beyond where the filter wants it: the reference is moved to it
        // near the end of a short first reading, so the second begins with
        // a filter that starts over (and the loop drifted by 20 ms) and the
        // echo's level not learned yet.
        {"moved late in the first reading", 4.0, 120, 140},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.room);
        const size_t pause = 16000 * 3 / 2;
        const auto first = syllables(size_t(16000 * r.firstSeconds), 1), second = syllables(16000 * 4, 5);
        std::vector<int16_t> ref(first);
        ref.resize(first.size() + pause, 0);
        ref.insert(ref.end(), second.begin(), second.end());
        std::vector<int16_t> mic(ref.size(), 0);
        const size_t secondAt = first.size() + pause;
        for (size_t i = 0; i < ref.size(); ++i) {
            const size_t delay = size_t(16 * (i < secondAt ? r.firstMs : r.secondMs));
            if (i >= delay) mic[i] = int16_t(std::lround(0.125 * ref[i - delay]));
        }
        // The user, a second into the second reading, louder than its echo.
        const auto user = syllables(16000, 9);
        const size_t userAt = secondAt + 16000;
        std::vector<int16_t> withUser = mic;
        mixInto(withUser, user, userAt, 0.4);
        EchoCanceller aec;
        aec.setPlaybackLatency(0);
        const auto out = run(aec, ref, withUser);
        const size_t lag = EchoCanceller::kFrame;
        EXPECT_EQ(aec.echoHeard(), 1);
        // The second reading's first second, echo alone: brought down to the
        // silence around it, frame by frame (a burst of residue let through
        // starts the recogniser's speech).
        const size_t frame = 160;
        int loudFrames = 0;
        for (size_t f = secondAt; f + frame <= userAt; f += frame) loudFrames += rmsDbfs(out.data() + f + lag, frame) > -70.0;
        EXPECT_LE(loudFrames, 5) << "frames of echo let through in the second reading's first second";
        // The user's words stay.
        EXPECT_GT(rmsDbfs(out.data() + userAt + lag, 16000 - lag), rmsDbfs(withUser.data() + userAt, 16000) - 3.0);
    }
}

// A laptop with its speaker turned up: the assistant's voice comes back in
// the microphone as loud as it was played (0 dB of echo return loss). Its
// very first words (the welcome) find a filter that has learned nothing;
// as soon as the path finder hears the echo, the echo is known to be there
// but not yet how loud, and a new sentence then starts with residue far
// above what the filter usually leaves. Taken for the user, it started an
// utterance the recogniser heard as a command ("sleep", 0.94, asked about).
// Until its level is learned, the echo is taken to be as loud as the
// reference.
TEST(EchoCanceller, TheWelcomeOverALoudSpeakerIsNotTakenForTheUser) {
    const struct {
        const char* room;
        int delayMs;
        int pauseMs;  // between the welcome's two sentences
    } rooms[] = {{"60 ms loop", 60, 450}, {"200 ms loop", 200, 450}, {"60 ms loop, short pause", 60, 200}};
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.room);
        // Two sentences; the second starts just after the path finder's
        // first estimates.
        const auto first = syllables(16000 * 3 / 2, 21), second = syllables(16000 * 3, 22);
        std::vector<int16_t> ref(first);
        ref.resize(ref.size() + size_t(16 * r.pauseMs), 0);
        const size_t secondAt = ref.size();
        ref.insert(ref.end(), second.begin(), second.end());
        ref.resize(ref.size() + 16000, 0);
        const auto mic = delayed(ref, size_t(16 * r.delayMs), 1.0, 0.0, 1);
        // With double talk judged band by band (the default) and without.
        for (const double bands : {20.0, 0.0}) {
            SCOPED_TRACE(bands);
            EchoTuning tuning;
            tuning.bandDoubleTalkDb = bands;
            EchoCanceller aec(tuning);
            aec.setPlaybackLatency(0);
            const auto out = run(aec, ref, mic);
            EXPECT_EQ(aec.echoHeard(), 1);
            // Nothing of the second sentence's echo goes through (a burst of
            // residue starts the recogniser's speech): at most what the gate's
            // depth leaves of an echo it cannot cancel yet (50 dB under it).
            const size_t frame = 160;
            int loudFrames = 0;
            for (size_t f = secondAt; f + frame <= secondAt + second.size(); f += frame) loudFrames += rmsDbfs(out.data() + f + frame, frame) > -55.0;
            EXPECT_LE(loudFrames, 3) << "frames of the welcome's echo let through";
        }
    }
}

// On a sound server the devices do not hand samples over in step: the
// speaker takes audio ahead of playing it, in blocks, the microphone hands
// it over in bursts, late on a busy machine, and it may start long after the
// speaker (the assistant speaking meanwhile); and a second speaker (the
// advertisements') is kept playing silence beside the assistant's voice.
// Told when each device took or gave its samples, the canceller puts what
// each speaker plays on one time line and reads the microphone's moment
// from it; counting samples, it pairs the microphone with whatever the
// speakers took that many samples before.
TEST(EchoCanceller, TheReferenceFollowsTheDevicesClocksNotTheirSampleCounts) {
    const struct {
        const char* rig;
        int micStartMs;     // the microphone opens this long after the speaker
        int micBlockMs;     // it hands over this much at a time ...
        int micJitterMs;    // ... up to this much late
        int speakerBlockMs; // the speaker takes this much at a time ...
        int speakerJitterMs;
        int latencyMs;      // ... and plays it after its buffer
        int roomMs;         // then the room (or a loopback) to the microphone
        bool secondSpeaker; // another speaker plays silence meanwhile
        bool countingLoses; // whether counting samples loses the echo
    } rigs[] = {
        {"in step", 0, 20, 0, 20, 0, 100, 30, false, false},
        {"microphone opened 1.5 s late", 1500, 20, 0, 20, 0, 100, 250, false, true},
        {"bursts, late deliveries, a long loop", 1500, 200, 40, 20, 30, 70, 200, false, true},
        {"a second speaker playing silence", 0, 20, 10, 20, 10, 100, 150, true, true},
    };
    const int seconds = 10;
    const auto ref = bursts(size_t(16000 * seconds), 1);
    const std::vector<int16_t> silence(16000, 0);
    int assistant = 0, advertisements = 0;  // the speakers, by address
    for (const auto& r : rigs) {
        SCOPED_TRACE(r.rig);
        for (const bool timed : {true, false}) {
            SCOPED_TRACE(timed ? "timed" : "counting");
            EchoTuning plain;
            plain.gate = false;
            plain.suppressResidual = false;
            EchoCanceller aec(plain);
            aec.setPlaybackLatency(r.latencyMs);
            std::mt19937 rng(7);
            std::uniform_int_distribution<int> late(0, 1000);
            // Each sample played reaches the microphone latency + room later.
            const int64_t delay = int64_t(r.latencyMs + r.roomMs) * 16;
            std::vector<int16_t> mic(ref.size()), out;
            std::normal_distribution<double> noise(0.0, 30.0);
            for (size_t i = 0; i < mic.size(); ++i) {
                const int64_t played = int64_t(i) - delay;
                mic[i] = int16_t(std::clamp((played >= 0 ? 0.5 * ref[size_t(played)] : 0.0) + noise(rng), -32768.0, 32767.0));
            }
            size_t taken = 0, given = size_t(r.micStartMs) * 16;
            const size_t sBlock = size_t(r.speakerBlockMs) * 16, mBlock = size_t(r.micBlockMs) * 16;
            for (int64_t ms = 0; ms <= seconds * 1000; ++ms) {
                // The speaker takes its next block as soon as its buffer has room for it.
                if (ms % r.speakerBlockMs == 0 && taken + sBlock <= ref.size()) {
                    const int64_t at = ms * 1000 + (late(rng) * r.speakerJitterMs);
                    if (timed)
                        aec.playback(ref.data() + taken, sBlock, 16000, at, &assistant);
                    else
                        aec.playback(ref.data() + taken, sBlock, 16000);
                    taken += sBlock;
                    if (r.secondSpeaker) {
                        const int64_t other = ms * 1000 + (late(rng) * r.speakerJitterMs);
                        if (timed)
                            aec.playbackSilence(sBlock, 16000, other, &advertisements);
                        else
                            aec.playbackSilence(sBlock, 16000);
                    }
                }
                // The microphone hands over each block once it is captured.
                if (size_t(ms) * 16 >= given + mBlock) {
                    std::vector<int16_t> block(mic.begin() + long(given), mic.begin() + long(given + mBlock));
                    const int64_t at = ms * 1000 + (late(rng) * r.micJitterMs);
                    if (timed)
                        aec.process(block.data(), block.size(), at);
                    else
                        aec.process(block.data(), block.size());
                    out.insert(out.end(), block.begin(), block.end());
                    given += mBlock;
                }
            }
            // The last three seconds: long after the path was found.
            const size_t count = 16000 * 3, from = out.size() - count;
            const double echoIn = rmsDbfs(mic.data() + size_t(r.micStartMs) * 16 + from, count);
            const double echoOut = rmsDbfs(out.data() + from, count);
            // The filter alone (no gate, no residual suppression) shows
            // whether the reference lines up with the echo at all.
            if (timed || !r.countingLoses)
                EXPECT_LT(echoOut, echoIn - 12.0);
            else
                EXPECT_GT(echoOut, echoIn - 3.0) << "counting samples was expected to lose this echo";
            if (timed) {
                EXPECT_NEAR(aec.pathCorrectionMs(), r.roomMs - 30, 40) << "the echo is put 30 ms into the filter";
            }
        }
    }
}

// The speaker's thread (or the sound server) stalls in the middle of a
// sentence: the device's 100 ms buffer runs dry, it plays nothing for a
// while, then takes a full buffer again and plays on from there. Whatever
// the pulls look like after the stall, every sample of the voice it played
// must come to the microphone's frames as their reference, once, in order,
// and where the device played it (as near as it was before the stall).
TEST(EchoCanceller, AfterTheSpeakerStallsTheReferenceHoldsAllTheVoiceItPlayed) {
    const struct {
        const char* pulls;
        bool wholeFree;    // a pull takes all the buffer has room for (else 20 ms, pulled again at once while there is room)
        int everyMsAfter;  // how often the device pulls for the half second after the stall
        int lateMs;        // its pulls noted this late for the first 100 ms it plays, and again after the stall
        int stallMs = 200;
        // After the stall it takes one 20 ms pull every 20 ms: it plays again
        // only once its buffer is full, 80 ms after its first pull.
        bool refillByPulls = false;
    } patterns[] = {
        {"20 ms pulls close together", false, 20, 0},
        {"the whole buffer in one pull", true, 20, 0},
        {"the whole buffer every 100 ms", true, 100, 0},
        {"pulls noted 40 ms late as it starts and after the stall", false, 20, 40},
        // Its buffer runs dry for 40 ms only, within the tens of ms a
        // speaker's clock is trusted to before it is followed.
        {"a stall 40 ms longer than its buffer lasts", false, 20, 0, 140},
        {"the whole buffer in one pull, a stall 45 ms longer than its buffer", true, 20, 0, 145},
        // Dry for about one of its pulls: again and again, such stalls add up.
        {"a stall 18 ms longer than its buffer lasts", false, 20, 0, 118},
        {"its buffer filled again a pull at a time", false, 20, 0, 200, true},
    };
    constexpr int kBufferMs = 100, kStallAtMs = 1200, kVoiceFromMs = 300, kEndMs = 3000;
    constexpr int64_t kPerMs = 16, kBuffer = kBufferMs * kPerMs, kChunk = 20 * kPerMs;
    // Each sample of the voice says which one it is.
    const auto voiceValue = [](int64_t k) { return int16_t(k % 32000 + 1); };
    std::optional<int64_t> leadOnTime;  // before the stall, where pulls are noted on time
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.pulls);
        EchoTuning plain;
        plain.gate = false;
        plain.suppressResidual = false;
        plain.findPath = false;  // what the time line says is all it knows
        EchoCanceller aec(plain);
        aec.setPlaybackLatency(kBufferMs);
        int speaker = 0;
        std::deque<int64_t> buffer;   // in the device: the voice's samples, -1 silence
        bool playing = false;         // not yet, or ran dry: until the buffer is full again
        int64_t pulled = 0;           // samples of the voice taken
        std::vector<int64_t> played;  // what the device played, sample by sample
        std::vector<int64_t> read;    // what each microphone sample's reference held
        std::vector<int16_t> chunk;
        for (int64_t ms = 0; ms < kEndMs; ++ms) {
            const bool stalled = ms >= kStallAtMs && ms < kStallAtMs + p.stallMs;
            const bool refilling = ms >= kStallAtMs + p.stallMs && ms < kStallAtMs + p.stallMs + 500;
            const int every = refilling ? p.everyMsAfter : 20;
            const bool noted = ms >= 100 && (ms < kStallAtMs + p.stallMs || ms >= kStallAtMs + p.stallMs + 100);
            int64_t atUs = ms * 1000 + (noted ? 0 : p.lateMs * 1000);
            if (!stalled && ms % every == 0) {
                while (kBuffer - int64_t(buffer.size()) >= kChunk) {
                    const int64_t n = p.wholeFree ? (kBuffer - int64_t(buffer.size())) / kChunk * kChunk : kChunk;
                    if (ms < kVoiceFromMs) {
                        aec.playbackSilence(size_t(n), 16000, atUs, &speaker);
                        buffer.insert(buffer.end(), size_t(n), -1);
                    } else {
                        chunk.resize(size_t(n));
                        for (int64_t i = 0; i < n; ++i) {
                            chunk[size_t(i)] = voiceValue(pulled + i);
                            buffer.push_back(pulled + i);
                        }
                        aec.playback(chunk.data(), chunk.size(), 16000, atUs, &speaker);
                        pulled += n;
                    }
                    atUs += 50;  // the next pull right after
                    if (refilling && p.refillByPulls) break;
                }
            }
            if (!playing && int64_t(buffer.size()) >= kBuffer) playing = true;
            for (int64_t i = 0; i < kPerMs; ++i) {
                if (playing && buffer.empty()) playing = false;
                played.push_back(playing ? buffer.front() : -1);
                if (playing) buffer.pop_front();
            }
            // The microphone hands over each 10 ms frame as it is captured.
            if ((ms + 1) % 10 == 0) {
                std::vector<int16_t> frame(EchoCanceller::kFrame);
                const size_t from = played.size() - frame.size();
                for (size_t i = 0; i < frame.size(); ++i) frame[i] = played[from + i] < 0 ? 0 : int16_t(voiceValue(played[from + i]) / 4);
                aec.process(frame.data(), frame.size(), (ms + 1) * 1000);
                const std::vector<int16_t> ref = aec.lastReference();
                ASSERT_EQ(ref.size(), frame.size());
                for (const int16_t v : ref) {
                    if (v <= 0) {
                        read.push_back(-1);
                        continue;
                    }
                    // Which sample of the voice: the one with this value nearest the one played now.
                    const int64_t near = std::max<int64_t>(0, played[read.size()]);
                    int64_t k = near - near % 32000 + (v - 1);
                    if (k - near > 16000) k -= 32000;
                    if (near - k > 16000) k += 32000;
                    read.push_back(k);
                }
            }
        }
        // Every sample of the voice the device played in the run came, once
        // and in order, save what the reference skips where it is put
        // earlier once its clock has settled (no more than it stood late).
        // The reference's lead on the device before the stall is kept after
        // it, within 25 ms (a device that plays again only once its buffer
        // is full: within its buffer, until its clock has settled), and once
        // the clock has settled again to 2 ms: half a second after the stall
        // where the device tops its buffer up, in the last 300 ms where it
        // takes it whole. First moments noted late leave the lead, once
        // settled, where pulls noted on time put it.
        int64_t next = 0, missing = 0, outOfOrder = 0, leadBefore = 0, leadAtEnd = 0, worstMove = 0, worstSettled = 0;
        bool leadKnown = false;
        const int64_t settledFromMs = p.wholeFree ? kEndMs - 300 : kStallAtMs + p.stallMs + 500;
        const int64_t lastPlayed = *std::max_element(played.begin(), played.end());
        for (size_t i = 0; i < read.size(); ++i) {
            if (read[i] < 0) continue;
            if (read[i] > next) missing += read[i] - next;
            if (read[i] < next) ++outOfOrder;
            next = std::max(next, read[i] + 1);
            if (played[i] < 0) continue;
            const int64_t lead = read[i] - played[i];
            leadAtEnd = lead;
            if (int64_t(i) < kStallAtMs * kPerMs) {
                leadBefore = lead;
                leadKnown = true;
            } else if (leadKnown) {
                worstMove = std::max(worstMove, std::abs(lead - leadBefore));
                if (int64_t(i) >= settledFromMs * kPerMs) worstSettled = std::max(worstSettled, std::abs(lead - leadBefore));
            }
        }
        EXPECT_GE(next, lastPlayed + leadAtEnd) << "the reference stopped short of what was played";
        EXPECT_LE(missing, 2 * p.lateMs * kPerMs) << "samples of the voice played but never in the reference";
        EXPECT_EQ(outOfOrder, 0) << "samples of the voice in the reference out of order or twice";
        EXPECT_TRUE(leadKnown);
        EXPECT_LE(worstMove, (p.refillByPulls ? kBufferMs + 5 : 25) * kPerMs) << "the reference moved against the device after the stall (samples)";
        EXPECT_LE(worstSettled, 2 * kPerMs) << "once its clock had settled the reference stood elsewhere against the device than before the stall (samples)";
        if (!p.lateMs) {
            leadOnTime = leadBefore;
        } else {
            ASSERT_TRUE(leadOnTime.has_value());
            EXPECT_NEAR(leadBefore, *leadOnTime, 2 * kPerMs) << "first moments noted late moved the reference against the device for good (samples)";
        }
    }
}

// A sound server's loop moves its delay in the pause before a reading (60
// to 70 ms now and then) and again within the reading, soon after the
// reference was moved to where the echo came: on the live loop at full
// volume the reference was moved 2.2 s into a reading, the echo came back
// 40 ms earlier within the next 3 s, and the path finder, its history
// thrown away with the move, made no estimate for 3.15 s and moved the
// reference back 3.65 s after the first move; the filter took nothing off
// the reading. The history is moved with the reference instead, so the
// path finder goes on from where it was: it follows a second move of the
// loop's delay as soon as it follows the first, and a delay that stays put
// is not moved a second time.
TEST(EchoCanceller, AfterTheReferenceIsMovedThePathFinderFollowsTheEchoOnAtOnce) {
    const struct {
        const char* loop;
        int firstMs;   // the echo's delay at the start
        int secondMs;  // ... from 0.3 s after the reference was first moved
    } loops[] = {
        {"the echo comes earlier again", 250, 170},
        {"the echo comes later again", 250, 340},
        {"the echo stays where it was found", 250, 250},
    };
    const size_t seconds = 12, block = 320;
    // A reading as the live one, its voice in 80 to 95 % of the path
    // finder's window (a pause one syllable in eight).
    const auto ref = syllables(16000 * seconds, 5, 8);
    for (const auto& l : loops) {
        SCOPED_TRACE(l.loop);
        EchoCanceller aec;
        aec.setPlaybackLatency(0);
        std::mt19937 rng(3);
        std::normal_distribution<double> noise(0.0, 30.0);
        int delay = l.firstMs * 16;
        int64_t firstMoveAt = -1, secondMoveAt = -1, jumpAt = -1;
        int held = 0;
        for (size_t pos = 0; pos + block <= ref.size(); pos += block) {
            if (jumpAt >= 0 && int64_t(pos) >= jumpAt) delay = l.secondMs * 16;
            std::vector<int16_t> mic(block);
            for (size_t i = 0; i < block; ++i) {
                const int64_t at = int64_t(pos + i) - delay;
                mic[i] = int16_t(std::clamp((at >= 0 ? 0.5 * ref[size_t(at)] : 0.0) + noise(rng), -32768.0, 32767.0));
            }
            aec.playback(ref.data() + pos, block, EchoCanceller::kRate);
            aec.process(mic.data(), block);
            const int now = aec.pathCorrectionMs();
            if (now == held) continue;
            held = now;
            if (firstMoveAt < 0) {
                firstMoveAt = int64_t(pos);
                jumpAt = firstMoveAt + 16 * 300;
            } else if (secondMoveAt < 0) {
                secondMoveAt = int64_t(pos);
            }
        }
        ASSERT_GE(firstMoveAt, 0) << "the echo 250 ms late was never found";
        if (l.secondMs == l.firstMs) {
            EXPECT_EQ(secondMoveAt, -1) << "moved again " << (secondMoveAt - firstMoveAt) / 16 << " ms after the first move";
            EXPECT_NEAR(held, l.firstMs - 30, 10);
            continue;
        }
        ASSERT_GE(secondMoveAt, 0) << "the echo's second move was never followed";
        // From a window mostly of the voice after the jump, found twice in a
        // row: here 2.5 and 3 s after the first move. A path finder that
        // starts its history afresh cannot move again before 3.65 s (3.15 s
        // of history, then a second estimate).
        EXPECT_LE((secondMoveAt - firstMoveAt) / 16, 3400) << "the second move followed late (ms after the first)";
        EXPECT_NEAR(held, l.secondMs - 30, 10) << "the echo is put 30 ms into the filter";
    }
}

// Tuning runs on the live rig choose the canceller and its gate through the
// environment; what is not set, or not understood, stays as it is by default.
TEST(EchoCanceller, TuningRunsSetTheCancellerThroughTheEnvironment) {
    const EchoTuning defaults;
    const struct {
        const char* engine;
        const char* suppression;
        const char* margin;
        const char* took;
        EchoTuning::Engine wantEngine;
        int wantSuppression;
        double wantMargin;
        double wantTook;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, defaults.engine, defaults.webrtcSuppression, defaults.gateMarginDb, defaults.echoIfFilterTookDb},
        {"webrtc", "0", nullptr, nullptr, EchoTuning::Engine::WebRtc, 0, defaults.gateMarginDb, defaults.echoIfFilterTookDb},
        {" WebRTC ", "7", "12", "6", EchoTuning::Engine::WebRtc, 2, 12.0, 6.0},
        {"speex", "-1", "-3", "90", EchoTuning::Engine::Speex, 0, 0.0, 60.0},
        {"bogus", "high", "loud", "x", defaults.engine, defaults.webrtcSuppression, defaults.gateMarginDb, defaults.echoIfFilterTookDb},
    };
    const char* names[] = {"TAVREL_AEC_ENGINE", "TAVREL_AEC_WEBRTC_SUPPRESSION", "TAVREL_AEC_GATE_MARGIN", "TAVREL_AEC_ECHO_IF_TOOK"};
    for (const auto& c : cases) {
        const char* values[] = {c.engine, c.suppression, c.margin, c.took};
        for (int i = 0; i < 4; ++i) {
            if (values[i])
                qputenv(names[i], values[i]);
            else
                qunsetenv(names[i]);
        }
        SCOPED_TRACE(c.engine ? c.engine : "nothing set");
        const EchoTuning t = EchoTuning::fromEnvironment();
        EXPECT_EQ(t.engine, c.wantEngine);
        EXPECT_EQ(t.webrtcSuppression, c.wantSuppression);
        EXPECT_DOUBLE_EQ(t.gateMarginDb, c.wantMargin);
        EXPECT_DOUBLE_EQ(t.echoIfFilterTookDb, c.wantTook);
        // What is not tuned stays as it is by default.
        EXPECT_EQ(t.tailMs, defaults.tailMs);
        EXPECT_EQ(t.findPath, defaults.findPath);
        // The canceller chosen is built and cleans a frame.
        EchoCanceller aec(t);
        std::vector<int16_t> mic(320, 100), ref(320, 3000);
        aec.playback(ref.data(), ref.size(), EchoCanceller::kRate);
        aec.process(mic.data(), mic.size());
    }
    for (const char* n : names) qunsetenv(n);
    // One setting at a time: each value read, clamped to its range, or the
    // default where it is not understood.
    const auto eachValue = [](const char* name, auto field, std::initializer_list<std::pair<const char*, std::remove_cvref_t<decltype(defaults.*field)>>> values) {
        for (const auto& [value, want] : values) {
            qputenv(name, value);
            EXPECT_EQ(EchoTuning::fromEnvironment().*field, want) << name << "=" << value;
        }
        qunsetenv(name);
    };
    // The double-talk test, off or stricter for a tuning run.
    eachValue("TAVREL_AEC_DOUBLE_TALK_MARGIN", &EchoTuning::doubleTalkMarginDb, {{"0", 0.0}, {"9.5", 9.5}, {"-2", 0.0}, {"none", defaults.doubleTalkMarginDb}});
    eachValue("TAVREL_AEC_BAND_DOUBLE_TALK", &EchoTuning::bandDoubleTalkDb, {{"20", 20.0}, {"0", 0.0}, {"-5", 0.0}, {"99", 40.0}, {"bands", defaults.bandDoubleTalkDb}});
    eachValue("TAVREL_AEC_BAND_SUPPRESS", &EchoTuning::bandSuppressDb, {{"40", 40.0}, {"0", 0.0}, {"-5", 0.0}, {"99", 60.0}, {"deep", defaults.bandSuppressDb}});
    eachValue("TAVREL_AEC_ECHO_TAIL", &EchoTuning::echoTailDbPerSecond, {{"30", 30.0}, {"0", 0.0}, {"-5", 0.0}, {"5000", 1000.0}, {"slow", defaults.echoTailDbPerSecond}});
    eachValue("TAVREL_AEC_BANDS_OVERRULE", &EchoTuning::bandsOverruleResidue, {{"0", false}, {"1", true}, {"2", true}, {"yes", defaults.bandsOverruleResidue}});
    eachValue("TAVREL_AEC_LAG_UNSURE_AFTER", &EchoTuning::lagUnsureAfterPauseMs, {{"800", 800}, {"0", 0}, {"-5", 0}, {"99999", 10000}, {"long", defaults.lagUnsureAfterPauseMs}});
    eachValue("TAVREL_AEC_FOLLOW_LAG", &EchoTuning::followLag, {{"0", false}, {"1", true}, {"on", defaults.followLag}});
    eachValue("TAVREL_AEC_BANDS_ALONE", &EchoTuning::bandsAloneUnderLoudEcho, {{"0", false}, {"1", true}, {"on", defaults.bandsAloneUnderLoudEcho}});
    eachValue("TAVREL_AEC_DUCK", &EchoTuning::duckDb, {{"10", 10.0}, {"0", 0.0}, {"-5", 0.0}, {"99", 60.0}, {"deep", defaults.duckDb}});
}

namespace {
// Level of the voiced part of speech (frames above -45 dBFS), as linear rms.
double voicedRms(const std::vector<int16_t>& s) {
    double e = 0;
    size_t n = 0;
    for (size_t f = 0; f + 160 <= s.size(); f += 160) {
        if (rmsDbfs(s.data() + f, 160) <= -45.0) continue;
        for (size_t i = f; i < f + 160; ++i) e += double(s[i]) * s[i];
        n += 160;
    }
    return n ? std::sqrt(e / double(n)) : 0.0;
}

// A laptop with its speaker turned up, on a sound server's loop: the
// assistant's voice comes back as loud as it was played, its delay jumps
// between two readings and drifts by a millisecond through the second (the
// loop adjusts its rate), and the user says a command 0.6 s into the
// second reading, 10 dB under the echo.
struct LoudRoom {
    std::vector<int16_t> ref, mic, user;
    size_t secondAt = 0, secondLength = 0, userAt = 0;
    double userGain = 0;
    int driftRate = 16000;  // the second reading comes back resampled to this: a millisecond later by its end
};

// `jumpMs`: how far the second reading's echo moved; `saidAtMs`: when into
// it the command starts.
LoudRoom loudRoom(int delayMs, const QString& command, int jumpMs = 20, int saidAtMs = 600) {
    static SynthesizedSpeaker speaker;
    const auto& welcome = spokenWelcome();
    const auto& reading = spokenReading();
    LoudRoom r;
    r.user = speaker.say(command, 4, 40);
    r.ref = welcome;
    r.ref.resize(r.ref.size() + 16000, 0);
    r.secondAt = r.ref.size();
    r.secondLength = reading.size();
    r.ref.insert(r.ref.end(), reading.begin(), reading.end());
    r.ref.resize(r.ref.size() + 16000, 0);
    r.mic.assign(r.ref.size(), 0);
    const size_t first = size_t(16 * delayMs), second = size_t(16 * (delayMs + jumpMs));
    for (size_t i = first; i < r.secondAt; ++i) r.mic[i] = r.ref[i - first];
    r.driftRate = 16000 + int(std::lround(16.0 * 16000.0 / double(reading.size())));
    const auto drifted = resample(reading, 16000, r.driftRate);
    for (size_t i = 0; i < drifted.size() && r.secondAt + second + i < r.mic.size(); ++i) r.mic[r.secondAt + second + i] = drifted[i];
    r.userGain = voicedRms(reading) * std::pow(10.0, -10.0 / 20.0) / voicedRms(r.user);
    r.userAt = r.secondAt + size_t(16 * saidAtMs);
    mixInto(r.mic, r.user, r.userAt, r.userGain);
    return r;
}
}  // namespace

namespace {
// Hands the bands a loud room's frames from `from` to the end of its second
// reading, told `toldLag`, and judges them from half a second into the
// reading: the echo alone explained, a user 10 dB under it not, and the echo
// found within 4 samples of `echoLag` (the reading's drift added).
void expectTheBandsTellTheUserFromTheEcho(const LoudRoom& r, BandDoubleTalk& bands, size_t from, int toldLag, int echoLag, size_t echoFrames) {
    std::vector<double> echo, user;
    int lagOff = 0;
    for (size_t f = from; f + 160 <= r.secondAt + r.secondLength; f += 160) {
        const double share = bands.add(r.mic.data() + f, r.ref.data() + f, toldLag);
        if (f < r.secondAt + 16000 / 2 || rmsDbfs(r.mic.data() + f, 160) < -40.0) continue;
        const bool userFrame = f >= r.userAt && f + 160 <= r.userAt + r.user.size() &&
                               rmsDbfs(r.user.data() + (f - r.userAt), 160) + 20.0 * std::log10(r.userGain) > -45.0;
        const bool nearUser = f + 16 * 100 >= r.userAt && f < r.userAt + r.user.size() + 16 * 100;
        if (userFrame)
            user.push_back(10.0 * std::log10(std::max(share, 1e-9)));
        else if (!nearUser)
            echo.push_back(10.0 * std::log10(std::max(share, 1e-9)));
        if (!nearUser) lagOff = std::max(lagOff, std::abs(bands.lag() - (echoLag + int(double(f - r.secondAt) * (r.driftRate - 16000) / 16000.0))));
    }
    ASSERT_GT(echo.size(), echoFrames);
    ASSERT_GT(user.size(), 40u);
    std::sort(echo.begin(), echo.end());
    std::sort(user.begin(), user.end());
    EXPECT_LT(echo[echo.size() * 9 / 10], -25.0) << "echo alone, the ninth tenth";
    EXPECT_GT(user[user.size() / 5], -20.0) << "the user's voiced frames, the lowest fifth";
    EXPECT_LE(lagOff, 4) << "samples off where the echo comes";
}
}  // namespace

// Band by band the echo alone follows the reference read where it comes
// (whatever is left unexplained is 25 dB or more under the microphone),
// and a user's voice 10 dB under it does not: speech is sparse in
// frequency, so where the user's voice fills a band the reference explains
// little of it.
// Where the frames were only kept for a while (the echo not loud, nothing to
// judge: the welcome judged, then the pause and the reading's first quarter
// second kept only), the lag is found afresh once they are judged again.
TEST(BandDoubleTalk, TheEchoFollowsTheReferenceBandByBandAndAQuieterUserDoesNot) {
    for (const int delayMs : {60, 200}) {
      for (const bool keptFirst : {false, true}) {
        SCOPED_TRACE(QStringLiteral("%1 ms%2").arg(delayMs).arg(keptFirst ? ", the first frames kept only" : "").toStdString());
        const LoudRoom r = loudRoom(delayMs, QStringLiteral("what time is it"));
        BandDoubleTalk bands;
        const size_t judgedFrom = keptFirst ? r.secondAt + 16000 / 4 : r.secondAt;
        for (size_t f = 0; keptFirst && f + 160 <= judgedFrom; f += 160) {
            if (f + 16000 <= r.secondAt)
                bands.add(r.mic.data() + f, r.ref.data() + f, 16 * delayMs);
            else
                bands.keep(r.mic.data() + f, r.ref.data() + f);
        }
        // Told the lag to the nearest 10 ms, as the path finder finds it.
        expectTheBandsTellTheUserFromTheEcho(r, bands, judgedFrom, 16 * (delayMs + 20) + 16 * 5, 16 * (delayMs + 20), 200);
      }
    }
}

// Between two readings a sound server's loop now and then moves its delay
// farther than the bands look around the lag told (on the live loop under
// load, 30 to 110 ms after the speaker ran dry), and the path finder tells
// the new lag only a second and a half into the reading, where commands
// are said. Their wider look finds the echo by half a second in: from there
// the echo alone is explained as before, and a user 10 dB under it is not.
// Before, the lag stayed where it was told and every frame, echo or user,
// was left unexplained.
TEST(BandDoubleTalk, AnEchoComeBackFartherOffThanTheSearchIsFoundWithinHalfASecond) {
    const int delayMs = 60;
    for (const int jumpMs : {50, 70, 110, -40}) {
        SCOPED_TRACE(QStringLiteral("moved %1 ms").arg(jumpMs).toStdString());
        const LoudRoom r = loudRoom(delayMs, QStringLiteral("what time is it"), jumpMs, 1200);
        BandDoubleTalk bands;
        // Told where the echo was before the pause, as the path finder still tells it.
        expectTheBandsTellTheUserFromTheEcho(r, bands, 0, 16 * delayMs, 16 * (delayMs + jumpMs), 150);
    }
}

// The same loud room through the whole canceller: with the bands judged (as
// by default), a command 10 dB under the echo goes through nearly whole (the microphone as
// a whole never stands above the echo, so only the words in the reading's
// pauses did), and the echo alone still does not.
namespace {
// What the canceller let through of a loud room's second reading: the
// command's voiced frames (no more taken off than the residue suppression
// takes), and frames of the echo alone away from the command.
struct ThroughALoudRoom {
    int userFrames = 0, userPassed = 0, echoPassed = 0;
    int echoBefore = 0;  // frames let through from half a second into the reading to the command
};

// What the gate lets through is counted by the frames' levels, with
// speexdsp's suppression: the bands' suppression, which turns each frame
// down band by band, is judged by what the recogniser hears of it (below).
EchoTuning speexSuppression(EchoTuning tuning = EchoTuning()) {
    tuning.bandSuppressDb = 0.0;
    return tuning;
}

ThroughALoudRoom throughALoudRoom(const LoudRoom& r, const EchoTuning& tuning = speexSuppression()) {
    EchoCanceller aec(tuning);
    aec.setPlaybackLatency(0);
    const auto out = run(aec, r.ref, r.mic);
    const size_t frame = 160;
    ThroughALoudRoom t;
    for (size_t f = r.secondAt; f + frame <= r.secondAt + r.secondLength; f += frame) {
        const double outDb = rmsDbfs(out.data() + f + frame, frame);
        const bool userFrame = f >= r.userAt && f + frame <= r.userAt + r.user.size() &&
                               rmsDbfs(r.user.data() + (f - r.userAt), frame) + 20.0 * std::log10(r.userGain) > -45.0;
        const bool nearUser = f + 16 * 300 >= r.userAt && f < r.userAt + r.user.size() + 16 * 300;
        if (userFrame) {
            ++t.userFrames;
            t.userPassed += outDb > rmsDbfs(r.mic.data() + f, frame) - 20.0;
        } else if (!nearUser && rmsDbfs(r.mic.data() + f, frame) > -50.0) {
            t.echoPassed += outDb > -55.0;
        }
        if (f >= r.secondAt + 16000 / 2 && f + frame <= r.userAt) t.echoBefore += outDb > -55.0;
    }
    return t;
}
}  // namespace

TEST(EchoCanceller, ACommandUnderALoudSpeakersEchoGoesThroughAndTheEchoAloneDoesNot) {
    for (const int delayMs : {60, 200}) {
        for (const char* command : {"what time is it", "where am i", "i love you"}) {
            SCOPED_TRACE(QStringLiteral("%1 ms, \"%2\"").arg(delayMs).arg(QString::fromLatin1(command)).toStdString());
            const ThroughALoudRoom t = throughALoudRoom(loudRoom(delayMs, QString::fromLatin1(command)));
            // With the bands 82 to 98 % of them go through; without, 0 to 71 %.
            EXPECT_GE(t.userPassed * 100, t.userFrames * 75) << t.userPassed << " of the command's " << t.userFrames << " voiced frames let through";
            EXPECT_LE(t.echoPassed, 3) << "frames of the reading's echo alone let through";
        }
    }
}

// The same loud room with the second reading's echo on a frame's edge (55
// to 56 ms: the path finder finds it at 50 and at 60 ms by turns, as it found
// the live loop's 7 ms at 0 and 10), a command said while it changes its
// mind: the bands, which follow the echo to the sample, keep judging through
// the command. Before, each turn threw away what they had judged of the
// reading, and the rest of the command went with it (45 to 84 % of its voiced
// frames let through in half the cases; now 92 % or more).
TEST(EchoCanceller, ACommandIsNotCutWhereTheEchoIsFoundAFrameEarlyAndLateByTurns) {
    for (const int saidAtMs : {1200, 1600, 2000}) {
        for (const char* command : {"what is the number one app", "what is your favorite app", "do you like pandora", "what time is it"}) {
            SCOPED_TRACE(QStringLiteral("said %1 ms in, \"%2\"").arg(saidAtMs).arg(QString::fromLatin1(command)).toStdString());
            const ThroughALoudRoom t = throughALoudRoom(loudRoom(60, QString::fromLatin1(command), -5, saidAtMs));
            EXPECT_GE(t.userPassed * 100, t.userFrames * 88) << t.userPassed << " of the command's " << t.userFrames << " voiced frames let through";
            EXPECT_LE(t.echoPassed, 3) << "frames of the reading's echo alone let through";
        }
    }
}

// The same loud room with the second reading's echo moved farther than the
// bands look around where the path finder last found it, a command said
// 0.8 s into it (the path finder finds the echo again only 1.5 s in): the
// bands, which find it again first, hear the user and the speaker is turned
// down for them within the command's first 300 ms, so that the rest of it
// reaches the recogniser clear; not before it, on the reading's echo.
// Before, the bands judged nothing until the path finder had found the echo,
// and the speaker stayed up through the command.
TEST(EchoCanceller, TheSpeakerIsTurnedDownForACommandOverAReadingWhoseEchoMovedFarOff) {
    for (const int jumpMs : {40, 70, 100, -50}) {
        SCOPED_TRACE(QStringLiteral("moved %1 ms").arg(jumpMs).toStdString());
        const LoudRoom r = loudRoom(60, QStringLiteral("what time is it"), jumpMs, 800);
        EchoCanceller aec;
        aec.setPlaybackLatency(0);
        std::vector<int16_t> mic = r.mic;
        int downBefore = 0;
        size_t downAt = 0;
        for (size_t pos = 0; pos + 160 <= mic.size(); pos += 160) {
            aec.playback(r.ref.data() + pos, 160, EchoCanceller::kRate);
            aec.process(mic.data() + pos, 160);
            if (aec.speakerGain() >= 1.0) continue;
            if (pos >= r.secondAt && pos < r.userAt) ++downBefore;
            if (pos >= r.userAt && pos < r.userAt + 16 * 300 && downAt == 0) downAt = pos;
        }
        EXPECT_NE(downAt, 0u) << "the speaker not turned down in the command's first 300 ms";
        EXPECT_EQ(downBefore, 0) << "frames of the reading's echo alone the speaker was turned down for";
    }
}

// The same loud room with the second reading's echo moved farther than the
// bands look around where the path finder last found it, a command said
// 1.2 s in: once the bands have found the echo (half a second in), the
// echo between its words is no longer taken for the user, and the command
// still goes through. Before, the double-talk test went on reading the
// reference where the echo had been, every dip between words stood above
// the echo expected there, and nearly every frame of the reading was let
// through before the command (60 to 69 of 70).
TEST(EchoCanceller, AReadingWhoseEchoMovedFarOffIsNotLetThroughOnceTheBandsHaveFoundIt) {
    for (const int jumpMs : {50, 70, 100, -40}) {
        for (const char* command : {"what is pandora", "what time is it"}) {
            SCOPED_TRACE(QStringLiteral("moved %1 ms, \"%2\"").arg(jumpMs).arg(QString::fromLatin1(command)).toStdString());
            const ThroughALoudRoom t = throughALoudRoom(loudRoom(60, QString::fromLatin1(command), jumpMs, 1200));
            // The bands find it 0.5 to 0.65 s in.
            EXPECT_LE(t.echoBefore, 16) << "frames of the echo let through before the command";
            EXPECT_GE(t.userPassed * 100, t.userFrames * 85) << t.userPassed << " of the command's " << t.userFrames << " voiced frames let through";
        }
    }
}

// The same loud room with the second reading's echo come back earlier than
// where the path finder last found it (the loop's delay moved between the
// readings), so that a word's onset reaches the microphone while the
// reference read for the echo is still at the dip before it: the
// microphone stands above the echo expected there and the filter, starting
// over, leaves a burst well above its usual residue. The bands, which
// follow the echo to the sample, say echo; the residue test took it for the
// user, and it and the hold after it let 56 to 74 through before the
// command, on which the utterance could start (as one of the live loop's
// lost commands did, heard at 0.07). With the bands deciding where they
// judge (a tuning setting, off by default) none of that goes through, and
// the command said after it still does.
TEST(EchoCanceller, AResidueBurstTheBandsCallEchoIsNotLetThroughBeforeACommandUnderALoudSpeaker) {
    EchoTuning tuning = speexSuppression();
    tuning.bandsOverruleResidue = true;
    for (const int jumpMs : {-15, -20, -25}) {
        for (const char* command : {"what time is it", "what is pandora", "i love you"}) {
            SCOPED_TRACE(QStringLiteral("the echo %1 ms earlier, \"%2\"").arg(-jumpMs).arg(QString::fromLatin1(command)).toStdString());
            const ThroughALoudRoom t = throughALoudRoom(loudRoom(60, QString::fromLatin1(command), jumpMs, 1300), tuning);
            // Without the bands deciding, 16 in the rooms 25 ms earlier.
            EXPECT_LE(t.echoBefore, 3) << "frames of the echo let through before the command";
            EXPECT_GE(t.userPassed * 100, t.userFrames * 75) << t.userPassed << " of the command's " << t.userFrames << " voiced frames let through";
        }
    }
}

// The same loud room with the second reading's echo come back 40 to 120 ms
// from where it was (a sound server's loop re-buffered in the pause), beyond
// where the bands look for it: they give no verdict, the filter takes
// nothing off, and the residue test, whose residue is then the whole echo,
// took it for the user from the reading's first words (68 to 80 frames let
// through before a command 1.3 s in; on the live loop at full volume four
// of ten commands were lost in an utterance opened that way). With the
// bands alone judging under a loud echo (a tuning setting, off by default)
// none of it goes through; where the bands find the echo, a command still
// goes through as before.
TEST(EchoCanceller, AReadingWhoseEchoCameBackElsewhereIsNotTakenForTheUserUnderALoudSpeaker) {
    EchoTuning tuning = speexSuppression();
    tuning.bandsAloneUnderLoudEcho = true;
    for (const int jumpMs : {-60, 40, 80, 120}) {
        SCOPED_TRACE(QStringLiteral("the echo moved %1 ms").arg(jumpMs).toStdString());
        const ThroughALoudRoom t = throughALoudRoom(loudRoom(60, QStringLiteral("what is pandora"), jumpMs, 1300), tuning);
        EXPECT_LE(t.echoBefore, 3) << "frames of the echo let through before the command";
    }
    for (const int delayMs : {60, 200}) {
        for (const char* command : {"what time is it", "where am i", "i love you"}) {
            SCOPED_TRACE(QStringLiteral("found by the bands, %1 ms, \"%2\"").arg(delayMs).arg(QString::fromLatin1(command)).toStdString());
            const ThroughALoudRoom t = throughALoudRoom(loudRoom(delayMs, QString::fromLatin1(command)), tuning);
            EXPECT_GE(t.userPassed * 100, t.userFrames * 75) << t.userPassed << " of the command's " << t.userFrames << " voiced frames let through";
            EXPECT_LE(t.echoPassed, 3) << "frames of the reading's echo alone let through";
        }
    }
}

// A laptop's speaker at half volume on a sound server's loop: between two
// readings the loop's delay moves later by tens of ms (it keeps changing its
// rate to hold its latency), within what the filter covers, so the
// reference is not moved and the path finder takes a second or more to find
// the echo again. Meanwhile the double-talk test reads the reference where
// the echo was: at each dip between words the echo of the word before is
// still coming back, above what that test expected, and was taken for the
// user. The assistant's own "I'm Tavrel ... I'll talk back" was heard as
// "sleep" and "read it again". Mended two ways: with a tail rate set, the
// echo expected is held over the frames after the reference, fading as a
// room's tail (off by default: on the live loop it also held back the start
// of commands); and, the held echo off, the lag counting as unsure after the
// pause, judged at every lag of the tail until found again (off by default
// too, for the same reason). Without either (the defaults) 112 to 154 frames
// of the last reading's echo went through. A command said at the moved
// reading's first word, half a second or 0.6 s into it, at the live rig's
// level, still goes through.
namespace {
// A sound server's loop at half volume (-18 dB): the welcome and two
// readings at one delay (the echo's level and lag are learned), then the
// reading once more after a pause with the delay moved (or not).
struct HalfVolumeLoop {
    const char* room;
    int firstMs, lastMs;  // the echo's delay before and in the last reading
    double tail;          // a room's reflections over 150 ms, relative to the direct echo; 0: none
    double driftMs;       // ... and how far it drifts a second through the last reading
};

struct HalfVolumeHeard {
    std::vector<int16_t> ref, mic, reading, command;
    size_t lastAt = 0;
};

const HalfVolumeHeard& halfVolumeHeard(const HalfVolumeLoop& r) {
    static SynthesizedSpeaker speaker;
    static const auto welcome = speaker.say(QStringLiteral("Hello! Good morning. I am your assistant. Say my options to hear what I can do."), 1, 50);
    static const auto reading = speaker.say(QStringLiteral("I'm Tavrel, your personal assistant! Talk to me, and I'll talk back."), 1, 50);
    static const auto command = speaker.say(QStringLiteral("what time is it"), 4, 40);
    static std::map<std::string, HalfVolumeHeard> made;
    auto& h = made[r.room];
    if (!h.ref.empty()) return h;
    h.reading = reading;
    h.command = command;
    h.ref = welcome;
    for (int i = 0; i < 3; ++i) {
        h.ref.resize(h.ref.size() + 16000, 0);
        h.ref.insert(h.ref.end(), reading.begin(), reading.end());
    }
    h.lastAt = h.ref.size() - reading.size();
    h.ref.resize(h.ref.size() + 16000, 0);
    std::vector<std::pair<size_t, double>> path = {{0, 1.0}};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> sign(-1.0, 1.0);
    if (r.tail > 0)
        for (int ms = 3; ms < 150; ms += 3) path.emplace_back(size_t(16 * ms), r.tail * sign(rng) * std::pow(10.0, -3.0 * ms / 150.0));
    h.mic.assign(h.ref.size(), 0);
    for (size_t i = 0; i < h.ref.size(); ++i) {
        const double delayMs = i < h.lastAt ? r.firstMs : r.lastMs + r.driftMs * double(i - h.lastAt) / 16000.0;
        const size_t delay = size_t(16.0 * delayMs);
        double e = 0;
        for (const auto& [at, gain] : path)
            if (i >= delay + at) e += gain * h.ref[i - delay - at];
        h.mic[i] = int16_t(std::clamp(0.125 * e, -32768.0, 32767.0));
    }
    return h;
}

// What the canceller let through of the last reading: frames of its echo
// above the background (away from the command), and of the command's voiced
// frames. `saidAtMs` -1: nobody talks over it; else the user says a command
// that far into it, at the live rig's level (above the echo).
struct ThroughHalfVolume {
    int echoPassed = 0, userFrames = 0, userPassed = 0;
};

ThroughHalfVolume throughHalfVolume(const HalfVolumeLoop& r, const EchoTuning& tuning, int saidAtMs) {
    const auto& h = halfVolumeHeard(r);
    const bool user = saidAtMs >= 0;
    const size_t userAt = h.lastAt + size_t(16 * std::max(saidAtMs, 0));
    std::vector<int16_t> withUser = h.mic;
    if (user) mixInto(withUser, h.command, userAt, 0.3);
    EchoCanceller aec(tuning);
    aec.setPlaybackLatency(0);
    const auto out = run(aec, h.ref, withUser);
    const size_t frame = 160;
    ThroughHalfVolume t;
    for (size_t f = h.lastAt; f + 2 * frame <= h.lastAt + h.reading.size() + 16000 / 2; f += frame) {
        const double outDb = rmsDbfs(out.data() + f + frame, frame);
        const bool userFrame = user && f >= userAt && f + frame <= userAt + h.command.size() && rmsDbfs(h.command.data() + (f - userAt), frame) - 10.5 > -45.0;
        const bool nearUser = user && f + 16 * 300 >= userAt && f < userAt + h.command.size() + 16 * 300;
        if (userFrame) {
            ++t.userFrames;
            t.userPassed += outDb > rmsDbfs(withUser.data() + f, frame) - 10.0;
        } else if (!nearUser) {
            // What the gate leaves of residue is the background (here
            // digital silence); a burst let through starts the recogniser's
            // speech.
            t.echoPassed += outDb > -55.0;
        }
    }
    return t;
}
}  // namespace

TEST(EchoCanceller, TheEchoOfAWordIsNotTakenForTheUserWhereTheReadingDipsBetweenWords) {
    const HalfVolumeLoop rooms[] = {
        {"the loop: 0 ms, then 60 ms and drifting", 0, 60, 0.0, 1.0},
        {"the loop: 30 ms, then 80 ms", 30, 80, 0.0, 0.0},
        {"a room's tail: 20 ms, then 60 ms", 20, 60, 0.25, 0.0},
        {"a room's tail: 10 ms, then 70 ms and drifting", 10, 70, 0.25, 1.0},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.room);
        const struct {
            const char* mend;
            double tail;    // dB a second
            int unsureMs;   // the lag unsure after a pause this long
        } mends[] = {{"the held echo", 50.0, 0}, {"the lag unsure after a pause", 0.0, 500}};
        // The last reading with nobody talking (-1), and with a user saying a
        // command over it at its first word, half a second or 0.6 s in.
        for (const auto& m : mends)
        for (const int saidAtMs : {-1, 0, 500, 600}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QString::fromLatin1(m.mend), saidAtMs >= 0 ? QStringLiteral("the user %1 ms in").arg(saidAtMs) : QStringLiteral("the assistant alone")).toStdString());
            EchoTuning tuning;
            tuning.echoTailDbPerSecond = m.tail;
            tuning.lagUnsureAfterPauseMs = m.unsureMs;
            const auto t = throughHalfVolume(r, tuning, saidAtMs);
            EXPECT_LE(t.echoPassed, 3) << "frames of the last reading's echo let through";
            if (saidAtMs >= 0) {
                EXPECT_GE(t.userPassed * 100, t.userFrames * 75) << t.userPassed << " of the command's " << t.userFrames << " voiced frames let through";
            }
        }
    }
}

// After a pause the lag counts as unsure only where the adaptive filter
// says the echo moved (it takes nothing off the voice's first frames where
// it usually takes 20 to 40 dB). A delay where it was keeps the lag found:
// a command said half a second into the next reading is judged as without
// the setting, frame for frame. Where the delay moved, later or earlier
// (even to before the reference read for it), the echo at the dips between
// words is not let through.
TEST(EchoCanceller, TheLagCountsAsUnsureAfterAPauseOnlyWhereTheFilterLostTheEcho) {
    const struct {
        HalfVolumeLoop loop;
        bool moved;
    } rooms[] = {
        {{"the loop: 30 ms before and after", 30, 30, 0.0, 0.0}, false},
        {{"a room's tail: 10 ms before and after", 10, 10, 0.25, 0.0}, false},
        {{"the loop: 60 ms, then 20 ms", 60, 20, 0.0, 0.0}, true},
        {{"a room's tail: 80 ms, then 30 ms", 80, 30, 0.25, 0.0}, true},
        // Held back to a far echo, which then comes 40 and 50 ms earlier:
        // before the reference read for it.
        {{"the loop: 200 ms, then 160 ms", 200, 160, 0.0, 0.0}, true},
        {{"a room's tail: 200 ms, then 150 ms", 200, 150, 0.25, 0.0}, true},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.loop.room);
        EchoTuning without, with;
        with.lagUnsureAfterPauseMs = 500;
        for (const int saidAtMs : {-1, 500}) {
            SCOPED_TRACE(saidAtMs >= 0 ? "the user half a second in" : "the assistant alone");
            const auto t = throughHalfVolume(r.loop, with, saidAtMs);
            EXPECT_LE(t.echoPassed, 3) << "frames of the last reading's echo let through";
            if (saidAtMs < 0) continue;
            if (!r.moved) {
                const auto before = throughHalfVolume(r.loop, without, saidAtMs);
                EXPECT_EQ(t.userPassed, before.userPassed) << "of the command's " << t.userFrames << " voiced frames let through, against without the setting";
            } else {
                EXPECT_GE(t.userPassed * 100, t.userFrames * 75) << t.userPassed << " of the command's " << t.userFrames << " voiced frames let through";
            }
        }
    }
}

// The same loud room heard by the recogniser, as the program hears it (the
// main screen's grammars, the reading's output from half a second before it
// to a second after). Under a speaker turned up the adaptive filter, started
// over where the loop's delay jumped, has taken little of the echo by the
// time the command comes; speexdsp's suppression, whose estimate of the
// residue follows the filter, leaves the echo under the words, and the
// command is seldom heard with its words. Where the bands judge, each band
// is turned down by the share of it the reference explains: the bands the
// user fills stay.
namespace {
struct Heard {
    QString words;
    double confidence = 0;
    QString grammar;
};

// The ten commands the live talk-over test says over the assistant.
const QStringList& liveCommands() {
    static const QStringList commands = {"what time is it", "what is the date", "where am i", "are you smart", "what is pandora",
                                         "what is the number one app", "do you like pandora", "i love you", "what is your favorite app",
                                         "recommend a music app"};
    return commands;
}

// The closest command the recogniser hears in a stretch of the canceller's
// output, with the main screen's grammars active.
Heard heardOnTheMainScreen(const std::vector<int16_t>& samples) {
    static RecordingRecognizer rec;
    static const bool ready = [] {
        for (const QString& g : test::mainScreenGrammarFiles())
            if (!rec.addGrammarFile(g)) return false;
        return rec.activate();
    }();
    EXPECT_TRUE(ready) << qPrintable(rec.error());
    const auto o = rec.recognize(samples);
    return o.results.isEmpty() ? Heard{} : Heard{o.results.first()->result, o.results.first()->confidence, o.results.first()->roName};
}

std::vector<Heard> heardThroughALoudRoom(const EchoTuning& tuning, int jumpMs, const std::vector<int>& saidAtMs, const QStringList& commands) {
    std::vector<Heard> heard;
    for (const int at : saidAtMs) {
        for (const QString& c : commands) {
            const LoudRoom r = loudRoom(60, c, jumpMs, at);
            EchoCanceller aec(tuning);
            aec.setPlaybackLatency(0);
            const auto out = run(aec, r.ref, r.mic);
            const size_t from = r.secondAt - 16000 / 2, to = std::min(out.size(), r.secondAt + r.secondLength + 16000);
            heard.push_back(heardOnTheMainScreen(std::vector<int16_t>(out.begin() + long(from), out.begin() + long(to))));
        }
    }
    return heard;
}
}  // namespace

TEST(EchoCanceller, ACommandUnderALoudSpeakersEchoIsHeardWithItsWordsWhereTheBandsSuppressTheResidue) {
    const QStringList& commands = liveCommands();
    EchoTuning tuning;
    tuning.bandSuppressDb = 40.0;
    // The loop's delay held between the readings (the filter has learned
    // the echo, as on the live loop, where it takes 40 to 60 dB off the
    // echo alone), the command 0.6 and 1.3 s into the reading.
    const auto heard = heardThroughALoudRoom(tuning, 0, {600, 1300}, commands);
    int right = 0;
    QStringList lost;
    for (size_t i = 0; i < heard.size(); ++i) {
        const QString& said = commands[qsizetype(i % size_t(commands.size()))];
        if (heard[i].words == said)
            ++right;
        else
            lost << QStringLiteral("\"%1\" heard as \"%2\"").arg(said, heard[i].words);
    }
    // With the bands' suppression 13 of the 20 heard with their words;
    // with speexdsp's, 7.
    EXPECT_GE(right, 11) << qPrintable(lost.join(QStringLiteral("; ")));
}

namespace {
// The welcome and `readings` readings (two unless told), a second of
// silence after each, and with `lead` a second before the welcome too. The
// thing said number `quietBefore` (the welcome being 0) can follow a longer
// quiet, `quietSeconds` in all: a pause in the assistant's voice.
struct Spoken {
    std::vector<int16_t> ref;
    std::vector<size_t> starts, ends;  // of each thing said
};

Spoken welcomeAndReadings(bool lead, int readings = 2, int quietBefore = 0, int quietSeconds = 1) {
    const auto& welcome = spokenWelcome();
    const auto& reading = spokenReading();
    Spoken s;
    for (int k = 0; k <= readings; ++k) {
        const auto* said = k == 0 ? &welcome : &reading;
        if (lead || !s.ref.empty()) s.ref.resize(s.ref.size() + size_t(k == quietBefore ? quietSeconds : 1) * 16000, 0);
        s.starts.push_back(s.ref.size());
        s.ref.insert(s.ref.end(), said->begin(), said->end());
        s.ends.push_back(s.ref.size());
    }
    s.ref.resize(s.ref.size() + 16000, 0);
    return s;
}

// What a microphone hears of `ref` alone, each sample `delayMs(i)` after it
// was played.
template <typename Delay>
std::vector<int16_t> heardAfter(const std::vector<int16_t>& ref, Delay delayMs) {
    std::vector<int16_t> mic(ref.size(), 0);
    for (size_t i = 0; i < ref.size(); ++i) mic[i] = int16_t(std::lround(sampleAt(ref, double(i) - 16.0 * delayMs(i))));
    return mic;
}

// The welcome and two readings at full volume, as a sound server plays them:
// the speaker takes 20 ms at a time and plays it after its reported
// latency; the microphone hands over 10 ms frames as they are captured and
// hears each sample `latency + roomMs` after it was taken.
struct TimedLoop : Spoken {
    std::vector<int16_t> mic;
};

TimedLoop timedLoop(int latencyMs, double roomMs) {
    TimedLoop t{welcomeAndReadings(true), {}};
    t.mic = heardAfter(t.ref, [&](size_t) { return latencyMs + roomMs; });
    return t;
}

// `afterFrame`, if given, is called with the sample each frame ends at.
std::vector<int16_t> runTimed(EchoCanceller& aec, const std::vector<int16_t>& ref, std::vector<int16_t> mic,
                              const std::function<void(size_t)>& afterFrame = {}) {
    int speaker = 0;
    const size_t block = 320, frame = 160;
    for (size_t ms = 0; ms * 16 < mic.size(); ms += 10) {
        if (ms % 20 == 0 && ms * 16 + block <= ref.size()) aec.playback(ref.data() + ms * 16, block, 16000, int64_t(ms) * 1000, &speaker);
        // The frame ending now.
        if (ms >= 10) aec.process(mic.data() + (ms - 10) * 16, frame, int64_t(ms) * 1000);
        if (afterFrame) afterFrame(ms * 16);
    }
    return mic;
}
}  // namespace

// On a sound server's loop the echo comes back within a few ms of the
// speaker's reported latency, earlier and later by turns as the two
// devices' clocks are read, and now and then tens of ms before it. Read
// from there, the part of the echo that comes before its reference cannot
// be modelled: the filter took 0 to 20 dB off the welcome's loudest words
// where it usually takes 30 to 40, and the gate let them through as the
// user (on the live loop the welcome was heard as "slower" or "suck it" and
// asked about). An echo found that near the read point is put well inside
// the filter, as one found before it is, and until it is found the frames
// the speaker was handed just ahead of the read point count as where it
// may come. Commands said over a reading go through.
TEST(EchoCanceller, AnEchoComingWithinAFewMsOfTheSpeakersLatencyIsCancelledFromTheWelcomeOn) {
    static SynthesizedSpeaker speaker;
    const struct {
        const char* room;
        double roomMs;
    } rooms[] = {
        {"at the latency", 0.0}, {"2 ms before it", -2.0},   {"5 ms before it", -5.0},
        {"5 ms after it", 5.0},  {"15 ms before it", -15.0}, {"25 ms before it", -25.0},
    };
    const std::vector<QString> commands = {QStringLiteral("what time is it"), QStringLiteral("where am i"), QStringLiteral("what is the date")};
    const int latencyMs = 70;
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.room);
        const TimedLoop t = timedLoop(latencyMs, r.roomMs);
        const size_t frame = 160;
        {
            EchoCanceller aec;
            aec.setPlaybackLatency(latencyMs);
            const auto out = runTimed(aec, t.ref, t.mic);
            EXPECT_EQ(aec.echoHeard(), 1);
            // Frames of the echo the gate took for the user: let through
            // with less than 25 dB taken off (the filter with the gate shut
            // takes 30 or more). Now and then a word's first frame; before,
            // 37 to 131 frames of the welcome where the echo came before its
            // reference, and 12 of the first reading's.
            for (size_t k = 0; k < t.starts.size(); ++k) {
                int open = 0;
                for (size_t f = t.starts[k]; f + frame <= t.ends[k] + 16 * 300; f += frame)
                    open += rmsDbfs(t.mic.data() + f, frame) > -45.0 && rmsDbfs(out.data() + f + frame, frame) > rmsDbfs(t.mic.data() + f, frame) - 25.0;
                EXPECT_LE(open, 5) << "frames of the echo of what was said " << k << " (the welcome, then two readings) taken for the user";
            }
        }
        // A command said half a second into the second reading, 10 dB under
        // its echo, is heard with its words (before, none of three where the
        // echo came 2 ms before the reference). One a room, by turns.
        const size_t userAt = t.starts[2] + 16000 / 2;
        {
            const QString c = commands[size_t(&r - rooms) % commands.size()];
            const auto command = speaker.say(c, 4, 40);
            const double userGain = voicedRms(std::vector<int16_t>(t.ref.begin() + long(t.starts[1]), t.ref.begin() + long(t.ends[1]))) * std::pow(10.0, -10.0 / 20.0) / voicedRms(command);
            std::vector<int16_t> withUser = t.mic;
            mixInto(withUser, command, userAt, userGain);
            EchoCanceller aec;
            aec.setPlaybackLatency(latencyMs);
            const auto out = runTimed(aec, t.ref, withUser);
            const size_t from = userAt - 16000 / 2, to = std::min(out.size(), userAt + command.size() + 16000);
            EXPECT_EQ(heardOnTheMainScreen(std::vector<int16_t>(out.begin() + long(from), out.begin() + long(to))).words.toStdString(), c.toStdString());
        }
    }
}

// A speaker and a microphone on two clocks (or a sound server's loop that
// adjusts its rate) drift apart by tens of millionths: at full volume the
// echo slides a sample every second or two, and the filter, chasing it,
// took 10 to 13 dB off the echo on the live loop in place of 25 to 35.
// The echo's drift is found and the reference read that much later; a
// command said over a reading after a minute of it is heard. With the
// speaker turned down (half volume, 18 dB under) the bands do not judge,
// and the drift is told by where the filter's strongest tap goes.
TEST(EchoCanceller, AnEchoThatDriftsAgainstItsReferenceIsFollowed) {
    static SynthesizedSpeaker speaker;
    const auto& reading = spokenReading();
    const Spoken s = welcomeAndReadings(true, 15);
    const auto& ref = s.ref;
    const auto& starts = s.starts;
    const int latencyMs = 70;
    const double ppm = 60.0;  // the live loop: 20 to 60
    const auto drifting = heardAfter(ref, [&](size_t i) { return latencyMs + 10.0 + ppm * 1e-3 * double(i) / 16000.0; });
    const auto command = speaker.say(QStringLiteral("what time is it"), 4, 40);
    const size_t userAt = starts.back() + 16000 / 2;
    const double drifted = ppm * 1e-3 * double(userAt - starts[2]) / 16000.0;  // ms, from the third reading to the command
    for (const auto& [follow, volume] : {std::pair{true, 1.0}, std::pair{true, 0.125}, std::pair{false, 1.0}}) {
        SCOPED_TRACE(testing::Message() << (follow ? "followed" : "not followed") << ", speaker at " << volume);
        std::vector<int16_t> withUser = drifting;
        for (auto& v : withUser) v = int16_t(std::lround(v * volume));
        mixInto(withUser, command, userAt, voicedRms(reading) * std::pow(10.0, -10.0 / 20.0) / voicedRms(command));
        EchoTuning tuning;
        tuning.followDrift = follow;
        EchoCanceller aec(tuning);
        aec.setPlaybackLatency(latencyMs);
        // Where the reference is held back at the third reading, and when
        // the command is said.
        int heldThen = 0, heldAtCommand = 0;
        const auto mic = runTimed(aec, ref, withUser, [&](size_t at) {
            if (at < starts[2] + 160) heldThen = aec.pathCorrectionMs();
            if (at < userAt + 160) heldAtCommand = aec.pathCorrectionMs();
        });
        EXPECT_EQ(aec.echoHeard(), 1);
        if (follow) {
            // Followed to within a ms (whole ms are told; it is followed between samples).
            EXPECT_NEAR(heldAtCommand - heldThen, drifted, 1.5);
            const size_t from = userAt - 16000 / 2, to = std::min(mic.size(), userAt + command.size() + 16000);
            EXPECT_EQ(heardOnTheMainScreen(std::vector<int16_t>(mic.begin() + long(from), mic.begin() + long(to))).words.toStdString(),
                      "what time is it");
        } else {
            EXPECT_EQ(heldAtCommand, heldThen) << "without it the reference stays where the path finder put it";
        }
    }
}

// The loop drifts from the first word on, and the assistant falls quiet
// now and then for longer (the user answered, a list loading). Over a
// pause of 20 s the echo drifts on by more than a lag off the line may be;
// taken for a jump, that threw away the lags heard before it, and with
// twenty needed the drift was told a minute into the run, by when the first
// commands had gone under an echo the filter kept losing. The lags before
// the pause carry the line across it, and ten tell the drift.
TEST(EchoCanceller, AnEchoThatDriftsOnOverAPauseInTheAssistantsVoiceIsFollowedSoon) {
    static SynthesizedSpeaker speaker;
    const auto& reading = spokenReading();
    // The welcome and a reading, 20 s of quiet, two readings more.
    const Spoken s = welcomeAndReadings(true, 3, 2, 21);
    const int latencyMs = 70;
    const double ppm = 60.0;
    const auto drifting = heardAfter(s.ref, [&](size_t i) { return latencyMs + 10.0 + ppm * 1e-3 * double(i) / 16000.0; });
    const auto command = speaker.say(QStringLiteral("what time is it"), 4, 40);
    const size_t userAt = s.starts.back() + 16000;  // the second reading after the pause
    for (const double volume : {1.0, 0.125}) {
        SCOPED_TRACE(testing::Message() << "speaker at " << volume);
        std::vector<int16_t> withUser = drifting;
        for (auto& v : withUser) v = int16_t(std::lround(v * volume));
        mixInto(withUser, command, userAt, voicedRms(reading) * std::pow(10.0, -10.0 / 20.0) / voicedRms(command));
        EchoCanceller aec;
        aec.setPlaybackLatency(latencyMs);
        double toldAtCommand = 0;
        const auto mic = runTimed(aec, s.ref, withUser, [&](size_t at) {
            if (at < userAt + 160) toldAtCommand = aec.driftMillionths();
        });
        EXPECT_EQ(aec.echoHeard(), 1);
        EXPECT_NEAR(toldAtCommand, ppm, 10.0) << "the drift told by the command, 10 s after the pause";
        const size_t from = userAt - 16000 / 2, to = std::min(mic.size(), userAt + command.size() + 16000);
        EXPECT_EQ(heardOnTheMainScreen(std::vector<int16_t>(mic.begin() + long(from), mic.begin() + long(to))).words.toStdString(),
                  "what time is it");
    }
}

// A sound server's loop that re-buffers moves the echo by a few ms at once,
// within a reading (on the live loop at full volume, 6 to 10 ms). Until the
// bands found where it went they read the reference where it no longer
// came, took the echo for the user, turned the speaker down for a second
// and let 28 to 46 frames of the reading through, which the recogniser
// heard as "suck it" or "repeat that" (asked about, at 0.45 to 0.50; live,
// "damn you"). Once the bands find it elsewhere (within about 100 ms) they
// start over there, and a run they took for the user that began as it
// moved is taken back: the speaker comes back up, and what went through
// is heard as a filler at most.
TEST(EchoCanceller, AnEchoThatMovesAtOnceWithinAReadingIsNotTakenForTheUser) {
    const Spoken s = welcomeAndReadings(true, 3);
    const int latencyMs = 70;
    const struct {
        double jumpMs, atSeconds;  // how far the echo moves, and when into the second reading
    } moves[] = {{6.0, 1.5}, {-6.0, 0.8}, {10.0, 2.2}, {3.0, 2.2}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << "moved " << m.jumpMs << " ms, " << m.atSeconds << " s in");
        const size_t jumpAt = s.starts[2] + size_t(m.atSeconds * 16000);
        const auto mic = heardAfter(s.ref, [&](size_t i) { return latencyMs + 10.0 + (i >= jumpAt ? m.jumpMs : 0.0); });
        EchoCanceller aec;
        aec.setPlaybackLatency(latencyMs);
        size_t lastDown = 0;
        const auto out = runTimed(aec, s.ref, mic, [&](size_t at) {
            if (aec.speakerGain() < 1.0) lastDown = at;
        });
        int passed = 0;
        for (size_t f = jumpAt; f + 320 <= s.ref.size(); f += 160) passed += rmsDbfs(out.data() + f + 160, 160) > -55.0;
        EXPECT_LE(passed, 12) << "frames of the reading let through after the echo moved";
        EXPECT_LT(lastDown, jumpAt + 16 * 200) << "the speaker still turned down " << (double(lastDown) - double(jumpAt)) / 16.0 << " ms after the move";
        // A filler ("uh") tells the assistant nothing was said.
        const Heard heard = heardOnTheMainScreen(std::vector<int16_t>(out.begin() + long(s.starts[2]), out.end()));
        EXPECT_TRUE(heard.confidence < 0.35 || heard.grammar == QLatin1String("garbage"))
            << "heard \"" << heard.words.toStdString() << "\" at " << heard.confidence << " (" << heard.grammar.toStdString() << ")";
    }
}

// The suppression itself, on a microphone that holds only the user (a
// headset: the reference is loud, but nothing of it comes back). With
// nothing judged it hands the frames on exactly, one frame late; judged, the
// reference explains next to nothing of the user's bands, and only what two
// unrelated voices share by chance over 30 ms is taken (at most 6 dB of any
// voiced frame). The canceller has it judge only under a loud echo.
TEST(BandDoubleTalk, TheSuppressionLeavesAVoiceTheReferenceDoesNotExplain) {
    static SynthesizedSpeaker speaker;
    const auto reading = speaker.say(QStringLiteral("I am Tavrel, your personal assistant. I read you the news, play your music and find places."), 1, 50);
    const auto user = speaker.say(QStringLiteral("what is the number one app"), 4, 40);
    std::vector<int16_t> mic(reading.size(), 0);
    mixInto(mic, user, 16000 / 2, 0.3);
    for (const bool judged : {true, false}) {
        SCOPED_TRACE(judged ? "judged" : "kept only");
        BandDoubleTalk bands;
        std::vector<int16_t> out(mic.size(), 0);
        for (size_t f = 0; f + 160 <= mic.size(); f += 160) {
            if (judged)
                bands.add(mic.data() + f, reading.data() + f, 16 * 60);
            else
                bands.keep(mic.data() + f, reading.data() + f);
            bands.suppress(mic.data() + f, out.data() + f, std::pow(10.0, -40.0 / 20.0));
        }
        // Frame by frame, the user's voiced frames: level and waveform.
        double worstLevel = 0, error = 0, signal = 0;
        for (size_t f = 160; f + 160 <= mic.size(); f += 160) {
            if (rmsDbfs(mic.data() + f - 160, 160) < -45.0) continue;
            worstLevel = std::max(worstLevel, std::abs(rmsDbfs(out.data() + f, 160) - rmsDbfs(mic.data() + f - 160, 160)));
            for (size_t i = 0; i < 160; ++i) {
                const double d = double(out[f + i]) - mic[f + i - 160];
                error += d * d;
                signal += double(mic[f + i - 160]) * mic[f + i - 160];
            }
        }
        ASSERT_GT(signal, 0.0);
        const double snr = 10.0 * std::log10(signal / std::max(error, 1e-9));
        if (judged) {
            EXPECT_LT(worstLevel, 6.5) << "dB, the frame the most changed";
            EXPECT_GT(snr, 14.0) << "dB, the user's voice against what the suppression changed in it";
        } else {
            EXPECT_LT(worstLevel, 0.05);
            EXPECT_GT(snr, 60.0);
        }
    }
}

// Through the whole canceller, the user's voice with no echo under it (said
// in the quiet after a loud reading) comes out exactly as it does with
// speexdsp's suppression alone: the bands' suppression works only where
// they judge, under the echo.
TEST(EchoCanceller, TheUsersVoiceWithNoEchoUnderItIsNotTouchedByTheBandsSuppression) {
    LoudRoom r = loudRoom(60, QStringLiteral("what time is it"));
    // The command again, half a second after the reading's echo has ended.
    const size_t saidAt = r.secondAt + r.secondLength + 16 * 80 + 16000 / 2;
    r.ref.resize(saidAt + r.user.size() + 16000, 0);
    r.mic.resize(r.ref.size(), 0);
    mixInto(r.mic, r.user, saidAt, r.userGain);
    EchoTuning plain, banded;
    plain.bandSuppressDb = 0.0;
    banded.bandSuppressDb = 40.0;
    EchoCanceller a(plain), b(banded);
    a.setPlaybackLatency(0);
    b.setPlaybackLatency(0);
    const auto outA = run(a, r.ref, r.mic), outB = run(b, r.ref, r.mic);
    size_t changed = 0, voiced = 0;
    for (size_t f = saidAt; f + 160 <= saidAt + r.user.size(); f += 160) {
        voiced += rmsDbfs(outA.data() + f, 160) > -45.0;
        for (size_t i = f; i < f + 160; ++i) changed += outA[i] != outB[i];
    }
    EXPECT_GT(voiced, 20u) << "the command came through";
    EXPECT_EQ(changed, 0u);
    // Under the echo, the two differ (the bands' suppression is at work).
    size_t differs = 0;
    for (size_t i = r.userAt; i < r.userAt + r.user.size(); ++i) differs += outA[i] != outB[i];
    EXPECT_GT(differs, r.user.size() / 2);
}

namespace {
// The assistant's first words at half volume on a sound server's loop (-18
// dB; the microphone otherwise digital silence): the welcome (two
// sentences), then readings of "introduce yourself"'s answer (two sentences
// each) with the user's request between them. The loop's delay is not known
// at the start and drifts (it adjusts its rate).
struct HalfVolumeStart {
    std::vector<int16_t> ref, mic;
    std::vector<size_t> starts, ends;  // each sentence's
};

HalfVolumeStart halfVolumeStart(int delayMs, double driftMsPerSecond, int readings) {
    static SynthesizedSpeaker speaker;
    static const std::vector<std::vector<int16_t>> welcome = {speaker.say(QStringLiteral("Good morning!"), 1, 50),
                                                              speaker.say(QStringLiteral("I'm all charged up and ready."), 1, 50)};
    static const std::vector<std::vector<int16_t>> reading = {speaker.say(QStringLiteral("Hey I'm Tavrel, your personal assistant!"), 1, 50),
                                                              speaker.say(QStringLiteral("Talk to me, and I'll talk back."), 1, 50)};
    HalfVolumeStart s;
    auto sentences = [&](const std::vector<std::vector<int16_t>>& said) {
        for (size_t i = 0; i < said.size(); ++i) {
            if (i) s.ref.resize(s.ref.size() + 16 * 250, 0);
            s.starts.push_back(s.ref.size());
            s.ref.insert(s.ref.end(), said[i].begin(), said[i].end());
            s.ends.push_back(s.ref.size());
        }
    };
    sentences(welcome);
    for (int i = 0; i < readings; ++i) {
        s.ref.resize(s.ref.size() + 16000 * 2, 0);
        sentences(reading);
    }
    s.ref.resize(s.ref.size() + 16000, 0);
    s.mic.assign(s.ref.size(), 0);
    for (size_t i = 0; i < s.ref.size(); ++i) {
        s.mic[i] = int16_t(std::lround(0.125 * sampleAt(s.ref, double(i) - 16.0 * (delayMs + driftMsPerSecond * double(i) / 16000.0))));
    }
    return s;
}
}  // namespace

// Until the path finder has found where the echo comes (its first estimate
// needs three seconds of the assistant's voice: the welcome and the first
// reading's first words), the double-talk test judges a frame against the
// loudest reference over the filter's whole tail. The echo's level learned
// against that same loudest reference lay 8 to 12 dB under the echo of a
// steady word (on the live loop as here), so a sentence's first words stood
// above the echo expected; where the filter's residue did too (the loop's
// drift), they went through as the user (here the first reading's first
// sentence; on the live loop the welcome's second was heard as "what day is
// it"). Learned at
// every lag the tail covers, the echo expected is the echo there is; a
// command said at the same moment, louder than the echo as on the live rig,
// still goes through.
TEST(EchoCanceller, TheAssistantsFirstSentencesAtHalfVolumeAreNotTakenForTheUserBeforeTheEchoIsFound) {
    static SynthesizedSpeaker speaker;
    const auto command = speaker.say(QStringLiteral("what time is it"), 4, 40);
    const double userGain = 0.3;  // above the echo, as the live rig's user
    const struct {
        const char* room;
        int delayMs;
        double driftMs;  // a second
    } rooms[] = {
        {"60 ms, drifting 1 ms a second", 60, 1.0},
        {"100 ms, drifting 1 ms a second", 100, 1.0},
        {"140 ms (the reference moved once found), drifting 1 ms a second", 140, 1.0},
        {"30 ms, drifting 3 ms a second", 30, 3.0},
        {"60 ms, drifting 3 ms a second", 60, 3.0},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.room);
        const HalfVolumeStart s = halfVolumeStart(r.delayMs, r.driftMs, 2);
        const size_t frame = 160;
        {
            EchoCanceller aec;
            aec.setPlaybackLatency(0);
            const auto out = run(aec, s.ref, s.mic);
            EXPECT_EQ(aec.echoHeard(), 1);
            // Every sentence's echo, from its first word to its end and
            // the echo after it: what the gate leaves is the background
            // (digital silence); a burst let through starts the recogniser's
            // speech. Before, 76 to 114 frames of the first reading's first
            // sentence, its echo judged against a level 11 dB too low.
            for (size_t k = 0; k < s.starts.size(); ++k) {
                int passed = 0;
                for (size_t f = s.starts[k]; f + frame <= s.ends[k] + 16 * 300; f += frame) passed += rmsDbfs(out.data() + f + frame, frame) > -55.0;
                EXPECT_LE(passed, 3) << "frames of sentence " << k << "'s echo let through";
            }
        }
        // A command said as the first reading starts, or half a second
        // into it (the echo not found yet), at the live rig's level: its
        // voiced frames go through (85 % or more of them before, 80 % or
        // more now).
        for (const size_t userAt : {s.starts[2], s.starts[2] + 16000 / 2}) {
            SCOPED_TRACE(userAt == s.starts[2] ? "said with its first word" : "said half a second in");
            std::vector<int16_t> withUser = s.mic;
            mixInto(withUser, command, userAt, userGain);
            EchoCanceller aec;
            aec.setPlaybackLatency(0);
            const auto out = run(aec, s.ref, withUser);
            int userFrames = 0, userPassed = 0;
            for (size_t f = userAt; f + frame <= userAt + command.size(); f += frame) {
                if (rmsDbfs(command.data() + (f - userAt), frame) + 20.0 * std::log10(userGain) <= -45.0) continue;
                ++userFrames;
                userPassed += rmsDbfs(out.data() + f + frame, frame) > rmsDbfs(withUser.data() + f, frame) - 10.0;
            }
            EXPECT_GE(userPassed * 100, userFrames * 75) << userPassed << " of the command's " << userFrames << " voiced frames let through";
        }
    }
}

namespace {
// A laptop's speaker turned up on a sound server's loop (the echo at 0 dB):
// the welcome and a reading at one delay, then a second reading after a
// pause in which the loop moved its delay by `jumpMs`, drifting
// `driftMsPerSecond` through it.
struct MovedLoop {
    std::vector<int16_t> ref, mic;
    size_t movedAt = 0, movedLength = 0;  // the second reading's
};

MovedLoop movedLoop(int delayMs, int jumpMs, double driftMsPerSecond) {
    const Spoken s = welcomeAndReadings(false);
    MovedLoop m;
    m.ref = s.ref;
    m.movedAt = s.starts[2];
    m.movedLength = s.ends[2] - s.starts[2];
    m.mic = heardAfter(m.ref, [&](size_t i) {
        const double moved = i < m.movedAt - 8000 ? 0.0 : jumpMs + driftMsPerSecond * double(i - std::min(i, m.movedAt)) / 16000.0;
        return delayMs + moved;
    });
    return m;
}

// The echo the filter took off the loud frames (the echo above -35 dBFS)
// from `fromMs` to `toMs` into the second reading, dB: the median over them.
double echoTakenOff(const MovedLoop& m, const std::vector<int16_t>& out, int fromMs, int toMs) {
    const size_t frame = 160;
    std::vector<double> taken;
    for (size_t f = m.movedAt + size_t(16 * fromMs); f + 2 * frame <= std::min(m.mic.size(), m.movedAt + size_t(16 * toMs)); f += frame)
        if (rmsDbfs(m.mic.data() + f, frame) >= -35.0) taken.push_back(rmsDbfs(m.mic.data() + f, frame) - rmsDbfs(out.data() + f + frame, frame));  // handed on a frame late
    if (taken.empty()) return 0;
    std::nth_element(taken.begin(), taken.begin() + long(taken.size() / 2), taken.end());
    return taken[taken.size() / 2];
}
}  // namespace

// Between two readings a sound server's loop moves its delay by 5 to 15 ms
// (now and then by 60 to 70 ms, beyond what the bands look at), and hardly drifts
// within one. The adaptive filter models the echo to the sample, so on the
// live loop at full volume it took 0 to 5 dB off a moved reading's first
// 1.5 s (where commands are said), against 20 to 35 dB where the delay had
// held. With the lag followed, the bands find the echo to the sample, the
// reference is moved back under what the filter learned, and the filter
// kept from before the pause takes over. Where nothing moved, and on a
// microphone with no echo, nothing changes.
TEST(EchoCanceller, AFilterKeepsWhatItLearnedWhereALoudLoopMovesItsDelayBetweenReadings) {
    const struct {
        const char* room;
        int delayMs, jumpMs;
        double driftMs;     // a second
        double firstGainDb; // at least this much more taken off the moved reading's first 1.5 s
        double wholeGainDb; // ... and off the whole reading
    } rooms[] = {
        // Before: 2.9 and 15.4 dB; now 26.9 and 32.4.
        {"60 ms, 10 ms later in the pause", 60, 10, 0.0, 15.0, 10.0},
        // Before: 0.7 and 10.7 dB; now 23.3 and 28.2.
        {"200 ms, 15 ms later", 200, 15, 0.0, 15.0, 10.0},
        // The path finder moves the reference after 1.5 s or so; then the
        // kept filter takes over. Before: 7.2 dB over the reading; now 25.3.
        {"60 ms, 70 ms later (the reference moved by the path finder)", 60, 70, 0.0, -1.0, 10.0},
        // Followed a few samples at a time, but a filter cannot keep up
        // with a drift this fast either way (1.1 and 2.7 dB over the reading).
        {"200 ms, 8 ms earlier, drifting 1 ms a second", 200, -8, 1.0, -1.0, -1.0},
        // Nothing moved: the same to the sample.
        {"60 ms, still", 60, 0, 0.0, 0.0, 0.0},
    };
    EchoTuning filterAlone;
    filterAlone.suppressResidual = false;
    filterAlone.gateDepthDb = 0;  // the gate judges but takes nothing away
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.room);
        const MovedLoop m = movedLoop(r.delayMs, r.jumpMs, r.driftMs);
        double first[2], whole[2];
        std::vector<int16_t> outs[2];
        for (const bool follow : {false, true}) {
            EchoTuning t = filterAlone;
            t.followLag = follow;
            EchoCanceller aec(t);
            aec.setPlaybackLatency(0);
            outs[follow] = run(aec, m.ref, m.mic);
            first[follow] = echoTakenOff(m, outs[follow], 0, 1500);
            whole[follow] = echoTakenOff(m, outs[follow], 0, int(m.movedLength / 16));
        }
        std::fprintf(stderr, "  %s: first 1.5 s %.1f dB -> %.1f dB, the reading %.1f -> %.1f dB\n", r.room, first[0], first[1], whole[0], whole[1]);
        EXPECT_GE(first[1], first[0] + r.firstGainDb);
        EXPECT_GE(whole[1], whole[0] + r.wholeGainDb);
        if (r.jumpMs == 0 && r.driftMs == 0) {
            EXPECT_TRUE(outs[0] == outs[1]) << "a still loop's echo cancelled otherwise";
        }
    }
}

// A microphone that hears only the user while the assistant speaks (no
// echo): with the lag followed it comes out exactly as without.
TEST(EchoCanceller, FollowingTheEchosLagLeavesAMicrophoneWithNoEchoAsItWas) {
    static SynthesizedSpeaker speaker;
    const MovedLoop m = movedLoop(60, 10, 0.0);
    std::vector<int16_t> mic(m.ref.size(), 0);
    const auto user = speaker.say(QStringLiteral("what time is it"), 4, 40);
    for (const size_t at : {m.movedAt - 16000 * 4, m.movedAt + 16000 / 2}) mixInto(mic, user, at, 0.5);
    std::vector<int16_t> outs[2];
    for (const bool follow : {false, true}) {
        EchoTuning t;
        t.followLag = follow;
        EchoCanceller aec(t);
        aec.setPlaybackLatency(0);
        outs[follow] = run(aec, m.ref, mic);
    }
    EXPECT_GT(rmsDbfs(outs[0]), -40.0) << "the user's words went through";
    EXPECT_TRUE(outs[0] == outs[1]);
}

// A loud room in which the speaker plays at what the canceller asks of it,
// as the program's speaker does: each 10 ms it turns to the canceller's
// speaker gain (ramped over the block) before handing the block over as the
// reference, and the microphone hears what it played, as loud and 60 ms
// later (the second reading 20 ms later still), with the user's command
// 10 dB under the echo. `userGain` 0: nobody talks; `echoGain` 0: a headset.
namespace {
struct ClosedLoop {
    std::vector<int16_t> out;
    size_t from = 0, to = 0;        // the second reading, from half a second before to a second after
    double lowestGain = 1.0;        // the quietest the speaker was asked to play
    size_t downFrom = 0, downTo = 0;  // where it was first turned down and back up
    QString heard() const { return heardOnTheMainScreen(std::vector<int16_t>(out.begin() + long(from), out.begin() + long(to))).words; }
};

ClosedLoop closedLoop(const LoudRoom& r, const EchoTuning& tuning, double echoGain, bool userTalks) {
    EchoCanceller aec(tuning);
    aec.setPlaybackLatency(0);
    std::vector<int16_t> played(r.ref.size(), 0), mic(r.ref.size(), 0);
    ClosedLoop c;
    c.out.assign(r.ref.size(), 0);
    double gain = 1.0;
    const size_t first = 16 * 60, second = 16 * 80;
    for (size_t f = 0; f + 160 <= r.ref.size(); f += 160) {
        const double target = aec.speakerGain();
        c.lowestGain = std::min(c.lowestGain, target);
        if (target < 1.0 && !c.downFrom) c.downFrom = f;
        if (target == 1.0 && c.downFrom && !c.downTo) c.downTo = f;
        for (size_t i = 0; i < 160; ++i) {
            const double g = gain + (target - gain) * double(i + 1) / 160.0;
            played[f + i] = int16_t(std::lround(r.ref[f + i] * g));
        }
        gain = target;
        aec.playback(played.data() + f, 160, EchoCanceller::kRate);
        for (size_t i = f; i < f + 160; ++i) {
            const size_t d = i < r.secondAt ? first : second;
            mic[i] = int16_t(i >= d ? std::lround(echoGain * played[i - d]) : 0);
        }
        if (userTalks) {
            for (size_t i = f; i < f + 160; ++i)
                if (i >= r.userAt && i < r.userAt + r.user.size())
                    mic[i] = int16_t(std::clamp(std::lround(mic[i] + r.userGain * r.user[i - r.userAt]), -32768L, 32767L));
        }
        std::copy_n(mic.data() + f, 160, c.out.data() + f);
        aec.process(c.out.data() + f, 160);
    }
    c.from = r.secondAt - 16000 / 2;
    c.to = std::min(c.out.size(), r.secondAt + r.secondLength + 16000);
    return c;
}
}  // namespace

// Under a speaker turned up, a command said over a reading is heard with
// its words where the speaker is turned down once the user is heard: the
// echo under the rest of the command is then 20 dB quieter, and the bands'
// suppression cleans its first words. Played at full level throughout,
// most commands are lost to what is left of the echo under the words. The
// reading alone, and the user over a microphone that does not hear the
// speaker (or hears it quietly), never turn it down.
TEST(EchoCanceller, TheSpeakerIsTurnedDownWhileTheUserTalksOverALoudEchoAndTheCommandIsHeard) {
    const QStringList& commands = liveCommands();
    EchoTuning off;
    off.duckDb = 0;
    int right = 0, rightWithout = 0;
    QStringList lost;
    for (const int saidAtMs : {600, 1300}) {
        for (const QString& command : commands) {
            const LoudRoom r = loudRoom(60, command, 20, saidAtMs);
            const ClosedLoop c = closedLoop(r, EchoTuning(), 1.0, true);
            const QString heard = c.heard();
            if (heard == command)
                ++right;
            else
                lost << QStringLiteral("\"%1\" at %2 ms heard as \"%3\"").arg(command).arg(saidAtMs).arg(heard);
            // Turned down within a fifth of a second of the command's start,
            // and back up within a second and a half of its end.
            EXPECT_LT(c.lowestGain, 0.2) << qPrintable(command);
            EXPECT_GE(c.downFrom, r.userAt) << qPrintable(command);
            EXPECT_LT(c.downFrom, r.userAt + 16 * 200) << qPrintable(command);
            EXPECT_GT(c.downTo, r.userAt + r.user.size()) << qPrintable(command);
            EXPECT_LT(c.downTo, r.userAt + r.user.size() + 16 * 1500) << qPrintable(command);
            rightWithout += closedLoop(r, off, 1.0, true).heard() == command;
        }
    }
    // Turned down, 16 of the 20 heard with their words (those lost by
    // their first word, said before the quieter reading reaches the
    // microphone); left at full level, 5 (without the bands' suppression
    // too, 4).
    EXPECT_GE(right, 14) << qPrintable(lost.join(QStringLiteral("; ")));
    EXPECT_LE(rightWithout, 8) << "the speaker left at full level";
    const LoudRoom r = loudRoom(60, commands.first());
    EXPECT_EQ(closedLoop(r, EchoTuning(), 1.0, false).lowestGain, 1.0) << "the reading alone";
    EXPECT_EQ(closedLoop(r, EchoTuning(), 0.0, true).lowestGain, 1.0) << "a headset";
    EXPECT_EQ(closedLoop(r, EchoTuning(), 0.03, true).lowestGain, 1.0) << "a speaker turned down (-30 dB)";
}
