#include "speech/audio/EchoPath.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {
constexpr size_t kEarliest = size_t(EchoPath::kEarliestMs) / 10;
constexpr size_t kLatest = size_t(EchoPath::kLatestMs) / 10;
constexpr size_t kWindow = size_t(EchoPath::kWindowMs) / 10;
constexpr size_t kEvery = size_t(EchoPath::kEveryMs) / 10;
constexpr size_t kHistory = kWindow + kEarliest + kLatest;
// A 10 ms reference frame this loud (about -50 dBFS) is speech.
constexpr float kLoud = 100.0f;
constexpr double kFloor = 3.0;  // about -80 dBFS
}  // namespace

void EchoPath::add(const int16_t* mic, const int16_t* ref, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        micSum_ += double(mic[i]) * mic[i];
        refSum_ += double(ref[i]) * ref[i];
        if (++partial_ < kFrame) continue;
        mic_.push_back(float(std::sqrt(micSum_ / kFrame)));
        ref_.push_back(float(std::sqrt(refSum_ / kFrame)));
        micSum_ = refSum_ = 0;
        partial_ = 0;
        ++sinceLast_;
    }
    if (mic_.size() > 2 * kHistory) {
        mic_.erase(mic_.begin(), mic_.end() - long(kHistory));
        ref_.erase(ref_.begin(), ref_.end() - long(kHistory));
    }
}

bool EchoPath::estimate(Estimate* out) {
    if (sinceLast_ < kEvery || mic_.size() < kHistory) return false;
    sinceLast_ = 0;
    const size_t n = mic_.size();
    // Only while the assistant has spoken for a good part of what the
    // window can reach (speech has its pauses) is there anything to find.
    size_t loud = 0;
    for (size_t i = n - kHistory; i < n; ++i) loud += ref_[i] > kLoud;
    if (loud * 4 < kHistory) return false;
    const size_t first = n - kEarliest - kWindow;  // the microphone window: [first, first + kWindow)
    double micMean = 0;
    for (size_t i = first; i < first + kWindow; ++i) micMean += mic_[i];
    micMean /= double(kWindow);
    double micVar = 0;
    for (size_t i = first; i < first + kWindow; ++i) micVar += (mic_[i] - micMean) * (mic_[i] - micMean);
    Estimate best;
    best.correlation = -1;
    {
        std::vector<float> level(mic_.begin() + long(first), mic_.begin() + long(first + kWindow));
        auto at = [&](size_t q) {
            std::nth_element(level.begin(), level.begin() + long(q), level.end());
            return double(level[q]);
        };
        const double median = at(kWindow / 2), low = at(kWindow / 10);
        // Digital silence (a virtual or muted microphone) counts as a faint floor.
        best.spreadDb = 20.0 * std::log10(std::max(median, kFloor) / std::max(low, kFloor));
    }
    for (long lag = -long(kEarliest); lag <= long(kLatest); ++lag) {
        const float* r = ref_.data() + long(first) - lag;
        double mean = 0;
        for (size_t i = 0; i < kWindow; ++i) mean += r[i];
        mean /= double(kWindow);
        double cov = 0, var = 0;
        for (size_t i = 0; i < kWindow; ++i) {
            cov += (mic_[first + i] - micMean) * (r[i] - mean);
            var += (r[i] - mean) * (r[i] - mean);
        }
        // A microphone that does not move at all (digital silence) follows nothing.
        const double corr = micVar > 1e-6 && var > 1e-6 ? cov / std::sqrt(micVar * var) : 0.0;
        if (corr > best.correlation) {
            best.correlation = corr;
            best.lagSamples = int(lag) * kFrame;
        }
    }
    auto loudShare = [&](long lag) {
        size_t loudFrames = 0;
        for (size_t i = 0; i < kWindow; ++i) loudFrames += ref_[size_t(long(first + i) - lag)] > kLoud;
        return double(loudFrames) / double(kWindow);
    };
    best.referenceShare = std::min(loudShare(0), loudShare(best.lagSamples / kFrame));
    *out = best;
    return true;
}

void EchoPath::shift(int samples) {
    // Held back more: each microphone frame now has the reference of the
    // one `frames` before it (the newest are read again). Brought forward:
    // what is skipped over is never read, and counts as quiet.
    const long frames = std::lround(double(samples) / kFrame);
    const size_t k = std::min(ref_.size(), size_t(std::labs(frames)));
    if (frames > 0) {
        ref_.erase(ref_.end() - long(k), ref_.end());
        ref_.insert(ref_.begin(), k, 0.0f);
    } else if (frames < 0) {
        ref_.erase(ref_.begin(), ref_.begin() + long(k));
        ref_.insert(ref_.end(), k, 0.0f);
    }
}

void EchoPath::clear() {
    mic_.clear();
    ref_.clear();
    micSum_ = refSum_ = 0;
    partial_ = 0;
    sinceLast_ = 0;
}

}  // namespace tavrel
