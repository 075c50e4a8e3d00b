#pragma once
#include <QString>
#include <memory>

#include "brain/core/StimulusResponse.h"

namespace tavrel {

class Stimulus;
class OptionsViewInterface;

// The abstract state machine the coordinator offers stimuli to.
class BaseStateMachine {
public:
    BaseStateMachine();
    virtual ~BaseStateMachine() = default;

    // Default: a cancel command (sub type 9) hides the option panel and
    // finishes; everything else is not handled.
    virtual int respondToStimulus(const Stimulus& stimulus);
    virtual void cleanUpAndReturnToSteadyState() {}

    int getCurrentState() const { return currentState_; }
    void setCurrentState(int state) { currentState_ = state; }
    QString getName() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    std::shared_ptr<OptionsViewInterface> getOptionView() const { return optionView_; }
    void setOptionView(std::shared_ptr<OptionsViewInterface> view) { optionView_ = std::move(view); }

protected:
    int currentState_ = 0;
    QString name_;
    std::shared_ptr<OptionsViewInterface> optionView_;
};

}  // namespace tavrel
