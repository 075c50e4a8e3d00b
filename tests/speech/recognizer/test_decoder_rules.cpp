// The recogniser kit's own decisions that need no audio: which stretch of an
// utterance is decoded, and when a result is doubtful.
#include <gtest/gtest.h>

#include "speech/recognizer/PocketSphinxKit.h"

using namespace tavrel;

// The window opens lead samples before the speech and closes tail samples into the end silence,
// with both ends held inside the utterance. In the usual case that is 16000 - 6400 = 9600 and
// 44800 - 12800 + 4800 = 36800.
TEST(DecodeWindow, SpeechKeepsLittleQuietAroundIt) {
    struct Case {
        const char* name;
        // All are counts of samples, and samples covers the whole utterance, end silence included.
        size_t samples, speechStart, endSilence, lead, tail;
        size_t from, to;
    };
    const Case cases[] = {
        // 1 s lead-in, 1 s speech, 0.8 s end silence: 0.4 s before, 0.3 s after.
        {"usual", 44800, 16000, 12800, 6400, 4800, 9600, 36800},
        {"speech at the very start", 30000, 0, 12800, 6400, 4800, 0, 22000},
        {"lead-in shorter than the lead", 30000, 3000, 12800, 6400, 4800, 0, 22000},
        {"tail longer than the end silence keeps everything", 30000, 16000, 12800, 6400, 20000, 9600, 30000},
        // A cut-off utterance shorter than its end silence: never cut into the speech.
        {"shorter than the end silence", 8000, 4000, 12800, 1600, 4800, 2400, 4000},
        {"start beyond the end", 1000, 5000, 12800, 1600, 4800, 1000, 1000},
    };
    for (const auto& c : cases) {
        const auto [from, to] = PocketSphinxKit::decodeWindow(c.samples, c.speechStart, c.endSilence, c.lead, c.tail);
        EXPECT_EQ(from, c.from) << c.name;
        EXPECT_EQ(to, c.to) << c.name;
        // These two hold for any input, whatever the table says: a reversed window would make the
        // unsigned length to - from wrap around.
        EXPECT_LE(from, to) << c.name;
        EXPECT_LE(to, c.samples) << c.name;
    }
}

// The best hypothesis must reach 0.6, so 0.55 is doubtful even alone. A rival counts only if it is
// close and means something else: 0.75 against 0.8 does, 0.6 does not, and 0.78 with the same
// meaning is harmless.
TEST(RejectionAdvice, OnlyAnUnsureBestOrARivalOfAnotherMeaningIsDoubtful) {
    auto hypo = [](float confidence) {
        asrkit::Hypothesis h;
        h.confidence = confidence;
        return h;
    };
    const QMap<QString, QString> back{{"value", "back"}}, home{{"value", "home"}};
    struct Case {
        const char* name;
        QList<asrkit::Hypothesis> hypotheses;
        // Runs parallel to hypotheses: the meaning at an index belongs to the hypothesis at that
        // index.
        QList<QMap<QString, QString>> meanings;
        int advice;
    };
    const QList<Case> cases = {
        {"sure and alone", {hypo(0.8f)}, {back}, asrkit::AdviceAccept},
        {"unsure", {hypo(0.55f)}, {back}, asrkit::AdviceCompeting},
        {"close rival, same meaning", {hypo(0.8f), hypo(0.78f)}, {back, back}, asrkit::AdviceAccept},
        {"close rival, other meaning", {hypo(0.8f), hypo(0.75f)}, {back, home}, asrkit::AdviceCompeting},
        {"distant rival, other meaning", {hypo(0.8f), hypo(0.6f)}, {back, home}, asrkit::AdviceAccept},
        {"third hypothesis is the close other meaning", {hypo(0.8f), hypo(0.79f), hypo(0.75f)}, {back, back, home},
         asrkit::AdviceCompeting},
        {"nothing", {}, {}, asrkit::AdviceCompeting},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PocketSphinxKit::rejectionAdviceFor(c.hypotheses, c.meanings, 0.6), c.advice) << c.name;
}
