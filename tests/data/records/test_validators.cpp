/*
 * Checks the validators for form fields and the tables that link attribute types, control numbers
 * and control class names. Default validators are generated onto an Attribute from its type and
 * run in order until one fails; declared ones are built from XML elements and called directly. A
 * comparing validator gets the other field's value through a delegate, which a fake form plays
 * here. The control tests look numbers up by type, then go from number to class name and back.
 */
#include <gtest/gtest.h>

#include <QMap>

#include "core/Xml.h"
#include "data/records/Attribute.h"
#include "data/records/TavrelValidator.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// The first failing validator's message, or "" when the text passes.
QString firstFailure(const Attribute& a, const QString& text) {
    // The stored order decides which message is reported when a text breaks several rules. For an
    // Email field "a@" is both too short and no address, and the length message wins.
    for (const auto& v : a.validators())
        if (!v->validate(text)) return v->errorMessage();
    return QLatin1String("");
}

Attribute withDefaults(const QString& type) {
    Attribute a;
    // The id and type have to be set before the generator runs: the type selects the validators,
    // and the id ends up in each of them as the field they refer to.
    a.setAttributeID("field");
    a.setType(type);
    TavrelValidatorFactory::generateDefaultValidatorsForAttribute(a);
    return a;
}

class FakeForm : public TavrelValidatorDelegate {
public:
    // No value and an empty text are different answers: nullopt means the form has nothing for
    // that id. The id is recorded before the lookup, so unanswered questions are listed too.
    std::optional<QString> getValueByRefControl(const QString& id) override {
        asked << id;
        if (!values.contains(id)) return std::nullopt;
        return values.value(id);
    }
    QMap<QString, QString> values;
    QStringList asked;
};

// The other tests take the messages from the factory, so the exact wording is fixed in a single
// test and a change of text breaks only that one.
QString lengthMsg() { return TavrelValidatorFactory::lengthMessage(); }
QString spaceMsg() { return TavrelValidatorFactory::spaceMessage(); }
QString invalidMsg() { return TavrelValidatorFactory::invalidValueMessage(); }

}  // namespace

TEST(Validators, MessagesWordForWord) {
    EXPECT_EQ(lengthMsg(), "the length must at least 3 charachers and not exceed the 225");
    EXPECT_EQ(spaceMsg(), "the space is not allowed as first or last character");
    EXPECT_EQ(invalidMsg(), "you must enter a valid value");
    // The prefix adds an alternative that matches the empty text, so an optional field can be left
    // blank whatever the expression demands.
    EXPECT_EQ(TavrelValidatorFactory::formatPublicRegex("x+"), "^$|x+");
}

TEST(Validators, DefaultsPerType) {
    struct Case {
        const char* type;
        int count;
    };
    const Case cases[] = {{"Text", 2}, {"Pass", 1}, {"Email", 3}, {"Url", 2}, {"Number", 1},
                          {"Bool", 0}, {"Date", 0}, {"Icon", 0},  {"", 0}};
    for (const auto& c : cases) {
        const Attribute a = withDefaults(QString::fromUtf8(c.type));
        EXPECT_EQ(a.validators().size(), c.count) << c.type;
        for (const auto& v : a.validators()) {
            EXPECT_EQ(v->validationType(), "Regex");
            EXPECT_EQ(v->attributeRefrence(), "field");
            // Defaults judge only what was typed. A field that must be filled needs a Required
            // validator in addition, since an empty or null text gets past all of these.
            EXPECT_TRUE(v->validate("")) << c.type << ": the empty text passes every default";
            EXPECT_TRUE(v->validate(QString())) << c.type;
        }
    }
    // Text has no check of its own for the kind of value, so callers must expect null here. Its
    // two default validators cover length and outer spaces.
    EXPECT_EQ(TavrelValidatorFactory::generateDefaultValidatorByValueType("Text"), nullptr);
}

TEST(Validators, TextBoundaries) {
    const Attribute text = withDefaults("Text");
    const Attribute pass = withDefaults("Pass");
    struct Case {
        QString value;
        QString textResult;
        QString passResult;
    };
    // Lengths from 3 to 255 pass, both ends included, and the empty text is exempt. Only Text also
    // refuses a space at either end: three blanks are long enough for both types, so Pass accepts
    // them and Text reports the space. An empty result column means that no validator failed.
    const Case cases[] = {
        {"", "", ""},
        {"ab", lengthMsg(), lengthMsg()},
        {"abc", "", ""},
        {QString(255, 'x'), "", ""},
        {QString(256, 'x'), lengthMsg(), lengthMsg()},
        {QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9"), "", ""},  // characters, not bytes
        {" abc", spaceMsg(), ""},
        {"abc ", spaceMsg(), ""},
        {"a b", "", ""},
        {"   ", spaceMsg(), ""},
        {"a", lengthMsg(), lengthMsg()},
        {"ABC", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstFailure(text, c.value), c.textResult) << "Text: '" << c.value.toStdString() << "'";
        EXPECT_EQ(firstFailure(pass, c.value), c.passResult) << "Pass: '" << c.value.toStdString() << "'";
    }
}

TEST(Validators, NumberAndEmail) {
    const Attribute number = withDefaults("Number");
    // Only digits count, so leading zeros pass while a sign, a decimal point or a blank does not.
    const std::pair<const char*, bool> numbers[] = {{"0", true}, {"007", true}, {"123456", true}, {"12a", false},
                                                    {"a", false}, {"-1", false}, {"1.5", false}, {"", true}, {" 1", false}};
    for (const auto& [value, ok] : numbers)
        EXPECT_EQ(firstFailure(number, QString::fromUtf8(value)), ok ? QString("") : invalidMsg()) << value;

    // Takes the address check alone, so that the length rule of an Email field cannot hide its
    // result.
    const auto email = TavrelValidatorFactory::generateDefaultValidatorByValueType("Email");
    ASSERT_NE(email, nullptr);
    const std::pair<const char*, bool> addresses[] = {
        {"mira@example.com", true},
        {"MIRA@EXAMPLE.COM", true},  // case is ignored
        {"first.last+tag@mail.example.co.uk", true},
        {"o'neil@example.org", true},
        {"user@[192.168.0.1]", true},
        {"\"quoted.name\"@example.com", true},
        {"\"quoted name\"@example.com", false},  // the quoted form takes no blank
        {"user@localhost", false},  // the domain needs two labels
        {"user@example.", false},
        {"user@-example.com", false},
        {"@example.com", false},
        {"user@", false},
        {"user example@example.com", false},
        {"user@@example.com", false},
        {"user@[300.1.1.1]", false},
        {"", true},
    };
    for (const auto& [value, ok] : addresses) EXPECT_EQ(email->validate(QString::fromUtf8(value)), ok) << value;

    // With the full set the length check comes first. "a@" has two characters and stops there;
    // "ab@cd" has five, gets past it and fails because its domain has a single label.
    const Attribute emailField = withDefaults("Email");
    EXPECT_EQ(firstFailure(emailField, "a@"), lengthMsg());
    EXPECT_EQ(firstFailure(emailField, "ab@cd"), invalidMsg());
}

TEST(Validators, DeclaredValidatorsFromElements) {
    // Has to exist before the validators are built, because the message about the skipped type is
    // logged during that step.
    test::LogCapture logs;
    const XmlDocument doc = XmlDocument::parse(QByteArray(R"(<tavrelValidators>
        <validator type="Regex" attribute_ref="code" exp="[a-z]{2}[0-9]" err_message="Two letters and a digit"/>
        <validator type="Required" attribute_ref="name" err_message="Please tell me your name"/>
        <validator type="Compare" attribute_ref="password2" operator="Equals" attribute_comp_ref="password" err_message="The passwords differ"/>
        <validator type="Compare" attribute_ref="x" operator="GreaterThan" attribute_comp_ref="y" err_message="?"/>
        <validator type="regex" attribute_ref="code" exp="." err_message="wrong case of the type"/>
        <validator attribute_ref="code" err_message="no type"/>
        <validator type="Regex" attribute_ref="bad" exp="([" err_message="broken"/>
      </tavrelValidators>)"));
    std::vector<TavrelValidatorPtr> built;
    for (const XmlElement& e : doc.root().children("validator"))
        if (auto v = TavrelValidatorFactory::generateValidatorFromStructure(e)) built.push_back(v);
    // Seven elements give five validators: the type "regex" in lower case and the element without
    // a type yield null and are dropped. The later indexes move up accordingly, so built[4] is the
    // one with the broken expression.
    ASSERT_EQ(built.size(), 5u);
    EXPECT_TRUE(logs.contains("skipping a validator of unknown type \"regex\""));

    const auto regex = std::dynamic_pointer_cast<RegexValidator>(built[0]);
    ASSERT_NE(regex, nullptr);
    EXPECT_EQ(regex->validatorExpression(), "[a-z]{2}[0-9]");
    EXPECT_EQ(regex->attributeRefrence(), "code");
    EXPECT_EQ(regex->errorMessage(), "Two letters and a digit");
    // The whole text must match: "ab12" and "xab1" contain a match and still fail. Letter case is
    // ignored, so "AB1" passes. The empty text fails, as a declared expression does not get the
    // exemption that the defaults have.
    const std::pair<const char*, bool> codes[] = {{"ab1", true}, {"AB1", true}, {"ab12", false}, {"xab1", false}, {"", false}};
    for (const auto& [value, ok] : codes) EXPECT_EQ(regex->validate(QString::fromUtf8(value)), ok) << value;

    const TavrelValidatorPtr required = built[1];
    EXPECT_EQ(required->validationType(), "Required");
    EXPECT_FALSE(required->validate(""));
    EXPECT_FALSE(required->validate(QString()));
    // A single blank counts as filled in; only a text of length zero is refused.
    EXPECT_TRUE(required->validate(" "));
    EXPECT_TRUE(TavrelValidatorFactory::hasRequiredValidator({built[0], built[1]}));
    EXPECT_FALSE(TavrelValidatorFactory::hasRequiredValidator({built[0], built[2]}));

    const auto compare = std::dynamic_pointer_cast<CompareValidator>(built[2]);
    ASSERT_NE(compare, nullptr);
    EXPECT_FALSE(compare->validate("secret"));  // no form to ask
    FakeForm form;
    compare->setDelegate(&form);
    EXPECT_FALSE(compare->validate("secret"));  // the other field has no value
    // An empty text is not equal to a value the form does not have, so two untouched fields do not
    // count as matching.
    EXPECT_FALSE(compare->validate(""));
    form.values.insert("password", "secret");
    EXPECT_TRUE(compare->validate("secret"));
    EXPECT_FALSE(compare->validate("Secret"));
    // The validator asks for the field named in attribute_comp_ref, not for the one it belongs to.
    EXPECT_EQ(form.asked.last(), "password");
    // form is declared after built and so is destroyed first; without this the validator would be
    // left with a pointer to a form that is gone.
    compare->setDelegate(nullptr);

    // No delegate was set on this one, so it accepts without asking a form.
    EXPECT_TRUE(built[3]->validate("anything"));  // other operators accept

    // An expression that does not compile accepts nothing and says so once.
    EXPECT_FALSE(built[4]->validate("x"));
    EXPECT_TRUE(logs.contains("Validator: expression does not compile"));

    // The base class refuses every text tried on it here, so a derived validator has to bring its
    // own validate to accept anything.
    TavrelValidator base;
    EXPECT_FALSE(base.validate("x"));
}

TEST(ControlTypes, NumberTables) {
    // 4 is also the answer for an empty or unlisted type, so a result of 4 does not prove that the
    // type is known.
    const std::pair<const char*, int> byType[] = {
        {"Text", 4},  {"Pass", 0},   {"Bool", 5},   {"Email", 1},  {"Number", 8}, {"Icon", 4}, {"Date", 4},
        {"DataSourcePicker", 6}, {"DatePicker", 9}, {"Slider", 7}, {"Checkbox", 10}, {"Url", 4}, {"", 4}, {"text", 4}};
    for (const auto& [type, number] : byType)
        EXPECT_EQ(TavrelControlTypeTable::controlTypeForAttributeType(QString::fromUtf8(type)), number) << type;

    // Creating by number and detecting back: 2 is a password control too.
    const std::pair<int, int> roundTrip[] = {{0, 0}, {1, 1}, {2, 0}, {3, 3}, {4, 4}, {5, 5},
                                             {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}};
    for (const auto& [number, detected] : roundTrip) {
        const QString cls = TavrelControlTypeTable::controlClassNameForType(number);
        ASSERT_FALSE(cls.isEmpty()) << number;
        EXPECT_EQ(TavrelControlTypeTable::detectControlTypeForClassName(cls), detected) << number;
    }
    // The valid numbers run from 0 to 10; just outside, the name is empty, and callers have to
    // test for that.
    EXPECT_TRUE(TavrelControlTypeTable::controlClassNameForType(11).isEmpty());
    EXPECT_TRUE(TavrelControlTypeTable::controlClassNameForType(-1).isEmpty());
    EXPECT_EQ(TavrelControlTypeTable::detectControlTypeForClassName("TavrelPickerControl"), 4);
    // Detection has no failure value: an unknown class name comes back as 4, the same as a real
    // control of that number.
    EXPECT_EQ(TavrelControlTypeTable::detectControlTypeForClassName("SomethingElse"), 4);
}
