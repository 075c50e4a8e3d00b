// The whole way a spoken command travels: eSpeak NG says a phrase of the
// shipped grammars into the microphone path, PocketSphinx recognises it
// through the recogniser wrapper, the listening engine accepts it, the voice
// controller turns it into a voice command, and the coordinator receives it
// as an acoustic stimulus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "brain/core/Stimulus.h"
#include "brain/core/StimulusResponse.h"
#include "brain/core/VoiceTypes.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/voice/SpeechKitAgents.h"
#include "brain/voice/VoiceInteractionController.h"
#include "brain/voice/VoiceWiring.h"
#include "speech/audio/AudioUtil.h"
#include "speech/audio/BufferAudioSource.h"
#include "speech/recognizer/PocketSphinxKit.h"
#include "speech/synthesizer/EspeakKit.h"
#include "speech/synthesizer/TTSEngine.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

bool waitFor(const std::function<bool()>& done, int ms) {
    return ::tavrel::test::waitFor(done, ms);
}

// 16 kHz speech from the synthesiser, one voice at a steady pace.
std::vector<int16_t> speak(const QString& text) {
    static auto kit = [] {
        auto k = std::make_shared<EspeakKit>();
        k->newSession();
        k->newReader();
        int handle = 0;
        k->newVoice(TTSEngine::AvailableVoices(4), &handle);
        k->setVoice(handle);
        k->setSpeed(40);
        return k;
    }();
    return resample(kit->renderText(text.toUtf8()), ttskit::kSampleRate, 16000);
}

// The coordinator's own port, noting what it is asked to pass on.
class NotingBrainPort : public TavrelBrainPort {
public:
    void respondToVoiceCommand(const QString& cmd, const QString& sentence, int index, int subType, float confidence,
                               float snr) override {
        sent.append(QStringLiteral("%1|%2|%3|%4").arg(cmd, sentence).arg(index).arg(subType));
        TavrelBrainPort::respondToVoiceCommand(cmd, sentence, index, subType, confidence, snr);
    }
    QStringList sent;
};

// The phone-call machine's place: keeps every acoustic stimulus that reaches it.
class RecordingMachine : public BaseStateMachine {
public:
    explicit RecordingMachine(QStringList* seen) : seen_(seen) {}
    int respondToStimulus(const Stimulus& stimulus) override {
        const auto* acoustic = dynamic_cast<const AcousticStimulus*>(&stimulus);
        if (!acoustic || !acoustic->voiceCommand()) return StimulusResponseNotHandled;
        const auto c = acoustic->voiceCommand();
        seen_->append(QStringLiteral("%1|%2|%3|%4")
                          .arg(c->getCmd(), c->getCmdSentence())
                          .arg(c->getIndex())
                          .arg(c->getSubType()));
        return StimulusResponseFinished;
    }

private:
    QStringList* seen_;
};

class QuietAudioPort : public VoiceAudioPort {
public:
    void configureAudioChannel(int) override {}
    int getCurrentRouteType() override { return 16; }
    int getCurrentSessionState() override { return 0; }
    bool changeOutputRoute(int) override { return true; }
    void playSound(const QString&) override {}
    void addAudioListener(VoiceAudioListener*) override {}
    void removeAudioListener(VoiceAudioListener*) override {}
};

// Counts the ends of the recogniser's listening turns: one per utterance,
// whether it gave a result or nothing.
class TurnCounter : public ASRAudioEventListener {
public:
    void audioStopped() override { ++turns; }
    int turns = 0;
};

class VoiceEndToEnd : public ::testing::Test {
protected:
    test::TempFolders folders{true};
    FakeBrainWorld world;
    QStringList reachedMachine;
    NotingBrainPort brain;
    QuietAudioPort audio;
    BufferAudioSource* mic = nullptr;
    AsrListeningAgent* agent = nullptr;
    TurnCounter turns;
    std::unique_ptr<VoiceInteractionController> vic;

    void SetUp() override {
        world.phoneMachine = [this] { return std::make_unique<RecordingMachine>(&reachedMachine); };
        world.start();
        auto source = std::make_unique<BufferAudioSource>(8.0);
        mic = source.get();
        auto engine = std::make_unique<ASREngine>(nullptr, std::make_shared<PocketSphinxKit>(), std::move(source));
        ASSERT_TRUE(engine->hasSession());
        engine->addAudioEnventListener(&turns);
        auto asr = std::make_unique<AsrListeningAgent>(std::move(engine));
        agent = asr.get();
        VoiceControllerOptions options;
        options.startHeartbeat = false;
        options.schedule = [](int, std::function<void()>) {};  // no delayed work matters here
        options.listening.clock = [] { return 5000.0; };
        vic = std::make_unique<VoiceInteractionController>(&brain, &audio, nullptr, std::move(asr), options);
        vic->respondToSignal(VoiceSignalMicOn);
        switchTo(RecognitionModeGeneral);
    }
    void TearDown() override {
        if (agent) agent->engine()->removeAudioEnventListener(&turns);
        if (vic) vic->listeningEngine()->stopListening();
        vic.reset();
    }

    // Says the text into the microphone and returns what reached the coordinator for it.
    QStringList say(const std::vector<int16_t>& audio) {
        EXPECT_TRUE(waitFor([&] { return agent->isRecognizing(); }, 10000));
        const int before = turns.turns;
        const int sentBefore = int(brain.sent.size());
        mic->queue(audio);
        EXPECT_TRUE(waitFor([&] { return turns.turns > before; }, 15000)) << "the recogniser never finished";
        QCoreApplication::processEvents();  // the turn's result was posted right after its end
        return brain.sent.mid(sentBefore);
    }
    QStringList say(const QString& text) { return say(speak(text)); }
    // A new mode restarts the recogniser with the mode's grammars.
    void switchTo(int mode) {
        vic->switchToRecognitionMode(mode);
        ASSERT_TRUE(waitFor([&] { return !agent->engine()->isBuilding() && agent->isRecognizing(); }, 10000));
    }
};

}  // namespace

TEST_F(VoiceEndToEnd, SpokenCommandsReachTheCoordinator) {
    struct Case {
        int mode;
        const char* said;
        const char* command;  // cmd|sentence|index|subType
    } cases[] = {
        {RecognitionModeGeneral, "what time is it", "time|what time is it|4|0"},
        {RecognitionModeGeneral, "previous screen", "back|previous screen|1|0"},
        {RecognitionModeGeneral, "go to the previous screen", "back|go to the previous screen|1|0"},  // over two seconds
        {RecognitionModeGeneral, "where am i", "Where am I|where am i|15|0"},
        {RecognitionModeGeneral, "make a phone call", "call|make a phone call|12|0"},
        {RecognitionModeYesNo, "yes", "yes|yes|1|7"},
        {RecognitionModeYesNo, "no", "no|no|0|7"},
    };
    for (const auto& c : cases) {
        switchTo(c.mode);
        EXPECT_EQ(say(c.said).join(','), QString(c.command)) << c.said;
    }
    // The coordinator's machines got them: the basic machine went back, and
    // passed the call on to the phone-call machine as an acoustic stimulus.
    EXPECT_TRUE(world.journal->contains("nav.pop(YES)"));
    EXPECT_TRUE(reachedMachine.contains("call|make a phone call|12|0")) << qPrintable(reachedMachine.join('\n'));
}

TEST_F(VoiceEndToEnd, OutOfGrammarSpeechAndNoiseGiveNoCommand) {
    EXPECT_EQ(say("what time is it"), QStringList{"time|what time is it|4|0"});  // listening, and heard well
    for (const char* phrase : {"turn off the lights", "send a message to mom"})
        EXPECT_EQ(say(phrase), QStringList()) << phrase;
    // They leave nothing behind: the next command comes through on its own.
    EXPECT_EQ(say("previous screen"), QStringList{"back|previous screen|1|0"});
    std::vector<int16_t> noise(16000 * 2, 0);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = int16_t((int(i * 7919) % 2001) - 1000);
    EXPECT_EQ(say(noise), QStringList());
    EXPECT_TRUE(reachedMachine.isEmpty()) << qPrintable(reachedMachine.join('\n'));
}
