/*
 * Keeps one process-wide factory for synthesiser kits and builds kits through it, or an eSpeak kit
 * when none is set.
 */
#include <mutex>

#include "speech/synthesizer/SynthesizerKit.h"

namespace tavrel {

std::shared_ptr<SynthesizerKit> makeEspeakKit();

namespace {
std::mutex lock;
SynthesizerKitFactory installed;
}  // namespace

void setSynthesizerKitFactory(SynthesizerKitFactory factory) {
    std::lock_guard<std::mutex> g(lock);
    installed = std::move(factory);
}

std::shared_ptr<SynthesizerKit> makeSynthesizerKit() {
    SynthesizerKitFactory f;
    {
        std::lock_guard<std::mutex> g(lock);
        // Copied so that the factory runs unlocked and may itself call setSynthesizerKitFactory().
        f = installed;
    }
    return f ? f() : makeEspeakKit();
}

}  // namespace tavrel
