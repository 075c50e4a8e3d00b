// The real kits end to end: eSpeak NG speaks, the audio goes through the
// microphone path into PocketSphinx, and the wrapper hands on the command.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <random>

#include "speech/audio/AudioUtil.h"
#include "speech/audio/BufferAudioSource.h"
#include "speech/audio/EchoCanceller.h"
#include "speech/recognizer/ASREngine.h"
#include "speech/recognizer/PocketSphinxKit.h"
#include "speech/recognizer/RecordingRecognizer.h"
#include "speech/synthesizer/EspeakKit.h"
#include "speech/synthesizer/TTSEngine.h"
#include "speech/synthesizer/testing/EchoRoom.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"
#include "SpeechMaterial.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
bool waitFor(const std::function<bool()>& done, int ms) {
    return ::tavrel::test::waitFor(done, ms);
}

QString fixture(const QString& name) {
    return QString::fromUtf8(test::readFile(test::sourcePath("tests/speech/fixtures/" + name)));
}

std::vector<int16_t> speak(const QString& text, int voice, int speed) {
    static SynthesizedSpeaker speaker;
    return speaker.say(text, voice, speed);
}

struct Listener : ASREngineDelegate {
    RecognitionResultList results;  // accepted straight away
    RecognitionResultList uncertain;
    int nothing = 0, voices = 0;
    QStringList errors;
    void recognitionResult(const RecognitionResultPtr& r) override {
        if (r) results << r;
        else ++nothing;
    }
    void filterMultiRecognitionResults(const RecognitionResultList& l) override { uncertain << l.first(); }
    void activationFailed() override { errors << "activation failed"; }
    void recognitionStopped() override {}
    void voiceDetected() override { ++voices; }
    void asrEngineError(const QString& e) override { errors << e; }
    int outcomes() const { return int(results.size() + uncertain.size()) + nothing; }
};

struct Live : ::testing::Test {
    Listener listener;
    BufferAudioSource* mic = nullptr;
    std::shared_ptr<PocketSphinxKit> kit;
    std::unique_ptr<ASREngine> engine;
    // While shut the microphone gives nothing at all, so a test decides to
    // the sample what the recogniser hears first.
    std::atomic<bool> micOpen{true};
    void SetUp() override { start(); }
    void start() {
        auto source = std::make_unique<BufferAudioSource>(8.0);
        mic = source.get();
        kit = std::make_shared<PocketSphinxKit>();
        // Eight times real time, but never ahead of the decoder: a loaded
        // machine must not drop the words.
        source->setConsumerReady([this, w = std::weak_ptr<PocketSphinxKit>(kit)] {
            const auto k = w.lock();
            return micOpen.load() && (!k || k->queuedSamples() < size_t(16000 / 2));
        });
        engine = std::make_unique<ASREngine>(&listener, kit, std::move(source));
        ASSERT_TRUE(engine->hasSession()) << qPrintable(listener.errors.join('\n'));
        engine->buildDynamicSrcGrammar(fixture("commands.gram"), "commands");
        engine->buildDynamicSrcGrammar(fixture("digits.gram"), "digits");
        engine->activateROs({"commands", "digits"});
        ASSERT_TRUE(waitFor([&] { return engine->isRecognizing(); }, 30000));
        ASSERT_TRUE(listener.errors.isEmpty()) << qPrintable(listener.errors.join('\n'));
    }
    void TearDown() override {
        if (engine) engine->stopRecognition();
        engine.reset();
    }
    // Says the text into the microphone and waits for what the wrapper makes of it.
    bool say(const std::vector<int16_t>& audio) {
        const int before = listener.outcomes();
        mic->queue(audio);
        return waitFor([&] { return listener.outcomes() > before; }, 60000);
    }
};
}  // namespace

TEST_F(Live, SpokenCommandsComeOutWithTheirMeaning) {
    struct Case {
        const char* text;
        int voice;
        int speed;
        const char* type;
        const char* value;
        const char* grammar;
    } cases[] = {
        {"my options", 4, 40, "4", "my options", "commands"},
        {"yes", 1, 40, "5", "yes", "commands"},
        {"call tavrel", 4, 40, "7", "call tavrel", "commands"},
        {"my options", 1, 55, "4", "my options", "commands"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(say(speak(c.text, c.voice, c.speed))) << c.text;
        // A sure result goes straight on; close rivals (digit strings) come
        // as a list the listening engine settles, best first.
        ASSERT_TRUE(!listener.results.isEmpty() || !listener.uncertain.isEmpty())
            << c.text << " nothing " << listener.nothing;
        const auto r = listener.results.isEmpty() ? listener.uncertain.takeLast() : listener.results.takeLast();
        EXPECT_EQ(r->roName, c.grammar) << c.text;
        EXPECT_EQ(r->semantic("type"), c.type) << c.text;
        EXPECT_EQ(r->semantic("value"), c.value) << c.text;
        EXPECT_GE(r->confidence, 0.6f) << c.text;
        listener.results.clear();
        listener.uncertain.clear();
        EXPECT_GT(r->singnalToNoiseRatio, 45.0f) << c.text;  // clean speech passes the strictest check
    }
    EXPECT_GE(listener.voices, 4);
}

TEST(Recordings, OutOfGrammarSpeechAndNoiseGiveNoCommand) {
    RecordingRecognizer rec;
    ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
    ASSERT_TRUE(rec.addGrammar("commands", fixture("commands.gram")));
    ASSERT_TRUE(rec.addGrammar("digits", fixture("digits.gram")));
    ASSERT_TRUE(rec.activate());
    const struct {
        const char* phrase;
        int voice;
    } phrases[] = {{"what is the weather like today", 4}, {"turn off the lights", 4}, {"play some music", 4},
                   {"the cat sat on the mat", 1}};
    for (const auto& [phrase, voice] : phrases) {
        const auto o = rec.recognize(speak(phrase, voice, 40));
        EXPECT_TRUE(o.speech) << phrase;
        // Either nothing, or an uncertain guess the listening engine asks about.
        const bool accepted = !o.results.isEmpty() && !o.competing && o.results.first()->confidence >= 0.6f;
        EXPECT_FALSE(accepted) << phrase << " -> " << qPrintable(o.results.first()->result);
    }
    std::vector<int16_t> noise(16000 * 2, 0);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = int16_t((int(i * 7919) % 2001) - 1000);
    const auto o = rec.recognize(noise);
    EXPECT_TRUE(o.results.isEmpty());
    EXPECT_TRUE(rec.recognize(std::vector<int16_t>(16000, 0)).results.isEmpty());
}

// A faint sound a moment after a command (a click, or what the echo
// canceller left of the assistant's voice once the user stopped) holds the
// utterance open. The quiet before it is nothing said: the command is still
// taken, where before it was "heard, but not a command" (0.3), more than
// 30 % of the speech left to fillers. Words said after the command still
// make it only part of what was said.
TEST(Recordings, AQuietPauseBeforeAFaintSoundAfterTheCommandIsNoShareOfTheSpeech) {
    RecordingRecognizer rec;
    ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
    for (const QString& g : test::mainScreenGrammarFiles()) ASSERT_TRUE(rec.addGrammarFile(g)) << qPrintable(g);
    ASSERT_TRUE(rec.activate());
    const auto command = speak("what time is it", 4, 40);
    auto quiet = [](double seconds) { return std::vector<int16_t>(size_t(seconds * 16000), 0); };
    auto click = [](int amplitude) {
        std::vector<int16_t> c(800);  // 50 ms
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> d(-amplitude, amplitude);
        for (auto& s : c) s = int16_t(d(rng));
        return c;
    };
    const struct Case {
        const char* what;
        std::vector<std::vector<int16_t>> after;
        bool taken;
    } cases[] = {
        {"nothing after it", {quiet(1.0)}, true},
        {"a faint click 0.3 s after it", {quiet(0.3), click(330), quiet(1.0)}, true},
        {"a louder click 0.3 s after it", {quiet(0.3), click(3300), quiet(1.0)}, true},
        {"a click 0.2 s after it, and another 0.2 s later", {quiet(0.2), click(1000), quiet(0.2), click(1000), quiet(1.0)}, true},
        {"words 0.3 s after it", {quiet(0.3), speak("turn off the lights", 4, 40), quiet(1.0)}, false},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> audio = command;
        for (const auto& part : c.after) audio.insert(audio.end(), part.begin(), part.end());
        const auto o = rec.recognize(audio);
        ASSERT_FALSE(o.results.isEmpty()) << c.what;
        const auto& top = o.results.first();
        EXPECT_EQ(top->semantic("value"), "time") << c.what;
        const bool taken = !o.competing && top->confidence >= 0.6f;
        EXPECT_EQ(taken, c.taken) << c.what << ": " << top->confidence;
    }
}

TEST(Recordings, TheFirstRecordingIsHeardLikeAnyOtherAndEveryResultRepeats) {
    // A freshly started recogniser hears its first recording as it hears any
    // later one, in quiet and with background noise from the recording's
    // very first sample; and the same recordings give the same scores from
    // run to run.
    struct Case {
        const char* text;
        int voice;
        double snrDb;  // 0: clean
        const char* value;
    } cases[] = {{"my options", 4, 0, "my options"},
                 {"go home", 1, 0, "go home"},
                 {"call tavrel", 4, 20, "call tavrel"},
                 {"yes", 36, 20, "yes"},
                 // Lost by a detector that had heard one second of quiet
                 // before: its noise estimate had not settled yet.
                 {"call tavrel", 1, 0, "call tavrel"},
                 {"call tavrel", 36, 0, "call tavrel"}};
    std::vector<std::vector<int16_t>> audio;
    auto key = [](const RecordingRecognizer::Outcome& o) {
        if (o.results.isEmpty()) return QStringLiteral("nothing");
        return QStringLiteral("%1 %2 %3").arg(o.results.first()->result).arg(double(o.results.first()->confidence)).arg(o.competing);
    };
    for (const auto& c : cases) {
        audio.push_back(speak(c.text, c.voice, 40));
        if (c.snrDb > 0) addNoise(audio.back(), c.snrDb, 3);
        RecordingRecognizer rec;
        ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
        ASSERT_TRUE(rec.addGrammar("commands", fixture("commands.gram")));
        ASSERT_TRUE(rec.addGrammar("digits", fixture("digits.gram")));
        ASSERT_TRUE(rec.activate());
        const auto o = rec.recognize(audio.back());
        ASSERT_FALSE(o.results.isEmpty()) << c.text;
        EXPECT_EQ(o.results.first()->semantic("value"), c.value) << c.text;
        EXPECT_FALSE(o.competing) << c.text << " " << o.results.first()->confidence;
        EXPECT_GE(o.results.first()->confidence, 0.6f) << c.text;
    }
    // One recogniser, the recordings in reverse order and then again: the
    // detector's noise estimate carries on from one to the next (it does so
    // live), so scores may move a little, but never the words or the advice.
    // The same sequence on another recogniser gives exactly the same scores.
    QStringList sequence[2];
    for (QStringList& heard : sequence) {
        RecordingRecognizer rec;
        ASSERT_TRUE(rec.addGrammar("commands", fixture("commands.gram")));
        ASSERT_TRUE(rec.addGrammar("digits", fixture("digits.gram")));
        ASSERT_TRUE(rec.activate());
        for (int pass = 0; pass < 2; ++pass)
            for (int i = int(audio.size()) - 1; i >= 0; --i) {
                const auto o = rec.recognize(audio[size_t(i)]);
                ASSERT_FALSE(o.results.isEmpty()) << cases[i].text;
                EXPECT_EQ(o.results.first()->semantic("value"), cases[i].value) << cases[i].text << " pass " << pass;
                EXPECT_FALSE(o.competing) << cases[i].text << " pass " << pass;
                heard << key(o);
            }
    }
    EXPECT_EQ(sequence[0], sequence[1]);
}

TEST(Recordings, APhraseGivesTheSameSamplesWhateverWasSaidBeforeIt) {
    // eSpeak NG carries state from one phrase to the next (its voicing's
    // phase and flutter, the C library's random numbers, the silence after a
    // phrase), so the tests' recordings hung on which tests had run before:
    // three tests failed alone and passed in the whole suite. Recordings are
    // now rendered fresh: the same phrase by the same voice gives the same
    // samples whatever was said before it, by whichever voice.
    bench::SpeechMaterial material(QDir::tempPath());
    const bench::Voice voices[] = {{bench::Voice::Formant, QStringLiteral("Susan"), 1, {}},
                                   {bench::Voice::Formant, QStringLiteral("Kate"), 36, {}},
                                   {bench::Voice::Klatt, QStringLiteral("klatt5"), 0, QStringLiteral("en-us+klatt5")},
                                   {bench::Voice::Variant, QStringLiteral("m2"), 0, QStringLiteral("en-us+m2")}};
    const QStringList before[] = {{}, {QStringLiteral("what time is it")}, {QStringLiteral("number two five"), QStringLiteral("hello tavrel")}};
    for (size_t v = 0; v < std::size(voices); ++v) {
        const auto first = material.say(QStringLiteral("go home"), voices[v], 40);
        ASSERT_GT(first.size(), 8000u) << qPrintable(voices[v].name);
        for (size_t b = 0; b < std::size(before); ++b) {
            // Said before it by the same voice and by another.
            for (const bench::Voice& other : {voices[v], voices[(v + b + 1) % std::size(voices)]}) {
                for (const QString& o : before[b]) ASSERT_FALSE(material.say(o, other, 45).empty());
                freshspeech::forgetRendered();  // rendered again, not handed back
                EXPECT_TRUE(material.say(QStringLiteral("go home"), voices[v], 40) == first)
                    << qPrintable(voices[v].name) << " after " << qPrintable(before[b].join(", ")) << " by " << qPrintable(other.name);
            }
        }
    }
    // The tests' own speaker, and the assistant's voice as the echo tests play it.
    const auto said = speak(QStringLiteral("my options"), 4, 40);
    speak(QStringLiteral("call tavrel"), 1, 45);
    freshspeech::forgetRendered();
    EXPECT_TRUE(speak(QStringLiteral("my options"), 4, 40) == said);
    const auto reading = freshspeech::kit(QStringLiteral("Here is the next item in your list."), -1, -1);
    speak(QStringLiteral("what is the weather like today"), 36, 40);
    freshspeech::forgetRendered();
    EXPECT_TRUE(freshspeech::kit(QStringLiteral("Here is the next item in your list."), -1, -1) == reading);
    EXPECT_GT(reading.size(), 22050u);
}

namespace {

// The assistant reading a long sentence (as played, 22.05 kHz), after the
// given quiet.
std::vector<int16_t> assistantReading(double quietBefore) {
    const auto own = freshspeech::kit(
        QStringLiteral("Here is the next item in your list. It was posted yesterday by your friend Anna, and it has three "
                       "comments and a photo of the beach at sunset."),
        -1, -1);
    std::vector<int16_t> played(size_t(quietBefore * ttskit::kSampleRate), 0);
    played.insert(played.end(), own.begin(), own.end());
    return played;
}

struct TalkOver : ::testing::Test {
    static constexpr double kQuietBefore = 1.0;  // the microphone is on before the assistant speaks
    std::vector<int16_t> played22;               // what the speaker plays, from the start of the microphone
    std::vector<int16_t> echo16;                 // as the microphone hears it: 30 ms, -8 dB
    RecordingRecognizer rec;
    void SetUp() override {
        played22 = assistantReading(kQuietBefore);
        echo16 = roomEcho(resample(played22, ttskit::kSampleRate, 16000), 30, 0.4, 1);
        ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
        ASSERT_TRUE(rec.addGrammar("commands", fixture("commands.gram")));
        ASSERT_TRUE(rec.addGrammar("digits", fixture("digits.gram")));
        ASSERT_TRUE(rec.activate());
    }
    std::vector<int16_t> echoOf(int delayMs, double gain) const {
        return roomEcho(resample(played22, ttskit::kSampleRate, 16000), delayMs, gain, unsigned(delayMs));
    }
    // A sure command (not one the listening engine would ask about).
    static bool accepted(const RecordingRecognizer::Outcome& o) {
        return !o.results.isEmpty() && !o.competing && o.results.first()->confidence >= 0.6f;
    }
};
}  // namespace

TEST_F(TalkOver, EchoIsCancelledAndTheUsersWordsKept) {
    const auto command = speak("call tavrel", 4, 40);
    const size_t at = size_t((kQuietBefore + 4.0) * 16000);
    auto mic = echo16;
    mixInto(mic, command, at, 1.0);
    EchoCanceller aec;
    const auto cleaned = throughCanceller(aec, played22, mic);
    // Where only the assistant speaks its echo is far weaker (down to the
    // background), and the user's words keep their level.
    const size_t from = size_t((kQuietBefore + 1.0) * 16000), to = at;
    const double echoBefore = rmsDbfs(mic.data() + from, to - from);
    const double echoAfter = rmsDbfs(cleaned.data() + from, to - from);
    EXPECT_LT(echoAfter, echoBefore - 25.0);
    EXPECT_LT(echoAfter, -55.0);
    EXPECT_GT(rmsDbfs(cleaned.data() + at, command.size()), rmsDbfs(command) - 3.0);
}

TEST_F(TalkOver, CommandSpokenOverTheAssistantsVoiceIsHeard) {
    // Another voice (Allison; the assistant reads as Susan) interrupts while
    // the reading goes on for seconds more, over several echo paths.
    const struct Case {
        const char* text;
        int delayMs;
        double gain;
        double startS;  // after the assistant began
    } cases[] = {
        {"go home", 20, 0.3, 2.5}, {"next", 30, 0.4, 4.0}, {"help", 60, 0.5, 3.0}, {"call tavrel", 45, 0.3, 2.5},
        {"back", 10, 0.2, 4.0},    {"yes", 30, 0.4, 2.5},  {"no", 60, 0.5, 4.0},
    };
    // The same commands with the assistant speaking but no echo reaching the
    // microphone (a headset) show what the recogniser makes of them here.
    const auto quiet = echoOf(30, 0.0);
    int heard = 0, heardQuiet = 0, wrong = 0;
    QStringList missed;
    for (const auto& c : cases) {
        const auto command = speak(c.text, 4, 40);
        const size_t at = size_t((kQuietBefore + c.startS) * 16000);
        for (const bool echo : {true, false}) {
            auto mic = echo ? echoOf(c.delayMs, c.gain) : quiet;
            mixInto(mic, command, at, 1.0);
            EchoCanceller aec;
            const auto o = rec.recognize(throughCanceller(aec, played22, mic));
            const QString value = o.results.isEmpty() ? QString() : o.results.first()->semantic("value");
            if (value == c.text) ++(echo ? heard : heardQuiet);
            else if (accepted(o)) ++wrong;
            if (value != c.text)
                missed << QStringLiteral("%1%2 -> %3").arg(c.text, echo ? "" : " (no echo)", value.isEmpty() ? QStringLiteral("nothing") : value);
        }
    }
    std::printf("talk-over: %d of %d heard over the voice, %d with no echo; missed: %s\n", heard, int(std::size(cases)), heardQuiet,
                qPrintable(missed.join(", ")));
    // Over the voice nearly as many are heard as with no echo at all, and a
    // miss is a rejection, never another command taken for sure.
    EXPECT_GE(heard, heardQuiet - 1) << qPrintable(missed.join(", "));
    EXPECT_GE(heard, 4) << qPrintable(missed.join(", "));
    EXPECT_EQ(wrong, 0) << qPrintable(missed.join(", "));
}

TEST_F(TalkOver, TheAssistantsVoiceAloneGivesNoCommand) {
    for (const auto& [delayMs, gain] : {std::pair{30, 0.4}, std::pair{60, 0.5}}) {
        EchoCanceller aec;
        const auto o = rec.recognize(throughCanceller(aec, played22, echoOf(delayMs, gain)));
        // Nothing, or at most an uncertain guess the listening engine asks about.
        EXPECT_FALSE(accepted(o)) << delayMs << " ms: " << qPrintable(o.results.first()->result);
    }
}

TEST_F(Live, SteadyNoiseGivesNoCommandAndTheNextCommandIsHeard) {
    // A fan or a hiss right after listening starts: whatever the detector
    // makes of it, it is no command, and the recogniser is still listening
    // when the user speaks.
    std::vector<int16_t> hiss(16000 * 12, 0);
    std::mt19937 rng(7);
    std::normal_distribution<double> white(0.0, 33.0);  // about -60 dBFS
    for (auto& s : hiss) s = int16_t(white(rng));
    mic->queue(hiss);
    auto command = speak("my options", 4, 40);
    for (auto& s : command) s = int16_t(std::clamp(int(s) + int(white(rng)), -32768, 32767));
    ASSERT_TRUE(say(command)) << "nothing heard after the noise";
    ASSERT_EQ(listener.results.size() + listener.uncertain.size(), 1);
    const auto r = listener.results.isEmpty() ? listener.uncertain.first() : listener.results.first();
    EXPECT_EQ(r->semantic("value"), "my options");
}

// Last in the file: the synthesiser carries a little state from phrase to
// phrase, so the phrases of the tests above are made as they always were.
struct LiveFromTheStart : Live {};

TEST_F(LiveFromTheStart, TheFirstCommandIsHeardHoweverLongTheQuietBeforeIt) {
    // Listening has just started on a fresh recogniser and the user waits a
    // moment before speaking. However long the quiet, the command is heard
    // as surely as one said at once (a fresh detector once took the quiet
    // for speech and capped the command as mostly filler, or gave nothing).
    // Nor is it searched with less quiet before it when said at once: the
    // search's per-frame score, which the confidence is read from, moved
    // with that quiet, and a command said at once was asked about.
    const auto command = speak("my options", 4, 40);
    std::vector<int> framesSearched;
    for (const double quietSeconds : {0.0, 0.1, 0.3, 0.5, 1.0, 2.0}) {
        TearDown();
        listener = Listener();
        micOpen = false;
        start();
        ASSERT_FALSE(HasFatalFailure());
        std::vector<int16_t> audio(size_t(quietSeconds * 16000), 0);
        audio.insert(audio.end(), command.begin(), command.end());
        mic->queue(audio);
        micOpen = true;
        ASSERT_TRUE(waitFor([&] { return listener.outcomes() > 0; }, 60000)) << quietSeconds;
        ASSERT_FALSE(listener.results.isEmpty() && listener.uncertain.isEmpty()) << quietSeconds;
        const auto r = listener.results.isEmpty() ? listener.uncertain.first() : listener.results.first();
        EXPECT_EQ(r->semantic("value"), "my options") << quietSeconds;
        EXPECT_GE(r->confidence, 0.6f) << quietSeconds;
        framesSearched.push_back(kit->lastDiagnostics().frames);
    }
    // The same frames give or take the detector's start mark (without the
    // room's quiet put before it, 30 fewer said at once).
    for (size_t i = 1; i < framesSearched.size(); ++i) EXPECT_NEAR(framesSearched[i], framesSearched.front(), 10) << i;
}

// Last in this file: eSpeak NG carries a little state from one phrase to the
// next, and the recordings above are heard as they were made before.
TEST(OutOfGrammar, SpeechNoGrammarHoldsIsNotTakenCleanOrInNoiseButCommandsAre) {
    // What the listening engine takes without a question: a sure result, or
    // an unsure one whose rivals all mean the same.
    auto taken = [](const RecordingRecognizer::Outcome& o) -> QString {
        if (o.results.isEmpty()) return {};
        const auto& top = o.results.first();
        bool oneMeaning = o.results.size() > 1 && top->confidence > 0.35f;
        for (const auto& r : o.results)
            oneMeaning = oneMeaning && r->semantic("baseType") == top->semantic("baseType") && r->semantic("type") == top->semantic("type");
        return !o.competing || oneMeaning ? top->result : QString();
    };
    struct Case {
        const char* said;
        int voice;
        double snrDb;       // white noise under the speech; 0: clean
        const char* taken;  // the words taken at once; empty: nothing
        // The words the listening engine asks about ("did you mean"), when
        // it should ask.
        const char* asked = nullptr;
    } cases[] = {
        // Before the phone loop was held against the best path, "show me my
        // photos" in noise was taken as "show me the help" (0.84) and "read
        // me the news" by voice 36 in noise as "repeat that" (0.70).
        {"show me my photos", 4, 20, ""},         {"read me the news", 1, 0, ""},
        {"read me the news", 4, 20, ""},
        {"who won the game", 4, 0, ""},           {"order a pizza", 4, 0, ""},
        {"show me my photos", 1, 0, ""},          {"tell me the news", 4, 0, ""},
        {"play my favourite song", 36, 0, ""},    {"read me the news", 36, 20, ""},
        {"order a pizza", 1, 20, ""},             {"tell me the news", 1, 20, ""},
        {"what time is it", 4, 0, "what time is it"},
        {"previous screen", 1, 20, "previous screen"}, {"previous screen", 4, 20, "previous screen"},
        {"go to the previous screen", 4, 20, "go to the previous screen"},
        // Before a best path had to come within 9 per frame of the phone loop
        // to be taken at once, each of these was acted on: "tell me a joke
        // about cats" as "do you like pandora" (0.81), "play some music" as
        // "place a call" (0.91), "show me the pictures" as "show me the help"
        // (0.74), "how old are you" as "hello tavrel" (0.76 to 0.83) and
        // "read me the news" as "repeat that" (0.85).
        {"tell me a joke about cats", 4, 0, ""},  {"play some music", 1, 20, ""},
        {"show me the pictures", 36, 20, ""},     {"how old are you", 1, 20, ""},
        {"how old are you", 4, 10, ""},           {"read me the news", 36, 0, ""},
        // A command taken for another: "who are you" as "i love you" (0.84).
        {"who are you", 36, 20, ""},
        // Commands said in the same noise are still taken.
        {"where am i", 4, 20, "where am i"},      {"help me", 36, 20, "help me"},
        {"battery level", 1, 10, "battery level"}, {"main menu", 4, 10, "main menu"},
        // A command whose best path comes within 18 per frame of the phone
        // loop is asked about even when its own score is low (other
        // recordings of it were dropped as noise at 0.38 to 0.41).
        {"who are you", 1, 20, "", "who are you"}, {"who are you", 1, 0, "", "who are you"},
    };
    for (const auto& c : cases) {
        // Each on a fresh recogniser with the main screen's grammars, as the
        // listening engine activates them: the result does not hang on what
        // was heard before.
        RecordingRecognizer rec;
        ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
        for (const QString& g : test::mainScreenGrammarFiles()) ASSERT_TRUE(rec.addGrammarFile(g)) << qPrintable(g);
        ASSERT_TRUE(rec.activate());
        auto audio = speak(c.said, c.voice, 40);
        if (c.snrDb > 0) addNoise(audio, c.snrDb, 5);
        const auto o = rec.recognize(audio);
        EXPECT_TRUE(o.speech) << c.said;
        const QString heard = o.results.isEmpty() ? QStringLiteral("nothing")
                                                  : QStringLiteral("%1 (%2)").arg(o.results.first()->result).arg(double(o.results.first()->confidence));
        EXPECT_EQ(taken(o).toStdString(), std::string(c.taken))
            << c.said << " by voice " << c.voice << " at " << c.snrDb << " dB, heard " << qPrintable(heard);
        if (c.asked) {
            // Under 0.43 the listening engine drops an unsure result as noise.
            ASSERT_FALSE(o.results.isEmpty()) << c.said;
            EXPECT_TRUE(o.competing && o.results.first()->result == c.asked && o.results.first()->confidence >= 0.43f)
                << c.said << " by voice " << c.voice << " at " << c.snrDb << " dB, heard " << qPrintable(heard);
        }
    }
}

TEST(OutOfGrammar, RivalsLeftUnreadBehindTheLoopChangeNoResult) {
    // A best path far behind the phone loop loses its rivals anyway, so the
    // lattice they come from is not built for it: the main screen's
    // grammars, speech they hold and speech they do not, clean and in noise,
    // each decoded with the rivals left unread and with them read, hand on
    // the same results with the same confidences.
    struct Case {
        const char* said;
        int voice;
        double snrDb;  // white noise under the speech; 0: clean
    } cases[] = {
        {"order a pizza", 4, 0},      {"read me the news", 1, 0},  {"show me my photos", 4, 20},
        {"who won the game", 1, 20},  {"what time is it", 4, 0},   {"previous screen", 1, 20},
        {"go to the previous screen", 4, 0}, {"volume up", 36, 0},
        // In 10 dB noise, alone, "call tavrel" hands on "hello tavrel" and
        // "help" beside each other.
        {"call tavrel", 4, 10},       {"battery", 4, 10},          {"back", 4, 10},
        // Heard as "cancel that" far behind the loop, with "help" on the
        // lattice: read or not, the rival is dropped and the result lifted
        // to be asked about (read, the lift was lost).
        {"help", 36, 0},
    };
    const PocketSphinxTuning saved = PocketSphinxKit::tuning();
    auto describe = [](const RecordingRecognizer::Outcome& o) {
        QStringList out{o.competing ? QStringLiteral("competing") : QStringLiteral("sure")};
        for (const auto& r : o.results) out << QStringLiteral("%1 %2").arg(r->result).arg(double(r->confidence), 0, 'f', 4);
        return out.join(QStringLiteral(" | ")).toStdString();
    };
    int skipped = 0, read = 0;
    for (const auto& c : cases) {
        auto audio = speak(c.said, c.voice, 40);
        if (c.snrDb > 0) addNoise(audio, c.snrDb, 5);
        std::string outcome[2];
        for (int allRivals = 0; allRivals < 2; ++allRivals) {
            PocketSphinxTuning t = saved;
            t.rivalsBehindLoop = allRivals == 1;
            PocketSphinxKit::setTuning(t);
            RecordingRecognizer rec;
            ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
            for (const QString& g : test::mainScreenGrammarFiles()) ASSERT_TRUE(rec.addGrammarFile(g)) << qPrintable(g);
            ASSERT_TRUE(rec.activate());
            const auto o = rec.recognize(audio);
            EXPECT_TRUE(o.speech) << c.said;
            outcome[allRivals] = describe(o);
            const auto d = rec.kit().lastDiagnostics();
            if (d.words.isEmpty()) continue;  // no path at all, nothing to read rivals for
            if (allRivals == 1) EXPECT_TRUE(d.rivalsRead) << c.said;
            else if (d.rivalsRead) ++read;
            else {
                ++skipped;
                EXPECT_LT(d.referenceMargin, saved.referenceFloor) << c.said;
            }
        }
        EXPECT_EQ(outcome[0], outcome[1]) << c.said << " by voice " << c.voice << " at " << c.snrDb << " dB";
    }
    PocketSphinxKit::setTuning(saved);
    // Both ways are taken: some far behind the loop, some not.
    EXPECT_GT(skipped, 0);
    EXPECT_GT(read, 0);
}

TEST(OneWord, AShortCommandHeardAsAnotherInNoiseIsAskedAboutAndOneHeardRightIsTaken) {
    // One short word heard as another, with a high score of its own and no
    // rival: in white noise at 10 dB "next" came out as "yes" (0.96), 7 to 8
    // per frame behind the phone loop, and was acted on. It is now asked
    // about ("did you mean"), while short commands heard right in the same
    // noise are still taken at once.
    struct Case {
        const char* said;
        int voice;
        double snrDb;         // white noise under the speech
        unsigned seed;        // the noise's
        const char* heard;    // the value the recogniser makes of it
        bool taken;           // at once; otherwise asked about
    } cases[] = {
        {"next", 1, 10, 3, "yes", false},
        {"yes", 4, 20, 5, "yes", true}, {"no", 4, 20, 5, "no", true}, {"back", 36, 10, 3, "back", true},
    };
    for (const auto& c : cases) {
        // eSpeak NG carries a little state from one phrase to the next: the
        // phrase said once before itself sounds the same wherever the test runs.
        speak(c.said, c.voice, 40);
        auto audio = speak(c.said, c.voice, 40);
        addNoise(audio, c.snrDb, c.seed);
        RecordingRecognizer rec;
        ASSERT_TRUE(rec.ok()) << qPrintable(rec.error());
        ASSERT_TRUE(rec.addGrammar("commands", fixture("commands.gram")));
        ASSERT_TRUE(rec.addGrammar("digits", fixture("digits.gram")));
        ASSERT_TRUE(rec.activate());
        const auto o = rec.recognize(audio);
        ASSERT_FALSE(o.results.isEmpty()) << c.said << " by voice " << c.voice << " at " << c.snrDb << " dB";
        const auto& top = o.results.first();
        const std::string where = std::string(c.said) + " by voice " + std::to_string(c.voice) + " at " +
                                  std::to_string(int(c.snrDb)) + " dB, heard " + top->result.toStdString() + " (" +
                                  std::to_string(top->confidence) + ", " +
                                  std::to_string(rec.kit().lastDiagnostics().referenceMargin) + " from the loop)";
        EXPECT_EQ(top->semantic("value"), c.heard) << where;
        if (c.taken) {
            EXPECT_FALSE(o.competing) << where;
            EXPECT_GE(top->confidence, 0.6f) << where;
        } else {
            // Asked about: unsure, but above the listening engine's 0.43,
            // under which it would only be taken for noise.
            EXPECT_TRUE(o.competing) << where;
            EXPECT_GE(top->confidence, 0.43f) << where;
        }
    }
}

// Also after the tests above, for the same reason.
struct EarlyDecode : Live {
    void SetUp() override {}  // started with the tuning each pass sets
};

TEST_F(EarlyDecode, TheUtteranceDecodedWhileTheEndSilenceRunsGivesTheResultDecodedAtTheEnd) {
    // The live path decodes an utterance as soon as the part of the end
    // silence that is decoded has passed, and hands that result on when the
    // end is decided. Said plainly, in noise, and with a
    // pause longer than that part but shorter than the end silence (the
    // early decoding is dropped and the whole utterance decoded at its end),
    // every result is the one decoding at the end gives.
    // Each recogniser hears its utterance from the first sample, so the two
    // passes decode exactly the same audio.
    struct Case {
        const char* said;
        int voice;
        double snrDb;          // white noise under the speech; 0: clean
        const char* thenSaid;  // after a pause of about half a second
    } cases[] = {
        {"my options", 4, 0, nullptr}, {"call tavrel", 1, 0, nullptr}, {"go home", 36, 20, nullptr},
        {"next", 36, 0, nullptr},      {"help", 1, 10, nullptr},       {"my", 4, 0, "options"},
    };
    // The speech alone, without the synthesiser's quiet around it.
    auto trimmed = [](std::vector<int16_t> a) {
        auto loud = [](int16_t s) { return std::abs(int(s)) > 200; };
        const auto first = std::find_if(a.begin(), a.end(), loud);
        const auto last = std::find_if(a.rbegin(), a.rend(), loud).base();
        return first < last ? std::vector<int16_t>(first, last) : a;
    };
    std::vector<std::vector<int16_t>> audio;
    for (const auto& c : cases) {
        std::vector<int16_t> a(16000 / 2, 0);  // listening starts a moment before the user speaks
        const auto speech = trimmed(speak(c.said, c.voice, 40));
        a.insert(a.end(), speech.begin(), speech.end());
        if (c.thenSaid) {
            a.insert(a.end(), size_t(16000 / 2), 0);
            const auto more = trimmed(speak(c.thenSaid, c.voice, 40));
            a.insert(a.end(), more.begin(), more.end());
        }
        a.insert(a.end(), size_t(16000 * 3 / 2), 0);  // past the end silence
        if (c.snrDb > 0) addNoise(a, c.snrDb, 5);
        audio.push_back(std::move(a));
    }
    auto describe = [](const RecognitionResultList& l, const char* how) {
        QStringList out{QString::fromLatin1(how)};
        for (const auto& r : l) out << QStringLiteral("%1 %2").arg(r->result).arg(double(r->confidence), 0, 'f', 4);
        return out.join(QStringLiteral(" | ")).toStdString();
    };
    const PocketSphinxTuning saved = PocketSphinxKit::tuning();
    std::vector<std::string> heard[2];
    PocketSphinxKit::EarlyDecodes counts[2];
    std::vector<PocketSphinxKit::EarlyDecodes> perCase;
    for (int earlyOn = 0; earlyOn < 2; ++earlyOn) {
        PocketSphinxTuning t = saved;
        t.earlyDecode = earlyOn == 1;
        PocketSphinxKit::setTuning(t);
        for (size_t i = 0; i < audio.size(); ++i) {
            listener = Listener{};
            micOpen = false;
            start();
            mic->queue(audio[i]);
            micOpen = true;
            ASSERT_TRUE(waitFor([&] { return listener.outcomes() > 0; }, 60000)) << cases[i].said;
            if (!listener.results.isEmpty()) heard[earlyOn].push_back(describe(listener.results, "sure"));
            else if (!listener.uncertain.isEmpty()) heard[earlyOn].push_back(describe(listener.uncertain, "unsure"));
            else heard[earlyOn].push_back("nothing");
            const auto n = kit->earlyDecodes();
            if (earlyOn == 1) perCase.push_back(n);
            counts[earlyOn].made += n.made;
            counts[earlyOn].used += n.used;
            TearDown();
        }
    }
    PocketSphinxKit::setTuning(saved);
    ASSERT_EQ(heard[0].size(), audio.size());
    ASSERT_EQ(heard[1].size(), audio.size());
    for (size_t i = 0; i < audio.size(); ++i) {
        EXPECT_EQ(heard[0][i], heard[1][i]) << cases[i].said;
        if (cases[i].thenSaid) {
            // Decoded early at the pause, dropped as the speech went on.
            EXPECT_GE(perCase[i].made, 2) << cases[i].said;
            EXPECT_LE(perCase[i].used, 1) << cases[i].said;
            EXPECT_GT(perCase[i].made, perCase[i].used) << cases[i].said;
        } else {
            // Decoded once, early, and that result handed on.
            EXPECT_EQ(perCase[i].made, 1) << cases[i].said;
            EXPECT_EQ(perCase[i].used, 1) << cases[i].said;
        }
    }
    EXPECT_EQ(counts[0].made, 0);
}


namespace {
// One recogniser per grammar set and rule, made once (making one is most of
// the cost): the two of a set hear the same recordings in the same order, so
// their speech detectors stay alike and only the rule differs. The set at
// fixtures names the test grammars; any other names shipped grammar files.
struct RecognizersByRule {
    const QStringList* fixtures;
    std::map<std::pair<const QStringList*, int>, std::unique_ptr<RecordingRecognizer>> made;
    RecordingRecognizer* get(const QStringList* grammars, int rule) {
        auto& rec = made[{grammars, rule}];
        if (rec) return rec.get();
        rec = std::make_unique<RecordingRecognizer>();
        EXPECT_TRUE(rec->ok()) << qPrintable(rec->error());
        for (const QString& g : *grammars) {
            const bool added = grammars == fixtures
                                   ? rec->addGrammar(g, fixture(g + ".gram"))
                                   : rec->addGrammarFile(test::sourcePath(QStringLiteral("resources/grammars/%1.gram").arg(g)));
            EXPECT_TRUE(added) << qPrintable(g);
        }
        EXPECT_TRUE(rec->activate());
        return rec.get();
    }
};

// One recording decoded without a rule (first) and with it: results taken
// at once, wrong and right, and the wrong ones taken without the rule that
// it has asked about instead, which must come to a question, not be
// dropped as noise.
struct WithAndWithout {
    int wrongTaken[2] = {}, rightTaken[2] = {}, madeAsked = 0, heard = 0;
    bool wrongTakenWithout = false, rightTakenWithout = false;
    void newRecording() { wrongTakenWithout = rightTakenWithout = false; }
    // False for the decoding without the rule.
    bool add(int rule, bool right, bool wrong, bool taken, bool asked, const std::string& where) {
        wrongTaken[rule] += wrong && taken;
        rightTaken[rule] += right && taken;
        if (rule == 0) {
            wrongTakenWithout = wrong && taken;
            rightTakenWithout = right && taken;
            return false;
        }
        ++heard;
        if (wrongTakenWithout && !taken) {
            ++madeAsked;
            EXPECT_TRUE(asked) << where;
        }
        return true;
    }
    // The rule took fewer wrong results at once, asked about each of them,
    // and took no more right ones.
    void expectFewerWrongTaken() const {
        EXPECT_GT(wrongTaken[0], 0);
        EXPECT_LT(wrongTaken[1], wrongTaken[0]);
        EXPECT_EQ(madeAsked, wrongTaken[0] - wrongTaken[1]);
        EXPECT_LE(rightTaken[1], rightTaken[0]);
    }
};

// Where a result came from and what it was, for a failure's message.
std::string heardAt(const char* said, const bench::Voice& voice, int speed, const bench::Condition& noise, unsigned seed,
                    const RecognitionResult& top, const PocketSphinxKit::Diagnostics& d) {
    return std::string(said) + " by " + qPrintable(voice.variant) + std::to_string(voice.index) + " at speed " +
           std::to_string(speed) + ", " + qPrintable(noise.name()) + " " + std::to_string(seed) + ": heard " +
           qPrintable(top.result) + " (" + std::to_string(top.confidence) + ", " + std::to_string(d.referenceMargin) +
           " from the loop, " + std::to_string(d.wordsToNoise) + " dB)";
}

// One recording and what was said in it.
struct Said {
    const char* words;
    const char* value;  // heard right
    const bench::Voice& voice;
    int speed;
    const bench::Condition& noise;
    unsigned seed;
};

// Whether a result is made of digits alone.
bool allDigits(const QString& words) {
    const QStringList ws = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !ws.isEmpty() && std::all_of(ws.begin(), ws.end(), GrammarNetwork::isDigitWord);
}

// Every recording of the cases, in order: each case's words by each voice at
// each speed, in each noise with each seed (1 to the case's `seeds`), handed
// to `each` with the case and what was said.
template <class Case, size_t N, class Each>
void forEachRecording(bench::SpeechMaterial& material, const Case (&cases)[N], Each each) {
    for (const Case& c : cases)
        for (const bench::Condition& noise : c.noises)
            for (const bench::Voice& voice : c.voices)
                for (int speed : c.speeds)
                    for (unsigned seed = 1; seed <= c.seeds; ++seed) {
                        auto audio = material.say(QString::fromLatin1(c.said), voice, speed);
                        ASSERT_FALSE(audio.empty()) << c.said;
                        material.addNoise(audio, noise, seed);
                        each(c, audio, voice, speed, noise, seed);
                        if (::testing::Test::HasFatalFailure()) return;
                    }
}

// The recording decoded without a rule (rule 0) and with it (rule 1), as
// `tune` sets it: both tallied, and the decoding with the rule handed to
// `judge` (taken at once, asked about, its figures, where) where the one
// without took the words heard right. `wrong` says which other results
// count as wrong.
template <class Tune, class Wrong, class Judge>
void decodeByRule(RecognizersByRule& recognizers, const QStringList* grammars, const std::vector<int16_t>& audio,
                  const Said& said, WithAndWithout& tally, Tune tune, Wrong wrong, Judge judge) {
    const PocketSphinxTuning saved = PocketSphinxKit::tuning();
    tally.newRecording();
    for (int rule = 0; rule < 2; ++rule) {
        PocketSphinxTuning t = saved;
        tune(t, rule);
        PocketSphinxKit::setTuning(t);
        RecordingRecognizer* rec = recognizers.get(grammars, rule);
        if (::testing::Test::HasFailure()) PocketSphinxKit::setTuning(saved);
        ASSERT_FALSE(::testing::Test::HasFailure());
        const auto o = rec->recognize(audio);
        PocketSphinxKit::setTuning(saved);
        if (o.results.isEmpty()) continue;
        const auto& top = o.results.first();
        const bool taken = !o.competing && top->confidence >= 0.6f;
        const bool asked = o.competing && top->confidence >= 0.43f;
        const bool right = top->semantic("value") == QLatin1String(said.value);
        const auto& d = rec->kit().lastDiagnostics();
        const std::string where = heardAt(said.words, said.voice, said.speed, said.noise, said.seed, *top, d);
        if (!tally.add(rule, right, !right && wrong(*top), taken, asked, where)) continue;
        if (tally.rightTakenWithout) judge(taken, asked, d, where);
    }
}
}  // namespace

TEST(LastWord, OneMadeOfNoiseOrOfTheVoicesEndIsAskedAboutAndCommandsHeardRightAreStillTaken) {
    // A result whose last word fits the speech far worse than the rest of
    // it: in babble at 20 dB a spoken number gained a digit the talkers
    // behind it made ("number three" heard as "number three one", 0.92 of its
    // own and no rival), and a clean "sleep" with the shipped grammars came
    // out as "three nine" (0.88 to 0.96); both were acted on. Such results
    // are now asked about, while the commands heard right in the same
    // conditions are taken as before. Each recording is decoded with the
    // last word held against the loop and without.
    bench::SpeechMaterial material(QDir::tempPath());
    const bench::Condition clean{bench::Condition::None, 0}, babble{bench::Condition::Babble, 20};
    const QStringList testGrammars{QStringLiteral("commands"), QStringLiteral("digits")};
    const QStringList shipped{QStringLiteral("system"), QStringLiteral("vic"), QStringLiteral("cancel"), QStringLiteral("confirmation"),
                              QStringLiteral("number"), QStringLiteral("garbage")};
    struct Case {
        const char* said;
        const char* value;
        const char* wrongStart;  // the wrong results looked at start so
        const QStringList* grammars;
        bench::Condition noise;
        std::vector<int> voices, speeds;
        unsigned seeds;
        bool numbers;
    } cases[] = {
        {"number three", "3", "3", &testGrammars, babble, {1, 4, 36}, {32, 48}, 12, true},
        {"number two five", "25", "25", &testGrammars, babble, {1, 4, 36}, {32, 48}, 12, true},
        {"sleep", "sleep", "", &shipped, clean, {1, 4, 36}, {35, 48}, 1, false},
    };
    const PocketSphinxTuning saved = PocketSphinxKit::tuning();
    RecognizersByRule recognizers{&testGrammars, {}};
    // [without the floors, with them][numbers, "sleep"]
    int wrongTaken[2][2] = {}, rightTaken[2] = {0, 0}, madeAsked = 0, heard = 0;
    for (const Case& c : cases)
        for (int voice : c.voices)
            for (int speed : c.speeds)
                for (unsigned seed = 1; seed <= c.seeds; ++seed) {
                    auto audio = material.say(QString::fromLatin1(c.said), bench::Voice{bench::Voice::Formant, {}, voice, {}}, speed);
                    material.addNoise(audio, c.noise, seed);
                    bool wrongTakenWithout = false;
                    for (int rule = 0; rule < 2; ++rule) {
                        PocketSphinxTuning t = saved;
                        // The digit floors ask about "three nine" too; this
                        // holds the last-word floors alone.
                        t.digitSureFloor = t.oneDigitSureFloor = -1e9;
                        if (rule == 0) t.lastWordFloor = t.optionalLastWordFloor = -1e9;
                        PocketSphinxKit::setTuning(t);
                        RecordingRecognizer* rec = recognizers.get(c.grammars, rule);
                        ASSERT_FALSE(HasFailure());
                        const auto o = rec->recognize(audio);
                        if (o.results.isEmpty()) continue;
                        const auto& top = o.results.first();
                        const QString value = top->semantic("value");
                        const bool taken = !o.competing && top->confidence >= 0.6f;
                        const bool wrong = value != QLatin1String(c.value) && value.startsWith(QLatin1String(c.wrongStart));
                        wrongTaken[rule][c.numbers ? 0 : 1] += wrong && taken;
                        rightTaken[rule] += value == QLatin1String(c.value) && taken;
                        if (rule == 0) {
                            wrongTakenWithout = wrong && taken;
                            continue;
                        }
                        ++heard;
                        if (wrongTakenWithout && !taken) {
                            ++madeAsked;
                            // Asked about, not dropped as noise.
                            EXPECT_TRUE(o.competing && top->confidence >= 0.43f)
                                << c.said << " by voice " << voice << " at speed " << speed << ", " << qPrintable(c.noise.name())
                                << " " << seed << ": heard " << qPrintable(top->result) << " (" << top->confidence << ")";
                        }
                    }
                }
    PocketSphinxKit::setTuning(saved);
    EXPECT_GT(heard, 70);
    // Without the floors, numbers with a digit of babble after them and
    // "sleep" as a number were acted on; with them, fewer such numbers and
    // no such "sleep".
    EXPECT_LT(wrongTaken[1][0], wrongTaken[0][0]);
    EXPECT_GT(wrongTaken[0][1], 0);
    EXPECT_EQ(wrongTaken[1][1], 0);
    EXPECT_GT(madeAsked, 0);
    // Every command heard right and taken without the floors is taken with
    // them.
    EXPECT_EQ(rightTaken[1], rightTaken[0]);
    EXPECT_GT(rightTaken[1], 30);
}

TEST(Digits, SpeechPulledOntoTheDigitsIsAskedAboutAndNumbersHeardNearTheLoopAreStillTaken) {
    // Where the grammars hold digits beside other words, speech of any kind
    // can be pulled onto the digit loop and acted on with a high score of its
    // own: "home" and "call" heard as "oh" in noise at 10 dB, "open the door"
    // as "oh seven four" in pink noise at 20 dB, "read me the news" as "three
    // three one two". Such results are now asked about unless they come near
    // the loop, while numbers said in the same noise are still taken, and
    // where only digits are expected nothing changes. Each recording is
    // decoded with the digit floors and without.
    bench::SpeechMaterial material(QDir::tempPath());
    const bench::Condition white10{bench::Condition::White, 10}, pink10{bench::Condition::Pink, 10},
        pink20{bench::Condition::Pink, 20};
    const QStringList testGrammars{QStringLiteral("commands"), QStringLiteral("digits")};
    const QStringList shipped{QStringLiteral("system"), QStringLiteral("vic"), QStringLiteral("cancel"), QStringLiteral("confirmation"),
                              QStringLiteral("number"), QStringLiteral("garbage")};
    const QStringList numberOnly{QStringLiteral("number")};
    const bench::Voice klatt{bench::Voice::Klatt, {}, 0, QStringLiteral("en-us+klatt")},
        klatt2{bench::Voice::Klatt, {}, 0, QStringLiteral("en-us+klatt2")},
        susan{bench::Voice::Formant, {}, 1, {}}, allison{bench::Voice::Formant, {}, 4, {}},
        kate{bench::Voice::Formant, {}, 36, {}};
    enum Kind { Pulled, Number };
    struct Case {
        const char* said;
        const char* value;  // Number: the value heard right
        Kind kind;
        const QStringList* grammars;
        std::vector<bench::Condition> noises;
        std::vector<bench::Voice> voices;
        int speed;
        unsigned seeds;
    } cases[] = {
        {"home", "", Pulled, &shipped, {white10, pink10}, {klatt}, 48, 6},
        {"call", "", Pulled, &shipped, {white10, pink10}, {klatt}, 48, 6},
        {"open the door", "", Pulled, &shipped, {pink20}, {klatt, klatt2}, 48, 6},
        {"read me the news", "", Pulled, &testGrammars, {pink20}, {allison, kate}, 32, 6},
        {"nine one one", "911", Number, &shipped, {white10, pink10, pink20}, {susan, allison, klatt}, 48, 2},
        {"two zero four", "204", Number, &shipped, {white10, pink10, pink20}, {susan, allison, klatt}, 48, 2},
        {"three five", "35", Number, &shipped, {pink20}, {susan, allison, klatt}, 35, 2},
        // Only digits expected: the same speech is taken as before.
        {"home", "", Pulled, &numberOnly, {white10, pink10}, {klatt}, 48, 6},
        {"call", "", Pulled, &numberOnly, {white10, pink10}, {klatt}, 48, 6},
    };
    const PocketSphinxTuning saved = PocketSphinxKit::tuning();
    RecognizersByRule recognizers{&testGrammars, {}};
    // [without the floors, with them]
    int pulledTaken[2] = {}, numbersTaken[2] = {}, onlyDigitsTaken[2] = {}, madeAsked = 0, numbersHeard = 0;
    int onlyDigitsChanged = 0, numbersNearLoop = 0;
    for (const Case& c : cases)
        for (const bench::Condition& noise : c.noises)
            for (const bench::Voice& voice : c.voices)
                for (unsigned seed = 1; seed <= c.seeds; ++seed) {
                    auto audio = material.say(QString::fromLatin1(c.said), voice, c.speed);
                    material.addNoise(audio, noise, seed);
                    bool pulledTakenWithout = false, numberTakenWithout = false;
                    QString without;
                    for (int rule = 0; rule < 2; ++rule) {
                        PocketSphinxTuning t = saved;
                        // The loud-noise digit floor asks about numbers at
                        // 10 dB too; this holds the digit floors alone.
                        t.digitLoudFloor = -1e9;
                        if (rule == 0) t.digitSureFloor = t.oneDigitSureFloor = -1e9;
                        PocketSphinxKit::setTuning(t);
                        RecordingRecognizer* rec = recognizers.get(c.grammars, rule);
                        ASSERT_FALSE(HasFailure());
                        const auto o = rec->recognize(audio);
                        if (o.results.isEmpty()) continue;
                        const auto& top = o.results.first();
                        const bool taken = !o.competing && top->confidence >= 0.6f;
                        const std::string where = std::string(c.said) + " by " + qPrintable(voice.variant) +
                                                  std::to_string(voice.index) + ", " + qPrintable(noise.name()) + " " +
                                                  std::to_string(seed) + ": heard " + qPrintable(top->result) + " (" +
                                                  std::to_string(top->confidence) + ")";
                        const QString outcome = QStringLiteral("%1 %2 %3").arg(top->result).arg(int(taken)).arg(int(o.competing));
                        if (c.grammars == &numberOnly) {
                            onlyDigitsTaken[rule] += taken && allDigits(top->result);
                            if (rule == 0) without = outcome;
                            else onlyDigitsChanged += outcome != without;
                            continue;
                        }
                        if (c.kind == Number) {
                            const bool right = top->semantic("value") == QLatin1String(c.value);
                            numbersTaken[rule] += taken && right;
                            numbersHeard += rule;
                            if (rule == 0) {
                                numberTakenWithout = taken && right;
                            } else if (numberTakenWithout &&
                                       rec->kit().lastDiagnostics().referenceMargin >= saved.digitSureFloor) {
                                // Near the loop a number is taken as before.
                                EXPECT_TRUE(taken) << where;
                                ++numbersNearLoop;
                            }
                            continue;
                        }
                        const bool pulled = allDigits(top->result) && taken;
                        pulledTaken[rule] += pulled;
                        if (rule == 0) {
                            pulledTakenWithout = pulled;
                        } else if (pulledTakenWithout && !taken) {
                            ++madeAsked;
                            // Asked about, not dropped as noise.
                            EXPECT_TRUE(o.competing && top->confidence >= 0.43f) << where;
                        }
                    }
                }
    PocketSphinxKit::setTuning(saved);
    // Without the floors speech pulled onto the digits was acted on; with
    // them it is asked about.
    EXPECT_GT(pulledTaken[0], 3);
    EXPECT_EQ(pulledTaken[1], 0);
    EXPECT_EQ(madeAsked, pulledTaken[0]);
    // Numbers said in the same noise are still taken (at 10 dB most are
    // not heard right at all).
    EXPECT_GT(numbersNearLoop, 5);
    EXPECT_GT(numbersTaken[1], 5);
    EXPECT_LE(numbersTaken[1], numbersTaken[0]);
    // Where only digits are expected, the same speech gives the same results,
    // some of them digits taken far behind the loop.
    EXPECT_EQ(onlyDigitsChanged, 0);
    EXPECT_GT(onlyDigitsTaken[1], 0);
}

TEST(OneWord, AWordHeardAsAnotherInLoudNoiseIsAskedAboutAndWordsHeardRightAreStillTaken) {
    // In white noise at 10 dB "next" by the Klatt voices was heard as "yes",
    // 3.2 to 3.9 per frame behind the phone loop (inside the one-word floor)
    // at 0.97 to 0.99 of its own, and acted on. Where the words stand little
    // above the noise around them, a one-word result is now taken at once
    // only nearer the loop, and asked about otherwise; the same words said
    // right, clean and in that noise, are taken as before where they come
    // that near. Each recording is decoded with the rule and without.
    bench::SpeechMaterial material(QDir::tempPath());
    const bench::Condition clean{bench::Condition::None, 0}, white10{bench::Condition::White, 10};
    const QStringList testGrammars{QStringLiteral("commands"), QStringLiteral("digits")};
    const bench::Voice klatt4{bench::Voice::Klatt, {}, 0, QStringLiteral("en-us+klatt4")},
        klatt5{bench::Voice::Klatt, {}, 0, QStringLiteral("en-us+klatt5")}, susan{bench::Voice::Formant, {}, 1, {}};
    struct Case {
        const char* said;
        std::vector<bench::Condition> noises;
        std::vector<bench::Voice> voices;
        std::vector<int> speeds;
        unsigned seeds;
    } cases[] = {
        {"next", {white10}, {klatt4, klatt5}, {32, 38, 45, 48}, 4},
        {"next", {clean}, {klatt4, klatt5, susan}, {32, 48}, 1},
        {"yes", {clean, white10}, {klatt4, klatt5, susan}, {32, 48}, 2},
        {"back", {clean, white10}, {klatt4, klatt5, susan}, {32, 48}, 2},
        {"no", {clean, white10}, {klatt4, klatt5, susan}, {32, 48}, 2},
    };
    const PocketSphinxTuning saved = PocketSphinxKit::tuning();
    RecognizersByRule recognizers{&testGrammars, {}};
    WithAndWithout tally;
    int cleanKept = 0, noisyKept = 0;
    forEachRecording(material, cases, [&](const Case& c, const std::vector<int16_t>& audio, const bench::Voice& voice,
                                          int speed, const bench::Condition& noise, unsigned seed) {
        ASSERT_NO_FATAL_FAILURE(decodeByRule(
            recognizers, &testGrammars, audio, Said{c.said, c.said, voice, speed, noise, seed}, tally,
            [](PocketSphinxTuning& t, int rule) {
                if (rule == 0) t.loudNoiseSnr = -1e9;
            },
            [](const RecognitionResult&) { return true; },
            [&](bool taken, bool asked, const PocketSphinxKit::Diagnostics& d, const std::string& where) {
                if (noise.noise == bench::Condition::None) {
                    // Clean, nothing moves.
                    EXPECT_TRUE(taken) << where;
                    ++cleanKept;
                } else if (d.referenceMargin >= saved.oneWordLoudFloor) {
                    // In the noise, near the loop a word is taken as before.
                    EXPECT_TRUE(taken) << where;
                    ++noisyKept;
                } else {
                    // Further behind, right after a question at worst.
                    EXPECT_TRUE(taken || asked) << where;
                }
            }));
    });
    EXPECT_GT(tally.heard, 80);
    // Without the rule "next" was taken for another word; with it fewer
    // such, each asked about.
    tally.expectFewerWrongTaken();
    EXPECT_GT(cleanKept, 10);
    EXPECT_GT(noisyKept, 3);
}

TEST(Digits, ANumberHeardAsOtherDigitsInLoudNoiseIsAskedAboutAndNumbersHeardRightAreStillTaken) {
    // In pink noise at 10 dB Festival's HTS voice's "number two five" was
    // heard as "one five two five" ("number" made into a digit), 5.9 and 7.45
    // per frame behind the phone loop, inside the digit floor, at 0.95 to 0.97
    // of its own and with no rival in the lattice, and acted on. With the
    // loud-noise digit floor set (it is off by default), where the words
    // stand little above the noise around them digits alone are taken at
    // once only nearer the loop, and asked about otherwise; numbers said
    // digit by digit in the same noise are taken as before where they come
    // that near. Each recording is decoded with the floor and without.
    bench::SpeechMaterial material(QDir::tempPath());
    const bench::Voice hts{bench::Voice::Festival, {}, 0, QStringLiteral("cmu_us_slt_arctic_hts")};
    if (!material.festivalHas(hts.variant)) GTEST_SKIP() << "Festival's HTS voice is not installed (scripts/install-deps)";
    const bench::Condition white10{bench::Condition::White, 10}, pink10{bench::Condition::Pink, 10};
    const QStringList testGrammars{QStringLiteral("commands"), QStringLiteral("digits")};
    const QStringList shipped{QStringLiteral("system"), QStringLiteral("vic"), QStringLiteral("cancel"), QStringLiteral("confirmation"),
                              QStringLiteral("number"), QStringLiteral("garbage")};
    const bench::Condition clean{bench::Condition::None, 0}, pink20{bench::Condition::Pink, 20};
    const bench::Voice allison{bench::Voice::Formant, {}, 4, {}}, klatt{bench::Voice::Klatt, {}, 0, QStringLiteral("en-us+klatt")},
        klatt2{bench::Voice::Klatt, {}, 0, QStringLiteral("en-us+klatt2")},
        klatt4{bench::Voice::Klatt, {}, 0, QStringLiteral("en-us+klatt4")};
    struct Case {
        const char* said;
        const char* value;  // heard right
        const QStringList* grammars;
        std::vector<bench::Condition> noises;
        std::vector<bench::Voice> voices;
        std::vector<int> speeds;
        unsigned seeds;
    } cases[] = {
        {"number two five", "25", &testGrammars, {pink10, white10}, {hts}, {38}, 6},
        // The Klatt voices' numbers come near the loop with the words little
        // above the noise around them (their sounds' own estimate), clean too.
        {"nine one one", "911", &shipped, {clean, pink20, pink10}, {klatt, klatt2, klatt4, allison}, {35, 48}, 1},
    };
    const PocketSphinxTuning saved = PocketSphinxKit::tuning();
    constexpr double kFloor = -5.5;
    RecognizersByRule recognizers{&testGrammars, {}};
    WithAndWithout tally;
    int numbersNearLoop = 0;
    forEachRecording(material, cases, [&](const Case& c, const std::vector<int16_t>& audio, const bench::Voice& voice,
                                          int speed, const bench::Condition& noise, unsigned seed) {
        ASSERT_NO_FATAL_FAILURE(decodeByRule(
            recognizers, c.grammars, audio, Said{c.said, c.value, voice, speed, noise, seed}, tally,
            [&](PocketSphinxTuning& t, int rule) { t.digitLoudFloor = rule == 0 ? -1e9 : kFloor; },
            [&](const RecognitionResult& top) { return allDigits(top.result); },
            [&](bool taken, bool asked, const PocketSphinxKit::Diagnostics& d, const std::string& where) {
                if (d.wordsToNoise >= saved.loudNoiseSnr || d.referenceMargin >= kFloor) {
                    // Where the rule holds a number near the loop,
                    // or does not hold it at all, it is taken as before.
                    EXPECT_TRUE(taken) << where;
                    numbersNearLoop += d.wordsToNoise < saved.loudNoiseSnr;
                } else {
                    // Further behind, right after a question at worst.
                    EXPECT_TRUE(taken || asked) << where;
                }
            }));
    });
    EXPECT_GT(tally.heard, 30);
    // Without the rule the HTS voice's number was taken as other digits;
    // with it fewer such, each asked about.
    tally.expectFewerWrongTaken();
    // Numbers said in the same noise are still taken where they come near
    // the loop.
    EXPECT_GT(numbersNearLoop, 1);
}
