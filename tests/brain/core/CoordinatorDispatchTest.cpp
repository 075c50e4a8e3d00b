/*
 * Feeds acoustic stimuli to TavrelBrain with scripted machines in place of the real ones, and
 * reads from a shared journal which machine was asked, which cleaned up and which recognition mode
 * or microphone signal followed. The fixture hands its phone script over when the world starts,
 * then swaps the basic machine for a scripted one, so scripts have to be set in that order. A
 * machine's integer answer decides whether control is kept, passed on, asked for again or given
 * back. The last test leaves the machines aside and follows the count of requests to stop
 * listening.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <deque>

#include "brain/core/BaseStateMachine.h"
#include "brain/core/BasicStateMachine.h"
#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

// A machine that answers from a script and records what it was asked.
class ScriptedMachine : public BaseStateMachine {
public:
    // The name is assigned in the body because name_ is inherited, and a constructor's initializer
    // list can't set a base class member.
    ScriptedMachine(std::shared_ptr<Journal> j, QString name, std::deque<int> answers)
        : j_(std::move(j)), answers_(std::move(answers)) {
        name_ = std::move(name);
    }
    // Expects an acoustic stimulus: the cast is to a reference, so another kind would throw
    // std::bad_cast. The call is journaled before an answer is picked, so a call beyond the end of
    // the script still leaves a trace.
    int respondToStimulus(const Stimulus& s) override {
        auto cmd = dynamic_cast<const AcousticStimulus&>(s).voiceCommand();
        j_->add(QStringLiteral("%1.respond(%2)").arg(name_, cmd->getCmd()));
        // A script that has run out passes the stimulus on, as answer 2 does. With {4, 0} the
        // first call gives 4, the second 0, and a third would give 2.
        if (answers_.empty()) return 2;
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    }
    void cleanUpAndReturnToSteadyState() override { j_->add(name_ + ".cleanUp"); }

private:
    std::shared_ptr<Journal> j_;
    std::deque<int> answers_;
};

// Uses the same text for the first two arguments of the synthetic command, so the journal shows
// the word given here.
AcousticStimulus stimulus(const QString& cmd, int subType = 0, int index = 0) {
    return AcousticStimulus(VoiceCommand::synthetic(cmd, cmd, index, subType), 0);
}

class Dispatch : public ::testing::Test {
protected:
    FakeBrainWorld world;
    // Copied into the phone machine when the factory runs during world.start(); changing it later
    // doesn't reach a machine already built.
    std::deque<int> phoneAnswers;

    void SetUp() override {
        world.phoneMachine = [this] { return std::make_unique<ScriptedMachine>(world.journal, "phone", phoneAnswers); };
    }
    // Replaces the basic machine by a scripted one (the phone machine stays).
    void scriptBasic(std::deque<int> answers) {
        // getStateMachines() gives a const view, so the cast is what lets a test replace slot 0.
        // Call this after world.start(), when that slot exists; the assignment destroys the
        // previous basic machine, so pointers to it become invalid.
        auto& machines = const_cast<std::vector<std::unique_ptr<BaseStateMachine>>&>(TavrelBrain::getStateMachines());
        machines[0] = std::make_unique<ScriptedMachine>(world.journal, "basic", std::move(answers));
    }
};

}  // namespace

TEST_F(Dispatch, SetUpBuildsTheTwoMachinesInOrder) {
    phoneAnswers = {};
    world.start();
    const auto& machines = TavrelBrain::getStateMachines();
    // Stops the test on a wrong size, since the next lines index both slots.
    ASSERT_EQ(machines.size(), 2u);
    EXPECT_EQ(machines[0]->getName(), "Basic SM");
    EXPECT_EQ(machines[1]->getName(), "phone");
    EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 0);
}

TEST_F(Dispatch, AnswersTable) {
    // Scripts list the answers to the "go" stimulus; the answers needed to reach startIndex 1 are
    // put in front by the loop.
    struct Row {
        const char* name;
        std::deque<int> basic;
        std::deque<int> phone;
        int startIndex;
        QStringList expected;  // journal after the stimulus
        int index;             // active machine afterwards
    };
    const std::vector<Row> rows = {
        {"0 finishes: clean up, back to 0, mode 1", {0}, {}, 0,
         {"basic.respond(go)", "basic.cleanUp", "vic.switchToRecognitionMode(1)"}, 0},
        {"3 aborts like 0", {3}, {}, 0,
         {"basic.respond(go)", "basic.cleanUp", "vic.switchToRecognitionMode(1)"}, 0},
        {"an unknown answer is taken as 0", {7}, {}, 0,
         {"basic.respond(go)", "basic.cleanUp", "vic.switchToRecognitionMode(1)"}, 0},
        {"1 keeps the first machine active", {1}, {}, 0, {"basic.respond(go)"}, 0},
        {"2 passes on; the phone machine keeps control with 1", {2}, {1}, 0,
         {"basic.respond(go)", "phone.respond(go)"}, 1},
        {"2 from both changes nothing", {2}, {2}, 0, {"basic.respond(go)", "phone.respond(go)"}, 0},
        {"4 asks the same machine again", {4, 0}, {}, 0,
         {"basic.respond(go)", "basic.respond(go)", "basic.cleanUp", "vic.switchToRecognitionMode(1)"}, 0},
        {"4 then 2 passes on after the second answer", {4, 2}, {0}, 0,
         {"basic.respond(go)", "basic.respond(go)", "phone.respond(go)", "phone.cleanUp",
          "vic.switchToRecognitionMode(1)"}, 0},
        {"an active phone machine is asked first; basic not consulted", {0}, {1}, 1, {"phone.respond(go)"}, 1},
        {"the phone machine finishing hands control back", {0}, {0}, 1,
         {"phone.respond(go)", "phone.cleanUp", "vic.switchToRecognitionMode(1)"}, 0},
        {"the active phone machine answering 2 leaves it active", {0}, {2}, 1, {"phone.respond(go)"}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts the world afresh. Rows with startIndex 0 compare the whole journal
        // without clearing it, so start-up has to leave it empty.
        world.install();
        std::deque<int> phone = row.phone;
        if (row.startIndex == 1) phone.push_front(1);
        phoneAnswers = phone;
        world.start();
        std::deque<int> basic = row.basic;
        // For the row with basic {0} and phone {1}, the scripts become {2, 0} and {1, 1}. "start"
        // uses up the 2 and the first 1, and "go" then takes the second 1 from the phone machine
        // while basic's 0 stays unused.
        if (row.startIndex == 1) basic.push_front(2);
        scriptBasic(basic);
        if (row.startIndex == 1) {
            // Basic passes, the phone machine keeps control.
            TavrelBrain::respondToStimulus(stimulus("start"));
            world.journal->clear();
        }
        if (row.startIndex == 1) { ASSERT_EQ(TavrelBrain::getActiveStateMachineIndex(), 1); }
        TavrelBrain::respondToStimulus(stimulus("go"));
        EXPECT_EQ(world.journal->list(), row.expected);
        EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), row.index);
    }
}

TEST_F(Dispatch, AMachineThatAlwaysAsksAgainIsStopped) {
    world.start();
    // The script is far longer than the limit of 100 calls, so the dispatcher has to give up by
    // itself and not because the answers ran out. Giving up is expected to end like a finished
    // machine, with a clean-up and index 0.
    scriptBasic(std::deque<int>(1000, 4));
    TavrelBrain::respondToStimulus(stimulus("loop"));
    EXPECT_LT(world.journal->count("basic.respond(loop)"), 100);
    EXPECT_TRUE(world.journal->contains("basic.cleanUp"));
    EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 0);
}

// Edit mode and blocking alerts share one counter. Each hold sends signal 1, while signal 5 goes
// out when a release leaves the count at zero: 2 to 1 is silent, 1 to 0 sends 5.
TEST_F(Dispatch, ListeningHolds) {
    world.start();
    auto micSignals = [&] { return world.journal->starting("vic.respondToSignal"); };
    TavrelBrain::viewEnteredEditMode();
    TavrelBrain::aBlockingUIAlertWillBeShownBy("Login");
    EXPECT_EQ(micSignals(), QStringList({"vic.respondToSignal(1)", "vic.respondToSignal(1)"}));
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 2);

    world.journal->clear();
    TavrelBrain::viewFinishedEditMode();
    EXPECT_TRUE(micSignals().isEmpty());  // one hold still open: the microphone stays off
    TavrelBrain::aBlockingUIAlertWillBeHiddenBy("Login");
    EXPECT_EQ(micSignals(), QStringList({"vic.respondToSignal(5)"}));
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);

    world.journal->clear();
    TavrelBrain::viewFinishedEditMode();  // a release with none open
    EXPECT_EQ(micSignals(), QStringList({"vic.respondToSignal(5)"}));
    // Had the extra release taken the count to -1, the next hold would only bring it back to 0 and
    // the matching release would end at -1 again.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);

    world.journal->clear();
    TavrelBrain::viewEnteredEditMode();  // never went below zero: one hold is one hold
    TavrelBrain::viewFinishedEditMode();
    EXPECT_EQ(micSignals(), QStringList({"vic.respondToSignal(1)", "vic.respondToSignal(5)"}));
}
