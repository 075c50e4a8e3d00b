#pragma once
// The whole way a spoken command travels, wired as the application wires it
// but on a recording coordinator: a microphone made of queued recordings,
// the PocketSphinx kit behind the recogniser wrapper, the listening engine
// and the voice controller, whose commands reach the coordinator's
// voice-command entry. For end-to-end tests and benchmarks.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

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
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"

namespace tavrel::fakes {

using SteadyTime = std::chrono::steady_clock::time_point;

// Runs the event loop as the application's does (asleep until an event
// comes) until done() answers true or ms milliseconds pass.
inline bool runEventLoopUntil(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() >= ms) loop.quit();
    });
    check.start();
    loop.exec();
    return done();
}

// The coordinator's own port, noting each command ("cmd|sentence|index|subType")
// and when it arrived before passing it on.
class NotingBrainPort : public TavrelBrainPort {
public:
    void respondToVoiceCommand(const QString& cmd, const QString& sentence, int index, int subType, float confidence,
                               float snr) override {
        const SteadyTime at = std::chrono::steady_clock::now();
        const QString command = QStringLiteral("%1|%2|%3|%4").arg(cmd, sentence).arg(index).arg(subType);
        sent.append(command);
        if (onCommand) onCommand(command, at);
        TavrelBrainPort::respondToVoiceCommand(cmd, sentence, index, subType, confidence, snr);
    }
    QStringList sent;
    std::function<void(const QString& command, SteadyTime receivedAt)> onCommand;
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

// An audio session with the speaker as its route and nothing to play.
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

// Counts the recogniser's listening turns that heard speech: one per
// utterance, whether it gave a result or nothing. A turn ended with no
// speech in it (a stop for a grammar switch, say) is not one: on a slow
// machine its end can come after the next phrase was queued.
class TurnCounter : public ASRAudioEventListener {
public:
    void audioRunning() override { spoke = true; }
    void audioStopped() override {
        if (spoke) ++turns;
        spoke = false;
    }
    int turns = 0;
    bool spoke = false;
};

class LiveVoiceChain {
public:
    // A command as the coordinator received it, with the moment the kit had
    // decided that the speech it came from was over.
    struct Heard {
        QString command;  // cmd|sentence|index|subType
        SteadyTime receivedAt;
        SteadyTime speechEndDecidedAt;
        double decodeMs = 0;  // from the end-of-speech decision to the kit's result
        double backlogMs = 0;  // audio already arrived, unheard, at the decision (ms of audio)
    };
    struct Turn {
        bool finished = false;  // the recogniser ended its turn in time
        std::vector<Heard> heard;
        QStringList commands() const {
            QStringList out;
            for (const auto& h : heard) out << h.command;
            return out;
        }
    };

    // micSpeed: how many times faster than real time the microphone runs.
    // The heartbeat is off: its inattention rules would put the assistant to
    // sleep between utterances, and it has no part in handling one.
    explicit LiveVoiceChain(double micSpeed = 8.0, VoiceControllerOptions options = testOptions())
        : micSpeed_(micSpeed), options_(std::move(options)) {
        options_.startHeartbeat = false;
    }
    ~LiveVoiceChain() {
        if (agent) agent->engine()->removeAudioEnventListener(&turns);
        if (vic) vic->listeningEngine()->stopListening();
        vic.reset();
    }
    LiveVoiceChain(const LiveVoiceChain&) = delete;
    LiveVoiceChain& operator=(const LiveVoiceChain&) = delete;

    // The options of the end-to-end tests: a fixed listening clock and no delayed work.
    static VoiceControllerOptions testOptions() {
        VoiceControllerOptions options;
        options.schedule = [](int, std::function<void()>) {};
        options.listening.clock = [] { return 5000.0; };
        return options;
    }

    // Sets the coordinator and the chain up and switches the microphone on.
    // False when the recogniser kit has no session.
    bool start() {
        world.phoneMachine = [this] { return std::make_unique<RecordingMachine>(&reachedMachine); };
        world.start();
        auto source = std::make_unique<BufferAudioSource>(micSpeed_);
        mic = source.get();
        kit = std::make_shared<PocketSphinxKit>();
        // Faster than real time, never ahead of the decoder: a loaded machine
        // must not drop the words. In real time it runs like a microphone.
        if (micSpeed_ > 1.0)
            source->setConsumerReady([w = std::weak_ptr<PocketSphinxKit>(kit)] {
            const auto k = w.lock();
            return !k || k->queuedSamples() < size_t(16000 / 2);
        });
        auto engine = std::make_unique<ASREngine>(nullptr, kit, std::move(source));
        if (!engine->hasSession()) return false;
        engine->addAudioEnventListener(&turns);
        auto asr = std::make_unique<AsrListeningAgent>(std::move(engine));
        agent = asr.get();
        brain.onCommand = [this](const QString& command, SteadyTime at) {
            // The kit keeps this utterance's result until its next one ends.
            asrkit::Result r;
            kit->getResult(&r);
            received_.push_back({command, at, r.speechEndDecidedAt, r.wallTimeMs, r.decisionBacklogMs});
        };
        vic = std::make_unique<VoiceInteractionController>(&brain, &audio, nullptr, std::move(asr), options_);
        vic->respondToSignal(VoiceSignalMicOn);
        return true;
    }

    // A new mode restarts the recogniser with the mode's grammars.
    bool switchTo(int mode, int waitMs = 10000) {
        vic->switchToRecognitionMode(mode);
        return runEventLoopUntil([&] { return !agent->engine()->isBuilding() && agent->isRecognizing(); }, waitMs);
    }

    // Says the audio into the microphone and returns what reached the
    // coordinator for it once the recogniser's turn is over.
    Turn say(const std::vector<int16_t>& samples, int waitMs = 15000) {
        Turn turn;
        if (!runEventLoopUntil([&] { return agent->isRecognizing(); }, 10000)) return turn;
        const int before = turns.turns;
        received_.clear();
        mic->queue(samples);
        turn.finished = runEventLoopUntil([&] { return turns.turns > before; }, waitMs);
        // The turn's result is posted right after its end and handed on
        // before the recogniser starts listening again.
        runEventLoopUntil([&] { return agent->isRecognizing(); }, waitMs);
        QCoreApplication::processEvents();
        turn.heard = std::move(received_);
        received_.clear();
        return turn;
    }

    FakeBrainWorld world;
    QStringList reachedMachine;
    NotingBrainPort brain;
    QuietAudioPort audio;
    TurnCounter turns;
    std::shared_ptr<PocketSphinxKit> kit;
    BufferAudioSource* mic = nullptr;
    AsrListeningAgent* agent = nullptr;
    std::unique_ptr<VoiceInteractionController> vic;

private:
    double micSpeed_;
    VoiceControllerOptions options_;
    std::vector<Heard> received_;
};

}  // namespace tavrel::fakes
