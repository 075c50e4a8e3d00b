// The personality and language wired into the coordinator.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "brain/core/TavrelBrain.h"
#include "brain/language/KnowledgeBase.h"
#include "brain/language/LanguageServices.h"
#include "brain/language/PersonalityServices.h"
#include "brain/language/SentenceGenerator.h"
#include "brain/personality/BrainAdapters.h"
#include "brain/personality/TavrelLocationSensor.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
struct Wired {
    // Both folders are members, so they exist before the constructor's body runs and are removed
    // after the destructor's body, when the classes that use them have been finalized.
    test::TempFolders folders{true};
    QTemporaryDir power;
    // The old coordinator and language classes go first, so nothing from an earlier test is
    // reused. The power supply root points at an empty folder, which hides the battery of the
    // machine that runs the tests. The services must be in place before initialize() is called.
    Wired() {
        TavrelBrain::reset();
        KnowledgeBase::finalizeClass();
        SentenceGenerator::finalizeClass();
        TavrelEnvironmentalSensor::setPowerSupplyRoot(power.path());
        BrainServices services;
        installPersonalityServices(services);
        TavrelBrain::setServices(std::move(services));
        TavrelBrain::initialize();
    }
    // These classes keep static state that would leak into the next test. The generator holds a
    // plain pointer to the engine, so it is cleared once the coordinator has been reset.
    ~Wired() {
        TavrelBrain::reset();
        TavrelBrain::setServices({});
        LanguageServices::reset();
        TavrelLocationSensor::finalizeClass();
        KnowledgeBase::finalizeClass();
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(nullptr);
        TavrelEnvironmentalSensor::setPowerSupplyRoot({});
    }
    // Gives null when the coordinator's engine is missing or is not the adapter, so callers check
    // it before use.
    EmotionEngine* engine() {
        auto* adapter = dynamic_cast<EmotionEngineAdapter*>(TavrelBrain::getEmotionEngine());
        return adapter ? adapter->engine() : nullptr;
    }
};
}  // namespace

TEST(PersonalityServices, TheCoordinatorDrivesTheRealEngineAndGenerator) {
    Wired w;
    EmotionEngine* engine = w.engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(SentenceGenerator::emotionEngine(), engine);

    // A reference to the live mood, so the reads further down see the changes made through the
    // coordinator.
    EmotionWheel& mood = engine->tavrelPersonality().currentEmotionState();
    const float sadness = mood.value(EmotionSadness);
    TavrelBrain::increaseEmotionParameter(EmotionSadness, 50);
    // Only the direction is checked, since the size of the step is up to the engine.
    EXPECT_GT(mood.value(EmotionSadness), sadness);
    // A sentence's behaviour goes through the coordinator as well.
    const float anger = mood.value(EmotionAnger);
    SentenceGenerator::runBehaviors("EMO(15,+30)");
    EXPECT_GT(mood.value(EmotionAnger), anger);

    // Statements come from the shipped knowledge base (type 14 has no built-in one).
    const QString intro = TavrelBrain::getStatementForType(14, "introduce", "I", 3);
    EXPECT_FALSE(intro.isEmpty());
    EXPECT_TRUE(intro.contains("Tavrel"));
    EXPECT_FALSE(TavrelBrain::getSentenceGenerator()->getAnswerWithIdentifier("time?", "what time is it").isEmpty());
    // No answer is a null text, which callers can tell from an answer that is empty.
    EXPECT_TRUE(TavrelBrain::getSentenceGenerator()->getAnswer("no such question at all").isNull());

    // Nobody is signed in: no place is asked for.
    EXPECT_FALSE(TavrelLocationSensor::getInstance()->getData().has_value());
    EXPECT_FALSE(TavrelLocationSensor::getInstance()->isCurrentlyUpdating());
}

TEST(PersonalityServices, StatesSurviveInTheDatabasePerUser) {
    Wired w;
    EmotionEngine* engine = w.engine();
    ASSERT_NE(engine, nullptr);
    engine->tavrelPersonality().currentEmotionState().setValue(EmotionHope, 0.31f);
    // Saved through the coordinator but read back by a separate engine, so the value can only have
    // come from the database.
    TavrelBrain::getEmotionEngine()->saveCurrentEmotionStates("ann");

    EmotionEngine fresh;  // its own database manager over the same file
    fresh.loadSavedEmotionStates("ann");
    // Saved a moment ago: at most a sliver of drift.
    EXPECT_NEAR(fresh.tavrelPersonality().currentEmotionState().value(EmotionHope), 0.31f, 0.01f);
    // Nothing was saved for bob, so the current hope falls back to the personality's own value.
    // This also shows that the 0.31 just loaded for ann does not stay behind.
    fresh.loadSavedEmotionStates("bob");
    EXPECT_EQ(fresh.tavrelPersonality().currentEmotionState().value(EmotionHope),
              fresh.tavrelPersonality().personality().value(EmotionHope));
}

TEST(PersonalityServices, BatteryThroughTheCoordinatorsSensor) {
    Wired w;
    EnvironmentalSensorAdapter sensor;
    // The adapter is made here, yet it reads the root that Wired set. That folder is empty, and a
    // missing battery is reported as -1.
    EXPECT_EQ(sensor.getBatterLevel(), -1.0);
}
