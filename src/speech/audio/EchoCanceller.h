#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

namespace tavrel {

// Removes the assistant's own voice from the microphone signal so that the
// user can interrupt it: what the speaker plays is the reference, resampled
// to the microphone's 16 kHz. Runs on the audio threads; internally locked.
class EchoCanceller {
public:
    static constexpr int kRate = 16000;
    static constexpr int kFrame = 160;      // 10 ms
    static constexpr int kTail = 16000 / 4;  // 250 ms of echo path

    EchoCanceller();
    ~EchoCanceller();
    static EchoCanceller& shared();

    // The speaker's samples at their own rate, as they are played.
    void playback(const int16_t* samples, size_t count, int sampleRate);
    // Cleans microphone samples in place (16 kHz); without recent playback
    // they pass untouched.
    void process(int16_t* samples, size_t count);
    void reset();
    size_t pendingReference() const;

private:
    mutable std::mutex lock_;
    SpeexEchoState_* echo_ = nullptr;
    SpeexPreprocessState_* pre_ = nullptr;
    std::deque<int16_t> reference_;
    std::vector<int16_t> micPending_;
    std::vector<int16_t> outPending_;
    double resamplePos_ = 0;
    int16_t lastRef_ = 0;
    int quietFrames_ = 1 << 20;
};

}  // namespace tavrel
