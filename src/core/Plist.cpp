/*
 * Reads XML property lists into PlistValue trees and gives tolerant access to them. readPlistFile
 * loads the bytes, readPlist parses the XML and finds the value element, and parseValue builds the
 * tree by recursion. Parsing is strict about structure and numbers and reports the first error,
 * whereas the accessors never fail: a wrong type, index or key yields a zero, empty or null value.
 */
#include "core/Plist.h"

#include "core/Xml.h"

#include <QFile>
#include <QRegularExpression>

namespace tavrel {
namespace {
// Shared constants let the accessors return references even on a miss, with no dangling temporary.
const PlistValue& nullValue() {
    static const PlistValue v;
    return v;
}
const PlistValue::Array& emptyArray() {
    static const PlistValue::Array a;
    return a;
}
const PlistValue::Dict& emptyDict() {
    static const PlistValue::Dict d;
    return d;
}

// Writes out only on success, so a failure deep in the tree leaves the caller's value as it was.
// The top value has depth 0; the limit keeps hostile or broken nesting from exhausting the stack.
bool parseValue(XmlElement e, PlistValue& out, QString& error, int depth) {
    if (depth > 256) {
        error = QStringLiteral("property list nested too deeply");
        return false;
    }
    const QString n = e.name();
    if (n == QLatin1String("string")) {
        out = PlistValue::fromString(e.text());
    } else if (n == QLatin1String("integer")) {
        bool ok = false;
        // Base 10 only: " 42 " gives 42, while "0x2A", an empty text or a number beyond 64 bits is
        // an error.
        const qint64 v = e.text().trimmed().toLongLong(&ok);
        if (!ok) {
            error = QStringLiteral("bad integer '%1'").arg(e.text());
            return false;
        }
        out = PlistValue::fromInteger(v);
    } else if (n == QLatin1String("real")) {
        bool ok = false;
        const double v = e.text().trimmed().toDouble(&ok);
        if (!ok) {
            error = QStringLiteral("bad real '%1'").arg(e.text());
            return false;
        }
        out = PlistValue::fromReal(v);
    } else if (n == QLatin1String("true") || n == QLatin1String("false")) {
        out = PlistValue::fromBool(n == QLatin1String("true"));
    } else if (n == QLatin1String("date")) {
        // Unlike a bad number, an unreadable date is no error; it is stored as an invalid
        // QDateTime.
        out = PlistValue::fromDate(QDateTime::fromString(e.text().trimmed(), Qt::ISODate));
    } else if (n == QLatin1String("data")) {
        QString t = e.text();
        // Base64 text is often wrapped and indented, so all whitespace goes first. Other illegal
        // characters raise no error, as fromBase64 skips them by default.
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        out = PlistValue::fromData(QByteArray::fromBase64(t.toLatin1()));
    } else if (n == QLatin1String("array")) {
        PlistValue::Array a;
        for (XmlElement c : e.children()) {
            PlistValue v;
            if (!parseValue(c, v, error, depth + 1)) return false;
            a.push_back(std::move(v));
        }
        out = PlistValue::fromArray(std::move(a));
    } else if (n == QLatin1String("dict")) {
        PlistValue::Dict d;
        const auto kids = e.children();
        // Children come in key and value pairs, so each round uses two: the extra ++i steps over
        // the value. With three children (key, value, key) the second round has i = 2, finds no
        // child 3 and reports the lone key.
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (kids[i].name() != QLatin1String("key")) {
                error = QStringLiteral("dict entry without key: %1").arg(kids[i].name());
                return false;
            }
            if (i + 1 >= kids.size()) {
                error = QStringLiteral("key '%1' has no value").arg(kids[i].text());
                return false;
            }
            PlistValue v;
            if (!parseValue(kids[i + 1], v, error, depth + 1)) return false;
            // Order is kept and duplicate keys are not merged; lookups then find the first.
            d.emplace_back(kids[i].text(), std::move(v));
            ++i;
        }
        out = PlistValue::fromDict(std::move(d));
    } else {
        error = QStringLiteral("unknown property list element '%1'").arg(n);
        return false;
    }
    return true;
}
}  // namespace

// Each factory sets the type tag and the one field that belongs to it. Arrays and dicts sit behind
// shared pointers that stay null for other types, which is what the container accessors test.
PlistValue PlistValue::fromString(const QString& s) { PlistValue v; v.type_ = Type::String; v.string_ = s; return v; }
PlistValue PlistValue::fromInteger(qint64 i) { PlistValue v; v.type_ = Type::Integer; v.integer_ = i; return v; }
PlistValue PlistValue::fromReal(double r) { PlistValue v; v.type_ = Type::Real; v.real_ = r; return v; }
PlistValue PlistValue::fromBool(bool b) { PlistValue v; v.type_ = Type::Boolean; v.boolean_ = b; return v; }
PlistValue PlistValue::fromDate(const QDateTime& d) { PlistValue v; v.type_ = Type::Date; v.date_ = d; return v; }
PlistValue PlistValue::fromData(const QByteArray& d) { PlistValue v; v.type_ = Type::Data; v.data_ = d; return v; }
PlistValue PlistValue::fromArray(Array a) { PlistValue v; v.type_ = Type::Array; v.array_ = std::make_shared<Array>(std::move(a)); return v; }
PlistValue PlistValue::fromDict(Dict d) { PlistValue v; v.type_ = Type::Dict; v.dict_ = std::make_shared<Dict>(std::move(d)); return v; }

// Reals use QString::number's default six significant digits, so 3.14159265 becomes "3.14159"; use
// toReal where precision matters. Data, arrays and dicts give a null string.
QString PlistValue::toString() const {
    switch (type_) {
    case Type::String: return string_;
    case Type::Integer: return QString::number(integer_);
    case Type::Real: return QString::number(real_);
    case Type::Boolean: return boolean_ ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Date: return date_.toString(Qt::ISODate);
    default: return {};
    }
}

// Reals are cut towards zero: 2.9 gives 2 and -2.9 gives -2. A string must be a whole integer, so
// "2.9" gives 0 here although toReal reads it as 2.9.
qint64 PlistValue::toInteger() const {
    switch (type_) {
    case Type::Integer: return integer_;
    case Type::Real: return qint64(real_);
    case Type::Boolean: return boolean_ ? 1 : 0;
    case Type::String: return string_.trimmed().toLongLong();
    default: return 0;
    }
}

double PlistValue::toReal() const {
    switch (type_) {
    case Type::Integer: return double(integer_);
    case Type::Real: return real_;
    case Type::Boolean: return boolean_ ? 1 : 0;
    case Type::String: return string_.trimmed().toDouble();
    default: return 0;
    }
}

bool PlistValue::toBool() const {
    switch (type_) {
    case Type::Boolean: return boolean_;
    case Type::Integer: return integer_ != 0;
    case Type::Real: return real_ != 0;
    case Type::String: {
        const QString s = string_.trimmed().toLower();
        // Case and outer blanks do not matter: " YES " is true, and so is "-1". Text that is not
        // an integer counts as 0, so "on" and "1.5" are false.
        return s == QLatin1String("true") || s == QLatin1String("yes") || (s.toLongLong() != 0);
    }
    default: return false;
    }
}

const PlistValue::Array& PlistValue::array() const { return array_ ? *array_ : emptyArray(); }
const PlistValue::Dict& PlistValue::dict() const { return dict_ ? *dict_ : emptyDict(); }

// Counts array elements or dict entries, duplicates included; scalars have size 0.
std::size_t PlistValue::size() const {
    if (array_) return array_->size();
    if (dict_) return dict_->size();
    return 0;
}

const PlistValue& PlistValue::at(std::size_t index) const {
    return array_ && index < array_->size() ? (*array_)[index] : nullValue();
}

// A linear search from the front, so for duplicate keys the first entry wins. A miss refers to the
// shared null value, while a hit refers into this dict and must not outlive it.
const PlistValue& PlistValue::value(const QString& key) const {
    if (dict_)
        for (const auto& [k, v] : *dict_)
            if (k == key) return v;
    return nullValue();
}

// Tells an absent key from a present one whose value merely converts to 0, false or empty text.
bool PlistValue::contains(const QString& key) const {
    if (dict_)
        for (const auto& kv : *dict_)
            if (kv.first == key) return true;
    return false;
}

QStringList PlistValue::keys() const {
    QStringList out;
    for (const auto& kv : dict()) out << kv.first;
    return out;
}

// Each element keeps its place, even one without a text form: an array of 1, a nested array and
// true gives "1", "" and "true".
QStringList PlistValue::toStringList() const {
    QStringList out;
    for (const auto& v : array()) out << v.toString();
    return out;
}

// On failure returns a default value and fills error if given. On success error is left untouched,
// so callers should pass in an empty string before testing it.
PlistValue readPlist(const QByteArray& bytes, QString* error) {
    QString err;
    XmlDocument doc = XmlDocument::parse(bytes, &err);
    if (doc.isNull()) {
        if (error) *error = err;
        return {};
    }
    XmlElement root = doc.root();
    // The plist element is only a wrapper whose first child is the value; any further children are
    // ignored. A document without the wrapper is read with its root as the value.
    XmlElement valueElement = root.name() == QLatin1String("plist") ? root.firstChild() : root;
    if (valueElement.isNull()) {
        if (error) *error = QStringLiteral("property list has no value");
        return {};
    }
    PlistValue out;
    if (!parseValue(valueElement, out, err, 0)) {
        if (error) *error = err;
        return {};
    }
    return out;
}

// Failure to open is reported like a parse error, through error and a default value.
PlistValue readPlistFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot open %1").arg(path);
        return {};
    }
    return readPlist(f.readAll(), error);
}

}  // namespace tavrel
