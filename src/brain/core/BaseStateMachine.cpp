/*
 * Gives machines that do not override it a fallback answer: it narrows a stimulus to its voice
 * command and reacts to cancel alone, which finishes even without a panel and leaves the current
 * state unchanged.
 */
#include "brain/core/BaseStateMachine.h"

#include "brain/core/BrainSeams.h"
#include "brain/core/Stimulus.h"

namespace tavrel {

BaseStateMachine::BaseStateMachine() : name_(QStringLiteral("BASE SM")) {}

int BaseStateMachine::respondToStimulus(const Stimulus& stimulus) {
    auto acoustic = dynamic_cast<const AcousticStimulus*>(&stimulus);
    if (!acoustic) return StimulusResponseNotHandled;
    auto command = acoustic->voiceCommand();
    if (!command) return StimulusResponseNotHandled;
    if (command->getSubType() != VoiceCommandSubTypeCancel) return StimulusResponseNotHandled;
    if (optionView_) optionView_->hide();
    return StimulusResponseFinished;
}

}  // namespace tavrel
