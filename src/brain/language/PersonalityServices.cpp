/*
 * Plugs the emotion engine, the environmental sensor and the sentence generator into the
 * coordinator's services and points their callbacks back at TavrelBrain and UserActionsTracker.
 * SentenceGeneratorAdapter forwards its instance calls to the static SentenceGenerator and keeps
 * no state of its own. installPersonalityServices stores factories for the engine and the sensor,
 * so those are created when a factory is called, not during the wiring.
 */
#include "brain/language/PersonalityServices.h"

#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/language/LanguageServices.h"
#include "brain/language/SentenceGenerator.h"
#include "brain/personality/BrainAdapters.h"
#include "brain/personality/TavrelLocationSensor.h"

namespace tavrel {

QString SentenceGeneratorAdapter::getCandidateSentenceByType(int type, const QString& toDo, const QString& what,
                                                             int sentenceType) {
    return SentenceGenerator::getCandidateSentenceByType(type, toDo, what, sentenceType);
}

QString SentenceGeneratorAdapter::getAnswer(const QString& question) { return SentenceGenerator::getAnswer(question); }

QString SentenceGeneratorAdapter::getAnswerWithIdentifier(const QString& question, const QString& identifier) {
    return SentenceGenerator::getAnswer(question, identifier);
}

void SentenceGeneratorAdapter::setEmotionEngine(EmotionEngineInterface* engine) {
    // The generator works on the concrete engine, which is reached through this adapter type; for
    // a null or different engine it is passed null.
    auto* adapter = dynamic_cast<EmotionEngineAdapter*>(engine);
    SentenceGenerator::setEmotionEngine(adapter ? adapter->engine() : nullptr);
}

void installPersonalityServices(BrainServices& services) {
    services.makeEmotionEngine = [] {
        auto engine = std::make_unique<EmotionEngine>();
        // The handler is set before the engine moves into its adapter. It looks the chart up on
        // each state change, so a chart that appears later is still redrawn and a missing one is
        // skipped.
        engine->setStateChangedHandler([] {
            if (EmotionChartInterface* chart = TavrelBrain::getStateChart()) chart->setNeedsDisplay();
        });
        return std::unique_ptr<EmotionEngineInterface>(std::make_unique<EmotionEngineAdapter>(std::move(engine)));
    };
    services.makeEnvironmentalSensor = [] {
        return std::unique_ptr<EnvironmentalSensorInterface>(std::make_unique<EnvironmentalSensorAdapter>());
    };
    services.sentenceGenerator = std::make_shared<SentenceGeneratorAdapter>();

    LanguageServices& language = LanguageServices::instance();
    // This hook and traceAction live in the shared LanguageServices, so LanguageServices::reset
    // removes them until this function runs again.
    language.increaseEmotion = [](int parameter, int percentage) {
        TavrelBrain::increaseEmotionParameter(parameter, percentage);
    };
    language.traceAction = [](int type, int action, const QString& itemId, const QString& parentId) {
        UserActionsTracker::traceActionByType(type, action, itemId, parentId);
    };
    TavrelLocationSensor::Setup location;
    location.isUserLoggedIn = [] { return TavrelBrain::isUserLoggedIn(); };
    TavrelLocationSensor::setUp(std::move(location));
}

}  // namespace tavrel
