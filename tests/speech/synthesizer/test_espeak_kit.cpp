/*
 * Checks the eSpeak speech kit and the inline tags it understands, against real synthesis, with a
 * capturing sink in place of a sound device. The tag tests turn marked-up text into segments
 * (words, cues, pauses, music) and look at their order, limits and wording. The kit tests take two
 * paths: renderText() hands back the samples of a text directly, while read() queues a prompt
 * whose audio goes to the sink and whose progress comes as events. A kit needs newSession(),
 * newReader() and setAudio(), in that order, before it reads.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cmath>
#include <thread>

#include "speech/audio/AudioOutputSink.h"
#include "speech/audio/AudioUtil.h"
#include "speech/synthesizer/Espeak.h"
#include "speech/synthesizer/EspeakKit.h"
#include "speech/synthesizer/InlineTags.h"
#include "speech/synthesizer/TTSEngine.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    // The full path is needed: an unqualified call would find this very function and recurse
    // without end.
    return ::tavrel::test::waitFor(done, ms);
}

struct Delegate : TTSEngineDelegate {
    QList<int> states;
    QStringList errors;
    void didFinishConfiguration(bool ok, const QString& text) override {
        // Only failures are kept, so an empty list means that no configuration step reported an
        // error.
        if (!ok) errors << text;
    }
    void readerStateChangedTo(const QVariantMap& d) override { states << d.value(READER_STATE_DETAIL_NEW_STATE).toInt(); }
};

// Checks with EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one; a failed step is reported, but the kit is still handed back.
std::shared_ptr<EspeakKit> openKit(std::shared_ptr<CapturingAudioSink> sink) {
    auto kit = std::make_shared<EspeakKit>();
    EXPECT_EQ(kit->newSession(), 0);
    EXPECT_EQ(kit->newReader(), 0);
    EXPECT_EQ(kit->setAudio(sink, ttskit::kSampleRate, 0), 0);
    return kit;
}

// Fraction of 10 ms frames louder than -40 dBFS.
double voicedShare(const std::vector<int16_t>& s, int rate) {
    // At 22050 Hz a frame is 220 samples. The rate must be at least 100, since a frame of 0
    // samples would never move the loop on.
    const size_t frame = size_t(rate / 100);
    size_t loud = 0, all = 0;
    // Only whole frames count; a shorter rest at the end is left out of both numbers.
    for (size_t i = 0; i + frame <= s.size(); i += frame, ++all)
        if (rmsDbfs(s.data() + i, frame) > -40) ++loud;
    // Audio shorter than one frame gives 0 instead of a division by zero.
    return all ? double(loud) / double(all) : 0;
}
}  // namespace

TEST(InlineTags, SplitsPausesCuesAndMusicAndCapsPauses) {
    // Gives cue, "Hello", pause, "world", pause, "end", pause, "x": eight segments. The second
    // pause is a number too big for 32 bits, which must come out as the cap and not as a wrapped
    // value; the last has no number and takes the default.
    auto segs = parseInlineTags(QStringLiteral("\\item=throat Hello \\pause=250 world\\pause=999999999999 end\\pause x"));
    ASSERT_EQ(segs.size(), 8);
    EXPECT_EQ(segs[0].kind, SpeechSegment::Cue);
    EXPECT_EQ(segs[0].text, "throat");
    EXPECT_EQ(segs[1].text.trimmed(), "Hello");
    EXPECT_EQ(segs[2].kind, SpeechSegment::Pause);
    EXPECT_EQ(segs[2].ms, 250);
    EXPECT_EQ(segs[4].ms, kMaxPauseMs);
    EXPECT_EQ(segs[6].kind, SpeechSegment::Pause);
    EXPECT_EQ(segs[6].ms, kDefaultPauseMs);
    // The tag's fields share the segment's members: ms holds the fade-in of a start and the
    // fade-out of a stop, and text holds the file name. "Buy now" is the segment between them.
    auto mix = parseInlineTags(QStringLiteral("\\audio(mix=jingle.wav,loop;fadein=2000;volume=20)Buy now\\audio(fadeout=1000;mix2play)"));
    ASSERT_EQ(mix.size(), 3);
    EXPECT_EQ(mix[0].kind, SpeechSegment::MixStart);
    EXPECT_EQ(mix[0].text, "jingle.wav");
    EXPECT_TRUE(mix[0].loop);
    EXPECT_EQ(mix[0].ms, 2000);
    EXPECT_EQ(mix[0].volume, 20);
    EXPECT_EQ(mix[2].kind, SpeechSegment::MixStop);
    EXPECT_EQ(mix[2].ms, 1000);
}

namespace {

// A text given to the kit, and the one text segment eSpeak gets of it.
struct TextAndSpoken {
    const char* text;
    const char* spoken;
};

template <size_t N>
void expectReachesEspeakAs(const TextAndSpoken (&cases)[N]) {
    for (const TextAndSpoken& c : cases) {
        const auto segs = parseInlineTags(QString::fromUtf8(c.text));
        // Guards the segs[0] below and leaves the helper at the first text that does not give
        // exactly one segment, so later cases are then not tried.
        ASSERT_EQ(segs.size(), 1) << c.text;
        EXPECT_EQ(segs[0].text, QString::fromUtf8(c.spoken)) << c.text;
    }
}

}  // namespace

// A full stop opening a one-character word is a pause before a letter;
// every other full stop reaches eSpeak as written.
TEST(InlineTags, AFullStopBeforeALoneLetterIsAPauseNotADot) {
    // In ".7," the comma ends the word, so a lone digit is split off like a lone letter. ".net"
    // has more than one character after the stop, and the stops inside "3.5" and "e.g." follow a
    // character, so they open no word.
    const TextAndSpoken cases[] = {
        {".A", ". A"},
        {"4 ,or, .A", "4 ,or, . A"},
        {"3 ,or, .7, then", "3 ,or, . 7, then"},
        {" . Hello there", " . Hello there"},
        {"www.example.com", "www.example.com"},
        {"3.5 percent", "3.5 percent"},
        {"e.g. this", "e.g. this"},
        {".net is a word", ".net is a word"},
        {"the end.", "the end."},
    };
    expectReachesEspeakAs(cases);
}

// A question or exclamation mark with the next sentence glued to it (a
// reply made of two texts) ends its sentence; eSpeak would run the two
// words into one. Marks inside other text reach eSpeak as written.
TEST(InlineTags, ASentenceGluedToAQuestionOrExclamationMarkStartsAfterIt) {
    // In each text that changes, a capital follows the mark directly. A space, another mark or a
    // small letter after it, as in "?q=" and "a?b", leaves the text alone.
    const TextAndSpoken cases[] = {
        {"how about now?Hello! I think this is enough.", "how about now? Hello! I think this is enough."},
        {"how about now?Weather is fine", "how about now? Weather is fine"},
        {"Done!Next one", "Done! Next one"},
        {"how about now? Hello", "how about now? Hello"},
        {"What?!", "What?!"},
        {"see example.com/?q=Tavrel", "see example.com/?q=Tavrel"},
        {"a?b", "a?b"},
    };
    expectReachesEspeakAs(cases);
}

TEST(InlineTags, MusicOnlyFromInsideTheMusicFolder) {
    test::TempFolders folders;
    QDir(folders.resources()).mkpath("Music");
    // A real, readable file of 0.1 s, so that a refusal below comes from where the file lies and
    // not from what it holds.
    PcmAudio tone{22050, std::vector<int16_t>(2205, 1000)};
    ASSERT_TRUE(writeWavFile(folders.resourcePath("Music/tone.wav"), tone));
    ASSERT_TRUE(writeWavFile(folders.resourcePath("secret.wav"), tone));
    ASSERT_TRUE(writeWavFile(folders.documentPath("outside.wav"), tone));
    EXPECT_EQ(resolveMusicFile("tone.wav"), QFileInfo(folders.resourcePath("Music/tone.wav")).canonicalFilePath());
    // The first three name files that do exist, the second once its ".." parts are folded, so
    // finding a file is not enough to have it accepted. The null name must give an empty path too.
    for (const QString& bad : {QStringLiteral("../secret.wav"), QStringLiteral("Music/../../secret.wav"),
                               folders.documentPath("outside.wav"), QStringLiteral("/etc/passwd"), QStringLiteral("missing.wav"),
                               QString()})
        EXPECT_TRUE(resolveMusicFile(bad).isEmpty()) << qPrintable(bad);
    // A link inside the folder that leads out is refused too.
    ASSERT_TRUE(QFile::link(folders.documentPath("outside.wav"), folders.resourcePath("Music/link.wav")));
    EXPECT_TRUE(resolveMusicFile("link.wav").isEmpty());
}

TEST(EspeakKit, VoicesAndLanguagesOfTheAssistant) {
    auto kit = openKit(std::make_shared<CapturingAudioSink>());
    int h = 0;
    for (const char* name : {"Allison", "Kate", "Susan"}) EXPECT_EQ(kit->newVoice(name, &h), 0) << name;
    EXPECT_EQ(kit->newVoice("Dave", &h), ttskit::ErrUnknownVoice);
    EXPECT_EQ(kit->newLanguage("EnglishUs", &h), 0);
    // Uses the handle while it is still the one from the successful call; the refused language
    // below passes the same variable.
    EXPECT_EQ(kit->setLanguage(h), 0);
    EXPECT_EQ(kit->newLanguage("German", &h), ttskit::ErrUnknownLanguage);
    // A speed out of range is refused, not clamped.
    EXPECT_EQ(kit->setSpeed(101), ttskit::ErrBadArgument);
    EXPECT_NE(kit->errorMessage(ttskit::ErrUnknownVoice), kit->errorMessage(ttskit::ErrEngine));
    // 40 is also the speed that configPersona() sets, so a persona speaks at 175 words a minute.
    EXPECT_EQ(EspeakKit::wordsPerMinute(40), 175);
    EXPECT_LT(EspeakKit::wordsPerMinute(20), 175);
    EXPECT_GT(EspeakKit::wordsPerMinute(60), 175);
}

TEST(EspeakKit, RendersRealSpeechWhosePauseAndSpeedShowInLength) {
    auto kit = openKit(std::make_shared<CapturingAudioSink>());
    auto plain = kit->renderText("go to the next page");
    const double seconds = double(plain.size()) / ttskit::kSampleRate;
    EXPECT_GT(seconds, 0.7);
    EXPECT_LT(seconds, 3.0);
    EXPECT_GT(rmsDbfs(plain), -30.0);
    EXPECT_GT(voicedShare(plain, ttskit::kSampleRate), 0.4);

    auto paused = kit->renderText("go to the \\pause=1000 next page");
    // One second of pause should add about kSampleRate samples. The sizes are unsigned: a shorter
    // result would wrap to a huge number and still fail here.
    EXPECT_NEAR(double(paused.size() - plain.size()) / ttskit::kSampleRate, 1.0, 0.35);
    auto capped = kit->renderText("go to the \\pause=60000 next page");
    EXPECT_LT(double(capped.size()) / ttskit::kSampleRate, seconds + kMaxPauseMs / 1000.0 + 0.5);

    ASSERT_EQ(kit->setSpeed(80), 0);
    auto fast = kit->renderText("go to the next page");
    EXPECT_LT(fast.size(), plain.size() * 3 / 4);
    // Back to the starting speed, so that only the volume differs from the plain rendering.
    ASSERT_EQ(kit->setSpeed(40), 0);
    ASSERT_EQ(kit->setVolume(25), 0);
    auto quiet = kit->renderText("go to the next page");
    // A quarter of the amplitude is 20 * log10(0.25), about -12 dB.
    EXPECT_NEAR(rmsDbfs(quiet), rmsDbfs(plain) - 12.0, 1.0);
}

TEST(EspeakKit, BackgroundMusicIsMixedUnderTheWords) {
    test::TempFolders folders;
    QDir(folders.resources()).mkpath("Music");
    PcmAudio tone{16000, {}};
    // Half a second at a peak of 8000. It holds exactly 220 cycles of 440 Hz, so the loop joins
    // without a jump.
    for (int i = 0; i < 8000; ++i) tone.samples.push_back(int16_t(8000 * std::sin(i * 2 * M_PI * 440 / 16000)));
    ASSERT_TRUE(writeWavFile(folders.resourcePath("Music/tone.wav"), tone));
    auto kit = openKit(std::make_shared<CapturingAudioSink>());
    auto words = kit->renderText("\\pause=1000 hello");
    auto mixed = kit->renderText("\\audio(mix=tone.wav,loop;fadein=0;volume=50)\\pause=1000 hello\\audio(fadeout=500;mix2play)");
    // The leading pause is silent without music and carries the tone with it.
    EXPECT_LT(rmsDbfs(words.data() + 2205, 11025), -60);
    // Volume 50 halves the peak to 4000, an RMS of about 2828 or -21.3 dBFS. At 22050 Hz the
    // window runs from 0.1 s to 0.6 s, past the end of the half-second file, so it also needs the
    // loop.
    EXPECT_NEAR(rmsDbfs(mixed.data() + 2205, 11025), 20 * std::log10(4000 / std::sqrt(2.0) / 32768.0), 1.5);
    EXPECT_GT(mixed.size(), words.size());  // the fade-out plays after the words
    auto refused = kit->renderText("\\audio(mix=../../etc/passwd,loop;volume=50)\\pause=1000 hello");
    // Refused music costs only the music: the pause and the word are still made, at the same
    // length.
    EXPECT_EQ(refused.size(), words.size());
    EXPECT_LT(rmsDbfs(refused.data() + 2205, 11025), -60);
}

TEST(EspeakKit, WrapperReadsThroughKitToSinkWithEvents) {
    auto sink = std::make_shared<CapturingAudioSink>();
    auto kit = std::make_shared<EspeakKit>();
    auto keep = sink;
    Delegate d;
    auto engine = TTSEngine::init(&d, kit);
    ASSERT_TRUE(engine);
    // init() opens the session and sets an audio output itself, so the capturing sink has to be
    // put in afterwards.
    ASSERT_EQ(kit->setAudio(sink, ttskit::kSampleRate, 0), 0);
    EXPECT_TRUE(engine->configPersona(36, 1));  // Kate
    engine->read("\\item=throat Welcome back");
    ASSERT_TRUE(waitFor([&] { return d.states.size() >= 2; }));
    // The cue and the words are one prompt, so they give one start and one end between them.
    EXPECT_EQ(d.states, QList<int>({ReaderStateSpeaking, ReaderStateIdle}));
    EXPECT_EQ(sink->sampleRate(), ttskit::kSampleRate);
    EXPECT_GT(sink->samples().size(), size_t(ttskit::kSampleRate / 2));
    EXPECT_TRUE(d.errors.isEmpty());
}

TEST(EspeakKit, StopEndsReadsAndDropsWaitingOnes) {
    auto sink = std::make_shared<CapturingAudioSink>();
    auto kit = openKit(sink);
    std::mutex m;
    QList<QPair<quint64, int>> events;
    kit->setCallback([&](const ttskit::Event& e) {
        std::lock_guard<std::mutex> g(m);
        events.append({e.promptId, e.type});
    });
    quint64 a = 0, b = 0;
    // Two hundred words keep the first read busy, so that the second is still waiting when the
    // stop comes.
    ASSERT_EQ(kit->read(QByteArray("one ").repeated(200), true, &a), 0);
    ASSERT_EQ(kit->read("two", true, &b), 0);
    EXPECT_NE(a, b);
    kit->stop();
    // Takes the lock itself, so it must not be called with m held.
    auto count = [&](quint64 id, int type) {
        std::lock_guard<std::mutex> g(m);
        return events.count(qMakePair(id, type));
    };
    ASSERT_TRUE(waitFor([&] { return count(a, ttskit::TTSEVT_ENDOFSPEECH) > 0 && count(b, ttskit::TTSEVT_ENDOFSPEECH) > 0; }));
    // Each prompt gets exactly one end, even the one that never started; whoever tracks open
    // prompts relies on it to close them.
    EXPECT_EQ(count(a, ttskit::TTSEVT_ENDOFSPEECH), 1);
    EXPECT_EQ(count(b, ttskit::TTSEVT_ENDOFSPEECH), 1);
    EXPECT_EQ(count(b, ttskit::TTSEVT_AUDIOSTART), 0);
    // The long read was cut off: far less than its minute of speech was made.
    EXPECT_LT(sink->samples().size(), size_t(ttskit::kSampleRate * 20));
}

TEST(EspeakKit, AudioReachesTheSinkWhileTheRestIsStillBeingMadeAndIsWhatTheTextRendersTo) {
    // eSpeak NG holds its lock while it makes a text: a first piece that
    // arrives while another thread cannot take that lock came before the
    // whole text was made.
    struct ProbeSink : CapturingAudioSink {
        // -1 before the first piece, then 1 if the eSpeak lock was held when it came and 0 if it
        // was free.
        std::atomic<int> firstWhileMaking{-1};
        bool write(const int16_t* samples, size_t count) override {
            if (firstWhileMaking.load() == -1) {
                bool free = false;
                // The write may run on the very thread that holds the lock, where try_lock() could
                // not give a usable answer, so a fresh thread asks. The join makes its answer
                // ready before it is read.
                std::thread([&] {
                    free = espeakMutex().try_lock();
                    if (free) espeakMutex().unlock();
                }).join();
                firstWhileMaking = free ? 0 : 1;
            }
            return CapturingAudioSink::write(samples, count);
        }
    };
    auto sink = std::make_shared<ProbeSink>();
    auto kit = std::make_shared<EspeakKit>();
    ASSERT_EQ(kit->newSession(), 0);
    ASSERT_EQ(kit->newReader(), 0);
    ASSERT_EQ(kit->setAudio(sink, ttskit::kSampleRate, 0), 0);
    // Away from full volume, so that the last check shows whether the pieces and the whole are
    // scaled alike; halving twice would read 6 dB lower.
    ASSERT_EQ(kit->setVolume(50), 0);
    std::atomic<int> ends{0};
    kit->setCallback([&](const ttskit::Event& e) {
        if (e.type == ttskit::TTSEVT_ENDOFSPEECH) ++ends;
    });
    const QByteArray text = "\\item=throat Here is the next item in your list. \\pause=250 It was posted yesterday by "
                            "your friend Anna, and it has three comments and a photo of the beach at sunset.";
    ASSERT_EQ(kit->read(text, true, nullptr), 0);
    ASSERT_TRUE(waitFor([&] { return ends.load() == 1; }));
    EXPECT_EQ(sink->firstWhileMaking.load(), 1);
    EXPECT_EQ(sink->prompts(), 1);
    // Piece by piece, the audio of the text made whole (eSpeak NG varies a
    // little from one making to the next): all of it, at the same volume.
    const auto played = sink->samples();
    const auto whole = kit->renderText(text);
    // A piece lost or played twice would show in the length.
    EXPECT_NEAR(double(played.size()), double(whole.size()), whole.size() * 0.01);
    EXPECT_NEAR(rmsDbfs(played), rmsDbfs(whole), 0.5);
}
