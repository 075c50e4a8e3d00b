#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrel {

// One phone entry of a person: its label as the address book names it and
// the number as stored.
struct ContactPhone {
    QString label;
    QString value;
};

// One person of the address book. `compositeName` is null when the card
// gives neither a formatted name nor name parts.
struct ContactCard {
    QString compositeName;
    QList<ContactPhone> phones;
};

// Reads vCard text (versions 2.1, 3.0 and 4.0) into people. Only what the
// assistant uses is read: the formatted name (FN), the structured name (N)
// when there is no FN, and the telephone numbers (TEL) with their types and
// custom labels (X-ABLABEL on the same group). Anything it cannot make sense
// of is skipped; it never fails as a whole.
class VCardReader {
public:
    static QList<ContactCard> parse(const QByteArray& text);

    // The label for a TEL entry's TYPE values (lower case in, lower case
    // out): "mobile", "home", "work" or "other".
    static QString labelForTypes(const QList<QString>& types);

    // "\n", "\,", "\;" and "\\" of a text value.
    static QString unescapeValue(const QString& value);
};

}  // namespace tavrel
