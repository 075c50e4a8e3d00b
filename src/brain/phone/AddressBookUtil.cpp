/*
 * Lists, looks up and searches the contacts that have a name. A contact is identified by its
 * position in the filtered list, which is rebuilt on every call, so a position holds only as long
 * as the address book stays unchanged.
 */
#include "brain/phone/AddressBookUtil.h"

#include "platform/contacts/AddressBook.h"

namespace tavrel {
namespace {

// A name made only of white space counts as none.
bool hasName(const ContactCard& person) { return !person.compositeName.trimmed().isEmpty(); }

QList<ContactCard> namedPeople() {
    QList<ContactCard> named;
    for (const ContactCard& p : AddressBook::shared()->allPeople())
        if (hasName(p)) named.append(p);
    return named;
}

}  // namespace

int AddressBookUtil::getContactsCount() { return int(namedPeople().size()); }

QStringList AddressBookUtil::getContactsListNames() {
    QStringList names;
    for (const ContactCard& p : namedPeople()) names.append(p.compositeName);
    return names;
}

QString AddressBookUtil::getContactNameByIndex(int position) {
    const QList<ContactCard> people = namedPeople();
    if (position < 0 || position >= people.size()) return QString();
    return people.at(position).compositeName;
}

// Numbers with the same label are gathered into one record, in order of first appearance. Labels
// are lower-cased first, so "Mobile" and "mobile" share a record; the probe carries no numbers and
// is matched through PhoneNumber's equality.
QList<PhoneNumber> AddressBookUtil::getContactNumbersByIndex(int position) {
    const QList<ContactCard> people = namedPeople();
    if (position < 0 || position >= people.size()) return {};
    QList<PhoneNumber> records;
    for (const ContactPhone& phone : people.at(position).phones) {
        const PhoneNumber probe(phone.label.toLower(), {});
        const qsizetype at = records.indexOf(probe);
        if (at >= 0) records[at].addNumber(phone.value);
        else records.append(PhoneNumber(probe.getLabel(), {phone.value}));
    }
    return records;
}

// Decomposition splits an accented letter into base letter and mark, and the marks are then
// dropped: "É" becomes "e".
QString AddressBookUtil::foldForMatching(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    return out.toCaseFolded();
}

// Returns positions as decimal strings, valid for the lookups by index. "ZOE" finds "Zoë", and an
// empty or blank query matches every contact.
QStringList AddressBookUtil::filterContactsByName(const QString& letters) {
    QString wanted = foldForMatching(letters);
    wanted.remove(QLatin1Char(' '));
    wanted.remove(QLatin1Char('\t'));
    QStringList positions;
    const QStringList names = getContactsListNames();
    for (int i = 0; i < names.size(); ++i)
        if (foldForMatching(names.at(i)).contains(wanted)) positions.append(QString::number(i));
    return positions;
}

}  // namespace tavrel
