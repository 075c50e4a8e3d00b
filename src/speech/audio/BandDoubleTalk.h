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
// it does a plain correlation), as a sound server's delay drifts; and,
// where the echo comes back farther off than that (a sound server's loop
// re-buffered between two readings), where a wider look finds it.
class BandDoubleTalk {
public:
    static constexpr int kFrame = 160;  // 10 ms at 16 kHz
    static constexpr int kFft = 512;    // two frames, Hann-windowed, zero-padded
    static constexpr int kSearch = 480; // samples either side of the lag told (30 ms)
    static constexpr int kWide = 1920;  // ... that a wider look covers every 100 ms (120 ms)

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
    // Residual echo suppression band by band, for frames the bands judge:
    // `filtered` is the adaptive filter's output for the frame last handed
    // to add() or keep(); `out` gets it one frame late (as speexdsp's
    // suppression hands it on), each band's amplitude scaled by the share
    // of the filter's output there that the reference, read where the echo
    // comes, does not explain (a Wiener gain: echo alone leaves almost
    // nothing), but not below `floor`. Bands the user fills are left nearly
    // as they were. Called every frame, whether or not its output is used,
    // so that the output runs on where it is taken up.
    void suppress(const int16_t* filtered, int16_t* out, double floor);
    // How many frames the spectra have gathered since the phrase started
    // (after a pause, or a new lag): the first few judge little.
    int gathered() const { return gathered_; }
    // Where the echo was last found, samples after the reference.
    int lag() const { return lag_; }
    // Whether the last frame found the echo more than half a millisecond
    // from where it was the frame before (it moved at once; the spectra
    // start over).
    bool jumped() const { return jumped_; }
    void reset();

private:
    void push(const int16_t* mic, const int16_t* ref);
    static constexpr int kBins = kFft / 2 + 1;
    std::deque<float> ref_;          // the reference's last samples, the oldest first
    std::deque<float> mic_;          // the microphone's last samples
    void centreOn(int lag);
    void startPhrase();  // the spectra start over
    std::vector<std::complex<double>> correlate(size_t window, int fftSize, long refFrom, std::vector<std::complex<double>>& phase, double smoothing) const;
    void lookWide(double searchPeak);  // the search's own peak, 0..1
    std::vector<std::complex<double>> phase_;  // smoothed cross-spectrum, magnitudes taken out, around the lag told
    int told_ = -1;                  // the lag the search is centred on
    int pathLag_ = -1;               // the lag last told by the caller
    // The wider look: its own smoothed cross-spectrum, frames until the
    // next, and where it last found the echo clearly outside the search
    // (-1: not).
    std::vector<std::complex<double>> widePhase_;
    int wideIn_ = 0;
    int wideFound_ = -1;
    int lag_ = -1;
    int quietFrames_ = 0;            // reference frames in a row that were a pause
    int settling_ = 0;               // frames of a new phrase still left unjudged
    std::vector<double> sdd_ = std::vector<double>(kBins, 0.0), sxx_ = std::vector<double>(kBins, 0.0);
    std::vector<std::complex<double>> sdx_ = std::vector<std::complex<double>>(kBins);
    // The suppression: whether this frame's spectra were gathered (the
    // reference read where the echo comes) and the reference's spectrum,
    // the filter's output and its spectra, its last frame, and what the
    // overlap-add still owes the next frame.
    bool judged_ = false;
    bool jumped_ = false;
    int gathered_ = 0;
    std::vector<std::complex<double>> refSpectrum_ = std::vector<std::complex<double>>(kFft);
    std::vector<double> see_ = std::vector<double>(kBins, 0.0);
    std::vector<std::complex<double>> sex_ = std::vector<std::complex<double>>(kBins);
    std::vector<float> filtered_ = std::vector<float>(kFrame, 0.0f);
    std::vector<double> overlap_ = std::vector<double>(kFrame, 0.0);
};

}  // namespace tavrel
