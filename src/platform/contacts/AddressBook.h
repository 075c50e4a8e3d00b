#pragma once
#include <QList>
#include <QString>
#include <memory>

#include "platform/contacts/VCardReader.h"

namespace tavrel {

// The phone's address book: every person, in the book's own order. Each
// call reads the book anew, so changes show at once.
class AddressBook {
public:
    virtual ~AddressBook() = default;
    virtual QList<ContactCard> allPeople() = 0;

    // The process-wide book (a VCardAddressBook on the documents folder
    // unless replaced); tests install their own and reset with nullptr.
    static std::shared_ptr<AddressBook> shared();
    static void setShared(std::shared_ptr<AddressBook> book);
};

// The address book kept as a vCard file. A missing or unreadable file is an
// empty book.
class VCardAddressBook : public AddressBook {
public:
    static constexpr const char* kDefaultFileName = "contacts.vcf";
    // Largest file read; anything beyond is no address book of a phone.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Empty path: the deployment setting "contacts/file", else "contacts.vcf"
    // in the documents folder, looked up on each read.
    explicit VCardAddressBook(QString path = {});
    QList<ContactCard> allPeople() override;
    QString path() const;

private:
    QString path_;
};

}  // namespace tavrel
