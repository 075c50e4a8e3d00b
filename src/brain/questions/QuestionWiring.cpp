/*
 * Fills three hooks of the coordinator with calls to the static question functions, which keep
 * their own state, so the lambdas capture nothing.
 */
#include "brain/questions/QuestionWiring.h"

#include "brain/core/TavrelBrain.h"
#include "brain/questions/TavrelBrainQuestions.h"

namespace tavrel {

void installQuestionServices(BrainServices& services) {
    services.askQuestion = [] { TavrelBrainQuestions::askQuestion(); };
    services.getUserFeedback = [] { TavrelBrainQuestions::getUserFeedback(); };
    services.finalizeQuestions = [] { TavrelBrainQuestions::finalizeClass(); };
}

}  // namespace tavrel
