#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace tavrel {

// A value of an XML property list. Dictionaries keep their keys in document
// order (some tables are read in the order they were written).
class PlistValue {
public:
    enum class Type { Null, String, Integer, Real, Boolean, Date, Data, Array, Dict };
    using Array = std::vector<PlistValue>;
    using Dict = std::vector<std::pair<QString, PlistValue>>;

    PlistValue() = default;
    static PlistValue fromString(const QString& s);
    static PlistValue fromInteger(qint64 v);
    static PlistValue fromReal(double v);
    static PlistValue fromBool(bool v);
    static PlistValue fromDate(const QDateTime& d);
    static PlistValue fromData(const QByteArray& d);
    static PlistValue fromArray(Array a);
    static PlistValue fromDict(Dict d);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isDict() const { return type_ == Type::Dict; }

    // Conversions are lenient: a number asked for as text gives its digits,
    // a string asked for as a number is parsed, anything else gives 0/empty.
    QString toString() const;
    qint64 toInteger() const;
    double toReal() const;
    bool toBool() const;
    QDateTime toDate() const { return date_; }
    QByteArray toData() const { return data_; }

    const Array& array() const;
    const Dict& dict() const;
    std::size_t size() const;
    const PlistValue& at(std::size_t index) const;  // null value when out of range
    const PlistValue& value(const QString& key) const;  // null value when missing
    bool contains(const QString& key) const;
    QStringList keys() const;
    QStringList toStringList() const;  // array of strings

private:
    Type type_ = Type::Null;
    QString string_;
    qint64 integer_ = 0;
    double real_ = 0;
    bool boolean_ = false;
    QDateTime date_;
    QByteArray data_;
    std::shared_ptr<Array> array_;
    std::shared_ptr<Dict> dict_;
};

// Reads an XML property list ("plist" root with one value). Returns a null
// value and sets `error` when the file is missing or malformed.
PlistValue readPlist(const QByteArray& bytes, QString* error = nullptr);
PlistValue readPlistFile(const QString& path, QString* error = nullptr);

}  // namespace tavrel
