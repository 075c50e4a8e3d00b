// tavrel-fresh-speech kit VOICE SPEED      (VOICE -1: the kit's own voice and speed)
// tavrel-fresh-speech espeak NAME LANGUAGE WORDS_PER_MINUTE PITCH
// Reads the text on standard input and writes eSpeak NG's 22050 Hz 16-bit
// samples (host order) on standard output. eSpeak NG carries state from one
// phrase to the next (its voicing's phase and flutter, the C library's
// random numbers, the silence after a phrase), so a phrase rendered here,
// in a process that has rendered nothing before, always comes out the same.
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "speech/synthesizer/Espeak.h"
#include "speech/synthesizer/EspeakKit.h"
#include "speech/synthesizer/TTSEngine.h"

using namespace tavrel;

int main(int argc, char** argv) {
    QByteArray text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) text.append(chunk, qsizetype(n));
    std::vector<int16_t> samples;
    const QString mode = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    if (mode == QLatin1String("kit") && argc == 4) {
        EspeakKit kit;
        kit.newSession();
        kit.newReader();
        if (std::atoi(argv[2]) >= 0) {
            int handle = 0;
            kit.newVoice(TTSEngine::AvailableVoices(std::atoi(argv[2])), &handle);
            kit.setVoice(handle);
            kit.setSpeed(std::atoi(argv[3]));
        }
        samples = kit.renderText(text);
    } else if (mode == QLatin1String("espeak") && argc == 6) {
        samples = espeak::render({QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3])}, std::atoi(argv[4]), std::atoi(argv[5]),
                                 QString::fromUtf8(text));
    } else {
        std::fprintf(stderr, "usage: %s kit VOICE SPEED | espeak NAME LANGUAGE WPM PITCH (text on standard input)\n", argv[0]);
        return 2;
    }
    if (!samples.empty() && std::fwrite(samples.data(), sizeof(int16_t), samples.size(), stdout) != samples.size()) return 1;
    return 0;
}
