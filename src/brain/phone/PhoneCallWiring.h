#pragma once
#include <QStringList>

namespace tavrel {

struct BrainServices;

// Gives the coordinator its second state machine, the phone-call dialogue
// on the shared telephony and address book.
void installPhoneCallServices(BrainServices& services);

// The names the contact grammar lists, in the positions the phone-call
// machine counts in (for makeVoiceInteractionController).
QStringList contactNamesForGrammar();

}  // namespace tavrel
