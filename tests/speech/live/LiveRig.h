#pragma once
// The live audio rig: the assistant as a user's machine runs it, through a
// real sound server: a PulseAudio daemon of the test's own with a null sink
// as the speaker and a virtual microphone (a second null sink fed with
// paplay, its monitor remapped to a plain source, as Qt Multimedia offers
// no monitor as an input), the sample server, and the real program
// offscreen. It signs in silently with remembered credentials, as a
// returning user does, and follows the conversation through the console's
// one line per exchange and the speaker's monitor.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariantMap>
#include <cmath>
#include <csignal>
#include <optional>
#include <sys/prctl.h>

#include "data/records/User.h"
#include "data/session/TavrelCache.h"
#include "speech/audio/AudioUtil.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"
#include "support/TestSupport.h"
#include "ui/shell/TypedCommands.h"

namespace tavrel::live {

constexpr int kRate = 16000;
constexpr size_t kFrame = kRate / 50;  // 20 ms
constexpr double kVoicedDbfs = -50.0;  // the speaker plays digital silence between sentences
inline const QString kSpeaker = QStringLiteral("tavrel_speaker");
inline const QString kMicFeed = QStringLiteral("tavrel_micfeed");
inline const QString kMic = QStringLiteral("tavrel_mic");

// Generous: the machine may be busy with other builds and tests.
constexpr int kStartMs = 90000;
constexpr int kAnswerMs = 45000;
constexpr int kQuietMs = 90000;

// A process of the test's: it dies with the test, even when the test
// crashes, and is always stopped, politely first.
class Child {
public:
    Child() {
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void stop() {
        // Its output is no longer wanted (the readers may be going away).
        QObject::disconnect(&process, nullptr, nullptr, nullptr);
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool running() const { return process.state() == QProcess::Running; }

    QProcess process;
};

inline bool runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env, QString* out = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return false;
    // Ends on its own; the event loop keeps running meanwhile.
    const bool done = test::waitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
    if (!done) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The sound server: its socket, state and configuration in a folder of its own.
class Pulse {
public:
    bool start() {
        if (!dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
        const QString d = dir_.path();
        const QString socket = d + QStringLiteral("/native");
        QFile script(d + QStringLiteral("/tavrel.pa"));
        if (!script.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write the server's script"));
        script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                    "load-module module-null-sink sink_name=%2\n"
                                    "load-module module-null-sink sink_name=%3\n"
                                    "load-module module-remap-source source_name=%4 master=%3.monitor\n"
                                    "set-default-sink %2\n"
                                    "set-default-source %4\n")
                         .arg(socket, kSpeaker, kMicFeed, kMic)
                         .toUtf8());
        script.close();
        QFile client(d + QStringLiteral("/client.conf"));
        if (!client.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write the client configuration"));
        client.write("autospawn = no\n");
        client.close();
        for (const char* sub : {"runtime", "state", "config"}) QDir(d).mkpath(QString::fromLatin1(sub));

        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), d);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), d + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), d + QStringLiteral("/config"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), d + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), d + QStringLiteral("/state"));
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), d + QStringLiteral("/client.conf"));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);

        daemon_.process.setProcessEnvironment(env);
        daemon_.process.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.process.start(QStringLiteral("pulseaudio"),
                              {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                               QStringLiteral("--system=false"), QStringLiteral("-n"), QStringLiteral("-F"),
                               script.fileName(), QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"),
                               QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr")});
        if (!daemon_.process.waitForStarted(10000))
            return fail(QStringLiteral("the pulseaudio program could not be started (%1); scripts/install-deps installs it")
                            .arg(daemon_.process.errorString()));
        // Ready when it answers on its socket.
        const bool up = test::waitFor([&] { return !daemon_.running() || runTool(QStringLiteral("pactl"), {"info"}, env); }, 30000);
        if (!up || !daemon_.running())
            return fail(QStringLiteral("the PulseAudio daemon did not come up: %1")
                            .arg(QString::fromUtf8(daemon_.process.readAll()).right(2000)));
        return true;
    }

    // The speaker heard by the microphone, as a laptop's is: what the
    // speaker plays comes back into the microphone `latencyMs` later, at
    // `volumePercent` of its level (PulseAudio's volume scale). Answers
    // whether the loop runs.
    // TAVREL_LIVE_LOOP_ARGS adds the module's arguments of a tuning run
    // (adjust_time=0: the loop's rate is not adjusted, so its delay holds
    // still as a real laptop's does).
    bool loopSpeakerIntoMicrophone(int latencyMs, int volumePercent) {
        QString out;
        QStringList args = {QStringLiteral("load-module"), QStringLiteral("module-loopback"),
                            QStringLiteral("source=%1.monitor").arg(kSpeaker), QStringLiteral("sink=%1").arg(kMicFeed),
                            QStringLiteral("latency_msec=%1").arg(latencyMs), QStringLiteral("source_dont_move=true"),
                            QStringLiteral("sink_dont_move=true")};
        args += qEnvironmentVariable("TAVREL_LIVE_LOOP_ARGS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!runTool(QStringLiteral("pactl"), args, env, &out))
            return fail(QStringLiteral("the loopback could not be loaded: %1").arg(out));
        // The loopback's stream into the microphone is the one sink input
        // not of a client.
        if (!runTool(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, env, &out))
            return fail(QStringLiteral("the sink inputs cannot be listed"));
        for (const QString& line : out.split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() > 3 && f[3].contains(QStringLiteral("loopback")))
                return runTool(QStringLiteral("pactl"), {QStringLiteral("set-sink-input-volume"), f[0], QStringLiteral("%1%").arg(volumePercent)}, env) ||
                       fail(QStringLiteral("the loopback's volume cannot be set"));
        }
        return fail(QStringLiteral("no loopback stream: %1").arg(out));
    }

    // The speaker stops taking audio (as a device taken by another program
    // or a sound server that stalls does), or takes it again.
    bool suspendSpeaker(bool suspended) {
        return runTool(QStringLiteral("pactl"),
                       {QStringLiteral("suspend-sink"), kSpeaker, suspended ? QStringLiteral("1") : QStringLiteral("0")}, env) ||
               fail(QStringLiteral("the speaker could not be suspended or resumed"));
    }

    // The sound server's own echo canceller between the microphone and the
    // speaker, set up as a user does with one line: it offers the cancelled
    // pair as "tavrel_mic.echo-cancel" and "tavrel_speaker.echo-cancel".
    bool loadServerEchoCanceller(const QString& arguments) {
        QString out;
        return runTool(QStringLiteral("pactl"),
                       {QStringLiteral("load-module"), QStringLiteral("module-echo-cancel"),
                        QStringLiteral("source_master=%1").arg(kMic), QStringLiteral("sink_master=%1").arg(kSpeaker), arguments},
                       env, &out) ||
               fail(QStringLiteral("module-echo-cancel could not be loaded: %1").arg(out));
    }

    QString error() const { return error_; }
    QProcessEnvironment env;  // for every client: the server's socket and no autospawn

private:
    bool fail(const QString& why) {
        error_ = why;
        return false;
    }
    QTemporaryDir dir_;
    Child daemon_;
    QString error_;
};

// What the speaker plays, from its sink's monitor, as 16 kHz mono. The null
// sink runs on its own clock, so the count of samples is the time.
class SpeakerMonitor {
public:
    bool start(const QProcessEnvironment& env) {
        rec_.process.setProcessEnvironment(env);
        QObject::connect(&rec_.process, &QProcess::readyReadStandardOutput, &rec_.process, [this] {
            pending_ += rec_.process.readAllStandardOutput();
            const qsizetype whole = pending_.size() / 2 * 2;
            const auto* s = reinterpret_cast<const int16_t*>(pending_.constData());
            samples_.insert(samples_.end(), s, s + whole / 2);
            pending_.remove(0, whole);
        });
        rec_.process.start(QStringLiteral("parec"),
                           {QStringLiteral("--device=%1.monitor").arg(kSpeaker), QStringLiteral("--format=s16le"),
                            QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                            QStringLiteral("--latency-msec=20")});
        return rec_.process.waitForStarted(10000) && test::waitFor([&] { return samples_.size() > kFrame; }, 30000);
    }
    size_t now() const { return samples_.size(); }
    bool voiced(size_t frame) const { return rmsDbfs(samples_.data() + frame * kFrame, kFrame) > kVoicedDbfs; }
    // Seconds of sound played since the sample `from`.
    double voicedSince(size_t from) const {
        size_t n = 0;
        for (size_t f = from / kFrame; (f + 1) * kFrame <= samples_.size(); ++f) n += voiced(f);
        return double(n) * kFrame / kRate;
    }
    // How loud the speaker played between two samples (dB of the mean
    // square, full scale 0), over the frames that were not silence; -100
    // where it played nothing.
    double levelDbfs(size_t from, size_t to) const {
        double sum = 0;
        size_t n = 0;
        for (size_t f = from / kFrame; (f + 1) * kFrame <= std::min(to, samples_.size()); ++f) {
            const int16_t* s = samples_.data() + f * kFrame;
            if (rmsDbfs(s, kFrame) < -80.0) continue;
            for (size_t i = 0; i < kFrame; ++i) sum += double(s[i]) * s[i];
            n += kFrame;
        }
        return n ? 10.0 * std::log10(std::max(sum / double(n), 1e-9) / (32768.0 * 32768.0)) : -100.0;
    }
    // Whether nothing was played during the last `seconds`.
    bool quietFor(double seconds) const {
        const size_t frames = size_t(seconds * kRate / kFrame);
        const size_t total = samples_.size() / kFrame;
        if (total < frames) return false;
        for (size_t f = total - frames; f < total; ++f)
            if (voiced(f)) return false;
        return true;
    }

private:
    Child rec_;
    QByteArray pending_;
    std::vector<int16_t> samples_;
};

// Whether `heard` is the command `said`: the same words, or another wording
// the general commands' grammar gives the same meaning ("what is the date
// today" for "what is the date"), read as the program reads a typed command.
inline bool sameCommand(const QString& heard, const QString& said) {
    if (heard == said) return true;
    static const QStringList names{QStringLiteral("system")};
    static const QMap<QString, QString> grammars = [] {
        QFile file(test::sourcePath(QStringLiteral("resources/grammars/system.gram")));
        QMap<QString, QString> read;
        if (file.open(QIODevice::ReadOnly)) read.insert(names.first(), QString::fromUtf8(file.readAll()));
        // A grammar that cannot be read or parsed gives no command a meaning.
        if (!interpretTypedWords(QStringLiteral("what time is it"), read, names))
            ADD_FAILURE() << "cannot read a meaning from " << qPrintable(file.fileName());
        return read;
    }();
    // Each phrase is read once: the tests' waits ask this every few ms.
    static QHash<QString, QVariantMap> meanings;
    auto meaning = [](const QString& words) {
        auto it = meanings.constFind(words);
        if (it == meanings.constEnd()) {
            const std::optional<HeardResult> read = interpretTypedWords(words, grammars, names);
            it = meanings.insert(words, read ? read->semanticValue : QVariantMap());
        }
        return *it;
    };
    const QVariantMap a = meaning(heard);
    return !a.isEmpty() && a == meaning(said);
}

// One line of the console per exchange: heard: "words" (0.91) | answered: "..."
struct Exchange {
    QString heard;  // empty: nothing heard (an answer nobody asked for)
    QString answered;  // "-" when nothing was answered
};

class Assistant {
public:
    bool start(const QProcessEnvironment& env) {
        clock_.start();
        app_.process.setProcessEnvironment(env);
        QObject::connect(&app_.process, &QProcess::readyReadStandardError, &app_.process, [this] {
            partial_ += app_.process.readAllStandardError();
            qsizetype nl;
            while ((nl = partial_.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(partial_.left(nl));
                partial_.remove(0, nl + 1);
                lines_ << QStringLiteral("[%1 s] ").arg(clock_.elapsed() / 1000.0, 0, 'f', 1) + line;
                // TAVREL_LIVE_CONSOLE=1 shows the program's console as it comes.
                static const bool show = qEnvironmentVariableIntValue("TAVREL_LIVE_CONSOLE") == 1;
                if (show) std::fprintf(stderr, "%s\n", qPrintable(lines_.last()));
                static const QRegularExpression re(QStringLiteral("heard: (-|\"([^\"]*)\" \\([0-9.]+\\)) \\| answered: (.*)$"));
                const auto m = re.match(line);
                if (m.hasMatch()) exchanges_.append({m.captured(2), m.captured(3)});
            }
        });
        app_.process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        // Another build of the program may be set beside this one (before and after a change).
        app_.process.start(qEnvironmentVariable("TAVREL_LIVE_PROGRAM", QStringLiteral(TAVREL_BINARY_DIR "/app/tavrel")), {});
        return app_.process.waitForStarted(10000);
    }
    bool running() const { return app_.running(); }
    qint64 pid() const { return app_.process.processId(); }
    const QList<Exchange>& exchanges() const { return exchanges_; }
    // The answer to the words (in any wording of the same command), among
    // the exchanges from `from` on.
    QString answerTo(const QString& words, qsizetype from) const {
        for (qsizetype i = from; i < exchanges_.size(); ++i)
            if (sameCommand(exchanges_[i].heard, words)) return exchanges_[i].answered;
        return {};
    }
    // Whether any line of the console holds the text, and how many do.
    bool saidLine(const QString& text) const { return linesWith(text) > 0; }
    int linesWith(const QString& text) const {
        int n = 0;
        for (const QString& line : lines_) n += line.contains(text);
        return n;
    }
    QString console() const { return lines_.mid(std::max<qsizetype>(0, lines_.size() - 200)).join(QLatin1Char('\n')); }
    void stop() { app_.stop(); }

private:
    Child app_;
    QElapsedTimer clock_;
    QByteArray partial_;
    QStringList lines_;
    QList<Exchange> exchanges_;
};

class SampleServer {
public:
    bool start(const QString& data) {
        server_.process.start(QStringLiteral(TAVREL_BINARY_DIR "/tools/sample-server/tavrel-sample-server"),
                              {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--https-port"),
                               QStringLiteral("0"), QStringLiteral("--data"), data});
        if (!server_.process.waitForStarted(10000)) return false;
        QByteArray out;
        static const QRegularExpression re(QStringLiteral("listening http=([0-9]+) https=([0-9]+)"));
        return test::waitFor(
            [&] {
                out += server_.process.readAllStandardOutput();
                const auto m = re.match(QString::fromUtf8(out));
                if (!m.hasMatch()) return false;
                http = m.captured(1);
                https = m.captured(2);
                return true;
            },
            30000);
    }
    QString http, https;

private:
    Child server_;
};


// The rig with the assistant signed in; the microphone hears only what the
// test says into it unless a condition loops the speaker in.
class LiveWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulse.start()) << "PulseAudio could not be started, so the live audio path is NOT tested: "
                                   << qPrintable(pulse.error());
        // The sample world with every skill switched off: the dashboard lists
        // nothing, so no skill names or item numbers compete with the
        // commands said here.
        const QString data = fixtures.filePath(QStringLiteral("fixtures"));
        ASSERT_TRUE(test::copyDirectory(test::sourcePath(QStringLiteral("tools/sample-server/fixtures")), data));
        for (const QString& name : QDir(data + QStringLiteral("/skills")).entryList(QDir::Files)) {
            QFile skill(data + QStringLiteral("/skills/") + name);
            ASSERT_TRUE(skill.open(QIODevice::ReadWrite));
            QByteArray xml = skill.readAll();
            xml.replace("<attribute refID=\"hidden\"><value>false</value>", "<attribute refID=\"hidden\"><value>true</value>");
            ASSERT_TRUE(skill.resize(0) && skill.seek(0));
            ASSERT_EQ(skill.write(xml), xml.size());
        }
        ASSERT_TRUE(server.start(data)) << "the sample server did not start";
        ASSERT_TRUE(monitor.start(pulse.env)) << "the speaker's monitor cannot be recorded";

        // A returning user who ticked "Sign me in next time".
        User demo;
        demo.setUserName(QStringLiteral("demo"));
        demo.setPassword(QStringLiteral("tavrel-demo"));
        TavrelCache::saveClientUserInformation(demo);
        // A returning user, who has seen the tutorial of this content version:
        // the sign-in is welcomed and listening is not held by the tutorial.
        QFile version(folders.resourcePath(QStringLiteral("demo.ver")));
        if (version.open(QIODevice::ReadOnly))
            TavrelCache::saveSettingsInformation({{QString::fromLatin1(version.readAll()).trimmed(), QStringLiteral("true")}},
                                                 QStringLiteral("demo"), QStringLiteral("0"), QStringLiteral("demo"));
        TavrelCache::finalizeClass();  // the database is the program's from now on

        QProcessEnvironment env = pulse.env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavrel.voice.info=true"));
        env.insert(QStringLiteral("TAVREL_DOCUMENTS_DIR"), folders.documents());
        env.insert(QStringLiteral("TAVREL_RESOURCES_DIR"), folders.resources());
        env.insert(QStringLiteral("TAVREL_SERVER_HOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("TAVREL_SERVER_HTTPPORT"), server.http);
        env.insert(QStringLiteral("TAVREL_SERVER_HTTPSPORT"), server.https);
        env.insert(QStringLiteral("TAVREL_TLS_CAFILE"), QStringLiteral(TAVREL_BINARY_DIR "/tools/sample-server/tls/ca.pem"));
        ASSERT_TRUE(prepareRoom()) << qPrintable(pulse.error());
        ASSERT_TRUE(app.start(env)) << "the assistant did not start";
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "---- the assistant's console, last lines:\n%s\n", qPrintable(app.console()));
        app.stop();
    }

    // What the microphone hears besides the user, set up before the
    // assistant starts: nothing but the user unless a suite says otherwise.
    virtual bool prepareRoom() { return true; }

    // Plays words into the microphone, as another voice than the assistant's,
    // at `level` of the synthesiser's full level.
    // `after`: a sound that comes after the words (a click).
    bool say(const QString& words, double level = 1.0, const std::vector<int16_t>& after = {}) {
        auto samples = speaker.say(words, 4, 40);
        if (level != 1.0)
            for (auto& s : samples) s = int16_t(std::lround(s * level));
        samples.insert(samples.end(), after.begin(), after.end());
        std::vector<int16_t> padded(kRate / 4, 0);
        padded.insert(padded.end(), samples.begin(), samples.end());
        padded.resize(padded.size() + kRate / 4, 0);
        const QString file = dir.filePath(QString(words).replace(' ', '_') + QStringLiteral(".wav"));
        if (!writeWavFile(file, {kRate, padded})) return false;
        return runTool(QStringLiteral("paplay"), {QStringLiteral("--device=%1").arg(kMicFeed), file}, pulse.env);
    }

    bool waitQuiet() { return test::waitFor([&] { return monitor.quietFor(1.5); }, kQuietMs); }

    // Whether the assistant is left asking which command it heard ("Did you
    // mean ...", "I didn't get that quite well. Say 1 for ..."): the last
    // exchange it answered is such a question. Until it is answered it
    // listens for nothing else.
    bool asking() const {
        const QList<Exchange>& all = app.exchanges();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all[i].answered == QStringLiteral("-")) continue;
            return all[i].answered.startsWith(QStringLiteral("\"Did you mean")) ||
                   all[i].answered.startsWith(QStringLiteral("\"I didn't get that quite well"));
        }
        return false;
    }

    // With a looped speaker the assistant may take its own voice for a
    // command it is unsure of and ask about it; a test that needs it to
    // listen again cancels the question first.
    void putAwayQuestion() {
        for (int i = 0; i < 3 && asking(); ++i) {
            const qsizetype before = app.exchanges().size();
            say(QStringLiteral("cancel"));
            test::waitFor([&] { return app.exchanges().size() > before; }, 20000);
            waitQuiet();
        }
    }

    // The welcome, on the console and on the speaker; then quiet.
    bool welcomed() {
        if (!test::waitFor([&] { return !app.exchanges().isEmpty() || !app.running(); }, kStartMs)) {
            ADD_FAILURE() << "no welcome on the console";
            return false;
        }
        if (!app.running()) {
            ADD_FAILURE() << "the assistant stopped";
            return false;
        }
        EXPECT_TRUE(app.exchanges().first().heard.isEmpty());
        EXPECT_NE(app.exchanges().first().answered, QStringLiteral("-"));
        EXPECT_TRUE(test::waitFor([&] { return monitor.voicedSince(0) >= 1.0; }, kAnswerMs)) << "the welcome was not played";
        return waitQuiet();
    }

    test::TempFolders folders{true};
    QTemporaryDir dir;
    QTemporaryDir fixtures;
    Pulse pulse;
    SampleServer server;
    SpeakerMonitor monitor;
    Assistant app;
    SynthesizedSpeaker speaker;
};

}  // namespace tavrel::live
