#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "brain/phone/PhoneNumber.h"

namespace tavrel {

// Read-only access to the address book for the phone-call dialogue and the
// contact-name grammar. Every operation opens the book anew
// (AddressBook::shared()).
//
// One index space throughout: a contact position is the position of a
// person among the people who have a name (the list getContactsListNames
// gives, which is also what the contact grammar and the name filter count
// in). People without a name cannot be said or spelled, so they are not
// counted; a nameless person never shifts the others.
class AddressBookUtil {
public:
    // The number of people with a name.
    static int getContactsCount();
    // Their names, in address-book order.
    static QStringList getContactsListNames();
    // The name at that position; null when the position is outside the list.
    static QString getContactNameByIndex(int position);
    // One record per distinct lower-cased label, in the order the labels
    // first appear, each with its numbers in address-book order. Empty when
    // the position is outside the list or the person has no phone.
    static QList<PhoneNumber> getContactNumbersByIndex(int position);
    // Positions ("%d") of the names that contain the letters, ignoring case
    // and diacritics (and blanks between spelled letters).
    static QStringList filterContactsByName(const QString& letters);

    // The comparison form of a text: diacritics removed, case folded.
    static QString foldForMatching(const QString& text);
};

}  // namespace tavrel
