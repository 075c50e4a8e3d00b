/*
 * Holds two separate wheels that start with equal values and are told apart by their state number.
 * Loading stored values into one leaves the other untouched.
 */
#include "brain/personality/TavrelPersonality.h"

namespace tavrel {

void TavrelPersonality::applyDefaultTemperament(EmotionWheel& wheel) {
    wheel.setHappinessParameters(0.8f, 0.8f, 0.8f, 0.8f);
    wheel.setSurpriseParameters(0.75f, 0.75f, 0.75f, 0.75f);
    wheel.setSadnessParameters(0.25f, 0.25f, 0.25f, 0.25f);
    wheel.setAngryParameters(0.2f, 0.2f, 0.2f, 0.2f);
}

TavrelPersonality::TavrelPersonality() {
    applyDefaultTemperament(personality_);
    applyDefaultTemperament(currentEmotionState_);
    personality_.setEmotionState(EmotionStatePersonality);
    currentEmotionState_.setEmotionState(EmotionStateCurrentMood);
}

// The state is set again because personality() hands out a mutable wheel, whose state a caller may
// have changed.
void TavrelPersonality::setPersonalityEmotionValues(const QVariantMap& values) {
    personality_.setEmotionState(EmotionStatePersonality);
    personality_.setEmotionValuesFromDictionary(values);
}

void TavrelPersonality::setCurrentMoodEmotionValues(const QVariantMap& values) {
    currentEmotionState_.setEmotionState(EmotionStateCurrentMood);
    currentEmotionState_.setEmotionValuesFromDictionary(values);
}

}  // namespace tavrel
