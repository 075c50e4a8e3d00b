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
#include "speech/synthesizer/testing/FreshSpeech.h"

namespace tavrel {

// eSpeak NG speech resampled to the microphone's 16 kHz.
class SynthesizedSpeaker {
public:
    // voice: an index of TTSEngine::AvailableVoices; speed: the kit's speed.
    // Each phrase is rendered fresh (FreshSpeech.h): the same phrase gives
    // the same samples whatever was said before it.
    std::vector<int16_t> say(const QString& text, int voice = 4, int speed = 40) {
        return resample(freshspeech::kit(text, voice, speed), ttskit::kSampleRate, AudioInputSource::kSampleRate);
    }
};

}  // namespace tavrel
