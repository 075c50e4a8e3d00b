#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "brain/core/VoiceTypes.h"

namespace tavrel {

class SentencePromptListener;
class TalkingObjectProtocol;

// Exactly what the coordinator and its state machines ask of the voice
// interaction controller. The real controller implements it; tests use a
// recording fake. The controller reaches the coordinator back through the
// class operations of TavrelBrain (respondToStimulus, viewEnteredEditMode /
// viewFinishedEditMode, notifySoundChangeListeners, soundPropertiesChanged,
// increaseEmotionParameter, isNewUser, getActiveView, getStatementForType).
class VoiceInteractionControllerInterface {
public:
    // Posted (no object, no user info) for each command heard from the user,
    // spoken or typed, the assistant's name included; not for what the
    // listening takes for a murmur. The window counts it as the user at work.
    static constexpr const char* kCommandHeardNotification = "VoiceCommandHeardNotification";

    virtual ~VoiceInteractionControllerInterface() = default;

    // States and attention.
    virtual void respondToSignal(int voiceSignal) = 0;
    virtual void switchToRecognitionMode(int recognitionMode) = 0;
    virtual int activeState() const = 0;  // VoiceState
    virtual void listen() = 0;            // the microphone button
    // NO: stop button; YES: pause/continue button.
    virtual void speak(bool resume) = 0;
    // Percent 0..100; false when the resulting speed is refused.
    virtual bool changeSoundSpeed(int percent) = 0;

    // Sentences. A null listener means "no notification".
    virtual void readInterruptedSentence(const QString& sentence, SentencePromptListener* listener,
                                         bool continueAfter, bool withAds) = 0;
    virtual void readUnInterruptedSentence(const QString& sentence, SentencePromptListener* listener,
                                           int priority, bool continueAfter, bool withAds) = 0;

    // The active view's header, content and reading.
    virtual void changeCurrentReadableHeader(const QString& header) = 0;  // null: no header
    virtual void changeCurrentReadableContent(const QStringList& content) = 0;
    virtual void readContent() = 0;
    virtual void setCurrentSpeechListener(TalkingObjectProtocol* listener) = 0;
    virtual void contextChanged() = 0;
    virtual void contentChanged() = 0;
    virtual void commandChanged() = 0;

    // The active view's command sets.
    virtual void initCurrentCommandsByName(const QString& name) = 0;  // null: a fresh "dynamic" set
    virtual void changeCurrentCommands(const QVariantMap& commands, int commandSetType) = 0;
    virtual void commitCurrentCommands() = 0;
    // The phone-call machine's own phrases.
    virtual void generateCustomContextCommands(const QStringList& phrases) = 0;
    // commandsContainer's setCurrentView: the sentence that names the current view.
    virtual void setCommandsContainerCurrentView(const QString& sentence) = 0;
};

}  // namespace tavrel
