#include "speech/audio/EchoCanceller.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <samplerate.h>

namespace tavrel {

namespace {
constexpr size_t kMaxReference = EchoCanceller::kRate * 4;
}

EchoCanceller::EchoCanceller() {
    echo_ = speex_echo_state_init(kFrame, kTail);
    int rate = kRate;
    speex_echo_ctl(echo_, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    pre_ = speex_preprocess_state_init(kFrame, kRate);
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_ECHO_STATE, echo_);
    int off = 0;
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_DENOISE, &off);
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_AGC, &off);
}

EchoCanceller::~EchoCanceller() {
    if (src_) src_delete(src_);
    speex_preprocess_state_destroy(pre_);
    speex_echo_state_destroy(echo_);
}

EchoCanceller& EchoCanceller::shared() {
    static EchoCanceller instance;
    return instance;
}

void EchoCanceller::playback(const int16_t* samples, size_t count, int sampleRate) {
    if (!count || sampleRate <= 0) return;
    std::lock_guard<std::mutex> g(lock_);
    std::vector<int16_t> converted;
    if (sampleRate == kRate) {
        converted.assign(samples, samples + count);
    } else {
        // A streaming band-limited converter: the reference must match what
        // the speaker really plays, or the filter cannot cancel it.
        if (!src_ || srcRate_ != sampleRate) {
            if (src_) src_delete(src_);
            int err = 0;
            src_ = src_new(SRC_SINC_FASTEST, 1, &err);
            srcRate_ = sampleRate;
        }
        std::vector<float> in(count), out(count * kRate / size_t(sampleRate) + 64);
        src_short_to_float_array(samples, in.data(), int(count));
        SRC_DATA d{};
        d.data_in = in.data();
        d.input_frames = long(count);
        d.data_out = out.data();
        d.output_frames = long(out.size());
        d.src_ratio = double(kRate) / sampleRate;
        if (src_ && src_process(src_, &d) == 0) {
            converted.resize(size_t(d.output_frames_gen));
            src_float_to_short_array(out.data(), converted.data(), int(converted.size()));
        }
    }
    reference_.insert(reference_.end(), converted.begin(), converted.end());
    while (reference_.size() > kMaxReference) reference_.pop_front();
}

void EchoCanceller::process(int16_t* samples, size_t count) {
    std::lock_guard<std::mutex> g(lock_);
    micPending_.insert(micPending_.end(), samples, samples + count);
    std::vector<int16_t> ref(kFrame), out(kFrame);
    size_t done = 0;
    while (micPending_.size() - done >= size_t(kFrame)) {
        const bool haveRef = !reference_.empty();
        for (int i = 0; i < kFrame; ++i) {
            if (!reference_.empty()) {
                ref[size_t(i)] = reference_.front();
                reference_.pop_front();
            } else {
                ref[size_t(i)] = 0;
            }
        }
        quietFrames_ = haveRef ? 0 : quietFrames_ + 1;
        if (quietFrames_ < kRate / kFrame * 2) {
            speex_echo_cancellation(echo_, micPending_.data() + done, ref.data(), out.data());
            if (suppressResidual_) speex_preprocess_run(pre_, out.data());
        } else {
            std::copy_n(micPending_.data() + done, kFrame, out.data());
        }
        outPending_.insert(outPending_.end(), out.begin(), out.end());
        done += kFrame;
    }
    micPending_.erase(micPending_.begin(), micPending_.begin() + long(done));
    // Hand back as many cleaned samples as came in; the first call after a
    // start is short by less than one frame, filled with silence.
    for (size_t i = 0; i < count; ++i) {
        if (i < outPending_.size()) {
            samples[i] = outPending_[i];
        } else {
            samples[i] = 0;
        }
    }
    outPending_.erase(outPending_.begin(), outPending_.begin() + long(std::min(count, outPending_.size())));
}

void EchoCanceller::reset() {
    std::lock_guard<std::mutex> g(lock_);
    speex_echo_state_reset(echo_);
    reference_.clear();
    micPending_.clear();
    outPending_.clear();
    if (src_) src_reset(src_);
    quietFrames_ = 1 << 20;
}

size_t EchoCanceller::pendingReference() const {
    std::lock_guard<std::mutex> g(lock_);
    return reference_.size();
}

}  // namespace tavrel
