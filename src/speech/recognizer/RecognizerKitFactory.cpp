/*
 * Holds the process-wide choice of recogniser kit behind a mutex and builds kits from it.
 */
#include <mutex>

#include "speech/recognizer/RecognizerKit.h"

namespace tavrel {

std::shared_ptr<RecognizerKit> makePocketSphinxKit();

namespace {
std::mutex lock;
RecognizerKitFactory installed;
}  // namespace

void setRecognizerKitFactory(RecognizerKitFactory factory) {
    std::lock_guard<std::mutex> g(lock);
    installed = std::move(factory);
}

std::shared_ptr<RecognizerKit> makeRecognizerKit() {
    RecognizerKitFactory f;
    {
        // Copied so that the factory runs unlocked and may itself install another.
        std::lock_guard<std::mutex> g(lock);
        f = installed;
    }
    return f ? f() : makePocketSphinxKit();
}

}  // namespace tavrel
