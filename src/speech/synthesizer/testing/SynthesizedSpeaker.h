#pragma once
// eSpeak NG speech as the microphone would hear it, for tests, benchmarks
// and tuning runs.
#include <QString>
#include <cstdint>
#include <vector>

#include "speech/audio/AudioInputSource.h"
#include "speech/audio/AudioUtil.h"
#include "speech/synthesizer/EspeakKit.h"
#include "speech/synthesizer/TTSEngine.h"

namespace tavrel {

// eSpeak NG speech resampled to the microphone's 16 kHz.
class SynthesizedSpeaker {
public:
    SynthesizedSpeaker() {
        kit_.newSession();
        kit_.newReader();
    }
    // voice: an index of TTSEngine::AvailableVoices; speed: the kit's speed.
    std::vector<int16_t> say(const QString& text, int voice = 4, int speed = 40) {
        int handle = 0;
        kit_.newVoice(TTSEngine::AvailableVoices(voice), &handle);
        kit_.setVoice(handle);
        kit_.setSpeed(speed);
        return resample(kit_.renderText(text.toUtf8()), ttskit::kSampleRate, AudioInputSource::kSampleRate);
    }

private:
    EspeakKit kit_;
};

}  // namespace tavrel
