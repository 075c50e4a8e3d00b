/*
 * Checks the text of form fields, builds the validators that do so, and maps field types to
 * control numbers and class names. A validator comes either from a declared element, whose type
 * selects the class that then reads its own attributes, or from the defaults a field's type
 * implies, which are all regex validators. Regex checks go through one compiled-expression cache
 * shared across threads under a mutex. A comparison also needs its delegate set before validate
 * can succeed for "Equals".
 */
#include "data/records/TavrelValidator.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include "core/Log.h"
#include "data/records/Attribute.h"

namespace tavrel {
namespace {

// Compiled expressions by source text: forms validate on every key stroke.
QRegularExpression compiled(const QString& expression) {
    static QMutex mutex;
    // The lock is held during compilation too, so two threads never compile the same missing
    // expression at once. Callers get their own copy of the expression object.
    static QHash<QString, QRegularExpression> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(expression);
    if (it != cache.cend()) return *it;
    // anchoredPattern makes the expression cover the whole text: "[0-9]+" accepts "12" but not
    // "12a".
    QRegularExpression re(QRegularExpression::anchoredPattern(expression), QRegularExpression::CaseInsensitiveOption);
    // An invalid expression is cached like any other, so the warning appears when it is compiled
    // and not on every key stroke.
    if (!re.isValid()) logWarning("Validator", QStringLiteral("expression does not compile: %1").arg(re.errorString()));
    // Keeps the cache bounded by dropping all of it. It can reach 257 entries; the next new
    // expression then clears it and is stored alone.
    if (cache.size() > 256) cache.clear();
    cache.insert(expression, re);
    return re;
}

}  // namespace

// Overwrites the type set by the constructor with the one in the element.
void TavrelValidator::initWithXMLElement(XmlElement element) {
    validationType_ = element.attribute("type");
    attributeRefrence_ = element.attribute("attribute_ref");
    errorMessage_ = element.attribute("err_message");
}

bool TavrelValidator::validate(const QString&) const { return false; }

void RegexValidator::initWithXMLElement(XmlElement element) {
    TavrelValidator::initWithXMLElement(element);
    // Taken as written, without the empty-text alternative of the defaults, so a declared
    // expression decides for itself whether an empty field passes.
    validatorExpression_ = element.attribute("exp");
}

bool RegexValidator::validate(const QString& text) const {
    const QRegularExpression re = compiled(validatorExpression_);
    // An expression that does not compile accepts nothing rather than failing the form.
    if (!re.isValid()) return false;
    return re.match(text.isNull() ? QString(QLatin1String("")) : text).hasMatch();
}

bool RequiredValidator::validate(const QString& text) const { return !text.isEmpty(); }

void CompareValidator::initWithXMLElement(XmlElement element) {
    TavrelValidator::initWithXMLElement(element);
    operator_ = element.attribute("operator");
    fieldToMatchID_ = element.attribute("attribute_comp_ref");
}

// The operator is tested first, so any other operator passes even without a delegate. For
// "Equals", a missing delegate or field fails the check. Unlike the regex check, the comparison
// respects case: "Abc" does not equal "abc".
bool CompareValidator::validate(const QString& text) const {
    if (operator_ != QLatin1String("Equals")) return true;
    if (!delegate()) return false;
    const std::optional<QString> other = delegate()->getValueByRefControl(fieldToMatchID_);
    if (!other) return false;
    return (text.isNull() ? QString(QLatin1String("")) : text) == *other;
}

QString TavrelValidatorFactory::lengthMessage() {
    return QStringLiteral("the length must at least 3 charachers and not exceed the 225");
}
QString TavrelValidatorFactory::spaceMessage() {
    return QStringLiteral("the space is not allowed as first or last character");
}
QString TavrelValidatorFactory::invalidValueMessage() { return QStringLiteral("you must enter a valid value"); }
QString TavrelValidatorFactory::emailExpression() {
    // After RFC 5322, character for character as the server's forms expect.
    return QStringLiteral(
    R"re((?:[a-z0-9!#$%\&'*+/=?\^_`{|}~-]+(?:\.[a-z0-9!#$%\&'*+/=?\^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re");
}

namespace {

// Adds the empty-text alternative itself, so callers pass the bare expression; wrapping it
// beforehand would add it twice.
std::shared_ptr<RegexValidator> defaultValidator(const QString& expression, const QString& message,
                                                 const QString& attributeID) {
    auto v = std::make_shared<RegexValidator>();
    v->setValidatorExpression(TavrelValidatorFactory::formatPublicRegex(expression));
    v->setErrorMessage(message);
    v->setAttributeRefrence(attributeID);
    return v;
}

}  // namespace

// The alternation is safe to prepend without brackets because compiled() later groups the whole
// expression. With ".{3,255}" the empty text matches the first branch, "ab" matches neither and
// "abc" matches the second.
QString TavrelValidatorFactory::formatPublicRegex(const QString& expression) {
    return QStringLiteral("^$|") + expression;
}

std::shared_ptr<RegexValidator> TavrelValidatorFactory::generateDefaultLengthValidator(const QString& attributeID) {
    return defaultValidator(QStringLiteral(".{3,255}"), lengthMessage(), attributeID);
}

// The first and last characters are matched separately, so a text needs at least two: "a b"
// passes, " ab" and "a" fail. Only the space character is refused; a tab at either end passes.
std::shared_ptr<RegexValidator> TavrelValidatorFactory::generateDefaultSpaceTrimValidator(const QString& attributeID) {
    return defaultValidator(QStringLiteral("^[^ ].*[^ ]$"), spaceMessage(), attributeID);
}

std::shared_ptr<RegexValidator> TavrelValidatorFactory::generateDefaultValidatorByValueType(const QString& type,
                                                                                            const QString& attributeID) {
    if (type == QLatin1String("Email")) return defaultValidator(emailExpression(), invalidValueMessage(), attributeID);
    // Digits only: "42" passes, while "-5" and "1.5" fail.
    if (type == QLatin1String("Number")) return defaultValidator(QStringLiteral("(^[0-9]+$)"), invalidValueMessage(), attributeID);
    return nullptr;
}

// Only appends and does not look at what the list already holds, so a second call on the same
// attribute would double its defaults.
void TavrelValidatorFactory::generateDefaultValidatorsForAttribute(Attribute& attribute) {
    const QString& id = attribute.attributeID();
    if (attribute.hasTextInputType()) {
        attribute.validators().append(generateDefaultLengthValidator(id));
        if (attribute.type() != QLatin1String("Pass")) attribute.validators().append(generateDefaultSpaceTrimValidator(id));
    }
    // Tested for null because most types have no rule of their own.
    if (auto byType = generateDefaultValidatorByValueType(attribute.type(), id)) attribute.validators().append(byType);
}

// The type must match exactly, including case: "regex" is logged and skipped. Callers must expect
// null.
TavrelValidatorPtr TavrelValidatorFactory::generateValidatorFromStructure(XmlElement element) {
    const QString type = element.attribute("type");
    TavrelValidatorPtr v;
    if (type == QLatin1String("Regex")) v = std::make_shared<RegexValidator>();
    else if (type == QLatin1String("Required")) v = std::make_shared<RequiredValidator>();
    else if (type == QLatin1String("Compare")) v = std::make_shared<CompareValidator>();
    if (!v) {
        logWarning("Validator", QStringLiteral("skipping a validator of unknown type \"%1\"").arg(type));
        return nullptr;
    }
    // A virtual call, so each kind reads its extra attributes after the common ones. The delegate
    // is not set here; a comparison needs it from the form.
    v->initWithXMLElement(element);
    return v;
}

// Goes by the object's class and not its validationType text, which a setter can change. A null
// entry is passed over, as the cast of null yields null.
bool TavrelValidatorFactory::hasRequiredValidator(const TavrelValidatorList& validators) {
    for (const TavrelValidatorPtr& v : validators)
        if (dynamic_cast<const RequiredValidator*>(v.get())) return true;
    return false;
}

// The number leads on to a class name: "Email" gives 1, and controlClassNameForType(1) gives
// "TavrelEmailControl". An unlisted type falls back to 4, the text field.
int TavrelControlTypeTable::controlTypeForAttributeType(const QString& type) {
    static const QHash<QString, int> table = {
        {QStringLiteral("Text"), 4},      {QStringLiteral("Pass"), 0},     {QStringLiteral("Bool"), 5},
        {QStringLiteral("Email"), 1},     {QStringLiteral("Number"), 8},   {QStringLiteral("Icon"), 4},
        {QStringLiteral("Date"), 4},      {QStringLiteral("DataSourcePicker"), 6},
        {QStringLiteral("DatePicker"), 9}, {QStringLiteral("Slider"), 7},  {QStringLiteral("Checkbox"), 10},
    };
    return table.value(type, 4);
}

QString TavrelControlTypeTable::controlClassNameForType(int type) {
    switch (type) {
    // Two numbers share this class, so the way back is not exact: 2 gives "TavrelPasswordControl",
    // which detectControlTypeForClassName reports as 0.
    case 0:
    case 2: return QStringLiteral("TavrelPasswordControl");
    case 1: return QStringLiteral("TavrelEmailControl");
    case 3: return QStringLiteral("TavrelUserNameControl");
    case 4: return QStringLiteral("TavrelTextFieldControl");
    case 5: return QStringLiteral("TavrelSwitchControl");
    case 6: return QStringLiteral("TavrelDataSourceControl");
    case 7: return QStringLiteral("TavrelSliderControl");
    case 8: return QStringLiteral("TavrelNumberControl");
    case 9: return QStringLiteral("TavrelDatePickerControl");
    case 10: return QStringLiteral("TavrelCheckBoxControl");
    // An unknown number such as 11 has no class, and looking up the empty name in turn gives 4.
    default: return {};
    }
}

// The reverse of the switch above, kept by hand: a control class added there needs an entry here,
// or it is detected as a text field.
int TavrelControlTypeTable::detectControlTypeForClassName(const QString& className) {
    static const QHash<QString, int> table = {
        {QStringLiteral("TavrelPasswordControl"), 0},   {QStringLiteral("TavrelEmailControl"), 1},
        {QStringLiteral("TavrelUserNameControl"), 3},   {QStringLiteral("TavrelTextFieldControl"), 4},
        {QStringLiteral("TavrelSwitchControl"), 5},     {QStringLiteral("TavrelDataSourceControl"), 6},
        {QStringLiteral("TavrelSliderControl"), 7},     {QStringLiteral("TavrelNumberControl"), 8},
        {QStringLiteral("TavrelDatePickerControl"), 9}, {QStringLiteral("TavrelCheckBoxControl"), 10},
    };
    return table.value(className, 4);
}

}  // namespace tavrel
