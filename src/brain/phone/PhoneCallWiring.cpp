/*
 * Connects the dialogue to the coordinator through a factory that makes a new machine on each
 * call, and takes the grammar's names from the list the machine counts in.
 */
#include "brain/phone/PhoneCallWiring.h"

#include "brain/core/TavrelBrain.h"
#include "brain/phone/AddressBookUtil.h"
#include "brain/phone/PhoneCallStateMachine.h"

namespace tavrel {

void installPhoneCallServices(BrainServices& services) {
    services.makePhoneCallStateMachine = []() -> std::unique_ptr<BaseStateMachine> {
        return std::make_unique<PhoneCallStateMachine>();
    };
}

QStringList contactNamesForGrammar() { return AddressBookUtil::getContactsListNames(); }

}  // namespace tavrel
