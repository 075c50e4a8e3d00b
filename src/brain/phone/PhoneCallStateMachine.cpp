/*
 * Drives a spoken dialogue from a voice command to an opened "tel:" address. respondToStimulus()
 * checks each command against the answer currentState_ expects, then refuses it or moves on
 * through a jumpTo... step. Those steps end in ask(), which changes panel, state, recogniser mode
 * and speech together. Choices travel between answers in contactIndex_, candidateContacts_ and
 * phoneNumberToCall_, so a step that sets one has to run before the step that reads it. Contact
 * records are read from the address book again when needed, not stored with the question.
 * performCallOperation() ends the dialogue by dialling the selected number.
 */
#include "brain/phone/PhoneCallStateMachine.h"

#include <QUrl>

#include "brain/core/BrainSeams.h"
#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/core/VoiceTypes.h"
#include "brain/phone/AddressBookUtil.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "platform/telephony/Telephony.h"

namespace tavrel {
namespace {

const QString kOptionsQuestion = QStringLiteral("Would you like to dial a number or call a contact?");
const QString kSayNumberQuestion = QStringLiteral("Please say the number to call");
const QString kSayContactQuestion = QStringLiteral("Please say the name of the contact you want to call");
const QString kSpellQuestion = QStringLiteral("Please spell the contact name");
const QString kOfferSpellingPanel = QStringLiteral("Would you like to spell the contact name?");
const QString kOfferSpellingSpoken =
    QStringLiteral("It seems i'm not getting it, would you like to spell the contact name?");
const QString kNoNetwork = QStringLiteral("Sorry! Your device does not seem to be connected to any mobile network.");
const QString kTooNoisy = QStringLiteral("There is too much noise!, please confirm clearly");
const QString kPlacingCall = QStringLiteral("Placing your call");
const QString kCallFailed =
    QStringLiteral("Oops! I was unable to make your call, please make sure that screen is not locked");
// Ends in a comma and a blank because the contact question is joined straight on to it when
// spoken.
const QString kNoNumberPrefix = QStringLiteral("Oops, %1 does not have any number defined, ");
const QString kChooseNumberHeading = QStringLiteral("Which number you want to call? Say: \n");

// The panel lives as long as the coordinator; the machine only points at it.
std::shared_ptr<OptionsViewInterface> unowned(OptionsViewInterface* view) {
    // The empty deleter lets optionView_ be reset or replaced without deleting the panel. A null
    // view gives a pointer that tests false, which cleanUpAndReturnToSteadyState() relies on.
    return std::shared_ptr<OptionsViewInterface>(view, [](OptionsViewInterface*) {});
}

}  // namespace

// The runner defaults to the main thread's delayed call, and setDelayedRunner() may replace it
// later. The telephony argument is tested before it is moved from, so a null one falls back to the
// shared object.
PhoneCallStateMachine::PhoneCallStateMachine(std::shared_ptr<Telephony> telephony)
    : telephony_(telephony ? std::move(telephony) : Telephony::shared()),
      delayedRunner_([](int ms, std::function<void()> action) { runOnMainThreadAfter(ms, std::move(action)); }) {
    name_ = QStringLiteral("Phone Call SM");
}

PhoneCallStateMachine::~PhoneCallStateMachine() = default;

// ---------------------------------------------------------------- dispatch

int PhoneCallStateMachine::respondToStimulus(const Stimulus& stimulus) {
    // The base class sees the stimulus first, and its Finished ends the matter. After any other
    // answer the dialogue still looks at the stimulus itself.
    if (BaseStateMachine::respondToStimulus(stimulus) == StimulusResponseFinished) return StimulusResponseFinished;
    const auto* acoustic = dynamic_cast<const AcousticStimulus*>(&stimulus);
    if (!acoustic) return StimulusResponseNotHandled;
    const std::shared_ptr<VoiceCommand> c = acoustic->voiceCommand();
    if (!c) return StimulusResponseNotHandled;
    const int subType = c->getSubType();
    const int index = c->getIndex();
    // Unrecognised speech leaves the question standing without repeating it. Two states are let
    // through: the contact name step, which turns it into the offer to spell, and idle, where it
    // is refused as not being the call command.
    if (subType == VoiceCommandSubTypeGarbage && currentState_ != StateSayContactName && currentState_ != StateIdle)
        return StimulusResponseKeepActive;

    switch (currentState_) {
    case StateIdle: {
        if (subType != VoiceCommandSubTypeSystem || index != kCallSystemCommandIndex) return StimulusResponseNotHandled;
        // A blank carrier name counts as no network. This is tested before any step runs, so the
        // machine finishes while still idle and has no dialogue to undo.
        if (telephony_->carrierName().trimmed().isEmpty()) {
            speak(kNoNetwork);
            return StimulusResponseFinished;
        }
        // With no named contact there is nothing to choose between, so the options question is
        // skipped and the number is asked for at once.
        return contactsExist() ? jumpToPhoneCallOptions(QString()) : jumpToPhoneCallByNumberOnly();
    }
    case StateOptions:
        // A command of another kind aborts the dialogue here and at the confirmation, while the
        // other question steps answer NotHandled to it.
        if (subType != VoiceCommandSubTypePhoneCallOption) return StimulusResponseAborted;
        if (index == 0) return jumpToPhoneCallByNumberOnly();
        if (index == 1) return jumpToPhoneCallByContactName(QString());
        return StimulusResponseNotHandled;
    case StateSayNumber:
        if (subType != VoiceCommandSubTypeNumber) return StimulusResponseNotHandled;
        return jumpToConfirmTheNumberToCall(c->getCmdSentence());
    case StateConfirmCall:
        if (subType != VoiceCommandSubTypeConfirmation) return StimulusResponseAborted;
        // Both values must be low before the answer is doubted: confidence 0.5 with SNR 30 asks
        // again, but 0.5 with SNR 45 is accepted. The test comes before the index is read, so it
        // covers a yes and a no alike.
        if (c->getConfidence() < kNoisyConfidence && c->getSNR() < kNoisySNR) {
            speak(kTooNoisy);
            return StimulusResponseKeepActive;
        }
        // Index 1 is yes. Any other confirmation index counts as no and goes back to the start of
        // the dialogue.
        if (index == 1) {
            performCallOperation();
            return StimulusResponseFinished;
        }
        return backToOptionsOrNumber(QString());
    case StateSayContactName: {
        if (subType == VoiceCommandSubTypeGarbage) return jumpToConfirmTheSpellingProcedure();
        if (subType != VoiceCommandSubTypeContactName) return StimulusResponseNotHandled;
        // A position from a grammar that no longer matches the book.
        if (index < 0 || index >= AddressBookUtil::getContactsCount()) return StimulusResponseNotHandled;
        contactIndex_ = index;
        const QString name = c->getCmd();
        // What is counted is records, one per label, not numbers. A contact with two numbers under
        // a single label therefore goes straight to the confirmation, which reads out the record's
        // selected number.
        const QList<PhoneNumber> records = AddressBookUtil::getContactNumbersByIndex(contactIndex_);
        if (records.size() > 1) return jumpToMutiplePhoneNumbersSelection(records, QString());
        if (records.size() == 1) return jumpToConfirmTheContactToCall(name, records.first());
        return jumpToPhoneCallByContactName(kNoNumberPrefix.arg(name));
    }
    case StateChooseNumber: {
        if (subType != VoiceCommandSubTypeContextItem) return StimulusResponseNotHandled;
        // The same call supplied the list that was read out, so its order matches the spoken
        // numbering as long as the book has not changed in between.
        const QList<PhoneNumber> records = AddressBookUtil::getContactNumbersByIndex(contactIndex_);
        const QString name = AddressBookUtil::getContactNameByIndex(contactIndex_);
        if (records.isEmpty()) return jumpToPhoneCallByContactName(kNoNumberPrefix.arg(name));
        if (index < 0) return StimulusResponseNotHandled;
        int offset = 0;
        // The index runs on across all labels, and offset counts the numbers in the records
        // already passed. With records of 1, 2 and 1 numbers, index 2 fails 2 < 1, then passes 2 <
        // 3 in the second record and selects its number 1. The record is a copy, so the selection
        // travels only with what is handed to the confirmation.
        for (PhoneNumber record : records) {
            const int count = int(record.getNumbers().size());
            if (index < offset + count) {
                record.setSelectedNumber(count > 1 ? index - offset : 0);
                return jumpToConfirmTheContactToCall(name, record);
            }
            offset += count;
        }
        // Past the last number read out: keep asking.
        return StimulusResponseNotHandled;
    }
    case StateOfferSpelling:
        if (subType != VoiceCommandSubTypeConfirmation) return StimulusResponseNotHandled;
        // Index 1 accepts the spelling. Any other answer restarts the dialogue.
        if (index == 1) return jumpToPhoneCallBySpelling(QString());
        return backToOptionsOrNumber(QStringLiteral("aha. so, "));
    case StateSpellName: {
        if (subType != VoiceCommandSubTypeLetter) return StimulusResponseNotHandled;
        const QString letters = c->getCmdSentence();
        // The letters of this answer are matched against the whole book. The result replaces the
        // earlier candidates and does not narrow them. It holds positions written as text, hence
        // the toInt() calls below.
        candidateContacts_ = AddressBookUtil::filterContactsByName(letters);
        const int n = int(candidateContacts_.size());
        if (n == 0)
            return jumpToPhoneCallOptions(QStringLiteral("Oops, there is no contact matches %1. so, ").arg(letters));
        if (n == 1) {
            contactIndex_ = candidateContacts_.first().toInt();
            return continueWithChosenContact(QStringLiteral("You match %1, so, "));
        }
        // Two to five matches are few enough to read aloud. From six on the user is asked to spell
        // again.
        if (n <= kMaxSpellingMatches)
            return jumpToMutipleContactsSelection(AddressBookUtil::getContactsListNames(), candidateContacts_,
                                                  QStringLiteral("You have multiple matches, "));
        return jumpToPhoneCallBySpelling(
            QStringLiteral("Wow! you have too many matches, %1 actually. I need more letters. so, ").arg(n));
    }
    case StateChooseContact:
        if (subType != VoiceCommandSubTypeContextItem) return StimulusResponseNotHandled;
        // The index counts from 0 within the candidates read out, and the entry found there is the
        // contact's position in the book.
        if (index < 0 || index >= candidateContacts_.size()) return StimulusResponseNotHandled;
        contactIndex_ = candidateContacts_.at(index).toInt();
        return continueWithChosenContact(QStringLiteral("You choose to call %1, so, "));
    // Every State value has its own case above, so this is reached only if currentState_ holds
    // something else.
    default:
        phoneNumberToCall_.clear();
        return StimulusResponseNotHandled;
    }
}

// The prefix must contain %1 for the name, and it is spoken only when a number has to be chosen.
// With one record it is dropped, as the confirmation names the contact anyway.
int PhoneCallStateMachine::continueWithChosenContact(const QString& severalRecordsPrefix) {
    const QString name = AddressBookUtil::getContactNameByIndex(contactIndex_);
    const QList<PhoneNumber> records = AddressBookUtil::getContactNumbersByIndex(contactIndex_);
    if (records.size() > 1) return jumpToMutiplePhoneNumbersSelection(records, severalRecordsPrefix.arg(name));
    if (records.size() == 1) return jumpToConfirmTheContactToCall(name, records.first());
    return jumpToPhoneCallByContactName(kNoNumberPrefix.arg(name));
}

// Used wherever the user says no. Without contacts the prefix is lost, because the number question
// takes none.
int PhoneCallStateMachine::backToOptionsOrNumber(const QString& prefix) {
    return contactsExist() ? jumpToPhoneCallOptions(prefix) : jumpToPhoneCallByNumberOnly();
}

bool PhoneCallStateMachine::contactsExist() const { return AddressBookUtil::getContactsCount() > 0; }

// The state is tested before it is set to idle. An idle machine may still have the "Placing your
// call" panel up, and that one is left to its own delayed hide. contactIndex_ and
// candidateContacts_ keep their values until jumpToPhoneCallOptions() resets them.
void PhoneCallStateMachine::cleanUpAndReturnToSteadyState() {
    if (currentState_ != StateIdle && optionView_) optionView_->hide();
    phoneNumberToCall_.clear();
    currentState_ = StateIdle;
    optionView_.reset();
}

// ---------------------------------------------------------------- steps

int PhoneCallStateMachine::ask(const QString& panelText, const QString& spokenText, int state, int recognitionMode) {
    // Steps that offer a numbered choice must generate their commands before calling this, since
    // it switches the recogniser to the mode that uses them. Without a voice controller the
    // question is still shown and the state still changes, but nothing is read.
    setOptionView(unowned(TavrelBrain::presentOptionViewWithQuestion(panelText, nullptr)));
    currentState_ = state;
    if (auto* vic = TavrelBrain::getVIC()) vic->switchToRecognitionMode(recognitionMode);
    speak(spokenText);
    return StimulusResponseKeepActive;
}

void PhoneCallStateMachine::speak(const QString& sentence) {
    if (auto* vic = TavrelBrain::getVIC()) vic->readInterruptedSentence(sentence, nullptr, false, false);
}

// The restart point of the dialogue: it drops the number, the contact and the candidates of the
// previous attempt. The prefix is spoken but not shown on the panel.
int PhoneCallStateMachine::jumpToPhoneCallOptions(const QString& prefix) {
    phoneNumberToCall_.clear();
    contactIndex_ = 0;
    candidateContacts_.clear();
    return ask(kOptionsQuestion, prefix + kOptionsQuestion, StateOptions, RecognitionModePhoneCallOptions);
}

int PhoneCallStateMachine::jumpToPhoneCallByNumberOnly() {
    return ask(kSayNumberQuestion, kSayNumberQuestion, StateSayNumber, RecognitionModeDigits);
}

int PhoneCallStateMachine::jumpToPhoneCallByContactName(const QString& prefix) {
    return ask(kSayContactQuestion, prefix + kSayContactQuestion, StateSayContactName, RecognitionModeContactNames);
}

int PhoneCallStateMachine::jumpToPhoneCallBySpelling(const QString& prefix) {
    return ask(kSpellQuestion, prefix + kSpellQuestion, StateSpellName, RecognitionModeLetters);
}

// The spoken text differs from the panel: it first says that the name was not understood, while
// the panel carries just the question.
int PhoneCallStateMachine::jumpToConfirmTheSpellingProcedure() {
    return ask(kOfferSpellingPanel, kOfferSpellingSpoken, StateOfferSpelling, RecognitionModeYesNo);
}

int PhoneCallStateMachine::jumpToConfirmTheNumberToCall(const QString& number) {
    phoneNumberToCall_.setNumbers({number});
    // A choice left from an earlier contact must not point past this one number.
    phoneNumberToCall_.setSelectedNumber(0);
    const QString question = QStringLiteral("Are you sure you want to call %1 ?").arg(number);
    return ask(question, question, StateConfirmCall, RecognitionModeYesNo);
}

// The record is copied together with its selection, which is what performCallOperation() dials.
// The number itself is put into the question only when the label has several, to tell them apart.
// All texts go into one arg() call, so a "%2" inside a name is not taken for a placeholder.
int PhoneCallStateMachine::jumpToConfirmTheContactToCall(const QString& name, const PhoneNumber& phoneNumber) {
    phoneNumberToCall_ = phoneNumber;
    const QString question =
        phoneNumber.getNumbers().size() < 2
            ? QStringLiteral("Are you sure you want to call %1's %2 number").arg(name, phoneNumber.getLabel())
            : QStringLiteral("Are you sure you want to call %1's %2 number (%3)")
                  .arg(name, phoneNumber.getLabel(), phoneNumber.selectedNumberValue());
    return ask(question, question, StateConfirmCall, RecognitionModeYesNo);
}

// The indexes are positions in names, written as text. Indexes "4" and "9" are read as "1 for" the
// name at 4 and "2 for" the name at 9. A position outside the list gives an empty name instead of
// failing.
int PhoneCallStateMachine::jumpToMutipleContactsSelection(const QStringList& names, const QStringList& indexes,
                                                          const QString& message) {
    QString spoken = message + QStringLiteral("which one you want to call? \\pause. Say: \n");
    for (int k = 1; k <= indexes.size(); ++k) {
        const QString name = names.value(indexes.at(k - 1).toInt());
        spoken += QStringLiteral(" %1 for %2 \\pause. \n").arg(k).arg(name);
    }
    // The strings are empty; what the list conveys is how many choices there are.
    if (auto* vic = TavrelBrain::getVIC()) vic->generateCustomContextCommands(QStringList(indexes.size(), QString()));
    return ask(spoken, spoken, StateChooseContact, RecognitionModeContactOrNumberChoice);
}

// Numbering runs on across labels and must keep the order that StateChooseNumber walks. One home
// number and two mobile numbers become 1 for home, 2 and 3 for mobile. The panel shows each
// number, while the speech adds it only where a label has several.
int PhoneCallStateMachine::jumpToMutiplePhoneNumbersSelection(const QList<PhoneNumber>& numbers,
                                                              const QString& message) {
    QString panel = kChooseNumberHeading;
    QString spoken = message + kChooseNumberHeading;
    int n = 0;
    for (const PhoneNumber& record : numbers) {
        const bool several = record.getNumbers().size() > 1;
        for (const QString& number : record.getNumbers()) {
            ++n;
            panel += QStringLiteral(" %1 for %2:%3 \n").arg(n).arg(record.getLabel(), number);
            spoken += several ? QStringLiteral(" %1 for %2:%3 \n").arg(n).arg(record.getLabel(), number)
                              : QStringLiteral(" %1 for %2 \n").arg(n).arg(record.getLabel());
        }
    }
    if (auto* vic = TavrelBrain::getVIC()) vic->generateCustomContextCommands(QStringList(n, QString()));
    return ask(panel, spoken, StateChooseNumber, RecognitionModeContactOrNumberChoice);
}

// ---------------------------------------------------------------- the call

QUrl PhoneCallStateMachine::telAddressForNumber(const QString& number) {
    // For example "(12) 34#" gives digits "1234#" and then "tel:1234%23", while "12a" gives an
    // invalid address.
    QString digits;
    bool anyDigit = false;
    for (QChar c : number) {
        if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')')) continue;
        // A character outside Latin-1 becomes 0 here and is refused below, so digits of other
        // scripts do not pass.
        const char ch = c.toLatin1();
        const bool digit = ch >= '0' && ch <= '9';
        if (!digit && ch != '+' && ch != '*' && ch != '#' && ch != '-' && ch != '.' && ch != '/') return QUrl();
        anyDigit = anyDigit || digit;
        digits += c;
    }
    // Signs alone, such as "+*", pass the character test but are no number.
    if (!anyDigit) return QUrl();
    // "#" would start a fragment; it is sent escaped as the "tel:" scheme asks.
    digits.replace(QLatin1Char('#'), QLatin1String("%23"));
    // Strict mode makes a malformed address invalid where the default mode would try to repair it.
    return QUrl(QStringLiteral("tel:") + digits, QUrl::StrictMode);
}

void PhoneCallStateMachine::performCallOperation() {
    // Idle is set first because the delayed hide below acts only while the machine is idle.
    currentState_ = StateIdle;
    OptionsViewInterface* panel = TavrelBrain::presentOptionViewWithQuestion(kPlacingCall, nullptr);
    setOptionView(unowned(panel));
    if (panel && delayedRunner_) {
        // The action may run after the machine is gone. alive_ dies with the machine, so the weak
        // pointer is tested before currentState_ is read through this.
        std::weak_ptr<int> alive = alive_;
        delayedRunner_(kPlacingPanelMs, [this, alive, panel] {
            // A new dialogue started meanwhile shows its own question there.
            if (alive.expired() || currentState_ != StateIdle) return;
            panel->hide();
        });
    }
    speak(kPlacingCall);
    // With no selected number the text is null, the address comes back invalid, and the call ends
    // in the failure message.
    const QUrl address = telAddressForNumber(phoneNumberToCall_.selectedNumberValue());
    bool placed = false;
    if (!address.isValid() || address.isEmpty())
        logWarning("PhoneCall", QStringLiteral("refused to dial a number that is not a phone number"));
    else
        placed = telephony_->openURL(address);
    // After a failed call the number is kept, so getPhoneNumberToCall() still returns it.
    if (placed) {
        phoneNumberToCall_.clear();
    } else {
        speak(kCallFailed);
        currentState_ = StateIdle;
    }
}

}  // namespace tavrel
