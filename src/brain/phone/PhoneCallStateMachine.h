#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "brain/core/BaseStateMachine.h"
#include "brain/phone/PhoneNumber.h"

namespace tavrel {

class Telephony;
class VoiceCommand;

// The coordinator's second state machine: the spoken dialogue that places a
// phone call. It takes over when the basic machine passes on the system
// command "call" (index 12), asks whether to dial a number or call a
// contact, takes the digits or the contact's name (spelled when the
// recogniser does not get it), lets the user choose among several contacts
// or numbers, confirms, and opens a "tel:" address. Each step shows its
// question on the shared question panel, reads it aloud and switches the
// recogniser to the mode that fits the answer it expects. While the
// dialogue runs it answers 1, so every stimulus reaches it first.
//
// Contact positions are positions among the named people of the address
// book (AddressBookUtil), the same positions the contact grammar and the
// name filter use.
class PhoneCallStateMachine : public BaseStateMachine {
public:
    enum State : int {
        StateIdle = 0,
        StateOptions = 1,
        StateSayNumber = 2,
        StateConfirmCall = 3,
        StateSayContactName = 4,
        StateChooseNumber = 5,
        StateOfferSpelling = 6,
        StateSpellName = 7,
        StateChooseContact = 8,
    };
    static constexpr int kCallSystemCommandIndex = 12;
    static constexpr float kNoisyConfidence = 0.6f;
    static constexpr float kNoisySNR = 40.0f;
    static constexpr int kMaxSpellingMatches = 5;
    static constexpr int kPlacingPanelMs = 1000;

    // A delayed run on the main loop (the panel that hides itself).
    using DelayedRunner = std::function<void(int ms, std::function<void()> action)>;

    // Null telephony: Telephony::shared().
    explicit PhoneCallStateMachine(std::shared_ptr<Telephony> telephony = nullptr);
    ~PhoneCallStateMachine() override;

    int respondToStimulus(const Stimulus& stimulus) override;
    void cleanUpAndReturnToSteadyState() override;

    // Dialogue steps: each shows, switches, reads, and answers 1.
    int jumpToPhoneCallOptions(const QString& prefix);
    int jumpToPhoneCallByNumberOnly();
    int jumpToPhoneCallByContactName(const QString& prefix);
    int jumpToPhoneCallBySpelling(const QString& prefix);
    int jumpToConfirmTheSpellingProcedure();
    int jumpToConfirmTheNumberToCall(const QString& number);
    int jumpToConfirmTheContactToCall(const QString& name, const PhoneNumber& phoneNumber);
    int jumpToMutipleContactsSelection(const QStringList& names, const QStringList& indexes, const QString& message);
    int jumpToMutiplePhoneNumbersSelection(const QList<PhoneNumber>& numbers, const QString& message);
    void performCallOperation();

    const PhoneNumber& getPhoneNumberToCall() const { return phoneNumberToCall_; }
    int getContactIndex() const { return contactIndex_; }
    const QStringList& getCandidateContacts() const { return candidateContacts_; }

    // The "tel:" address for a number as stored or heard: blanks and
    // brackets go; nothing else may be in it but digits, "+", "*", "#" and
    // the separators "-", "." and "/". Invalid when the number holds
    // anything else or no digit.
    static QUrl telAddressForNumber(const QString& number);

    void setDelayedRunner(DelayedRunner runner) { delayedRunner_ = std::move(runner); }

private:
    int ask(const QString& panelText, const QString& spokenText, int state, int recognitionMode);
    void speak(const QString& sentence);
    // The contact at contactIndex_ with its records: several records choose
    // a number, one confirms, none asks for the name again.
    int continueWithChosenContact(const QString& severalRecordsPrefix);
    int backToOptionsOrNumber(const QString& prefix);
    bool contactsExist() const;

    PhoneNumber phoneNumberToCall_;
    int contactIndex_ = -1;
    QStringList candidateContacts_;
    std::shared_ptr<Telephony> telephony_;
    DelayedRunner delayedRunner_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tavrel
