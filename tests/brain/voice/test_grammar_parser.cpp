// The shipped and generated grammars read by the recogniser's own grammar parser.
#include "brain/voice/DynamicGrammarContainer.h"
#include "brain/voice/ListeningEngine.h"
#include "core/Plist.h"
#include "speech/recognizer/AbnfGrammar.h"
#include "support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tavrel;

namespace {

void collectTags(const AbnfNode& node, QMap<QString, QSet<QString>>& out) {
    if (node.kind == AbnfNode::Tag)
        for (const SemanticAssignment& a : parseSemanticTag(node.text)) out[a.key].insert(a.value);
    for (const AbnfNode& child : node.children) collectTags(child, out);
}

QMap<QString, QSet<QString>> semanticValues(const AbnfGrammar& g) {
    QMap<QString, QSet<QString>> out;
    for (const AbnfRule& rule : g.rules()) collectTags(rule.body, out);
    return out;
}

QSet<QString> numbers(int from, int to) {
    QSet<QString> out;
    for (int i = from; i <= to; ++i) out.insert(QString::number(i));
    return out;
}

}  // namespace

TEST(GrammarParser, EveryShippedGrammarParsesAndCarriesTheExpectedTags) {
    const QString dir = test::sourcePath(QStringLiteral("resources/"));
    const QStringList supported = readPlistFile(dir + "supported_grammars.plist").toStringList();
    ASSERT_EQ(supported.size(), 10);
    QMap<QString, QMap<QString, QSet<QString>>> tags;
    for (const QString& name : supported) {
        AbnfGrammar g;
        QString error;
        ASSERT_TRUE(g.parse(QString::fromUtf8(test::readFile(dir + "grammars/" + name + ".gram")), &error))
            << qPrintable(name) << ": " << qPrintable(error);
        EXPECT_EQ(g.root(), name);
        EXPECT_FALSE(g.vocabulary().isEmpty()) << qPrintable(name);
        tags[name] = semanticValues(g);
    }
    EXPECT_EQ(tags["system"]["type"], numbers(0, 26));
    EXPECT_EQ(tags["vic"]["type"], numbers(0, 12));
    EXPECT_EQ(tags["confirmation"]["type"], (QSet<QString>{"true", "false"}));
    EXPECT_EQ(tags["phone_call_option"]["type"], (QSet<QString>{"0", "1"}));
    EXPECT_EQ(tags["number"]["value"], numbers(0, 9));
    EXPECT_EQ(tags["letter"]["value"].size(), 26);
    for (const QString& name : supported)
        if (name != QLatin1String("dynamic")) { EXPECT_EQ(tags[name]["baseType"], QSet<QString>{name}) << qPrintable(name); }
}

TEST(GrammarParser, GeneratedGrammarsParse) {
    test::TempFolders folders(true);
    DynamicGrammarContainer g;
    g.roName = QStringLiteral("dynamic");
    g.roReference = ListeningEngine::grammarResourcePath(QStringLiteral("dynamic"));
    g.roReferencePublicRule = QStringLiteral("navigation");
    g.cmdList = {QString(), QString()};
    g.semanticKeyPrefix = QStringLiteral("navigation");
    g.saveAsPart();
    g.roReference.clear();
    g.cmdList = {"share", QString::fromUtf8("go b\xc3\xa4\x63k {now}")};
    g.generateIndex = true;
    g.semanticKeyPrefix = QStringLiteral("view_action");
    g.saveAsPart();
    g.generateSrcGrammar();
    AbnfGrammar parsed;
    QString error;
    ASSERT_TRUE(parsed.parse(g.generatedSrcGrammar, &error)) << qPrintable(error) << "\n"
                                                            << qPrintable(g.generatedSrcGrammar);
    const auto tags = semanticValues(parsed);
    EXPECT_EQ(tags["baseType"], (QSet<QString>{"navigation", "view_action"}));
    EXPECT_EQ(tags["value"], (QSet<QString>{"share", "go bck now"}));

    DynamicGrammarContainer empty;
    empty.roName = QStringLiteral("filter");
    empty.generateSrcGrammar();
    EXPECT_TRUE(AbnfGrammar().parse(empty.generatedSrcGrammar, &error)) << qPrintable(error);
}
