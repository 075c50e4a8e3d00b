#pragma once
#include <QString>
#include <memory>

#include "core/Xml.h"
#include "data/records/TavrelValidator.h"

namespace tavrel {

// A field definition from an "attribute" element of a structure (not the
// value-carrying "attribute" of an item).
class Attribute {
public:
    Attribute() = default;  // empty validator list

    // All XML attributes are optional; "lazyFetch" and "identifier" are YES
    // only for the exact text "true".
    static std::shared_ptr<Attribute> initWithXMLElement(XmlElement element);

    // YES for "Text", "Pass", "Email" and "Url".
    bool hasTextInputType() const;

    const QString& attributeID() const { return attributeID_; }
    const QString& label() const { return label_; }
    const QString& type() const { return type_; }
    const QString& required() const { return required_; }
    const QString& matchedID() const { return matchedID_; }
    bool isLazyFetched() const { return isLazyFetched_; }
    const QString& dataSourceID() const { return dataSourceID_; }
    bool isIdentifier() const { return isIdentifier_; }
    // A date field's limits as the structure gives them ("minDate" and
    // "maxDate": a number of days from today, or a date "dd MMM yyyy");
    // empty when it gives none.
    const QString& minDate() const { return minDate_; }
    const QString& maxDate() const { return maxDate_; }
    const TavrelValidatorList& validators() const { return validators_; }
    TavrelValidatorList& validators() { return validators_; }

    void setAttributeID(const QString& v) { attributeID_ = v; }
    void setLabel(const QString& v) { label_ = v; }
    void setType(const QString& v) { type_ = v; }
    void setRequired(const QString& v) { required_ = v; }
    void setMatchedID(const QString& v) { matchedID_ = v; }
    void setIsLazyFetched(bool v) { isLazyFetched_ = v; }
    void setDataSourceID(const QString& v) { dataSourceID_ = v; }
    void setIsIdentifier(bool v) { isIdentifier_ = v; }
    void setMinDate(const QString& v) { minDate_ = v; }
    void setMaxDate(const QString& v) { maxDate_ = v; }
    void setValidators(const TavrelValidatorList& v) { validators_ = v; }

private:
    QString attributeID_;
    QString label_;
    QString type_;
    QString required_;
    QString matchedID_;
    bool isLazyFetched_ = false;
    QString dataSourceID_;
    bool isIdentifier_ = false;
    QString minDate_;
    QString maxDate_;
    TavrelValidatorList validators_;
};

using AttributePtr = std::shared_ptr<Attribute>;

}  // namespace tavrel
