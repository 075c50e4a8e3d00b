#pragma once
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/Xml.h"

namespace tavrel {

// What a validator asks of its form for another field's value (a password
// confirmation compares with the first password field). The form container
// implements it; the validator does not own it, and the form clears it
// (setDelegate(nullptr)) before it goes away.
class TavrelValidatorDelegate {
public:
    virtual ~TavrelValidatorDelegate() = default;
    // The value of the field with this id, or nothing when there is none.
    virtual std::optional<QString> getValueByRefControl(const QString& fieldID) = 0;
};

// A check of one field's text. The base kind accepts nothing.
class TavrelValidator {
public:
    TavrelValidator() = default;
    virtual ~TavrelValidator() = default;

    // Reads "type", "attribute_ref" and "err_message" of a "validator".
    virtual void initWithXMLElement(XmlElement element);

    // A null text counts as the empty text.
    virtual bool validate(const QString& text) const;

    const QString& validationType() const { return validationType_; }
    const QString& attributeRefrence() const { return attributeRefrence_; }
    const QString& errorMessage() const { return errorMessage_; }
    TavrelValidatorDelegate* delegate() const { return delegate_; }

    void setValidationType(const QString& v) { validationType_ = v; }
    void setAttributeRefrence(const QString& v) { attributeRefrence_ = v; }
    void setErrorMessage(const QString& v) { errorMessage_ = v; }
    void setDelegate(TavrelValidatorDelegate* v) { delegate_ = v; }

private:
    QString validationType_;
    QString attributeRefrence_;
    QString errorMessage_;
    TavrelValidatorDelegate* delegate_ = nullptr;
};

using TavrelValidatorPtr = std::shared_ptr<TavrelValidator>;
using TavrelValidatorList = QList<TavrelValidatorPtr>;

// YES when the whole text matches the expression, ignoring case.
class RegexValidator : public TavrelValidator {
public:
    RegexValidator() { setValidationType(QStringLiteral("Regex")); }
    // Also reads "exp".
    void initWithXMLElement(XmlElement element) override;
    bool validate(const QString& text) const override;

    const QString& validatorExpression() const { return validatorExpression_; }
    void setValidatorExpression(const QString& v) { validatorExpression_ = v; }

private:
    QString validatorExpression_;
};

// YES for any text but the empty one (blanks pass).
class RequiredValidator : public TavrelValidator {
public:
    RequiredValidator() { setValidationType(QStringLiteral("Required")); }
    bool validate(const QString& text) const override;
};

// With the operator "Equals": YES when the text equals the delegate's value
// of the other field (a missing value never equals). Other operators: YES.
class CompareValidator : public TavrelValidator {
public:
    CompareValidator() { setValidationType(QStringLiteral("Compare")); }
    // Also reads "operator" and "attribute_comp_ref".
    void initWithXMLElement(XmlElement element) override;
    bool validate(const QString& text) const override;

    const QString& getOperator() const { return operator_; }
    const QString& fieldToMatchID() const { return fieldToMatchID_; }
    void setOperator(const QString& v) { operator_ = v; }
    void setFieldToMatchID(const QString& v) { fieldToMatchID_ = v; }

private:
    QString operator_;
    QString fieldToMatchID_;
};

class Attribute;

// Builds validators: the defaults a field's type implies and the declared
// ones of "validator" elements (only the three known kinds).
class TavrelValidatorFactory {
public:
    // The default validators' messages and the e-mail expression.
    static QString lengthMessage();
    static QString spaceMessage();
    static QString invalidValueMessage();
    static QString emailExpression();

    // Appends the defaults for the attribute's type, in order: length and
    // space (text input types; no space rule for "Pass"), then the e-mail or
    // digits rule. Every default lets the empty text pass.
    static void generateDefaultValidatorsForAttribute(Attribute& attribute);
    // The validator of the element's "type", or nothing for another type.
    static TavrelValidatorPtr generateValidatorFromStructure(XmlElement element);
    static bool hasRequiredValidator(const TavrelValidatorList& validators);
    // "^$|" + the expression: the empty text passes.
    static QString formatPublicRegex(const QString& expression);

    static std::shared_ptr<RegexValidator> generateDefaultLengthValidator(const QString& attributeID = {});
    static std::shared_ptr<RegexValidator> generateDefaultSpaceTrimValidator(const QString& attributeID = {});
    // "Email" and "Number" have one; other types nothing.
    static std::shared_ptr<RegexValidator> generateDefaultValidatorByValueType(const QString& type,
                                                                               const QString& attributeID = {});
};

// The form controls' type numbers. The interface layer creates the controls;
// these tables say which number a field type, a parameter type or a control
// class has.
class TavrelControlTypeTable {
public:
    // "Text" 4, "Pass" 0, "Bool" 5, "Email" 1, "Number" 8, "Icon" 4,
    // "Date" 4, "DataSourcePicker" 6, "DatePicker" 9, "Slider" 7,
    // "Checkbox" 10, anything else 4.
    static int controlTypeForAttributeType(const QString& type);
    // The control class created for a number; empty for an unknown number.
    static QString controlClassNameForType(int type);
    // The number a control of this exact class is detected as (4 for any
    // class not in the table).
    static int detectControlTypeForClassName(const QString& className);
};

}  // namespace tavrel
