// The typed-command stand-in for the microphone: typed words read against the
// shipped grammars, the text-only synthesiser and the keyboard's listening agent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <QFile>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "core/Settings.h"
#include "support/TestSupport.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/Transcript.h"
#include "ui/shell/TypedCommands.h"

using namespace tavrel;

namespace {

// Returns the text of one grammar by its base name, so "system" reads grammars/system.gram. A file
// that cannot be opened gives an empty string, not a failure, so a caller has to check for
// emptiness itself.
QString grammarText(const QString& name) {
    QFile f(DeploymentSettings::resourcePath("grammars/" + name + ".gram"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Maps the name of a grammar to its text. The keys matter beyond the lookup: they are the names
// that results report as roName, and the tests pass them on to choose which grammars are read.
QMap<QString, QString> shippedGrammars() {
    QMap<QString, QString> grammars;
    for (const char* name : {"call_tavrel", "system", "vic", "confirmation", "cancel", "number", "garbage"})
        grammars.insert(name, grammarText(name));
    return grammars;
}

// Runs the posted events without waiting for anything. Several passes are made because handling
// one event may post the next; work due on a delayed timer is not waited for.
void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Keeps three parallel lists with one entry for a reported state. The engine's own state is
// sampled inside the callback, so a test can tell whether it already agreed with the report at
// that moment; it is -1 when no agent was set.
class RecordingTalkingListener : public TalkingAgentListener {
public:
    void didFinishConfiguration(bool, const QString&) override {}
    void readerStateChangedTo(const QVariantMap& details) override {
        states.append(details.value("READER_STATE_DETAIL_NEW_STATE").toInt());
        prompts.append(details.value("READER_STATE_DETAIL_PROMPTID").toInt());
        engineStates.append(agent ? agent->engineState() : -1);
    }
    TalkingAgent* agent = nullptr;
    QList<int> states, prompts, engineStates;
};

class RecordingListeningListener : public ListeningAgentListener {
public:
    // An empty result is dropped, so the size of the list counts only the utterances that were
    // given a meaning.
    void recognitionResult(const std::optional<HeardResult>& result) override {
        if (result) results.append(*result);
    }
    void filterMultiRecognitionResults(const QList<HeardResult>&) override {}
    void activationFailed() override {}
    void recognitionStopped() override {}
    void voiceDetected() override {}
    void asrEngineError(const QString&) override {}
    QList<HeardResult> results;
};


}  // namespace

TEST(TypedCommands, ReadAgainstTheShippedGrammarsAsTheRecogniserWould) {
    const QMap<QString, QString> grammars = shippedGrammars();
    // A missing grammar would let the rows that expect no meaning pass for the wrong reason, so
    // the texts are checked before anything is read.
    for (auto it = grammars.begin(); it != grammars.end(); ++it) ASSERT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    const QStringList all = grammars.keys();
    struct Case {
        const char* typed;
        QStringList names;
        const char* grammar;  // null: no meaning
        const char* baseType;
        const char* type;
        // Null leaves the value unchecked, as in the two rows of digits.
        const char* value;
    } cases[] = {
        {"what time is it", all, "system", "system", "4", "time"},
        {"  What TIME is it?! ", all, "system", "system", "4", "time"},
        {"take me home", all, "system", "system", "0", "home"},
        {"log out", all, "system", "system", "18", "logout"},
        {"hey tavrel", all, "call_tavrel", "call_tavrel", "0", "tavrel"},
        {"yes please", all, "confirmation", "confirmation", "true", "yes"},
        {"nope", all, "confirmation", "confirmation", "false", "no"},
        {"four one five", all, "number", "number", "0", nullptr},
        {"0415", all, "number", "number", "0", nullptr},
        // Only the grammars asked for are read: attention mode knows the
        // attention word and nothing else.
        {"what time is it", {"call_tavrel", "garbage"}, nullptr, nullptr, nullptr, nullptr},
        {"banana split", all, nullptr, nullptr, nullptr, nullptr},
        {"", all, nullptr, nullptr, nullptr, nullptr},
        {"?!", all, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<HeardResult> heard = interpretTypedWords(c.typed, grammars, c.names);
        if (!c.grammar) {
            EXPECT_FALSE(heard) << c.typed << " -> " << (heard ? heard->roName.toStdString() : "");
            // The remaining columns of such a row are null and must not reach the comparisons
            // below.
            continue;
        }
        ASSERT_TRUE(heard) << c.typed;
        EXPECT_EQ(heard->roName, c.grammar) << c.typed;
        EXPECT_EQ(heard->semantic("baseType"), c.baseType) << c.typed;
        EXPECT_EQ(heard->semantic("type"), c.type) << c.typed;
        if (c.value) {
            EXPECT_EQ(heard->semantic("value"), c.value) << c.typed;
        }
    }
    // Digits typed read as the words a recogniser hears.
    const auto digits = interpretTypedWords("0415", grammars, {"number"});
    ASSERT_TRUE(digits);
    // Digits are read one by one, so the leading zero is kept and "0415" becomes four words, not a
    // number of hundreds.
    EXPECT_EQ(digits->result, QStringLiteral("zero four one five"));
}

TEST(TypedCommands, ReferencesStayInsideTheResources) {
    test::TempFolders folders(true);
    // A grammar that points outside the resources folder gets nothing from there.
    const QString outside = folders.documentPath("evil.gram");
    // A full copy of the system grammar, which would understand the sentence if it were loaded.
    // The refusal below therefore comes from where the file lies and not from what it holds.
    ASSERT_TRUE(test::writeFile(outside, grammarText("system").toUtf8()));
    // The whole rule is a reference to another file's "system" rule. The two grammars made from it
    // differ only in the path put in place of %1.
    const QString referring = QStringLiteral(
        "#ABNF 1.0 UTF-8;\nlanguage en-US;\nmode voice;\ntag-format <loq-semantics/1.0>;\nroot $main;\n"
        "public $main = $<%1#system>;\n");
    QMap<QString, QString> grammars{{"outside", referring.arg(outside)}, {"inside", referring.arg("system.gram")}};
    EXPECT_FALSE(interpretTypedWords("what time is it", grammars, {"outside"}));
    // The same template with a path among the resources is understood, which shows that the
    // refusal above was not a syntax error. Type "4" is the one the time question has in the table
    // of the first test.
    const auto inside = interpretTypedWords("what time is it", grammars, {"inside"});
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->semantic("type"), QStringLiteral("4"));
}

TEST(TranscriptTalkingAgent, WithoutASpeakerEachSentenceIsWrittenThenReportedSpokenAndDone) {
    // The transcript is shared by the whole process, so lines left by another test would upset the
    // counts below.
    Transcript::shared().clear();
    TranscriptTalkingAgent agent;
    RecordingTalkingListener listener;
    listener.agent = &agent;
    agent.setListener(&listener);
    agent.read("Hello \\pause=300 there");
    EXPECT_EQ(agent.engineState(), 1);  // speaking until the main loop reports
    drain();
    // One read gives two reports, speaking (1) and then idle (0), both under prompt id 1.
    EXPECT_EQ(listener.states, (QList<int>{1, 0}));
    EXPECT_EQ(listener.prompts, (QList<int>{1, 1}));
    // Speaking is reported while the engine speaks, idle once it is idle.
    EXPECT_EQ(listener.engineStates, (QList<int>{1, 0}));
    ASSERT_EQ(Transcript::shared().lines().size(), 1);
    EXPECT_TRUE(Transcript::shared().lines().first().startsWith("Tavrel: Hello"));
    EXPECT_FALSE(Transcript::shared().lines().first().contains("pause"));

    // A sentence stopped before the loop ran reports nothing more.
    agent.read("Second");
    // Stopping withdraws the reports still waiting in the event loop, so the two states of the
    // first sentence remain the only ones.
    agent.stop();
    drain();
    EXPECT_EQ(listener.states.size(), 2);
    EXPECT_EQ(agent.engineState(), 0);
    // The synthesiser's clearing "." is nobody's words.
    agent.read(".");
    drain();
    // "Hello" and "Second" are the two lines: a stopped sentence stays written, while the "." adds
    // none.
    EXPECT_EQ(Transcript::shared().lines().size(), 2);
    EXPECT_TRUE(agent.setSpeed(55));
    EXPECT_EQ(agent.getSpeed(), 55);
    Transcript::shared().clear();
}

TEST(TypedListeningAgent, TypedWordsOfAnActiveGrammarReachTheListeningEngineAsSureResults) {
    // The agent is handed the function that reads the words, so it uses the same interpretation as
    // the tests above.
    TypedListeningAgent agent(nullptr, interpretTypedWords);
    RecordingListeningListener listener;
    agent.setListener(&listener);
    const QMap<QString, QString> grammars = shippedGrammars();
    for (auto it = grammars.begin(); it != grammars.end(); ++it)
        EXPECT_TRUE(agent.buildDynamicSrcGrammar(it.value(), it.key()));
    EXPECT_FALSE(agent.isRecognizing());
    // All seven grammars are compiled but three are active. "confirmation" is left out on purpose
    // for the "yes" below.
    EXPECT_TRUE(agent.activateROs({"call_tavrel", "system", "garbage"}));
    EXPECT_TRUE(agent.isRecognizing());  // with no microphone, typing is always listened to

    std::optional<HeardResult> meaning;
    // The return value says whether an active grammar took the words; the meaning is filled in
    // separately and may be present even when the answer is false.
    ASSERT_TRUE(agent.hear("what is the date", &meaning));
    ASSERT_EQ(listener.results.size(), 1);
    EXPECT_EQ(listener.results[0].roName, QStringLiteral("system"));
    EXPECT_EQ(listener.results[0].semantic("type"), QStringLiteral("5"));
    EXPECT_FLOAT_EQ(listener.results[0].confidence, 0.99f);
    EXPECT_FLOAT_EQ(listener.results[0].singnalToNoiseRatio, 100.0f);

    // A grammar that is compiled but not active: not heard, but its meaning is told.
    EXPECT_FALSE(agent.hear("yes", &meaning));
    EXPECT_EQ(listener.results.size(), 1);
    ASSERT_TRUE(meaning);
    EXPECT_EQ(meaning->roName, QStringLiteral("confirmation"));
    EXPECT_FALSE(agent.hear("banana split", &meaning));
    // The variable still held the meaning of "yes", so this also checks that words without a
    // meaning clear it.
    EXPECT_FALSE(meaning);

    agent.disableAudioUnit();
    EXPECT_TRUE(agent.disabled());
    agent.initAudioUnitSource();
    EXPECT_FALSE(agent.disabled());
}

