/*
 * Keeps one speak/listen state and pushes it into the speech and listening engines. Signals from
 * the microphone cycle, audio interruptions and recognised speech meet in respondToSignal, which
 * picks the next state and has applyStateChange switch the engines. A heartbeat timer withdraws
 * attention after a quiet spell, ends volatile pauses and gives new users a hint; keepAttention
 * restarts its count. micStatus holds what the next applyMicChanges will do, so code that needs a
 * certain step sets it first. The engines are used without null checks and must exist before any
 * signal, while brain_, audio_ and the talking agent may be null.
 */
#include "brain/voice/VoiceInteractionController.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"

namespace tavrel {

const QString VoiceInteractionController::kNewUserHint =
    QStringLiteral("Hint! say \"my options\" to listen to available commands.");

VoiceInteractionController::VoiceInteractionController(VoiceBrainPort* brain, VoiceAudioPort* audio,
                                                       std::unique_ptr<TalkingAgent> talkingAgent,
                                                       std::unique_ptr<ListeningAgent> listeningAgent, Options options)
    : brain_(brain), audio_(audio), options_(std::move(options)), resultAnalyzer_(this) {
    if (audio_) audio_->addAudioListener(this);
    speechEngine_ = std::make_unique<SpeechEngine>(this, std::move(talkingAgent));
    listeningEngine_ = std::make_unique<ListeningEngine>(this, std::move(listeningAgent), options_.listening);
    refreshCurrentCommandGuidQueue();
    automaticSwitching_.setInterval(3000);
    QObject::connect(&automaticSwitching_, &QTimer::timeout, &lifetime_, [this] { heartBeatPushed(); });
    if (options_.startHeartbeat) automaticSwitching_.start();
    // Without a brain the user counts as not new.
    commandsContainer_.isNewUser = [this] { return brain_ && brain_->isNewUser(); };
    const QStringList contacts = brain_ ? brain_->contactsListNames() : QStringList();
    contactsCount_ = contacts.size();
    listeningEngine_->generateContactsCommands(contacts);
    listeningEngine_->activateRecognitionMode(RecognitionModeGeneral);
    speechEngine_->setDoNotSpeak(false);
    listeningEngine_->setDoNotListen(true);
    respondToSignal(VoiceSignalMicOff);
    // The starting state is written directly, without applyStateChange; the setDoNotSpeak and
    // setDoNotListen calls above already put the engines in the matching condition. With micStatus
    // at 1, the first applyMicChanges sends MicOn and leads to Active.
    userConfig_.micStatus = 1;
    userConfig_.currentState = VoiceStateSpeakOnly;
    quilHasBeenRequseted_ = false;
}

VoiceInteractionController::~VoiceInteractionController() {
    // The heartbeat and the audio callbacks use the engine pointers unchecked, so both are cut off
    // before the engines are reset.
    automaticSwitching_.stop();
    if (audio_) audio_->removeAudioListener(this);
    // The engines go first: their agents may still call back while they wind down.
    listeningEngine_.reset();
    speechEngine_.reset();
}

// ---- signals and states ----

void VoiceInteractionController::respondToSignal(int signal) {
    // Stays -1 when the signal means nothing in the current state. Then nothing changes, and
    // signalCaused still names the last signal that moved the state.
    int next = -1;
    switch (userConfig_.currentState) {
    case VoiceStateAsleep:
        if (signal == VoiceSignalWake) {
            // Listening is re-enabled only if the Sleep signal caused this sleep, since
            // applyGotoSleepSignal is what disabled it and released the audio channel.
            if (userConfig_.signalCaused == VoiceSignalSleep && !listeningEngine_->isEnabled()) {
                enableListeningEngine(true);
                configureAudioSource();
            }
            makeAttention();
            next = VoiceStateActive;
        } else if (signal == VoiceSignalMicOn && userConfig_.signalCaused == VoiceSignalMicOff) {
            // Asleep is left by the same door it was entered: ListenOnly with MicOff falls asleep,
            // and MicOn then returns to ListenOnly; SpeechOff and SpeechOn do the same for
            // SpeakOnly. After a Sleep signal only Wake leads out.
            next = VoiceStateListenOnly;
        } else if (signal == VoiceSignalSpeechOn && userConfig_.signalCaused == VoiceSignalSpeechOff) {
            next = VoiceStateSpeakOnly;
        }
        break;
    case VoiceStateSpeakOnly:
        if (signal == VoiceSignalSleep) {
            applyGotoSleepSignal();
            next = VoiceStateAsleep;
        } else if (signal == VoiceSignalMicOn) {
            next = VoiceStateActive;
        } else if (signal == VoiceSignalSpeechOff) {
            next = VoiceStateAsleep;
        }
        break;
    case VoiceStateListenOnly:
        if (signal == VoiceSignalSleep) {
            applyGotoSleepSignal();
            next = VoiceStateAsleep;
        } else if (signal == VoiceSignalSpeechOn) {
            next = VoiceStateActive;
        } else if (signal == VoiceSignalMicOff) {
            next = VoiceStateAsleep;
        }
        break;
    case VoiceStateActive:
        if (signal == VoiceSignalSleep) {
            applyGotoSleepSignal();
            next = VoiceStateAsleep;
        } else if (signal == VoiceSignalMicOff) {
            next = VoiceStateSpeakOnly;
        } else if (signal == VoiceSignalSpeechOff) {
            next = VoiceStateListenOnly;
        }
        break;
    default:
        break;
    }
    if (next < 0) return;
    // Overwritten only now, because the Asleep branch above reads the previous cause. Both state
    // fields are set before the engines are touched, so anything they call back sees the new
    // state.
    userConfig_.signalCaused = signal;
    userConfig_.currentState = next;
    activeState_ = next;
    applyStateChange(next);
}

void VoiceInteractionController::applyStateChange(int state) {
    switch (state) {
    case VoiceStateAsleep:
        speechEngine_->setDoNotSpeak(true);
        speechEngine_->stopReading();
        listeningEngine_->setDoNotListen(true);
        break;
    case VoiceStateSpeakOnly:
        // The new-user hint asks for a spoken reply, which cannot be heard with the microphone
        // off; marking the user as introduced keeps the heartbeat from reading it.
        commandsContainer_.setIntroduced(true);
        speechEngine_->setDoNotSpeak(false);
        listeningEngine_->setDoNotListen(true);
        break;
    case VoiceStateListenOnly:
        speechEngine_->setDoNotSpeak(true);
        speechEngine_->stopReading();
        listeningEngine_->startListening();
        break;
    case VoiceStateActive:
        listeningEngine_->startListening();
        speechEngine_->setDoNotSpeak(false);
        listeningEngine_->setDoNotListen(false);
        break;
    default:
        break;
    }
}

void VoiceInteractionController::makeAttention() {
    // Other modes are left alone, so waking does not break off a more specific listening mode.
    if (listeningEngine_->activeRecognitionMode() != RecognitionModeAttention) return;
    keepAttention();
    switchToRecognitionMode(RecognitionModeGeneral);
}

void VoiceInteractionController::applyGotoSleepSignal() {
    if (!listeningEngine_->isEnabled()) return;
    enableListeningEngine(false);
    if (audio_) audio_->configureAudioChannel(0);
}

void VoiceInteractionController::enableListeningEngine(bool enable) {
    if (enable) {
        listeningEngine_->enableListening();
    } else {
        listeningEngine_->stopListening();
        listeningEngine_->disableListening();
    }
}

void VoiceInteractionController::configureAudioSource() {
    if (!audio_) return;
    // lastRouteType is the route noted at sleep, or by a route change during it: 64 is what the
    // Bluetooth change notes, 16 the speaker change. The speaker case also needs the current route
    // to be 0.
    if (audioConfig_.lastRouteType == 64) audio_->configureAudioChannel(67);
    if (audio_->getCurrentRouteType() == 0 && audioConfig_.lastRouteType == 16) audio_->configureAudioChannel(19);
}

void VoiceInteractionController::switchToRecognitionMode(int mode) {
    // Each mode switch restarts the heartbeat count, giving the new mode its full time before
    // loseAttention.
    keepAttention();
    listeningEngine_->activateRecognitionMode(mode);
}

// ---- microphone cycle and attention ----

void VoiceInteractionController::applyMicChanges() {
    logLine(LogLevel::Debug, "VIC", QStringLiteral("mic status: %1").arg(userConfig_.micStatus));
    // The value is the step to take now, not the present condition. The cycle runs 1 (microphone
    // on, general mode), 2 (attention mode), 0 (microphone off), then 1 again.
    switch (userConfig_.micStatus) {
    case 0:
        respondToSignal(VoiceSignalMicOff);
        userConfig_.micStatus = 1;
        break;
    case 1:
        // Asleep accepts MicOn only after MicOff, whereas Wake works whatever caused the sleep.
        respondToSignal(userConfig_.currentState != VoiceStateAsleep ? VoiceSignalMicOn : VoiceSignalWake);
        switchToRecognitionMode(RecognitionModeGeneral);
        userConfig_.micStatus = 2;
        break;
    case 2:
        switchToRecognitionMode(RecognitionModeAttention);
        userConfig_.micStatus = 0;
        break;
    default:
        break;
    }
}

void VoiceInteractionController::attentionIssued() {
    QString reply = QStringLiteral("I am Listening");
    if (speechEngine_->isReading()) {
        handleInterruption();
        reply = QStringLiteral("what");
    }
    if (listeningEngine_->hearsOnlyTheName()) {
        // Forces the switch-on step wherever the cycle stands; applyMicChanges then leaves general
        // mode active and micStatus at 2.
        userConfig_.micStatus = 1;
        applyMicChanges();
        reply = QStringLiteral("yes");
    }
    readNow(reply);
    if (listeningEngine_->volatileRecognitionMode() != -1) listeningEngine_->setVolatileRecognitionMode(-1);
    respondToSignal(VoiceSignalSpeechOn);
}

void VoiceInteractionController::commandIssuedWithSNR(float /*snr*/, float /*confidence*/) {
    // A command heard in ListenOnly moves the state to Active, so that it can be answered aloud;
    // Active itself ignores this signal.
    respondToSignal(VoiceSignalSpeechOn);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCommandHeardNotification));
}

// An answer to the assistant's own question is use of it, though a "no"
// leads to no command: someone talking with a headset touches nothing.
void VoiceInteractionController::answerHeard() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCommandHeardNotification));
}

void VoiceInteractionController::heartBeatPushed() {
    const int h = heartBeatCounts_;
    // The count runs from 1 to 20, so this happens at 10 and 20. At 3 seconds a beat, attention is
    // first withdrawn about 30 seconds after keepAttention.
    if (h % 10 == 0) loseAttention();
    if (brain_ && brain_->isNewUser() && !commandsContainer_.introduced && commandsContainer_.getCommandsCounts() > 0 &&
        !speechEngine_->isReading() && !speechEngine_->pauseRead()) {
        readNow(kNewUserHint);
        commandsContainer_.setIntroduced(true);
    }
    const SpeechEngineFlags& flags = speechEngine_->engineFlags();
    if (h % 2 == 0 && speechEngine_->pauseRead() && flags.valotilePause) {
        const int c = flags.currentHeartBeatCount;
        // Speaks up once more than one beat has passed since the count c kept with the pause,
        // checked on even beats. With c = 5, beat 6 is too early and beat 8 resumes. With c = 19,
        // beat 20 is too early, and after the wrap beat 2 resumes because c > h.
        if (h - c > 1 || c > h) readNow(QStringLiteral("ok!"), true);
    }
    // Computed from the count at the start of the beat, so a keepAttention made during this beat
    // is overwritten.
    heartBeatCounts_ = h + 1 > 20 ? 1 : h + 1;
}

void VoiceInteractionController::loseAttention() {
    if (activeState_ == VoiceStateAsleep || speechEngine_->isReading()) return;
    const int mode = listeningEngine_->activeRecognitionMode();
    if (mode == RecognitionModeGeneral) {
        // Picks the attention step of the cycle, after which the next applyMicChanges switches the
        // microphone off.
        userConfig_.micStatus = 2;
        applyMicChanges();
    } else if (mode != RecognitionModeAttention) {
        cancelIssued();
    }
}

// ---- hearing status ----

void VoiceInteractionController::becomeDeff() {
    if (brain_) brain_->notifySoundChangeListeners(SoundChangeBecameDeaf);
}

void VoiceInteractionController::attentionBegin() {
    lostAttention_ = false;
    if (brain_) brain_->notifySoundChangeListeners(SoundChangeAttentionBegun);
}

void VoiceInteractionController::attentionLost() {
    // The sound plays once per loss, until attentionBegin clears the flag; the listeners are told
    // every time.
    if (!lostAttention_) {
        if (audio_) audio_->playSound(QStringLiteral("lose_attention"));
        lostAttention_ = true;
    }
    if (brain_) brain_->notifySoundChangeListeners(SoundChangeAttentionLost);
}

// ---- sleep, wake and routes ----

void VoiceInteractionController::performSleep() {
    if (audio_) {
        // Must be read before the Sleep signal, which may reconfigure the audio channel and so
        // change the route that waking is to restore.
        audioConfig_.lastRouteType = audio_->getCurrentRouteType();
        audioConfig_.lastSesstionState = audio_->getCurrentSessionState();
    }
    respondToSignal(VoiceSignalSleep);
    // Makes the next applyMicChanges, which also runs when an audio interruption ends, send Wake.
    userConfig_.micStatus = 1;
}

void VoiceInteractionController::audioSourceLoseInput() {
    logLine(LogLevel::Debug, "VIC", QStringLiteral("VIC: audioSourceLoseInput"));
    enableListeningEngine(false);
    if (audio_) audio_->configureAudioChannel(0);
}

void VoiceInteractionController::audioSourceBecomeInputAndOutput() {
    logLine(LogLevel::Debug, "VIC", QStringLiteral("VIC: audioSourceBecomeInputAndOutput"));
}

void VoiceInteractionController::routeChanged(const char* line, int notedRoute, const QString& greeting) {
    logLine(LogLevel::Debug, "VIC", QString::fromLatin1(line));
    // Only a change during sleep is noted here, as performSleep records the route itself on the
    // way in. A negative notedRoute keeps the earlier note; the greeting is read in either case.
    if (notedRoute >= 0 && userConfig_.currentState == VoiceStateAsleep && audio_) {
        audioConfig_.lastRouteType = notedRoute;
        audioConfig_.lastSesstionState = audio_->getCurrentSessionState();
    }
    readNow(greeting);
}

void VoiceInteractionController::audioSourceChangedToInternal() {
    routeChanged("VIC: audioSourceChangedToInternal", -1, QStringLiteral("hello! I am here inside."));
}

void VoiceInteractionController::audioSourceChangedToHeadset() {
    routeChanged("VIC: audioSourceChangedToHeadset", 32, QStringLiteral("hello! right to your ears."));
}

void VoiceInteractionController::audioSourceChangedToSpeaker() {
    routeChanged("VIC: audioSourceChangedToSpeaker", 16, QStringLiteral("hello! from iPhone speakers."));
}

void VoiceInteractionController::audioSourceChangedToBluetooth() {
    routeChanged("VIC: audioSourceChangedToBluetooth", 64, QStringLiteral("hello! large room in blue-tooth."));
}

// ---- volume and speed ----

bool VoiceInteractionController::changeSoundVolume(int volume) {
    // Out-of-range values are refused, not clamped: a step of 20 up from 90 asks for 110 and
    // leaves the volume at 90.
    if (volume < 0 || volume > 100) return false;
    TalkingAgent* agent = speechEngine_->talkingAgent();
    return agent && agent->setVolume(volume);
}

bool VoiceInteractionController::changeSoundSpeed(int percent) {
    // Maps 0 to 100 percent onto the agent's 25 to 70, dropping fractions: 50 percent gives 47.5,
    // so 47.
    const int speed = int(percent * 0.45 + 25);
    if (speed < 25 || speed > 70) return false;
    TalkingAgent* agent = speechEngine_->talkingAgent();
    if (!agent || !agent->setSpeed(speed)) return false;
    if (brain_) brain_->soundPropertiesChanged(0, percent);
    return true;
}

bool VoiceInteractionController::decreaseVolume(bool lower) {
    TalkingAgent* agent = speechEngine_->talkingAgent();
    if (!agent) return false;
    const int step = lower ? -1 : 1;
    return changeSoundVolume(agent->getVolume() + 20 * step);
}

bool VoiceInteractionController::decreaseSpeed(bool lower) {
    TalkingAgent* agent = speechEngine_->talkingAgent();
    if (!agent) return false;
    const int step = lower ? -1 : 1;
    // Turns the agent's speed back into percent before stepping, and truncation makes the steps
    // uneven: 47 reads as 48 percent, so one step up asks for 68 and sets 55.
    return changeSoundSpeed(int((agent->getSpeed() - 25) * 100 / 45.0) + 20 * step);
}

void VoiceInteractionController::lowerVolumeDown() {
    // Counts as attention even when nothing is being read and no dip follows.
    keepAttention();
    if (!speechEngine_->isReading()) return;
    logLine(LogLevel::Debug, "VIC", QStringLiteral("i'm lowering my voice down"));
    // Counts only accepted steps: from 100 both succeed and leave 60, while from 30 the first
    // gives 10 and the second is refused.
    for (int i = 0; i < 2; ++i)
        if (decreaseVolume(true)) ++volumeDipSteps_;
    // The closure uses this controller. The timer drops it once lifetime_ is gone; a supplied
    // scheduler must not run it after that point.
    auto raise = [this] { raiseVolumeUp(); };
    if (options_.schedule)
        options_.schedule(4000, raise);
    else
        QTimer::singleShot(4000, &lifetime_, raise);
}

void VoiceInteractionController::raiseVolumeUp() {
    logLine(LogLevel::Debug, "VIC", QStringLiteral("i'm raising my volume up again"));
    // Only what the dip actually took is given back, so a refused step never
    // turns into a voice louder than before.
    for (int i = 0; i < 2 && volumeDipSteps_ > 0; ++i) {
        // The step is counted off even if the raise is refused, as when the volume was set to 90
        // meanwhile. Two overlapping dips leave four steps, and each of their two delayed calls
        // returns two.
        decreaseVolume(false);
        --volumeDipSteps_;
    }
}

// ---- engine errors ----

void VoiceInteractionController::asrEngineError(const QString& error) {
    // Engine errors are only logged; state, queue and microphone cycle stay as they are.
    logLine(LogLevel::Warning, "VIC", QStringLiteral("asr Error: %1").arg(QStringLiteral("something error happened: %1").arg(error)));
}

void VoiceInteractionController::ttsEngineError(const QString& error) {
    logLine(LogLevel::Warning, "VIC", QStringLiteral("tts Error: %1").arg(QStringLiteral("something error happened: %1").arg(error)));
}

}  // namespace tavrel
