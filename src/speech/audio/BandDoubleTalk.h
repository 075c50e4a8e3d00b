#pragma once
#include <complex>
#include <cstdint>
#include <deque>
#include <vector>

namespace tavrel {

// Tells the user's voice from the echo band by band. Where the microphone
// holds only echo it follows the reference, band by band, however loud the
// speaker and however poorly the adaptive filter has followed it: the two
// are coherent there. The user's voice is not in the reference, and speech
// being sparse in frequency, the bands the user's voice fills lose that
// coherence even when the user is well under the echo over the whole
// frame. Each 10 ms frame gives the share of the microphone's power, in the
// bands speech is heard in, that the reference does not explain (the
// magnitude-squared coherence per band, smoothed over a few frames), with
// the reference read where the echo comes: near the lag the path finder
// found, to the sample where their phases agree best (the cross-spectrum
// with its magnitudes taken out, which the pitch of a voice cannot fool as
// it does a plain correlation), as a sound server's delay drifts.
class BandDoubleTalk {
public:
    static constexpr int kFrame = 160;  // 10 ms at 16 kHz
    static constexpr int kFft = 512;    // two frames, Hann-windowed, zero-padded
    static constexpr int kSearch = 480; // samples either side of the lag told (30 ms)

    // The microphone's frame, the reference frame handed with it, and how
    // many samples after the reference its echo comes (roughly; < 0 not
    // known, and then nothing is judged). The share of the microphone's
    // power in speech's bands that the reference does not explain, 0..1;
    // -1 while it cannot be told.
    double add(const int16_t* mic, const int16_t* ref, int lagSamples);
    // Only keeps the frames, where nothing is to be judged (an echo well
    // under the user): none of the transforms. The next add() looks for
    // the lag afresh, around the one it is told, and lets its phrase settle.
    void keep(const int16_t* mic, const int16_t* ref);
    // Where the echo was last found, samples after the reference.
    int lag() const { return lag_; }
    void reset();

private:
    void push(const int16_t* mic, const int16_t* ref);
    static constexpr int kBins = kFft / 2 + 1;
    std::deque<float> ref_;          // the reference's last samples, the oldest first
    std::deque<float> mic_;          // the microphone's last samples
    std::vector<std::complex<double>> phase_;  // smoothed cross-spectrum, magnitudes taken out, around the lag told
    int told_ = -1;                  // the lag the search is centred on
    int lag_ = -1;
    int quietFrames_ = 0;            // reference frames in a row that were a pause
    int settling_ = 0;               // frames of a new phrase still left unjudged
    std::vector<double> sdd_ = std::vector<double>(kBins, 0.0), sxx_ = std::vector<double>(kBins, 0.0);
    std::vector<std::complex<double>> sdx_ = std::vector<std::complex<double>>(kBins);
};

}  // namespace tavrel
