#include "speech/synthesizer/SynthesizerKit.h"

namespace tavrel {

// Filled in by the eSpeak NG kit.
std::shared_ptr<SynthesizerKit> makeEspeakKit() { return nullptr; }

}  // namespace tavrel
