// The assistant as a user's machine runs it, through a real sound server
// (the rig of LiveRig.h): each sentence reaches the speaker and each command
// said into the microphone is answered. The suites of this folder are the
// only tests that use a sound device.
#include "LiveRig.h"

using namespace tavrel;
using namespace tavrel::live;

class LiveAudio : public LiveWorld {};

TEST_F(LiveAudio, EverySentenceReachesTheSpeakerAndEachCommandIsAnswered) {
    ASSERT_TRUE(welcomed());
    // Three commands one after the other, each answered on the console and
    // on the speaker before the next.
    for (const QString& words : {QStringLiteral("what time is it"), QStringLiteral("what is the date"),
                                QStringLiteral("introduce yourself")}) {
        SCOPED_TRACE(qPrintable(words));
        const qsizetype before = app.exchanges().size();
        ASSERT_TRUE(say(words));
        const size_t said = monitor.now();
        EXPECT_TRUE(test::waitFor([&] { return !app.answerTo(words, before).isEmpty(); }, kAnswerMs))
            << "not heard";
        EXPECT_NE(app.answerTo(words, before), QStringLiteral("-")) << "not answered";
        EXPECT_TRUE(test::waitFor([&] { return monitor.voicedSince(said) >= 0.5; }, kAnswerMs))
            << "the answer was not played";
        ASSERT_TRUE(waitQuiet());
    }
    // A long reading (the list of further commands, eleven sentences) is
    // played sentence after sentence, with no sentence lost.
    const qsizetype before = app.exchanges().size();
    ASSERT_TRUE(say(QStringLiteral("more options")));
    const size_t asked = monitor.now();
    ASSERT_TRUE(test::waitFor([&] { return !app.answerTo(QStringLiteral("more options"), before).isEmpty(); }, kQuietMs));
    const QString reading = app.answerTo(QStringLiteral("more options"), before);
    EXPECT_GE(reading.count(QStringLiteral("\" \"")), 9) << qPrintable(reading);
    EXPECT_GE(monitor.voicedSince(asked), 15.0) << "the reading was not played whole";
}

// Talking over the assistant: a few seconds into a long reading the user
// calls it by name. "more options" reads while the assistant listens only
// for its name, so the name is what is said over it; it is heard, and the
// assistant stops reading to answer.
TEST_F(LiveAudio, NameSpokenOverALongReadingIsHeardAndAnswered) {
    ASSERT_TRUE(welcomed());
    const qsizetype before = app.exchanges().size();
    ASSERT_TRUE(say(QStringLiteral("more options")));
    const size_t asked = monitor.now();
    // A few seconds into it, as the talk-over tests do on buffers.
    ASSERT_TRUE(test::waitFor([&] { return monitor.voicedSince(asked) >= 3.0; }, kAnswerMs)) << "no long reading played";
    ASSERT_TRUE(say(QStringLiteral("hey tavrel")));
    EXPECT_TRUE(test::waitFor([&] { return !app.answerTo(QStringLiteral("hey tavrel"), before).isEmpty(); }, kAnswerMs))
        << "the name said over the reading was not heard";
    EXPECT_NE(app.answerTo(QStringLiteral("hey tavrel"), before), QStringLiteral("-")) << "not answered";
    // The reading stopped for the answer: its line ends before its last sentences.
    const QString reading = app.answerTo(QStringLiteral("more options"), before);
    EXPECT_LT(reading.count(QStringLiteral("\" \"")), 9) << qPrintable(reading);
}
