/*
 * Checks the text, XML, URL and guide helpers and the regex replacer, largely through tables whose
 * loops print the failing input. Table texts are held as UTF-8 bytes and converted just before the
 * call, so accented characters can be spelled as byte escapes. The guide tests replace or delete
 * guide.plist in a temporary folder. The user name provider and the URL opener are global hooks,
 * so the tests that set them also clear them, or a later test would call one left behind.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/Xml.h"
#include "data/util/Util.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// Input and expected output of a function that takes one text and returns one, both in UTF-8.
struct TextCase {
    const char* in;
    const char* out;
};

}  // namespace

TEST(UtilXmlEscaping, EscapesAndUnescapesInOrder) {
    // The ampersand has to be replaced first, or the one in a freshly made &lt; would be escaped
    // again. References already in the input are not recognised, so their ampersand is escaped
    // like any other. The single quote stays as it is.
    const TextCase escape[] = {
        {"plain", "plain"},
        {"a&b", "a&amp;b"},
        {"<tag attr=\"v\">", "&lt;tag attr=&quot;v&quot;&gt;"},
        {"&lt;", "&amp;lt;"},
        {"'", "'"},
        {"", ""},
    };
    for (const auto& c : escape) EXPECT_EQ(Util::escapeXmlString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Unescaping is not an exact inverse: the text &lt; escapes to &amp;lt;, which comes back as a
    // bare angle bracket.
    const TextCase unescape[] = {
        {"&amp;lt;", "<"},  // "&amp;" first, so a twice-escaped reference comes out as its character
        {"&lt;b&gt;", "<b>"},
        {"&quot;x&quot;", "\"x\""},
        {"a&amp;b", "a&b"},
        {"&apos;", "&apos;"},  // only the four references are known
        {"", ""},
    };
    for (const auto& c : unescape)
        EXPECT_EQ(Util::deEscapeXmlString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Null must stay null. An equality check could not show this, because QString treats null and
    // empty as equal.
    EXPECT_TRUE(Util::escapeXmlString(QString()).isNull());
    EXPECT_TRUE(Util::deEscapeXmlString(QString()).isNull());
}

TEST(UtilUrlEscaping, LeavesOnlyUnreservedCharacters) {
    // Escaping works on UTF-8 bytes, not characters: the accented e is C3 A9 and gives %C3%A9, and
    // the euro sign gives three escapes. A space becomes %20, never a plus, and a real plus
    // becomes %2B. A percent sign is escaped as well, so text that is already escaped would be
    // escaped twice.
    const TextCase cases[] = {
        {"a b&c=d/\xC3\xA9", "a%20b%26c%3Dd%2F%C3%A9"},
        {"-_.!~*'()$", "-_.!~*'()$"},
        {"+,&/:;=?@", "%2B%2C%26%2F%3A%3B%3D%3F%40"},
        {" \t#<>\"\n", "%20%09%23%3C%3E%22%0A"},
        {"100%", "100%25"},
        {"[x]{y}|\\^`", "%5Bx%5D%7By%7D%7C%5C%5E%60"},
        {"Az09", "Az09"},
        {"\xE2\x82\xAC", "%E2%82%AC"},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::escapeURLString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_TRUE(Util::escapeURLString(QString()).isNull());
    EXPECT_EQ(Util::escapeURLString(QStringLiteral("")), QStringLiteral(""));
}

TEST(UtilXmlBody, WrapsEntriesInTheEnvelopeEscapedOnceMore) {
    const XmlDocument doc =
        Util::generateXMLBody(Util::TextPairs{{"info_type", "ACCESS_TOKEN"}, {"info_value", "x&y"}});
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(doc.root().name(), "Tavrel");
    const XmlElement item = doc.root().firstChild("tavrelItems").firstChild("tavrelItem");
    ASSERT_FALSE(item.isNull());
    // The attribute must be absent altogether, which an empty value would not satisfy.
    EXPECT_FALSE(item.hasAttribute("id"));
    const auto attributes = item.children("attribute");
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].attribute("label"), "info_type");
    EXPECT_EQ(attributes[0].attribute("value"), "ACCESS_TOKEN");
    EXPECT_EQ(attributes[1].attribute("label"), "info_value");
    // The value is escaped while the body is built, so the element in memory already holds the
    // escaped text before anything is written out.
    EXPECT_EQ(attributes[1].attribute("value"), "x&amp;y");
    // On the wire the writer escapes the already escaped value again.
    EXPECT_TRUE(doc.toString().contains(QStringLiteral("value=\"x&amp;amp;y\"")));

    // A parsed body gives the escaped text back.
    const XmlDocument back = XmlDocument::parse(doc.toBytes());
    // Parsing undoes just the writer's level of escaping, so a receiver has to unescape once more
    // to get x&y.
    EXPECT_EQ(back.root().firstChild("tavrelItems").firstChild("tavrelItem").children("attribute")[1].attribute("value"),
              "x&amp;y");
}

TEST(UtilXmlBody, MapFormKeepsKeyOrderAndEmptyMapGivesEmptyItem) {
    // Listed with b first: QMap iterates in key order, so a still comes out before b.
    QMap<QString, QString> map{{"b", "2"}, {"a", "1"}};
    const XmlDocument doc = Util::generateXMLBody(map);
    const auto attrs = doc.root().firstChild("tavrelItems").firstChild("tavrelItem").children("attribute");
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].attribute("label"), "a");
    EXPECT_EQ(attrs[1].attribute("label"), "b");

    // Without pairs the envelope and its item are still built, so code that walks down to the item
    // needs no special case.
    const XmlDocument empty = Util::generateXMLBody(Util::TextPairs{});
    const XmlElement item = empty.root().firstChild("tavrelItems").firstChild("tavrelItem");
    ASSERT_FALSE(item.isNull());
    EXPECT_TRUE(item.children().empty());
}

TEST(UtilActionLabels, OnlyDeleteAndShareHaveLabels) {
    EXPECT_EQ(Util::getToolbarActionLabelForAction("delete"), "Delete");
    EXPECT_EQ(Util::getToolbarActionLabelForAction("share"), "Share");
    // Matching is exact and case-sensitive, so "Delete" and "shares" find nothing. The answer for
    // an unknown action is empty but not null, and both are checked because isEmpty is also true
    // for null.
    for (const char* other : {"Delete", "view_comments", "", "shares"}) {
        const QString label = Util::getToolbarActionLabelForAction(QString::fromUtf8(other));
        EXPECT_TRUE(label.isEmpty()) << other;
        EXPECT_FALSE(label.isNull()) << other;
    }
}

TEST(UtilBooleanTexts, BooleanTextAndExactTrue) {
    // boolText is the lenient reading expected from boolValue, exactTrue the strict one from
    // isExactTrue, which accepts lower-case "true" and no other row.
    struct Case {
        const char* text;
        bool boolText;
        bool exactTrue;
    };
    // The lenient rows fit one rule: skip leading white space, then a y or t in either case counts
    // as true, as does a number whose first digit after any sign and zeros is 1 to 9. So "007"
    // gets past the zeros to 7 and is true, while "000" runs out and is false. A sign helps just a
    // number: "-1" is true, "-y" false. Trailing characters don't matter here, but they do for the
    // strict reading, as " true " shows.
    const Case cases[] = {
        {"true", true, true},    {"True", true, false},   {"TRUE", true, false}, {"YES", true, false},
        {"yes", true, false},    {"y", true, false},      {"t", true, false},    {"1", true, false},
        {"9", true, false},      {"  true", true, false}, {"\tY", true, false},  {"007", true, false},
        {"-1", true, false},     {"+2", true, false},     {"false", false, false}, {"NO", false, false},
        {"0", false, false},     {"000", false, false},   {"", false, false},    {"   ", false, false},
        {"abc", false, false},   {"-", false, false},     {"-y", false, false},  {" true ", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Util::boolValue(QString::fromUtf8(c.text)), c.boolText) << '"' << c.text << '"';
        EXPECT_EQ(Util::isExactTrue(QString::fromUtf8(c.text)), c.exactTrue) << '"' << c.text << '"';
    }
    EXPECT_FALSE(Util::boolValue(QString()));
    EXPECT_FALSE(Util::isExactTrue(QString()));
}

TEST(UtilIntegerTexts, LeadingDecimalInteger) {
    struct Case {
        const char* text;
        int value;
    };
    // Parsing skips leading white space, takes one sign and stops at the first character that is
    // not a digit, so "3.9" gives 3 and "x3" gives 0. Values outside the int range are clamped to
    // its ends instead of wrapping. The lowest int is spelled as a subtraction because 2147483648
    // itself does not fit an int.
    const Case cases[] = {{"3", 3},         {"  42abc", 42}, {"-7", -7},        {"+5", 5},
                          {"abc", 0},       {"", 0},         {"3.9", 3},        {"x3", 0},
                          {"99999999999", 2147483647},       {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) EXPECT_EQ(Util::intValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Gives each guide test its own copy of the resources and clears the global name provider
// afterwards, so that a name set by one test cannot appear in the next.
class UtilGuide : public ::testing::Test {
protected:
    void TearDown() override { Util::setUserNameProvider({}); }
    test::TempFolders folders{true};
};

TEST_F(UtilGuide, ShippedEntriesExistAndNameTheUser) {
    const QString welcome = Util::getGuideMessage("LoginView", "WelcomeMessage");
    EXPECT_FALSE(welcome.isEmpty());
    const QString newUser = Util::getGuideMessage("RegisterView", "NewUserMessage");
    ASSERT_FALSE(newUser.isEmpty());
    EXPECT_FALSE(newUser.contains("<username>"));
    // No provider is set yet, so the placeholder is filled with the fallback word "user".
    EXPECT_TRUE(newUser.contains("user"));

    Util::setUserNameProvider([] { return QStringLiteral("Mira"); });
    EXPECT_TRUE(Util::getGuideMessage("RegisterView", "NewUserMessage").contains("Mira"));
}

TEST_F(UtilGuide, ReplacesEveryPlaceholderAndFallsBackToUser) {
    // Overwrites the shipped guide in the temporary folder. The placeholder's angle brackets are
    // escaped for XML and come out bare once the file is parsed, which is the form the replacement
    // looks for.
    ASSERT_TRUE(test::writeFile(folders.resourcePath("guide.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Screen</key><dict><key>Hint</key><string>Hello &lt;username&gt;, say help. Bye &lt;username&gt;.</string>
  <key>Number</key><integer>3</integer></dict>
  <key>Flat</key><string>not a dictionary</string>
</dict></plist>)"));
    EXPECT_EQ(Util::getGuideMessage("Screen", "Hint"), "Hello user, say help. Bye user.");
    // A provider that returns a null name counts like no provider, so the sentence keeps its
    // fallback instead of a gap.
    Util::setUserNameProvider([] { return QString(); });
    EXPECT_EQ(Util::getGuideMessage("Screen", "Hint"), "Hello user, say help. Bye user.");
    Util::setUserNameProvider([] { return QStringLiteral("Ana"); });
    EXPECT_EQ(Util::getGuideMessage("Screen", "Hint"), "Hello Ana, say help. Bye Ana.");

    // Four ways to have no text: an unknown key, an unknown screen, a screen that is not a
    // dictionary and an entry that is not a string. Each gives null, and the integer 3 is not
    // converted.
    EXPECT_TRUE(Util::getGuideMessage("Screen", "Missing").isNull());
    EXPECT_TRUE(Util::getGuideMessage("Missing", "Hint").isNull());
    EXPECT_TRUE(Util::getGuideMessage("Flat", "Hint").isNull());
    EXPECT_TRUE(Util::getGuideMessage("Screen", "Number").isNull());
}

TEST_F(UtilGuide, MissingOrBrokenFileGivesNothing) {
    QFile::remove(folders.resourcePath("guide.plist"));
    EXPECT_TRUE(Util::getGuideMessage("LoginView", "WelcomeMessage").isNull());
    // Cut off inside a key, so the file exists but does not parse. Callers get the same null as
    // for a missing file.
    ASSERT_TRUE(test::writeFile(folders.resourcePath("guide.plist"), "<plist><dict><key>"));
    EXPECT_TRUE(Util::getGuideMessage("LoginView", "WelcomeMessage").isNull());
}

TEST(UtilStore, OpensTheConfiguredAddressThroughTheOpener) {
    test::LogCapture logs;
    // Starts from a known state. Without an opener the call must report failure through its result
    // and the log.
    Util::setUrlOpener({});
    EXPECT_FALSE(Util::goToAppStore());
    EXPECT_TRUE(logs.contains("Util: "));
    QString opened;
    Util::setUrlOpener([&](const QString& url) {
        opened = url;
        return true;
    });
    EXPECT_TRUE(Util::goToAppStore());
    // The address comes from the configuration, so the test asks just that one was passed on.
    EXPECT_FALSE(opened.isEmpty());
    // The opener refers to the local variable above, so it is removed before that variable goes
    // out of scope.
    Util::setUrlOpener({});
}

// The replacer makes one pass over the original text and never searches what it has inserted. With
// "aaa" and the replacement "aa", three matches give six letters and the pass ends, where
// searching the output again would never finish.
TEST(RegexUtilReplace, TableOfReplacements) {
    struct Case {
        const char* text;
        const char* replacement;
        const char* pattern;
        // In these rows 1 makes matching ignore case and 0 does not: the upper-case tag is
        // stripped with 1 and kept with 0.
        int options;
        const char* expected;
    };
    // In "abab" the second "ab" is not at the start of the text, so "^ab" replaces just the first,
    // even though the search resumes right there. A dot takes a whole character: three characters
    // in five UTF-8 bytes give three underscores. A reference to a group the pattern does not
    // have, such as \2 with one group, stays in the output as written.
    const Case cases[] = {
        // Synthesiser markup stripped by the sentence generator.
        {"Hello \\item=ding there", "", "\\\\item=[^ ]+\\s*", 1, "Hello there"},
        {"Hello \\ITEM=Ding there", "", "\\\\item=[^ ]+\\s*", 1, "Hello there"},
        {"Hello \\ITEM=Ding there", "", "\\\\item=[^ ]+\\s*", 0, "Hello \\ITEM=Ding there"},
        {"\\item=a \\item=b end", "", "\\\\item=[^ ]+\\s*", 1, "end"},
        {"no tag here", "", "\\\\item=[^ ]+\\s*", 1, "no tag here"},
        // The dialog's name tags.
        {"Hi ###USER###, bye ###USER###", "Mira", "###[^#]+###", 0, "Hi Mira, bye Mira"},
        // A replacement that matches the pattern again is not searched again.
        {"aaa", "aa", "a", 0, "aaaaaa"},
        {"x ###N### y", "###N###", "###[^#]+###", 0, "x ###N### y"},
        // Anchors only at the real ends of the text.
        {"abab", "X", "^ab", 0, "Xab"},
        {"abab", "X", "ab$", 0, "abX"},
        // Empty matches step past one character; nothing is added at the end.
        {"abc", "-", "x*", 0, "-a-b-c"},
        {"", "-", "x*", 0, ""},
        // Characters around a replacement stay whole.
        {"caf\xC3\xA9 \\item=x ok", "", "\\\\item=[^ ]+\\s*", 1, "caf\xC3\xA9 ok"},
        {"\xC3\xA9t\xC3\xA9", "e", "\xC3\xA9", 0, "ete"},
        {"\xC3\xA9t\xC3\xA9", "_", ".", 0, "___"},
        // Group references come from each match.
        {"a1 b2", "\\1", "([a-z])[0-9]", 0, "a b"},
        {"a1", "\\2", "([a-z])[0-9]", 0, "\\2"},
        // A pattern that does not compile leaves the text alone.
        {"abc", "X", "(", 0, "abc"},
        {"abc", "X", "", 0, "abc"},
    };
    for (const auto& c : cases) {
        // The empty pattern and the unclosed bracket go through the same call, so bad patterns
        // must come back as unchanged text, not as an exception.
        EXPECT_EQ(RegexUtil::stringByReplacingOccurrencesOfRegex(QString::fromUtf8(c.text), QString::fromUtf8(c.replacement),
                                                                 QString::fromUtf8(c.pattern), c.options),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.pattern;
    }
}

TEST(RegexUtilReplace, LongTextWithSelfMatchingReplacementFinishes) {
    const QString text = QString(QStringLiteral("ab ")).repeated(2000);
    // Each "ab" becomes "abab", which itself holds two further matches. A single pass turns 6000
    // characters into 10000 and stops.
    const QString out = RegexUtil::stringByReplacingOccurrencesOfRegex(text, QStringLiteral("abab"), QStringLiteral("ab"), 0);
    EXPECT_EQ(out, QString(QStringLiteral("abab ")).repeated(2000));
}
