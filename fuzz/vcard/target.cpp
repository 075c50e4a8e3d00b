// The vCard reader takes the contacts file, which other programs write.
#include <QByteArray>

#include "platform/contacts/VCardReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<tavrel::ContactCard> cards = tavrel::VCardReader::parse(bytes);
    // Walk what was read, as the address book does.
    qsizetype total = 0;
    for (const auto& card : cards) {
        total += card.compositeName.trimmed().toLower().size();
        for (const auto& phone : card.phones) total += phone.label.toLower().size() + phone.value.size();
    }
    (void)total;
    (void)tavrel::VCardReader::unescapeValue(QString::fromUtf8(bytes));
    return 0;
}
