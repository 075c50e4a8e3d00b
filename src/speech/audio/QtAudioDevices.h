#pragma once
#include <memory>

#include "speech/audio/AudioInputSource.h"
#include "speech/audio/AudioOutputSink.h"

namespace tavrel {

// The sound devices through Qt Multimedia: the default microphone at 16 kHz
// mono 16-bit, and the default output for synthesised speech.
std::unique_ptr<AudioInputSource> makeQtMicrophone();
std::shared_ptr<AudioOutputSink> makeQtSpeaker();

}  // namespace tavrel
