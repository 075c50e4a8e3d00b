/*
 * Checks the log lines of the shared VoiceConsole, which pairs what was heard with what was
 * answered, one line per exchange. ConsoleLines gathers those lines while it lives and flushes the
 * console at both ends, so that an unfinished exchange does not reach the next test. The first two
 * tests call the console directly. The others let a SpeechEngine report its sentences, with
 * speakToEnd ending one spoken item at a time, while heard() is still called by hand.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "VoiceFakes.h"
#include "brain/voice/SpeechEngine.h"
#include "brain/voice/SpokenSentence.h"
#include "brain/voice/VoiceConsole.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Qt's message handler is a plain function with no object of its own, so the list it fills is
// reached through this pointer. Only one ConsoleLines may live at a time.
QStringList* captured = nullptr;

// Messages of other categories are dropped, not passed on, so they cannot upset the exact list
// comparisons.
void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (captured && QLatin1String(context.category) == QLatin1String("tavrel.voice")) captured->append(message);
}

// The console's lines while it lives, with the category on unless told.
class ConsoleLines {
public:
    explicit ConsoleLines(bool on = true) {
        QLoggingCategory::setFilterRules(on ? QStringLiteral("tavrel.voice.info=true") : QString());
        // Flushing before the handler is installed sends an exchange left from earlier to the old
        // handler and not into this list.
        VoiceConsole::shared().flush();
        captured = &lines;
        previous_ = qInstallMessageHandler(capture);
    }
    ~ConsoleLines() {
        // The flush comes first, while the handler and the list are still in place. The old
        // handler returns before the pointer is cleared, and the list itself is destroyed only
        // after this body ends.
        VoiceConsole::shared().flush();
        qInstallMessageHandler(previous_);
        captured = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList lines;

private:
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

TEST(VoiceConsole, OneLinePerExchangeWithWhatWasHeardAndAnswered) {
    VoiceConsole& console = VoiceConsole::shared();
    struct Step {
        char kind;  // h heard, a answered, g the reading goes on, d answer done, f flush
        const char* text;
        // Used by step h only; the other kinds carry 0. It is printed with two decimals, so 0.5
        // appears as 0.50.
        float confidence;
    };
    // An answer closes with d, and a heard command without an answer is written when another comes
    // or on a flush. During a reading, g adds to the exchange that began it, while a answers the
    // newest command. That is why "say louder" skips past "um", but "It is two." goes to the
    // question.
    const struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList lines;
    } cases[] = {
        {"command and its answer, tags dropped",
         {{'h', "what time is it", 0.87f}, {'a', "\\item=throat It is \\pause=250 ten past two .", 0}, {'d', "", 0}},
         {"heard: \"what time is it\" (0.87) | answered: \"It is ten past two\""}},
        {"an answer nobody asked for, in two sentences",
         {{'a', "Hi Dana!", 0}, {'a', "A night owl, just like me.", 0}, {'d', "", 0}},
         {"heard: - | answered: \"Hi Dana!\" \"A night owl, just like me.\""}},
        {"a command left unanswered is written when the next one comes",
         {{'h', "go home", 0.5f}, {'h', "help", 0.9f}, {'a', "Here is some help.", 0}, {'d', "", 0}},
         {"heard: \"go home\" (0.50) | answered: -", "heard: \"help\" (0.90) | answered: \"Here is some help.\""}},
        {"the same result handed on again once sure is one exchange",
         {{'h', "next", 0.5f}, {'h', "next", 0.99f}, {'a', "Next one.", 0}, {'d', "", 0}},
         {"heard: \"next\" (0.99) | answered: \"Next one.\""}},
        {"a guess heard during a reading that nothing answers is written alone, after the reading's line",
         {{'h', "more options", 0.99f}, {'a', "you can say:", 0}, {'g', "say help", 0}, {'h', "um", 0.97f},
          {'g', "say louder", 0}, {'g', "say softer", 0}, {'d', "", 0}, {'f', "", 0}},
         {"heard: \"more options\" (0.99) | answered: \"you can say:\" \"say help\" \"say louder\" \"say softer\"",
          "heard: \"um\" (0.97) | answered: -"}},
        {"a command heard during a reading and answered starts its own line",
         {{'h', "more options", 0.99f}, {'a', "you can say:", 0}, {'g', "say help", 0}, {'h', "what time is it", 0.9f},
          {'a', "It is two.", 0}, {'d', "", 0}},
         {"heard: \"more options\" (0.99) | answered: \"you can say:\" \"say help\"",
          "heard: \"what time is it\" (0.90) | answered: \"It is two.\""}},
        {"the end of speech with nothing said writes nothing; markers are no answer",
         {{'d', "", 0}, {'a', ". ", 0}, {'d', "", 0}},
         {}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, since the cases share one console and a pending exchange would
        // spill into the next list.
        ConsoleLines out;
        for (const Step& s : c.steps) {
            if (s.kind == 'h') console.heard(QString::fromUtf8(s.text), s.confidence);
            else if (s.kind == 'a') console.answered(QString::fromUtf8(s.text));
            else if (s.kind == 'g') console.answered(QString::fromUtf8(s.text), true);
            else if (s.kind == 'd') console.answerDone();
            else console.flush();
        }
        EXPECT_EQ(out.lines, c.lines) << c.name;
    }
}

// An unanswered command must not wait for the next one to be logged; a delay writes it with "-" as
// its answer.
TEST(VoiceConsole, UnansweredCommandIsWrittenAfterAWhileAndNothingIsWrittenWhenOff) {
    VoiceConsole& console = VoiceConsole::shared();
    {
        ConsoleLines out;
        console.setUnansweredAfter(50);
        console.heard(QStringLiteral("battery"), 0.8f);
        EXPECT_TRUE(waitFor([&] { return !out.lines.isEmpty(); }, 10000));
        EXPECT_EQ(out.lines, QStringList({"heard: \"battery\" (0.80) | answered: -"}));
        // The console outlives this test, so a delay left at 50 could cut short the pending
        // commands of later tests.
        console.setUnansweredAfter(5000);
    }
    // With the filter rules cleared the info lines are off, and even a complete exchange must
    // leave the list empty.
    ConsoleLines off(false);
    console.heard(QStringLiteral("battery"), 0.8f);
    console.answered(QStringLiteral("Full."));
    console.answerDone();
    EXPECT_TRUE(off.lines.isEmpty());
}

TEST(VoiceConsole, TheSpeakingEngineReportsEachSentenceAndTheEndOfItsQueue) {
    ConsoleLines out;
    // Declared before the engine, whose agent holds its address, so it is destroyed after the
    // engine.
    FakeTalkingAgent::Shared tts;
    SpeechEngine engine(nullptr, std::make_unique<FakeTalkingAgent>(&tts));
    engine.read(buildSpokenSentences({"One. Two"}));
    speakToEnd(tts);  // the marker
    speakToEnd(tts);
    EXPECT_TRUE(out.lines.isEmpty());  // the answer is not over yet
    speakToEnd(tts);
    // The reading is three items, the marker, "One" and "Two". Only the end of the third empties
    // the queue and closes the line, and the marker leaves no text in it.
    EXPECT_EQ(out.lines, QStringList({"heard: - | answered: \"One\" \"Two\""}));
}

// The engine reports later sentences as a continuation, so "Three" joins "more options" although
// "um" was heard after it.
TEST(VoiceConsole, AReadingKeepsItsLineWhenAGuessIsHeardInTheMiddle) {
    ConsoleLines out;
    FakeTalkingAgent::Shared tts;
    SpeechEngine engine(nullptr, std::make_unique<FakeTalkingAgent>(&tts));
    VoiceConsole::shared().heard(QStringLiteral("more options"), 0.99f);
    engine.read(buildSpokenSentences({"One. Two. Three"}));
    speakToEnd(tts);  // the marker
    speakToEnd(tts);
    VoiceConsole::shared().heard(QStringLiteral("um"), 0.3f);  // ignored by the listening engine
    speakToEnd(tts);
    EXPECT_TRUE(out.lines.isEmpty());
    speakToEnd(tts);
    // "um" is still pending at this point, without an answer, so it is not in the list yet.
    EXPECT_EQ(out.lines, QStringList({"heard: \"more options\" (0.99) | answered: \"One\" \"Two\" \"Three\""}));
}

// readImmediately puts no marker in front, so one speakToEnd is enough to finish the sentence and
// its exchange.
TEST(VoiceConsole, ASentenceSaidInBetweenEndsItsExchangeWhenSpoken) {
    ConsoleLines out;
    FakeTalkingAgent::Shared tts;
    SpeechEngine engine(nullptr, std::make_unique<FakeTalkingAgent>(&tts));
    VoiceConsole::shared().heard(QStringLiteral("what time is it"), 0.9f);
    engine.readImmediately(QStringLiteral("It is two."), false);
    EXPECT_TRUE(out.lines.isEmpty());
    speakToEnd(tts);
    EXPECT_EQ(out.lines, QStringList({"heard: \"what time is it\" (0.90) | answered: \"It is two.\""}));
}

// "more options" said while a list is read: the options are a new reading,
// begun with an item marker that shows nothing, and they answer it; the
// list's line ends where they begin.
TEST(VoiceConsole, ANewReadingStartedForACommandHeardDuringAnotherAnswersIt) {
    ConsoleLines out;
    FakeTalkingAgent::Shared tts;
    SpeechEngine engine(nullptr, std::make_unique<FakeTalkingAgent>(&tts));
    engine.read(buildSpokenSentences({"Harbour reopens. Published today"}));
    speakToEnd(tts);  // the marker
    speakToEnd(tts);  // the headline; the date is being read
    VoiceConsole::shared().heard(QStringLiteral("more options"), 0.99f);
    // Replaces the reading in the middle of its second sentence. "Published today" still counts as
    // answered, as a sentence is reported before it has ended.
    engine.read(buildSpokenSentences({"you can say: . say help"}));
    while (engine.isReading()) speakToEnd(tts);
    // Brings out anything still pending, so a stray third exchange would show up as an extra line.
    VoiceConsole::shared().flush();
    EXPECT_EQ(out.lines, QStringList({"heard: - | answered: \"Harbour reopens\" \"Published today\"",
                                      "heard: \"more options\" (0.99) | answered: \"you can say:\" \"say help\""}));
}
