/*
 * Drives a SpeechEngine against a fake talking agent and checks which texts it hands over, what it
 * tells its delegate and listener, and in what order. The agent's shared record, tts, keeps those
 * texts and a speaking state that the tests move by hand, so speech ends only when a test says so.
 * Tests fill the queue, step through it with helpers such as speakToEnd, then compare the log,
 * tts.reads and what is left queued. One log serves both delegate and listener, which makes their
 * relative order part of what is checked.
 */
#include "VoiceFakes.h"
#include "brain/voice/SpeechEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Writes one line per callback into a log it only borrows, so the log has to outlive the delegate.
class RecordingSpeechDelegate : public SpeechEngineDelegate {
public:
    explicit RecordingSpeechDelegate(QStringList* log) : log(log) {}
    void finishReadingQueue() override { log->append("delegate finishReadingQueue"); }
    void readPartFinished() override { log->append("delegate readPartFinished"); }
    void speechStopped() override { log->append("delegate speechStopped"); }
    void speechPaused() override { log->append("delegate speechPaused"); }
    void speechStarted() override { log->append("delegate speechStarted"); }
    void ttsEngineError(const QString& e) override { log->append("delegate error " + e); }
    QStringList* log;
};

// The listener writes into the same log as the delegate, so the order of
// both kinds of event is visible.
class SharedLogListener : public TalkingObjectProtocol {
public:
    explicit SharedLogListener(QStringList* log) : log(log) {}
    bool didStartReadingFromBeginning() override {
        log->append("listener beginning");
        return true;
    }
    bool didStartReadingItemAtIndex(int i) override {
        log->append(QStringLiteral("listener item start %1").arg(i));
        return true;
    }
    bool didFinishReadingItemAtIndex(int i) override {
        log->append(QStringLiteral("listener item finish %1").arg(i));
        return true;
    }
    bool didStartReadingSentence(const QString& s, int o) override {
        // Sentence texts end in a space after their pause mark, and trimming keeps that space out
        // of the log: "One \pause=250 " at offset 0 becomes "One \pause=250 @0".
        log->append(QStringLiteral("listener sentence start %1 @%2").arg(s.trimmed()).arg(o));
        return true;
    }
    bool didFinishReadingSentence(const QString& s, int o) override {
        log->append(QStringLiteral("listener sentence finish %1 @%2").arg(s.trimmed()).arg(o));
        return true;
    }
    QStringList* log;
};

class SpeechEngineTest : public ::testing::Test {
protected:
    // The order of these members matters. The log comes first because delegate and listener keep
    // pointers to it, and the engine comes last because it is built from the delegate and tts;
    // destruction then runs the other way round, engine first.
    QStringList log;
    RecordingSpeechDelegate delegate{&log};
    SharedLogListener listener{&log};
    FakeTalkingAgent::Shared tts;
    SpeechEngine engine{&delegate, std::make_unique<FakeTalkingAgent>(&tts)};

    void SetUp() override {
        engine.setSpeechListener(&listener);
        // Drops whatever was logged while the engine was built and the listener installed, so each
        // test sees only its own events.
        log.clear();
    }
};

}  // namespace

TEST_F(SpeechEngineTest, SetUpChoosesVoicePitchAndSpeed) {
    EXPECT_EQ(tts.pitch, 40);
    EXPECT_EQ(tts.speed, 40);
    // The engine registers itself with the agent. Tests that report states through tts.listener
    // depend on this.
    EXPECT_EQ(tts.listener, &engine);
}

TEST_F(SpeechEngineTest, ReadingAnEmptyListStopsAtOnce) {
    engine.read({});
    EXPECT_EQ(log,
              (QStringList{"delegate speechStopped", "delegate speechStopped"}));  // the stop, then the empty start
    EXPECT_TRUE(tts.reads.isEmpty());
}

// Each text of the list is queued as a marker ". " followed by its sentences. The last sentence of
// a text gets the long pause, 1500, and the ones before it get 250.
TEST_F(SpeechEngineTest, MarkerAndTwoSentencesReportInOrder) {
    engine.read(buildSpokenSentences({"One. Two"}));
    speakToEnd(tts);  // the marker
    speakToEnd(tts);  // sentence 1
    speakToEnd(tts);  // sentence 2
    EXPECT_EQ(tts.reads, (QStringList{". ", "One \\pause=250 ", "Two \\pause=1500 "}));
    // The marker reports the item's start and no sentence events. A sentence's finish is logged
    // after readPartFinished, and at the end of the queue finishReadingQueue and the item's finish
    // come before it. The offset is the place in the item's text: "Two" starts at character 4 of
    // "One. Two".
    EXPECT_EQ(log, (QStringList{
                       "delegate speechStopped",  // read: stops what was playing first
                       "delegate speechStarted",
                       "listener item start 0",
                       "delegate readPartFinished",
                       "delegate speechStarted",
                       "listener sentence start One \\pause=250 @0",
                       "delegate readPartFinished",
                       "listener sentence finish One \\pause=250 @0",
                       "delegate speechStarted",
                       "listener sentence start Two \\pause=1500 @4",
                       "delegate readPartFinished",
                       "delegate finishReadingQueue",
                       "listener item finish 0",
                       "listener sentence finish Two \\pause=1500 @4",
                       "delegate speechStopped",
                   }));
    // The marker counts as a spoken sentence too: one marker and two sentences make 3.
    EXPECT_EQ(engine.numberOfSpokedSentences(), 3);
    EXPECT_FALSE(engine.isReading());
}

TEST_F(SpeechEngineTest, EachSentenceIsReadOnceWhenItsStartIsHeardOfAfterItEnded) {
    // The synthesiser reports on its own thread and the news reaches the
    // engine later: a short sentence (a marker, a busy machine) is already
    // over when its start is heard of. The start then ends nothing: every
    // sentence is read once, in order, one at a time, to the end.
    engine.read(buildSpokenSentences({"One. Two", "Three"}));
    // The first marker has already left the queue by now, hence the + 1: 4 entries are still
    // queued and 5 are read in all.
    const int sentences = int(engine.spokenSentencesQueue().size()) + 1;
    auto tell = [&](int prompt, int state) {
        // Talks to the engine directly, without the helpers, so that the start can be reported
        // while the agent's state already says it is over.
        tts.listener->readerStateChangedTo({{"READER_STATE_DETAIL_PROMPTID", prompt}, {"READER_STATE_DETAIL_NEW_STATE", state}});
    };
    for (int prompt = 1; prompt <= sentences; ++prompt) {
        SCOPED_TRACE(prompt);
        // Prompts are numbered from 1 in the order of reading, so before prompt n is reported
        // exactly n texts may have been handed over.
        ASSERT_EQ(tts.reads.size(), prompt) << "one sentence at a time";
        tts.state = 0;  // already over
        tell(prompt, 1);
        EXPECT_EQ(tts.reads.size(), prompt) << "the start of a sentence ends nothing";
        tell(prompt, 0);
    }
    EXPECT_EQ(tts.reads, (QStringList{". ", "One \\pause=250 ", "Two \\pause=1500 ", ". ", "Three \\pause=1500 "}));
    EXPECT_EQ(log.count("delegate finishReadingQueue"), 1);
    EXPECT_EQ(engine.numberOfSpokedSentences(), sentences);
    EXPECT_FALSE(engine.isReading());
}

TEST_F(SpeechEngineTest, ImmediateTextWithoutContinueLeavesTheQueuePaused) {
    engine.read(buildSpokenSentences({"One. Two"}));
    speakToEnd(tts);
    log.clear();
    engine.readImmediately(QStringLiteral("what"), false);
    EXPECT_TRUE(engine.pauseRead());
    EXPECT_EQ(tts.reads.last(), "what");
    speakToEnd(tts);
    // The cut sentence logs only the pause. The immediate text brings no speechStarted, and its
    // end brings no finishReadingQueue, because the queue still holds sentences.
    EXPECT_EQ(log, (QStringList{"delegate speechPaused", "delegate readPartFinished"}));
    EXPECT_EQ(tts.reads.size(), 3);  // marker, the first sentence (cut off), "what"; nothing after it
}

TEST_F(SpeechEngineTest, ImmediateTextWithContinueGoesOnWithTheQueue) {
    // Filling the queue this way starts nothing, so the first text read is the immediate one.
    engine.setSpokenSentencesQueue(buildSpokenSentences({"One"}));
    engine.readImmediately(QString(), true);
    EXPECT_EQ(tts.reads, QStringList{"."});  // an empty text still gets an end of speech
    speakToEnd(tts);
    EXPECT_EQ(tts.reads.last(), ". ");
}

TEST_F(SpeechEngineTest, NothingIsReadWhileSpeechIsOff) {
    engine.setDoNotSpeak(true);
    engine.read(buildSpokenSentences({"One"}));
    engine.readImmediately("hello", true);
    EXPECT_TRUE(tts.reads.isEmpty());
}

TEST_F(SpeechEngineTest, PauseAndContinue) {
    engine.read(buildSpokenSentences({"One. Two"}));
    speakToEnd(tts);        // marker
    speechStarts(tts);      // "One" is being read
    engine.pauseReading();  // the half-read sentence goes back to the front
    EXPECT_TRUE(engine.pauseRead());
    // "Two" was the only sentence left; with "One" put back before it there are 2.
    EXPECT_EQ(engine.spokenSentencesQueue().size(), 2);
    EXPECT_EQ(engine.spokenSentencesQueue().first()->statement, "One \\pause=250 ");
    // The stop's end of speech does not start anything.
    tts.state = 0;
    // The agent reports the end of the stopped prompt after the pause. Taking it for a normal end
    // would hand over "One" again while paused, and reads would grow beyond the marker and the
    // first "One".
    engine.readerStateChangedTo({{"READER_STATE_DETAIL_PROMPTID", tts.prompt}, {"READER_STATE_DETAIL_NEW_STATE", 2}});
    EXPECT_EQ(tts.reads.size(), 2);
    engine.continueReading();
    EXPECT_FALSE(engine.pauseRead());
    EXPECT_EQ(tts.reads.last(), "One \\pause=250 ");
}

TEST_F(SpeechEngineTest, ContinueWhileAPromptIsStillSpeakingDoesNothing) {
    engine.setSpokenSentencesQueue(buildSpokenSentences({"One"}));
    engine.setPauseRead(true);
    // The agent is made to speak although the engine has read nothing, so only the agent's state
    // can hold back the continue.
    speechStarts(tts);
    engine.continueReading();
    EXPECT_TRUE(engine.pauseRead());
    EXPECT_TRUE(tts.reads.isEmpty());
}

TEST_F(SpeechEngineTest, AdHocSentencePutsAHalfReadSentenceBack) {
    engine.read(buildSpokenSentences({"One. Two"}));
    speakToEnd(tts);
    speechStarts(tts);  // "One" half read
    EXPECT_EQ(engine.numberOfSpokedSentences(), 2);
    // Setting an ad-hoc sentence as the last one has a side effect: the sentence cut off by it
    // returns to the front of the queue and no longer counts as spoken, so the count goes from 2
    // (marker and "One") to 1.
    engine.setLastSentenceSpoken(makeSentence("what", 0, SpokenSentence::AdHocSentence));
    EXPECT_EQ(engine.numberOfSpokedSentences(), 1);
    EXPECT_EQ(engine.spokenSentencesQueue().first()->statement, "One \\pause=250 ");
    EXPECT_EQ(engine.getLastSentence(), "what");
}

// A speaking agent is enough for isReading, and so is a queue with something in it. With the agent
// idle, a pause outweighs the waiting queue.
TEST_F(SpeechEngineTest, IsReadingFollowsQueueLastSentenceAndTheSynthesiser) {
    EXPECT_FALSE(engine.isReading());
    tts.state = 1;
    EXPECT_TRUE(engine.isReading());
    tts.state = 0;
    engine.setSpokenSentencesQueue(buildSpokenSentences({"x"}));
    EXPECT_TRUE(engine.isReading());
    engine.setPauseRead(true);
    EXPECT_FALSE(engine.isReading());
}

TEST_F(SpeechEngineTest, ConfigurationErrorsAreLogged) {
    LogCapture capture;
    engine.didFinishConfiguration(true, SpeechEngine::kNoError);
    engine.didFinishConfiguration(false, "no voice");
    // Comparing the whole capture also shows that the successful configuration wrote no line.
    EXPECT_EQ(capture.lines(), QStringList{"tts Error: Talking agent error happened: no voice"});
}
