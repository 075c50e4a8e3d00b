/*
 * Checks the stimulus objects that carry commands to state machines, and the base machine's reply
 * to them. A VoiceCommand is the payload, and an AcousticStimulus wraps it and throws
 * UnrecognizedSelectorError for another kind of data or null. BaseStateMachine reads the command's
 * sub type and answers 0 or 2. Descriptions are compared in full, so a change to their format
 * shows up here.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include "brain/core/BaseStateMachine.h"
#include "brain/core/BrainSeams.h"
#include "brain/core/Stimulus.h"
#include "brain/core/testing/BrainFakes.h"

using namespace tavrel;

namespace {
// A valid StimulusData that is no VoiceCommand: it compiles as an argument, so the refusal has to
// happen at run time.
class OtherData : public StimulusData {
public:
    QString description() const override { return QStringLiteral("other"); }
};
}  // namespace

TEST(VoiceCommand, KeepsEveryFieldAndDescribesItself) {
    auto c = VoiceCommand::initVoiceCommandStimulusDataWithCmd("share", "share it", -1, 2, 0.7f, 42.5f);
    EXPECT_EQ(c->getCmd(), "share");
    EXPECT_EQ(c->getCmdSentence(), "share it");
    EXPECT_EQ(c->getIndex(), -1);
    EXPECT_EQ(c->getSubType(), 2);
    EXPECT_FLOAT_EQ(c->getConfidence(), 0.7f);
    EXPECT_FLOAT_EQ(c->getSNR(), 42.5f);
    EXPECT_EQ(c->description(), "VoiceCommand[Cmd=share,CmdSentence=share it,Index=-1,subType=2]");
    c->setCmd(QString());
    EXPECT_TRUE(c->getCmd().isNull());  // missing stays apart from empty
}

TEST(VoiceCommand, SyntheticCommandsCarryTouchConfidenceAndSnr) {
    auto c = VoiceCommand::synthetic("yes", "yes", 1, VoiceCommandSubTypeConfirmation);
    // synthetic() takes neither value as an argument, so it has to fill in both by itself.
    EXPECT_FLOAT_EQ(c->getConfidence(), 0.99f);
    EXPECT_FLOAT_EQ(c->getSNR(), 100.0f);
}

TEST(AcousticStimulus, AcceptsOnlyVoiceCommands) {
    auto cmd = VoiceCommand::synthetic("home", "home", 0, 0);
    AcousticStimulus s(cmd, 0);
    EXPECT_EQ(s.voiceCommand(), cmd);
    EXPECT_EQ(s.getSubType(), 0);
    EXPECT_EQ(s.description(), "AcousticStimulus [data:VoiceCommand[Cmd=home,CmdSentence=home,Index=0,subType=0]]");

    EXPECT_THROW(AcousticStimulus(std::make_shared<OtherData>(), 0), UnrecognizedSelectorError);
    EXPECT_THROW(s.setData(std::make_shared<OtherData>()), UnrecognizedSelectorError);
    EXPECT_THROW(s.setData(nullptr), UnrecognizedSelectorError);
    EXPECT_EQ(s.voiceCommand(), cmd);  // a refused setter leaves the old data

    auto other = VoiceCommand::synthetic("back", "back", 1, 0);
    s.setData(other);
    EXPECT_EQ(s.voiceCommand(), other);
}

TEST(Stimulus, BaseSetterIsAbstract) {
    Stimulus s;
    // Even a proper command is refused, because the base class leaves the setter to its
    // subclasses.
    EXPECT_THROW(s.setData(VoiceCommand::synthetic("a", "a", 0, 0)), UnrecognizedSelectorError);
    EXPECT_EQ(s.description(), "Stimulus [data:(null)]");
}

TEST(BaseStateMachine, AnswersOnlyCancelAndHidesItsPanel) {
    auto journal = std::make_shared<fakes::Journal>();
    BaseStateMachine m;
    EXPECT_EQ(m.getName(), "BASE SM");
    EXPECT_EQ(m.getCurrentState(), 0);

    // A cancel with no panel still finishes.
    EXPECT_EQ(m.respondToStimulus(AcousticStimulus(VoiceCommand::synthetic("cancel", "cancel", 0, 9), 0)), 0);

    auto panel = std::make_shared<fakes::FakeOptionsView>(journal, "panel");
    panel->shown = true;
    m.setOptionView(panel);
    // One machine and one panel go through all twelve sub types. Sub type 9 alone answers 0, and
    // the hide count of 1 after the loop covers the whole run, so the panel is not hidden again by
    // sub types 10 and 11.
    for (int sub = 0; sub <= 11; ++sub) {
        SCOPED_TRACE(sub);
        const int answer = m.respondToStimulus(AcousticStimulus(VoiceCommand::synthetic("x", "x", 0, sub), 0));
        EXPECT_EQ(answer, sub == 9 ? 0 : 2);
    }
    EXPECT_FALSE(panel->shown);
    EXPECT_EQ(journal->count("panel.hide"), 1);

    // Not an acoustic stimulus, or one without a command.
    EXPECT_EQ(m.respondToStimulus(Stimulus()), 2);
    EXPECT_EQ(m.respondToStimulus(AcousticStimulus()), 2);
}
