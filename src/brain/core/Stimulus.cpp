/*
 * Builds the commands and stimuli that are offered to the state machines and enforces what a
 * stimulus may carry. The base class refuses data altogether, and the acoustic kind takes just a
 * VoiceCommand, checked at run time because the data is held through its base type. The
 * descriptions turn both into readable text.
 */
#include "brain/core/Stimulus.h"

namespace tavrel {

VoiceCommand::VoiceCommand(const QString& cmd, const QString& cmdSentence, int index, int subType,
                           float confidence, float snr)
    : cmd_(cmd), cmdSentence_(cmdSentence), index_(index), subType_(subType), confidence_(confidence), snr_(snr) {}

std::shared_ptr<VoiceCommand> VoiceCommand::initVoiceCommandStimulusDataWithCmd(const QString& cmd,
                                                                                const QString& cmdSentence,
                                                                                int index, int subType,
                                                                                float confidence, float snr) {
    return std::make_shared<VoiceCommand>(cmd, cmdSentence, index, subType, confidence, snr);
}

std::shared_ptr<VoiceCommand> VoiceCommand::synthetic(const QString& cmd, const QString& cmdSentence, int index,
                                                      int subType) {
    return initVoiceCommandStimulusDataWithCmd(cmd, cmdSentence, index, subType, kSyntheticCommandConfidence,
                                               kSyntheticCommandSNR);
}

QString VoiceCommand::description() const {
    // A null string prints as (null), which keeps it apart from an empty one: "share" with a null
    // sentence, index 2 and subtype 2 gives
    // VoiceCommand[Cmd=share,CmdSentence=(null),Index=2,subType=2].
    return QStringLiteral("VoiceCommand[Cmd=%1,CmdSentence=%2,Index=%3,subType=%4]")
        .arg(cmd_.isNull() ? QStringLiteral("(null)") : cmd_,
             cmdSentence_.isNull() ? QStringLiteral("(null)") : cmdSentence_)
        .arg(index_)
        .arg(subType_);
}

void Stimulus::setData(std::shared_ptr<StimulusData>) {
    throw UnrecognizedSelectorError("-[Stimulus setData:]: unrecognized selector sent to instance");
}

QString Stimulus::description() const {
    return QStringLiteral("%1 [data:%2]")
        .arg(className(), data_ ? data_->description() : QStringLiteral("(null)"));
}

AcousticStimulus::AcousticStimulus(std::shared_ptr<StimulusData> data, int subType) : subType_(subType) {
    // Runs this class's check even if a subclass overrides setData, because a virtual call in a
    // constructor does not reach the subclass. A throw here means no object is made.
    setData(std::move(data));
}

std::shared_ptr<AcousticStimulus> AcousticStimulus::initWithStimulusData(std::shared_ptr<StimulusData> data,
                                                                         int subType) {
    return std::make_shared<AcousticStimulus>(std::move(data), subType);
}

void AcousticStimulus::setData(std::shared_ptr<StimulusData> data) {
    // A null pointer fails the cast too, so data cannot be cleared this way. Checking before
    // assigning keeps the old data when this throws.
    if (!std::dynamic_pointer_cast<VoiceCommand>(data))
        throw UnrecognizedSelectorError("-[AcousticStimulus setData:]: only a VoiceCommand is accepted");
    data_ = std::move(data);
}

std::shared_ptr<VoiceCommand> AcousticStimulus::voiceCommand() const {
    // Null for a default-constructed stimulus that has been given no data yet.
    return std::dynamic_pointer_cast<VoiceCommand>(data_);
}

}  // namespace tavrel
