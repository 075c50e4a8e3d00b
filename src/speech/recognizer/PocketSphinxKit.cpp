#include "speech/recognizer/RecognizerKit.h"

namespace tavrel {

// Filled in by the PocketSphinx kit.
std::shared_ptr<RecognizerKit> makePocketSphinxKit() { return nullptr; }

}  // namespace tavrel
