/*
 * Builds a voice controller whose surroundings are all under the test's control: time is a plain
 * variable, delays are fired by hand and heartbeats come only from beats(). Tests push signals and
 * recognition results in through the helpers, then look at what the fakes recorded.
 */
#pragma once
#include "VoiceFakes.h"
#include "brain/voice/VoiceInteractionController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {

// A voice controller over fakes, with the coordinator's listening holds
// wired back to it the way the coordinator does it.
class VicTest : public ::testing::Test {
protected:
    TempFolders folders{true};
    double now = 5000;
    FakeBrain brain;
    FakeAudioPort audio;
    FakeTalkingAgent::Shared tts;
    FakeListeningAgent::Shared asr;
    FakeTimers timers;
    // Declared last so that it is destroyed first: the controller holds pointers to the fakes
    // above.
    std::unique_ptr<VoiceInteractionController> vic;

    void SetUp() override {
        VoiceControllerOptions options;
        options.startHeartbeat = false;
        options.schedule = timers.scheduler();
        options.listening.clock = [this] { return now; };
        // The controller owns the two agents, so the test reaches them through the shared records
        // tts and asr.
        vic = std::make_unique<VoiceInteractionController>(&brain, &audio, std::make_unique<FakeTalkingAgent>(&tts),
                                                           std::make_unique<FakeListeningAgent>(&asr), options);
        // The fake updates its hold count before calling this. With two holds open, the first
        // release leaves 1 and sends nothing; the second reaches 0 and turns the microphone on.
        brain.onHold = [this](bool entered) {
            if (entered)
                vic->respondToSignal(VoiceSignalMicOff);
            else if (brain.holds == 0)
                vic->respondToSignal(VoiceSignalMicOn);
        };
    }

    void login() {
        vic->respondToSignal(VoiceSignalMicOn);
        vic->switchToRecognitionMode(RecognitionModeGeneral);
    }
    int mode() const { return vic->listeningEngine()->activeRecognitionMode(); }
    QString lastRead() const { return tts.reads.isEmpty() ? QString() : tts.reads.last(); }
    void beats(int n) {
        for (int i = 0; i < n; ++i) vic->heartBeatPushed();
    }
    void result(const QString& text, const QString& baseType, const QString& type, const QString& value,
                float confidence = 0.8f, float snr = 40) {
        vic->listeningResult(heard(text, baseType, type, value, confidence, "system", snr));
    }
};

}  // namespace tavrel::test
