#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct cmd_ln_s;
struct fe_s;

namespace tavrel {

// Finds speech in the microphone's audio with PocketSphinx's front end
// alone: its noise tracking and voice-activity decision, without a search
// behind them. It says, 10 ms frame by frame, whether the audio is inside
// speech; speech starts after a few frames above the noise and ends after
// the end silence. The noise estimate carries on from utterance to
// utterance (it keeps residual echo from being taken for speech).
class SpeechDetector {
public:
    struct Options {
        double threshold = 3.0;   // speech to noise, in the front end's units
        int startFrames = 10;     // frames above it that start speech
        int prespeechFrames = 20; // frames before the start kept as speech
        int endSilenceMs = 800;   // silence that ends speech
    };
    // The acoustic model's feature parameters (bands, filters) are read, so
    // that the detector sees the audio as the decoder does.
    explicit SpeechDetector(const Options& options);
    ~SpeechDetector();
    SpeechDetector(const SpeechDetector&) = delete;
    SpeechDetector& operator=(const SpeechDetector&) = delete;

    bool ok() const { return fe_ != nullptr; }
    // A new utterance: no speech yet; the noise estimate is kept.
    void startUtterance();
    // Feeds audio (any length); true when the last whole frame fed was
    // inside speech.
    bool feed(const int16_t* samples, size_t count);
    bool inSpeech() const { return inSpeech_; }
    void endUtterance();
    // Forgets the noise estimate too (a detector that has heard nothing).
    void reset();

private:
    cmd_ln_s* config_ = nullptr;
    fe_s* fe_ = nullptr;
    float** cep_ = nullptr;  // the front end writes its features here; unused
    bool inSpeech_ = false;
};

}  // namespace tavrel
