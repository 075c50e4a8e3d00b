#pragma once
#include <QString>
#include <memory>
#include <stdexcept>

namespace tavrel {

// Raised where an object is asked to do something its class does not do
// (the base stimulus's abstract setter, a stimulus given the wrong data).
class UnrecognizedSelectorError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Marker for objects that may ride in a stimulus.
class StimulusData {
public:
    virtual ~StimulusData() = default;
    virtual QString description() const = 0;
};

// VoiceCommandSubType: what kind of command a VoiceCommand carries.
enum VoiceCommandSubType : int {
    VoiceCommandSubTypeSystem = 0,          // the basic machine's system command table
    VoiceCommandSubTypeContextItem = 1,     // item or navigation command of the active view
    VoiceCommandSubTypeViewAction = 2,      // toolbar, custom, share, delete, comment actions
    VoiceCommandSubTypeViewActionOther = 3, // handled exactly like 2
    VoiceCommandSubTypePhoneCallOption = 4,
    VoiceCommandSubTypeNumber = 5,
    VoiceCommandSubTypeLetter = 6,
    VoiceCommandSubTypeConfirmation = 7,    // index 1 yes, 0 no
    VoiceCommandSubTypeContactName = 8,
    VoiceCommandSubTypeCancel = 9,
    VoiceCommandSubTypeDialogCommand = 10,
    VoiceCommandSubTypeGarbage = 11,
};

// Confidence and signal-to-noise ratio of commands made by touches.
inline constexpr float kSyntheticCommandConfidence = 0.99f;
inline constexpr float kSyntheticCommandSNR = 100.0f;

// One recognised or synthetic command. A null cmd means "missing" and is
// kept apart from an empty one.
class VoiceCommand : public StimulusData {
public:
    VoiceCommand() = default;
    VoiceCommand(const QString& cmd, const QString& cmdSentence, int index, int subType, float confidence,
                 float snr);
    static std::shared_ptr<VoiceCommand> initVoiceCommandStimulusDataWithCmd(const QString& cmd,
                                                                             const QString& cmdSentence,
                                                                             int index, int subType,
                                                                             float confidence, float snr);
    // A touch that imitates voice: confidence 0.99, SNR 100.
    static std::shared_ptr<VoiceCommand> synthetic(const QString& cmd, const QString& cmdSentence, int index,
                                                   int subType);

    QString getCmd() const { return cmd_; }
    void setCmd(const QString& v) { cmd_ = v; }
    QString getCmdSentence() const { return cmdSentence_; }
    void setCmdSentence(const QString& v) { cmdSentence_ = v; }
    int getIndex() const { return index_; }
    void setIndex(int v) { index_ = v; }
    int getSubType() const { return subType_; }
    void setSubType(int v) { subType_ = v; }
    float getConfidence() const { return confidence_; }
    void setConfidence(float v) { confidence_ = v; }
    float getSNR() const { return snr_; }
    void setSNR(float v) { snr_ = v; }

    // "VoiceCommand[Cmd=%@,CmdSentence=%@,Index=%d,subType=%d]"
    QString description() const override;

private:
    QString cmd_;
    QString cmdSentence_;
    int index_ = 0;
    int subType_ = 0;
    float confidence_ = 0;
    float snr_ = 0;
};

// The abstract stimulus: it owns (shares) the data it carries.
class Stimulus {
public:
    virtual ~Stimulus() = default;
    std::shared_ptr<StimulusData> data() const { return data_; }
    // Abstract: each kind of stimulus decides what it accepts. The base raises.
    virtual void setData(std::shared_ptr<StimulusData> data);
    virtual QString className() const { return QStringLiteral("Stimulus"); }
    // "%@ [data:%@]"
    QString description() const;

protected:
    std::shared_ptr<StimulusData> data_;
};

// A stimulus that came from, or imitates, the microphone.
class AcousticStimulus : public Stimulus {
public:
    AcousticStimulus() = default;
    // Raises UnrecognizedSelectorError when the data is not a VoiceCommand.
    AcousticStimulus(std::shared_ptr<StimulusData> data, int subType);
    static std::shared_ptr<AcousticStimulus> initWithStimulusData(std::shared_ptr<StimulusData> data, int subType);

    // Accepts only a VoiceCommand; anything else raises UnrecognizedSelectorError.
    void setData(std::shared_ptr<StimulusData> data) override;
    QString className() const override { return QStringLiteral("AcousticStimulus"); }

    int getSubType() const { return subType_; }
    void setSubType(int v) { subType_ = v; }
    // The carried command (the only data an acoustic stimulus accepts).
    std::shared_ptr<VoiceCommand> voiceCommand() const;

private:
    int subType_ = 0;
};

}  // namespace tavrel
