/*
 * Supplies the process-wide address book and reads people from a vCard file. Each read works out
 * the path, checks the file and hands its whole content to VCardReader; when that cannot be done
 * the result is an empty list.
 */
#include "platform/contacts/AddressBook.h"

#include <QFile>

#include "core/Log.h"
#include "core/Settings.h"

namespace tavrel {
namespace {
std::shared_ptr<AddressBook>& sharedBook() {
    // Empty until first asked for; after setShared(nullptr) the next shared() builds a default
    // book again.
    static std::shared_ptr<AddressBook> book;
    return book;
}
}  // namespace

std::shared_ptr<AddressBook> AddressBook::shared() {
    auto& book = sharedBook();
    if (!book) book = std::make_shared<VCardAddressBook>();
    return book;
}

void AddressBook::setShared(std::shared_ptr<AddressBook> book) { sharedBook() = std::move(book); }

VCardAddressBook::VCardAddressBook(QString path) : path_(std::move(path)) {}

QString VCardAddressBook::path() const {
    if (!path_.isEmpty()) return path_;
    const QString configured = DeploymentSettings::instance().string(QStringLiteral("contacts/file"));
    if (!configured.isEmpty()) return configured;
    return DeploymentSettings::documentPath(QString::fromLatin1(kDefaultFileName));
}

QList<ContactCard> VCardAddressBook::allPeople() {
    QFile file(path());
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        logWarning("AddressBook", QStringLiteral("cannot read the contacts file"));
        return {};
    }
    // Checked before readAll() so that an oversized file is never loaded; one of exactly the limit
    // is still read.
    if (file.size() > kMaxFileBytes) {
        logWarning("AddressBook", QStringLiteral("the contacts file is too large to read (%1 bytes)").arg(file.size()));
        return {};
    }
    return VCardReader::parse(file.readAll());
}

}  // namespace tavrel
