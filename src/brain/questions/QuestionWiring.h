#pragma once

namespace tavrel {

struct BrainServices;

// Lets the coordinator open the typed question and feedback prompts and
// release the last question when it is finalized.
void installQuestionServices(BrainServices& services);

}  // namespace tavrel
