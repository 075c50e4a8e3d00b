#include "brain/voice/ResultAnalyzer.h"
#include "brain/voice/SpokenSentence.h"
#include "brain/voice/ViewCommandActionContainer.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {
QStringList statements(const SpokenSentenceList& list) {
    QStringList out;
    for (const auto& s : list) out.append(s->statement);
    return out;
}
}  // namespace

TEST(SpokenSentences, ThreeShortPartsGiveOffsetsAndPauses) {
    const SpokenSentenceList list = buildSpokenSentences({"a. b. c"});
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0]->type, 1);
    EXPECT_EQ(list[0]->index, 0);
    EXPECT_EQ(list[0]->itemIndex, -1);
    EXPECT_EQ(list[0]->statement, ". ");
    const int offsets[] = {0, 2, 4};
    const char* texts[] = {"a \\pause=250 ", "b \\pause=250 ", "c \\pause=1500 "};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(list[j + 1]->type, 0);
        EXPECT_EQ(list[j + 1]->index, offsets[j]);
        EXPECT_EQ(list[j + 1]->itemIndex, 0);
        EXPECT_EQ(list[j + 1]->statement, QString::fromLatin1(texts[j]));
    }
}

TEST(SpokenSentences, OffsetsGrowByPartLengthPlusOneAndSkipEmptyParts) {
    const SpokenSentenceList list = buildSpokenSentences({"Hello there. . How are you. ", QString(), "One"});
    EXPECT_EQ(statements(list), (QStringList{". ", "Hello there \\pause=250 ", "How are you \\pause=1500 ", ". ", ". ",
                                             "One \\pause=1500 "}));
    EXPECT_EQ(list[2]->index, 12);  // "Hello there" is 11 long, plus one
    EXPECT_EQ(list[3]->index, 1);   // the null text has its marker only
    EXPECT_EQ(list[4]->index, 2);
    EXPECT_EQ(list[5]->itemIndex, 2);
}

TEST(SpokenSentences, Description) {
    SpokenSentence s(QStringLiteral("hi"), 0, 0);
    s.spoked = true;
    EXPECT_EQ(s.description(), "hi [spoked:1]");
}

// ---- the command container's spoken list of options ----

class CommandContainerTest : public ::testing::Test {
protected:
    ViewCommandActionContainer container;
    bool newUser = false;
    void SetUp() override {
        container.isNewUser = [this] { return newUser; };
    }
};

TEST_F(CommandContainerTest, OneNullEntry) {
    EXPECT_EQ(statements(container.createSpokenSentences({QString()}, false, QString())),
              QStringList{"you have only one item,  say: one."});
    newUser = true;
    EXPECT_EQ(statements(container.createSpokenSentences({QString()}, false, QString())),
              QStringList{"you have only one item,  say: one.. for any more options say: more options."});
}

TEST_F(CommandContainerTest, NullEntriesForTwoAndMoreItemsWithSelectionPrefix) {
    EXPECT_EQ(statements(container.createSpokenSentences({QString(), QString()}, false, "selection")),
              QStringList{"you can say select, then say: one or, two."});
    EXPECT_EQ(statements(container.createSpokenSentences({QString(), QString(), QString(), "ignored"}, true, "list")),
              QStringList{" say: the number from 1-4"});
}

TEST_F(CommandContainerTest, SeveralPhrasesIndexedAndNot) {
    const SpokenSentenceList indexed = container.createSpokenSentences({"share", "delete"}, true, QString());
    EXPECT_EQ(statements(indexed), (QStringList{" say:", "1 ,or, share", "2 ,or, delete"}));
    EXPECT_EQ(indexed[1]->index, 0);
    EXPECT_EQ(indexed[2]->index, 1);
    for (const auto& s : indexed) EXPECT_EQ(s->type, 1);
    EXPECT_EQ(statements(container.createSpokenSentences({"next", "back"}, false, "selection")),
              (QStringList{"you can say select, then say:", "next", "back"}));
}

TEST_F(CommandContainerTest, NewUserHintComesLastUpToFourPhrasesAndFirstAbove) {
    newUser = true;
    const SpokenSentenceList two = container.createSpokenSentences({"share", "delete"}, true, QString());
    EXPECT_EQ(statements(two),
              (QStringList{" say:", "1 ,or, share", "2 ,or, delete", ". for any more options say: more options."}));
    EXPECT_EQ(two[3]->index, 2);
    EXPECT_EQ(statements(container.createSpokenSentences({"a", "b", "c", "d", "e"}, false, "selection")),
              (QStringList{"for any more options say: more options, or you can say select, then say:", "a", "b", "c",
                           "d", "e"}));
}

TEST_F(CommandContainerTest, IntroductionThenAcousticViewAndCustomSets) {
    container.setCurrentView(QStringLiteral("This is your news."));
    container.currentViewCustomCommand = CommandSet{{"commands", QStringList{"tweet"}}, {"indexed", "false"}};
    container.currentViewCommand = CommandSet{{"commands", QStringList{"share"}}, {"indexed", "false"}};
    container.currentViewAcousticCommands = CommandSet{
        {"commands", QVariantList{QVariant(), QVariant()}}, {"indexed", "true"}, {"resultType", "selection"}};
    EXPECT_EQ(container.getCommandsCounts(), 4);
    const SpokenSentenceList all = container.createCommandsAsSpokenSentences();
    EXPECT_EQ(statements(all), (QStringList{"This is your news.", "you can say select, then say: one or, two.",
                                            " say:", "share", " say:", "tweet"}));
    container.resetContainer();
    EXPECT_EQ(container.getCommandsCounts(), 0);
    EXPECT_TRUE(container.createCommandsAsSpokenSentences().isEmpty());
    EXPECT_EQ(container.createIntroduction(), nullptr);
}

// ---- result analysis ----

namespace {
class RecordingAnalyzerDelegate : public ResultAnalyzerDelegate {
public:
    QStringList calls;
    void attentionIssued() override { calls << "attention"; }
    void cancelIssued() override { calls << "cancel"; }
    void confirmationIssued(bool yes) override { calls << QStringLiteral("confirmation %1").arg(yes); }
    void internalControlCommandIssued(int t) override { calls << QStringLiteral("vic %1").arg(t); }
    void systemCommandIssued(int t) override { calls << QStringLiteral("system %1").arg(t); }
    void phoneCallCommandIssued(int t) override { calls << QStringLiteral("phone %1").arg(t); }
    void numberDataRecognized() override { calls << "number"; }
    void letterDataRecognized() override { calls << "letter"; }
    void contextDataRecognized(int t) override { calls << QStringLiteral("context %1").arg(t); }
    void viewCommandIssued(int i, int k) override { calls << QStringLiteral("view %1 %2").arg(i).arg(k); }
    void contactDataRecognized(int t) override { calls << QStringLiteral("contact %1").arg(t); }
    void dialogCommandIssued(int t) override { calls << QStringLiteral("dialog %1").arg(t); }
    void garbageCommandIssued(int t) override { calls << QStringLiteral("garbage %1").arg(t); }
    void commandIssuedWithSNR(float snr, float c) override { calls << QStringLiteral("snr %1 %2").arg(snr).arg(c); }
};
}  // namespace

TEST(ResultAnalyzerTest, DispatchesEveryBaseType) {
    struct Case {
        const char* baseType;
        const char* type;
        const char* value;
        const char* call;
        bool known;
    };
    const Case cases[] = {
        {"call_tavrel", nullptr, nullptr, "attention", true},
        {"cancel", nullptr, nullptr, "cancel", true},
        {"confirmation", "true", "yes", "confirmation 1", true},
        {"confirmation", "0", "no", "confirmation 0", true},
        {"confirmation", "false", "no", "confirmation 0", true},
        {"vic", "12", "speaker_on", "vic 12", true},
        {"system", "18", "logout", "system 18", true},
        {"phone_call_option", "1", "contact", "phone 1", true},
        {"number", nullptr, "5551234", "number", true},
        {"letter", nullptr, "abc", "letter", true},
        {"navigation", "3", "news", "context 3", true},
        {"view_action", "1", "delete", "view 1 2", true},
        {"view_cust_action", "0", "tweet", "view 0 1", true},
        {"contact", "1", "Bob Stone", "contact 1", true},
        {"dialog", "2", "x", "dialog 2", true},
        {"garbage", "-1", "garbage", "garbage -1", true},
        {"filter", "0", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        RecordingAnalyzerDelegate d;
        ResultAnalyzer a(&d);
        a.SNR = 42;
        a.confidence = 0.5f;
        a.semanticInfo["baseType"] = c.baseType;
        if (c.type) a.semanticInfo["type"] = c.type;
        if (c.value) a.semanticInfo["value"] = c.value;
        EXPECT_EQ(a.executeCommands(), c.known) << c.baseType;
        QStringList expected;
        if (QLatin1String(c.baseType) != QLatin1String("garbage")) expected << "snr 42 0.5";
        if (c.call) expected << c.call;
        EXPECT_EQ(d.calls, expected) << c.baseType;
        if (c.value) { EXPECT_EQ(a.getCommand(), c.value); }
    }
}

TEST(ResultAnalyzerTest, MissingTypeOrValueEndsTheDispatchQuietly) {
    for (const char* base : {"system", "vic", "confirmation", "navigation", "number", "letter", "garbage"}) {
        RecordingAnalyzerDelegate d;
        ResultAnalyzer a(&d);
        a.semanticInfo["baseType"] = base;
        EXPECT_TRUE(a.executeCommands()) << base;
        for (const QString& call : d.calls) EXPECT_TRUE(call.startsWith("snr")) << base << " " << qPrintable(call);
    }
}
