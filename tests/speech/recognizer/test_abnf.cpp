/*
 * Compiles small grammars written as text and checks which phrases they accept, which semantic
 * values those phrases yield, and which grammars are turned down. Text is parsed into an
 * AbnfGrammar, added to a GrammarNetwork, and the network is then matched against a list of words.
 * The interpret helper runs that whole path and expects parsing and adding to succeed, so tests of
 * failures call the steps themselves. The network folded for the decoder is checked against the
 * unfolded one by a separate best-path search. Word normalisation, spoken numbers and phoneme
 * mapping are checked directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <map>

#include "speech/recognizer/AbnfGrammar.h"
#include "speech/recognizer/GrammarNetwork.h"
#include "speech/recognizer/Pronunciation.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
// Goes before the rules of nearly every grammar here; a grammar without it is expected not to
// parse. The trailing newline lets the rules start on a line of their own.
const char* kHeader = "#ABNF 1.0 UTF-8;\nlanguage  en-US;\nmode  voice;\ntag-format  <loq-semantics/1.0>;\n";

// Builds a new grammar and network on each call, so no state carries over between phrases. The
// loader matters only to grammars that refer to other files; the default is empty.
GrammarNetwork::Interpretation interpret(const QString& grammar, const QString& words, bool* ok = nullptr,
                                         const AbnfGrammar::Loader& loader = {}) {
    AbnfGrammar g;
    QString error;
    EXPECT_TRUE(g.parse(grammar, &error)) << qPrintable(error);
    GrammarNetwork net;
    EXPECT_TRUE(net.addGrammar("g", g, loader, &error)) << qPrintable(error);
    GrammarNetwork::Interpretation in;
    const bool found = net.interpret(words.split(' ', Qt::SkipEmptyParts), &in);
    // With ok given, a phrase that does not match is a result for the caller to judge; without it,
    // the mismatch itself fails the test.
    if (ok) *ok = found;
    else EXPECT_TRUE(found) << qPrintable(words);
    return in;
}
}  // namespace

TEST(Abnf, GeneratedCommandGrammarGivesBaseTypeTypeAndValue) {
    // The baseType tag follows the closing bracket of the whole group, so it applies whichever
    // alternative matched, while type and value belong to one alternative each.
    const QString text = QString(kHeader) +
                         "root  $dynamic;\npublic $dynamic=  ( (\"next\"{<@type \"0\">}{<@value \"next\">} |"
                         "\"back\"{<@type \"1\">}{<@value \"back\">} |\"1\"{<@type \"0\">}{<@value \"next\">} ){<@baseType \"navigation\">});";
    auto in = interpret(text, "back");
    EXPECT_EQ(in.grammar, "g");
    EXPECT_EQ(in.semantics, (QMap<QString, QString>{{"baseType", "navigation"}, {"type", "1"}, {"value", "back"}}));
    // A number is said as a word.
    in = interpret(text, "one");
    // "one" reaches the alternative written "1", whose tag says "next": the value comes from the
    // tag and not from the word spoken.
    EXPECT_EQ(in.semantics.value("value"), "next");
    bool ok = true;
    // Each word is a phrase by itself, but the group is taken once, so the two in a row must not
    // match.
    interpret(text, "next back", &ok);
    EXPECT_FALSE(ok);
}

TEST(Abnf, OptionalRepeatWeightsNullVoidAndDigitsConcatenate) {
    const QString text = QString(kHeader) +
                         "root $number;\n"
                         "$digit = one {<@value \"1\">} | two {<@value \"2\">} | /0.5/ three {<@value \"3\">};\n"
                         "public $number = [please] $NULL (number | $VOID) $digit<1-3> {<@baseType \"number\">};\n";
    auto in = interpret(text, "please number one two three");
    // Each pass of the repeat adds its value to the one before: "1", then "12", then "123".
    EXPECT_EQ(in.semantics.value("value"), "123");
    EXPECT_EQ(in.semantics.value("baseType"), "number");
    EXPECT_EQ(interpret(text, "number two").semantics.value("value"), "2");
    bool ok = true;
    interpret(text, "number one two three one", &ok);  // at most three digits
    EXPECT_FALSE(ok);
    interpret(text, "one", &ok);  // $VOID never matches, so "number" is needed
    EXPECT_FALSE(ok);
}

TEST(Abnf, UnboundedRepeatAndRuleValueReference) {
    // In "pick $letter" the tag takes over the value the rule has just given. For "pick b" that is
    // "B", not "BB" as it would be if the value were also added to itself.
    const QString text = QString(kHeader) +
                         "root $spell;\n$letter = a {<@value \"A\">} | b {<@value \"B\">};\n"
                         "public $spell = spell $letter<1-> {<@type \"letters\">} | pick $letter {<@value $letter>};\n";
    EXPECT_EQ(interpret(text, "spell a b b a").semantics.value("value"), "ABBA");
    EXPECT_EQ(interpret(text, "pick b").semantics.value("value"), "B");
}

TEST(Abnf, ReferenceIntoAnotherGrammarFile) {
    AbnfGrammar other;
    QString error;
    // $navigation is public but is not reached from the root $top, so "open" can match below only
    // if the reference picks the rule named after the '#'.
    ASSERT_TRUE(other.parse(QString(kHeader) + "root $top;\npublic $navigation = select | open;\n$top = go;\n", &error));
    auto shared = std::make_shared<AbnfGrammar>(other);
    QStringList asked;
    // Keeps a record of each request and answers null for any other name, which stands for a file
    // that cannot be loaded.
    auto loader = [&](const QString& uri) -> std::shared_ptr<AbnfGrammar> {
        asked << uri;
        return uri == "/res/dynamic.gram" ? shared : nullptr;
    };
    const QString text = QString(kHeader) + "root $d;\npublic $d = ($</res/dynamic.gram#navigation>) (item {<@type \"0\">}) {<@baseType \"view_action\">};";
    auto in = interpret(text, "open item", nullptr, loader);
    EXPECT_EQ(in.semantics.value("baseType"), "view_action");
    // The loader is asked once, and for the file name alone, without "#navigation". This has to be
    // checked before the missing grammar below adds its own request to the list.
    EXPECT_EQ(asked, QStringList({"/res/dynamic.gram"}));
    AbnfGrammar g;
    // Parsing succeeds because references to other files are resolved only when the grammar is
    // added to a network, and the error then names the file.
    ASSERT_TRUE(g.parse(QString(kHeader) + "root $d;\npublic $d = $<missing.gram> thing;", &error));
    GrammarNetwork net;
    EXPECT_FALSE(net.addGrammar("d", g, loader, &error));
    EXPECT_TRUE(error.contains("missing.gram"));
}

TEST(Abnf, SyntaxErrorsAreReportedWithTheirLine) {
    // The message is matched as a fragment, so its wording around the fragment may change, but the
    // fragment and the leading "line " must stay.
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"root $a;\npublic $a = one | ;", "empty expansion"},
        {"root $a;\npublic $a = one two", "expected ';'"},
        {"root $a;\npublic $a = $b;", "undefined rule $b"},
        {"root $zz;\npublic $a = one;", "root rule $zz is not defined"},
        {"root $a;\npublic $a = (one two;", "expected ')'"},
        {"root $a;\npublic $a = one<5-2>;", "bad repeat"},
        {"root $a;\npublic $a = one;\n$a = two;", "defined twice"},
    };
    for (const auto& c : cases) {
        AbnfGrammar g;
        QString error;
        EXPECT_FALSE(g.parse(QString(kHeader) + c.body, &error)) << c.body;
        EXPECT_TRUE(error.contains(c.message)) << qPrintable(error);
        EXPECT_TRUE(error.startsWith("line ")) << qPrintable(error);
    }
    AbnfGrammar g;
    QString error;
    // The rules are sound by themselves; what is lacking is the header.
    EXPECT_FALSE(g.parse("root $a; public $a = one;", &error));
    // Recursion cannot become a finite network.
    ASSERT_TRUE(g.parse(QString(kHeader) + "root $a;\npublic $a = one [$a];", &error));
    GrammarNetwork net;
    EXPECT_FALSE(net.addGrammar("a", g, {}, &error));
    EXPECT_TRUE(error.contains("recursive"));
}

TEST(Abnf, EmptyBodyGrammarAndNonAsciiWords) {
    const QString text = QString(kHeader) + "root  $dynamic;\npublic $dynamic=  (abcdefghijklmnop);";
    AbnfGrammar g;
    QString error;
    ASSERT_TRUE(g.parse(text, &error)) << qPrintable(error);
    EXPECT_EQ(g.vocabulary(), QStringList({"abcdefghijklmnop"}));
    // Normalising lowers the case and drops the comma but keeps the accented letter.
    EXPECT_EQ(normalizeWord("Café,"), QString("café"));
    // "21" is read as a number, while the leading zeros of "007" make it read digit by digit, so
    // no zero is lost.
    EXPECT_EQ(GrammarNetwork::spokenForm("21"), QStringList({"twenty", "one"}));
    EXPECT_EQ(GrammarNetwork::spokenForm("007"), QStringList({"zero", "zero", "seven"}));
    EXPECT_EQ(semanticTree({{"value", "x"}}).sons.first().kind, 1);
}

TEST(Pronunciation, EspeakPhonemesMapToModelPhones) {
    // Stress marks leave no phone behind, and two-character symbols have to be read as one: "tS"
    // gives CH rather than a T and something else, and "oU" gives OW.
    EXPECT_EQ(pronunciationFromEspeak("t'avr@L"), "T AE V R AH L");
    EXPECT_EQ(pronunciationFromEspeak("h@l'oU"), "HH AH L OW");
    EXPECT_EQ(pronunciationFromEspeak("tS'In dZ'VdZ"), "CH IH N JH AH JH");
    // The exact phones are left open here; what counts is that there are some and that the model
    // knows each of them.
    const QString tavrel = pronounce("tavrel");
    EXPECT_FALSE(tavrel.isEmpty());
    for (const QString& p : tavrel.split(' ')) EXPECT_TRUE(modelPhones().contains(p)) << qPrintable(p);
}

TEST(Abnf, MatchingInALargeNetworkIsBounded) {
    // About a hundred thousand states, mostly optional: a long hypothesis
    // could reach every state at every word. The search gives up instead of
    // holding a table of all of them (gigabytes), and short phrases still match.
    const QString text = QString(kHeader) +
                         "root $big;\n$w = alpha | beta | gamma {<@value \"g\">};\n$a = $w<0-50>;\n$b = $a<0-50>;\n"
                         "public $big = $b<0-10>;";
    bool ok = true;
    // The repeats leave room for 50 x 50 x 10 = 25000 words, so 1500 of them are within the
    // grammar. The mismatch expected here comes from the search giving up, not from the phrase
    // being wrong.
    interpret(text, QStringList(1500, "alpha").join(' '), &ok);
    EXPECT_FALSE(ok);
    const auto in = interpret(text, "alpha gamma beta");
    EXPECT_EQ(in.words, QStringList({"alpha", "gamma", "beta"}));
    EXPECT_EQ(in.semantics.value("value"), "g");
}

namespace {
// The likeliest path's probability for words through a network (0: none).
double bestPathProb(const GrammarNetwork& net, const QStringList& words) {
    // Maps each state reached after the words so far to the probability of the best path to it.
    std::map<int, double> at{{net.start(), 1.0}};
    // Spreads the probabilities over arcs that take no word, tags included, so that a network with
    // tag arcs and one without can be compared.
    auto close = [&](std::map<int, double>& states) {
        std::vector<int> work;
        for (const auto& [s, p] : states) work.push_back(s);
        while (!work.empty()) {
            const int s = work.back();
            work.pop_back();
            for (const auto& a : net.arcs(s)) {
                if (a.type == GrammarNetwork::Word) continue;
                const double p = states[s] * a.prob;
                // A state not seen before reads as 0, so any path above the margin improves it. An
                // improved state is queued again, since its followers may improve too. The margin
                // stops rounding errors from sending the loop round a cycle of empty arcs for
                // ever.
                if (p > states[a.to] + 1e-12) {
                    states[a.to] = p;
                    work.push_back(a.to);
                }
            }
        }
    };
    close(at);
    for (const QString& w : words) {
        std::map<int, double> next;
        // Paths that meet in a state are not summed: the better one is kept. If no arc carries the
        // word, next stays empty and the result ends as 0.
        for (const auto& [s, p] : at)
            for (const auto& a : net.arcs(s))
                if (a.type == GrammarNetwork::Word && net.words()[a.index] == w) next[a.to] = std::max(next[a.to], p * a.prob);
        // Needed after each word, the last one included: the next word, or the end, may lie behind
        // empty arcs.
        close(next);
        at.swap(next);
    }
    return at.count(net.final()) ? at[net.final()] : 0.0;
}
}  // namespace

TEST(Abnf, TheFoldedNetworkHasOnlyWordArcsAndTheSameLanguage) {
    // What the decoder is given: no tag arcs, empty arcs only into the end,
    // and exactly the phrases of the grammar at the same likeliest
    // probabilities (weights, optional parts, repeats, rule references).
    const QString text = QString(kHeader) +
                         "root $top;\n"
                         "$digit = one {<@value \"1\">} | two {<@value \"2\">} | /0.5/ three {<@value \"3\">};\n"
                         "$number = [please] (number | $NULL) $digit<1-3> {<@baseType \"number\">};\n"
                         "public $top = /3/ $number | /1/ (go [back | home] {<@value \"nav\">}) | help me <0-> ;\n";
    AbnfGrammar g;
    QString error;
    ASSERT_TRUE(g.parse(text, &error)) << qPrintable(error);
    GrammarNetwork net;
    ASSERT_TRUE(net.addGrammar("g", g, {}, &error)) << qPrintable(error);
    const GrammarNetwork folded = net.folded();
    int emptyArcs = 0;
    for (int s = 0; s < folded.stateCount(); ++s)
        for (const auto& a : folded.arcs(s)) {
            EXPECT_NE(a.type, GrammarNetwork::Action);
            if (a.type == GrammarNetwork::Empty) {
                EXPECT_EQ(a.to, folded.final());
                ++emptyArcs;
            }
        }
    EXPECT_GT(emptyArcs, 0);  // "go" alone, "help" and a digit may end the phrase
    EXPECT_LT(folded.stateCount(), net.stateCount());
    // Phrases outside the grammar are here on purpose, such as "number" with no digit or "one two
    // three one" with one digit too many: folding must not let them in.
    for (const char* phrase : {"one", "please number two three", "number three three three", "go", "go home",
                               "help", "help me me me", "please one two", "number", "go back home",
                               "one two three one", "please", "me", ""}) {
        const QStringList words = QString::fromLatin1(phrase).split(' ', Qt::SkipEmptyParts);
        EXPECT_NEAR(bestPathProb(folded, words), bestPathProb(net, words), 1e-9) << phrase;
    }
    // Two networks that both gave 0 would pass the comparison above, so one phrase is checked to
    // be possible and one to be impossible.
    EXPECT_GT(bestPathProb(folded, {"go", "home"}), 0.0);
    EXPECT_EQ(bestPathProb(folded, {"go", "back", "home"}), 0.0);
}

TEST(Abnf, ANetworkTellsWhetherItHoldsWordsOtherThanDigits) {
    // Digits alone are held to a nearer floor only where other words could
    // have been said; a number grammar with "number" before its digits, or a
    // garbage loop beside a digit grammar, counts as such or not as below.
    struct Case {
        // garbage adds the garbage loop to the network; others is the answer expected. The first
        // two cases share one grammar, to show that the loop's own words do not count as other
        // words.
        const char* body;
        bool garbage;
        bool others;
    } cases[] = {
        {"public $n = (one | two | oh | zero | nine)<1-4>;", false, false},
        {"public $n = (one | two | oh | zero | nine)<1-4>;", true, false},
        {"public $n = [number] (one | two)<1-4>;", false, true},
        {"public $n = 12 | 7;", false, true},  // "twelve" is no digit said alone
        {"public $n = go home | three;", false, true},
    };
    for (const auto& c : cases) {
        AbnfGrammar g;
        QString error;
        ASSERT_TRUE(g.parse(QString(kHeader) + "root $n;\n" + c.body, &error)) << qPrintable(error);
        GrammarNetwork net;
        // The garbage words are handed over before the grammar is added, and the loop itself comes
        // after it.
        net.setGarbageWords({QString::fromLatin1(GrammarNetwork::kGarbagePrefix) + "aa"});
        ASSERT_TRUE(net.addGrammar("g", g, {}, &error)) << qPrintable(error);
        if (c.garbage) net.addGarbageAlternative(0.1);
        EXPECT_EQ(net.holdsOtherThanDigits(), c.others) << c.body << (c.garbage ? " with garbage" : "");
    }
    for (const char* w : {"zero", "oh", "one", "five", "nine"}) EXPECT_TRUE(GrammarNetwork::isDigitWord(w)) << w;
    // The match is on the exact word: a number above nine, a word that sounds like a digit, a
    // numbered variant such as "one(2)" and the empty word are all turned down.
    for (const char* w : {"ten", "number", "won", "", "one(2)", "o"}) EXPECT_FALSE(GrammarNetwork::isDigitWord(w)) << w;
}
