// Screen switches on the PocketSphinx kit: a set of grammars activated
// again keeps its search, a recompiled grammar gets a new one, a set made
// ready ahead is found at the switch, and each search reads back its own
// grammars' meanings.
#include <gtest/gtest.h>

#include "speech/recognizer/RecordingRecognizer.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
QString fixture(const QString& name) {
    return QString::fromUtf8(test::readFile(test::sourcePath("tests/speech/fixtures/" + name)));
}

std::vector<int16_t> speak(const QString& text) {
    static SynthesizedSpeaker speaker;
    return speaker.say(text, 4, 40);
}

const char* kScreen =
    "#ABNF 1.0 UTF-8;\nlanguage en-US;\nmode voice;\ntag-format <loq-semantics/1.0>;\nroot $screen;\n"
    "public $screen= ( (\"red garden\"{<@type \"0\">}{<@value \"red garden\">} | \"blue river\"{<@type \"1\">}"
    "{<@value \"blue river\">} | \"go home\"{<@type \"2\">}{<@value \"the garden gate\">} ){<@baseType \"screen\">} );";

QString heard(RecordingRecognizer& rec, const QString& text) {
    const auto o = rec.recognize(speak(text));
    return o.results.isEmpty() ? QStringLiteral("nothing") : o.results.first()->semantic("value");
}
}  // namespace

TEST(GrammarSwitch, ASetUsedAgainKeepsItsSearchAndEverySearchReadsItsOwnMeanings) {
    RecordingRecognizer rec;
    ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
    ASSERT_TRUE(rec.addGrammar("commands", fixture("commands.gram")));
    ASSERT_TRUE(rec.addGrammar("screen", kScreen));
    PocketSphinxKit& kit = rec.kit();

    ASSERT_TRUE(rec.activate({"commands"}));
    EXPECT_EQ(heard(rec, "go home"), "go home");
    const int first = kit.searchesBuilt();
    EXPECT_EQ(first, 1);
    // The same set again: no new search.
    ASSERT_TRUE(rec.activate({"commands"}));
    EXPECT_EQ(heard(rec, "go home"), "go home");
    EXPECT_EQ(kit.searchesBuilt(), first);
    // Another screen, where the same words mean something else, and back:
    // each search reads back its own grammar's meaning, and going back
    // builds nothing.
    ASSERT_TRUE(rec.activate({"screen"}));
    EXPECT_EQ(heard(rec, "go home"), "the garden gate");
    EXPECT_EQ(kit.searchesBuilt(), first + 1);
    ASSERT_TRUE(rec.activate({"commands"}));
    EXPECT_EQ(heard(rec, "go home"), "go home");
    ASSERT_TRUE(rec.activate({"screen"}));
    EXPECT_EQ(heard(rec, "blue river"), "blue river");
    EXPECT_EQ(kit.searchesBuilt(), first + 1);
    // A grammar compiled again may have changed: its sets are built anew.
    ASSERT_TRUE(rec.addGrammar("screen", QString::fromLatin1(kScreen).replace("blue river", "green window")));
    ASSERT_TRUE(rec.activate({"screen"}));
    EXPECT_EQ(heard(rec, "green window"), "green window");
    EXPECT_EQ(kit.searchesBuilt(), first + 2);
}

TEST(GrammarSwitch, ASetMadeReadyAheadIsFoundAtTheSwitch) {
    RecordingRecognizer rec;
    ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
    ASSERT_TRUE(rec.addGrammar("commands", fixture("commands.gram")));
    ASSERT_TRUE(rec.addGrammar("digits", fixture("digits.gram")));
    ASSERT_TRUE(rec.addGrammar("screen", kScreen));
    PocketSphinxKit& kit = rec.kit();
    ASSERT_TRUE(rec.activate({"commands"}));
    EXPECT_EQ(heard(rec, "yes"), "yes");
    const int before = kit.searchesBuilt();
    EXPECT_EQ(kit.prepareROs({"rp_en-us/screen", "rp_en-us/digits"}), 0);
    EXPECT_EQ(kit.searchesBuilt(), before + 1);
    // Making ready does not change what the current set hears.
    EXPECT_EQ(heard(rec, "yes"), "yes");
    ASSERT_TRUE(rec.activate({"screen", "digits"}));
    EXPECT_EQ(heard(rec, "red garden"), "red garden");
    EXPECT_EQ(heard(rec, "number three"), "3");
    EXPECT_EQ(kit.searchesBuilt(), before + 1);
    // Names it does not know are refused, and nothing is built for them.
    EXPECT_NE(kit.prepareROs({"rp_en-us/nowhere"}), 0);
    EXPECT_NE(kit.prepareROs({"screen"}), 0);
    EXPECT_EQ(kit.searchesBuilt(), before + 1);
}

// The decoder may be handed the network without its empty and tag arcs. Its
// lattice then holds real rivals ("number three" against "one three" or
// "number three three"), which must not make a clearly heard command
// doubtful, while a rival that fits as well (a word said the same way with
// another meaning) still does.
TEST(FoldedSearch, HearsAsTheFullNetworkDoesAndOnlyATrulyCloseRivalIsDoubtful) {
    const PocketSphinxTuning saved = PocketSphinxKit::tuning();
    const char* kSameSound =
        "#ABNF 1.0 UTF-8;\nlanguage en-US;\nroot $c;\n"
        "public $c = red {<@value \"colour\">} | read {<@value \"book\">} | blue {<@value \"blue\">};";
    for (bool fold : {false, true}) {
        PocketSphinxTuning t = saved;
        t.foldNetwork = fold;
        PocketSphinxKit::setTuning(t);
        RecordingRecognizer rec;
        ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
        ASSERT_TRUE(rec.addGrammar("commands", fixture("commands.gram")));
        ASSERT_TRUE(rec.addGrammar("digits", fixture("digits.gram")));
        ASSERT_TRUE(rec.addGrammar("colours", kSameSound));
        ASSERT_TRUE(rec.activate({"commands", "digits"}));
        const struct {
            const char* said;
            const char* value;
        } sure[] = {{"number three", "3"}, {"number three three", "33"}, {"three", "3"}, {"go home", "go home"},
                    {"call tavrel", "call tavrel"}};
        for (const auto& c : sure) {
            const auto o = rec.recognize(speak(c.said));
            ASSERT_FALSE(o.results.isEmpty()) << c.said << " folded " << fold;
            EXPECT_EQ(o.results.first()->semantic("value"), c.value) << c.said << " folded " << fold;
            EXPECT_FALSE(o.competing) << c.said << " folded " << fold;
            EXPECT_GE(o.results.first()->confidence, 0.6f) << c.said << " folded " << fold;
        }
        ASSERT_TRUE(rec.activate({"colours"}));
        const auto o = rec.recognize(speak("red"));
        EXPECT_TRUE(o.competing) << "folded " << fold;
        QStringList values;
        for (const auto& r : o.results) values << r->semantic("value");
        EXPECT_TRUE(values.contains("colour") && values.contains("book")) << values.join(',').toStdString() << " folded " << fold;
    }
    PocketSphinxKit::setTuning(saved);
}
