#include "AbnfCheck.h"
#include "VoiceFakes.h"
#include "brain/voice/DynamicGrammarContainer.h"
#include "brain/voice/ListeningEngine.h"
#include "core/Plist.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

QString resource(const QString& name) { return sourcePath(QStringLiteral("resources/") + name); }

AbnfGrammar grammarFile(const QString& name) {
    return AbnfReader::read(QString::fromUtf8(readFile(resource(QStringLiteral("grammars/%1.gram").arg(name)))));
}

QSet<QString> range(int from, int to) {
    QSet<QString> out;
    for (int i = from; i <= to; ++i) out.insert(QString::number(i));
    return out;
}

QSet<QString> chars(const char* s) {
    QSet<QString> out;
    for (const char* c = s; *c; ++c) out.insert(QString(QLatin1Char(*c)));
    return out;
}

const QStringList kRunTimeGrammars{"contacts", "filter", "customized_context"};

}  // namespace

TEST(VoiceResources, EveryShippedGrammarIsWellFormedWithItsNameAsRoot) {
    const QStringList supported = readPlistFile(resource("supported_grammars.plist")).toStringList();
    ASSERT_FALSE(supported.isEmpty());
    const QStringList files = QDir(resource("grammars")).entryList({"*.gram"}, QDir::Files);
    EXPECT_EQ(files.size(), supported.size());
    for (const QString& name : supported) {
        const AbnfGrammar g = grammarFile(name);
        EXPECT_TRUE(g.error.isEmpty()) << qPrintable(name) << ": " << qPrintable(g.error);
        EXPECT_EQ(g.root, name);
        EXPECT_TRUE(g.rules.value(name)) << qPrintable(name) << " has no public root rule";
    }
}

TEST(VoiceResources, SemanticTagsCoverWhatTheirConsumersExpect) {
    struct Case {
        const char* grammar;
        const char* key;
        QSet<QString> expected;
    };
    const Case cases[] = {
        {"call_tavrel", "baseType", {"call_tavrel"}},
        {"system", "baseType", {"system"}},
        {"system", "type", range(0, 26)},  // the basic state machine's command table
        {"vic", "baseType", {"vic"}},
        {"vic", "type", range(0, 12)},
        {"confirmation", "baseType", {"confirmation"}},
        {"confirmation", "type", {"true", "false"}},
        {"cancel", "baseType", {"cancel"}},
        {"phone_call_option", "baseType", {"phone_call_option"}},
        {"phone_call_option", "type", {"0", "1"}},  // dial a number, call a contact
        {"number", "baseType", {"number"}},
        {"number", "value", chars("0123456789")},
        {"letter", "baseType", {"letter"}},
        {"letter", "value", chars("abcdefghijklmnopqrstuvwxyz")},
        {"garbage", "baseType", {"garbage"}},
    };
    for (const Case& c : cases) {
        const AbnfGrammar g = grammarFile(c.grammar);
        EXPECT_EQ(g.tagValues(c.key), c.expected) << c.grammar << " " << c.key;
    }
    // Every phrase of the command grammars says what it is and which one.
    for (const char* name : {"system", "vic", "confirmation", "cancel", "phone_call_option", "garbage"})
        EXPECT_FALSE(grammarFile(name).tagValues("type").isEmpty()) << name;
    // The sound-output command names a device and a state joined by "_".
    EXPECT_TRUE(grammarFile("vic").tagValues("value").contains(
        QSet<QString>{"bluetooth_on", "bluetooth_off", "speaker_on", "speaker_off"}));
    // "Select the item just read" hands the basic state machine the key it
    // treats as a selection of the item being read ("accessing item N").
    {
        const QString vic = QString::fromUtf8(readFile(resource("grammars/vic.gram")));
        int selections = 0;
        for (const QString& line : vic.split(QLatin1Char('\n'))) {
            if (!line.contains(QStringLiteral("{<@type \"11\">}"))) continue;
            ++selections;
            EXPECT_TRUE(line.contains(QStringLiteral("{<@value \"custom\">}"))) << qPrintable(line);
        }
        EXPECT_GT(selections, 0);
    }
    // The selection words the screens' grammars refer to.
    const AbnfGrammar dynamic = grammarFile("dynamic");
    EXPECT_TRUE(dynamic.rules.value("navigation"));
}

TEST(VoiceResources, GrammarWordsAreInTheRecognisersDictionary) {
    const QString dictPath = QStringLiteral("/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict");
    QFile dict(dictPath);
    if (!dict.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no pronunciation dictionary here";
    QSet<QString> known;
    while (!dict.atEnd()) known.insert(QString::fromUtf8(dict.readLine()).section(QLatin1Char(' '), 0, 0));
    // The assistant's own name and the placeholder of an empty grammar are added by the recogniser.
    const QSet<QString> ownWords{"tavrel", "abcdefghijklmnop"};
    for (const QString& name : readPlistFile(resource("supported_grammars.plist")).toStringList())
        for (const QString& w : grammarFile(name).words)
            EXPECT_TRUE(known.contains(w) || ownWords.contains(w)) << qPrintable(name) << ": " << qPrintable(w);
}

TEST(VoiceResources, RecognitionModesListKnownGrammarsAndReachEveryBaseType) {
    const PlistValue modes = readPlistFile(resource("recognition_modes.plist"));
    const QStringList supported = readPlistFile(resource("supported_grammars.plist")).toStringList();
    EXPECT_EQ(modes.keys(), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
    QSet<QString> listed;
    for (const QString& key : modes.keys())
        for (const QString& g : modes.value(key).toStringList()) {
            EXPECT_TRUE(supported.contains(g) || kRunTimeGrammars.contains(g)) << qPrintable(g);
            listed.insert(g);
        }
    EXPECT_EQ(modes.value("0").toStringList(), QStringList{"call_tavrel"});
    // What each mode is for.
    const QMap<QString, QString> needs{
        {"1", "system"},   {"1", "vic"},    {"2", "dynamic"}, {"3", "confirmation"}, {"4", "phone_call_option"},
        {"5", "contacts"}, {"6", "number"}, {"7", "letter"}};
    for (auto it = needs.constBegin(); it != needs.constEnd(); ++it)
        EXPECT_TRUE(modes.value(it.key()).toStringList().contains(it.value())) << qPrintable(it.key());
    EXPECT_TRUE(modes.value("1").toStringList().contains("vic"));
    EXPECT_TRUE(modes.value("1").toStringList().contains("dynamic"));
    for (const QString& g : supported)
        if (g != QLatin1String("garbage")) { EXPECT_TRUE(listed.contains(g)) << qPrintable(g) << " is in no mode"; }

    for (const QString& g : readPlistFile(resource("ro_filteration.plist")).toStringList())
        EXPECT_TRUE(supported.contains(g) || kRunTimeGrammars.contains(g)) << qPrintable(g);
    const PlistValue guide = readPlistFile(resource("more_options.plist"));
    ASSERT_TRUE(guide.isDict());
    EXPECT_GE(guide.keys().size(), 5);
}

TEST(VoiceResources, GeneratedGrammarsAreWellFormedToo) {
    TempFolders folders(true);
    DynamicGrammarContainer g;
    g.roName = QStringLiteral("dynamic");
    g.roReference = ListeningEngine::grammarResourcePath(QStringLiteral("dynamic"));
    g.roReferencePublicRule = QStringLiteral("navigation");
    g.cmdList = {QString(), QString()};
    g.semanticKeyPrefix = QStringLiteral("navigation");
    g.saveAsPart();
    g.roReference.clear();
    g.cmdList = {"share", QString::fromUtf8("d\xc3\xa9lete \"it\"")};
    g.generateIndex = true;
    g.semanticKeyPrefix = QStringLiteral("view_action");
    g.saveAsPart();
    g.cmdList = {};
    g.saveAsPart();
    g.generateSrcGrammar();
    const AbnfGrammar parsed = AbnfReader::read(g.generatedSrcGrammar);
    EXPECT_TRUE(parsed.error.isEmpty()) << qPrintable(parsed.error) << "\n" << qPrintable(g.generatedSrcGrammar);
    EXPECT_EQ(parsed.tagValues("baseType"), (QSet<QString>{"navigation", "view_action"}));
    EXPECT_EQ(parsed.tagValues("type"), (QSet<QString>{"0", "1"}));
    ASSERT_EQ(parsed.externalRefs.size(), 1);
    EXPECT_TRUE(QFile::exists(parsed.externalRefs.first().section(QLatin1Char('#'), 0, 0)));

    DynamicGrammarContainer empty;
    empty.roName = QStringLiteral("contacts");
    empty.generateSrcGrammar();
    EXPECT_TRUE(AbnfReader::read(empty.generatedSrcGrammar).error.isEmpty());
}

TEST(VoiceResources, TheCheckerRefusesBrokenGrammars) {
    const QString head = QStringLiteral("#ABNF 1.0 UTF-8;\nlanguage en-US;\nroot $a;\n");
    const QStringList broken{
        head + "public $a= ( go | home ;",
        head + "public $a= go {<@type \"0\">;",
        head + "public $a= go | ;",
        head + "public $a= $b;",
        head + "public $b= go;",
        head + "public $a= \"say \"hi\"\";",
        "language en-US;\nroot $a;\npublic $a= go;",
    };
    for (const QString& text : broken) EXPECT_FALSE(AbnfReader::read(text).error.isEmpty()) << qPrintable(text);
    EXPECT_TRUE(AbnfReader::read(head + "public $a= (go [now]) {<@type \"0\">}<1-3>;").error.isEmpty());
}
