#pragma once
#include "brain/core/BrainSeams.h"

namespace tavrel {

struct BrainServices;

// The sentence generator as the coordinator uses it.
class SentenceGeneratorAdapter : public SentenceGeneratorInterface {
public:
    QString getCandidateSentenceByType(int type, const QString& toDo, const QString& what, int sentenceType) override;
    QString getAnswer(const QString& question) override;
    QString getAnswerWithIdentifier(const QString& question, const QString& identifier) override;
    // Takes the engine behind an EmotionEngineAdapter; any other gives none.
    void setEmotionEngine(EmotionEngineInterface* engine) override;
};

// Wires the personality and language into the coordinator's services: the
// emotion engine (its drift redraws the chart), the battery sensor, the
// sentence generator, and the generator's and location sensor's ways back to
// the coordinator (emotion changes, user actions, the login state).
void installPersonalityServices(BrainServices& services);

}  // namespace tavrel
