/*
 * Drives vic through signals, audio-route callbacks, button presses, recognition results and
 * heartbeats, then checks its state and what reached tts, asr, audio, brain and timers. The state
 * is two switches added together, speech counting 1 and listening 2: 0 is asleep, 1 speaks only, 2
 * listens only, 3 does both. Set-up leaves state 1, and most tests call login() first to reach 3.
 * The recognition mode is separate from the state: general takes commands, attention waits for the
 * attention word.
 */
#include "VicFixture.h"

using namespace tavrel;
using namespace tavrel::test;

// The two state getters disagree until login: currentState is already speak-only while activeState
// still reads asleep. Login brings both to 3 and clears doNotListen.
TEST_F(VicTest, SetUpSpeaksButDoesNotListenYet) {
    EXPECT_EQ(vic->activeState(), VoiceStateAsleep);  // so canSpeak answers NO
    EXPECT_EQ(vic->currentState(), VoiceStateSpeakOnly);
    EXPECT_EQ(vic->micStatus(), 1);
    EXPECT_EQ(mode(), RecognitionModeGeneral);
    EXPECT_TRUE(vic->listeningEngine()->doNotListen());
    EXPECT_FALSE(vic->speechEngine()->doNotSpeak());
    EXPECT_EQ(audio.listener, vic.get());
    EXPECT_TRUE(asr.grammars["contacts"].contains("{<@value \"Bob Stone\">}"));
    EXPECT_FALSE(vic->commandGuideQueue().isEmpty());
    login();
    EXPECT_EQ(vic->activeState(), VoiceStateActive);
    EXPECT_EQ(vic->currentState(), VoiceStateActive);
    EXPECT_FALSE(vic->listeningEngine()->doNotListen());
}

TEST_F(VicTest, SignalTableRowByRow) {
    // How to reach each starting point: signals sent from the state after set-up (1).
    struct Row {
        QList<int> path;
        int signal;
        int expected;
    };
    // State 0 depends on how it was reached. Speech off takes 1 to 0, and from there only speech
    // on leads back to 1, while mic on does nothing. The path mic on, speech off, mic off runs 1,
    // 3, 2, 0, and there it is the reverse: mic on returns to 2 and speech on does nothing. The
    // last row sends 9, a signal with no transition, which must leave state 3 alone.
    const Row rows[] = {
        {{VoiceSignalSpeechOff}, VoiceSignalWake, VoiceStateActive},  // 0 + wake
        {{VoiceSignalMicOn, VoiceSignalSpeechOff, VoiceSignalMicOff}, VoiceSignalMicOn, VoiceStateListenOnly},
        {{VoiceSignalSpeechOff}, VoiceSignalMicOn, VoiceStateAsleep},  // reached by speech off: no change
        {{VoiceSignalSpeechOff}, VoiceSignalSpeechOn, VoiceStateSpeakOnly},
        {{VoiceSignalMicOn, VoiceSignalSpeechOff, VoiceSignalMicOff}, VoiceSignalSpeechOn, VoiceStateAsleep},
        {{}, VoiceSignalSleep, VoiceStateAsleep},
        {{}, VoiceSignalMicOn, VoiceStateActive},
        {{}, VoiceSignalSpeechOff, VoiceStateAsleep},
        {{}, VoiceSignalWake, VoiceStateSpeakOnly},
        {{}, VoiceSignalMicOff, VoiceStateSpeakOnly},
        {{VoiceSignalMicOn, VoiceSignalSpeechOff}, VoiceSignalSleep, VoiceStateAsleep},
        {{VoiceSignalMicOn, VoiceSignalSpeechOff}, VoiceSignalSpeechOn, VoiceStateActive},
        {{VoiceSignalMicOn, VoiceSignalSpeechOff}, VoiceSignalMicOff, VoiceStateAsleep},
        {{VoiceSignalMicOn, VoiceSignalSpeechOff}, VoiceSignalWake, VoiceStateListenOnly},
        {{VoiceSignalMicOn}, VoiceSignalSleep, VoiceStateAsleep},
        {{VoiceSignalMicOn}, VoiceSignalMicOff, VoiceStateSpeakOnly},
        {{VoiceSignalMicOn}, VoiceSignalSpeechOff, VoiceStateListenOnly},
        {{VoiceSignalMicOn}, VoiceSignalWake, VoiceStateActive},
        {{VoiceSignalMicOn}, VoiceSignalSpeechOn, VoiceStateActive},
        {{VoiceSignalMicOn}, 9, VoiceStateActive},
    };
    for (const Row& row : rows) {
        // Each row needs a fresh vic state, because the signal that led to 0 is remembered. SetUp
        // must therefore stay callable again within one test.
        SetUp();
        for (int s : row.path) vic->respondToSignal(s);
        const int before = vic->currentState();
        vic->respondToSignal(row.signal);
        EXPECT_EQ(vic->currentState(), row.expected) << "from " << before << " signal " << row.signal;
        // The cause and the active state are compared only after a real change; for an ignored
        // signal the table demands just that currentState stays put.
        if (vic->currentState() != before) {
            EXPECT_EQ(vic->activeState(), row.expected);
            EXPECT_EQ(vic->signalCaused(), row.signal);
        }
    }
}

TEST_F(VicTest, EachStateSetsSpeechAndListening) {
    login();  // 3
    EXPECT_FALSE(vic->speechEngine()->doNotSpeak());
    EXPECT_FALSE(vic->listeningEngine()->doNotListen());
    vic->respondToSignal(VoiceSignalSpeechOff);  // 2
    EXPECT_TRUE(vic->speechEngine()->doNotSpeak());
    EXPECT_FALSE(vic->listeningEngine()->doNotListen());
    vic->respondToSignal(VoiceSignalMicOff);  // 0
    EXPECT_TRUE(vic->speechEngine()->doNotSpeak());
    EXPECT_TRUE(vic->listeningEngine()->doNotListen());
    EXPECT_EQ(brain.soundCodes.last(), SoundChangeBecameDeaf);
    // Mic on works from this 0 because mic off led to it. Had speech off been the last step, the
    // state would stay 0 and the checks below would fail.
    vic->respondToSignal(VoiceSignalMicOn);     // 2
    vic->respondToSignal(VoiceSignalSpeechOn);  // 3
    vic->respondToSignal(VoiceSignalMicOff);    // 1
    EXPECT_TRUE(vic->commandsContainer().introduced);
    EXPECT_FALSE(vic->speechEngine()->doNotSpeak());
    EXPECT_TRUE(vic->listeningEngine()->doNotListen());
}

// An audio interruption puts vic to sleep and its end wakes it, with the recognizer disabled and
// enabled once each. Waking must also bring back the audio route noted earlier.
TEST_F(VicTest, SleepAndWakeRestoreTheNotedRoute) {
    login();
    audio.route = 64;
    audio.listener->audioSourceInterruptionStarted();
    EXPECT_EQ(vic->currentState(), VoiceStateAsleep);
    EXPECT_EQ(asr.disables, 1);
    EXPECT_EQ(audio.masks, QList<int>{0});
    EXPECT_EQ(vic->micStatus(), 1);
    // The mode is changed during sleep to show that waking sets it to general again, whatever it
    // was in between.
    vic->switchToRecognitionMode(RecognitionModeAttention);
    audio.listener->audioSourceInterruptionEnded();
    EXPECT_EQ(vic->currentState(), VoiceStateActive);
    EXPECT_EQ(asr.enables, 1);
    // Sleeping sets mask 0. Waking sets the noted route plus 3: 64 + 3 = 67.
    EXPECT_EQ(audio.masks, (QList<int>{0, 67}));
    EXPECT_EQ(mode(), RecognitionModeGeneral);

    // The speaker noted while asleep comes back when the receiver is current.
    audio.route = 32;
    vic->performSleep();
    audio.route = 0;
    audio.listener->audioSourceChangedToSpeaker();  // noted; no greeting while asleep
    EXPECT_NE(lastRead(), "hello! from iPhone speakers.");
    vic->respondToSignal(VoiceSignalWake);
    // By the same sum 19 leaves 16 for the speaker. The route of 32 current at performSleep would
    // have given 35, so the change noted during sleep replaces it.
    EXPECT_EQ(audio.masks.last(), 19);
}

// Runs without login, so the greetings are spoken in state 1 already. Losing the input disables
// recognition and sets the mask to 0.
TEST_F(VicTest, RouteGreetingsAndLostInput) {
    LogCapture capture;
    struct Case {
        // A pointer to a listener method lets one loop make the calls through audio.listener,
        // which is vic itself.
        void (VoiceAudioListener::*op)();
        const char* log;
        const char* greeting;
    };
    const Case cases[] = {
        {&VoiceAudioListener::audioSourceChangedToInternal, "VIC: audioSourceChangedToInternal",
         "hello! I am here inside."},
        {&VoiceAudioListener::audioSourceChangedToHeadset, "VIC: audioSourceChangedToHeadset",
         "hello! right to your ears."},
        {&VoiceAudioListener::audioSourceChangedToSpeaker, "VIC: audioSourceChangedToSpeaker",
         "hello! from iPhone speakers."},
        {&VoiceAudioListener::audioSourceChangedToBluetooth, "VIC: audioSourceChangedToBluetooth",
         "hello! large room in blue-tooth."},
    };
    for (const Case& c : cases) {
        (audio.listener->*c.op)();
        EXPECT_TRUE(capture.contains(c.log));
        EXPECT_EQ(lastRead(), c.greeting);
    }
    audio.listener->audioSourceBecomeInputAndOutput();
    EXPECT_TRUE(capture.contains("VIC: audioSourceBecomeInputAndOutput"));
    audio.listener->audioSourceLoseInput();
    EXPECT_TRUE(capture.contains("VIC: audioSourceLoseInput"));
    EXPECT_TRUE(asr.disabled);
    EXPECT_EQ(audio.masks.last(), 0);
}

// micStatus picks what the next press does: 1 listens for commands, 2 leaves only the attention
// word, 0 turns the microphone off. The four presses here act on 1, 2, 0 and 1, and leave 2.
TEST_F(VicTest, MicrophoneButtonCycles) {
    LogCapture capture;
    login();
    vic->listen();  // commands again: nothing changes in state 3
    EXPECT_EQ(vic->currentState(), VoiceStateActive);
    EXPECT_EQ(mode(), RecognitionModeGeneral);
    EXPECT_TRUE(capture.contains("mic status: 1"));
    vic->listen();  // attention word only
    EXPECT_EQ(mode(), RecognitionModeAttention);
    vic->listen();  // microphone off
    EXPECT_EQ(vic->currentState(), VoiceStateSpeakOnly);
    vic->listen();  // listening for commands
    EXPECT_EQ(vic->currentState(), VoiceStateActive);
    EXPECT_EQ(mode(), RecognitionModeGeneral);
    EXPECT_EQ(vic->micStatus(), 2);
}

// Attention is checked on every tenth beat, not after ten idle beats from an arbitrary moment.
// keepAttention starts the count at 1, so nine beats change nothing and the tenth drops to
// attention mode.
TEST_F(VicTest, HeartbeatLosesAttentionOnTheTenthBeatAndPlaysTheSoundOnce) {
    login();
    vic->keepAttention();
    beats(9);
    EXPECT_EQ(mode(), RecognitionModeGeneral);
    beats(1);
    EXPECT_EQ(mode(), RecognitionModeAttention);
    EXPECT_EQ(audio.sounds, QStringList{"lose_attention"});
    EXPECT_EQ(brain.soundCodes.last(), SoundChangeAttentionLost);
    EXPECT_EQ(vic->micStatus(), 0);  // the next press turns the microphone off
    // The count starts at 1, so it reads 11 after ten beats. It wraps after twenty, which is why
    // it is back at 1 below.
    EXPECT_EQ(vic->heartBeatCounts(), 11);
    beats(10);  // the twentieth beat checks again, without a second sound
    EXPECT_EQ(mode(), RecognitionModeAttention);
    EXPECT_EQ(audio.sounds.size(), 1);
    EXPECT_EQ(brain.soundCodes.count(SoundChangeAttentionLost), 1);
    EXPECT_EQ(vic->heartBeatCounts(), 1);
}

// The tenth-beat check passes over a running reading. With no reading going on, a mode such as
// yes/no is cancelled back to general, a command of subtype 9 is sent and "Canceled" is read.
TEST_F(VicTest, AttentionIsNotLostWhileReadingAndOtherModesAreCancelled) {
    login();
    vic->readInterruptedSentence("long story", nullptr, false, false);
    // State 1 makes the fake voice count as reading, which is what holds off the loss of attention
    // for these ten beats.
    tts.state = 1;
    beats(10);
    EXPECT_EQ(mode(), RecognitionModeGeneral);
    tts.state = 0;
    vic->switchToRecognitionMode(RecognitionModeYesNo);
    vic->speechEngine()->setLastSentenceSpoken(nullptr);
    beats(10);
    EXPECT_EQ(mode(), RecognitionModeGeneral);
    ASSERT_FALSE(brain.commands.empty());
    EXPECT_EQ(brain.commands.back().subType, 9);
    EXPECT_EQ(lastRead(), "Canceled");
}

// The hint comes on a heartbeat after the commands are committed, not on the commit itself. The
// number of reads is noted afterwards, so a repeated hint on the next three beats would be caught.
TEST_F(VicTest, NewUserHearsTheHintOnce) {
    login();
    brain.newUser = true;
    vic->changeCurrentCommands(CommandSet{{"commands", QStringList{"next"}}, {"indexed", "false"}},
                               CommandSetTypeAcoustic);
    vic->commitCurrentCommands();
    beats(1);
    EXPECT_EQ(lastRead(), "Hint! say \"my options\" to listen to available commands.");
    const int reads = tts.reads.size();
    beats(3);
    EXPECT_EQ(tts.reads.size(), reads);
}

// The pause stores the heartbeat count at which it began, here 1, and later beats compare against
// it. No command is needed to end it.
TEST_F(VicTest, AVolatilePauseEndsByItselfTwoBeatsLater) {
    login();
    vic->readSpokenSentences(buildSpokenSentences({"One. Two"}));
    vic->keepAttention();
    vic->say("excuse me?!", true);
    EXPECT_TRUE(vic->speechEngine()->engineFlags().valotilePause);
    EXPECT_EQ(vic->speechEngine()->engineFlags().currentHeartBeatCount, 1);
    beats(2);  // beat 2: 2 - 1 is not above 1
    EXPECT_EQ(lastRead(), "excuse me?!");
    // At count 3 the difference is 2, the first above the limit. The check comes after beat 4, so
    // the test does not fix on which of the two the pause ends.
    beats(2);  // beat 4
    EXPECT_EQ(lastRead(), "ok!");
    EXPECT_FALSE(vic->speechEngine()->pauseRead());
}

TEST_F(VicTest, SpeedLimits) {
    struct Case {
        int percent;
        bool ok;
        int speed;
    };
    // The speeds fit 25 + 45 * percent / 100 with the fraction cut off, and the range 25 to 70 is
    // applied to that result. So 40 gives 43, and 102 gives 70.9, cut to 70 and accepted. 103
    // gives 71 and -1 gives 24, both refused.
    const Case cases[] = {{100, true, 70}, {0, true, 25},   {-1, false, 0}, {101, true, 70},
                          {102, true, 70}, {103, false, 0}, {40, true, 43}};
    for (const Case& c : cases) {
        tts.speedsSet.clear();
        brain.properties.clear();
        EXPECT_EQ(vic->changeSoundSpeed(c.percent), c.ok) << c.percent;
        if (c.ok) {
            EXPECT_EQ(tts.speedsSet, QList<int>{c.speed}) << c.percent;
            // The percentage is stored as it was asked for, so 102 is kept as 102 although the
            // speed is that of 100. A refusal stores nothing.
            EXPECT_EQ(brain.properties, (QList<QPair<int, int>>{{0, c.percent}}));
        } else {
            EXPECT_TRUE(tts.speedsSet.isEmpty());
            EXPECT_TRUE(brain.properties.isEmpty());
        }
    }
    // Volume has no such slack: 101 is refused outright, while 0 is a valid volume.
    EXPECT_FALSE(vic->changeSoundVolume(101));
    EXPECT_FALSE(vic->changeSoundVolume(-1));
    EXPECT_TRUE(vic->changeSoundVolume(0));
}

TEST_F(VicTest, VoiceAndSpeedCommandsAndTheirRefusals) {
    login();
    struct Case {
        int volume, speed, command;
        QString reply;
        int volumeAfter, speedAfter;
    };
    // The first four rows sit on a limit, where the command is refused and both values stay.
    // Volume moves by 20. Speed moves by 20 percent points: 40 is 33 percent, so faster gives 53
    // percent, or 48, and slower gives 13 percent, or 30. No sentence of a reading has been spoken
    // yet, so the fallback text follows the question, and the replies of earlier rows are not
    // repeated.
    const Case cases[] = {
        {100, 40, 2, "Sorry, I cannot raise my voice further", 100, 40},
        {0, 40, 3, "Sorry, I cannot lower my voice any further", 0, 40},
        {50, 70, 4, "Sorry, I cannot speak any faster", 50, 70},
        {50, 25, 5, "Sorry, I cannot speak any slower", 50, 25},
        {50, 40, 2, "how about now?Hello! I think this is enough.", 70, 40},
        {50, 40, 3, "how about now?Hello! I think this is enough.", 30, 40},
        {50, 40, 4, "how about now?Hello! I think this is enough.", 50, 48},
        {50, 40, 5, "how about now?Hello! I think this is enough.", 50, 30},
    };
    for (const Case& c : cases) {
        tts.volume = c.volume;
        tts.speed = c.speed;
        result("x", "vic", QString::number(c.command), "x");
        EXPECT_EQ(lastRead(), c.reply) << c.command;
        EXPECT_EQ(tts.volume, c.volumeAfter) << c.command;
        EXPECT_EQ(tts.speed, c.speedAfter) << c.command;
    }
    // With a sentence of the screen read last, the effect repeats it.
    vic->readSpokenSentences(buildSpokenSentences({"Weather is fine"}));
    // The reading opens with a marker. Ending it and starting the next item makes the weather
    // sentence the last one spoken.
    speakToEnd(tts);
    speechStarts(tts);
    tts.volume = 50;
    result("x", "vic", "2", "louder");
    EXPECT_EQ(lastRead(), "how about now?Weather is fine \\pause=1500 ");
}

// The voice drops in up to two steps of 20, and a timer of 4000 gives back the amount taken.
// Without a reading, neither volume nor timer is touched.
TEST_F(VicTest, TalkingOverTheAssistantDipsTheVoiceAndGivesBackOnlyWhatItTook) {
    login();
    vic->lowerVolumeDown();  // not reading: nothing
    EXPECT_TRUE(timers.pending.empty());
    tts.volume = 30;
    tts.state = 1;
    vic->lowerVolumeDown();
    EXPECT_EQ(tts.volume, 10);  // the second step would have gone below 0
    ASSERT_EQ(timers.pending.size(), 1u);
    EXPECT_EQ(timers.pending.front().first, 4000);
    timers.fireAll();
    // Only one step of 20 was taken from 30, so 20 comes back; returning two steps would leave 50.
    EXPECT_EQ(tts.volume, 30);
    tts.volume = 80;
    vic->lowerVolumeDown();
    EXPECT_EQ(tts.volume, 40);
    timers.fireAll();
    EXPECT_EQ(tts.volume, 80);
}

// The reply depends on what vic was doing: already listening for commands, waiting for the
// attention word, or reading. In the second case the word also switches the mode to general.
TEST_F(VicTest, AttentionWordReplies) {
    login();
    result("tavrel", "call_tavrel", "0", "tavrel");
    EXPECT_EQ(lastRead(), "I am Listening");
    vic->switchToRecognitionMode(RecognitionModeAttention);
    result("tavrel", "call_tavrel", "0", "tavrel");
    EXPECT_EQ(lastRead(), "yes");
    EXPECT_EQ(mode(), RecognitionModeGeneral);
    vic->readSpokenSentences(buildSpokenSentences({"Story"}));
    speakToEnd(tts);
    speechStarts(tts);
    result("tavrel", "call_tavrel", "0", "tavrel");
    EXPECT_EQ(lastRead(), "what");
    // The interjected reply becomes the last sentence spoken, but getLastSentence still returns
    // the story, so a later repeat gives the story and not "what".
    EXPECT_EQ(vic->speechEngine()->getLastSentence(), "Story \\pause=1500 ");
    EXPECT_EQ(vic->speechEngine()->lastSentenceSpoken()->type, SpokenSentence::AdHocSentence);
}

// A recognized command in state 2 raises it to 3 so that the answer can be heard. A garbage result
// must not do this, or noise would undo the user's speech off.
TEST_F(VicTest, ACommandTurnsSpeechBackOn) {
    login();
    vic->respondToSignal(VoiceSignalSpeechOff);
    EXPECT_EQ(vic->currentState(), VoiceStateListenOnly);
    result("help", "system", "14", "help");
    EXPECT_EQ(vic->currentState(), VoiceStateActive);
    result("um", "garbage", "0", "garbage");
    vic->respondToSignal(VoiceSignalSpeechOff);
    result("um", "garbage", "0", "garbage");
    EXPECT_EQ(vic->currentState(), VoiceStateListenOnly);
}
