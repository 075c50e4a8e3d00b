/*
 * Checks how user records and alert messages are read from XML, written back and copied. The user
 * tests build a User from a small tavrelItem document or through its setters, then compare the
 * getters, the XML that buildXmlElement adds to an envelope, or a copy. The alert tests turn a
 * failed request or an XML element into a TavrelAlertMessage and compare its code, type, title and
 * message. The tests share only a constant label table, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/Xml.h"
#include "data/records/TavrelAlertMessage.h"
#include "data/records/User.h"
#include "data/util/Util.h"

using namespace tavrel;

namespace {

// The order is part of the check: entry i must be written as attribute i + 1, straight after
// userName. These 18 labels, userName in front and adEnabled at the end make up the 20 attributes
// expected below, so a label added here moves adEnabled away from index 19.
const char* const kProfileLabels[] = {"password", "firstName", "lastName", "emailAddress", "country", "state",
                                      "city",     "zipCode",   "dateOfBirth", "education", "ethnicity", "fieldOfStudy",
                                      "gender",   "hhi",       "interest", "job",          "maritalStatus", "religion"};

}  // namespace

// Labels match by exact case, and a repeated label overwrites the earlier value. The two decoys
// for firstName therefore stand after the real one: if letter case or the preferences type were
// ignored, "Mira" would be replaced and the test would fail.
TEST(UserRecord, ReadsProfileAndPreferencesByLabelAndType) {
    const XmlDocument doc = XmlDocument::parse(QStringLiteral(R"(<tavrelItem>
        <attribute label="userName" value="mira"/>
        <attribute label="sessionId" value="S-1" type="information"/>
        <attribute label="firstName" value="Mira" type="information"/>
        <attribute label="city" value="" type="information"/>
        <attribute label="zipCode" value="1000"/>
        <attribute label="zipCode" value="2000"/>
        <attribute label="FirstName" value="ignored" type="information"/>
        <attribute label="unknown" value="ignored"/>
        <attribute label="adEnabled" value="true" type="preferences"/>
        <attribute label="facebookEnabled" value="1" type="preferences"/>
        <attribute label="firstName" value="not a preference" type="preferences"/>
        <attribute label="silentLogin" value="true"/>
      </tavrelItem>)"));
    const UserPtr user = User::initWithXMLElement(doc.root());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->userName(), "mira");
    EXPECT_EQ(user->sessionId(), "S-1");
    EXPECT_EQ(user->firstName(), "Mira");
    EXPECT_TRUE(user->city().isNull());  // an empty value is no value
    EXPECT_EQ(user->zipCode(), "2000");  // the later one
    // The document does carry silentLogin with the value true, but reading does not take it over;
    // the tests below fill this field through its setter.
    EXPECT_TRUE(user->silentLogin().isNull());
    EXPECT_EQ(user->userId(), 0);
    ASSERT_NE(user->preferences(), nullptr);
    EXPECT_TRUE(user->preferences()->adEnabled());
    EXPECT_TRUE(user->preferences()->facebookEnabled());
}

TEST(UserRecord, PreferenceLabelsOnlyCountWithThePreferencesType) {
    struct Case {
        const char* xml;
        bool adEnabled;
    };
    // "YES" counts as true, as "true" and "1" do in the test above. An empty or missing value
    // reads as false instead of making the whole user fail. The first two rows hold a true value
    // under the wrong type or none, so the type alone decides.
    const Case cases[] = {
        {R"(<attribute label="adEnabled" value="true" type="information"/>)", false},
        {R"(<attribute label="adEnabled" value="true"/>)", false},
        {R"(<attribute label="adEnabled" value="YES" type="preferences"/>)", true},
        {R"(<attribute label="adEnabled" value="false" type="preferences"/>)", false},
        {R"(<attribute label="adEnabled" value="" type="preferences"/>)", false},
        {R"(<attribute label="adEnabled" type="preferences"/>)", false},
    };
    for (const auto& c : cases) {
        const XmlDocument doc = XmlDocument::parse(QStringLiteral("<tavrelItem>%1</tavrelItem>").arg(QString::fromUtf8(c.xml)));
        const UserPtr user = User::initWithXMLElement(doc.root());
        // The pointer is used unchecked even for rows without an attribute of type preferences, so
        // initWithXMLElement has to create the preferences object in those cases too.
        EXPECT_EQ(user->preferences()->adEnabled(), c.adEnabled) << c.xml;
        // A preference row must not leak into the profile fields.
        EXPECT_TRUE(user->firstName().isNull());
    }
}

TEST(UserRecord, WritesTwentyAttributesInOrder) {
    User user;
    user.setUserName("mira");
    // The characters & and < need escaping in XML, so this value shows that the caller passes
    // plain text and also gets plain text back from attribute().
    user.setPassword("s3cret&<");
    user.setSessionId("SESSION");
    user.setSilentLogin("true");
    user.setUserId(-1);
    XmlElement items;
    // items is filled with the element inside doc that receives the records. What buildXmlElement
    // adds there shows up in doc.toString() further down.
    const XmlDocument doc = Util::createTavrelItemsEnvelope(&items);
    const XmlElement element = user.buildXmlElement(items);
    EXPECT_FALSE(element.hasAttribute("id"));
    const auto attributes = element.children("attribute");
    // Stops the test here on a wrong count, because the lines below index up to 19 without a
    // further check.
    ASSERT_EQ(attributes.size(), 20u);
    EXPECT_EQ(attributes[0].attribute("label"), "userName");
    EXPECT_EQ(attributes[0].attribute("value"), "mira");
    EXPECT_FALSE(attributes[0].hasAttribute("type"));
    for (size_t i = 0; i < std::size(kProfileLabels); ++i) {
        EXPECT_EQ(attributes[i + 1].attribute("label"), QString::fromUtf8(kProfileLabels[i]));
        EXPECT_EQ(attributes[i + 1].attribute("type"), "information");
        EXPECT_TRUE(attributes[i + 1].hasAttribute("value"));
    }
    EXPECT_EQ(attributes[1].attribute("value"), "s3cret&<");
    // Index 2 is firstName, which was not set. Unset fields are written with an empty value rather
    // than left out, which keeps the count and the positions fixed.
    EXPECT_EQ(attributes[2].attribute("value"), "");
    EXPECT_EQ(attributes[19].attribute("label"), "adEnabled");
    // No preferences were set on this user, and the switch is still written, as false.
    EXPECT_EQ(attributes[19].attribute("value"), "false");
    EXPECT_EQ(attributes[19].attribute("type"), "preferences");
    // Searching the whole text finds a leak at any place in the document, not only among the
    // attributes of the item. The session value is a distinctive word for that reason.
    const QString wire = doc.toString();
    EXPECT_FALSE(wire.contains("SESSION"));
    EXPECT_FALSE(wire.contains("facebookEnabled"));
    EXPECT_FALSE(wire.contains("silentLogin"));
}

// The session and the facebook switch are read from the input but not written, so they are lost on
// the way. The second user shows what survives one full cycle.
TEST(UserRecord, RoundTripKeepsProfileAndAdSwitchOnly) {
    const XmlDocument in = XmlDocument::parse(QStringLiteral(R"(<tavrelItem>
        <attribute label="userName" value="ana"/>
        <attribute label="sessionId" value="S" type="information"/>
        <attribute label="dateOfBirth" value="01 Feb 1990" type="information"/>
        <attribute label="religion" value="none" type="information"/>
        <attribute label="hhi" value="50000" type="information"/>
        <attribute label="adEnabled" value="true" type="preferences"/>
        <attribute label="facebookEnabled" value="true" type="preferences"/>
      </tavrelItem>)"));
    const UserPtr user = User::initWithXMLElement(in.root());
    XmlElement items;
    const XmlDocument out = Util::createTavrelItemsEnvelope(&items);
    user->buildXmlElement(items);
    // Parsing the serialised bytes, not reusing the tree in memory, brings escaping and encoding
    // into the check.
    const XmlDocument parsed = XmlDocument::parse(out.toBytes());
    const UserPtr back = User::initWithXMLElement(parsed.root().firstChild("tavrelItems").firstChild("tavrelItem"));
    EXPECT_EQ(back->userName(), "ana");
    EXPECT_EQ(back->dateOfBirth(), "01 Feb 1990");
    EXPECT_EQ(back->religion(), "none");
    EXPECT_EQ(back->hhi(), "50000");
    // firstName goes out as an empty value and comes back as null, because reading treats empty as
    // absent. Null therefore survives the cycle although the attribute is present in the XML.
    EXPECT_TRUE(back->firstName().isNull());
    EXPECT_TRUE(back->sessionId().isNull());
    EXPECT_TRUE(back->preferences()->adEnabled());
    EXPECT_FALSE(back->preferences()->facebookEnabled());
}

TEST(UserRecord, CopyCarriesTextsButNoPreferences) {
    User user;
    user.setUserId(12);
    user.setUserName("u");
    user.setSilentLogin("true");
    user.setGender("2");
    // Gives the source real preferences, so the null in the copy shows that they were left behind,
    // not that they were missing from the start. Code that uses a copy has to set preferences
    // before it dereferences them.
    user.setPreferences(std::make_shared<UserPreferences>());
    user.preferences()->setAdEnabled(true);
    const UserPtr copy = user.copyWithZone();
    EXPECT_EQ(copy->userId(), 12);
    EXPECT_EQ(copy->userName(), "u");
    EXPECT_EQ(copy->silentLogin(), "true");
    EXPECT_EQ(copy->gender(), "2");
    EXPECT_EQ(copy->preferences(), nullptr);
    copy->setUserName("v");
    EXPECT_EQ(user.userName(), "u");
}

TEST(UserRecord, ServicesAndCaptcha) {
    const auto service = UserService::initWithName("facebook", 3);
    EXPECT_EQ(service->serviceName(), "facebook");
    EXPECT_EQ(service->serviceId(), 3);
    EXPECT_TRUE(service->data().isEmpty());
    // data() hands out the stored map itself: the insert goes through one call and the next call
    // sees it.
    service->data().insert("ACCESS_TOKEN", "t");
    EXPECT_EQ(service->data().value("ACCESS_TOKEN"), "t");

    // The hex escape ends at P, which is no hex digit, so the literal holds four bytes and matches
    // the length given.
    const auto captcha = Captcha::initCaptchaWith("hash", QByteArray("\x89PNG", 4));
    EXPECT_EQ(captcha->captchaHash(), "hash");
    EXPECT_EQ(captcha->captchaImage().size(), 4);
}

TEST(AlertMessage, FromFailedRequests) {
    struct Case {
        const char* name;
        QVariant body;
        int type;
        const char* title;
        const char* message;
    };
    // A usable XML body supplies type, title and text, and a missing title stays empty instead of
    // becoming "Error". Bodies that do not parse, web pages and absent bodies fall back to type 1,
    // the title "Error" and the description of the request error.
    const Case cases[] = {
        {"xml body", QByteArray(R"(<error type="1" title="T">M</error>)"), 1, "T", "M"},
        {"other root name, type 0", QByteArray(R"(<?xml version="1.0"?><fault type="0" title="Wait">Try later</fault>)"), 2, "Wait", "Try later"},
        {"missing type", QByteArray(R"(<error title="T">M</error>)"), 2, "T", "M"},
        {"type 5", QByteArray(R"(<error type="5" title="T">M</error>)"), 0, "T", "M"},
        {"type text", QByteArray(R"(<error type="abc">M</error>)"), 2, "", "M"},
        {"body as text", QString(R"(<error type="1" title="T">M</error>)"), 1, "T", "M"},
        {"non-ASCII body", QByteArray("<error type=\"1\" title=\"Caf\xC3\xA9\">D\xC3\xA9j\xC3\xA0 vu</error>"), 1,
         "Caf\xC3\xA9", "D\xC3\xA9j\xC3\xA0 vu"},
        {"not XML", QByteArray("Internal Server Error"), 1, "Error", "Request failed"},
        {"a web page that parses", QByteArray("<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad "
                                              "Gateway</h1><hr/>nginx</body></html>"), 1, "Error", "Request failed"},
        {"a web page, upper case", QByteArray("<HTML><BODY>Oops</BODY></HTML>"), 1, "Error", "Request failed"},
        {"empty body", QByteArray(), 1, "Error", "Request failed"},
        {"no body", QVariant(), 1, "Error", "Request failed"},
    };
    for (const auto& c : cases) {
        TavrelRequestError error;
        error.code = 404;
        error.description = "Request failed";
        // An empty QByteArray still makes a valid QVariant, so the "empty body" row stores an
        // entry, while the "no body" row leaves the key out. Both paths must end in the same
        // fallback.
        if (c.body.isValid()) error.userInfo.insert("data", c.body);
        error.userInfo.insert("url", "/Pelmora/x");
        const TavrelAlertMessage m = TavrelAlertMessage::initWithNSError("data", error);
        EXPECT_EQ(m.code(), 404) << c.name;
        EXPECT_EQ(m.type(), c.type) << c.name;
        EXPECT_EQ(m.title(), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(m.message(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(m.userInfo().value("url").toString(), "/Pelmora/x") << c.name;
    }
}

TEST(AlertMessage, TransportFailureWithoutBodyAndOtherKey) {
    TavrelRequestError error;
    error.code = -1004;
    error.description = "Could not connect to the server.";
    // This body would parse and give the title T, but it sits under another key than the one
    // passed in, so it must not be looked at.
    error.userInfo.insert("other", QByteArray(R"(<e type="1" title="T">M</e>)"));
    const TavrelAlertMessage m = TavrelAlertMessage::initWithNSError("data", error);
    EXPECT_EQ(m.code(), -1004);
    EXPECT_EQ(m.type(), 1);
    EXPECT_EQ(m.title(), "Error");
    EXPECT_EQ(m.message(), "Could not connect to the server.");
}

TEST(AlertMessage, FromElementAndByHand) {
    const XmlDocument doc = XmlDocument::parse(QByteArray(R"(<reset type="1" title="Password">A new password is on its way.</reset>)"));
    const TavrelAlertMessage m = TavrelAlertMessage::initWithXMLElement(doc.root());
    EXPECT_EQ(m.code(), 0);
    EXPECT_EQ(m.type(), 1);
    EXPECT_EQ(m.title(), "Password");
    EXPECT_EQ(m.message(), "A new password is on its way.");

    TavrelAlertMessage byHand;
    // The percent signs test how the description is put together. With chained QString::arg calls,
    // a marker inside an inserted text could be replaced by a later argument; here both texts must
    // come out unchanged.
    byHand.setMessage("No reply %1");
    byHand.setTitle("T %2");
    byHand.setCode(7);
    EXPECT_EQ(byHand.description(), "TavrelAlertMessage: \n title = T %2 \n message = No reply %1 \n code = 7 \n");
}

TEST(AlertMessage, TypeTable) {
    // The text is read as a number and an unreadable one counts as 0: 1 gives 1, 0 gives 2, other
    // numbers give 0. So "x" and "" end up with "0" at 2, " 1" passes despite the blank, and "10"
    // is not mistaken for 1.
    const std::pair<const char*, int> cases[] = {{"1", 1}, {"0", 2}, {"", 2}, {"x", 2}, {"2", 0}, {"-1", 0}, {" 1", 1}, {"10", 0}};
    for (const auto& [text, type] : cases) EXPECT_EQ(TavrelAlertMessage::getAlertMessageType(QString::fromUtf8(text)), type) << text;
}
