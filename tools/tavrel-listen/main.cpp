// tavrel-listen --grammar FILE.gram [--grammar ...] AUDIO.wav...
// Runs the assistant's recogniser over WAV files and prints one JSON line per file.
#include <QCoreApplication>
#include <QJsonDocument>
#include <cstdio>

#include "speech/recognizer/RecordingRecognizer.h"

// Sorts the command line into grammars and recordings, loads the grammars into a single
// recogniser, activates it once, then runs the recordings through it in the order given. A setup
// failure ends the run at once, while a recording that fails is only counted and the rest still
// run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList grammars, files;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // The bound check keeps ++i inside the list when the option comes last.
        if (args[i] == QLatin1String("--grammar") && i + 1 < args.size()) grammars << args[++i];
        else if (args[i] == QLatin1String("-h") || args[i] == QLatin1String("--help")) files.clear(), grammars.clear(), i = int(args.size());
        else files << args[i];
    }
    if (grammars.isEmpty() || files.isEmpty()) {
        std::fprintf(stderr, "usage: tavrel-listen --grammar FILE.gram [--grammar ...] AUDIO.wav...\n");
        return 2;
    }
    tavrel::RecordingRecognizer recognizer;
    if (!recognizer.ok()) {
        std::fprintf(stderr, "tavrel-listen: %s\n", qPrintable(recognizer.error()));
        return 1;
    }
    for (const QString& g : grammars) {
        if (!recognizer.addGrammarFile(g)) {
            std::fprintf(stderr, "tavrel-listen: %s: %s\n", qPrintable(g), qPrintable(recognizer.error()));
            return 1;
        }
    }
    if (!recognizer.activate()) {
        std::fprintf(stderr, "tavrel-listen: %s\n", qPrintable(recognizer.error()));
        return 1;
    }
    int failures = 0;
    for (const QString& f : files) {
        tavrel::RecordingRecognizer::Outcome o;
        QString error;
        if (!recognizer.recognizeFile(f, &o, &error)) {
            std::fprintf(stderr, "tavrel-listen: %s: %s\n", qPrintable(f), qPrintable(error));
            ++failures;
            continue;
        }
        std::printf("%s\n", QJsonDocument(tavrel::RecordingRecognizer::toJson(f, o)).toJson(QJsonDocument::Compact).constData());
        // Output to a pipe is normally block-buffered, so without the flush a reader would wait
        // for results already finished.
        std::fflush(stdout);
    }
    // With three recordings and one failure, two lines are printed and the exit status is still 1.
    return failures ? 1 : 0;
}
