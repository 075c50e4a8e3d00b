/*
 * Drives the basic state machine with voice-command stimuli and checks its answer code, its state,
 * the spoken text and the journalled calls. Some tests call the machine directly and so see one
 * transition at a time. Others go through TavrelBrain::respondToStimulus, which also carries a
 * confirmed action through to its execution and cleans up afterwards. State 0 is steady, 1 waits
 * for a confirmation and 3 holds a confirmed action that has yet to run. The count of logout tries
 * is static, so it is shared by all tests and has to be set before it matters.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <cmath>

#include "brain/core/BasicStateMachine.h"
#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

// The text fills both string arguments. The default confidence and SNR clear every threshold
// tested here, so a test passes its own values only when it is about recognition quality.
AcousticStimulus command(const QString& cmd, int subType, int index, float confidence = 0.99f, float snr = 100.0f) {
    return AcousticStimulus(
        VoiceCommand::initVoiceCommandStimulusDataWithCmd(cmd, cmd, index, subType, confidence, snr), 0);
}

// With the defaults the action asks for neither input nor confirmation, so the key alone decides:
// "share" and "delete" still bring up the dialog, while "favorite" runs at once.
std::shared_ptr<const ViewToolbarAction> action(const QString& key, const QString& label, int needConfirmation = 0,
                                                int inputType = 0, const QString& inputDescription = QString()) {
    return std::make_shared<const ViewToolbarAction>(
        ViewToolbarAction{key, label, needConfirmation, inputType, inputDescription});
}

class BasicMachine : public ::testing::Test {
protected:
    FakeBrainWorld world;
    std::unique_ptr<FakeView> view;
    // Borrowed from the list TavrelBrain holds, not owned. It must be fetched again whenever the
    // world is restarted.
    BasicStateMachine* machine = nullptr;

    void SetUp() override {
        world.start();
        view = std::make_unique<FakeView>(world.journal, "view");
        world.navigation->top = view.get();
        // The cast is unchecked and relies on the basic machine being first in the list.
        // NameAndSteadyState confirms that by its name.
        machine = static_cast<BasicStateMachine*>(TavrelBrain::getStateMachines()[0].get());
        // The counter is static, so without this a test would inherit the tries left by the one
        // before it.
        BasicStateMachine::setTries(1);
        world.journal->clear();
    }
    // Entries carry a prefix for the way they were read: "say:" for readUnInterrupted and
    // "interrupt:" for readInterrupted.
    QStringList spoken() const { return world.vic->spoken; }
    // The spoken texts are kept in a list apart from the journal, so both have to be emptied
    // before the next step is judged.
    void forget() {
        world.journal->clear();
        world.vic->spoken.clear();
    }
};

}  // namespace

TEST_F(BasicMachine, NameAndSteadyState) {
    EXPECT_EQ(machine->getName(), "Basic SM");
    EXPECT_EQ(machine->getCurrentState(), 0);
    EXPECT_TRUE(machine->getActionToPerform().isNull());
    // A stimulus that is not a voice command gets 2, the same answer as a system command the
    // machine does not handle.
    EXPECT_EQ(machine->respondToStimulus(Stimulus()), 2);
}

// Answer 0 means the command was handled and 2 that it was passed on. Indices 14, 17 and 18 are
// not in the table because help, battery and logout have tests of their own.
TEST_F(BasicMachine, SystemCommandTable) {
    struct Row {
        int index;
        int answer;
        QStringList spoken;
        // Entries that must be present among others. An empty list means the journal is not
        // checked for that row.
        QStringList journalHas;
    };
    const std::vector<Row> rows = {
        {0, 0, {"say:going home"}, {"nav.titleTouch", "vic.readUnInterrupted(going home,nil,0,YES,NO)"}},
        {1, 0, {"say:going back"}, {"nav.pop(YES)", "vic.readUnInterrupted(going back,nil,0,YES,NO)"}},
        {2, 0, {"interrupt:S[14/introduce/I/3]"}, {"vic.readInterrupted(S[14/introduce/I/3],nil,NO,NO)"}},
        {3, 0, {"interrupt:S[14/introduce/I/3]"}, {}},
        {4, 0, {"say:A[time?|key]"}, {"vic.readUnInterrupted(A[time?|key],nil,0,NO,NO)"}},
        {5, 0, {"say:A[date?|key]"}, {}},
        {6, 0, {"say:A[I love you]"}, {}},
        {7, 0, {"say:A[I hate you]"}, {}},
        {8, 0, {"interrupt:A[Are you smart?]"}, {}},
        {9, 0, {"interrupt:A[You're stupid]"}, {}},
        {10, 0, {"say:A[Fuck you]"}, {}},
        {11, 0, {"say:A[Suck it]"}, {}},
        {12, 2, {}, {}},
        {13, 0, {"say:A[Fuck you]"}, {}},
        {15, 0, {"say:A[Where am I?|key]"}, {}},
        {16, 0, {"say:A[Wassup?|key]"}, {}},
        {19, 0, {"say:A[Do you like Pandora|key]"}, {}},
        {20, 0, {"say:A[What is Pandora|key]"}, {}},
        {21, 0, {"say:A[Recommend a music App|key]"}, {}},
        {22, 0, {"say:A[Pandora|key]"}, {}},
        {23, 0, {"say:A[What is the number one App|key]"}, {}},
        {24, 0, {"say:A[What is your favorite app|key]"}, {}},
        {25, 0, {"say:A[What do you think of Pandora|key]"}, {}},
        {26, 0, {"say:A[Do you use Pandora|key]"}, {}},
        {27, 2, {}, {}},
        {-1, 2, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        forget();
        // Starting from 3 makes both outcomes visible: a handled command brings the counter to 1,
        // a passed-on one leaves it at 3.
        BasicStateMachine::setTries(3);
        EXPECT_EQ(machine->respondToStimulus(command("key", 0, row.index)), row.answer);
        EXPECT_EQ(spoken(), row.spoken);
        for (const auto& entry : row.journalHas) EXPECT_TRUE(world.journal->contains(entry)) << entry.toStdString();
        // Handled rows reset the logout attempts; passed-on ones say nothing and keep them.
        EXPECT_EQ(BasicStateMachine::getTries(), row.answer == 0 ? 1 : 3);
    }
}

// Only the touch on the title depends on the kind of controller. The command still counts as
// handled and is still announced.
TEST_F(BasicMachine, HomeOnlyTouchesAScreenController) {
    world.navigation->tavrelViewController = false;
    EXPECT_EQ(machine->respondToStimulus(command("home", 0, 0)), 0);
    EXPECT_FALSE(world.journal->contains("nav.titleTouch"));
    EXPECT_EQ(spoken(), QStringList({"say:going home"}));
}

// Asking for help when it is already on top changes nothing: no second help screen, no layout
// refresh, and the logout tries stay at 3. In the other rows the tries go back to 1.
TEST_F(BasicMachine, Help) {
    struct Row {
        const char* name;
        bool tavrelController;
        bool helpOnTop;
        bool activeView;
        // Compared with the start of the journal only, since a layout refresh adds further entries
        // after these.
        QStringList expectedStart;
        int tries;
        bool layoutRefreshed;
    };
    const std::vector<Row> rows = {
        {"shows help", true, false, true,
         {"nav.showHelp", "vic.readUnInterrupted(Accessing Help,nil,0,YES,NO)"}, 1, true},
        {"already on help", true, true, true,
         {"vic.readUnInterrupted(I'm already trying to help you,nil,0,YES,NO)"}, 3, false},
        {"not a screen controller", false, false, true,
         {"vic.readUnInterrupted(Accessing Help,nil,0,YES,NO)"}, 1, true},
        {"no active view", true, false, false,
         {"nav.showHelp", "vic.readUnInterrupted(Accessing Help,nil,0,YES,NO)"}, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        forget();
        BasicStateMachine::setTries(3);
        world.navigation->tavrelViewController = row.tavrelController;
        world.navigation->helpOnTop = row.helpOnTop;
        world.navigation->top = row.activeView ? view.get() : nullptr;
        EXPECT_EQ(machine->respondToStimulus(command("help", 0, 14)), 0);
        const QStringList j = world.journal->list();
        EXPECT_EQ(j.mid(0, row.expectedStart.size()), row.expectedStart);
        // The commit stands for the whole layout refresh. It needs an active view, so it is
        // missing when the top view is null even though help is shown.
        EXPECT_EQ(j.contains("vic.commitCurrentCommands"), row.layoutRefreshed);
        EXPECT_EQ(BasicStateMachine::getTries(), row.tries);
    }
}

TEST_F(BasicMachine, Battery) {
    // The percentage is cut, not rounded: 0.999 gives 99. Stored floats need care, because 0.57f
    // is slightly below 0.57 and plain truncation of the widened value times 100 would give 56
    // instead of 57. A level of -1 means that no reading is available.
    const std::vector<std::pair<double, QString>> rows = {
        {0.5, "say:your battery level is 50 percent"},
        {0.999, "say:your battery level is 99 percent"},
        {0.0, "say:your battery level is 0 percent"},
        {1.0, "say:your battery level is 100 percent"},
        {-1.0, "say:Unable to get battery Status"},
        // Whole percentages as the power supply reports them, stored as floats.
        {double(0.57f), "say:your battery level is 57 percent"},
        {double(0.01f), "say:your battery level is 1 percent"},
        {double(0.53f), "say:your battery level is 53 percent"},
        {double(0.96f), "say:your battery level is 96 percent"},
    };
    for (const auto& [level, expected] : rows) {
        SCOPED_TRACE(level);
        world.batteryLevel = level;
        forget();
        EXPECT_EQ(machine->respondToStimulus(command("battery", 0, 17)), 0);
        EXPECT_EQ(spoken(), QStringList({expected}));
    }
}

TEST_F(BasicMachine, LogoutThresholds) {
    const QString noise = "say:There is too much noise!, please say it clearly";
    // Every ordered comparison with NaN is false. The check must therefore demand a value above
    // the threshold; refusing only values below it would let NaN through and log the user out.
    const float nan = std::nanf("");
    struct Attempt {
        QString cmd;
        int index;
        float confidence;
        float snr;
        bool loggedOut;  // for logout attempts
    };
    struct Row {
        const char* name;
        std::vector<Attempt> attempts;
    };
    const std::vector<Row> rows = {
        {"clear first attempt", {{"logout", 18, 0.56f, 46.0f, true}}},
        {"first attempt needs more than 0.55", {{"logout", 18, 0.54f, 46.0f, false}}},
        {"SNR must be above 45", {{"logout", 18, 0.9f, 45.0f, false}}},
        {"confidence not a number", {{"logout", 18, nan, 80.0f, false}}},
        {"SNR not a number", {{"logout", 18, 0.9f, nan, false}}},
        {"second attempt needs 0.45", {{"logout", 18, 0.5f, 50.0f, false}, {"logout", 18, 0.46f, 50.0f, true}}},
        {"fourth attempt needs 0.35",
         {{"logout", 18, 0.1f, 50.0f, false},
          {"logout", 18, 0.1f, 50.0f, false},
          {"logout", 18, 0.1f, 50.0f, false},
          {"logout", 18, 0.36f, 50.0f, true}}},
        {"another command in between resets to 0.55",
         {{"logout", 18, 0.1f, 50.0f, false},
          {"logout", 18, 0.1f, 50.0f, false},
          {"home", 0, 0.9f, 50.0f, false},
          {"logout", 18, 0.5f, 50.0f, false}}},
        {"touch always passes", {{"logout", 18, 0.99f, 100.0f, true}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row counts its attempts from the first. Within a row the counter is left alone,
        // because its growth is what lowers the threshold.
        BasicStateMachine::setTries(1);
        for (const auto& a : row.attempts) {
            forget();
            EXPECT_EQ(machine->respondToStimulus(command(a.cmd, 0, a.index, a.confidence, a.snr)), 0);
            // Another command is there only for its effect on the counter. After "home" a
            // confidence of 0.5 is measured against 0.55 again and fails, although it would have
            // passed as a second attempt.
            if (a.index != 18) continue;
            EXPECT_EQ(world.journal->contains("app.showLoginWindow"), a.loggedOut);
            // Exactly one of the two happens: either the login window appears or the noise message
            // is spoken.
            EXPECT_EQ(spoken().contains(noise), !a.loggedOut);
        }
    }
}

// The index counts from zero and the spoken number from one, so index 2 without text becomes
// "accessing item 3". The view receives the same replacement text that is spoken, together with
// the unchanged index.
TEST_F(BasicMachine, ItemSelection) {
    struct Row {
        const char* name;
        QString cmd;
        int index;
        bool activeView;
        bool itemModel;
        BrainViewKind kind;
        QStringList spoken;
        // Left null when the view must not be called at all.
        QString responded;
    };
    const std::vector<Row> rows = {
        {"spoken item", "next", 3, true, true, BrainViewKind::Other, {"say:next"}, "view.respondToVoiceCommand(next,3)"},
        {"missing text", QString(), 2, true, true, BrainViewKind::Other, {"say:accessing item 3"},
         "view.respondToVoiceCommand(accessing item 3,2)"},
        {"custom", "custom", 4, true, true, BrainViewKind::Other, {"say:accessing item 5"},
         "view.respondToVoiceCommand(accessing item 5,4)"},
        {"custom on a screen without an item model", "custom", 4, true, false, BrainViewKind::Other, {}, {}},
        {"custom on a header-body pager", "custom", 4, true, true, BrainViewKind::HeaderBodyPager, {}, {}},
        {"no active view", "next", 1, false, true, BrainViewKind::Other, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        forget();
        world.navigation->top = row.activeView ? view.get() : nullptr;
        world.navigation->itemModel = row.itemModel;
        view->kind = row.kind;
        // The answer is 0 in every row, also when nothing is spoken and no view is called, so the
        // code alone does not tell whether an item was opened.
        EXPECT_EQ(machine->respondToStimulus(command(row.cmd, 1, row.index)), 0);
        EXPECT_EQ(spoken(), row.spoken);
        EXPECT_EQ(world.journal->starting("view.respondToVoiceCommand"),
                  row.responded.isEmpty() ? QStringList() : QStringList({row.responded}));
        if (!row.spoken.isEmpty()) {
            // mid(4) removes the four characters of "say:" to recover the text passed to the voice
            // controller.
            EXPECT_TRUE(world.journal->contains(QStringLiteral("vic.readUnInterrupted(%1,nil,0,YES,NO)").arg(row.spoken[0].mid(4))));
        }
    }
}

// Follows one confirmation from start to end through the coordinator. The action has its
// confirmation flag at 0, so it is the key "share" that makes the machine ask.
TEST_F(BasicMachine, TouchedShareAsksForConfirmationAndYesExecutesIt) {
    view->actions["share"] = action("share", "Share");
    TavrelBrain::respondToStimulus(command("share", 2, -1));
    EXPECT_EQ(machine->getCurrentState(), 1);
    EXPECT_EQ(machine->getActionToPerform(), "share");
    auto dialog = world.dialogs->dialog;
    // Stops the test here if no dialog was created, since the lines below dereference it.
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->shown);
    EXPECT_EQ(dialog->title, "Confirm");
    EXPECT_EQ(dialog->dialogType, 7);
    EXPECT_EQ(dialog->message, "S[2/Share/nil/1]");  // label without a blank: what is missing
    EXPECT_EQ(dialog->spokenSentence, "S[2/Share/nil/1]");
    EXPECT_EQ(dialog->button1, "Yes");
    EXPECT_EQ(dialog->button2, "No");
    EXPECT_FALSE(dialog->enableInput);
    EXPECT_FALSE(dialog->speakable);
    EXPECT_FALSE(dialog->autoDismiss);
    // The dialog has no delegate to report to; the user's answer reaches the machine as an
    // ordinary yes or no stimulus.
    EXPECT_EQ(dialog->delegate, nullptr);
    EXPECT_EQ(spoken(), QStringList({"say:S[2/Share/nil/1]"}));
    // Recognition goes to mode 3 while the question is open and back to mode 1 once it has been
    // answered.
    EXPECT_EQ(world.journal->starting("vic.switchToRecognitionMode"), QStringList({"vic.switchToRecognitionMode(3)"}));

    forget();
    TavrelBrain::respondToStimulus(command("yes", 7, 1));  // the dialog's Yes button
    // The whole journal is compared, so the order is fixed: the dialog closes before the view runs
    // the action, and the result is spoken after that. One call takes the machine from state 1
    // through 3 to 0.
    EXPECT_EQ(world.journal->list(), QStringList({
                                         "dialog.hide",
                                         "view.executeShare",
                                         "vic.readUnInterrupted(confirmed,nil,0,NO,NO)",
                                         "dialog.hide",  // the coordinator's clean-up
                                         "vic.switchToRecognitionMode(1)",
                                     }));
    EXPECT_EQ(machine->getCurrentState(), 0);
    EXPECT_TRUE(machine->getActionToPerform().isNull());
}

// The action's own input description wins over a generated statement, and the fixed sentence is
// used when the statement is null or empty. An input type other than 0 also turns on the text
// field.
TEST_F(BasicMachine, ConfirmationMessagePrecedence) {
    struct Row {
        const char* name;
        std::shared_ptr<const ViewToolbarAction> act;
        // Three cases: nullopt keeps the generator's default answer, a null string stands for no
        // statement, and an empty string is a statement without text.
        std::optional<QString> generatorAnswer;  // for the statement key below
        QString statementKey;
        QString message;
        bool input;
    };
    const QString sir = "Sir, I need your confirmation to complete this operation?";
    const std::vector<Row> rows = {
        {"input description first", action("mail", "Send mail", 0, 2, "Type the address"), std::nullopt, "",
         "Type the address", true},
        {"label with a blank: empty what", action("mail", "Send mail", 1), std::nullopt, "", "S[2/Send mail//1]", false},
        {"label without a blank: missing what", action("delete", "Delete"), std::nullopt, "", "S[2/Delete/nil/1]", false},
        {"empty statement", action("delete", "Delete"), QString(""), "2/Delete/nil/1", sir, false},
        {"no statement", action("delete", "Delete"), QString(), "2/Delete/nil/1", sir, false},
        {"simple text input, no description", action("note", "Note", 0, 1), std::nullopt, "", "S[2/Note/nil/1]", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row ends with a confirmation pending, and in that state a new view action would
        // cancel it instead of opening a dialog. The world is therefore rebuilt, which also means
        // setting the top view and fetching the machine again.
        world.install();
        world.start();
        world.navigation->top = view.get();
        machine = static_cast<BasicStateMachine*>(TavrelBrain::getStateMachines()[0].get());
        view->actions.clear();
        view->actions[row.act->action] = row.act;
        if (row.generatorAnswer) world.generator->statements[row.statementKey] = *row.generatorAnswer;
        TavrelBrain::respondToStimulus(command(row.act->action, 2, -1));
        ASSERT_TRUE(world.dialogs->dialog);
        EXPECT_EQ(world.dialogs->dialog->message, row.message);
        EXPECT_EQ(world.dialogs->dialog->enableInput, row.input);
        EXPECT_EQ(machine->getCurrentState(), 1);
    }
}

// With no dialog there is no typed text, so the view gets nil as the second argument.
TEST_F(BasicMachine, ActionWithoutInputOrConfirmationRunsAtOnce) {
    view->actions["favorite"] = action("favorite", "Favorite");
    TavrelBrain::respondToStimulus(command("favorite", 2, 99));
    EXPECT_EQ(world.journal->starting("view.executeCustom"), QStringList({"view.executeCustom(favorite,nil)"}));
    EXPECT_EQ(spoken(), QStringList({"say:confirmed"}));
    EXPECT_FALSE(world.journal->contains("dialog.show"));
    EXPECT_EQ(machine->getCurrentState(), 0);

    // A view that cannot run it.
    forget();
    // Without the operation the action cannot be carried out, so the user hears "canceled" instead
    // of "confirmed".
    view->implementsCustom = false;
    TavrelBrain::respondToStimulus(command("favorite", 2, 99));
    EXPECT_EQ(spoken(), QStringList({"say:canceled"}));
}

TEST_F(BasicMachine, ConfirmedCustomActionGetsTheTypedText) {
    view->actions["note"] = action("note", "Note", 0, 1);
    TavrelBrain::respondToStimulus(command("note", 2, 99));
    // Has to be set before the Yes, because the text is taken from the dialog when the confirmed
    // action runs.
    world.dialogs->dialog->input = "hello";
    TavrelBrain::respondToStimulus(command("yes", 7, 1));
    EXPECT_EQ(world.journal->starting("view.executeCustom"), QStringList({"view.executeCustom(note,hello)"}));
}

// The key "delete_comment" leads to a question although the action does not request one, and Yes
// runs executeDelete, not the custom operation.
TEST_F(BasicMachine, DeleteKeysAlwaysAskAndRunTheDeleteOperation) {
    view->actions["delete_comment"] = action("delete_comment", "Delete");
    TavrelBrain::respondToStimulus(command("delete_comment", 2, 99));
    EXPECT_EQ(machine->getCurrentState(), 1);
    TavrelBrain::respondToStimulus(command("yes", 7, 1));
    EXPECT_TRUE(world.journal->contains("view.executeDelete"));
    // Only the last text matters, since the question itself was spoken first.
    EXPECT_EQ(spoken().last(), "say:confirmed");

    forget();
    view->implementsDelete = false;
    TavrelBrain::respondToStimulus(command("delete_comment", 2, 99));
    TavrelBrain::respondToStimulus(command("yes", 7, 1));
    EXPECT_EQ(spoken().last(), "say:canceled");
}

// Three causes end in the same refusal: the view has no action for the key, it has no toolbar
// lookup, or there is no active view. The refusal counts as handled and answers 0.
TEST_F(BasicMachine, UnboundActionsAreRefusedAloud) {
    view->actions["share"] = action("share", "Share");
    EXPECT_EQ(machine->respondToStimulus(command("print", 2, -1)), 0);
    EXPECT_EQ(spoken(), QStringList({"say:print is not working in this context"}));
    forget();
    view->implementsToolbarLookup = false;
    // Sub type 3 is refused with the same sentence as sub type 2.
    EXPECT_EQ(machine->respondToStimulus(command("share", 3, -1)), 0);
    EXPECT_EQ(spoken(), QStringList({"say:share is not working in this context"}));
    forget();
    world.navigation->top = nullptr;
    EXPECT_EQ(machine->respondToStimulus(command("share", 2, -1)), 0);
    EXPECT_EQ(spoken(), QStringList({"say:share is not working in this context"}));
}

// In the steady state a yes has nothing to refer to. The machine answers 3 and stays silent.
TEST_F(BasicMachine, YesOrNoWithNothingToConfirmAborts) {
    EXPECT_EQ(machine->respondToStimulus(command("yes", 7, 1)), 3);
    EXPECT_TRUE(spoken().isEmpty());
}

// Answer 1 keeps waiting, 4 reports a confirmed action still to be run, and 0 ends the dialogue.
// Calling the machine directly shows state 3, which the coordinator would pass through within the
// same call.
TEST_F(BasicMachine, AnswersWhileWaitingForConfirmation) {
    struct Row {
        const char* name;
        AcousticStimulus answer;
        int response;
        int state;
        QStringList spoken;
    };
    const QString noisy = "say:There is too much noise!, please confirm clearly";
    // Either measure is enough for a yes: SNR 41 passes with confidence 0.5, and confidence 0.6
    // passes with SNR 10. With 0.5 and 35 both fall short, so the machine asks again and keeps the
    // action.
    const std::vector<Row> rows = {
        {"noisy yes", command("yes", 7, 1, 0.5f, 35.0f), 1, 1, {noisy}},
        {"yes with enough SNR", command("yes", 7, 1, 0.5f, 41.0f), 4, 3, {}},
        {"yes with enough confidence", command("yes", 7, 1, 0.6f, 10.0f), 4, 3, {}},
        {"no", command("no", 7, 0), 0, 0, {"say:canceld"}},
        {"another view action", command("share", 2, -1), 0, 0, {"say:canceld"}},
        {"garbage keeps waiting", command("???", 11, 0), 1, 1, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row before may have left the machine in state 1 or 3. There "share" would be taken
        // as an answer and not open the new question required below.
        machine->cleanUpAndReturnToSteadyState();
        view->actions["share"] = action("share", "Share");
        ASSERT_EQ(machine->respondToStimulus(command("share", 2, -1)), 1);
        forget();
        // Any value other than 1 would do; it lets the check below see the reset.
        BasicStateMachine::setTries(2);
        EXPECT_EQ(machine->respondToStimulus(row.answer), row.response);
        EXPECT_EQ(machine->getCurrentState(), row.state);
        EXPECT_EQ(spoken(), row.spoken);
        // Rows that end the dialogue must also forget the action, close the dialog and reset the
        // tries. The others still need their action, so they skip these checks.
        if (row.state == 0) {
            EXPECT_TRUE(machine->getActionToPerform().isNull());
            EXPECT_TRUE(world.journal->contains("dialog.hide"));
            EXPECT_EQ(BasicStateMachine::getTries(), 1);
        }
    }
}

TEST_F(BasicMachine, ConfirmedWithNoViewOnScreenIsCanceled) {
    view->actions["share"] = action("share", "Share");
    machine->respondToStimulus(command("share", 2, -1));
    // Called directly, the first yes only moves the machine to state 3. The action runs on the
    // next stimulus, which leaves room to take the view away in between.
    machine->respondToStimulus(command("yes", 7, 1));
    ASSERT_EQ(machine->getCurrentState(), 3);
    world.navigation->top = nullptr;
    forget();
    EXPECT_EQ(machine->respondToStimulus(command("yes", 7, 1)), 0);
    // The exact comparison also shows that no operation was called on the view that has gone.
    EXPECT_EQ(world.journal->list(), QStringList({"dialog.hide", "vic.readUnInterrupted(canceled,nil,0,NO,NO)"}));
}

TEST_F(BasicMachine, UnknownStateResetsAndAborts) {
    // Forces a state the machine has no handling for. The stimulus is then not acted on: the
    // machine returns to state 0, hides the dialog and answers 3.
    machine->setCurrentState(2);
    EXPECT_EQ(machine->respondToStimulus(command("share", 2, -1)), 3);
    EXPECT_EQ(machine->getCurrentState(), 0);
    EXPECT_TRUE(world.journal->contains("dialog.hide"));
}

// These sub types need no work from this machine, yet they count as handled and so interrupt a
// series of logout attempts.
TEST_F(BasicMachine, OtherSubTypesFinishAndResetTries) {
    for (int sub : {4, 5, 6, 8, 9, 10}) {
        SCOPED_TRACE(sub);
        BasicStateMachine::setTries(4);
        EXPECT_EQ(machine->respondToStimulus(command("x", sub, 0)), 0);
        EXPECT_EQ(BasicStateMachine::getTries(), 1);
    }
    // The same garbage answers 1 while a confirmation is pending, because there the machine has to
    // go on waiting.
    EXPECT_EQ(machine->respondToStimulus(command("???", 11, 0)), 0);  // garbage with nothing pending
}

TEST_F(BasicMachine, CleanUpClosesAPendingConfirmation) {
    machine->cleanUpAndReturnToSteadyState();
    EXPECT_FALSE(world.journal->contains("dialog.hide"));  // nothing pending: nothing to close
    view->actions["share"] = action("share", "Share");
    machine->respondToStimulus(command("share", 2, -1));
    // Drops the entries made while opening the dialog, so the hide found below must come from the
    // clean-up.
    forget();
    // A system command finishes the dialogue; the coordinator cleans the machine up.
    TavrelBrain::respondToStimulus(command("home", 0, 0));
    EXPECT_TRUE(world.journal->contains("dialog.hide"));
    EXPECT_EQ(machine->getCurrentState(), 0);
    EXPECT_TRUE(machine->getActionToPerform().isNull());
}
