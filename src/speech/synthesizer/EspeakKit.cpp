/*
 * Turns queued texts into speech on one reader thread and reports each prompt's start and end
 * through a callback. read() queues a job, run() takes it, and play() either streams eSpeak's
 * samples to the sink or, with background music, plays what renderText() mixed beforehand. Calls
 * must come in order: a session, then its reader, then settings and reads. lock_ covers the queue
 * and the callback and is released before a callback runs or a prompt plays; cancel_ is how stop()
 * reaches a prompt already under way.
 */
#include "speech/synthesizer/EspeakKit.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "speech/audio/AudioOutputSink.h"
#include "speech/audio/AudioUtil.h"
#include "speech/synthesizer/InlineTags.h"

namespace tavrel {

using namespace ttskit;

namespace {
constexpr int kRate = ttskit::kSampleRate;
// Added to language handles, which share one counter and one map with voice handles: the second
// handle made is 2 for a voice but 1002 for a language.
constexpr int kLanguageHandleBase = 1000;

struct Music {
    std::vector<int16_t> samples;
    bool loop = false;
    double gain = 1.0;
    size_t start = 0;      // output position where it begins
    size_t fadeIn = 0;
    size_t end = SIZE_MAX; // output position where the fade-out ends
    size_t fadeOut = 0;
};

// Adds the music onto samples already in out and never lengthens it, so the caller must first make
// room for a fade-out.
void mixMusic(std::vector<int16_t>& out, const Music& m) {
    if (m.samples.empty()) return;
    const size_t stop = std::min(out.size(), m.end);
    for (size_t i = m.start; i < stop; ++i) {
        const size_t k = i - m.start;
        if (!m.loop && k >= m.samples.size()) break;
        double g = m.gain;
        if (m.fadeIn && k < m.fadeIn) g *= double(k) / double(m.fadeIn);
        // Falls in a straight line to zero at end: with end 44100 and fadeOut 22050, sample 33075
        // gets 11025 / 22050, half the gain.
        if (m.end != SIZE_MAX && m.fadeOut && i + m.fadeOut > m.end) g *= double(m.end - i) / double(m.fadeOut);
        const double v = double(out[i]) + g * m.samples[k % m.samples.size()];
        // Speech and music together can pass the 16-bit range, so the sum is clipped rather than
        // wrapped.
        out[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
}
}  // namespace

std::shared_ptr<SynthesizerKit> makeEspeakKit() { return std::make_shared<EspeakKit>(); }

bool EspeakKit::voiceFor(const QString& name, EspeakVoice* voice) {
    // The three voices linked into the assistant, as eSpeak NG variants.
    if (name == QLatin1String("Susan")) *voice = {QStringLiteral("en-us+f4"), QStringLiteral("en-us")};
    else if (name == QLatin1String("Allison")) *voice = {QStringLiteral("en-us+f3"), QStringLiteral("en-us")};
    else if (name == QLatin1String("Kate")) *voice = {QStringLiteral("en+f2"), QStringLiteral("en")};
    else return false;
    return true;
}

int EspeakKit::wordsPerMinute(int speed) {
    speed = std::clamp(speed, 0, 100);
    // Every 50 steps double the rate: 40 gives 175, 90 gives 350, and the ends 0 and 100 give 101
    // and 402.
    return int(std::lround(175.0 * std::pow(2.0, (speed - 40) / 50.0)));
}

EspeakKit::~EspeakKit() { deleteSession(); }

int EspeakKit::newSession() {
    if (!espeak::ensureInitialized()) return ErrEngine;
    std::lock_guard<std::mutex> g(lock_);
    session_ = true;
    return Ok;
}

// Drops queued jobs without an end-of-speech event, unlike stop(). Not to be called from a
// callback running on the reader thread, which would then try to join itself.
int EspeakKit::deleteSession() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!session_ && !reader_.joinable()) return ErrNoSession;
        quit_ = true;
        jobs_.clear();
        cancel_ = true;
        session_ = false;
        readerMade_ = false;
        voices_.clear();
    }
    if (sink_) sink_->abort();
    wake_.notify_all();
    // Joined with lock_ released: the reader needs it to see quit_ and leave, so holding it here
    // would hang both.
    if (reader_.joinable()) reader_.join();
    // Cleared for the next session, whose reader would otherwise return at once.
    quit_ = false;
    return Ok;
}

int EspeakKit::newReader() {
    std::lock_guard<std::mutex> g(lock_);
    if (!session_) return ErrNoSession;
    // A second call keeps the first reader: assigning over a running std::thread would end the
    // program.
    if (!readerMade_) {
        readerMade_ = true;
        reader_ = std::thread([this] { run(); });
    }
    return Ok;
}

int EspeakKit::setParam(const QString& name, const QString& value) {
    if (!readerMade_) return ErrNoReader;
    if (name == QLatin1String("TextCoding")) return value.compare("utf8", Qt::CaseInsensitive) == 0 ? Ok : ErrBadArgument;
    return ErrBadArgument;
}

int EspeakKit::setCallback(EventCallback callback) {
    std::lock_guard<std::mutex> g(lock_);
    // An empty callback is taken even without a reader, so a caller can still detach after the
    // session has gone.
    if (!readerMade_ && callback) return ErrNoReader;
    callback_ = std::move(callback);
    return Ok;
}

int EspeakKit::setAudio(std::shared_ptr<AudioOutputSink> sink, int sampleRate, int coding) {
    if (!readerMade_) return ErrNoReader;
    if (sampleRate != kRate || coding != 0) return ErrBadArgument;
    std::lock_guard<std::mutex> g(lock_);
    sink_ = sink ? std::move(sink) : makeAudioOutputSink();
    return sink_ ? Ok : ErrEngine;
}

int EspeakKit::newVoice(const QString& name, int* handle) {
    EspeakVoice v;
    if (!session_) return ErrNoSession;
    if (!voiceFor(name, &v)) return ErrUnknownVoice;
    std::lock_guard<std::mutex> g(lock_);
    *handle = nextHandle_++;
    voices_[*handle] = v;
    return Ok;
}

int EspeakKit::newLanguage(const QString& name, int* handle) {
    if (!session_) return ErrNoSession;
    // Only the English module is linked.
    QString code;
    if (name == QLatin1String("EnglishUs") || name == QLatin1String("English")) code = QStringLiteral("en-us");
    else if (name == QLatin1String("EnglishUK")) code = QStringLiteral("en");
    else return ErrUnknownLanguage;
    std::lock_guard<std::mutex> g(lock_);
    *handle = kLanguageHandleBase + nextHandle_++;
    // The empty name marks the entry as a language; setVoice() and setLanguage() tell the two
    // kinds apart by it.
    voices_[*handle] = {QString(), code};
    return Ok;
}

int EspeakKit::setVoice(int handle) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = voices_.find(handle);
    if (it == voices_.end() || it->second.name.isEmpty()) return ErrBadArgument;
    voice_ = it->second;
    return Ok;
}

int EspeakKit::setLanguage(int handle) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = voices_.find(handle);
    if (it == voices_.end() || !it->second.name.isEmpty()) return ErrBadArgument;
    languageCode_ = it->second.language;
    return Ok;
}

// The reader takes the speed when it starts a prompt, so a change reaches texts still queued but
// not the one being spoken.
int EspeakKit::setSpeed(int value) {
    if (!readerMade_) return ErrNoReader;
    if (value < 0 || value > 100) return ErrBadArgument;
    speed_ = value;
    return Ok;
}
int EspeakKit::setPitch(int value) {
    if (!readerMade_) return ErrNoReader;
    if (value < 0 || value > 100) return ErrBadArgument;
    pitch_ = value;
    return Ok;
}
int EspeakKit::setVolume(int value) {
    if (!readerMade_) return ErrNoReader;
    if (value < 0 || value > 100) return ErrBadArgument;
    volume_ = value;
    return Ok;
}
int EspeakKit::getSpeed(int* value) {
    if (!readerMade_) return ErrNoReader;
    *value = speed_;
    return Ok;
}
int EspeakKit::getVolume(int* value) {
    if (!readerMade_) return ErrNoReader;
    *value = volume_;
    return Ok;
}

int EspeakKit::read(const QByteArray& utf8Text, bool, quint64* promptId) {
    std::lock_guard<std::mutex> g(lock_);
    if (!readerMade_) return ErrNoReader;
    if (utf8Text.isEmpty()) return ErrBadArgument;
    const quint64 id = nextPrompt_++;
    // Set while lock_ still keeps the reader from taking the job, so the caller has the id before
    // its first event arrives.
    if (promptId) *promptId = id;
    jobs_.push_back({id, utf8Text});
    wake_.notify_all();
    return Ok;
}

int EspeakKit::stop() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!readerMade_) return ErrNoReader;
        // Taken out under the lock but reported after it, as sendEvent() locks the same mutex. The
        // running prompt's end comes from play() instead.
        dropped.swap(jobs_);
        cancel_ = true;
    }
    if (sink_) sink_->abort();
    wake_.notify_all();
    // Reads that never started still end, so that whoever waits hears of it.
    for (const auto& job : dropped) sendEvent(TTSEVT_ENDOFSPEECH, job.id);
    return Ok;
}

QString EspeakKit::errorMessage(int code) {
    switch (code) {
    case Ok: return QStringLiteral("Everything is ok: no error");
    case ErrNoSession: return QStringLiteral("the session doesn't exist");
    case ErrNoReader: return QStringLiteral("the reader doesn't exist");
    case ErrBadArgument: return QStringLiteral("invalid argument");
    case ErrUnknownVoice: return QStringLiteral("voice not available");
    case ErrUnknownLanguage: return QStringLiteral("language not available");
    case ErrEngine: return QStringLiteral("the speech engine or its data is not available");
    case ErrBusy: return QStringLiteral("the reader is busy");
    default: return QStringLiteral("unknown error %1").arg(code);
    }
}

void EspeakKit::sendEvent(int type, quint64 id) {
    EventCallback cb;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Copied so that the callback runs without lock_ and may itself call read() or stop().
        cb = callback_;
    }
    if (cb) cb(Event{id, type, 0});
}

std::vector<int16_t> EspeakKit::renderText(const QByteArray& utf8Text, const std::atomic<bool>* cancel) {
    EspeakVoice voice;
    {
        std::lock_guard<std::mutex> g(lock_);
        voice = voice_;
    }
    const int wpm = wordsPerMinute(speed_);
    const int pitch = pitch_;
    std::vector<int16_t> out;
    std::vector<Music> music;
    for (const SpeechSegment& s : parseInlineTags(QString::fromUtf8(utf8Text))) {
        if (cancel && cancel->load()) break;
        switch (s.kind) {
        case SpeechSegment::Text:
        case SpeechSegment::Cue: {
            auto pcm = espeak::render(voice, wpm, pitch, s.kind == SpeechSegment::Cue ? cueWords(s.text) : s.text, cancel);
            out.insert(out.end(), pcm.begin(), pcm.end());
            break;
        }
        // Multiplied before dividing to keep the precision: 300 ms gives 300 * 22050 / 1000 = 6615
        // zeros.
        case SpeechSegment::Pause: out.insert(out.end(), size_t(s.ms) * kRate / 1000, 0); break;
        case SpeechSegment::MixStart: {
            const QString file = resolveMusicFile(s.text);
            PcmAudio audio;
            QString why;
            // A refused or unreadable file leaves just the switch, so the text is still spoken,
            // without its music.
            if (file.isEmpty()) {
                logWarning("TTS", QStringLiteral("background music refused (only files in the Music folder): %1").arg(s.text));
                break;
            }
            if (!readWavFile(file, &audio, &why)) {
                logWarning("TTS", QStringLiteral("background music unreadable: %1 (%2)").arg(QFileInfo(file).fileName(), why));
                break;
            }
            Music m;
            m.samples = resample(audio.samples, audio.sampleRate, kRate);
            m.loop = s.loop;
            m.gain = s.volume / 100.0;
            m.start = out.size();
            m.fadeIn = size_t(s.ms) * kRate / 1000;
            music.push_back(std::move(m));
            break;
        }
        // Ends each piece still open. After 44100 samples, a fade of 1000 ms sets end to 66150 and
        // pads the output up to there, so the next words start once the music has gone.
        case SpeechSegment::MixStop: {
            const size_t fade = size_t(s.ms) * kRate / 1000;
            for (auto& m : music)
                if (m.end == SIZE_MAX) {
                    m.fadeOut = fade;
                    m.end = out.size() + fade;
                }
            // The music's fade-out plays on after the words.
            if (!music.empty()) out.resize(out.size() + fade, 0);
            break;
        }
        }
    }
    for (auto& m : music) {
        // The fade lasts at most half a second, 11025 samples; music begun 4000 samples before the
        // end fades over those 4000.
        if (m.end == SIZE_MAX) {
            // Music still running at the end fades out with the last words.
            m.fadeOut = std::min<size_t>(kRate / 2, out.size() - std::min(out.size(), m.start));
            m.end = out.size();
        }
        mixMusic(out, m);
    }
    // Applied after mixing, so music and speech are turned down together. The gain is at most 1,
    // so the result still fits 16 bits.
    const double gain = volume_ / 100.0;
    if (gain != 1.0)
        for (auto& v : out) v = int16_t(std::lround(v * gain));
    return out;
}

void EspeakKit::play(const Job& job) {
    std::shared_ptr<AudioOutputSink> sink;
    EspeakVoice voice;
    {
        std::lock_guard<std::mutex> g(lock_);
        sink = sink_;
        voice = voice_;
    }
    const double gain = volume_ / 100.0;
    bool started = false;
    std::vector<int16_t> scaled;
    // Audio goes to the device as it is made; its first piece starts the prompt.
    auto deliver = [&](const int16_t* samples, size_t count, bool applyGain) {
        // Checked before the start is reported, so a prompt stopped before its first piece sends
        // an end event alone.
        if (cancel_) return false;
        if (!started) {
            started = true;
            if (sink) sink->begin(kRate);
            sendEvent(TTSEVT_AUDIOSTART, job.id);
        }
        if (!sink || !count) return true;
        if (applyGain && gain != 1.0) {
            scaled.assign(samples, samples + count);
            for (auto& v : scaled) v = int16_t(std::lround(v * gain));
            samples = scaled.data();
        }
        return sink->write(samples, count);
    };
    const espeak::PcmSink speech = [&](const int16_t* samples, size_t count) { return deliver(samples, count, true); };

    const auto segments = parseInlineTags(QString::fromUtf8(job.text));
    const bool music = std::any_of(segments.begin(), segments.end(),
                                   [](const SpeechSegment& s) { return s.kind == SpeechSegment::MixStart; });
    if (music) {
        // Background music is mixed under the whole text: made first, then played.
        const auto pcm = renderText(job.text, &cancel_);
        // 1102 samples, about 50 ms, so a stop takes effect between short pieces.
        const size_t chunk = kRate / 20;
        // The gain is off here because renderText() has applied it; a second time would turn
        // volume 50 into 25.
        for (size_t pos = 0; pos < pcm.size(); pos += chunk)
            if (!deliver(pcm.data() + pos, std::min(chunk, pcm.size() - pos), false)) break;
    } else {
        const int wpm = wordsPerMinute(speed_);
        const int pitch = pitch_;
        for (const SpeechSegment& s : segments) {
            if (cancel_) break;
            if (s.kind == SpeechSegment::Text || s.kind == SpeechSegment::Cue) {
                espeak::renderTo(voice, wpm, pitch, s.kind == SpeechSegment::Cue ? cueWords(s.text) : s.text, speech, &cancel_);
            } else if (s.kind == SpeechSegment::Pause) {
                const std::vector<int16_t> quiet(size_t(s.ms) * kRate / 1000, 0);
                deliver(quiet.data(), quiet.size(), false);
            }
        }
    }
    // A text that makes no sound still starts and ends.
    if (!started) deliver(nullptr, 0, false);
    if (sink && started && !cancel_) sink->drain();
    sendEvent(TTSEVT_ENDOFSPEECH, job.id);
}

void EspeakKit::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait(g, [this] { return quit_ || !jobs_.empty(); });
            if (quit_) return;
            job = jobs_.front();
            jobs_.pop_front();
            // Cleared under the same lock that takes the job: a stop() either finds the job still
            // queued and drops it, or sets cancel_ after this and cuts it short. A stop() while
            // idle therefore can't silence the next read.
            cancel_ = false;
        }
        // Played unlocked, since play() locks again and stop() must be able to get in.
        play(job);
    }
}

}  // namespace tavrel
