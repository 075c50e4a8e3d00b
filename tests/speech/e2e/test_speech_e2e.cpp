// The real kits end to end: eSpeak NG speaks, the audio goes through the
// microphone path into PocketSphinx, and the wrapper hands on the command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "speech/audio/AudioUtil.h"
#include "speech/audio/BufferAudioSource.h"
#include "speech/audio/EchoCanceller.h"
#include "speech/recognizer/ASREngine.h"
#include "speech/recognizer/PocketSphinxKit.h"
#include "speech/recognizer/RecordingRecognizer.h"
#include "speech/synthesizer/EspeakKit.h"
#include "speech/synthesizer/TTSEngine.h"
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
    static auto kit = [] {
        auto k = std::make_shared<EspeakKit>();
        k->newSession();
        k->newReader();
        return k;
    }();
    int handle = 0;
    kit->newVoice(TTSEngine::AvailableVoices(voice), &handle);
    kit->setVoice(handle);
    kit->setSpeed(speed);
    return resample(kit->renderText(text.toUtf8()), ttskit::kSampleRate, 16000);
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
    std::unique_ptr<ASREngine> engine;
    void SetUp() override {
        auto source = std::make_unique<BufferAudioSource>(8.0);
        mic = source.get();
        engine = std::make_unique<ASREngine>(&listener, std::make_shared<PocketSphinxKit>(), std::move(source));
        ASSERT_TRUE(engine->hasSession()) << qPrintable(listener.errors.join('\n'));
        engine->buildDynamicSrcGrammar(fixture("commands.gram"), "commands");
        engine->buildDynamicSrcGrammar(fixture("digits.gram"), "digits");
        engine->activateROs({"commands", "digits"});
        ASSERT_TRUE(waitFor([&] { return engine->isRecognizing(); }, 5000));
        ASSERT_TRUE(listener.errors.isEmpty()) << qPrintable(listener.errors.join('\n'));
    }
    void TearDown() override {
        engine->stopRecognition();
        engine.reset();
    }
    // Says the text into the microphone and waits for what the wrapper makes of it.
    bool say(const std::vector<int16_t>& audio) {
        const int before = listener.outcomes();
        mic->queue(audio);
        return waitFor([&] { return listener.outcomes() > before; }, 15000);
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

TEST(Recordings, EchoOfTheAssistantsOwnVoiceIsCancelled) {
    // The assistant reads; its voice comes back into the microphone with a
    // delay and the room's attenuation, and the user starts a command over it.
    const auto own22 = [] {
        auto k = std::make_shared<EspeakKit>();
        k->newSession();
        k->newReader();
        return k->renderText("Here is the next item in your list. It was posted yesterday by your friend, and it has three comments.");
    }();
    const auto own16 = resample(own22, ttskit::kSampleRate, 16000);
    const auto command = speak("my options", 1, 40);
    std::vector<int16_t> mic(own16.size() + 16000, 0);
    mixInto(mic, own16, 480, 0.3);  // 30 ms echo path
    mixInto(mic, command, 16000 * 3, 1.0);
    EchoCanceller aec;
    std::vector<int16_t> cleaned = mic;
    const size_t block = 320;
    for (size_t pos = 0; pos < cleaned.size(); pos += block) {
        const size_t n = std::min(block, cleaned.size() - pos);
        const size_t from = pos * 22050 / 16000;
        if (from < own22.size()) aec.playback(own22.data() + from, std::min(own22.size() - from, n * 22050 / 16000), ttskit::kSampleRate);
        aec.process(cleaned.data() + pos, n);
    }
    // Once the filter has converged the echo is far weaker, and the user's
    // words are kept (their level barely changes).
    const double echoBefore = rmsDbfs(mic.data() + 16000 * 2, 16000);
    const double echoAfter = rmsDbfs(cleaned.data() + 16000 * 2, 16000);
    EXPECT_LT(echoAfter, echoBefore - 10.0);
    const double commandBefore = rmsDbfs(mic.data() + 16000 * 3, command.size());
    const double commandAfter = rmsDbfs(cleaned.data() + 16000 * 3, command.size());
    EXPECT_GT(commandAfter, commandBefore - 3.0);
}
