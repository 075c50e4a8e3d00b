// The whole way a spoken command travels: eSpeak NG says a phrase of the
// shipped grammars into the microphone path, PocketSphinx recognises it
// through the recogniser wrapper, the listening engine accepts it, the voice
// controller turns it into a voice command, and the coordinator receives it
// as an acoustic stimulus.
#include <gtest/gtest.h>

#include "brain/voice/testing/LiveVoiceChain.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

// 16 kHz speech from the synthesiser, one voice at a steady pace.
std::vector<int16_t> speak(const QString& text) {
    static SynthesizedSpeaker speaker;
    return speaker.say(text);
}

class VoiceEndToEnd : public ::testing::Test {
protected:
    test::TempFolders folders{true};
    LiveVoiceChain chain;

    void SetUp() override {
        ASSERT_TRUE(chain.start());
        switchTo(RecognitionModeGeneral);
    }

    // Says the text into the microphone and returns what reached the coordinator for it.
    QStringList say(const std::vector<int16_t>& audio) {
        const auto turn = chain.say(audio);
        EXPECT_TRUE(turn.finished) << "the recogniser never finished";
        for (const auto& h : turn.heard) {
            // The kit notes when it judged the speech over, before the command left it.
            EXPECT_NE(h.speechEndDecidedAt, SteadyTime{}) << qPrintable(h.command);
            EXPECT_LE(h.speechEndDecidedAt, h.receivedAt) << qPrintable(h.command);
        }
        return turn.commands();
    }
    QStringList say(const QString& text) { return say(speak(text)); }
    void switchTo(int mode) { ASSERT_TRUE(chain.switchTo(mode)); }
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
    EXPECT_TRUE(chain.world.journal->contains("nav.pop(YES)"));
    EXPECT_TRUE(chain.reachedMachine.contains("call|make a phone call|12|0")) << qPrintable(chain.reachedMachine.join('\n'));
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
    EXPECT_TRUE(chain.reachedMachine.isEmpty()) << qPrintable(chain.reachedMachine.join('\n'));
}

// Speech no grammar holds is forced onto the closest command, which can
// score well enough on its own; held against what a free phone loop makes
// of the same speech it is found out, and is asked about or let pass, clean
// and in noise. Commands said in the same noise are still taken.
TEST_F(VoiceEndToEnd, OutOfGrammarSpeechIsNotActedOnCleanOrInNoiseAndCommandsStillAre) {
    struct Case {
        const char* said;
        double snrDb;          // white noise under the speech; 0: clean
        const char* command;   // what reaches the coordinator; empty: nothing
    } cases[] = {
        // Taken as "show me the help" before the phone loop was held
        // against the best path.
        {"show me my photos", 0, ""},
        {"previous screen", 20, "back|previous screen|1|0"},
        {"show me my photos", 20, ""},
        {"go to the previous screen", 20, "back|go to the previous screen|1|0"},
        {"order a pizza", 0, ""},
        {"what time is it", 0, "time|what time is it|4|0"},
        {"read me the news", 20, ""},
        {"previous screen", 20, "back|previous screen|1|0"},
    };
    for (const auto& c : cases) {
        // Each case on its own: a question left pending by the one before
        // is dropped with the mode.
        switchTo(RecognitionModeYesNo);
        switchTo(RecognitionModeGeneral);
        auto audio = speak(c.said);
        if (c.snrDb > 0) addNoise(audio, c.snrDb, 5);
        EXPECT_EQ(say(audio).join(',').toStdString(), std::string(c.command)) << c.said << " at " << c.snrDb << " dB";
    }
}
