/*
 * Plays whole phone call dialogues by feeding recognised voice commands to the state machine and
 * checking its answer, its state, the recognition mode, the panel text and the speech. Most
 * commands go straight to the machine through say, which returns the answer; tell sends them
 * through TavrelBrain, where the change of the active machine can be seen as well. The fakes for
 * the brain, the address book and telephony record what the machine asks of them. As an answer, 1
 * keeps the dialogue open, 0 ends it and 2 leaves the command unhandled.
 */
#include <gtest/gtest.h>

#include "brain/core/QtPrinters.h"
#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/phone/PhoneCallStateMachine.h"
#include "brain/phone/PhoneCallWiring.h"
#include "platform/contacts/testing/FakeAddressBook.h"
#include "platform/telephony/testing/FakeTelephony.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {

// These texts are compared in full, some also as the end of a longer sentence, so a change of
// wording in the machine has to be repeated here.
const QString kOptions = "Would you like to dial a number or call a contact?";
const QString kSayNumber = "Please say the number to call";
const QString kSayContact = "Please say the name of the contact you want to call";
const QString kSpell = "Please spell the contact name";
const QString kFailed = "Oops! I was unable to make your call, please make sure that screen is not locked";

class PhoneCall : public ::testing::Test {
protected:
    FakeBrainWorld world;
    std::shared_ptr<FakeAddressBook> book = std::make_shared<FakeAddressBook>();
    std::shared_ptr<FakeTelephony> telephony = std::make_shared<FakeTelephony>();
    // Not owned here. The pointer is noted when the factory builds the machine, and ownership goes
    // to the caller of the factory.
    PhoneCallStateMachine* machine = nullptr;
    // Delayed work is collected with its delay instead of being run. A test calls the stored
    // function itself and need not wait for real time to pass.
    std::vector<std::pair<int, std::function<void()>>> delayed;

    void SetUp() override {
        AddressBook::setShared(book);
        // Must be set before world.start(), during which the machine is created through it.
        world.phoneMachine = [this]() -> std::unique_ptr<BaseStateMachine> {
            auto m = std::make_unique<PhoneCallStateMachine>(telephony);
            m->setDelayedRunner([this](int ms, std::function<void()> f) { delayed.emplace_back(ms, std::move(f)); });
            machine = m.get();
            return m;
        };
        world.start();
        // The tests use machine without checking it, so a factory that was not called has to stop
        // the test here.
        ASSERT_NE(machine, nullptr);
        ASSERT_EQ(TavrelBrain::getStateMachines().size(), 2u);
    }
    void TearDown() override { AddressBook::setShared(nullptr); }

    // The index and the subtype are both integers, and the call below takes them in the opposite
    // order, after the texts. The compiler would not notice if they were swapped.
    static AcousticStimulus stimulus(int subType, int index, const QString& cmd, const QString& sentence,
                                     float confidence, float snr) {
        return AcousticStimulus(
            VoiceCommand::initVoiceCommandStimulusDataWithCmd(cmd, sentence, index, subType, confidence, snr), 0);
    }
    // Straight to the machine: its answer.
    int say(int subType, int index, const QString& cmd = {}, const QString& sentence = {}, float confidence = 0.99f,
            float snr = 100.0f) {
        return machine->respondToStimulus(stimulus(subType, index, cmd, sentence, confidence, snr));
    }
    // Through the coordinator.
    void tell(int subType, int index, const QString& cmd = {}, const QString& sentence = {}) {
        TavrelBrain::respondToStimulus(stimulus(subType, index, cmd, sentence, 0.99f, 100.0f));
    }
    // Index 12 means the call command only together with the system subtype.
    int call() { return say(VoiceCommandSubTypeSystem, 12, "call", "call"); }
    QString lastSpoken() const { return world.vic->spoken.isEmpty() ? QString() : world.vic->spoken.last(); }
    QString panel() const { return world.dialogs->options ? world.dialogs->options->question : QString(); }
    bool panelShown() const { return world.dialogs->options && world.dialogs->options->shown; }
    // Takes the mode from the last journal entry: "vic.switchToRecognitionMode(4)" is cut to "4)",
    // then to 4. The result is -1 if no switch was recorded.
    int lastMode() const {
        const QStringList modes = world.journal->starting("vic.switchToRecognitionMode(");
        return modes.isEmpty() ? -1 : modes.last().section('(', 1).chopped(1).toInt();
    }
    // Checks one step of the dialogue as a whole. The states are 0 idle, 1 number or contact, 2
    // say the number, 3 confirm, 4 say the contact, 5 choose one of the contact's numbers, 6 offer
    // to spell, 7 spell, and 8 choose among matches. Shown and spoken text are separate because
    // speech may carry an introduction or leave out numbers.
    void expectStep(int state, int mode, const QString& shown, const QString& spoken) {
        EXPECT_EQ(machine->getCurrentState(), state);
        EXPECT_EQ(lastMode(), mode);
        EXPECT_EQ(panel(), shown);
        EXPECT_TRUE(panelShown());
        // The fake voice stores sentences that interrupt current speech with this prefix.
        EXPECT_EQ(lastSpoken(), "interrupt:" + spoken);
    }
    // Ann: one mobile and two home numbers; Bob: one work number; Cy: none.
    void threeContacts() {
        // "home" and "Home" fall into one group, so Ann has two labels but three numbers to choose
        // from.
        book->add("Ann", {{"mobile", "111"}, {"home", "222"}, {"Home", "333"}});
        book->add("Bob", {{"work", "444"}});
        book->add("Cy");
    }
};

}  // namespace

TEST_F(PhoneCall, StartsIdleAndNamed) {
    EXPECT_EQ(machine->getName(), "Phone Call SM");
    EXPECT_EQ(machine->getCurrentState(), 0);
    // The index is -1 only until a dialogue starts: with the same machine, the call command sets
    // it to 0.
    EXPECT_EQ(machine->getContactIndex(), -1);
    EXPECT_TRUE(machine->getPhoneNumberToCall().getNumbers().isEmpty());
    EXPECT_TRUE(machine->getPhoneNumberToCall().getLabel().isNull());
}

TEST_F(PhoneCall, OnlyTheCallCommandStartsTheDialogue) {
    threeContacts();
    // Each of these three has either the wrong index or the wrong subtype. They must leave the
    // state alone and cause no speech.
    EXPECT_EQ(say(VoiceCommandSubTypeSystem, 11), 2);
    EXPECT_EQ(say(VoiceCommandSubTypeContextItem, 12), 2);
    EXPECT_EQ(say(VoiceCommandSubTypeGarbage, 12), 2);
    EXPECT_EQ(machine->getCurrentState(), 0);
    EXPECT_TRUE(world.vic->spoken.isEmpty());
    EXPECT_EQ(call(), 1);
    expectStep(1, 4, kOptions, kOptions);
    EXPECT_EQ(machine->getContactIndex(), 0);
}

TEST_F(PhoneCall, NoCarrierEndsTheDialogue) {
    threeContacts();
    // A carrier name of blanks counts as none, just like a null one. The dialogue ends before a
    // panel is shown.
    for (const QString& carrier : {QString(), QString("  \t ")}) {
        telephony->carrier = carrier;
        // Cleared in each round, because the whole list of sentences is compared below.
        world.vic->spoken.clear();
        EXPECT_EQ(call(), 0);
        EXPECT_EQ(machine->getCurrentState(), 0);
        EXPECT_EQ(world.vic->spoken,
                  QStringList({"interrupt:Sorry! Your device does not seem to be connected to any mobile network."}));
        EXPECT_FALSE(panelShown());
    }
}

TEST_F(PhoneCall, EmptyAddressBookGoesStraightToTheNumber) {
    EXPECT_EQ(call(), 1);
    // Without contacts there is nothing to choose, so state 1 is skipped. For the same reason "no"
    // leads back to state 2 below, while with contacts it leads to state 1.
    expectStep(2, 6, kSayNumber, kSayNumber);
    EXPECT_EQ(say(VoiceCommandSubTypeNumber, -1, "5551234", "5551234"), 1);
    expectStep(3, 3, "Are you sure you want to call 5551234 ?", "Are you sure you want to call 5551234 ?");
    EXPECT_EQ(machine->getPhoneNumberToCall().getNumbers(), QStringList({"5551234"}));
    // "no": the number is asked for again.
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 0, "no", "no"), 1);
    expectStep(2, 6, kSayNumber, kSayNumber);
    EXPECT_TRUE(telephony->opened.isEmpty());
}

TEST_F(PhoneCall, DialsTheNumberAsATelAddress) {
    EXPECT_EQ(call(), 1);
    // The number is taken from the sentence and not from the command "x". Blanks and brackets are
    // dropped for the address.
    EXPECT_EQ(say(VoiceCommandSubTypeNumber, -1, "x", "(555) 123 4567"), 1);
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes", "yes"), 0);
    EXPECT_EQ(telephony->opened, QStringList({"tel:5551234567"}));
    EXPECT_EQ(machine->getCurrentState(), 0);
    EXPECT_TRUE(machine->getPhoneNumberToCall().getNumbers().isEmpty());
    EXPECT_EQ(panel(), "Placing your call");
    EXPECT_EQ(lastSpoken(), "interrupt:Placing your call");
    // The panel hides itself a second later.
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, 1000);
    EXPECT_TRUE(panelShown());
    delayed[0].second();
    EXPECT_FALSE(panelShown());
}

TEST_F(PhoneCall, TheWholeDialogueThroughTheCoordinator) {
    threeContacts();
    tell(VoiceCommandSubTypeSystem, 12, "call", "call");
    // The phone machine is number 1 in the coordinator. Once the call is placed, number 0 is
    // active again.
    EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 1);
    tell(VoiceCommandSubTypePhoneCallOption, 1, "contact", "call a contact");
    EXPECT_EQ(machine->getCurrentState(), 4);
    tell(VoiceCommandSubTypeContactName, 1, "Bob", "Bob");
    EXPECT_EQ(panel(), "Are you sure you want to call Bob's work number");
    // Emptied so that the switch to mode 1 found below can only come from the end of the dialogue.
    world.journal->clear();
    tell(VoiceCommandSubTypeConfirmation, 1, "yes", "yes");
    EXPECT_EQ(telephony->opened, QStringList({"tel:444"}));
    EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 0);
    EXPECT_TRUE(world.journal->contains("vic.switchToRecognitionMode(1)"));
    // The placing panel stays up until it hides itself.
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(panel(), "Placing your call");
}

TEST_F(PhoneCall, PlatformRefusingTheCall) {
    // The fake still records the address it refuses. The call is announced before the attempt, so
    // the failure is spoken as a second sentence, and the dialogue ends with 0 all the same.
    telephony->accept = false;
    call();
    say(VoiceCommandSubTypeNumber, -1, "555", "555");
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes", "yes"), 0);
    EXPECT_EQ(telephony->opened, QStringList({"tel:555"}));
    EXPECT_EQ(world.vic->spoken.mid(world.vic->spoken.size() - 2),
              QStringList({"interrupt:Placing your call", "interrupt:" + kFailed}));
    EXPECT_EQ(machine->getCurrentState(), 0);
}

TEST_F(PhoneCall, NumbersThatAreNotPhoneNumbersAreNotDialled) {
    struct Row {
        const char* heard;
        const char* address;  // null: refused
    };
    // Blanks and brackets disappear, while a leading plus, hyphens and dots stay. The # is written
    // as %23, since a bare # would start the fragment of an address. Letters, commas, semicolons
    // and question marks cause a refusal, as does text without a digit such as "+-()". A refusal
    // comes only after the "yes": the number is confirmed first and checked when it is dialled.
    const std::vector<Row> rows = {
        {"+351 21-000.000", "tel:+35121-000.000"},
        {"*100#", "tel:*100%23"},
        {"555;phone-context=evil", nullptr},
        {"555?x=1", nullptr},
        {"555,1", nullptr},
        {"call me", nullptr},
        {"+-()", nullptr},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.heard);
        telephony->opened.clear();
        world.vic->spoken.clear();
        call();
        say(VoiceCommandSubTypeNumber, -1, "n", row.heard);
        EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes", "yes"), 0);
        if (row.address) {
            EXPECT_EQ(telephony->opened, QStringList({row.address}));
        } else {
            EXPECT_TRUE(telephony->opened.isEmpty());
            EXPECT_EQ(lastSpoken(), "interrupt:" + kFailed);
        }
        // Brings the machine back to its steady state, so each row starts the dialogue in the same
        // way.
        machine->cleanUpAndReturnToSteadyState();
    }
}

TEST_F(PhoneCall, NoisyYesKeepsTheQuestionOpen) {
    call();
    say(VoiceCommandSubTypeNumber, -1, "555", "555");
    // Both values are too low here. Below, confidence stays at 0.5 and only snr rises from 30 to
    // 41, which is enough for the "yes" to count.
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes", "yes", 0.5f, 30.0f), 1);
    EXPECT_EQ(lastSpoken(), "interrupt:There is too much noise!, please confirm clearly");
    EXPECT_EQ(machine->getCurrentState(), 3);
    EXPECT_TRUE(telephony->opened.isEmpty());
    // Either value good enough lets it through.
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes", "yes", 0.5f, 41.0f), 0);
    EXPECT_EQ(telephony->opened, QStringList({"tel:555"}));
}

TEST_F(PhoneCall, OptionListsForOneContactWithSeveralNumbers) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    expectStep(4, 5, kSayContact, kSayContact);
    world.journal->clear();
    EXPECT_EQ(say(VoiceCommandSubTypeContactName, 0, "Ann", "Ann"), 1);
    const QString heading = "Which number you want to call? Say: \n";
    // The mobile label has a single number, so speech names only the label. The two home numbers
    // are read out in full, because the label alone would not tell them apart.
    expectStep(5, 2, heading + " 1 for mobile:111 \n 2 for home:222 \n 3 for home:333 \n",
               heading + " 1 for mobile \n 2 for home:222 \n 3 for home:333 \n");
    // The entries between the bars are empty: the list only tells the recogniser how many choices
    // there are.
    EXPECT_EQ(world.journal->starting("vic.generateCustomContextCommands"),
              QStringList({"vic.generateCustomContextCommands(||)"}));  // three choices by number
    EXPECT_EQ(machine->getContactIndex(), 0);

    // Choosing 3 (index 2) selects the second home number.
    EXPECT_EQ(say(VoiceCommandSubTypeContextItem, 2, "3"), 1);
    // The number is part of the question because home has two of them. A label with one number is
    // named alone.
    const QString confirm = "Are you sure you want to call Ann's home number (333)";
    expectStep(3, 3, confirm, confirm);
    EXPECT_EQ(machine->getPhoneNumberToCall().getLabel(), "home");
    // The selection counts within the label and not within the list read out: after one mobile
    // number, the third choice is index 1 among the home numbers.
    EXPECT_EQ(machine->getPhoneNumberToCall().getSelectedNumber(), 1);
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes"), 0);
    EXPECT_EQ(telephony->opened, QStringList({"tel:333"}));
}

TEST_F(PhoneCall, ChoosingTheMobileNumber) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    say(VoiceCommandSubTypeContactName, 0, "Ann");
    EXPECT_EQ(say(VoiceCommandSubTypeContextItem, 0, "1"), 1);
    EXPECT_EQ(panel(), "Are you sure you want to call Ann's mobile number");
    EXPECT_EQ(machine->getPhoneNumberToCall().getSelectedNumber(), 0);
}

TEST_F(PhoneCall, ChoicesOutsideTheListAreNotHandled) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    // A contact position past the book, or negative.
    EXPECT_EQ(say(VoiceCommandSubTypeContactName, 3, "Ghost"), 2);
    EXPECT_EQ(say(VoiceCommandSubTypeContactName, -1, "Ghost"), 2);
    EXPECT_EQ(machine->getCurrentState(), 4);
    EXPECT_EQ(panel(), kSayContact);
    say(VoiceCommandSubTypeContactName, 0, "Ann");
    // A number past the three read out, or negative.
    EXPECT_EQ(say(VoiceCommandSubTypeContextItem, 3, "4"), 2);
    EXPECT_EQ(say(VoiceCommandSubTypeContextItem, -1, "0"), 2);
    EXPECT_EQ(machine->getCurrentState(), 5);
    // A refused choice must not leave part of a number behind for a later confirmation.
    EXPECT_TRUE(machine->getPhoneNumberToCall().getNumbers().isEmpty());
}

TEST_F(PhoneCall, ContactWithoutNumbersAsksForTheNameAgain) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    EXPECT_EQ(say(VoiceCommandSubTypeContactName, 2, "Cy"), 1);
    // Only the speech gives the reason. The panel shows the plain question again, and the dialogue
    // waits in state 4 for another name.
    expectStep(4, 5, kSayContact, "Oops, Cy does not have any number defined, " + kSayContact);
}

TEST_F(PhoneCall, ANamelessContactDoesNotShiftTheOthers) {
    book->add("Ann", {{"mobile", "111"}});
    // Stored between Ann and Bob but absent from the grammar. If the machine counted this person,
    // position 1 would dial 999.
    book->add(QString(), {{"mobile", "999"}});
    book->add("Bob", {{"home", "222"}});
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    // The grammar lists Ann and Bob: Bob is position 1.
    EXPECT_EQ(say(VoiceCommandSubTypeContactName, 1, "Bob"), 1);
    EXPECT_EQ(panel(), "Are you sure you want to call Bob's home number");
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes"), 0);
    EXPECT_EQ(telephony->opened, QStringList({"tel:222"}));
}

TEST_F(PhoneCall, SpellingWithNoMatch) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    // In state 4, speech that was not understood is taken as a name the recogniser cannot catch,
    // and leads to the offer to spell.
    EXPECT_EQ(say(VoiceCommandSubTypeGarbage, 0), 1);
    expectStep(6, 3, "Would you like to spell the contact name?",
               "It seems i'm not getting it, would you like to spell the contact name?");
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes"), 1);
    expectStep(7, 7, kSpell, kSpell);
    EXPECT_EQ(say(VoiceCommandSubTypeLetter, -1, "zq", "zq"), 1);
    // With no match the dialogue goes back to the first question, not to spelling again, and gives
    // the letters that failed.
    expectStep(1, 4, kOptions, "Oops, there is no contact matches zq. so, " + kOptions);
    EXPECT_TRUE(machine->getCandidateContacts().isEmpty());
}

TEST_F(PhoneCall, DecliningToSpell) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    say(VoiceCommandSubTypeGarbage, 0);
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 0, "no"), 1);
    // "No" to spelling returns to the choice between number and contact, not to the question for
    // the name.
    expectStep(1, 4, kOptions, "aha. so, " + kOptions);
}

TEST_F(PhoneCall, SpellingWithOneMatch) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    say(VoiceCommandSubTypeGarbage, 0);
    say(VoiceCommandSubTypeConfirmation, 1, "yes");
    // One match with one number: straight to the confirmation.
    EXPECT_EQ(say(VoiceCommandSubTypeLetter, -1, "bo", "BO"), 1);
    EXPECT_EQ(machine->getContactIndex(), 1);
    EXPECT_EQ(panel(), "Are you sure you want to call Bob's work number");
    // One match with several numbers: the numbers, with the name.
    machine->jumpToPhoneCallBySpelling(QString());
    EXPECT_EQ(say(VoiceCommandSubTypeLetter, -1, "nn", "nn"), 1);
    EXPECT_EQ(machine->getCurrentState(), 5);
    EXPECT_TRUE(lastSpoken().startsWith("interrupt:You match Ann, so, Which number you want to call? Say: \n"));
}

TEST_F(PhoneCall, SpellingWithSeveralMatches) {
    book->add("Ann Lee", {{"mobile", "1"}});
    book->add(QString::fromUtf8("Ánika"), {{"home", "2"}, {"work", "3"}});
    book->add("Bob", {{"home", "4"}});
    book->add("Dana", {{"home", "5"}});
    call();
    machine->jumpToPhoneCallBySpelling(QString());
    world.journal->clear();
    EXPECT_EQ(say(VoiceCommandSubTypeLetter, -1, "an", "an"), 1);
    // Candidates are positions in the book. Bob does not match, so the third candidate is Dana at
    // position 3.
    EXPECT_EQ(machine->getCandidateContacts(), QStringList({"0", "1", "3"}));
    // The pause marks are part of the text and appear in the panel as well as in the speech.
    const QString list = QString::fromUtf8(
        "You have multiple matches, which one you want to call? \\pause. Say: \n"
        " 1 for Ann Lee \\pause. \n 2 for Ánika \\pause. \n 3 for Dana \\pause. \n");
    expectStep(8, 2, list, list);
    EXPECT_TRUE(world.journal->contains("vic.generateCustomContextCommands(||)"));

    // Out of range: not handled, the choice stays open.
    EXPECT_EQ(say(VoiceCommandSubTypeContextItem, 3, "4"), 2);
    EXPECT_EQ(say(VoiceCommandSubTypeContextItem, -1, "0"), 2);
    EXPECT_EQ(machine->getCurrentState(), 8);

    // Index 1 refers to the list of candidates, whose second entry happens to be position 1 in the
    // book as well. Ánika has two numbers, so the choice of a number follows.
    EXPECT_EQ(say(VoiceCommandSubTypeContextItem, 1, "2"), 1);
    EXPECT_EQ(machine->getContactIndex(), 1);
    EXPECT_EQ(machine->getCurrentState(), 5);
    EXPECT_EQ(lastSpoken(), QString::fromUtf8("interrupt:You choose to call Ánika, so, Which number you want to call? "
                                              "Say: \n 1 for home \n 2 for work \n"));
}

TEST_F(PhoneCall, SpellingWithTooManyMatches) {
    // All six names contain "al", Hal and Sal at the end. Six is one more than the machine will
    // read out, so it stays in state 7 and asks for more letters.
    for (const char* name : {"Al", "Alba", "Alice", "Alma", "Hal", "Sal"}) book->add(name, {{"home", "1"}});
    call();
    machine->jumpToPhoneCallBySpelling(QString());
    EXPECT_EQ(say(VoiceCommandSubTypeLetter, -1, "al", "al"), 1);
    expectStep(7, 7, kSpell, "Wow! you have too many matches, 6 actually. I need more letters. so, " + kSpell);
    // Five are few enough.
    book->people.removeLast();
    EXPECT_EQ(say(VoiceCommandSubTypeLetter, -1, "al", "al"), 1);
    EXPECT_EQ(machine->getCurrentState(), 8);
}

TEST_F(PhoneCall, GarbageInEachState) {
    threeContacts();
    struct Row {
        int state;
        int answer;
        int stateAfter;
    };
    const std::vector<Row> rows = {
        {0, 2, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 6}, {5, 1, 5}, {6, 1, 6}, {7, 1, 7}, {8, 1, 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        // Sets the state without playing the steps that lead to it, so the machine must cope even
        // with no candidates or number chosen.
        machine->setCurrentState(row.state);
        EXPECT_EQ(say(VoiceCommandSubTypeGarbage, 0), row.answer);
        EXPECT_EQ(machine->getCurrentState(), row.stateAfter);
    }
}

TEST_F(PhoneCall, UnexpectedCommandsInEachState) {
    threeContacts();
    // A command no state expects (a dialog command): the option and the
    // confirmation steps end the dialogue, the others pass it on.
    const std::vector<std::pair<int, int>> rows = {{0, 2}, {1, 3}, {2, 2}, {3, 3}, {4, 2},
                                                   {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}};
    for (const auto& [state, answer] : rows) {
        SCOPED_TRACE(state);
        // Set anew for each row, since the previous answer may have ended the dialogue.
        machine->setCurrentState(state);
        EXPECT_EQ(say(VoiceCommandSubTypeDialogCommand, 0, "x"), answer);
    }
    // An option that is neither number nor contact is not handled.
    machine->setCurrentState(1);
    EXPECT_EQ(say(VoiceCommandSubTypePhoneCallOption, 2, "x"), 2);
}

TEST_F(PhoneCall, CancelEndsTheDialogueAnywhere) {
    threeContacts();
    tell(VoiceCommandSubTypeSystem, 12, "call");
    tell(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    tell(VoiceCommandSubTypeContactName, 0, "Ann");
    ASSERT_EQ(machine->getCurrentState(), 5);
    ASSERT_TRUE(panelShown());
    world.journal->clear();
    tell(VoiceCommandSubTypeCancel, 0, "cancel");
    // Read from the fake dialogs, which keep their view after the machine has let go of its own,
    // so hiding can still be checked.
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(machine->getCurrentState(), 0);
    EXPECT_EQ(machine->getOptionView(), nullptr);
    EXPECT_TRUE(machine->getPhoneNumberToCall().getNumbers().isEmpty());
    EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 0);
    EXPECT_TRUE(world.journal->contains("vic.switchToRecognitionMode(1)"));
    EXPECT_TRUE(telephony->opened.isEmpty());
}

TEST_F(PhoneCall, NoAtTheConfirmationWithContactsOffersTheOptions) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 0, "number");
    expectStep(2, 6, kSayNumber, kSayNumber);
    say(VoiceCommandSubTypeNumber, -1, "555", "555");
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 0, "no"), 1);
    expectStep(1, 4, kOptions, kOptions);
    // The rejected 555 must be gone, or a later choice would start with an old number.
    EXPECT_TRUE(machine->getPhoneNumberToCall().getNumbers().isEmpty());
}

// Clearing a PhoneNumber keeps its selected index. Here index 1 remains from Ann's second home
// number, while the spoken 777 is the only entry, at index 0. Unless the machine resets the
// selection, it would look past the end and find no number to dial.
TEST_F(PhoneCall, AnEarlierChoiceDoesNotLeakIntoANumberCall) {
    threeContacts();
    call();
    say(VoiceCommandSubTypePhoneCallOption, 1, "contact");
    say(VoiceCommandSubTypeContactName, 0, "Ann");
    say(VoiceCommandSubTypeContextItem, 2, "3");  // the second home number: selection 1
    say(VoiceCommandSubTypeConfirmation, 0, "no");
    say(VoiceCommandSubTypePhoneCallOption, 0, "number");
    say(VoiceCommandSubTypeNumber, -1, "777", "777");
    EXPECT_EQ(say(VoiceCommandSubTypeConfirmation, 1, "yes"), 0);
    EXPECT_EQ(telephony->opened, QStringList({"tel:777"}));
}

TEST_F(PhoneCall, ThePlacingPanelStaysWhenANewDialogueStarted) {
    call();
    say(VoiceCommandSubTypeNumber, -1, "555", "555");
    say(VoiceCommandSubTypeConfirmation, 1, "yes");
    ASSERT_EQ(delayed.size(), 1u);
    call();  // a new call within the second
    // Runs the hiding that the first call scheduled. The panel now belongs to the second dialogue,
    // so the late job has to leave it alone.
    delayed[0].second();
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(panel(), kSayNumber);
}

TEST(PhoneCallWiring, GivesTheCoordinatorThePhoneCallMachineAndTheGrammarItsNames) {
    BrainServices services;
    // Fills in the factory that the coordinator uses to create its phone machine. It is asserted
    // first, because calling an empty std::function throws.
    installPhoneCallServices(services);
    ASSERT_TRUE(services.makePhoneCallStateMachine);
    const std::unique_ptr<BaseStateMachine> machine = services.makePhoneCallStateMachine();
    ASSERT_NE(dynamic_cast<PhoneCallStateMachine*>(machine.get()), nullptr);
    EXPECT_EQ(machine->getName(), "Phone Call SM");

    auto book = std::make_shared<FakeAddressBook>();
    book->add("Ann").add(QString()).add("Bob");
    AddressBook::setShared(book);
    // The grammar leaves out the nameless person too. The position it reports for a spoken name is
    // therefore the one AddressBookUtil expects.
    EXPECT_EQ(contactNamesForGrammar(), QStringList({"Ann", "Bob"}));
    // There is no fixture here to take the shared book out again.
    AddressBook::setShared(nullptr);
}
