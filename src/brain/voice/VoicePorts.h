#pragma once
#include <QString>
#include <QStringList>

namespace tavrel {

// Audio-session events the voice controller reacts to.
class VoiceAudioListener {
public:
    virtual ~VoiceAudioListener() = default;
    virtual void audioSourceInterruptionStarted() = 0;
    virtual void audioSourceInterruptionEnded() = 0;
    virtual void audioSourceChangedToInternal() = 0;
    virtual void audioSourceChangedToHeadset() = 0;
    virtual void audioSourceChangedToSpeaker() = 0;
    virtual void audioSourceChangedToBluetooth() = 0;
    virtual void audioSourceLoseInput() = 0;
    virtual void audioSourceBecomeInputAndOutput() = 0;
};

// The audio session as the voice controller uses it. Route types: 0 the
// built-in receiver, 16 the speaker, 32 a headset, 64 Bluetooth. Channel
// masks: category in the low four bits, route in the next four.
class VoiceAudioPort {
public:
    virtual ~VoiceAudioPort() = default;
    virtual void configureAudioChannel(int mask) = 0;
    virtual int getCurrentRouteType() = 0;
    virtual int getCurrentSessionState() = 0;
    virtual bool changeOutputRoute(int routeType) = 0;
    virtual void playSound(const QString& name) = 0;
    virtual void addAudioListener(VoiceAudioListener* listener) = 0;
    virtual void removeAudioListener(VoiceAudioListener* listener) = 0;
};

// The coordinator and its services as the voice controller uses them.
class VoiceBrainPort {
public:
    virtual ~VoiceBrainPort() = default;
    // Wraps the command in a VoiceCommand inside an AcousticStimulus of sub
    // type 0 and hands it to the coordinator's state machines.
    virtual void respondToVoiceCommand(const QString& cmd, const QString& cmdSentence, int index, int subType,
                                       float confidence, float snr) = 0;
    virtual void notifySoundChangeListeners(int code) = 0;
    virtual void viewEnteredEditMode() = 0;   // take a listening hold
    virtual void viewFinishedEditMode() = 0;  // release one
    virtual bool isNewUser() = 0;
    virtual void increaseEmotionParameter(int parameter, int percentage) = 0;
    virtual void soundPropertiesChanged(int property, int value) = 0;
    // The sentence generator's candidate sentence.
    virtual QString candidateSentence(int actionType, const QString& toDo, const QString& what, int sentenceType) = 0;
    virtual QStringList contactsListNames() = 0;
};

}  // namespace tavrel
