#include "speech/audio/BandDoubleTalk.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {
constexpr double kPi = 3.14159265358979323846;
// The spectra are smoothed over about 30 ms: short enough to see a word's
// onset, long enough for the coherence to mean something.
constexpr double kSmoothing = 0.7;
// The lag is followed over about 200 ms: a sound server's delay drifts by
// a few ms a second.
constexpr double kLagSmoothing = 0.9;
// Speech's bands: where both voices carry most of their power and a
// loudspeaker plays it back.
constexpr int kLowHz = 250;
constexpr double kSilentMicrophone = 1e-5;  // 50 dB under the reference
// A reference frame under this (about -50 dBFS) is a pause; five of them
// in a row start a new phrase, whose first frames after its echo's lag are
// left to settle.
constexpr double kQuietReference = 1e4;
constexpr int kPauseFrames = 5;
constexpr int kSettleFrames = 4;
// The echo found farther than this from where it was a frame before (half
// a millisecond; a drift moves it a sample at a time) has moved at once: a
// sound server's loop re-buffered. The spectra were gathered with the
// reference read where the echo no longer comes, and start over. Only where
// the search finds it clearly there (its peak 0.4 to 0.5 of the highest it
// can be on such a move): where no echo is found the search wanders (0.1 or
// less), and the spectra gathered are what the suppression works on.
constexpr int kJumpSamples = 8;
constexpr double kJumpPeak = 0.3;
constexpr int kHighHz = 4000;
constexpr size_t kWindow = 2 * BandDoubleTalk::kFrame;
// The lag is looked for over 64 ms.
constexpr size_t kSearchWindow = 1024;
constexpr int kSearchFft = 2048;
// The wider look, over 256 ms (an echo 120 ms off still overlaps half of
// it), every 100 ms (three long transforms a frame would cost a fifth of a
// core), smoothed over two looks. A peak beyond half the search counts
// where it stands twice as high as any within it, found twice in a row
// within a millisecond: the assistant's voice alone brings the echo's
// peak up to half or more of its height, the user's voice (not in the
// reference) none.
constexpr size_t kWideWindow = 4096;
constexpr int kWideFft = 8192;
constexpr int kWideEvery = 10;
constexpr double kWideSmoothing = 0.5;
constexpr double kWideClear = 2.0;
constexpr double kWideLowest = 0.1;
constexpr int kWideAgree = 16;
// Where the search itself finds the echo this clearly (half the highest a
// peak can be), no peak outside it could stand twice as high: the wider
// look is spared (most of the time, on the assistant's voice alone).
constexpr double kWideSpared = 0.5;
// Longest lag told (the filter's tail) and the wider look around it.
constexpr size_t kHistory = 16000 * 300 / 1000 + kWideWindow + BandDoubleTalk::kWide;

std::vector<double> make(size_t length) {
    std::vector<double> v(length);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * (double(i) + 0.5) / double(v.size()));
    return v;
}

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

const std::vector<double>& hann(size_t length) {
    static const std::vector<double> shortWindow = make(kWindow), longWindow = make(kSearchWindow), wideWindow = make(kWideWindow);
    return length == kWindow ? shortWindow : length == kSearchWindow ? longWindow : wideWindow;
}

// Each band a cross-correlation sums adds at most one (twice, mirrored): a
// peak of this is the reference explaining every band at that shift.
double bandsSummed(int fftSize) {
    return 2.0 * (kHighHz * fftSize / 16000 - kLowHz * fftSize / 16000 + 1);
}

// The suppression's analysis and synthesis window: the square root of the
// short Hann window, whose squares over two half-overlapping frames add up
// to one, so that with every gain at one the frames come back as they were.
const std::vector<double>& rootHann() {
    static const std::vector<double> w = [] {
        std::vector<double> v = make(kWindow);
        for (double& x : v) x = std::sqrt(x);
        return v;
    }();
    return w;
}
}  // namespace

void BandDoubleTalk::push(const int16_t* mic, const int16_t* ref) {
    for (int i = 0; i < kFrame; ++i) {
        mic_.push_back(mic[i]);
        ref_.push_back(ref[i]);
    }
    while (ref_.size() > kHistory) ref_.pop_front();
    while (mic_.size() > kWideWindow) mic_.pop_front();
}

void BandDoubleTalk::centreOn(int lag) {
    told_ = lag;
    gathered_ = 0;
    phase_.assign(size_t(kSearchFft), std::complex<double>());
    widePhase_.assign(size_t(kWideFft), std::complex<double>());
    wideIn_ = 0;
    wideFound_ = -1;
}

std::vector<std::complex<double>> BandDoubleTalk::correlate(size_t window, int fftSize, long refFrom, std::vector<std::complex<double>>& phase, double smoothing) const {
    std::vector<std::complex<double>> d(static_cast<size_t>(fftSize)), x(static_cast<size_t>(fftSize));
    const auto& w = hann(window);
    const size_t micFrom = mic_.size() - window;
    for (size_t i = 0; i < window; ++i) {
        d[i] = w[i] * mic_[micFrom + i];
        x[i] = w[i] * ref_[size_t(refFrom + long(i))];
    }
    fft(d);
    fft(x);
    const int low = kLowHz * fftSize / 16000, high = kHighHz * fftSize / 16000;
    std::vector<std::complex<double>> r(static_cast<size_t>(fftSize));
    for (int k = low; k <= high; ++k) {
        const std::complex<double> c = d[size_t(k)] * std::conj(x[size_t(k)]);
        const double m = std::abs(c);
        auto& p = phase[size_t(k)];
        p = smoothing * p + (1 - smoothing) * (m > 1e-9 ? c / m : std::complex<double>());
        // The inverse transform of a real signal's cross-spectrum.
        r[size_t(k)] = std::conj(p);
        r[size_t(fftSize - k)] = p;
    }
    fft(r);  // the forward transform of the conjugate: the inverse, mirrored
    return r;
}

void BandDoubleTalk::lookWide(double searchPeak) {
    if (++wideIn_ < kWideEvery) return;
    wideIn_ = 0;
    if (searchPeak >= kWideSpared) {
        // What the looks gathered is from before the echo was found here.
        widePhase_.assign(size_t(kWideFft), std::complex<double>());
        wideFound_ = -1;
        return;
    }
    const long from = long(ref_.size()) - long(kWideWindow) - told_;
    if (mic_.size() < kWideWindow || from < 0) return;
    const auto r = correlate(kWideWindow, kWideFft, from, widePhase_, kWideSmoothing);
    const double bands = bandsSummed(kWideFft);
    double inside = 0, outside = -1;
    int at = -1;
    for (int shift = std::max(-kWide, -told_); shift <= kWide; ++shift) {
        const double v = r[size_t((shift + kWideFft) % kWideFft)].real() / bands;
        if (std::abs(shift) <= kSearch / 2) {
            inside = std::max(inside, v);
        } else if (v > outside) {
            outside = v;
            at = told_ + shift;
        }
    }
    if (at < 0 || outside < kWideLowest || outside < kWideClear * inside) {
        wideFound_ = -1;
        return;
    }
    if (wideFound_ < 0 || std::abs(at - wideFound_) > kWideAgree) {
        wideFound_ = at;
        return;
    }
    // The echo has come back elsewhere: the search moves to it, as to a lag told.
    centreOn(at);
}

void BandDoubleTalk::keep(const int16_t* mic, const int16_t* ref) {
    push(mic, ref);
    judged_ = jumped_ = false;
    // What the spectra and the lag's phases gathered no longer follows the
    // frames: the next judged frame starts them over, as a new phrase does.
    told_ = lag_ = pathLag_ = -1;
    quietFrames_ = kPauseFrames;
}

double BandDoubleTalk::add(const int16_t* mic, const int16_t* ref, int lagSamples) {
    push(mic, ref);
    judged_ = false;
    jumped_ = false;
    // The lag is looked for over a longer window than the bands are judged
    // on, so that it still overlaps the echo where the lag told is off.
    const long maxLag = long(ref_.size()) - long(kSearchWindow) - kSearch;
    if (lagSamples < 0 || lagSamples > maxLag || mic_.size() < kSearchWindow) return -1;
    // Where told_ was moved by the wider look, it must still be read from what is kept.
    if (told_ > maxLag) centreOn(lagSamples);
    // Where in ref_ the sample heard with the microphone's `length` last
    // samples' first one was, at `lag`.
    auto start = [&](long lag, size_t length) { return long(ref_.size()) - long(length) - lag; };
    if (told_ < 0 || pathLag_ < 0 || std::abs(lagSamples - pathLag_) > kSearch / 2) {
        // Told of a new lag: the search starts over around it, unless it
        // is already there (the wider look found it first).
        pathLag_ = lagSamples;
        if (told_ < 0 || std::abs(lagSamples - told_) > kSearch / 2) centreOn(lagSamples);
    }
    {
        const auto r = correlate(kSearchWindow, kSearchFft, start(told_, kSearchWindow), phase_, kLagSmoothing);
        double best = -1;
        int bestShift = 0;
        for (int shift = -kSearch; shift <= kSearch; ++shift) {
            const double v = r[size_t((shift + kSearchFft) % kSearchFft)].real();
            if (v > best) {
                best = v;
                bestShift = shift;
            }
        }
        const int found = std::max(0, told_ + bestShift);
        // The reference read from elsewhere turns each band's phase: what
        // was gathered so far is turned with it, so that following the lag
        // sample by sample does not look like a change of the echo. Where
        // the echo moved at once, what was gathered since it moved was read
        // where it no longer came: the phrase starts over, as after a pause.
        const double peak = best / bandsSummed(kSearchFft);
        if (lag_ >= 0 && std::abs(found - lag_) > kJumpSamples && peak >= kJumpPeak) {
            jumped_ = true;
            startPhrase();
            settling_ = kSettleFrames;
        } else if (lag_ >= 0 && found != lag_) {
            const double shift = double(found - lag_);
            for (size_t b = 0; b < sdx_.size(); ++b) {
                const std::complex<double> turn = std::polar(1.0, 2.0 * kPi * double(b) * shift / double(kFft));
                sdx_[b] *= turn;
                sex_[b] *= turn;
            }
        }
        lag_ = found;
        lookWide(peak);
    }
    // A phrase starting after a pause: what the spectra gathered before it
    // says nothing of it, and until its echo has come and filled a few
    // frames the bands are not judged.
    double refPower = 0, micPower = 0;
    for (int i = 0; i < kFrame; ++i) {
        refPower += double(ref[i]) * ref[i];
        micPower += double(mic[i]) * mic[i];
    }
    if (refPower / kFrame < kQuietReference) {
        ++quietFrames_;
    } else {
        if (quietFrames_ >= kPauseFrames) {
            startPhrase();
            settling_ = lag_ / kFrame + kSettleFrames;
        }
        quietFrames_ = 0;
    }
    std::vector<std::complex<double>> d(kFft), x(kFft);
    const auto& w = hann(kWindow);
    const long from = start(lag_, kWindow);
    if (from < 0) return -1;
    for (size_t i = 0; i < kWindow; ++i) {
        d[i] = w[i] * mic_[mic_.size() - kWindow + i];
        x[i] = w[i] * ref_[size_t(from + long(i))];
    }
    fft(d);
    fft(x);
    judged_ = true;
    refSpectrum_ = x;
    ++gathered_;
    // Every band is followed (the suppression works on all of them); the
    // share is judged on speech's.
    for (size_t b = 1; b + 1 < size_t(kBins); ++b) {
        sdd_[b] = kSmoothing * sdd_[b] + (1 - kSmoothing) * std::norm(d[b]);
        sxx_[b] = kSmoothing * sxx_[b] + (1 - kSmoothing) * std::norm(x[b]);
        sdx_[b] = kSmoothing * sdx_[b] + (1 - kSmoothing) * d[b] * std::conj(x[b]);
    }
    const int low = kLowHz * kFft / 16000, high = kHighHz * kFft / 16000;
    double total = 0, unexplained = 0, referenceTotal = 0;
    for (int k = low; k <= high; ++k) {
        const size_t b = size_t(k);
        // What of the microphone the reference explains in this band.
        const double explained = sxx_[b] > 1e-9 ? std::min(sdd_[b], std::norm(sdx_[b]) / sxx_[b]) : 0.0;
        total += sdd_[b];
        referenceTotal += sxx_[b];
        unexplained += sdd_[b] - explained;
    }
    // A microphone all but silent under a loud reference (the echo not
    // there yet where the delay jumped) tells nothing either way.
    if (settling_ > 0) {
        --settling_;
        return -1;
    }
    // Only where the microphone holds something: in the silence after a
    // phrase the spectra still remember it.
    if (micPower / kFrame < kQuietReference) return -1;
    if (total <= 1e-6 || total < kSilentMicrophone * referenceTotal) return -1;
    return unexplained / total;
}

void BandDoubleTalk::suppress(const int16_t* filtered, int16_t* out, double floor) {
    // The window: the last frame's output of the filter and this one's, the
    // span the microphone's bands were judged on.
    std::vector<double> e(kWindow);
    for (int i = 0; i < kFrame; ++i) {
        e[size_t(i)] = filtered_[size_t(i)];
        e[size_t(kFrame + i)] = filtered[i];
        filtered_[size_t(i)] = filtered[i];
    }
    // What of the filter's output the reference still explains, band by
    // band, is what is left of the echo there; the rest is the user's, and
    // each band keeps that share. Judged on what the filter left, not on the
    // microphone: where the filter has taken most of the echo, the user's
    // bands are the user's even where the echo in the microphone is louder.
    std::vector<double> gain(kBins, 1.0);
    {
        std::vector<std::complex<double>> d(kFft);
        const auto& h = hann(kWindow);
        for (size_t i = 0; i < kWindow; ++i) d[i] = h[i] * e[i];
        fft(d);
        for (size_t b = 1; b + 1 < size_t(kBins); ++b) {
            if (!judged_) continue;
            see_[b] = kSmoothing * see_[b] + (1 - kSmoothing) * std::norm(d[b]);
            sex_[b] = kSmoothing * sex_[b] + (1 - kSmoothing) * d[b] * std::conj(refSpectrum_[b]);
            const double explained = sxx_[b] > 1e-9 && see_[b] > 1e-9 ? std::min(1.0, std::norm(sex_[b]) / (sxx_[b] * see_[b])) : 0.0;
            gain[b] = std::max(floor, 1.0 - explained);
        }
        gain[0] = gain[1];
        gain[size_t(kBins - 1)] = gain[size_t(kBins - 2)];
    }
    const auto& w = rootHann();
    std::vector<std::complex<double>> y(kFft);
    for (size_t i = 0; i < kWindow; ++i) y[i] = w[i] * e[i];
    fft(y);
    for (size_t b = 0; b < size_t(kBins); ++b) {
        y[b] *= gain[b];
        if (b > 0 && b < size_t(kFft) - b) y[size_t(kFft) - b] *= gain[b];
    }
    // The inverse: the forward transform of the conjugate (the output is
    // real, so its real part is all that is needed).
    for (auto& v : y) v = std::conj(v);
    fft(y);
    for (int i = 0; i < kFrame; ++i) {
        const double first = y[size_t(i)].real() / kFft * w[size_t(i)];
        const double second = y[size_t(kFrame + i)].real() / kFft * w[size_t(kFrame + i)];
        out[i] = int16_t(std::lround(std::clamp(overlap_[size_t(i)] + first, -32768.0, 32767.0)));
        overlap_[size_t(i)] = second;
    }
}

void BandDoubleTalk::startPhrase() {
    std::fill(sdd_.begin(), sdd_.end(), 0.0);
    std::fill(sxx_.begin(), sxx_.end(), 0.0);
    std::fill(sdx_.begin(), sdx_.end(), std::complex<double>());
    std::fill(see_.begin(), see_.end(), 0.0);
    std::fill(sex_.begin(), sex_.end(), std::complex<double>());
    gathered_ = 0;
}

void BandDoubleTalk::reset() {
    ref_.clear();
    mic_.clear();
    phase_.clear();
    widePhase_.clear();
    told_ = lag_ = pathLag_ = -1;
    wideIn_ = 0;
    wideFound_ = -1;
    quietFrames_ = settling_ = 0;
    startPhrase();
    judged_ = jumped_ = false;
    std::fill(filtered_.begin(), filtered_.end(), 0.0f);
    std::fill(overlap_.begin(), overlap_.end(), 0.0);
}

}  // namespace tavrel
