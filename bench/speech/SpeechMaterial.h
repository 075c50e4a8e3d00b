#pragma once
// The speech the recogniser's benchmark and tuning tool listen to: three
// synthesisers (eSpeak NG's formant voices, its Klatt voices, and Festival's
// diphone voice, made from recordings of a real speaker) and steady white,
// pink or babble noise at a chosen SNR. Festival is a separate program that
// takes seconds to start, so its recordings are made in one batch and kept
// in the build tree.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "speech/audio/AudioUtil.h"
#include "speech/synthesizer/Espeak.h"
#include "speech/synthesizer/EspeakKit.h"
#include "speech/synthesizer/testing/SynthesizedSpeaker.h"

namespace tavrel::bench {

struct Voice {
    // Formant: one of the assistant's voices; Klatt and Variant: an eSpeak NG
    // voice and variant named in variant.
    enum Kind { Formant, Klatt, Festival, Variant };
    Kind kind = Formant;
    QString name;     // as printed
    int index = 0;    // Formant: the assistant's voice number
    QString variant;  // Klatt: eSpeak NG's voice and variant, e.g. "en-us+klatt2"; Festival: its voice
};

inline const QString kFestivalKed = QStringLiteral("ked_diphone");

// The assistant's three voices, three of eSpeak NG's Klatt variants of
// American English, and Festival's diphone voice.
inline std::vector<Voice> speechVoices() {
    return {{Voice::Formant, QStringLiteral("Susan"), 1, {}},
            {Voice::Formant, QStringLiteral("Allison"), 4, {}},
            {Voice::Formant, QStringLiteral("Kate"), 36, {}},
            {Voice::Klatt, QStringLiteral("klatt"), 0, QStringLiteral("en-us+klatt")},
            {Voice::Klatt, QStringLiteral("klatt2"), 0, QStringLiteral("en-us+klatt2")},
            {Voice::Klatt, QStringLiteral("klatt4"), 0, QStringLiteral("en-us+klatt4")},
            {Voice::Festival, QStringLiteral("festival-ked"), 0, kFestivalKed}};
}

// Voices no threshold is ever set on: none of them speaks in the tuning set
// or in the babble. eSpeak NG's male formant variants and two Klatt
// variants, Festival's other American diphone voice and its HTS voice
// (statistical, from a woman's recordings).
inline std::vector<Voice> unseenVoices() {
    return {{Voice::Variant, QStringLiteral("m2"), 0, QStringLiteral("en-us+m2")},
            {Voice::Variant, QStringLiteral("m5"), 0, QStringLiteral("en-us+m5")},
            {Voice::Klatt, QStringLiteral("klatt5"), 0, QStringLiteral("en-us+klatt5")},
            {Voice::Klatt, QStringLiteral("klatt6"), 0, QStringLiteral("en-us+klatt6")},
            {Voice::Festival, QStringLiteral("festival-kal"), 0, QStringLiteral("kal_diphone")},
            {Voice::Festival, QStringLiteral("festival-slt"), 0, QStringLiteral("cmu_us_slt_arctic_hts")}};
}

// The group a voice is counted in, for the tables.
inline QString groupName(const Voice& v) {
    switch (v.kind) {
    case Voice::Formant: return QStringLiteral("eSpeak NG formant");
    case Voice::Klatt: return QStringLiteral("eSpeak NG Klatt");
    case Voice::Variant: return QStringLiteral("eSpeak NG formant, male");
    case Voice::Festival:
        if (v.variant == kFestivalKed) return QStringLiteral("Festival diphone (kdlpc16k)");
        if (v.variant.endsWith(QLatin1String("_diphone"))) return QStringLiteral("Festival diphone (%1)").arg(v.variant.section('_', 0, 0));
        return QStringLiteral("Festival HTS (%1)").arg(v.variant.section('_', 2, 2));
    }
    return {};
}

struct Condition {
    enum Noise { None, White, Pink, Babble };
    Noise noise = None;
    double snrDb = 0;
    QString name() const {
        static const char* const names[] = {"clean", "white", "pink", "babble"};
        return noise == None ? QStringLiteral("clean") : QStringLiteral("%1%2").arg(names[noise]).arg(int(snrDb));
    }
};

inline std::vector<Condition> speechConditions() {
    return {{Condition::None, 0},      {Condition::White, 20}, {Condition::Pink, 20}, {Condition::Babble, 20},
            {Condition::White, 10},    {Condition::Pink, 10},  {Condition::Babble, 10}};
}

// Mean power of the active 10 ms frames (those within 20 dB of the loudest),
// so that silence around the speech does not lower the target.
inline double activeSpeechPower(const std::vector<int16_t>& s) {
    const size_t frame = 160;
    std::vector<double> energies;
    for (size_t i = 0; i + frame <= s.size(); i += frame) {
        double e = 0;
        for (size_t j = 0; j < frame; ++j) e += double(s[i + j]) * s[i + j];
        energies.push_back(e / frame);
    }
    const double peak = energies.empty() ? 0 : *std::max_element(energies.begin(), energies.end());
    double sum = 0;
    size_t n = 0;
    for (double e : energies)
        if (e > peak * 0.01) {
            sum += e;
            ++n;
        }
    return n ? sum / double(n) : 0;
}

class SpeechMaterial {
public:
    // cacheDir: where Festival's recordings are kept between runs.
    explicit SpeechMaterial(const QString& cacheDir) : cacheDir_(cacheDir) { espeak::ensureInitialized(); }

    bool festivalAvailable() {
        if (festivalChecked_) return festivalOk_;
        festivalChecked_ = true;
        QProcess p;
        p.start(QStringLiteral("festival"), {QStringLiteral("--version")});
        festivalOk_ = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!festivalOk_) std::fprintf(stderr, "festival is not installed (scripts/install-deps): its voice is left out\n");
        return festivalOk_;
    }

    // Whether Festival has that voice installed.
    bool festivalHas(const QString& voice) {
        if (!festivalAvailable()) return false;
        for (const QString& lang : QDir(QStringLiteral("/usr/share/festival/voices")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFileInfo::exists(QStringLiteral("/usr/share/festival/voices/%1/%2").arg(lang, voice))) return true;
        return false;
    }

    // Makes the Festival recordings that the cache lacks, in one run of the
    // synthesiser. Phrases with their kit speeds.
    void prepareFestival(const std::vector<std::pair<QString, int>>& phrases, const QString& voice = kFestivalKed) {
        if (!festivalHas(voice)) return;
        QString script = QStringLiteral("(voice_%1)\n").arg(voice);
        QStringList made;
        for (const auto& [text, speed] : phrases) {
            const QString path = festivalPath(text, speed, voice);
            if (QFileInfo::exists(path) || made.contains(path)) continue;
            made << path;
            QString quoted = text;
            quoted.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
            script += QStringLiteral("(Parameter.set 'Duration_Stretch %1)\n"
                                     "(utt.save.wave (utt.synth (Utterance Text \"%2\")) \"%3.part\" 'riff)\n")
                          .arg(festivalStretch(speed), 0, 'f', 3)
                          .arg(quoted, path);
        }
        if (made.isEmpty()) return;
        QDir().mkpath(cacheDir_);
        // Several tuning shards may fill the cache at once: each writes its
        // own script and part files and renames them when done.
        const QString part = QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
        script.replace(QStringLiteral(".part\""), part + QStringLiteral("\""));
        const QString scriptPath = cacheDir_ + QStringLiteral("/batch%1.scm").arg(part);
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        f.write(script.toUtf8());
        f.close();
        std::fprintf(stderr, "synthesising %d phrases with Festival's %s...\n", int(made.size()), qPrintable(voice));
        QProcess p;
        p.start(QStringLiteral("festival"), {QStringLiteral("-b"), scriptPath});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            std::fprintf(stderr, "festival failed: %s\n", p.readAllStandardError().constData());
        for (const QString& path : made)
            if (!QFile::rename(path + part, path)) QFile::remove(path + part);
        QFile::remove(scriptPath);
    }

    // 16 kHz speech of a phrase; speed is the kit's (40: normal).
    std::vector<int16_t> say(const QString& text, const Voice& v, int speed) {
        switch (v.kind) {
        case Voice::Formant: return formant_.say(text, v.index, speed);
        case Voice::Klatt:
        case Voice::Variant:
            return resample(freshspeech::espeak({v.variant, QStringLiteral("en-us")}, EspeakKit::wordsPerMinute(speed), 50, text),
                            ttskit::kSampleRate, 16000);
        case Voice::Festival: {
            const QString path = festivalPath(text, speed, v.variant);
            if (!QFileInfo::exists(path)) prepareFestival({{text, speed}}, v.variant);
            PcmAudio audio;
            if (!readWavFile(path, &audio)) return {};
            return resample(audio.samples, audio.sampleRate, 16000);
        }
        }
        return {};
    }

    // Adds the condition's noise at its SNR over the speech's active frames.
    // seed picks the noise (and the babble's stretch).
    void addNoise(std::vector<int16_t>& s, const Condition& c, unsigned seed) {
        if (c.noise == Condition::None || s.empty()) return;
        const double speech = activeSpeechPower(s);
        if (speech <= 0) return;
        std::vector<double> noise(s.size());
        std::mt19937 rng(seed);
        std::normal_distribution<double> gauss(0.0, 1.0);
        if (c.noise == Condition::White) {
            for (double& x : noise) x = gauss(rng);
        } else if (c.noise == Condition::Pink) {
            // Paul Kellet's filter over white noise (-3 dB an octave), run
            // in for a while so that it starts steady.
            double b[7] = {};
            for (size_t i = 0; i < noise.size() + 4000; ++i) {
                const double w = gauss(rng);
                b[0] = 0.99886 * b[0] + w * 0.0555179;
                b[1] = 0.99332 * b[1] + w * 0.0750759;
                b[2] = 0.96900 * b[2] + w * 0.1538520;
                b[3] = 0.86650 * b[3] + w * 0.3104856;
                b[4] = 0.55000 * b[4] + w * 0.5329522;
                b[5] = -0.7616 * b[5] - w * 0.0168980;
                const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
                b[6] = w * 0.115926;
                if (i >= 4000) noise[i - 4000] = pink;
            }
        } else {
            const std::vector<double>& track = babble();
            const size_t start = std::uniform_int_distribution<size_t>(0, track.size() - 1)(rng);
            for (size_t i = 0; i < noise.size(); ++i) noise[i] = track[(start + i) % track.size()];
        }
        double power = 0;
        for (double x : noise) power += x * x;
        power /= double(noise.size());
        if (power <= 0) return;
        const double gain = std::sqrt(speech / std::pow(10.0, c.snrDb / 10.0) / power);
        for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(std::clamp(double(s[i]) + gain * noise[i], -32768.0, 32767.0));
    }

private:
    static double festivalStretch(int speed) { return 175.0 / EspeakKit::wordsPerMinute(speed); }

    QString festivalPath(const QString& text, int speed, const QString& voice) const {
        const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        const QString tag = voice == kFestivalKed ? QStringLiteral("ked") : voice;
        return cacheDir_ + QStringLiteral("/festival-%1-%2-%3.wav").arg(tag).arg(speed).arg(QString::fromLatin1(hash));
    }

    // Babble: six talkers of other voices reading other sentences, each at
    // the same level, summed into a 12 s loop.
    const std::vector<double>& babble() {
        if (!babble_.empty()) return babble_;
        static const char* const talkers[][2] = {
            {"en-us+m3", "The committee will meet again on Thursday afternoon to discuss the annual budget."},
            {"en+m1", "She planted tomatoes along the fence and watered them every evening before dinner."},
            {"en-us+f5", "Our train was delayed by twenty minutes because of the snow on the tracks."},
            {"en-us+klatt3", "He says the museum downtown has a new exhibition about ancient maps."},
            {"en+m7", "If you ask me, the soup needed a little more salt and a lot less pepper."},
            {"en-us+f1", "They moved to a small apartment near the university last spring."},
        };
        const size_t length = 12 * 16000;
        babble_.assign(length, 0.0);
        std::mt19937 rng(4242);
        for (const auto& t : talkers) {
            std::vector<int16_t> talk;
            // Each talker keeps talking: the sentence again and again.
            while (talk.size() < length) {
                auto more = resample(freshspeech::espeak({QString::fromLatin1(t[0]), QStringLiteral("en")}, 175, 50,
                                                    QString::fromLatin1(t[1])),
                                     ttskit::kSampleRate, 16000);
                if (more.empty()) break;
                talk.insert(talk.end(), more.begin(), more.end());
            }
            if (talk.empty()) continue;
            const double power = std::max(1.0, activeSpeechPower(talk));
            const size_t offset = std::uniform_int_distribution<size_t>(0, talk.size() - 1)(rng);
            for (size_t i = 0; i < length; ++i) babble_[i] += double(talk[(offset + i) % talk.size()]) / std::sqrt(power);
        }
        return babble_;
    }

    QString cacheDir_;
    SynthesizedSpeaker formant_;
    bool festivalChecked_ = false, festivalOk_ = false;
    std::vector<double> babble_;
};

}  // namespace tavrel::bench
