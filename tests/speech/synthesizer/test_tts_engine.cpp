#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/MainThread.h"
#include "speech/synthesizer/FakeSynthesizerKit.h"
#include "speech/synthesizer/TTSEngine.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return ::tavrel::test::waitFor(done, ms);
}

struct Delegate : TTSEngineDelegate {
    QList<QPair<bool, QString>> configurations;
    QList<QVariantMap> states;
    QList<bool> onMainThread;
    void didFinishConfiguration(bool ok, const QString& text) override { configurations.append({ok, text}); }
    void readerStateChangedTo(const QVariantMap& d) override {
        states.append(d);
        onMainThread.append(isMainThread());
    }
    int lastState() const { return states.isEmpty() ? -1 : states.last().value(READER_STATE_DETAIL_NEW_STATE).toInt(); }
    // The last state told for one prompt (-1 before any).
    int stateOf(quint64 promptId) const {
        for (auto it = states.crbegin(); it != states.crend(); ++it)
            if (it->value(READER_STATE_DETAIL_PROMPTID).toULongLong() == promptId)
                return it->value(READER_STATE_DETAIL_NEW_STATE).toInt();
        return -1;
    }
};

struct Fixture : ::testing::Test {
    std::shared_ptr<FakeSynthesizerKit> kit = std::make_shared<FakeSynthesizerKit>();
    Delegate delegate;
    std::unique_ptr<TTSEngine> engine;
    void SetUp() override {
        engine = TTSEngine::init(&delegate, kit);
        ASSERT_TRUE(engine);
        engine->setQueueTimerEnabled(false);  // the tests tick by hand
    }
    void TearDown() override {
        kit->waitForEvents();
        QCoreApplication::processEvents();
    }
    void deliver(int type, quint64 id) {
        kit->sendEvent(type, id);
        kit->waitForEvents();
    }
    // How a prompt ended, once the delegate has heard (-1 when it does not).
    int endOf(quint64 id) {
        auto ended = [&] { return delegate.stateOf(id) == ReaderStateIdle || delegate.stateOf(id) == ReaderStateStopped; };
        return waitFor(ended) ? delegate.stateOf(id) : -1;
    }
};
}  // namespace

TEST_F(Fixture, SetUpOpensSessionReaderUtf8CallbackAndAudioInOrder) {
    EXPECT_EQ(kit->calls().mid(0, 5),
              QStringList({"newSession", "newReader", "setParam:TextCoding=utf8", "setCallback", "setAudio:22050"}));
    EXPECT_EQ(engine->engineState(), ReaderStateIdle);
    EXPECT_TRUE(engine->readerReady());
}

TEST(TTSEngineSetUp, FailureDeletesSessionTellsDelegateAndGivesNothing) {
    for (const char* step : {"newSession", "newReader", "setParam", "setCallback", "setAudio"}) {
        auto kit = std::make_shared<FakeSynthesizerKit>();
        kit->failOn(step, 6);
        Delegate d;
        EXPECT_EQ(TTSEngine::init(&d, kit), nullptr) << step;
        ASSERT_EQ(d.configurations.size(), 1) << step;
        EXPECT_FALSE(d.configurations[0].first);
        EXPECT_EQ(d.configurations[0].second, "fake error 6");
        EXPECT_EQ(kit->calls().last(), "deleteSession") << step;
    }
}

TEST_F(Fixture, ReadAppendsTrailingPeriodAndIgnoresEmptyText) {
    engine->read(QString());
    engine->read(QStringLiteral(""));
    engine->processQueue();
    EXPECT_EQ(engine->queuedCommands(), 0);
    EXPECT_TRUE(kit->reads().isEmpty());
    quint64 holder = 0;
    engine->read(QStringLiteral("hello there"), &holder);
    EXPECT_EQ(kit->reads(), QStringList({"hello there ."}));
    EXPECT_EQ(holder, kit->lastPromptId());
}

TEST_F(Fixture, ReadFindingQueueEmptyAndReaderReadyGoesAtOnceAsThatTicksCommand) {
    engine->read("now");
    EXPECT_EQ(kit->reads(), QStringList({"now ."}));  // no tick needed
    EXPECT_EQ(engine->queuedCommands(), 0);
    deliver(ttskit::TTSEVT_AUDIOSTART, kit->lastPromptId());
    // Ready again, but a command already went since the last tick: one a tick.
    engine->read("soon");
    EXPECT_EQ(kit->reads().size(), 1);
    EXPECT_EQ(engine->queuedCommands(), 1);
    engine->processQueue();  // the tick whose command "now" was
    EXPECT_EQ(kit->reads().size(), 1);
    engine->processQueue();
    EXPECT_EQ(kit->reads(), QStringList({"now .", "soon ."}));
    // Not ready (no event since "soon"): a read waits for the tick as before.
    engine->processQueue();
    engine->read("later");
    EXPECT_EQ(kit->reads().size(), 2);
    deliver(ttskit::TTSEVT_ENDOFSPEECH, kit->lastPromptId());
    engine->processQueue();
    EXPECT_EQ(kit->reads().last(), "later .");
    // Behind a queued command a read waits its turn even when the reader is ready.
    deliver(ttskit::TTSEVT_ENDOFSPEECH, kit->lastPromptId());
    engine->processQueue();
    engine->read("first");
    engine->read("second");
    EXPECT_EQ(kit->reads().last(), "first .");
    deliver(ttskit::TTSEVT_AUDIOSTART, kit->lastPromptId());
    engine->read("third");
    EXPECT_EQ(engine->queuedCommands(), 2);
    engine->processQueue();
    engine->processQueue();
    EXPECT_EQ(kit->reads().last(), "second .");
}

TEST_F(Fixture, SecondReadWaitsForFirstEventOrSixTicks) {
    engine->read("one");
    engine->read("two");
    EXPECT_EQ(kit->reads().size(), 1);
    engine->processQueue();  // not ready: no event yet
    EXPECT_EQ(kit->reads().size(), 1);
    deliver(ttskit::TTSEVT_AUDIOSTART, kit->lastPromptId());
    engine->processQueue();
    EXPECT_EQ(kit->reads(), QStringList({"one .", "two ."}));

    // A reader that never answers is taken as ready on the sixth tick (1.2 s).
    engine->read("three");
    for (int tick = 1; tick <= 5; ++tick) {
        engine->processQueue();
        EXPECT_EQ(kit->reads().size(), 2) << tick;
    }
    engine->processQueue();  // sixth: period passes 1000 ms, reader ready
    EXPECT_EQ(kit->reads().size(), 2);
    engine->processQueue();
    EXPECT_EQ(kit->reads().size(), 3);
}

TEST_F(Fixture, EventsBecomeStatesOnMainThreadWithPromptId) {
    engine->read("text");
    engine->processQueue();
    const quint64 id = kit->lastPromptId();
    struct Case {
        int event;
        int state;
    } cases[] = {{ttskit::TTSEVT_AUDIOSTART, ReaderStateSpeaking},
                 {ttskit::TTSEVT_PAUSE, ReaderStatePaused},
                 {ttskit::TTSEVT_RESUME, ReaderStateResumed},
                 {ttskit::TTSEVT_ENDOFSPEECH, ReaderStateIdle}};
    for (const auto& c : cases) {
        const int before = delegate.states.size();
        deliver(c.event, id);
        EXPECT_EQ(engine->engineState(), c.state);
        ASSERT_TRUE(waitFor([&] { return delegate.states.size() == before + 1; }));
        EXPECT_EQ(delegate.lastState(), c.state);
        EXPECT_EQ(delegate.states.last().value(READER_STATE_DETAIL_PROMPTID).toULongLong(), id);
    }
    EXPECT_FALSE(delegate.onMainThread.contains(false));
    // Other events change nothing but still mark the reader ready.
    test::LogCapture logs;
    deliver(ttskit::TTSEVT_ERROR, id);
    deliver(ttskit::TTSEVT_SENTENCE, id);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.states.size(), 4);
    EXPECT_TRUE(logs.contains(QStringLiteral("PromptID no. %1 - Event TTSEVT_ERROR.").arg(id)));
}

TEST_F(Fixture, StopWhileIdleEmptiesQueueStopsOnceAndQueuesNothing) {
    engine->read("first");
    engine->read("waiting");
    EXPECT_EQ(engine->queuedCommands(), 1);
    engine->stop();
    EXPECT_EQ(engine->queuedCommands(), 0);
    EXPECT_EQ(kit->count("stop"), 1);
    // The volume is muted around the stop and put back.
    const QStringList calls = kit->calls();
    const int stopAt = int(calls.indexOf("stop"));
    EXPECT_EQ(calls[stopAt - 1], "setVolume:0");
    EXPECT_EQ(calls[stopAt + 1], "setVolume:80");
    EXPECT_EQ(kit->volume(), 80);
}

TEST_F(Fixture, StopWhileSpeakingQueuesSecondStopAndEndReportsStopped) {
    engine->read("long text");
    engine->processQueue();
    deliver(ttskit::TTSEVT_AUDIOSTART, kit->lastPromptId());
    engine->stop();
    EXPECT_EQ(kit->count("stop"), 1);
    EXPECT_EQ(engine->queuedCommands(), 1);
    engine->processQueue();  // the queued stop: the reader is still active
    EXPECT_EQ(kit->count("stop"), 2);
    deliver(ttskit::TTSEVT_ENDOFSPEECH, kit->lastPromptId());
    ASSERT_TRUE(waitFor([&] { return delegate.lastState() == ReaderStateStopped; }));
    EXPECT_EQ(engine->engineState(), ReaderStateStopped);
    // The next end of speech (a new read) is a plain end again.
    engine->read("next");
    engine->processQueue();
    deliver(ttskit::TTSEVT_ENDOFSPEECH, kit->lastPromptId());
    EXPECT_EQ(engine->engineState(), ReaderStateIdle);
}

// A stop belongs to the prompts the kit held when it came: each of them ends
// stopped, whatever order their ends come in and whatever is read before
// they come; a prompt read after the stop ends plainly.
TEST_F(Fixture, AStopEndsEveryPromptItFoundStoppedAndNoneReadAfterIt) {
    // Two prompts with the kit (the second waits behind the first, which
    // speaks): one stop ends both; the kit drops the waiting one first.
    quint64 speaking = 0, waiting = 0;
    engine->read("speaking", &speaking);
    deliver(ttskit::TTSEVT_AUDIOSTART, speaking);
    engine->processQueue();
    engine->read("waiting", &waiting);
    ASSERT_EQ(kit->reads(), QStringList({"speaking .", "waiting ."}));
    engine->stop();
    deliver(ttskit::TTSEVT_ENDOFSPEECH, waiting);
    deliver(ttskit::TTSEVT_ENDOFSPEECH, speaking);
    EXPECT_EQ(endOf(waiting), ReaderStateStopped);
    EXPECT_EQ(endOf(speaking), ReaderStateStopped) << "a stop covered only one of the prompts it ended";
    EXPECT_EQ(engine->engineState(), ReaderStateStopped);
    engine->processQueue();  // the queued second stop finds nothing speaking
    engine->processQueue();
    EXPECT_EQ(engine->queuedCommands(), 0);

    // A prompt stopped before it started, whose end comes only after the
    // next prompt has gone to the kit: the old one ends stopped, the new
    // one plainly.
    quint64 old = 0, next = 0;
    engine->processQueue();
    engine->read("old", &old);
    ASSERT_EQ(kit->reads().last(), "old .");
    engine->stop();  // nothing speaking yet: no second stop queued
    EXPECT_EQ(engine->queuedCommands(), 0);
    engine->processQueue();
    engine->read("next", &next);
    ASSERT_EQ(kit->reads().last(), "next .");
    deliver(ttskit::TTSEVT_ENDOFSPEECH, old);
    deliver(ttskit::TTSEVT_AUDIOSTART, next);
    deliver(ttskit::TTSEVT_ENDOFSPEECH, next);
    EXPECT_EQ(endOf(next), ReaderStateIdle);
    EXPECT_EQ(endOf(old), ReaderStateStopped) << "reading the next prompt took the old one's stop away";
    EXPECT_EQ(engine->engineState(), ReaderStateIdle);

    // A stop with nothing open leaves nothing behind for the next prompt.
    engine->stop();
    engine->processQueue();
    quint64 after = 0;
    engine->read("after", &after);
    ASSERT_EQ(kit->reads().last(), "after .");
    deliver(ttskit::TTSEVT_ENDOFSPEECH, after);
    EXPECT_EQ(endOf(after), ReaderStateIdle);
    EXPECT_EQ(engine->openPrompts(), 0);
}

// A prompt that ends by itself just as the next is asked for: its end is
// on its way to the main thread when the program stops the reader and reads
// something else (an answer read over the reading). Told there as a plain
// end, it would be taken for the end of the new prompt, which the kit has
// not even started: it ends stopped. The new prompt's own end is plain.
TEST_F(Fixture, AnEndStillOnItsWayWhenTheNextPromptIsAskedForIsNoPlainEnd) {
    quint64 reading = 0, answer = 0;
    engine->read("reading", &reading);
    deliver(ttskit::TTSEVT_AUDIOSTART, reading);
    ASSERT_TRUE(waitFor([&] { return delegate.stateOf(reading) == ReaderStateSpeaking; }));
    deliver(ttskit::TTSEVT_ENDOFSPEECH, reading);  // handled by the kit's thread, not yet told
    engine->stop();
    engine->processQueue();
    engine->read("answer", &answer);
    engine->processQueue();
    ASSERT_EQ(kit->reads().last(), "answer .");
    EXPECT_EQ(endOf(reading), ReaderStateStopped) << "the reading's end would end the answer";
    deliver(ttskit::TTSEVT_AUDIOSTART, answer);
    deliver(ttskit::TTSEVT_ENDOFSPEECH, answer);
    EXPECT_EQ(endOf(answer), ReaderStateIdle);

    // An end told before anything else is asked for stays a plain end.
    quint64 alone = 0;
    engine->processQueue();
    engine->read("alone", &alone);
    engine->processQueue();
    ASSERT_EQ(kit->reads().last(), "alone .");
    deliver(ttskit::TTSEVT_AUDIOSTART, alone);
    deliver(ttskit::TTSEVT_ENDOFSPEECH, alone);
    EXPECT_EQ(endOf(alone), ReaderStateIdle);
}

// The scripted kit's own events may end a prompt before read() has returned
// its id: the prompt ends plainly and is not left open for a later stop.
TEST_F(Fixture, APromptThatEndsBeforeItsIdIsKnownIsNotLeftOpen) {
    kit->setAutoEvents(true);
    for (const char* text : {"quick", "then"}) {
        quint64 id = 0;
        engine->read(text, &id);
        kit->waitForEvents();
        ASSERT_EQ(kit->reads().last(), QString::fromLatin1(text) + " .");
        EXPECT_EQ(endOf(id), ReaderStateIdle) << text;
        EXPECT_EQ(engine->openPrompts(), 0) << text;
        engine->stop();
        engine->processQueue();
    }
}

TEST_F(Fixture, ReadWhilePausedStopsFirst) {
    engine->read("a");
    engine->processQueue();
    deliver(ttskit::TTSEVT_PAUSE, kit->lastPromptId());
    engine->read("b");
    engine->processQueue();
    const QStringList calls = kit->calls();
    EXPECT_EQ(calls.mid(calls.size() - 2), QStringList({"stop", "read:b ."}));
}

TEST_F(Fixture, SettersAndGettersReportKitMessage) {
    delegate.configurations.clear();
    EXPECT_TRUE(engine->setSpeed(55));
    EXPECT_EQ(engine->getSpeed(), 55);
    EXPECT_TRUE(engine->setPitch(40));
    kit->failOn("setVolume", 3);
    EXPECT_FALSE(engine->setVolume(10));
    kit->failOn("getVolume", 3);
    EXPECT_EQ(engine->getVolume(), -1);
    ASSERT_EQ(delegate.configurations.size(), 5);
    EXPECT_EQ(delegate.configurations[0].second, "Everything is ok: no error");
    EXPECT_EQ(delegate.configurations[3], qMakePair(false, QStringLiteral("fake error 3")));
}

TEST_F(Fixture, ConfigPersonaLoadsVoiceAndLanguageThenSpeedAndPitch) {
    EXPECT_TRUE(engine->configPersona(1, 1));
    QStringList calls = kit->calls();
    const int from = int(calls.indexOf("newVoice:Susan"));
    ASSERT_GE(from, 0);
    EXPECT_EQ(calls.mid(from), QStringList({"newVoice:Susan", "newLanguage:EnglishUs", "setVoice", "setLanguage",
                                            "setSpeed:40", "setPitch:50"}));
    EXPECT_TRUE(delegate.configurations.last().first);
    // Language 0 loads none.
    EXPECT_TRUE(engine->configPersona(4, 0));
    calls = kit->calls();
    EXPECT_EQ(calls.mid(calls.indexOf("newVoice:Allison")),
              QStringList({"newVoice:Allison", "setVoice", "setSpeed:40", "setPitch:50"}));
}

TEST(TTSEngineTables, VoicesAndLanguagesByNumber) {
    struct {
        int n;
        const char* voice;
    } voices[] = {{1, "Susan"}, {4, "Allison"}, {36, "Kate"}, {31, "Susan"}, {37, "Susan"}, {0, "Susan"}, {-5, "Susan"},
                  {30, "Charlotte"}, {32, "Krzysztof"}};
    for (const auto& v : voices) EXPECT_EQ(TTSEngine::AvailableVoices(v.n), v.voice) << v.n;
    struct {
        int n;
        const char* language;
    } languages[] = {{1, "EnglishUs"}, {0, "EnglishUs"}, {19, "EnglishUK"}, {20, "EnglishUs"}, {3, "French"}};
    for (const auto& l : languages) EXPECT_EQ(TTSEngine::AvailableLanguage(l.n), l.language) << l.n;
}

TEST(TTSEngineSession, WithoutSessionEveryOperationSaysSoAndChangesNothing) {
    struct Bare : TTSEngine {
        explicit Bare(TTSEngineDelegate* d) : TTSEngine(d, NoSetup{}) {}
    };
    Delegate d;
    Bare engine(&d);
    EXPECT_FALSE(engine.setVolume(10));
    EXPECT_FALSE(engine.setSpeed(10));
    EXPECT_EQ(engine.getVolume(), -1);
    EXPECT_FALSE(engine.configPersona(1, 1));
    engine.processQueue();
    ASSERT_EQ(d.configurations.size(), 5);
    for (const auto& c : d.configurations) EXPECT_EQ(c, qMakePair(false, QStringLiteral("the session doesn't exist")));
}

TEST(TTSEngineTimer, QueueTimerHandsReadsToKitOnItsOwn) {
    auto kit = std::make_shared<FakeSynthesizerKit>();
    kit->setAutoEvents(true);
    Delegate d;
    auto engine = TTSEngine::init(&d, kit);
    ASSERT_TRUE(engine);
    engine->read("first");
    engine->read("second");
    ASSERT_TRUE(waitFor([&] { return kit->reads().size() == 2; }, 30000));
    ASSERT_TRUE(waitFor([&] { return d.states.size() == 4; }));
    EXPECT_EQ(d.lastState(), ReaderStateIdle);
}
