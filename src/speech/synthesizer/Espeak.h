#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tavrel {

// eSpeak NG is not re-entrant: every call into it, from the synthesiser and
// from the recogniser's pronunciation lookups, holds this one lock.
std::recursive_mutex& espeakMutex();

// eSpeak NG's voice choice for one of our voice names.
struct EspeakVoice {
    QString name;        // for espeak_SetVoiceByName, e.g. "en-us+f3"
    QString language;    // "en-us" or "en"
};

namespace espeak {
// Initialises eSpeak NG once (synchronous rendering at 22050 Hz). False when
// its data cannot be found.
bool ensureInitialized();
// Renders plain text (no markup) to 22050 Hz samples. rate in words per
// minute, pitch 0..100. Stops early (returning what it has) when cancel is set.
std::vector<int16_t> render(const EspeakVoice& voice, int wordsPerMinute, int pitch, const QString& text,
                            const std::atomic<bool>* cancel = nullptr);
// The same, handing each piece on as eSpeak NG produces it (a few tens of
// ms of audio); the sink answers false to stop. Called under the lock.
using PcmSink = std::function<bool(const int16_t* samples, size_t count)>;
void renderTo(const EspeakVoice& voice, int wordsPerMinute, int pitch, const QString& text, const PcmSink& sink,
              const std::atomic<bool>* cancel = nullptr);
// The eSpeak phoneme names (ASCII form) of a word in American English,
// stress marks included; empty when eSpeak cannot say it.
QString phonemes(const QString& word);
}  // namespace espeak

}  // namespace tavrel
