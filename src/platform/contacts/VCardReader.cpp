/*
 * Turns the bytes of a vCard file into contact cards with a name and labelled phone numbers.
 * parse() drives the work: physical lines are joined into logical ones, each is split into name,
 * parameters and raw value, and the values are gathered in an OpenCard until the card ends and
 * finish() builds the result. Lines that make no sense are skipped, so a damaged entry does not
 * cost the rest of the book. Values stay raw bytes until the encoding and character set are known,
 * and escapes are removed only after splitting.
 */
#include "platform/contacts/VCardReader.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace tavrel {
namespace {

struct Property {
    // Lower case; the prefix that ties a phone to its custom label, as in "item1.TEL" and
    // "item1.X-ABLABEL".
    QByteArray group;
    QByteArray name;  // upper case
    QList<QString> types;  // lower case
    QByteArray encoding;   // lower case
    QByteArray charset;    // lower case
    QByteArray valueType;  // lower case ("uri", "text"...)
    QByteArray value;
};

bool isFoldSpace(char c) { return c == ' ' || c == '\t'; }

// The part of a line before its first ':' names the property and its
// parameters; quoted-printable values may continue on the next line after a
// trailing '='.
bool isQuotedPrintableLine(const QByteArray& line) {
    const int colon = line.indexOf(':');
    const QByteArray head = (colon < 0 ? line : line.left(colon)).toUpper();
    return head.contains("QUOTED-PRINTABLE");
}

QList<QByteArray> logicalLines(const QByteArray& text) {
    QList<QByteArray> raw;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            raw.append(text.mid(start, i - start));
            // A carriage return with a line feed counts as one line end; either alone ends a line
            // too.
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') ++i;
            start = i + 1;
        }
    }
    // The last line may lack a line end.
    if (start < text.size()) raw.append(text.mid(start));

    QList<QByteArray> out;
    bool softBreak = false;
    for (const QByteArray& line : raw) {
        // Undoes folding: the one leading blank is dropped and the rest joins the line before, so
        // "FN:Jan" followed by " e" becomes "FN:Jane".
        if (!out.isEmpty() && !line.isEmpty() && isFoldSpace(line.at(0))) {
            out.last() += line.mid(1);
        } else if (!out.isEmpty() && softBreak) {
            out.last().chop(1);  // the '=' that asked for the continuation
            out.last() += line;
        } else {
            out.append(line);
        }
        // Tested on the joined line, because only its first piece carries the parameters; this
        // lets a value run over several soft breaks. The test of the parameters keeps a base64
        // value that ends in '=' from swallowing the next line.
        softBreak = isQuotedPrintableLine(out.last()) && out.last().endsWith('=');
    }
    return out;
}

// Splits on `sep` outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char sep) {
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            // The quotes themselves stay in the parts; unquote() removes them later.
            quoted = !quoted;
            current += c;
        } else if (c == sep && !quoted) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Added even when empty, so the result has at least one part and parseProperty() can take the
    // first without a check.
    parts.append(current);
    return parts;
}

QByteArray unquote(QByteArray v) {
    v = v.trimmed();
    // The size test keeps a lone quote, which both starts and ends the text, from being cut.
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
    return v;
}

bool parseProperty(const QByteArray& line, Property& p) {
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        // A colon inside quotes belongs to a parameter: in TEL;X="a:b":123 the value is 123.
        if (c == '"') quoted = !quoted;
        else if (c == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0) return false;
    p.value = line.mid(colon + 1);
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.first().trimmed();
    // "item1.TEL" gives the group "item1" and the name "TEL". Without a dot the group stays empty.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0) {
        p.group = name.left(dot).toLower();
        name = name.mid(dot + 1);
    }
    p.name = name.toUpper();
    if (p.name.isEmpty()) return false;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray param = head.at(i).trimmed();
        if (param.isEmpty()) continue;
        const qsizetype eq = param.indexOf('=');
        if (eq < 0) {
            // vCard 2.1 lets a parameter stand without its name.
            const QByteArray bare = param.toLower();
            // Words that name an encoding are told apart from types here: TEL;CELL yields the type
            // "cell", while a bare QUOTED-PRINTABLE sets the encoding.
            if (bare == "quoted-printable" || bare == "base64" || bare == "b" || bare == "8bit" || bare == "7bit")
                p.encoding = bare;
            else
                p.types.append(QString::fromLatin1(bare));
            continue;
        }
        const QByteArray key = param.left(eq).trimmed().toUpper();
        const QByteArray value = unquote(param.mid(eq + 1));
        if (key == "TYPE") {
            // The value has already lost its outer quotes, so TYPE="work,voice" splits into "work"
            // and "voice". Repeated TYPE parameters add to the list.
            for (const QByteArray& t : splitOutsideQuotes(value, ','))
                if (!unquote(t).isEmpty()) p.types.append(QString::fromLatin1(unquote(t).toLower()));
        } else if (key == "ENCODING") {
            p.encoding = value.toLower();
        } else if (key == "CHARSET") {
            p.charset = value.toLower();
        } else if (key == "VALUE") {
            p.valueType = value.toLower();
        }
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        // Needs two characters after the '=': "=41" becomes 4 * 16 + 1 = 65, the letter A.
        // Anything that is not two hex digits is kept as written.
        if (c == '=' && i + 2 < in.size()) {
            const int hi = hexDigit(in.at(i + 1));
            const int lo = hexDigit(in.at(i + 2));
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString decodeValue(const Property& p) {
    QByteArray bytes = p.value;
    // Must come before the character set is applied, since one character can span several escapes:
    // "=C3=A9" is two bytes but a single letter in UTF-8.
    if (p.encoding == "quoted-printable") bytes = decodeQuotedPrintable(bytes);
    if (p.charset == "iso-8859-1" || p.charset == "latin1" || p.charset == "windows-1252")
        return QString::fromLatin1(bytes);
    // Also the choice for a missing or unknown character set.
    return QString::fromUtf8(bytes);
}

// Splits on `sep` where it is not escaped with a backslash.
QStringList splitUnescaped(const QString& text, QChar sep) {
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // An escaped pair is copied whole, backslash included, because the text may be split again
        // and is unescaped only afterwards. "a\;b;c" gives "a\;b" and "c".
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
        } else if (c == sep) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

// "Family;Given;Additional;Prefix;Suffix" read as people write names.
QString nameFromParts(const QString& value) {
    const QStringList parts = splitUnescaped(value, QLatin1Char(';'));
    // Positions in the order they are spoken: prefix, given, additional, family, suffix.
    // "Doe;Jane;Ann;Dr.;" becomes "Dr. Jane Ann Doe".
    static const int order[] = {3, 1, 2, 0, 4};
    QStringList words;
    for (int i : order) {
        // Trailing fields may be left out altogether.
        if (i >= parts.size()) continue;
        QStringList pieces;
        for (const QString& piece : splitUnescaped(parts.at(i), QLatin1Char(','))) {
            // Unescaped only now, after both splits; earlier, an escaped comma or semicolon would
            // have been taken for a separator.
            const QString t = VCardReader::unescapeValue(piece).simplified();
            if (!t.isEmpty()) pieces.append(t);
        }
        // Empty fields add no word, so no doubled spaces arise.
        if (!pieces.isEmpty()) words.append(pieces.join(QLatin1Char(' ')));
    }
    return words.join(QLatin1Char(' '));
}

// Custom labels some address books write as "_$!<Mobile>!$_".
QString customLabel(const QString& text) {
    QString t = text.trimmed();
    // Both markers are four characters long, hence 8: the 14 characters of "_$!<Mobile>!$_" leave
    // the 6 of "Mobile".
    if (t.startsWith(QLatin1String("_$!<")) && t.endsWith(QLatin1String(">!$_"))) t = t.mid(4, t.size() - 8).trimmed();
    return t;
}

// Gathers one card while its lines are read. Phones keep their group, and labels are matched only
// in finish(), because a label line may come after the phone it belongs to.
struct OpenCard {
    QString formattedName;
    QString partsName;
    bool hasParts = false;
    QList<QPair<QByteArray, ContactPhone>> phones;  // group, phone
    QHash<QByteArray, QString> groupLabels;

    ContactCard finish() const {
        ContactCard card;
        // The formatted name wins over one put together from parts; with neither, the composite
        // name is not set.
        if (!formattedName.isEmpty()) card.compositeName = formattedName;
        else if (hasParts && !partsName.isEmpty()) card.compositeName = partsName;
        for (const auto& [group, phone] : phones) {
            ContactPhone p = phone;
            if (!group.isEmpty()) {
                const QString custom = groupLabels.value(group);
                // A custom label replaces the one derived from the types.
                if (!custom.isEmpty()) p.label = custom;
            }
            card.phones.append(p);
        }
        return card;
    }
};

}  // namespace

// Works in a single pass from left to right, so an escaped backslash followed by "n" gives a
// backslash and an "n", not a line break. Unknown escapes and a backslash at the very end are kept
// as written.
QString VCardReader::unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        if (n == QLatin1Char('n') || n == QLatin1Char('N')) out += QLatin1Char('\n');
        else if (n == QLatin1Char(',') || n == QLatin1Char(';') || n == QLatin1Char('\\') || n == QLatin1Char(':'))
            out += n;
        else {
            out += c;
            out += n;
        }
    }
    return out;
}

// The order of the tests decides when several types are given: "home" with "cell" is "mobile".
// Types must already be lower case, as parseProperty() leaves them.
QString VCardReader::labelForTypes(const QList<QString>& types) {
    const auto has = [&types](const char* t) { return types.contains(QLatin1String(t)); };
    if (has("cell") || has("mobile") || has("iphone")) return QStringLiteral("mobile");
    if (has("home")) return QStringLiteral("home");
    if (has("work")) return QStringLiteral("work");
    return QStringLiteral("other");
}

QList<ContactCard> VCardReader::parse(const QByteArray& text) {
    QList<ContactCard> cards;
    std::optional<OpenCard> open;
    for (const QByteArray& line : logicalLines(text)) {
        if (line.trimmed().isEmpty()) continue;
        Property p;
        if (!parseProperty(line, p)) continue;
        if (p.name == "BEGIN" && p.value.trimmed().toUpper() == "VCARD") {
            // A card left open by a broken file still counts.
            if (open) cards.append(open->finish());
            open.emplace();
            continue;
        }
        // Anything outside a card is ignored.
        if (!open) continue;
        if (p.name == "END" && p.value.trimmed().toUpper() == "VCARD") {
            cards.append(open->finish());
            open.reset();
            continue;
        }
        if (p.name == "FN") {
            // The first name that is not empty stays; later ones are ignored.
            if (open->formattedName.isEmpty()) open->formattedName = unescapeValue(decodeValue(p)).simplified();
        } else if (p.name == "N") {
            if (!open->hasParts) {
                open->partsName = nameFromParts(decodeValue(p));
                // Stays false when the parts give no name, so that a later N line can still supply
                // one.
                open->hasParts = !open->partsName.isEmpty();
            }
        } else if (p.name == "TEL") {
            QString number = unescapeValue(decodeValue(p)).trimmed();
            // Some books write the number as a URI: "tel:+15550100" becomes "+15550100".
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) number = number.mid(4).trimmed();
            if (number.isEmpty()) continue;
            open->phones.append({p.group, ContactPhone{labelForTypes(p.types), number}});
        } else if (p.name == "X-ABLABEL" && !p.group.isEmpty()) {
            const QString label = customLabel(unescapeValue(decodeValue(p)));
            // An empty label is dropped so that the phone keeps the label from its types; a later
            // label for the same group replaces the earlier one.
            if (!label.isEmpty()) open->groupLabels.insert(p.group, label);
        }
    }
    // Text that stops before the END line still yields its last card.
    if (open) cards.append(open->finish());
    return cards;
}

}  // namespace tavrel
