// Prints what the recogniser sees of a tuning set, one CSV line per
// utterance, for choosing its thresholds. The tuning phrases come from the
// shipped grammars and are kept apart from the benchmark's evaluation set;
// the voices and noises are the benchmark's (SpeechMaterial.h).
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <optional>

#include "UtteranceCsv.h"
#include "SpeechMaterial.h"
#include "speech/recognizer/RecordingRecognizer.h"

using namespace tavrel;

namespace {
struct Phrase {
    const char* text;
    const char* value;  // empty: out of grammar; "#words": a number, right when these words are heard
};
const Phrase kPhrases[] = {
    {"go back", "back"}, {"main menu", "home"}, {"what time is it", "time"}, {"help me", "help"},
    {"louder", "louder"}, {"repeat", "repeat"}, {"cancel", "cancel"}, {"yes please", "yes"},
    {"no thanks", "no"}, {"continue", "continue"}, {"sleep", "sleep"}, {"log out", "logout"},
    {"battery level", "battery"}, {"where am i", "Where am I"}, {"faster", "faster"}, {"speak up", "louder"},
    {"forget it", "cancel"}, {"options", "options"}, {"select this", "custom"}, {"more options", "more options"},
    {"home", "home"}, {"sure", "yes"}, {"nope", "no"}, {"who are you", "introduce"},
    {"what is the weather like today", ""}, {"play some music", ""}, {"open the door", ""},
    {"turn on the lights", ""}, {"remind me tomorrow", ""}, {"how far is the moon", ""},
    {"i am going to the store", ""}, {"can you hear me", ""}, {"this is a test", ""},
    {"where is my phone", ""}, {"buy some milk", ""}, {"who won the game", ""},
    {"let me think about it", ""}, {"call my brother", ""}, {"what a lovely day", ""}, {"send it later", ""},
    // Spoken numbers, digit by digit as the number grammar takes them:
    // their value is the last digit's, and the words must all be right.
    {"three five", "#three five"}, {"nine one one", "#nine one one"}, {"two zero four", "#two zero four"},
    {"seven", "#seven"}, {"eight six", "#eight six"}, {"four four one two", "#four four one two"},
    {"oh six", "#oh six"},
    // Short commands of one syllable, which noise turns into one another
    // most easily ("next" heard as "yes").
    {"call", "call"}, {"right", "yes"}, {"yep", "yes"}, {"wrong", "no"}, {"yeah", "yes"},
    // Short commands of two syllables, another one-word command's most
    // likely stand-ins in loud noise.
    {"okay", "yes"}, {"correct", "yes"}, {"confirm", "yes"}, {"abort", "cancel"}, {"softer", "softer"},
    {"slower", "slower"},
    // Numbers said with "number" before them, which the shipped grammars do
    // not hold: right when the digits alone are heard. In loud noise the
    // word is made into one more digit.
    {"number nine one one", "#nine one one"}, {"number eight six", "#eight six"},
    {"number four four one two", "#four four one two"},
    // More of them, one to four digits long, so that the digits' floor in
    // loud noise has wrong numbers of this kind to be set on.
    {"number one", "#one"}, {"number six", "#six"}, {"number nine", "#nine"}, {"number four", "#four"},
    {"number five two", "#five two"}, {"number seven one", "#seven one"}, {"number two nine", "#two nine"},
    {"number one five", "#one five"}, {"number six oh", "#six oh"}, {"number four seven two", "#four seven two"},
    {"number eight one five", "#eight one five"}, {"number two two six", "#two two six"},
    {"number five nine one five", "#five nine one five"}, {"number seven zero two five", "#seven zero two five"},
    {"number six one five two", "#six one five two"}, {"number one two eight four", "#one two eight four"},
};
// The phrases from here on have noise seeds of their own, so that the
// phrases before them are heard in the same noise as before; and so do
// those from the second mark on, and from the third.
constexpr size_t kFirstAdded = 52, kSecondAdded = 58, kThirdAdded = 61;
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // "--shard K/N": only every N-th utterance, from the K-th, so that runs
    // can be split over processes. "--noise clean,babble20,...": only those
    // conditions (all by default). "--phrases a,b,...": only those phrases.
    // "--shift N": N samples of quiet put before each utterance, so the same
    // speech and noise fall on another phase of the decoder's 10 ms frames.
    const QStringList args = app.arguments();
    // The word after `name` on the command line, where it is given.
    auto option = [&args](const char* name) -> std::optional<QString> {
        const qsizetype at = args.indexOf(QLatin1String(name));
        if (at > 0 && at + 1 < args.size()) return args[at + 1];
        return std::nullopt;
    };
    auto list = [](const std::optional<QString>& value) { return value ? value->split(QLatin1Char(',')) : QStringList(); };
    int shard = 0, shards = 1;
    if (const auto s = option("--shard")) {
        shard = s->section('/', 0, 0).toInt();
        shards = std::max(1, s->section('/', 1, 1).toInt());
    }
    const QStringList only = list(option("--noise"));
    const QStringList onlyPhrases = list(option("--phrases"));
    const size_t shift = size_t(std::max(0, option("--shift").value_or(QString()).toInt()));
    const bool header = shard == 0;
    RecordingRecognizer rec;
    const QString dir = QStringLiteral(TAVREL_BUILD_RESOURCES_DIR "/grammars/");
    for (const char* g : {"system", "vic", "cancel", "confirmation", "number", "garbage"})
        if (!rec.addGrammarFile(dir + g + ".gram")) {
            std::fprintf(stderr, "%s\n", qPrintable(rec.error()));
            return 1;
        }
    rec.activate();
    const int kSpeeds[] = {35, 48};
    bench::SpeechMaterial material(QStringLiteral(TAVREL_BENCH_CACHE_DIR));
    std::vector<std::pair<QString, int>> festival;
    for (int speed : kSpeeds)
        for (const auto& p : kPhrases) festival.emplace_back(QString::fromUtf8(p.text), speed);
    material.prepareFestival(festival);
    if (header) writeUtteranceCsvHeader(stdout);
    unsigned seed = 1000, addedSeed = 500000, secondSeed = 700000, thirdSeed = 900000;
    int index = -1;
    for (const bench::Condition& c : bench::speechConditions()) {
        if (!only.isEmpty() && !only.contains(c.name())) continue;
        for (const bench::Voice& voice : bench::speechVoices()) {
            if (voice.kind == bench::Voice::Festival && !material.festivalAvailable()) continue;
            for (int speed : kSpeeds)
                for (size_t k = 0; k < std::size(kPhrases); ++k) {
                    const Phrase& p = kPhrases[k];
                    const unsigned noiseSeed = k < kFirstAdded    ? ++seed
                                               : k < kSecondAdded ? ++addedSeed
                                               : k < kThirdAdded  ? ++secondSeed
                                                                  : ++thirdSeed;
                    if (!onlyPhrases.isEmpty() && !onlyPhrases.contains(QString::fromUtf8(p.text))) continue;
                    if (++index % shards != shard) continue;
                    auto audio = material.say(QString::fromUtf8(p.text), voice, speed);
                    material.addNoise(audio, c, noiseSeed);
                    audio.insert(audio.begin(), shift, int16_t(0));
                    const auto o = rec.recognize(audio);
                    writeUtteranceCsv(stdout, QString::fromUtf8(p.text), QString::fromUtf8(p.value), voice.name, speed,
                                      c.name(), o, rec.kit().lastDiagnostics());
                }
        }
    }
    return 0;
}
