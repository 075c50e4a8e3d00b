/*
 * Checks that calls made on a TavrelBrainPort come out at the far side of the brain: at a state
 * machine, at a sound listener or as entries in the fake world's journal. Those tests build a
 * FakeBrainWorld, start it and only then make the port, which gets no reference to the world; the
 * two meet through state they share behind TavrelBrain. The last two tests need no world and cover
 * the conversion of a recognition result and a speech agent given a null pointer.
 */
#include "brain/core/Stimulus.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/voice/SpeechKitAgents.h"
#include "brain/voice/VoiceWiring.h"

#include <gtest/gtest.h>

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

// Takes whatever the basic machine passes on and keeps the command.
class RecordingMachine : public BaseStateMachine {
public:
    explicit RecordingMachine(std::vector<QString>* seen) : seen(seen) {}
    int respondToStimulus(const Stimulus& stimulus) override {
        const auto* acoustic = dynamic_cast<const AcousticStimulus*>(&stimulus);
        if (!acoustic) return 2;
        const auto c = acoustic->voiceCommand();
        // The two-string arg() fills %1 and %2 in one pass, so a "%2" inside the command text
        // would not be replaced by the sentence. Each later arg() fills the lowest placeholder
        // left, which ties the order of the calls to the order of the fields.
        seen->push_back(QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(c->getCmd(), c->getCmdSentence())
                            .arg(c->getIndex())
                            .arg(c->getSubType())
                            .arg(c->getConfidence())
                            .arg(c->getSNR())
                            .arg(acoustic->getSubType()));
        return 0;
    }
    std::vector<QString>* seen;
};

}  // namespace

TEST(VoiceWiring, CommandsReachTheCoordinatorsMachinesAsAcousticStimuli) {
    FakeBrainWorld world;
    std::vector<QString> seen;
    world.phoneMachine = [&seen] { return std::make_unique<RecordingMachine>(&seen); };
    world.start();
    TavrelBrainPort port;
    port.respondToVoiceCommand("call", "make a call", 12, 0, 0.75f, 42.0f);  // the basic machine passes "call" on
    ASSERT_EQ(seen.size(), 1u);
    // The floats print in their shortest form, so 42.0f reads 42. The fourth field is the
    // command's subtype, the last one the stimulus's own.
    EXPECT_EQ(seen.front(), "call|make a call|12|0|0.75|42|0");
    EXPECT_TRUE(world.journal->contains("vic.switchToRecognitionMode(1)"));
}

TEST(VoiceWiring, HoldsSoundCodesAndSentencesGoThroughTheCoordinator) {
    FakeBrainWorld world;
    world.start();
    FakeSoundListener listener(world.journal);
    TavrelBrain::addSoundChangeListener(&listener);
    TavrelBrainPort port([] { return QStringList{"Ann"}; });
    port.notifySoundChangeListeners(5);
    EXPECT_TRUE(world.journal->contains("listener.hearingStatus(2)"));
    port.viewEnteredEditMode();
    // Holds are counted: entering edit mode takes the count to 1 and finishing takes it back to 0,
    // each with its own signal.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 1);
    EXPECT_TRUE(world.journal->contains("vic.respondToSignal(1)"));
    port.viewFinishedEditMode();
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);
    EXPECT_TRUE(world.journal->contains("vic.respondToSignal(5)"));
    port.candidateSentence(13, QString(), QString(), 3);
    EXPECT_FALSE(world.journal->starting("kb.statement(").isEmpty());
    EXPECT_EQ(port.contactsListNames(), QStringList{"Ann"});
    EXPECT_EQ(TavrelBrainPort().contactsListNames(), QStringList());
    // The listener lives on this stack but was registered through a static call, so it must be
    // taken out before the test returns. The checks above are EXPECTs, which run on to this line
    // after a failure.
    TavrelBrain::removeSoundChangeListener(&listener);
}

TEST(VoiceWiring, RecognitionResultsKeepTheirMeaning) {
    RecognitionResult r(QStringLiteral("go home"), {{"baseType", "system"}, {"type", "0"}, {"value", "home"}}, 0.8f,
                        30.0f);
    r.roName = QStringLiteral("system");
    const HeardResult h = AsrListeningAgent::toHeard(r);
    EXPECT_EQ(h.result, "go home");
    EXPECT_EQ(h.semantic("baseType"), "system");
    EXPECT_EQ(h.semantic("type"), "0");
    EXPECT_EQ(h.semantic("value"), "home");
    EXPECT_FLOAT_EQ(h.confidence, 0.8f);
    EXPECT_FLOAT_EQ(h.singnalToNoiseRatio, 30.0f);
    EXPECT_EQ(h.roName, "system");
}

TEST(VoiceWiring, ASilentSynthesiserAnswersSafely) {
    TtsTalkingAgent agent(nullptr, false);
    agent.read("hello");
    agent.stop();
    EXPECT_EQ(agent.engineState(), 0);
    EXPECT_FALSE(agent.setVolume(50));
    EXPECT_EQ(agent.getSpeed(), -1);
}
