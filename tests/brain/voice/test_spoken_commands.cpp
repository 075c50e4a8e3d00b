// The shipped grammars and a screen's generated grammar on the real
// recogniser, fed with the synthesiser's own speech: what a user says comes
// out with the meaning the voice controller dispatches on.
#include "VoiceFakes.h"
#include "brain/voice/DynamicGrammarContainer.h"
#include "brain/voice/ListeningEngine.h"
#include "core/Plist.h"
#include "speech/audio/AudioUtil.h"
#include "speech/recognizer/RecordingRecognizer.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {

std::vector<int16_t> speak(const QString& text) {
    static SynthesizedSpeaker speaker;
    return speaker.say(text, 4, 40);
}

class SpokenCommands : public ::testing::Test {
protected:
    test::TempFolders folders{true};
    RecordingRecognizer recognizer;

    void SetUp() override {
        ASSERT_TRUE(recognizer.ok()) << qPrintable(recognizer.error());
        for (const QString& name :
             readPlistFile(test::sourcePath("resources/supported_grammars.plist")).toStringList())
            ASSERT_TRUE(recognizer.addGrammarFile(ListeningEngine::grammarResourcePath(name)))
                << qPrintable(name) << ": " << qPrintable(recognizer.error());
    }

    // The best meaning heard: baseType/type/value of the first result handed on.
    QString meaning(const QString& said) {
        const auto outcome = recognizer.recognize(speak(said));
        if (outcome.results.isEmpty()) return QStringLiteral("nothing");
        const auto& r = outcome.results.first();
        return QStringLiteral("%1/%2/%3").arg(r->semantic("baseType"), r->semantic("type"), r->semantic("value"));
    }
};

}  // namespace

// Only phrases the recogniser tells apart with confidence to spare are asked
// for here: this checks the grammars' meanings, not the recogniser's accuracy.
TEST_F(SpokenCommands, PhrasesComeOutWithTheMeaningsTheControllerDispatchesOn) {
    ASSERT_TRUE(recognizer.activate({"call_tavrel", "system", "vic", "dynamic", "cancel", "garbage"}));
    EXPECT_EQ(meaning("what time is it"), "system/4/time");
    EXPECT_EQ(meaning("my options"), "vic/0/options");

    ASSERT_TRUE(recognizer.activate({"call_tavrel", "confirmation", "cancel", "garbage"}));
    EXPECT_EQ(meaning("yes"), "confirmation/true/yes");
    EXPECT_EQ(meaning("no"), "confirmation/false/no");  // no filler sounds like it

    // A screen's grammar refers to the selection words of the shipped "dynamic" file.
    DynamicGrammarContainer g;
    g.roName = QStringLiteral("dynamic");
    g.roReference = ListeningEngine::grammarResourcePath(QStringLiteral("dynamic"));
    g.roReferencePublicRule = QStringLiteral("navigation");
    g.cmdList = {"weather", "sports news"};
    g.generateIndex = true;
    g.semanticKeyPrefix = QStringLiteral("navigation");
    g.saveAsPart();
    g.roReference.clear();
    g.cmdList = {"share"};
    g.generateIndex = false;
    g.semanticKeyPrefix = QStringLiteral("view_action");
    g.saveAsPart();
    g.generateSrcGrammar();
    ASSERT_TRUE(recognizer.addGrammar(QStringLiteral("dynamic"), g.generatedSrcGrammar))
        << qPrintable(recognizer.error());
    ASSERT_TRUE(recognizer.activate({"system", "vic", "dynamic", "garbage"}));
    EXPECT_EQ(meaning("share"), "view_action/0/share");
}
