// Talking over the assistant on the live rig: the user says a command while
// the assistant is still reading an answer. With a headset the microphone
// hears only the user; on a laptop it also hears the speaker, looped back
// by the sound server after a delay the program does not know. Each
// condition counts the commands answered, the commands taken that nobody
// said (the assistant's own voice taken for a command), and how long the
// assistant read.
//
// CI runs the headset condition and asserts floors with room to spare;
// TAVREL_LIVE_TABLE=1 runs every condition and prints the table of figures
// (two to six minutes a condition). The laptop's floors are the goal, not
// yet met.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "LiveRig.h"

using namespace tavrel;
using namespace tavrel::live;

namespace {

struct Condition {
    const char* name;
    int loopMs;  // 0: the microphone does not hear the speaker
    int loopVolume;  // percent, PulseAudio's scale
    bool inCi;
    // The user has set up the sound server's echo canceller and asked the
    // program to use it (audio/echoCanceller=auto) in place of its own.
    bool serverCanceller = false;
};

const Condition kConditions[] = {
    {"headset", 0, 0, true},
    {"laptop_60ms_50pct", 60, 50, false},
    {"laptop_60ms_100pct", 60, 100, false},
    {"laptop_200ms_50pct", 200, 50, false},
    {"laptop_200ms_100pct", 200, 100, false},
    {"headset_server_canceller", 0, 0, false, true},
    {"laptop_60ms_50pct_server_canceller", 60, 50, false, true},
    {"laptop_60ms_100pct_server_canceller", 60, 100, false, true},
    {"laptop_200ms_50pct_server_canceller", 200, 50, false, true},
    {"laptop_200ms_100pct_server_canceller", 200, 100, false, true},
};

// The one line a user runs (the module's arguments); TAVREL_LIVE_SERVER_AEC
// tries others.
QString serverCancellerArguments() {
    return qEnvironmentVariable("TAVREL_LIVE_SERVER_AEC",
                                QStringLiteral("aec_method=webrtc aec_args=\"analog_gain_control=0 noise_suppression=0 extended_filter=1\""));
}

// Commands that answer with words and leave the screen as it is.
const QStringList kCommands = {
    QStringLiteral("what time is it"),     QStringLiteral("what is the date"),   QStringLiteral("where am i"),
    QStringLiteral("are you smart"),       QStringLiteral("what is pandora"),    QStringLiteral("what is the number one app"),
    QStringLiteral("do you like pandora"), QStringLiteral("i love you"),         QStringLiteral("what is your favorite app"),
    QStringLiteral("recommend a music app"),
};
// Said in quiet, its answer is the reading the commands are said over.
const QString kReading = QStringLiteral("introduce yourself");
// A user's voice reaches a microphone well below the full level the
// assistant's own voice is handed to the speaker at.
constexpr double kUserLevel = 0.3;

struct Tally {
    int said = 0;        // commands said over the assistant's voice
    int answered = 0;    // ... heard with their words and answered
    int heardNotAnswered = 0;  // ... heard with their words, and turned down
    int notSaid = 0;     // commands answered that nobody said
    double readingSeconds = 0;  // the speaker's voiced time
    QStringList notes;
};

std::mutex tableLock;
std::vector<std::pair<QString, Tally>>& table() {
    static std::vector<std::pair<QString, Tally>> rows;
    return rows;
}

bool fullTable() { return qEnvironmentVariableIntValue("TAVREL_LIVE_TABLE") == 1; }

// The readings with nobody talking; TAVREL_LIVE_READINGS=N reads longer
// (50: about five minutes of the assistant's voice in all).
int readingsAlone() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TAVREL_LIVE_READINGS", &ok);
    return ok && n >= 0 ? n : fullTable() ? 12 : 3;
}

}  // namespace

class LiveTalkOver : public LiveWorld, public ::testing::WithParamInterface<Condition> {
protected:
    void SetUp() override {
        if (!GetParam().inCi && !fullTable()) GTEST_SKIP() << "only with TAVREL_LIVE_TABLE=1";
        // The program uses the server's canceller where the user set it up.
        if (GetParam().serverCanceller) qputenv("TAVREL_AUDIO_ECHOCANCELLER", "auto");
        LiveWorld::SetUp();
    }
    void TearDown() override {
        LiveWorld::TearDown();
        qunsetenv("TAVREL_AUDIO_ECHOCANCELLER");
    }
    bool prepareRoom() override {
        if (GetParam().serverCanceller && !pulse.loadServerEchoCanceller(serverCancellerArguments())) return false;
        return !GetParam().loopMs || pulse.loopSpeakerIntoMicrophone(GetParam().loopMs, GetParam().loopVolume);
    }
    static void TearDownTestSuite() {
        std::lock_guard<std::mutex> g(tableLock);
        if (table().empty()) return;
        std::printf("\n| condition | commands said over the assistant, answered | commands taken that nobody said | "
                    "assistant's reading |\n|---|---|---|---|\n");
        for (const auto& [name, t] : table())
            std::printf("| %s | %d of %d | %d | %.0f s |\n", qPrintable(name), t.answered, t.said, t.notSaid,
                        t.readingSeconds);
        table().clear();
    }

    // Counts the exchanges from `from` on that answered words nobody said.
    int takenNotSaid(qsizetype from, const QStringList& said, QStringList* notes) const {
        int n = 0;
        for (qsizetype i = from; i < app.exchanges().size(); ++i) {
            const Exchange& e = app.exchanges()[i];
            if (e.heard.isEmpty() || e.answered == QStringLiteral("-")) continue;
            if (std::any_of(said.begin(), said.end(), [&](const QString& w) { return sameCommand(e.heard, w); })) continue;
            ++n;
            *notes << QStringLiteral("taken \"%1\"").arg(e.heard);
        }
        return n;
    }

    // One command over the reading: the reading is asked for in quiet, and
    // the command said once the assistant has been reading for a moment.
    // Answers false when the reading did not come (nothing was said over it).
    bool overReading(const QString& words, Tally* t) {
        // A question the assistant was left asking (its own voice taken for
        // a command it was unsure of, counted below) would take the request
        // for the reading as its answer, and every reading after it.
        putAwayQuestion();
        const qsizetype before = app.exchanges().size();
        if (!say(kReading, kUserLevel)) return false;
        const size_t asked = monitor.now();
        if (!test::waitFor([&] { return monitor.voicedSince(asked) >= 0.6; }, kAnswerMs)) {
            t->notes << QStringLiteral("no reading for \"%1\"").arg(words);
            return false;
        }
        const size_t start = monitor.now();
        if (!say(words, kUserLevel)) return false;
        // Most of the command went over the assistant's voice.
        const double over = monitor.voicedSince(start) / (double(monitor.now() - start) / kRate);
        ++t->said;
        test::waitFor([&] { return !app.answerTo(words, before).isEmpty(); }, 20000);
        const QString answer = app.answerTo(words, before);
        // A question back ("Did you mean ...") is not an answer; it is
        // turned down so that the next reading is not taken as the reply.
        const bool question = answer.startsWith(QStringLiteral("\"Did you mean"));
        if (question) {
            waitQuiet();
            // The "no" is heard on its own before the next request is said:
            // said within the end silence, the two were one utterance, the
            // question stayed open and every later reading was lost.
            const qsizetype asked = app.exchanges().size();
            say(QStringLiteral("no"), kUserLevel);
            test::waitFor([&] { return app.exchanges().size() > asked; }, 20000);
        }
        if (answer == QStringLiteral("-")) ++t->heardNotAnswered;
        if (!answer.isEmpty() && answer != QStringLiteral("-") && !question)
            ++t->answered;
        else
            t->notes << QStringLiteral("\"%1\" %2 (%3 % over the voice)")
                            .arg(words, answer.isEmpty() ? QStringLiteral("not heard") : QStringLiteral("not answered"))
                            .arg(int(over * 100));
        waitQuiet();
        t->notSaid += takenNotSaid(before, {kReading, words, QStringLiteral("no")}, &t->notes);
        std::fprintf(stderr, "  \"%s\" over %d %% of the voice: %s\n", qPrintable(words), int(over * 100),
                     answer.isEmpty() ? "not heard" : qPrintable(answer.left(60)));
        return true;
    }

    // A reading with nobody talking.
    void readingAlone(Tally* t) {
        putAwayQuestion();
        const qsizetype before = app.exchanges().size();
        if (!say(kReading, kUserLevel)) return;
        test::waitFor([&] { return !app.answerTo(kReading, before).isEmpty(); }, kAnswerMs);
        waitQuiet();
        t->notSaid += takenNotSaid(before, {kReading}, &t->notes);
    }
};

TEST_P(LiveTalkOver, CommandsSaidOverTheAssistantAreAnsweredAndItsOwnVoiceIsNot) {
    const Condition& c = GetParam();
    ASSERT_TRUE(welcomed());
    Tally t;
    // The welcome, heard back on a laptop, is no command either.
    t.notSaid += takenNotSaid(0, {}, &t.notes);
    EXPECT_FALSE(app.saidLine(QStringLiteral("the speaker is not taking audio")))
        << "the speaker played the welcome, yet the console says it takes no audio";
    for (const QString& words : kCommands) overReading(words, &t);
    // Set up by the user, the server's canceller is the one used.
    if (c.serverCanceller) {
        EXPECT_TRUE(app.saidLine(QStringLiteral("the sound server's echo canceller is used (%1.echo-cancel)").arg(kMic)));
    }
    for (int i = 0; i < readingsAlone(); ++i) readingAlone(&t);
    t.readingSeconds = monitor.voicedSince(0);
    std::printf("%s: %d of %d answered over the assistant; %d taken that nobody said, over %.0f s of its voice; %s\n", c.name,
                t.answered, t.said, t.notSaid, t.readingSeconds, qPrintable(t.notes.join(QStringLiteral("; "))));
    {
        std::lock_guard<std::mutex> g(tableLock);
        table().emplace_back(QString::fromLatin1(c.name), t);
    }
    // Floors with room to spare: the machine may be loaded, and the
    // assistant's timing with it.
    ASSERT_GE(t.said, 8) << "the readings did not come";
    EXPECT_GE(t.answered, c.loopMs ? t.said - 3 : t.said - 2) << qPrintable(t.notes.join(QStringLiteral("; ")));
    EXPECT_EQ(t.notSaid, 0) << qPrintable(t.notes.join(QStringLiteral("; ")));
    // A microphone that does not hear the speaker hands the recogniser the
    // user's words as they were said: heard with the right words, a command
    // is answered as it is in quiet, not turned down as if it were mostly
    // filler.
    if (!c.loopMs) {
        EXPECT_EQ(t.heardNotAnswered, 0) << qPrintable(t.notes.join(QStringLiteral("; ")));
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, LiveTalkOver, ::testing::ValuesIn(kConditions),
                         [](const ::testing::TestParamInfo<Condition>& info) { return std::string(info.param.name); });

// The speaker looped into the microphone, as on a laptop: a command said
// over a reading is heard with its words (answered, or asked about when a
// rival comes close), not lost inside one utterance that runs from the
// reading's first word to its last. Up to three readings, so that one
// turned down on a loaded machine does not fail it; the rate over ten is
// the table's (TAVREL_LIVE_TABLE=1).
class LiveLoopedSpeaker : public LiveWorld {
protected:
    bool prepareRoom() override { return pulse.loopSpeakerIntoMicrophone(60, 50); }
    // The welcome, heard back, may come before it on the console (turned
    // down): any exchange nobody asked for is the welcome. Then quiet.
    bool welcomedOverTheLoop() {
        const bool welcomed = test::waitFor(
            [&] {
                for (const Exchange& e : app.exchanges())
                    if (e.heard.isEmpty() && e.answered != QStringLiteral("-")) return true;
                return !app.running();
            },
            kStartMs);
        if (!welcomed || !app.running()) return false;
        waitQuiet();
        return true;
    }
};

TEST_F(LiveLoopedSpeaker, ACommandSaidOverAReadingIsHeard) {
    ASSERT_TRUE(welcomedOverTheLoop());
    const QString command = QStringLiteral("what is the date");
    QStringList heard;
    bool done = false;
    for (int attempt = 0; attempt < 3 && !done; ++attempt) {
        putAwayQuestion();
        const qsizetype before = app.exchanges().size();
        ASSERT_TRUE(say(kReading, kUserLevel));
        const size_t asked = monitor.now();
        if (!test::waitFor([&] { return monitor.voicedSince(asked) >= 0.6; }, kAnswerMs)) continue;
        ASSERT_TRUE(say(command, kUserLevel));
        done = test::waitFor([&] { return !app.answerTo(command, before).isEmpty(); }, 20000);
        waitQuiet();
        for (qsizetype i = before; i < app.exchanges().size(); ++i) heard << app.exchanges()[i].heard;
    }
    EXPECT_TRUE(done) << "heard over three readings: " << qPrintable(heard.join(QStringLiteral(", ")));
}

// The speaker looped into the microphone at full volume: the user's voice
// stands 10 dB under the assistant's there. While they talk over a reading
// the speaker plays it much quieter until they stop, and the command is
// heard (answered, or asked about). Up to three readings, as above.
class LiveLoudSpeaker : public LiveLoopedSpeaker {
protected:
    bool prepareRoom() override { return pulse.loopSpeakerIntoMicrophone(60, 100); }
};

TEST_F(LiveLoudSpeaker, TheReadingIsTurnedDownWhileACommandIsSaidOverItAndTheCommandIsHeard) {
    ASSERT_TRUE(welcomedOverTheLoop());
    const QString command = QStringLiteral("what is the date");
    QStringList heard, levels;
    bool answered = false, down = false;
    for (int attempt = 0; attempt < 3 && !(answered && down); ++attempt) {
        putAwayQuestion();
        const qsizetype before = app.exchanges().size();
        ASSERT_TRUE(say(kReading, kUserLevel));
        const size_t asked = monitor.now();
        if (!test::waitFor([&] { return monitor.voicedSince(asked) >= 0.6; }, kAnswerMs)) continue;
        const size_t start = monitor.now();
        ASSERT_TRUE(say(command, kUserLevel));
        const size_t end = monitor.now();
        // The reading's last half second before the command, against what
        // it played once the speaker had time to turn down (the words start
        // a quarter second into what is played, and the microphone, the
        // canceller and the speaker's buffer take another quarter) until
        // the command's end (a quarter second of silence follows it).
        const double reading = monitor.levelDbfs(start - kRate / 2, start);
        const double during = monitor.levelDbfs(start + kRate * 3 / 4, end - kRate / 4);
        levels << QStringLiteral("%1 dB, then %2 dB").arg(reading, 0, 'f', 1).arg(during, 0, 'f', 1);
        down = down || (reading > -60.0 && during <= reading - 12.0);
        answered = answered || test::waitFor([&] { return !app.answerTo(command, before).isEmpty(); }, 20000);
        waitQuiet();
        for (qsizetype i = before; i < app.exchanges().size(); ++i) heard << app.exchanges()[i].heard;
    }
    std::fprintf(stderr, "  the reading played at %s\n", qPrintable(levels.join(QStringLiteral("; "))));
    EXPECT_TRUE(down) << "the reading played at " << qPrintable(levels.join(QStringLiteral("; ")));
    EXPECT_TRUE(answered) << "heard over the readings: " << qPrintable(heard.join(QStringLiteral(", ")));
}

// The speaker looped into the microphone, as on a laptop: while the
// assistant reads, the canceller finds where its voice comes back (the
// loudness of the microphone following the reference's at one lag), and
// keeps finding it, reading after reading. It prints what it finds with
// TAVREL_AEC_TRACE=path.
class LiveEchoPath : public LiveLoopedSpeaker {
protected:
    void SetUp() override {
        qputenv("TAVREL_AEC_TRACE", "path");
        LiveLoopedSpeaker::SetUp();
    }
    void TearDown() override {
        LiveLoopedSpeaker::TearDown();
        qunsetenv("TAVREL_AEC_TRACE");
    }
};

TEST_F(LiveEchoPath, TheCancellerFindsWhereTheSpeakerComesBack) {
    ASSERT_TRUE(welcomedOverTheLoop());
    // Two readings. The assistant may take its own welcome for a command it
    // asks about (the echo is not what this test measures): the question is
    // put away and the reading asked for again.
    for (int i = 0; i < 2; ++i) {
        bool answered = false;
        for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
            putAwayQuestion();
            const qsizetype before = app.exchanges().size();
            ASSERT_TRUE(say(kReading));
            answered = test::waitFor([&] { return !app.answerTo(kReading, before).isEmpty(); }, kAnswerMs);
            waitQuiet();
        }
        ASSERT_TRUE(answered);
    }
    static const QRegularExpression re(QStringLiteral("trace [0-9.]+ path spread .* correlation (-?[0-9.]+)"));
    int estimates = 0, found = 0;
    for (const QString& line : app.console().split(QLatin1Char('\n'))) {
        const auto m = re.match(line);
        if (!m.hasMatch()) continue;
        ++estimates;
        found += m.captured(1).toDouble() >= 0.8;
    }
    // Every half second of the welcome and two readings. The assistant's
    // pauses, the first estimates of a reading and the loop's own drift
    // miss it now and then (about half of them on a loaded machine); a
    // reference out of step with the echo finds it in none.
    ASSERT_GE(estimates, 10) << qPrintable(app.console());
    EXPECT_GE(found * 3, estimates) << found << " of " << estimates << " estimates found the echo\n" << qPrintable(app.console());
}

// The speaker looped into the microphone at full volume: a short sound
// (the chime when the assistant stops listening, after "be quiet") comes
// back into the microphone as loud as it is played. It goes out through
// the program's own speaker, so the canceller's reference holds it where
// the microphone hears it and takes it off like the speech. Read from the
// canceller's trace (TAVREL_AEC_TRACE_FILE): every loud frame of the
// microphone after the command has the reference loud around it.
class LiveShortSounds : public LiveLoopedSpeaker {
protected:
    void SetUp() override {
        trace = dir.filePath(QStringLiteral("trace.txt"));
        qputenv("TAVREL_AEC_TRACE_FILE", trace.toUtf8());
        LiveLoopedSpeaker::SetUp();
    }
    void TearDown() override {
        LiveLoopedSpeaker::TearDown();
        qunsetenv("TAVREL_AEC_TRACE_FILE");
    }
    bool prepareRoom() override { return pulse.loopSpeakerIntoMicrophone(60, 100); }
    QString trace;
};

TEST_F(LiveShortSounds, TheChimeIsInTheCancellersReference) {
    ASSERT_TRUE(welcomedOverTheLoop());
    const QString command = QStringLiteral("be quiet");
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        putAwayQuestion();
        const qsizetype before = app.exchanges().size();
        ASSERT_TRUE(say(command));
        heard = test::waitFor([&] { return !app.answerTo(command, before).isEmpty(); }, 20000);
    }
    ASSERT_TRUE(heard) << "\"be quiet\" was not heard";
    // The chime (0.43 s) on the speaker, then quiet.
    ASSERT_TRUE(waitQuiet());

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(trace);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // After the command's words: from the moment its utterance was decoded.
    static const QRegularExpression utt(QStringLiteral("^([0-9.]+) utt decoded .*\"be quiet\""));
    static const QRegularExpression aec(QStringLiteral("^[0-9.]+ aec cap ([0-9.]+) [CPQ] ref (-?[0-9.]+) (?:refmax -?[0-9.]+ )?mic (-?[0-9.]+)"));
    double decodedMs = -1;
    struct Frame {
        double ms, ref, mic;
    };
    std::vector<Frame> frames;
    for (const QString& line : lines) {
        if (const auto m = utt.match(line); m.hasMatch()) decodedMs = m.captured(1).toDouble();
        if (const auto m = aec.match(line); m.hasMatch() && m.captured(1).toDouble() > 0)
            frames.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    ASSERT_GT(decodedMs, 0) << "no utterance \"be quiet\" in the trace";
    // Levels in dB of the mean square sample (90: full scale). The chime
    // comes back near full scale; the reference around a frame reaches back
    // and forth over more than the loop's delay and the time line's drift.
    constexpr double kLoud = 60, kPlayed = 50, kAroundMs = 300;
    int loud = 0, unreferenced = 0;
    QStringList missing;
    for (const Frame& f : frames) {
        if (f.ms < decodedMs || f.mic < kLoud) continue;
        ++loud;
        double ref = -100;
        for (const Frame& g : frames)
            if (std::abs(g.ms - f.ms) <= kAroundMs) ref = std::max(ref, g.ref);
        if (ref < kPlayed) {
            ++unreferenced;
            if (missing.size() < 10) missing << QStringLiteral("%1 ms: mic %2, reference at most %3").arg(f.ms - decodedMs, 0, 'f', 0).arg(f.mic).arg(ref);
        }
    }
    std::fprintf(stderr, "  the chime: %d loud frames in the microphone, %d with nothing played around them\n", loud, unreferenced);
    // The microphone heard the chime: 43 frames of 10 ms, most of them loud.
    ASSERT_GE(loud, 10) << "the microphone did not hear the chime";
    // A frame or two at its edges may fall outside the window.
    EXPECT_LE(unreferenced, 3) << unreferenced << " of " << loud << " loud frames with nothing played around them:\n"
                               << qPrintable(missing.join(QLatin1Char('\n')));
}
