/*
 * Puts the emotion engine and the battery sensor behind the interfaces the coordinator uses,
 * passing calls on to the object each adapter owns.
 */
#pragma once
#include <memory>

#include "brain/core/BrainSeams.h"
#include "brain/personality/EmotionEngine.h"
#include "brain/personality/Sensors.h"

namespace tavrel {

// The emotion engine as the coordinator uses it.
class EmotionEngineAdapter : public EmotionEngineInterface {
public:
    // A null engine is replaced by a default one, so engine_ is set from the start and the methods
    // below use it without a check.
    explicit EmotionEngineAdapter(std::unique_ptr<EmotionEngine> engine = nullptr)
        : engine_(engine ? std::move(engine) : std::make_unique<EmotionEngine>()) {}
    void loadSavedEmotionStates(const QString& username) override { engine_->loadSavedEmotionStates(username); }
    void saveCurrentEmotionStates(const QString& username) override { engine_->saveCurrentEmotionStates(username); }
    void increaseEmotionParameter(int emotionParameter, int percentage) override {
        engine_->tavrelPersonality().currentEmotionState().increaseEmotionParameter(emotionParameter, percentage);
    }
    // Copies the values out in emotion order, so the caller's array does not follow later drift.
    EmotionValues currentEmotionValues() const override {
        EmotionValues values{};
        const EmotionWheel& wheel = engine_->tavrelPersonality().currentEmotionState();
        for (int i = 0; i < int(values.size()); ++i) values[i] = wheel.value(i);
        return values;
    }
    // Lent, not handed over: the pointer is valid for as long as this adapter.
    EmotionEngine* engine() const { return engine_.get(); }

private:
    std::unique_ptr<EmotionEngine> engine_;
};

// The battery sensor as the coordinator uses it.
class EnvironmentalSensorAdapter : public EnvironmentalSensorInterface {
public:
    double getBatterLevel() override { return double(sensor_.getBatterLevel()); }

private:
    TavrelEnvironmentalSensor sensor_;
};

}  // namespace tavrel
