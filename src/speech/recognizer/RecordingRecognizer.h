#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "speech/recognizer/PocketSphinxKit.h"
#include "speech/recognizer/RecognitionResult.h"

namespace tavrel {

// The recogniser kit set up exactly as the recogniser wrapper sets it up
// (session, 800 ms end silence, three hypotheses, grammars compiled under
// their names and all activated), run over recordings instead of the
// microphone. For the command-line tool, the benchmark and the tests.
class RecordingRecognizer {
public:
    RecordingRecognizer();
    bool ok() const { return ok_; }
    QString error() const { return error_; }

    // A grammar file, compiled under its base name; false with error().
    bool addGrammarFile(const QString& path);
    bool addGrammar(const QString& name, const QString& text);
    bool activate(const QStringList& names = {});  // all added grammars when empty
    QStringList grammars() const { return names_; }

    struct Outcome {
        bool speech = false;        // the detector found speech
        bool competing = false;     // rejection advice "competing"
        RecognitionResultList results;  // what the wrapper hands on (empty: nothing)
        float snr = 0;
        double decodeMs = 0;  // end-of-speech decision to result (wall clock)
        double cpuMs = 0;     // processor time of that decoding
    };
    // 16 kHz mono samples.
    Outcome recognize(const std::vector<int16_t>& samples16k);
    // Any WAV file (16-bit or other PCM, mono or stereo, any rate).
    bool recognizeFile(const QString& path, Outcome* outcome, QString* error);

    static QJsonObject toJson(const QString& file, const Outcome& outcome);

    PocketSphinxKit& kit() { return *kit_; }

private:
    std::shared_ptr<PocketSphinxKit> kit_;
    QStringList names_;
    bool ok_ = false;
    QString error_;
};

}  // namespace tavrel
