/*
 * Moves a user record between memory and its XML element, with one label table serving both
 * directions for the text fields. Reading sends attributes typed "preferences" to the two switches
 * and hands the others to setValueForLabel; writing fetches each profile value through
 * valueForLabel. A null string means unset in memory, goes out as an empty value and is turned
 * back into null when read.
 */
#include "data/records/User.h"

#include "data/util/Util.h"

namespace tavrel {
namespace {

// The profile labels in the order they are written after "userName", each
// with "type" "information".
const char* const kInformationLabels[] = {
    "password", "firstName", "lastName",  "emailAddress", "country", "state",
    "city",     "zipCode",   "dateOfBirth", "education",  "ethnicity", "fieldOfStudy",
    "gender",   "hhi",       "interest",  "job",          "maritalStatus", "religion",
};

}  // namespace

// The pointer leads into this object, so it is valid only as long as the user lives. userId and
// silentLogin have no entry, so an attribute with either label is ignored on reading.
QString* User::fieldForLabel(const QString& label) {
    const std::pair<const char*, QString*> table[] = {
        {"userName", &userName_},       {"password", &password_},       {"sessionId", &sessionId_},
        {"firstName", &firstName_},     {"lastName", &lastName_},       {"emailAddress", &emailAddress_},
        {"country", &country_},         {"dateOfBirth", &dateOfBirth_}, {"state", &state_},
        {"education", &education_},     {"ethnicity", &ethnicity_},     {"fieldOfStudy", &fieldOfStudy_},
        {"gender", &gender_},           {"city", &city_},               {"zipCode", &zipCode_},
        {"hhi", &hhi_},                 {"interest", &interest_},       {"job", &job_},
        {"maritalStatus", &maritalStatus_}, {"religion", &religion_},
    };
    for (const auto& [name, field] : table)
        if (label == QLatin1String(name)) return field;
    return nullptr;
}

QString User::valueForLabel(const QString& label) const {
    // The lookup is non-const because the setter writes through its result; here the field is only
    // read, so the cast changes nothing.
    const QString* field = const_cast<User*>(this)->fieldForLabel(label);
    // Null means an unknown label or an unset field alike; setValueForLabel tells the two apart by
    // returning false.
    return field ? *field : QString();
}

bool User::setValueForLabel(const QString& label, const QString& value) {
    QString* field = fieldForLabel(label);
    if (!field) return false;
    *field = value;
    return true;
}

std::shared_ptr<User> User::initWithXMLElement(XmlElement element) {
    auto user = std::make_shared<User>();
    // Created before the loop, which uses it unchecked. With no preference attributes both
    // switches stay false.
    user->preferences_ = std::make_shared<UserPreferences>();
    // When a label occurs twice, the later attribute wins.
    for (const XmlElement& attribute : element.children("attribute")) {
        const QString label = attribute.attribute("label");
        QString value = attribute.attribute("value");
        if (value.isEmpty()) value = QString();  // an empty value is no value
        if (attribute.attribute("type") == QLatin1String("preferences")) {
            if (label == QLatin1String("adEnabled")) user->preferences_->setAdEnabled(Util::boolValue(value));
            else if (label == QLatin1String("facebookEnabled")) user->preferences_->setFacebookEnabled(Util::boolValue(value));
        } else {
            user->setValueForLabel(label, value);
        }
    }
    return user;
}

XmlElement User::buildXmlElement(XmlElement parent) const {
    XmlElement element = parent.addChild("tavrelItem");
    auto add = [&element](const QString& label, const QString& value, const char* type) {
        XmlElement attribute = element.addChild("attribute");
        attribute.setAttribute("label", label);
        attribute.setAttribute("value", value.isNull() ? QLatin1String("") : value);
        if (type) attribute.setAttribute("type", QString::fromLatin1(type));
    };
    add(QStringLiteral("userName"), userName_, nullptr);
    for (const char* label : kInformationLabels) add(QString::fromLatin1(label), valueForLabel(QString::fromLatin1(label)), "information");
    // A copy made by copyWithZone has no preferences and is written as "false".
    const bool adEnabled = preferences_ && preferences_->adEnabled();
    add(QStringLiteral("adEnabled"), adEnabled ? QStringLiteral("true") : QStringLiteral("false"), "preferences");
    return element;
}

std::shared_ptr<User> User::copyWithZone() const {
    auto copy = std::make_shared<User>(*this);
    // The member-wise copy shares the preferences object, so without this a switch set through the
    // copy would also change the original.
    copy->preferences_.reset();
    return copy;
}

}  // namespace tavrel
