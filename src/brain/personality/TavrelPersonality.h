#pragma once
#include <QVariantMap>

#include "brain/personality/EmotionWheel.h"

namespace tavrel {

// The assistant's two wheels: the personality it returns to (state 0) and the
// current mood (state 4). Both start from the same temperament.
class TavrelPersonality {
public:
    TavrelPersonality();

    EmotionWheel& personality() { return personality_; }
    const EmotionWheel& personality() const { return personality_; }
    void setPersonality(const EmotionWheel& wheel) { personality_ = wheel; }
    EmotionWheel& currentEmotionState() { return currentEmotionState_; }
    const EmotionWheel& currentEmotionState() const { return currentEmotionState_; }
    void setCurrentEmotionState(const EmotionWheel& wheel) { currentEmotionState_ = wheel; }

    void setPersonalityEmotionValues(const QVariantMap& values);
    void setCurrentMoodEmotionValues(const QVariantMap& values);

    // The default temperament: happiness 0.8, surprise 0.75, sadness 0.25, anger 0.2.
    static void applyDefaultTemperament(EmotionWheel& wheel);

private:
    EmotionWheel personality_;
    EmotionWheel currentEmotionState_;
};

}  // namespace tavrel
