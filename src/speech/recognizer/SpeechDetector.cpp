/*
 * Feeds audio to PocketSphinx's front end and keeps its voice-activity decision, throwing the
 * computed features away. The constructor builds a configuration, then the front end, then a
 * feature buffer, and opens the first utterance. If configuration or front end fails, fe_ stays
 * null, ok() is false and the other methods do nothing.
 */
#include "speech/recognizer/SpeechDetector.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/fe.h>

#include <QByteArray>
#include <algorithm>

#ifndef TAVREL_PS_MODELDIR
#define TAVREL_PS_MODELDIR "/usr/share/pocketsphinx/model"
#endif

namespace tavrel {

namespace {
constexpr int kCepFrames = 64;  // room for the frames kept before speech and a chunk's own
}

SpeechDetector::SpeechDetector(const Options& o) {
    // The arrays are named locals because argv holds bare pointers into them, which must stay
    // valid through the parse. The end silence is converted to 10 ms frames, so 800 ms gives 80,
    // and never falls below one frame.
    const QByteArray threshold = QByteArray::number(o.threshold), start = QByteArray::number(o.startFrames),
                     pre = QByteArray::number(o.prespeechFrames), post = QByteArray::number(std::max(1, o.endSilenceMs / 10));
    const char* argv[] = {"-samprate", "16000", "-remove_noise", "yes", "-remove_silence", "yes", "-dither", "no",
                          "-vad_threshold", threshold.constData(), "-vad_startspeech", start.constData(),
                          "-vad_prespeech", pre.constData(), "-vad_postspeech", post.constData()};
    config_ = cmd_ln_parse_r(nullptr, ps_args(), int(sizeof(argv) / sizeof(argv[0])), const_cast<char**>(argv), FALSE);
    if (!config_) return;
    // The model's own front-end settings (filters, bands), as the decoder reads them.
    const QByteArray params = QByteArrayLiteral(TAVREL_PS_MODELDIR "/en-us/en-us/feat.params");
    if (!cmd_ln_parse_file_r(config_, ps_args(), params.constData(), FALSE)) {
        config_ = nullptr;  // freed by the failed parse
        return;
    }
    fe_ = fe_init_auto_r(cmd_ln_retain(config_));
    if (!fe_) return;
    cep_ = reinterpret_cast<float**>(ckd_calloc_2d(kCepFrames, size_t(fe_get_output_size(fe_)), sizeof(mfcc_t)));
    fe_start_stream(fe_);
    fe_start_utt(fe_);
}

SpeechDetector::~SpeechDetector() {
    if (cep_) ckd_free_2d(cep_);
    if (fe_) fe_free(fe_);
    if (config_) cmd_ln_free_r(config_);
}

void SpeechDetector::startUtterance() {
    if (!fe_) return;
    // The stream is not restarted here, which is what keeps the noise estimate; reset() restarts
    // it.
    fe_start_utt(fe_);
    inSpeech_ = false;
}

bool SpeechDetector::feed(const int16_t* samples, size_t count) {
    if (!fe_) return false;
    const int16_t* p = samples;
    size_t left = count;
    // The front end stops at a full feature buffer once in speech; what it
    // leaves is fed again.
    while (left > 0) {
        // Goes in as the room in the buffer and comes back as the frames written, so it has to be
        // set again on each pass.
        int32 frames = kCepFrames;
        const size_t before = left;
        if (fe_process_frames(fe_, &p, &left, reinterpret_cast<mfcc_t**>(cep_), &frames, nullptr) < 0) break;
        // No samples taken and no frames written means no progress; without this exit the loop
        // would never end.
        if (left == before && frames == 0) break;
    }
    inSpeech_ = fe_get_vad_state(fe_) != 0;
    return inSpeech_;
}

void SpeechDetector::endUtterance() {
    if (!fe_) return;
    int32 frames = 0;
    // Closing the utterance can still write a last frame, so it needs a place in the buffer.
    fe_end_utt(fe_, reinterpret_cast<mfcc_t*>(cep_[0]), &frames);
    inSpeech_ = false;
}

void SpeechDetector::reset() {
    if (!fe_) return;
    fe_start_stream(fe_);
    fe_start_utt(fe_);
    inSpeech_ = false;
}

}  // namespace tavrel
