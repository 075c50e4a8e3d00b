#pragma once
#include "platform/contacts/AddressBook.h"

namespace tavrel::fakes {

// An address book held in memory; counts how often it was opened.
class FakeAddressBook : public AddressBook {
public:
    QList<ContactCard> people;
    int reads = 0;
    QList<ContactCard> allPeople() override {
        ++reads;
        return people;
    }
    FakeAddressBook& add(const QString& name, const QList<ContactPhone>& phones = {}) {
        people.append(ContactCard{name, phones});
        return *this;
    }
};

}  // namespace tavrel::fakes
