#pragma once

namespace tavrel {

// What a state machine answers to a stimulus. A plain int: any value the
// coordinator does not know is treated like StimulusResponseFinished.
enum StimulusResponse : int {
    StimulusResponseFinished = 0,       // handled, dialogue over: clean up, back to machine 0, mode 1
    StimulusResponseKeepActive = 1,     // mid-dialogue: this machine gets the next stimulus first
    StimulusResponseNotHandled = 2,     // offer it to the next machine
    StimulusResponseAborted = 3,        // same as finished
    StimulusResponseDispatchAgain = 4,  // ask the same machine again with the same stimulus
};

}  // namespace tavrel
