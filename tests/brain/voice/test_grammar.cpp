/*
 * Pins down the exact text, spaces included, that the grammar container generates from lists of
 * phrases. Each list is saved as a part; some tests compare a single part and others the whole
 * grammar with its header. The cases cover numbering, empty lists, references to other grammars
 * and the cleaning of phrases.
 */
#include "brain/voice/DynamicGrammarContainer.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {

// Names the rule $dynamic, so it fits only grammars created with the default name.
const char* kHeader =
    "#ABNF 1.0 UTF-8;\nlanguage  en-US;\nmode  voice;\ntag-format  <loq-semantics/1.0>;\nroot  $dynamic;\npublic "
    "$dynamic= ";

DynamicGrammarContainer grammar(const QString& name = QStringLiteral("dynamic")) {
    DynamicGrammarContainer g;
    g.roName = name;
    return g;
}

// Sets the container's fields and saves them as one part, so repeated calls build a grammar of
// several parts. Anything else the part needs, such as a reference, must be set before the call.
void addPart(DynamicGrammarContainer& g, const QStringList& phrases, const QString& prefix, bool indexed = false) {
    g.cmdList = phrases;
    g.semanticKeyPrefix = prefix;
    g.generateIndex = indexed;
    g.saveAsPart();
}

}  // namespace

// The type is the phrase's position counted from 0, and the value is the phrase itself. The
// baseType comes once, after the closing bracket, and applies to the whole list.
TEST(DynamicGrammar, CommandSetGivesTypeAndValueTagsPerPhrase) {
    auto g = grammar();
    addPart(g, {"next", "back"}, "navigation");
    g.generateSrcGrammar();
    EXPECT_EQ(g.generatedSrcGrammar,
              QString::fromLatin1(kHeader) +
                  " ( (\"next\"{<@type \"0\">}{<@value \"next\">} |\"back\"{<@type \"1\">}{<@value \"back\">}  )"
                  "{<@baseType \"navigation\">} );");
}

// Spoken numbers count from 1 but types from 0: "2" and "delete" both give type 1 and value
// "delete", so either way of saying it selects the same entry.
TEST(DynamicGrammar, IndexedListAddsANumberAlternativePerPhrase) {
    auto g = grammar();
    addPart(g, {"share", "delete"}, "view_action", true);
    EXPECT_EQ(g.previousParts().first()->generatePart(),
              " (\"share\"{<@type \"0\">}{<@value \"share\">} |\"1\"{<@type \"0\">}{<@value \"share\">} |"
              "\"delete\"{<@type \"1\">}{<@value \"delete\">} |\"2\"{<@type \"1\">}{<@value \"delete\">}  )"
              "{<@baseType \"view_action\">}");
}

// A null entry can be chosen only by its number, and it has no value tag because there is no
// phrase to report.
TEST(DynamicGrammar, NullEntriesAreNumbersWithoutValues) {
    auto g = grammar(QStringLiteral("filter"));
    addPart(g, {QString(), QString(), QString()}, QString());
    EXPECT_EQ(g.previousParts().first()->generatePart(),
              " (\"1\"{<@type \"0\">} |\"2\"{<@type \"1\">} |\"3\"{<@type \"2\">}  ){<@baseType \"filter\">}");
}

// Indexing is off in this call, yet the null entry at position 0 switches it on, so "more" at
// position 1 can also be chosen by saying "2".
TEST(DynamicGrammar, NullEntryTurnsIndexingOnForTheRest) {
    auto g = grammar();
    addPart(g, {QString(), "more"}, "navigation");
    EXPECT_EQ(
        g.previousParts().first()->generatePart(),
        " (\"1\"{<@type \"0\">} |\"more\"{<@type \"1\">}{<@value \"more\">} |\"2\"{<@type \"1\">}{<@value \"more\">}  )"
        "{<@baseType \"navigation\">}");
}

// A rule needs at least one item, so a made-up word fills it. Parts without phrases must give the
// same text as no parts at all.
TEST(DynamicGrammar, EmptyGrammarCompilesFromAPlaceholderWord) {
    auto none = grammar();
    none.generateSrcGrammar();
    EXPECT_EQ(none.generatedSrcGrammar, QString::fromLatin1(kHeader) + " (abcdefghijklmnop);");

    auto emptyParts = grammar();
    addPart(emptyParts, {}, "navigation");
    addPart(emptyParts, {}, "view_action");
    emptyParts.generateSrcGrammar();
    EXPECT_EQ(emptyParts.generatedSrcGrammar, none.generatedSrcGrammar);
}

// The empty third part adds nothing, so the bar to remove is the one after the second part. If it
// stayed, the rule would end in an empty alternative.
TEST(DynamicGrammar, TrailingBarOfTheLastNonEmptyPartIsRemoved) {
    auto g = grammar();
    addPart(g, {"next"}, "navigation");
    addPart(g, {"share"}, "view_action");
    addPart(g, {}, "view_cust_action");
    g.generateSrcGrammar();
    EXPECT_TRUE(
        g.generatedSrcGrammar.endsWith("{<@baseType \"navigation\">} | (\"share\"{<@type \"0\">}{<@value \"share\">}  "
                                       "){<@baseType \"view_action\">} );"))
        << qPrintable(g.generatedSrcGrammar);
}

// With a public rule the reference ends in "#navigation"; with that field empty, the path stands
// alone without the hash.
TEST(DynamicGrammar, ReferenceRulePrecedesThePhrases) {
    auto g = grammar();
    g.roReference = QStringLiteral("/res/grammars/dynamic.gram");
    g.roReferencePublicRule = QStringLiteral("navigation");
    addPart(g, {"news"}, "navigation");
    EXPECT_TRUE(
        g.previousParts().first()->generatePart().startsWith("($</res/grammars/dynamic.gram#navigation>) (\"news\""));
    g.roReferencePublicRule.clear();
    addPart(g, {"news"}, "navigation");
    EXPECT_TRUE(g.previousParts().last()->generatePart().startsWith("($</res/grammars/dynamic.gram>) ("));
}

// Accented letters are dropped, not replaced by plain ones, and a line break becomes a space. The
// "%1" case shows that a phrase is not mistaken for a placeholder when the text is put together.
TEST(DynamicGrammar, PhrasesLoseNonAsciiAndCharactersThatBreakTheGrammar) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {QString::fromUtf8("Caf\xc3\xa9 M\xc3\xbcller?"), "Caf Mller"},
        {"say \"hi\" {now} <b> back\\slash", "say hi now b backslash"},
        {"two\nlines", "two lines"},
        {"50%1 off", "50%1 off"},
    };
    for (const Case& c : cases) EXPECT_EQ(DynamicGrammarContainer::grammarPhrase(c.in), c.out) << qPrintable(c.in);

    auto g = grammar();
    // The cleaned phrase is used in the value tag as well, so a result carries "Jos JJ Smith" and
    // not the original name.
    addPart(g, {QString::fromUtf8("Jos\xc3\xa9 \"JJ\" <Smith>")}, "contact");
    EXPECT_EQ(g.previousParts().first()->generatePart(),
              " (\"Jos JJ Smith\"{<@type \"0\">}{<@value \"Jos JJ Smith\">}  ){<@baseType \"contact\">}");
}

// The first phrase has no ASCII characters and vanishes, but "next" keeps type 1, so types still
// match positions in the original list. If no phrase is left, the placeholder word is used.
TEST(DynamicGrammar, UnspeakablePhraseKeepsItsPositionButNoWords) {
    auto g = grammar();
    addPart(g, {QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd"), "next"}, "navigation");
    EXPECT_EQ(g.previousParts().first()->generatePart(),
              " (\"next\"{<@type \"1\">}{<@value \"next\">}  ){<@baseType \"navigation\">}");
    auto only = grammar();
    addPart(only, {"???"}, "navigation");
    only.generateSrcGrammar();
    EXPECT_TRUE(only.generatedSrcGrammar.endsWith(" (abcdefghijklmnop);"));
}

// The baseType falls back to the container's roName, here "contacts".
TEST(DynamicGrammar, MissingPrefixUsesTheGrammarName) {
    auto g = grammar(QStringLiteral("contacts"));
    addPart(g, {"Ann"}, QString());
    EXPECT_TRUE(g.previousParts().first()->generatePart().endsWith("{<@baseType \"contacts\">}"));
}
