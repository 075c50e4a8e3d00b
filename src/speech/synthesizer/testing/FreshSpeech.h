#pragma once
// eSpeak NG speech for tests, benchmarks and tuning runs, rendered in a new
// process each time: eSpeak NG carries state from phrase to phrase (its
// voicing's phase and flutter, the C library's random numbers, the silence
// after a phrase), so in one process the same phrase comes out a little
// different after different others, and a test's recordings would hang on
// which tests ran before it. Rendered fresh, a phrase's samples depend on
// the phrase, voice and speed alone.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "speech/synthesizer/Espeak.h"

namespace tavrel::freshspeech {

// The helper, built in the same build tree as the tests and benchmarks that
// use it: where their build says (TAVREL_BINARY_DIR), or else found from the
// running program's folder upwards (build/tests/..., build/bench/...).
inline QString helperPath() {
    static const QString path = [] {
        const QString tail = QStringLiteral("tools/tavrel-fresh-speech/tavrel-fresh-speech");
#ifdef TAVREL_BINARY_DIR
        if (QFileInfo(QStringLiteral(TAVREL_BINARY_DIR "/") + tail).isExecutable()) return QStringLiteral(TAVREL_BINARY_DIR "/") + tail;
#endif
        QDir dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
        do {
            if (QFileInfo(dir.filePath(tail)).isExecutable()) return dir.filePath(tail);
        } while (dir.cdUp());
        return QString();
    }();
    return path;
}

// What was rendered in this process, by the helper's arguments and text.
struct Rendered {
    std::mutex lock;
    std::map<std::pair<QStringList, QString>, std::vector<int16_t>> samples;
};
inline Rendered& rendered() {
    static Rendered r;
    return r;
}

// The next request of every phrase starts the helper again (for a test of
// the rendering itself).
inline void forgetRendered() {
    std::lock_guard<std::mutex> g(rendered().lock);
    rendered().samples.clear();
}

// The helper's arguments (tools/tavrel-fresh-speech); 22050 Hz samples, or
// none when it cannot be run.
inline std::vector<int16_t> run(const QStringList& arguments, const QString& text) {
    // A phrase always renders the same, so each is rendered once a process:
    // a new process per phrase is slow under the sanitizers.
    Rendered& r = rendered();
    const std::pair<QStringList, QString> key{arguments, text};
    {
        std::lock_guard<std::mutex> g(r.lock);
        if (auto it = r.samples.find(key); it != r.samples.end()) return it->second;
    }
    const QString helper = helperPath();
    QProcess p;
    if (!helper.isEmpty()) p.start(helper, arguments);
    if (helper.isEmpty() || !p.waitForStarted(30000)) {
        std::fprintf(stderr, "tavrel-fresh-speech cannot be started (is it built?)\n");
        return {};
    }
    p.write(text.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "tavrel-fresh-speech failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    std::vector<int16_t> samples(size_t(out.size()) / sizeof(int16_t));
    if (!samples.empty()) std::memcpy(samples.data(), out.constData(), samples.size() * sizeof(int16_t));
    std::lock_guard<std::mutex> g(r.lock);
    r.samples.emplace(key, samples);
    return samples;
}

// As the synthesiser kit says it: voice an index of TTSEngine::AvailableVoices
// (-1: the kit's own, as the assistant speaks), speed the kit's.
inline std::vector<int16_t> kit(const QString& text, int voice, int speed) {
    return run({QStringLiteral("kit"), QString::number(voice), QString::number(speed)}, text);
}

// Plain eSpeak NG, as espeak::render.
inline std::vector<int16_t> espeak(const EspeakVoice& voice, int wordsPerMinute, int pitch, const QString& text) {
    return run({QStringLiteral("espeak"), voice.name, voice.language, QString::number(wordsPerMinute), QString::number(pitch)},
               text);
}

}  // namespace tavrel::freshspeech
