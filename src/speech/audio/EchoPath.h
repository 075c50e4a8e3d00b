#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrel {

// Where, and whether, the speaker comes back in the microphone. On a sound
// server the time from handing samples to the speaker to hearing them in
// the microphone is not known (device and server buffers, a room, a
// loopback that resamples), and with a headset nothing comes back at all.
// This tells whether the microphone hears the speaker at all, and finds
// the lag at which the loudness of the microphone, 10 ms by
// 10 ms, best follows that of the reference as the canceller holds it: the
// loudness survives what a sound server does to the waveform.
class EchoPath {
public:
    static constexpr int kRate = 16000;  // what add() takes
    static constexpr int kFrame = 160;   // 10 ms
    static constexpr int kEarliestMs = 150;  // the echo may come this much before the reference ...
    static constexpr int kLatestMs = 1000;   // ... or this much after it
    static constexpr int kWindowMs = 2000;   // microphone compared at a time
    static constexpr int kEveryMs = 500;     // how often it looks

    struct Estimate {
        int lagSamples = 0;      // 16 kHz: how much later than the reference the echo comes
        double correlation = 0;  // of the two loudness curves at that lag, -1..1
        // How far the microphone's typical loudness (its median) stands above
        // its quietest (10th percentile) while the assistant speaks, dB: an
        // echo keeps the microphone up through the assistant's words
        // whatever its lag; without one it stays at the background save
        // when the user talks.
        double spreadDb = 0;
        // The share of the microphone's window the reference was loud in
        // (the least of it with no lag and at the lag found): an echo keeps
        // the microphone's median up only where it is more than half.
        double referenceShare = 0;
    };

    // A stretch of microphone samples and the reference samples handed to
    // the canceller with them (both 16 kHz, the same count).
    void add(const int16_t* mic, const int16_t* ref, size_t count);
    // An estimate every half second while the assistant speaks; false
    // otherwise.
    bool estimate(Estimate* out);
    // The reference is now read `samples` later (earlier where negative)
    // than before: the loudness kept of it is moved to match, so that the
    // estimates go on from the history rather than from a new window.
    void shift(int samples);
    void clear();

private:
    std::vector<float> mic_, ref_;  // loudness of each 10 ms, the oldest first
    double micSum_ = 0, refSum_ = 0;  // the 10 ms being summed
    int partial_ = 0;
    size_t sinceLast_ = 0;  // 10 ms frames added since the last estimate
};

}  // namespace tavrel
