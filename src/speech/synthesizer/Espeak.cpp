/*
 * Wraps eSpeak NG's global state for speech rendering and phoneme lookup, one caller at a time
 * under a shared mutex. Rendering selects the voice, sets rate, pitch and volume, then passes
 * audio through the callback to a sink. Voice and parameters persist inside the library, so each
 * operation selects its own voice again after taking the lock.
 */
#include "speech/synthesizer/Espeak.h"

#include <espeak-ng/speak_lib.h>

#include <QByteArray>

#include "core/Log.h"

namespace tavrel {

std::recursive_mutex& espeakMutex() {
    // Recursive because renderTo() and phonemes() hold it while ensureInitialized() locks it again
    // on the same thread.
    static std::recursive_mutex m;
    return m;
}

namespace espeak {

namespace {
// The pieces eSpeak NG hands back; it makes them far faster than real time,
// so even the first one is ready within a few milliseconds.
constexpr int kBufferMs = 200;

struct RenderTarget {
    const PcmSink* sink;
    const std::atomic<bool>* cancel;
    bool stopped = false;
};

int synthCallback(short* wav, int count, espeak_EVENT* events) {
    RenderTarget* target = events ? static_cast<RenderTarget*>(events->user_data) : nullptr;
    if (!target) return 0;
    // Once the sink has answered false it is not called again, even if another piece arrives.
    if (wav && count > 0 && !target->stopped) target->stopped = !(*target->sink)(wav, size_t(count));
    // Returning 1 stops synthesis within one buffer.
    return target->stopped || (target->cancel && target->cancel->load()) ? 1 : 0;
}
}  // namespace

bool ensureInitialized() {
    std::lock_guard<std::recursive_mutex> g(espeakMutex());
    static int state = 0;  // 0 not tried, 1 ready, -1 failed
    if (state == 0) {
        int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMs, nullptr, espeakINITIALIZE_DONT_EXIT);
        // Success is a positive sample rate. A failure is remembered too, so later calls return
        // false without trying again.
        state = rate > 0 ? 1 : -1;
        if (state < 0)
            logWarning("TTS", QStringLiteral("eSpeak NG could not be initialised"));
        else
            espeak_SetSynthCallback(synthCallback);
    }
    return state == 1;
}

static bool selectVoice(const EspeakVoice& voice) {
    // An unknown name falls back to a match by language, with gender 2 (female) as the preference.
    if (espeak_SetVoiceByName(voice.name.toUtf8().constData()) == EE_OK) return true;
    espeak_VOICE props{};
    QByteArray lang = voice.language.toUtf8();
    props.languages = lang.constData();
    props.gender = 2;
    return espeak_SetVoiceByProperties(&props) == EE_OK;
}

std::vector<int16_t> render(const EspeakVoice& voice, int wordsPerMinute, int pitch, const QString& text,
                            const std::atomic<bool>* cancel) {
    std::vector<int16_t> out;
    const PcmSink keep = [&out](const int16_t* samples, size_t count) {
        out.insert(out.end(), samples, samples + count);
        // Always true, so only cancel can end this rendering early.
        return true;
    };
    renderTo(voice, wordsPerMinute, pitch, text, keep, cancel);
    return out;
}

void renderTo(const EspeakVoice& voice, int wordsPerMinute, int pitch, const QString& text, const PcmSink& sink,
              const std::atomic<bool>* cancel) {
    std::lock_guard<std::recursive_mutex> g(espeakMutex());
    if (!ensureInitialized() || !selectVoice(voice)) return;
    espeak_SetParameter(espeakRATE, std::clamp(wordsPerMinute, int(espeakRATE_MINIMUM), int(espeakRATE_MAXIMUM)), 0);
    espeak_SetParameter(espeakPITCH, std::clamp(pitch, 0, 100), 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);
    RenderTarget target{&sink, cancel};
    const QByteArray utf8 = text.toUtf8();
    // The size counts the terminating zero. Output is synchronous, so the call returns after the
    // callbacks have run, and target, utf8 and the sink outlive their use.
    espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &target);
}

QString phonemes(const QString& word) {
    std::lock_guard<std::recursive_mutex> g(espeakMutex());
    if (!ensureInitialized() || espeak_SetVoiceByName("en-us") != EE_OK) return {};
    const QByteArray utf8 = word.toUtf8();
    const void* ptr = utf8.constData();
    QString result;
    while (ptr) {
        // Each call handles one clause and moves ptr past it, setting it to null at the end of the
        // text; the pieces are joined with spaces.
        const char* p = espeak_TextToPhonemes(&ptr, espeakCHARS_UTF8, 0);
        if (!p) break;
        if (!result.isEmpty()) result += QLatin1Char(' ');
        result += QString::fromUtf8(p);
    }
    return result.trimmed();
}

}  // namespace espeak
}  // namespace tavrel
