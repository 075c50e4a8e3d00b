// The assistant as a user's machine runs it, through a real sound server
// (the rig of LiveRig.h): each sentence reaches the speaker and each command
// said into the microphone is answered. The suites of this folder are the
// only tests that use a sound device.
#include <QTimer>
#include <csignal>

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

// A faint click a moment after a command (a keyboard, a cup put down)
// holds the utterance open; the command is still answered, where it was
// taken for "heard, but not a command", the quiet before the click counted
// as speech left to fillers.
TEST_F(LiveAudio, ACommandFollowedByAFaintClickIsAnswered) {
    ASSERT_TRUE(welcomed());
    std::vector<int16_t> click(kRate * 3 / 10, 0);  // 0.3 s of quiet, then 50 ms of noise at -40 dBFS
    uint32_t seed = 7;
    for (int i = 0; i < kRate / 20; ++i) {
        seed = seed * 1664525u + 1013904223u;
        click.push_back(int16_t(int(seed >> 16) % 661 - 330));
    }
    for (const QString& words : {QStringLiteral("what time is it"), QStringLiteral("what is the date")}) {
        SCOPED_TRACE(qPrintable(words));
        const qsizetype before = app.exchanges().size();
        ASSERT_TRUE(say(words, 1.0, click));
        EXPECT_TRUE(test::waitFor([&] { return !app.answerTo(words, before).isEmpty(); }, kAnswerMs)) << "not heard";
        EXPECT_NE(app.answerTo(words, before), QStringLiteral("-")) << "heard, and not answered";
        ASSERT_TRUE(waitQuiet());
    }
}

namespace {

const QString kNoAudio = QStringLiteral("the speaker is not taking audio");
const QString kAudioAgain = QStringLiteral("the speaker takes audio again");

// A machine busy with other work: the program runs only half of the time,
// in turns of a third of a second, so its speaker is fed late and with gaps.
class BusyMachine {
public:
    explicit BusyMachine(qint64 pid) : pid_(pid) {
        timer_.setInterval(300);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            stopped_ = !stopped_;
            ::kill(pid_t(pid_), stopped_ ? SIGSTOP : SIGCONT);
        });
        if (pid_ > 0) timer_.start();
    }
    ~BusyMachine() {
        timer_.stop();
        if (pid_ > 0) ::kill(pid_t(pid_), SIGCONT);
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    qint64 pid_;
    QTimer timer_;
    bool stopped_ = false;
};

}  // namespace

// The console says the speaker takes no audio only when it does not: a
// speaker fed late on a busy machine still plays the whole reading, and the
// console keeps quiet about it.
TEST_F(LiveAudio, ASpeakerFedLateOnABusyMachineIsNotSaidToTakeNoAudio) {
    ASSERT_TRUE(welcomed());
    ASSERT_GT(app.pid(), 0);
    const QString words = QStringLiteral("introduce yourself");
    // The reading as the speaker plays it with the machine to itself.
    qsizetype before = app.exchanges().size();
    ASSERT_TRUE(say(words));
    size_t asked = monitor.now();
    ASSERT_TRUE(test::waitFor([&] { return !app.answerTo(words, before).isEmpty(); }, kAnswerMs)) << "not heard";
    ASSERT_TRUE(waitQuiet());
    const double alone = monitor.voicedSince(asked);
    ASSERT_GE(alone, 3.0) << "the reading was not played";
    const QString firstAnswer = app.answerTo(words, before);

    // The same reading, the machine busy from its first words to its end.
    before = app.exchanges().size();
    ASSERT_TRUE(say(words));
    asked = monitor.now();
    ASSERT_TRUE(test::waitFor([&] { return monitor.voicedSince(asked) >= 0.3; }, kAnswerMs)) << "the reading did not start";
    {
        BusyMachine busy(app.pid());
        EXPECT_TRUE(test::waitFor([&] { return !app.answerTo(words, before).isEmpty(); }, kQuietMs));
    }
    ASSERT_TRUE(waitQuiet());
    EXPECT_EQ(app.linesWith(kNoAudio), 0) << "the speaker played the reading, yet the console says it takes no audio";
    // The answer's wording is picked among several, and how long a reading
    // lasts is not in step with its length: the two are compared only when
    // the same words were read both times.
    const QString secondAnswer = app.answerTo(words, before);
    ASSERT_FALSE(firstAnswer.isEmpty());
    if (secondAnswer == firstAnswer) {
        EXPECT_GE(monitor.voicedSince(asked), alone * 0.9) << "part of the reading was dropped";
    }
}

// A speaker that takes nothing (suspended by the sound server) is said once
// however many sentences go by, and its return is said when it plays again.
TEST_F(LiveAudio, ASpeakerThatTakesNoAudioIsSaidOnceAndSoIsItsReturn) {
    ASSERT_TRUE(welcomed());
    EXPECT_EQ(app.linesWith(kNoAudio), 0);
    ASSERT_TRUE(pulse.suspendSpeaker(true)) << qPrintable(pulse.error());
    for (const QString& words : {QStringLiteral("what time is it"), QStringLiteral("what is the date")}) {
        SCOPED_TRACE(qPrintable(words));
        const qsizetype before = app.exchanges().size();
        ASSERT_TRUE(say(words));
        EXPECT_TRUE(test::waitFor([&] { return !app.answerTo(words, before).isEmpty(); }, kAnswerMs)) << "not heard";
        EXPECT_NE(app.answerTo(words, before), QStringLiteral("-")) << "not answered";
    }
    EXPECT_TRUE(test::waitFor([&] { return app.saidLine(kNoAudio); }, kAnswerMs)) << "the console did not say it";
    EXPECT_EQ(app.linesWith(kNoAudio), 1) << "said again for every sentence";
    EXPECT_EQ(app.linesWith(kAudioAgain), 0);

    ASSERT_TRUE(pulse.suspendSpeaker(false)) << qPrintable(pulse.error());
    const QString words = QStringLiteral("what time is it");
    const qsizetype before = app.exchanges().size();
    ASSERT_TRUE(say(words));
    const size_t said = monitor.now();
    EXPECT_TRUE(test::waitFor([&] { return !app.answerTo(words, before).isEmpty(); }, kAnswerMs)) << "not heard";
    EXPECT_TRUE(test::waitFor([&] { return monitor.voicedSince(said) >= 0.5; }, kAnswerMs)) << "the answer was not played";
    EXPECT_TRUE(test::waitFor([&] { return app.saidLine(kAudioAgain); }, kAnswerMs)) << "its return was not said";
    EXPECT_EQ(app.linesWith(kNoAudio), 1);
}
