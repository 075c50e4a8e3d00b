#pragma once
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/voice/VoicePorts.h"

#include <functional>
#include <memory>

namespace tavrel {

// The coordinator's class operations as the voice controller's port.
class TavrelBrainPort : public VoiceBrainPort {
public:
    // The address book's contact names, in address-book order; none when unset.
    explicit TavrelBrainPort(std::function<QStringList()> contactNames = {}) : contactNames_(std::move(contactNames)) {}

    void respondToVoiceCommand(const QString& cmd, const QString& cmdSentence, int index, int subType, float confidence,
                               float snr) override;
    void notifySoundChangeListeners(int code) override;
    void viewEnteredEditMode() override;
    void viewFinishedEditMode() override;
    bool isNewUser() override;
    void increaseEmotionParameter(int parameter, int percentage) override;
    void soundPropertiesChanged(int property, int value) override;
    QString candidateSentence(int actionType, const QString& toDo, const QString& what, int sentenceType) override;
    QStringList contactsListNames() override;

private:
    std::function<QStringList()> contactNames_;
};

// The voice controller of the running application: the coordinator, the
// process audio manager, and the recogniser and synthesiser wrappers with
// their default kits; the contact names come from the address book unless
// given. For BrainServices::makeVoiceInteractionController.
std::unique_ptr<VoiceInteractionControllerInterface> makeVoiceInteractionController(
    std::function<QStringList()> contactNames = {});

}  // namespace tavrel
