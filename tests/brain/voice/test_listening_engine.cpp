#include "VoiceFakes.h"
#include "brain/voice/ListeningEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

class RecordingListeningDelegate : public ListeningEngineDelegate {
public:
    void becomeDeff() override { events << "deaf"; }
    void attentionBegin() override { events << "attention begin"; }
    void attentionLost() override { events << "attention lost"; }
    void raiseVolumeUp() override { events << "raise"; }
    void lowerVolumeDown() override { events << "lower"; }
    void say(const QString& text, bool append) override { said << QStringLiteral("%1|%2").arg(text).arg(append); }
    void listeningResult(const HeardResult& r) override { results << r; }
    void asrEngineError(const QString& e) override { events << "error " + e; }
    QStringList events, said;
    QList<HeardResult> results;
};

class ListeningEngineTest : public ::testing::Test {
protected:
    TempFolders folders{true};
    double now = 1000;
    RecordingListeningDelegate delegate;
    FakeListeningAgent::Shared asr;
    std::unique_ptr<ListeningEngine> engine;

    void SetUp() override {
        ListeningEngineOptions options;
        options.clock = [this] { return now; };
        engine = std::make_unique<ListeningEngine>(&delegate, std::make_unique<FakeListeningAgent>(&asr), options);
        engine->activateRecognitionMode(1);
        engine->startListening();
        delegate.events.clear();
        asr.activations.clear();
    }

    void hear(const QList<HeardResult>& results) { asr.listener->filterMultiRecognitionResults(results); }
};

HeardResult sys(const QString& text, int type, float c) {
    return heard(text, "system", QString::number(type), text, c, "system");
}

}  // namespace

TEST_F(ListeningEngineTest, SetUpHandsOverEveryShippedGrammarAndActivatesThem) {
    const QStringList supported{"call_tavrel",       "system", "vic",    "dynamic", "confirmation", "cancel",
                                "phone_call_option", "number", "letter", "garbage"};
    for (const QString& name : supported) {
        ASSERT_TRUE(asr.grammars.contains(name)) << qPrintable(name);
        EXPECT_TRUE(asr.grammars[name].startsWith("#ABNF 1.0 UTF-8;")) << qPrintable(name);
    }
    EXPECT_FALSE(engine->basicCommandsGuideKeys().isEmpty());
    EXPECT_TRUE(engine->hasCommandsGuide());
}

TEST(ListeningEngineSetUp, ARefusedGrammarStopsTheLoadingButNotTheActivation) {
    TempFolders folders(true);
    LogCapture capture;
    RecordingListeningDelegate delegate;
    FakeListeningAgent::Shared asr;
    asr.refuse = true;
    ListeningEngine engine(&delegate, std::make_unique<FakeListeningAgent>(&asr));
    EXPECT_TRUE(capture.contains("ListeningEngine:initWithDelegate:(ERROR) in Building grammar source files"));
    ASSERT_EQ(asr.activations.size(), 1);
    EXPECT_EQ(asr.activations.first().first(), "call_tavrel");
}

TEST_F(ListeningEngineTest, ModeActivationAddsGarbageAndCanLeaveDynamicOut) {
    engine->activateRecognitionMode(3);
    EXPECT_EQ(asr.activations.last(), (QStringList{"call_tavrel", "confirmation", "cancel", "garbage"}));
    EXPECT_EQ(delegate.events, QStringList{"attention begin"});
    engine->activateRecognitionMode(1);
    EXPECT_TRUE(asr.activations.last().contains("dynamic"));
    engine->resetDynamicGrammar();
    EXPECT_FALSE(asr.activations.last().contains("dynamic"));
    engine->activateRecognitionMode(0);
    EXPECT_EQ(delegate.events.last(), "attention lost");
    delegate.events.clear();
    engine->activateRecognitionMode(0);  // the same mode again is not reported
    EXPECT_TRUE(delegate.events.isEmpty());
    asr.disabled = true;
    const int before = asr.activations.size();
    engine->activateRecognitionMode(1);  // with the microphone off nothing is activated
    EXPECT_EQ(asr.activations.size(), before);
}

TEST_F(ListeningEngineTest, ListeningOnAndOffReportsTheHearingStatusOnChangesOnly) {
    engine->stopListening();
    engine->stopListening();
    EXPECT_EQ(delegate.events, QStringList{"deaf"});
    engine->activateRecognitionMode(0);  // not reported while deaf
    EXPECT_EQ(delegate.events, QStringList{"deaf"});
    engine->startListening();
    EXPECT_EQ(delegate.events.last(), "attention lost");
    EXPECT_EQ(asr.starts, 2);
    EXPECT_EQ(asr.stops, 2);
}

TEST_F(ListeningEngineTest, SingleResultsAreAcceptedWhateverTheirConfidence) {
    asr.listener->recognitionResult(sys("help", 14, 0.16f));
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_FLOAT_EQ(delegate.results.first().confidence, 0.16f);
    asr.listener->recognitionResult(std::nullopt);
    asr.listener->recognitionResult(heard(QString(), "system", "1", "x"));
    engine->setDoNotListen(true);
    asr.listener->recognitionResult(sys("help", 14, 0.9f));
    EXPECT_EQ(delegate.results.size(), 1);
}

TEST_F(ListeningEngineTest, TwoNoisyListsAreIgnoredAndTheThirdBecomesGarbage) {
    const QList<HeardResult> noisy{sys("help", 14, 0.3f), sys("back", 1, 0.2f)};
    hear(noisy);
    hear(noisy);
    EXPECT_TRUE(delegate.results.isEmpty());
    hear(noisy);
    ASSERT_EQ(delegate.results.size(), 1);
    const HeardResult& g = delegate.results.first();
    EXPECT_EQ(g.result, "garbage");
    EXPECT_EQ(g.semanticValue, (QVariantMap{{"baseType", "garbage"}, {"type", "-1"}, {"value", "garbage"}}));
    EXPECT_FLOAT_EQ(g.confidence, 0.3f);
    EXPECT_FLOAT_EQ(g.singnalToNoiseRatio, 100);
    EXPECT_EQ(engine->garbageCount(), 0);
}

TEST_F(ListeningEngineTest, AnAcceptedResultStartsTheNoiseCountAgain) {
    const QList<HeardResult> noisy{sys("help", 14, 0.3f), sys("back", 1, 0.2f)};
    hear(noisy);
    hear(noisy);
    asr.listener->recognitionResult(sys("help", 14, 0.9f));
    hear(noisy);
    hear(noisy);
    EXPECT_EQ(delegate.results.size(), 1);
}

TEST_F(ListeningEngineTest, AfterAMinuteOfSilenceUncertainResultsCountAsNoise) {
    const QList<HeardResult> uncertain{sys("help", 14, 0.40f), sys("back", 1, 0.2f)};
    hear(uncertain);  // before: lowering rule (0.35 < c < 0.43)
    EXPECT_EQ(delegate.events, QStringList{"lower"});
    EXPECT_EQ(engine->garbageCount(), 0);
    now += 61;
    hear(uncertain);
    EXPECT_EQ(engine->garbageCount(), 1);
    EXPECT_EQ(delegate.events, QStringList{"lower"});
}

TEST_F(ListeningEngineTest, DifferingSecondMeaningBelowThresholdLowersTheVoice) {
    hear({sys("help", 14, 0.38f), sys("back", 1, 0.3f)});
    EXPECT_EQ(delegate.events, QStringList{"lower"});
    EXPECT_TRUE(delegate.results.isEmpty());
    EXPECT_FALSE(engine->isFilteringMode());
}

TEST_F(ListeningEngineTest, SeveralHypothesesOfOneMeaningAreTakenAsSure) {
    hear({sys("help", 14, 0.5f), sys("help me", 14, 0.45f)});
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_FLOAT_EQ(delegate.results.first().confidence, 0.99f);
}

TEST_F(ListeningEngineTest, TheSameUncertainMeaningTwiceIsAcceptedTheSecondTime) {
    const QList<HeardResult> h{heard("five", "number", "0", "5", 0.5f, "number"),
                               heard("nine", "number", "1", "9", 0.3f, "number")};
    hear(h);
    EXPECT_EQ(delegate.said, QStringList{"excuse me?!|1"});  // not a grammar that may be asked about
    EXPECT_TRUE(delegate.results.isEmpty());
    hear(h);
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_EQ(delegate.results.first().result, "five");
    EXPECT_FLOAT_EQ(delegate.results.first().confidence, 0.99f);
}

TEST_F(ListeningEngineTest, AMeaningHeardBeforeTheLastGuessIsAskedAbout) {
    const HeardResult a = heard("one", "number", "0", "1", 0.5f, "number");
    const HeardResult b = heard("two", "number", "2", "2", 0.5f, "number");
    const HeardResult other = heard("ten", "number", "9", "10", 0.2f, "number");
    hear({a, other});
    hear({b, other});
    delegate.said.clear();
    hear({a, other});
    EXPECT_EQ(delegate.said, QStringList{"I heared you saying (one), right?!|0"});
    EXPECT_EQ(asr.activations.last(), (QStringList{"call_tavrel", "confirmation", "cancel", "garbage"}));
    EXPECT_TRUE(engine->isFilteringMode());
    // A further uncertain list while the question is pending repeats it.
    hear({heard("three", "number", "3", "3", 0.2f, "number"), other});  // noise: ignored
    hear({heard("four", "number", "4", "4", 0.6f, "number"), other});
    EXPECT_EQ(delegate.said.last(), "I can't hear you well! I heared you saying (one), right?!|0");
    asr.listener->recognitionResult(heard("yes", "confirmation", "true", "yes", 0.9f, "confirmation"));
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_EQ(delegate.results.first().result, "one");
    EXPECT_FALSE(engine->isFilteringMode());
}

TEST_F(ListeningEngineTest, CompetingMeaningsGiveANumberedChoice) {
    hear({sys("help", 14, 0.6f), heard("repeat", "vic", "6", "repeat", 0.58f, "vic")});
    EXPECT_EQ(delegate.said, QStringList{"I didn't get that quite well. Say  1 for help .  2 for repeat . |0"});
    EXPECT_EQ(asr.grammars["filter"],
              "#ABNF 1.0 UTF-8;\nlanguage  en-US;\nmode  voice;\ntag-format  <loq-semantics/1.0>;\nroot  $filter;\n"
              "public $filter=  ( (\"1\"{<@type \"0\">} |\"2\"{<@type \"1\">}  ){<@baseType \"filter\">} | "
              "(\"cancel\"{<@type \"0\">}{<@value \"cancel\">}  ){<@baseType \"filter_cancel\">} );");
    EXPECT_EQ(asr.activations.last(), (QStringList{"filter", "garbage"}));
    asr.listener->recognitionResult(heard("2", "filter", "1", QString(), 0.9f, "filter"));
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_EQ(delegate.results.first().result, "repeat");
    EXPECT_TRUE(asr.activations.last().contains("system"));  // the mode is active again
}

TEST_F(ListeningEngineTest, SayingCancelToTheNumberedChoice) {
    hear({sys("help", 14, 0.6f), heard("repeat", "vic", "6", "repeat", 0.58f, "vic")});
    asr.listener->recognitionResult(heard("cancel", "filter_cancel", "0", "cancel", 0.9f, "filter"));
    EXPECT_EQ(delegate.said.last(), "Okkay, I was excepting something else, but nevermind. What do you want?|0");
    EXPECT_TRUE(delegate.results.isEmpty());
    EXPECT_FALSE(engine->isFilteringMode());
}

TEST_F(ListeningEngineTest, AChoiceBeyondTheCandidatesIsDropped) {
    LogCapture capture;
    hear({sys("help", 14, 0.6f), heard("repeat", "vic", "6", "repeat", 0.58f, "vic")});
    asr.listener->recognitionResult(heard("3", "filter", "2", QString(), 0.9f, "filter"));
    EXPECT_TRUE(delegate.results.isEmpty());
    EXPECT_TRUE(capture.contains("dropped choice 2 of 2 candidates"));
}

TEST_F(ListeningEngineTest, ADistantSecondMeaningGivesAYesNoQuestion) {
    hear({sys("help", 14, 0.7f), heard("repeat", "vic", "6", "repeat", 0.5f, "vic")});
    EXPECT_EQ(delegate.said, QStringList{"Did you mean help|0"});
    EXPECT_TRUE(asr.grammars["customized_context"].endsWith(
        "public $customized_context=  ( (\"help\"{<@type \"0\">}{<@value \"help\">}  ){<@baseType \"system\">} );"));
    EXPECT_EQ(asr.activations.last(),
              (QStringList{"call_tavrel", "confirmation", "cancel", "garbage", "customized_context"}));
    // Heard again while asked about, it answers the question: the candidate is taken.
    hear({sys("help", 14, 0.7f), heard("repeat", "vic", "6", "repeat", 0.5f, "vic")});
    ASSERT_EQ(delegate.results.size(), 1);
    EXPECT_EQ(delegate.results.first().result, "help");
    EXPECT_FALSE(engine->isFilteringMode());

    struct Answer {
        HeardResult answer;
        QString accepted;  // empty: nothing accepted
        QString said;
    };
    const Answer answers[] = {
        {heard("yes", "confirmation", "true", "yes", 0.9f, "confirmation"), "help", QString()},
        {heard("no", "confirmation", "false", "no", 0.9f, "confirmation"), QString(), "Oops, sorry! I am listening|0"},
        {heard("cancel", "cancel", "0", "cancel", 0.9f, "cancel"), QString(), "Oops, sorry! I am listening|0"},
        {heard("tavrel", "call_tavrel", "0", "tavrel", 0.9f, "call_tavrel"), "tavrel", QString()},
        {heard("help", "system", "0", "help", 0.9f, "customized_context"), "help", QString()},
        // Heard through the screen's grammars, back while the question was
        // open: the guess said again is the guess; another command is itself.
        {heard("help", "system", "14", "help", 0.9f, "system"), "help", QString()},
        {heard("who are you", "system", "2", "introduce", 0.9f, "system"), "who are you", QString()},
    };
    for (const Answer& a : answers) {
        delegate.results.clear();
        delegate.said.clear();
        hear({sys("help", 14, 0.7f), heard("repeat", "vic", "6", "repeat", 0.5f, "vic")});
        delegate.said.clear();
        asr.listener->recognitionResult(a.answer);
        if (a.accepted.isEmpty()) {
            EXPECT_TRUE(delegate.results.isEmpty()) << qPrintable(a.answer.result);
        } else {
            ASSERT_EQ(delegate.results.size(), 1) << qPrintable(a.answer.result);
            EXPECT_EQ(delegate.results.first().result, a.accepted);
        }
        EXPECT_EQ(delegate.said, a.said.isEmpty() ? QStringList() : QStringList{a.said}) << qPrintable(a.answer.result);
        EXPECT_FALSE(engine->isFilteringMode());
    }
}

// The recogniser's doubtful list, while a question is pending: an answer
// heard well and meaning nothing else answers it; a weak one, one with a
// rival meaning, or a word from outside the answers asks again.
TEST_F(ListeningEngineTest, ADoubtfulListAnswersAPendingQuestionOnlyWhenTheAnswerIsHeardWellAndAlone) {
    const HeardResult no = heard("no", "confirmation", "false", "no", 0.9f, "confirmation");
    const struct {
        const char* what;
        QList<HeardResult> heard;
        QString accepted;  // empty: nothing accepted
        QString said;
    } cases[] = {
        {"a clear yes", {heard("yes", "confirmation", "true", "yes", 0.9f, "confirmation")}, "help", QString()},
        {"a clear no", {no}, QString(), "Oops, sorry! I am listening|0"},
        {"a clear cancel", {heard("cancel", "cancel", "0", "cancel", 0.9f, "cancel")}, QString(), "Oops, sorry! I am listening|0"},
        {"one meaning twice", {heard("yes", "confirmation", "true", "yes", 0.9f, "confirmation"),
                               heard("yeah", "confirmation", "true", "yeah", 0.8f, "confirmation")}, "help", QString()},
        {"a weak yes", {heard("yes", "confirmation", "true", "yes", 0.5f, "confirmation")}, QString(),
         "I can't hear you well! Did you mean help|0"},
        {"no with a rival yes", {no, heard("yes", "confirmation", "true", "yes", 0.85f, "confirmation")}, QString(),
         "I can't hear you well! Did you mean help|0"},
        {"a command", {sys("back", 1, 0.9f)}, QString(), "I can't hear you well! Did you mean help|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine->activateRecognitionMode(3);  // a fresh start: no question, no guesses
        engine->activateRecognitionMode(1);
        hear({sys("help", 14, 0.7f), heard("repeat", "vic", "6", "repeat", 0.5f, "vic")});
        ASSERT_TRUE(engine->isFilteringMode());
        delegate.results.clear();
        delegate.said.clear();
        hear(c.heard);
        if (c.accepted.isEmpty()) {
            EXPECT_TRUE(delegate.results.isEmpty());
        } else {
            ASSERT_EQ(delegate.results.size(), 1);
            EXPECT_EQ(delegate.results.first().result, c.accepted);
        }
        EXPECT_EQ(delegate.said, c.said.isEmpty() ? QStringList() : QStringList{c.said});
        EXPECT_EQ(engine->isFilteringMode(), c.said.startsWith("I can't"));
    }
}

TEST_F(ListeningEngineTest, VolatileModeOnlyLetsItsGrammarsThrough) {
    engine->setVolatileRecognitionMode(0);
    EXPECT_EQ(delegate.events, QStringList{"attention lost"});
    asr.listener->recognitionResult(sys("help", 14, 0.9f));
    EXPECT_TRUE(delegate.results.isEmpty());
    asr.listener->recognitionResult(heard("tavrel", "call_tavrel", "0", "tavrel", 0.9f, "call_tavrel"));
    asr.listener->recognitionResult(heard("help", "system", "0", "help", 0.9f, "customized_context"));
    EXPECT_EQ(delegate.results.size(), 2);
    engine->reactivateMode();
    EXPECT_EQ(engine->volatileRecognitionMode(), -1);
    EXPECT_EQ(delegate.events.last(), "attention begin");
}

TEST_F(ListeningEngineTest, GarbageOnTopAndForeignGrammarsAreIgnored) {
    hear({heard("um", "garbage", "0", "garbage", 0.9f, "garbage")});
    engine->setVolatileRecognitionMode(0);
    hear({sys("help", 14, 0.9f)});
    EXPECT_TRUE(delegate.results.isEmpty());
    EXPECT_TRUE(delegate.said.isEmpty());
}

TEST_F(ListeningEngineTest, ContactsGrammarAndOtherWrapperEvents) {
    engine->generateContactsCommands({"Ann Lee", "Bob Stone"});
    EXPECT_TRUE(asr.grammars["contacts"].endsWith(
        "public $contacts=  ( (\"Ann Lee\"{<@type \"0\">}{<@value \"Ann Lee\">} |\"Bob Stone\"{<@type \"1\">}"
        "{<@value \"Bob Stone\">}  ){<@baseType \"contact\">} );"));
    asr.listener->activationFailed();
    EXPECT_EQ(delegate.said.last(), "activation failed|0");
    asr.listener->asrEngineError("broken");
    EXPECT_EQ(delegate.events.last(), "error broken");
    LogCapture capture;
    asr.listener->recognitionStopped();
    EXPECT_TRUE(capture.contains("I'm deaf now"));
}

TEST_F(ListeningEngineTest, SelectionReferencesTheNavigationRuleForTheFollowingParts) {
    engine->initContextCommandsAs("dynamic");
    engine->submitContextCommandsContentType(true);
    engine->submitContextCommands({"news"});
    engine->submitContextCommandsPrefix("navigation");
    engine->flushContextCommands();
    engine->submitContextCommandsContentType(false);
    engine->submitContextCommands({"share"});
    engine->submitContextCommandsPrefix("view_action");
    engine->flushContextCommands();
    engine->generateCurrentContextCommandsAs("dynamic");
    const QString ref = QStringLiteral("($<%1#navigation>)").arg(ListeningEngine::grammarResourcePath("dynamic"));
    EXPECT_EQ(asr.grammars["dynamic"].count(ref), 2) << qPrintable(asr.grammars["dynamic"]);
}
