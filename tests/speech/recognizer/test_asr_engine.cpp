/*
 * Drives an ASREngine against a fake recogniser kit and a microphone fed from a buffer, so each
 * test plays both the hardware and the kit. A test sets the fake up, calls the engine, sends
 * events or results in through the kit, then checks what the delegate recorded and which calls the
 * kit counted. Reports can arrive later than the call that caused them, so tests wait on a
 * condition before they check it. The fixture shares one kit, microphone and delegate with its
 * engine. Tests about construction itself build their own engine, because failures have to be
 * arranged before the constructor runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include "core/MainThread.h"
#include "speech/audio/BufferAudioSource.h"
#include "speech/recognizer/ASREngine.h"
#include "speech/recognizer/FakeRecognizerKit.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
// Gives up after 30 seconds unless told otherwise. Callers assert the result, so a timeout fails
// the test instead of hanging it. The full qualification keeps this wrapper from calling itself.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return ::tavrel::test::waitFor(done, ms);
}

// Records callbacks from both engine interfaces for the tests to read afterwards. A null
// recognition result is a legitimate outcome, counted in nilResults and kept out of results, so
// entries in results can be dereferenced.
struct Delegate : ASREngineDelegate, ASRAudioEventListener {
    QList<RecognitionResultPtr> results;
    int nilResults = 0;
    QList<RecognitionResultList> multi;
    int activationFailures = 0, stops = 0, voices = 0, running = 0;
    QStringList errors;
    bool allOnMain = true;
    // Sticky: one callback off the main thread leaves allOnMain false for the rest of the test. It
    // speaks only for the handlers that call note().
    void note() { allOnMain = allOnMain && isMainThread(); }
    void recognitionResult(const RecognitionResultPtr& r) override {
        note();
        if (r) results << r;
        else ++nilResults;
    }
    void filterMultiRecognitionResults(const RecognitionResultList& l) override {
        note();
        multi << l;
    }
    void activationFailed() override { ++activationFailures; }
    void recognitionStopped() override {
        note();
        ++stops;
    }
    void voiceDetected() override {
        note();
        ++voices;
    }
    void asrEngineError(const QString& e) override { errors << e; }
    void audioRunning() override { ++running; }
};

// Builds a hypothesis whose meaning is a small tree: baseType directly under the root, type one
// level deeper inside a nameless element, and the spoken text as a value without a name. The
// engine has to flatten this. For "next" with type "0" the best-result test expects
// baseType=navigation, type=0 and result=next side by side.
asrkit::Hypothesis hypo(const QString& text, float confidence, const QString& grammar, const QString& type) {
    asrkit::Hypothesis h;
    h.text = text;
    h.confidence = confidence;
    h.roNameAndRule = "rp_en-us/" + grammar;
    asrkit::SemanticElement root, base, t, unnamed;
    base.kind = t.kind = unnamed.kind = 1;
    base.name = "baseType";
    base.value = "navigation";
    t.name = "type";
    t.value = type;
    unnamed.value = text;
    asrkit::SemanticElement inner;
    inner.sons << t;
    root.sons << base << inner << unnamed;
    h.interpretations << root;
    return h;
}

struct Fixture : ::testing::Test {
    std::shared_ptr<FakeRecognizerKit> kit = std::make_shared<FakeRecognizerKit>();
    // Not owned: the engine owns the source, so this pointer is good only until TearDown resets
    // the engine.
    BufferAudioSource* mic = nullptr;
    Delegate delegate;
    std::unique_ptr<ASREngine> engine;
    void SetUp() override {
        auto source = std::make_unique<BufferAudioSource>(50.0);
        // Taken before the move below, after which source is empty.
        mic = source.get();
        engine = std::make_unique<ASREngine>(&delegate, kit, std::move(source));
        engine->addAudioEnventListener(&delegate);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can rely on
        // having a session.
        ASSERT_TRUE(engine->hasSession());
    }
    void TearDown() override {
        // The order matters: first let the kit finish sending, then deliver what is queued for the
        // main thread, and only then destroy the engine, so late reports still find it alive.
        kit->waitForEvents();
        QCoreApplication::processEvents();
        engine.reset();
    }
    // Returns once building has ended, whether or not the activation succeeded; the failure test
    // relies on that. The assertion leaves only this helper, so a timeout marks the test failed
    // but its body carries on.
    void activate(const QStringList& names) {
        engine->activateROs(names);
        ASSERT_TRUE(waitFor([&] { return !engine->isBuilding(); }));
    }
};
}  // namespace

TEST_F(Fixture, SetUpRunsKitCallsInOrderWithOverrideText) {
    // Compares the whole list, so an added, dropped or reordered setup call fails here.
    EXPECT_EQ(kit->calls(), QStringList({"newSession", "setAudioMode", "newInstance", "setEpdMode", "setEpdEndSilenceLength",
                                         "enableEvent", "setCallbackGetEvent", "setAudioHooks", "setAudioGetEvent",
                                         "setNumHypos"}));
    const QByteArray o = kit->overrides();
    EXPECT_TRUE(o.startsWith("[rp]\n\"path\"=\"")) << o.constData();
    EXPECT_TRUE(o.endsWith("\"\n[languages]\n\"load\"=\"en-us\"\n[options]\n\"load\"=\"sat\"\n"));
}

TEST(ASREngineSetUp, UnsetOrLongTmpdirFallsBackWithoutTruncation) {
    // A null value means the variable was not set, which the end of the test uses to unset it
    // again instead of leaving it empty.
    const QByteArray saved = qgetenv("TMPDIR");
    // The second path is 405 bytes long and must appear whole in the override text; the first
    // case, unset, must give Qt's temporary directory.
    for (const QByteArray& tmp : {QByteArray(), QByteArray("/tmp/") + QByteArray(400, 'x')}) {
        if (tmp.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", tmp);
        auto kit = std::make_shared<FakeRecognizerKit>();
        Delegate d;
        ASREngine engine(&d, kit, std::make_unique<BufferAudioSource>());
        const QByteArray o = kit->overrides();
        const QByteArray expected = tmp.isEmpty() ? QDir::tempPath().toUtf8() : tmp;
        EXPECT_TRUE(o.startsWith("[rp]\n\"path\"=\"" + expected + "\"\n")) << o.left(60).constData();
    }
    if (saved.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", saved);
}

TEST(ASREngineSetUp, FailingKitCallIsReportedAndLeavesNoSession) {
    // The steps run from the first setup call to the last, so failures are tried both before and
    // after the instance exists.
    for (const char* step : {"newSession", "newInstance", "setEpdEndSilenceLength", "setCallbackGetEvent", "setNumHypos"}) {
        auto kit = std::make_shared<FakeRecognizerKit>();
        kit->failOn(step, 5);
        Delegate d;
        ASREngine engine(&d, kit, std::make_unique<BufferAudioSource>());
        EXPECT_FALSE(engine.hasSession()) << step;
        ASSERT_EQ(d.errors.size(), 1) << step;
        EXPECT_TRUE(d.errors[0].contains("Phase initialization")) << qPrintable(d.errors[0]);
        EXPECT_EQ(kit->calls().last(), "deleteSession") << step;
        // An instance can be deleted only if it was created, so the two earliest failures are
        // exempt.
        if (QString(step) != "newSession" && QString(step) != "newInstance") { EXPECT_TRUE(kit->calls().contains("deleteInstance")); }
    }
}

TEST_F(Fixture, LatestActivationWinsAndGrammarsCompileFirst) {
    engine->startRecognition();
    ASSERT_EQ(kit->state(), asrkit::StateRecognizing);
    // With the stop unreported the engine stays in its building state, which gives the calls below
    // time to pile up.
    kit->setReportStops(false);  // hold the stop report back
    engine->buildDynamicSrcGrammar("#ABNF 1.0 UTF-8; root $a; public $a = hi;", "dynamic");
    engine->activateROs({"a", "b"});
    // Capturing starts after the first grammar was submitted, so the message must come from a
    // later call.
    test::LogCapture logs;
    engine->buildDynamicSrcGrammar("#ABNF 1.0 UTF-8; root $c; public $c = hey;", "contacts");
    EXPECT_TRUE(logs.contains("try to submit dynamic while building"));
    engine->activateROs({"dynamic", "garbage"});
    kit->sendEvent(asrkit::EventCompleted, asrkit::ReasonStopped);
    ASSERT_TRUE(waitFor([&] { return !engine->isBuilding(); }));
    // The waiting set "a", "b" was replaced before it reached the kit, which the single clearROs
    // below confirms. Both grammars are still compiled, including the one submitted while
    // building.
    EXPECT_EQ(kit->activeROs(), QStringList({"rp_en-us/dynamic", "rp_en-us/garbage"}));
    EXPECT_EQ(kit->compiled().keys(), QStringList({"contacts", "dynamic"}));
    EXPECT_EQ(kit->count("clearROs"), 1);
    EXPECT_GE(delegate.stops, 1);
    EXPECT_EQ(kit->state(), asrkit::StateRecognizing);  // restarted
}

TEST_F(Fixture, CompileFailureIsLoggedAndSkippedActivationFailureReported) {
    // Only the grammar named "bad" fails to compile. That costs a log line and that grammar, but
    // neither the next grammar nor the activation.
    kit->failOn("generateRO:bad", 4);
    test::LogCapture logs;
    engine->buildDynamicSrcGrammar("broken", "bad");
    engine->buildDynamicSrcGrammar("fine", "good");
    activate({"good"});
    EXPECT_TRUE(logs.contains("engine:buildDynamicSrcGrammar fail"));
    EXPECT_EQ(kit->compiled().keys(), QStringList({"good"}));
    EXPECT_EQ(kit->activeROs(), QStringList({"rp_en-us/good"}));
    EXPECT_EQ(delegate.activationFailures, 0);
    // This time the activation itself fails, which the delegate must hear about.
    kit->failOn("addRO", 6);
    activate({"good"});
    EXPECT_TRUE(logs.contains("engine:activateROs fail"));
    EXPECT_EQ(delegate.activationFailures, 1);
    EXPECT_NE(kit->state(), asrkit::StateRecognizing);  // not restarted
}

TEST_F(Fixture, BestResultOnlyWithoutCompetingAdviceAndBelowThresholdIsNil) {
    activate({"dynamic"});
    asrkit::Result r;
    r.signalToNoiseRatio = 42;
    // Both hypotheses are fairly confident, but without competing advice only the first is
    // delivered, and the list callback stays unused.
    r.hypotheses << hypo("next", 0.7f, "dynamic", "0") << hypo("back", 0.6f, "dynamic", "1");
    kit->completeWith(r);
    ASSERT_TRUE(waitFor([&] { return delegate.results.size() == 1; }));
    const auto& best = delegate.results[0];
    EXPECT_EQ(best->result, "next");
    EXPECT_EQ(best->roName, "dynamic");
    EXPECT_FLOAT_EQ(best->singnalToNoiseRatio, 42);
    EXPECT_EQ(best->semanticValue, (QMap<QString, QString>{{"baseType", "navigation"}, {"type", "0"}, {"result", "next"}}));
    EXPECT_TRUE(delegate.multi.isEmpty());
    ASSERT_TRUE(waitFor([&] { return kit->state() == asrkit::StateRecognizing; }));  // the loop goes on

    asrkit::Result low;
    // At 0.1 even the best hypothesis is too weak, so the delegate gets a null result rather than
    // silence.
    low.hypotheses << hypo("next", 0.1f, "dynamic", "0");
    kit->completeWith(low);
    ASSERT_TRUE(waitFor([&] { return delegate.nilResults == 1; }));
    EXPECT_TRUE(delegate.allOnMain);
}

TEST_F(Fixture, CompetingAdviceGivesListStoppingBelowThreshold) {
    activate({"dynamic"});
    asrkit::Result r;
    r.rejectionAdvice = asrkit::AdviceCompeting;
    // The list ends at the first weak hypothesis instead of filtering: 0.5 and 0.2 pass, 0.1 stops
    // it, and "yes" is left out although its 0.4 would pass.
    r.hypotheses << hypo("next", 0.5f, "dynamic", "0") << hypo("back", 0.2f, "dynamic", "1") << hypo("help", 0.1f, "dynamic", "2")
                 << hypo("yes", 0.4f, "dynamic", "3");
    kit->completeWith(r);
    ASSERT_TRUE(waitFor([&] { return delegate.multi.size() == 1; }));
    ASSERT_EQ(delegate.multi[0].size(), 2);
    EXPECT_EQ(delegate.multi[0][1]->result, "back");
    EXPECT_EQ(delegate.nilResults, 0);
}

TEST_F(Fixture, EventsReachMainThreadAndStopWhileIdleReportsAtOnce) {
    kit->sendEvent(asrkit::EventVoiceStarted, 0);
    kit->sendAudioEvent(asrkit::AudioRunning);
    ASSERT_TRUE(waitFor([&] { return delegate.voices == 1 && delegate.running == 1; }));
    engine->stopRecognition();
    ASSERT_TRUE(waitFor([&] { return delegate.stops == 1; }));
    // The kit was idle, so the engine reports the stop itself without asking the kit.
    EXPECT_EQ(kit->count("stop"), 0);
    EXPECT_TRUE(delegate.allOnMain);
    // Nothing detected restarts the loop unless stopped.
    engine->startRecognition();
    kit->completeNothing();
    // One recog comes from startRecognition, the second from the restart after the empty result.
    ASSERT_TRUE(waitFor([&] { return kit->count("recog") == 2; }));
}

TEST_F(Fixture, MicrophoneSamplesReachKitOnlyWhileListening) {
    // A ramp from 0 to 1600 holds each value once, so the search below can match at one place
    // only, and lost or swapped samples break the match.
    std::vector<int16_t> clip(1601);
    for (size_t i = 0; i < clip.size(); ++i) clip[i] = int16_t(i);
    mic->queue(clip);
    // Waiting until the microphone has played everything shows that the samples were dropped, not
    // merely late.
    ASSERT_TRUE(waitFor([&] { return mic->idle(); }));
    EXPECT_TRUE(kit->audio().empty());
    kit->callAudioStart();
    EXPECT_FALSE(kit->hooksSayStopped());
    mic->queue(clip);
    ASSERT_TRUE(waitFor([&] { return kit->audio().size() >= clip.size(); }));
    kit->callAudioStop();
    EXPECT_TRUE(kit->hooksSayStopped());
    // One copy, so that both ends of the search belong to the same vector.
    const auto got = kit->audio();
    // Whole packets only, in order: the clip's samples appear as one run.
    auto it = std::search(got.begin(), got.end(), clip.begin() + 1, clip.begin() + 1600);
    EXPECT_NE(it, got.end());
    EXPECT_EQ(got.size() % 2, 0u);
}

TEST_F(Fixture, DisableAndReenableTheInput) {
    engine->disableAudioUnit();
    EXPECT_TRUE(engine->disabled());
    engine->startRecognition();
    EXPECT_EQ(kit->count("recog"), 0);
    // The engine needs a new source to come back. The factory is global, so it is cleared right
    // after use to keep it from other tests.
    setAudioInputSourceFactory([] { return std::make_unique<BufferAudioSource>(); });
    engine->initAudioUnitSource();
    setAudioInputSourceFactory(nullptr);
    EXPECT_FALSE(engine->disabled());
    engine->startRecognition();
    EXPECT_EQ(kit->count("recog"), 1);
}

TEST(ASREngineMicrophone, MissingMicrophoneIsReportedAndInputStaysOff) {
    auto kit = std::make_shared<FakeRecognizerKit>();
    auto mic = std::make_unique<BufferAudioSource>();
    mic->setFailStart(true);
    Delegate d;
    QStringList fatal;
    // Installed before the engine is built, because the microphone starts in the constructor. It
    // holds a reference to the local list, so it is removed straight afterwards.
    setAudioFatalHandler([&](const QString& name, const QString&) { fatal << name; });
    ASREngine engine(&d, kit, std::move(mic));
    setAudioFatalHandler(nullptr);
    EXPECT_EQ(fatal, QStringList({"Failed to start voice unit!"}));
    EXPECT_TRUE(engine.disabled());
    ASSERT_EQ(d.errors.size(), 1);
    EXPECT_TRUE(d.errors[0].contains("Failed to start voice unit!"));
    engine.startRecognition();
    EXPECT_EQ(kit->count("recog"), 0);
}

TEST_F(Fixture, DisablingWhileListeningStopsTheKitWithoutWaiting) {
    engine->startRecognition();
    ASSERT_EQ(kit->state(), asrkit::StateRecognizing);
    engine->disableAudioUnit();
    // Back as soon as the kit stopped, with nothing left recognising.
    EXPECT_EQ(kit->state(), asrkit::StateIdle);
    EXPECT_EQ(kit->count("stop"), 1);
    EXPECT_TRUE(engine->disabled());
    // The stop report does not restart the loop.
    ASSERT_TRUE(waitFor([&] { return delegate.stops >= 1; }));
    // Checked only after the stop report has arrived, since a restart would follow from it. The
    // one recog is the original start.
    EXPECT_EQ(kit->count("recog"), 1);
}
