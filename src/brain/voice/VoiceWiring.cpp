/*
 * Connects the voice controller to the running application. Calls on the brain port are passed to
 * TavrelBrain's static functions; a recognised command is first wrapped in a VoiceCommand and then
 * in an AcousticStimulus. The factory at the end builds the ports, moves them into a controller
 * that owns them, and returns it behind its interface.
 */
#include "brain/voice/VoiceWiring.h"

#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/phone/AddressBookUtil.h"
#include "brain/voice/SpeechKitAgents.h"
#include "brain/voice/VoiceInteractionController.h"

namespace tavrel {

void TavrelBrainPort::respondToVoiceCommand(const QString& cmd, const QString& cmdSentence, int index, int subType,
                                            float confidence, float snr) {
    auto command = VoiceCommand::initVoiceCommandStimulusDataWithCmd(cmd, cmdSentence, index, subType, confidence, snr);
    auto stimulus = AcousticStimulus::initWithStimulusData(command, 0);
    TavrelBrain::respondToStimulus(*stimulus);
}

void TavrelBrainPort::notifySoundChangeListeners(int code) { TavrelBrain::notifySoundChangeListeners(code); }
void TavrelBrainPort::viewEnteredEditMode() { TavrelBrain::viewEnteredEditMode(); }
void TavrelBrainPort::viewFinishedEditMode() { TavrelBrain::viewFinishedEditMode(); }
bool TavrelBrainPort::isNewUser() { return TavrelBrain::isNewUser(); }

void TavrelBrainPort::increaseEmotionParameter(int parameter, int percentage) {
    TavrelBrain::increaseEmotionParameter(parameter, percentage);
}

void TavrelBrainPort::soundPropertiesChanged(int property, int value) {
    TavrelBrain::soundPropertiesChanged(property, double(value));
}

QString TavrelBrainPort::candidateSentence(int actionType, const QString& toDo, const QString& what, int sentenceType) {
    return TavrelBrain::getStatementForType(actionType, toDo, what, sentenceType);
}

// An empty function gives an empty list, as calling it would throw.
QStringList TavrelBrainPort::contactsListNames() { return contactNames_ ? contactNames_() : QStringList(); }

namespace {

// The ports must exist before the controller's set-up uses them.
struct OwnedVoicePorts {
    std::unique_ptr<VoiceBrainPort> brain;
    std::unique_ptr<VoiceAudioPort> audio;
};

// Base classes are constructed in the order listed here and destroyed in reverse. The ports
// therefore exist before the controller receives its plain pointers to them, and outlive it;
// swapping the two bases would break both.
class ApplicationVoiceController : private OwnedVoicePorts, public VoiceInteractionController {
public:
    explicit ApplicationVoiceController(OwnedVoicePorts ports)
        : OwnedVoicePorts(std::move(ports)),
          VoiceInteractionController(OwnedVoicePorts::brain.get(), OwnedVoicePorts::audio.get(),
                                     std::make_unique<TtsTalkingAgent>(), std::make_unique<AsrListeningAgent>()) {}
};

}  // namespace

std::unique_ptr<VoiceInteractionControllerInterface> makeVoiceInteractionController(
    std::function<QStringList()> contactNames) {
    // Without a source of names from the caller, the address book is asked, and only when the
    // names are requested.
    if (!contactNames) contactNames = [] { return AddressBookUtil::getContactsListNames(); };
    OwnedVoicePorts ports{std::make_unique<TavrelBrainPort>(std::move(contactNames)),
                          std::make_unique<AudioManagerPort>()};
    return std::make_unique<ApplicationVoiceController>(std::move(ports));
}

}  // namespace tavrel
