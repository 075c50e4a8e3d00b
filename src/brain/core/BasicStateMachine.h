#pragma once
#include <QString>

#include "brain/core/BaseStateMachine.h"

namespace tavrel {

class VoiceCommand;

// The first of the coordinator's machines: system commands, item selection
// and view actions with their yes/no confirmation. Everything it executes is
// echoed aloud.
class BasicStateMachine : public BaseStateMachine {
public:
    // currentState values.
    static constexpr int kIdle = 0;
    static constexpr int kWaitingForConfirmation = 1;
    static constexpr int kConfirmed = 3;

    BasicStateMachine();

    int respondToStimulus(const Stimulus& stimulus) override;
    void cleanUpAndReturnToSteadyState() override;

    QString getActionToPerform() const { return actionToPerform_; }

    // The current attempt at a spoken logout, shared by every machine.
    static int getTries();
    static void setTries(int tries);

private:
    int respondToSystemCommand(const VoiceCommand& command);
    int respondToHelp();
    int respondToBattery();
    int respondToLogout(const VoiceCommand& command);
    int respondToItemSelection(const VoiceCommand& command);
    int respondToViewAction(const VoiceCommand& command);

    QString actionToPerform_;
};

}  // namespace tavrel
