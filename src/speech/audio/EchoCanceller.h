#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;
struct SRC_STATE_tag;

namespace tavrel {

// Removes the assistant's own voice from the microphone signal so that the
// user can interrupt it: what the speaker plays is the reference, resampled
// to the microphone's 16 kHz. Runs on the audio threads; internally locked.
class EchoCanceller {
public:
    static constexpr int kRate = 16000;
    static constexpr int kFrame = 160;      // 10 ms
    static constexpr int kTail = 16000 / 8;  // 125 ms of echo path

    EchoCanceller();
    ~EchoCanceller();
    static EchoCanceller& shared();

    // The speaker's samples at their own rate, as they are played.
    void playback(const int16_t* samples, size_t count, int sampleRate);
    // Cleans microphone samples in place (16 kHz); without recent playback
    // they pass untouched.
    void process(int16_t* samples, size_t count);
    void reset();
    // Residual echo suppression after the linear filter: off by default, as
    // it also eats the user's words when both talk at once.
    void setSuppressResidual(bool on) { suppressResidual_ = on; }
    size_t pendingReference() const;

private:
    mutable std::mutex lock_;
    SpeexEchoState_* echo_ = nullptr;
    SpeexPreprocessState_* pre_ = nullptr;
    std::deque<int16_t> reference_;
    std::vector<int16_t> micPending_;
    std::vector<int16_t> outPending_;
    ::SRC_STATE_tag* src_ = nullptr;
    int srcRate_ = 0;
    int quietFrames_ = 1 << 20;
    bool suppressResidual_ = false;
};

}  // namespace tavrel
