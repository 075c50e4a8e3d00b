/*
 * Decodes recorded samples against compiled grammars and reports the outcome as JSON. The
 * constructor opens a session and an instance on its own kit; grammars are then compiled into that
 * kit and activated as a set before recordings are decoded. Grammar exceptions do not leave the
 * class: they become a false return with the reason kept in error_.
 */
#include "speech/recognizer/RecordingRecognizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "speech/audio/AudioUtil.h"
#include "speech/recognizer/ASREngine.h"

namespace tavrel {

RecordingRecognizer::RecordingRecognizer() : kit_(std::make_shared<PocketSphinxKit>()) {
    QByteArray tmp = qgetenv("TMPDIR");
    if (tmp.isEmpty()) tmp = QDir::tempPath().toUtf8();
    const QByteArray overrides = "[rp]\n\"path\"=\"" + tmp + "\"\n[languages]\n\"load\"=\"en-us\"\n[options]\n\"load\"=\"sat\"\n";
    // Each step runs only while rc is still 0, so the first failure skips the rest and its code is
    // the one errorMessage() explains.
    int rc = kit_->newSession(overrides);
    if (!rc) rc = kit_->setAudioMode(4);
    if (!rc) rc = kit_->newInstance();
    if (!rc) rc = kit_->setEpdMode(1);
    if (!rc) rc = kit_->setEpdEndSilenceLength(800);
    if (!rc) rc = kit_->setNumHypos(3);
    ok_ = rc == 0;
    if (!ok_) error_ = kit_->errorMessage(rc);
}

bool RecordingRecognizer::addGrammar(const QString& name, const QString& text) {
    GrammarGenerator generator(kit_.get());
    try {
        generator.generateROForGrammar(text, name);
    } catch (const ASRException& e) {
        error_ = e.reason;
        return false;
    }
    // Compiling a name again must not list it twice, since activate() passes this list on when
    // given no names.
    if (!names_.contains(name)) names_ << name;
    return true;
}

bool RecordingRecognizer::addGrammarFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    return addGrammar(QFileInfo(path).completeBaseName(), QString::fromUtf8(f.readAll()));
}

bool RecordingRecognizer::activate(const QStringList& names) {
    GrammarGenerator generator(kit_.get());
    try {
        // The active set is cleared first, so the given names replace it instead of adding to it.
        generator.clearCurrentROsOfInstance(kit_.get());
        generator.addROs(names.isEmpty() ? names_ : names, kit_.get());
    } catch (const ASRException& e) {
        error_ = e.reason;
        return false;
    }
    return true;
}

RecordingRecognizer::Outcome RecordingRecognizer::recognize(const std::vector<int16_t>& samples) {
    Outcome o;
    asrkit::Result r;
    const bool got = kit_->decodeRecording(samples, &r, &o.speech);
    // The figures are copied even without a result; if the kit left r untouched they are zero.
    o.decodeMs = r.wallTimeMs;
    o.cpuMs = r.cpuTimeMs;
    o.snr = r.signalToNoiseRatio;
    if (got) o.results = ASREngine::resultsFromKit(r, &o.competing);
    return o;
}

bool RecordingRecognizer::recognizeFile(const QString& path, Outcome* outcome, QString* error) {
    PcmAudio audio;
    // A file that cannot be read leaves *outcome as it was and reports through the error argument,
    // not error_.
    if (!readWavFile(path, &audio, error)) return false;
    *outcome = recognize(resample(audio.samples, audio.sampleRate, 16000));
    return true;
}

QJsonObject RecordingRecognizer::toJson(const QString& file, const Outcome& o) {
    QJsonObject j;
    j["file"] = file;
    j["snr"] = double(std::round(o.snr * 10) / 10);
    // Nothing recognised is written as explicit nulls, and the semantic keys, competing and
    // alternatives are left out.
    if (o.results.isEmpty()) {
        j["grammar"] = QJsonValue();
        j["words"] = QJsonValue();
        j["confidence"] = QJsonValue();
        return j;
    }
    const auto& best = o.results.first();
    j["grammar"] = best->roName;
    j["words"] = best->result;
    j["baseType"] = best->semantic("baseType");
    j["type"] = best->semantic("type");
    j["value"] = best->semantic("value");
    // Rounded to three decimals: 0.8764 becomes 0.876.
    j["confidence"] = double(std::round(best->confidence * 1000) / 1000);
    j["competing"] = o.competing;
    if (o.results.size() > 1) {
        QJsonArray alts;
        // Starts at 1 because entry 0 is already reported above as the best result.
        for (int i = 1; i < o.results.size(); ++i) {
            QJsonObject a;
            a["words"] = o.results[i]->result;
            a["grammar"] = o.results[i]->roName;
            a["confidence"] = double(std::round(o.results[i]->confidence * 1000) / 1000);
            alts.append(a);
        }
        j["alternatives"] = alts;
    }
    return j;
}

}  // namespace tavrel
