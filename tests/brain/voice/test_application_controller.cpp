// The voice controller the application runs, on the scripted speech kits and
// audio session, in front of the coordinator on fakes.
#include "brain/core/testing/BrainFakes.h"
#include "brain/voice/VoiceWiring.h"
#include "platform/audio/FakeAudioSession.h"
#include "speech/recognizer/FakeRecognizerKit.h"
#include "speech/synthesizer/FakeSynthesizerKit.h"
#include "support/SilentMicrophone.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tavrel;

namespace {

// Adds a default limit of 30 seconds, for tests whose work finishes at some later moment.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return ::tavrel::test::waitFor(done, ms);
}

class ApplicationControllerTest : public ::testing::Test {
protected:
    test::TempFolders folders{true};
    // The test and the factories share these objects, so what the controller does to a kit can be
    // read here.
    std::shared_ptr<FakeRecognizerKit> kit = std::make_shared<FakeRecognizerKit>();
    std::shared_ptr<FakeSynthesizerKit> synth = std::make_shared<FakeSynthesizerKit>();
    std::shared_ptr<FakeAudioSession> session = std::make_shared<FakeAudioSession>();

    void SetUp() override {
        kit->setState(asrkit::StateRecognizing);
        // The factories are installed before a test creates its controller and return the same kit
        // on each call.
        setRecognizerKitFactory([k = kit] { return k; });
        setSynthesizerKitFactory([s = synth] { return s; });
        setAudioInputSourceFactory([] { return std::make_unique<test::SilentMicrophone>(); });
        // Clears what an earlier test left in the audio manager before the fake session becomes
        // its backend.
        AudioManager::resetForTests();
        AudioManager::setBackend(session);
    }
    void TearDown() override {
        // The factories hold shared pointers to the kits. Emptying them lets the kits go and keeps
        // them out of later tests.
        setRecognizerKitFactory({});
        setSynthesizerKitFactory({});
        setAudioInputSourceFactory({});
        AudioManager::resetForTests();
    }
};

}  // namespace

TEST_F(ApplicationControllerTest, CompilesTheGrammarsSpeaksAndHandsCommandsToTheCoordinator) {
    // Declared before the controller, so it is destroyed after it.
    fakes::FakeBrainWorld world;
    world.start();
    auto vic = makeVoiceInteractionController([] { return QStringList{"Ann Lee"}; });

    // The shipped grammars and the contacts are compiled when the kit has stopped.
    ASSERT_TRUE(waitFor([&] { return kit->compiled().contains("contacts"); })) << qPrintable(kit->calls().join(", "));
    // These are checked without a further wait, so the test relies on the contacts grammar being
    // compiled last.
    for (const char* name : {"call_tavrel", "system", "vic", "dynamic", "confirmation", "cancel", "phone_call_option",
                             "number", "letter", "garbage"})
        EXPECT_TRUE(kit->compiled().contains(name)) << name;

    vic->readInterruptedSentence(QStringLiteral("hello there"), nullptr, false, false);
    // A failed wait has to end the test here, since the next line takes the last entry of the
    // list.
    ASSERT_TRUE(waitFor([&] { return !synth->reads().isEmpty(); }));
    EXPECT_TRUE(synth->reads().last().startsWith("hello there"));

    vic->respondToSignal(VoiceSignalMicOn);  // as at login
    ASSERT_TRUE(waitFor([&] { return kit->state() == asrkit::StateRecognizing || kit->count("recog") > 0; }));
    // Builds what the recogniser would report for the spoken word "help": one hypothesis from the
    // system grammar whose semantic children carry baseType, type and value.
    asrkit::Result result;
    result.signalToNoiseRatio = 40;
    result.roNameAndRule = QStringLiteral("rp_en-us/system");
    asrkit::Hypothesis h;
    h.confidence = 0.9f;
    h.text = QStringLiteral("help");
    h.roNameAndRule = QStringLiteral("rp_en-us/system");
    h.numberOfWords = 1;
    asrkit::SemanticElement root;
    root.sons = {{1, "baseType", "system", {}}, {1, "type", "14", {}}, {1, "value", "help", {}}};
    h.interpretations = {root};
    result.hypotheses = {h};
    kit->completeWith(result);
    // The journal entry shows that the result passed through the controller and reached the
    // coordinator as a command. It may arrive later, hence the wait.
    EXPECT_TRUE(waitFor([&] { return world.journal->contains("nav.showHelp"); }))
        << qPrintable(world.journal->list().join("\n"));
}
