#include "speech/audio/EchoCanceller.h"

#include "speech/audio/AudioTrace.h"
#include "speech/audio/AudioUtil.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <QByteArray>
#include <QtGlobal>
#include <samplerate.h>

namespace tavrel {

namespace {
constexpr size_t kMaxReference = EchoCanceller::kRate * 4;
constexpr double kLoudReference = 1e4;  // about -50 dBFS
constexpr size_t kHistoryFrames = 300;  // 3 s
constexpr size_t kNoiseFrames = 150;
constexpr size_t kEchoGainFrames = 500;  // 5 s of the assistant's voice
// Band-by-band double talk: the share judged over the last two seconds of
// the assistant's voice, and how far under the threshold its lowest fifth
// must stay for the bands to be trusted (5 dB).
constexpr size_t kBandFrames = 200;
constexpr double kBandLockedDb = 3.16;
constexpr int kBandQuietFrames = 50;
constexpr size_t kBandLockFrames = 30;
constexpr double kBandLoudEcho = 0.1;  // the echo within 10 dB of the reference
// The bands' suppression takes over from speexdsp's once they have heard
// the user this many frames in a row, on spectra gathered over at least
// the second number of frames.
constexpr int kBandSureFrames = 3;
constexpr int kBandGatheredFrames = 10;
// An echo that moved at once, within a reading: once the bands find it
// elsewhere, a run they took for the user that began at most
// kMovedRunFrames before is taken back, where the filter had taken
// kMovedFilterHadDb or more off the echo over the 300 ms before the run
// (the last kMovedRecentFrames before it left out: the echo may already
// have moved there).
constexpr int kMovedRunFrames = 20;
constexpr double kMovedFilterHadDb = 10.0;
constexpr size_t kMovedRecentFrames = 3;
// Following the echo's lag: the bands must tell the same lag this many
// frames in a row (the assistant's voice, nobody talking over it) before the
// reference is moved to it, and after a move the lag they tell is left
// alone until it is back where the filter learned it, for at most 1 s.
constexpr int kLagSteadyFrames = 10;
constexpr int kLagSettleFrames = 100;
// Following the echo's drift: a lag a second, the slope over the last
// minute's once at least 10 s of them are in, a drift of at most 300
// millionths (a sound server's loop adjusts by far less); a lag more than 6
// samples off the line is left out, four in a row are a jump. Before a drift
// is told, the line is drawn through the lags so far once there are 4.
constexpr int kDriftEveryFrames = 100;
constexpr int kDriftLags = 60;
constexpr int kDriftLagsToTell = 10;
constexpr int kDriftLagsToLean = 4;
constexpr double kDriftMostPerFrame = 300e-6 * EchoCanceller::kFrame;
constexpr double kDriftJumpSamples = 6;
constexpr int kDriftJumpLags = 4;
constexpr double kDriftPeakOverTaps = 100;  // 20 dB
constexpr double kBandFollowShare = 0.03;
// Turning the speaker down while the user talks over a loud echo: once the
// bands have heard the user this many frames in a row (as soon as they
// can: what the speaker plays now reaches the microphone a fifth of a
// second later, and until then the user's first word is under the loud
// echo; the residue test alone also took a reading's first words for the
// user where the loop's delay had moved, and kept it down for seconds),
// until this long after the last frame taken for the user (longer than the
// recogniser's end of speech, so the utterance ends before the echo is
// back), for at most the third number of frames, after which it waits the
// fourth before going down again (someone talking on and on in the room).
constexpr int kDuckOnFrames = 3;
constexpr int kDuckHoldFrames = 100;
constexpr int kDuckMostFrames = 400;
constexpr int kDuckRestFrames = 300;
constexpr double kDefaultNoise = 300;   // about -65 dBFS, until the background is heard
// The microphone's spread while the assistant speaks: at most the first,
// no echo; at least the second, an echo.
constexpr double kNoEchoSpreadDb = 3.0;
constexpr double kEchoSpreadDb = 10.0;
// ... and the share of that window the reference was loud in, at least.
constexpr double kNoEchoReferenceShare = 0.6;
// A lag found where the reference was loud in less of the window is not
// trusted, nor one the loudness follows less closely than this: a real echo
// follows at 0.95 to 1.0; the user's words (asking for the reading, or
// talking over it) have made 0.66 to 0.74 at a wrong lag.
constexpr double kLagReferenceShare = 0.5;
constexpr double kTrustedCorrelation = 0.85;
// Estimates in a row that hear an echo not following the reference where it
// is held before the hold is given up (3 s).
constexpr int kLostEstimates = 6;
// Correlation of the microphone's loudness with the reference's at the
// echo's lag from which the microphone follows the reference: no "no echo"
// from it, and a hold it stays below gives up.
constexpr double kEchoCorrelation = 0.6;
// Where the direct echo is put within the filter's tail, and how far it may
// drift before the reference is moved again.
constexpr int kAlignedMs = 30;
constexpr int kAlignedMaxMs = 80;
// On a time line placed from the devices' clocks the echo comes a few ms
// either side of where it was found, as the clocks are read: one found
// nearer the read point than this comes now and then before its
// reference, which no filter can model, and is put at kAlignedMs too.
constexpr int kAlignedMinTimedMs = 20;
// How far a device's clock may stray from where its samples went (or were
// read) before they are moved to match it. Under load the moments are read
// tens of ms late now and then; each move costs the filter what it had
// learned, so only a real change (a stream opened again, a stall) moves
// them, and the path finder follows the rest.
constexpr int kRealignMs = 60;
// A speaker that took nothing for this much longer than its buffer lasts
// ran dry. On the rig a stall costs a whole pull (about 19 ms) or more,
// and stalls of one pull, missed, add up to tens of ms; taken where there
// was none (the clock's earliest moments stand up to about 20 ms apart
// from one second to the next), the voice is put a little later for the
// 0.3 s its clock takes to settle again.
constexpr int kRanDryMs = 10;
// A speaker's clock is started from its first moments (as it starts, and
// again after it ran dry), and those are often read late: the samples
// after them would stay that late (within kRealignMs) for good, and the
// path finder and the filter learn them there. Once the clock has had this
// long to find the stream's earliest moments, the samples are put where it
// says, once, if they stand more than kSettledOffMs from it.
constexpr int kSettleMs = 1000;
// After a stall the clock learns the stream afresh from the device's pulls
// as it fills its buffer again. A device that tops its buffer up (no pull
// of more than half of it) plays again once it is full, and this long after
// the stall its clock's earliest moment says where; one that takes its
// buffer whole may be playing each pull at once, and its clock is trusted
// only after kSettleMs, as at its start.
constexpr int kStallSettleMs = 300;
constexpr int kSettledOffMs = 3;
// After a pause the echo's lag is found again only from estimates whose
// windows hold mostly the voice after it: the earlier of the two that agree
// made once half the path finder's window (and its lead) is new.
constexpr int kUnsureHeardFrames = (EchoPath::kWindowMs / 2 + EchoPath::kEarliestMs + EchoPath::kEveryMs) / 10;
// The filter's loss (dB it takes off the echo) over blocks of this many
// frames of the assistant's voice; its usual loss is the median of the last
// few seconds' blocks, known after a second. After a pause the lag counts as
// moved where the first block falls this far under it.
constexpr int kErleBlockFrames = 10;
constexpr size_t kErleBlocks = 30;
constexpr size_t kErleKnownBlocks = 10;
constexpr double kErleDropDb = 10.0;

double energy(const int16_t* s, size_t n) {
    double e = 0;
    for (size_t i = 0; i < n; ++i) e += double(s[i]) * s[i];
    return e / double(n);
}
double db(double power) { return 10.0 * std::log10(std::max(power, 1e-3)); }
}  // namespace

EchoCanceller::EchoCanceller(const EchoTuning& tuning)
    : tuning_(tuning), outPending_(size_t(kFrame), 0), timeLine_(size_t(kRate) * 8, 0) {
    build();
}

EchoCanceller::~EchoCanceller() {
    if (src_) src_delete(src_);
    for (auto& [id, s] : speakers_)
        if (s.src) src_delete(s.src);
    destroy();
}

void EchoCanceller::build() {
    if (tuning_.engine == EchoTuning::Engine::WebRtc) {
        webrtc::Config config;
        // The extended filter covers longer room tails; the delay estimate
        // absorbs what the held-back reference does not line up.
        config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
        config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
        apm_ = webrtc::AudioProcessing::Create(config);
        apm_->echo_cancellation()->enable_drift_compensation(false);
        apm_->echo_cancellation()->set_suppression_level(
            webrtc::EchoCancellation::SuppressionLevel(std::clamp(tuning_.webrtcSuppression, 0, 2)));
        apm_->echo_cancellation()->Enable(true);
        return;
    }
    const int tail = std::max(kFrame, tuning_.tailMs * kRate / 1000);
    echo_ = speex_echo_state_init(kFrame, tail);
    int rate = kRate;
    speex_echo_ctl(echo_, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    if (tuning_.followLag) {
        keeper_ = speex_echo_state_init(kFrame, tail);
        speex_echo_ctl(keeper_, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    }
    pre_ = speex_preprocess_state_init(kFrame, kRate);
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_ECHO_STATE, echo_);
    // The preprocessor applies its gains only with denoising on; a noise
    // suppression of 0 dB leaves the background alone (the recogniser
    // expects a natural one) so that only the residual echo is suppressed.
    int on = 1, off = 0, zero = 0;
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &zero);
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_DEREVERB, &off);
    int suppress = tuning_.echoSuppressDb, active = tuning_.echoSuppressActiveDb;
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS, &suppress);
    speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_ECHO_SUPPRESS_ACTIVE, &active);
}

void EchoCanceller::destroy() {
    delete apm_;
    apm_ = nullptr;
    if (pre_) speex_preprocess_state_destroy(pre_);
    if (echo_) speex_echo_state_destroy(echo_);
    if (keeper_) speex_echo_state_destroy(keeper_);
    keeper_ = nullptr;
    keeperHeld_ = false;
    pre_ = nullptr;
    echo_ = nullptr;
}

EchoTuning EchoTuning::fromEnvironment() {
    EchoTuning t;
    const QByteArray engine = qgetenv("TAVREL_AEC_ENGINE").trimmed().toLower();
    if (engine == "webrtc")
        t.engine = Engine::WebRtc;
    else if (engine == "speex")
        t.engine = Engine::Speex;
    else if (!engine.isEmpty())
        std::fprintf(stderr, "TAVREL_AEC_ENGINE is \"%s\", not speex or webrtc; the default is used\n", engine.left(40).constData());
    bool ok = false;
    const int level = qEnvironmentVariableIntValue("TAVREL_AEC_WEBRTC_SUPPRESSION", &ok);
    if (ok) t.webrtcSuppression = std::clamp(level, 0, 2);
    const double margin = qgetenv("TAVREL_AEC_GATE_MARGIN").toDouble(&ok);
    if (ok) t.gateMarginDb = std::clamp(margin, 0.0, 40.0);
    const double took = qgetenv("TAVREL_AEC_ECHO_IF_TOOK").toDouble(&ok);
    if (ok) t.echoIfFilterTookDb = std::clamp(took, 0.0, 60.0);
    const double doubleTalk = qgetenv("TAVREL_AEC_DOUBLE_TALK_MARGIN").toDouble(&ok);
    if (ok) t.doubleTalkMarginDb = std::clamp(doubleTalk, 0.0, 40.0);
    const double bands = qgetenv("TAVREL_AEC_BAND_DOUBLE_TALK").toDouble(&ok);
    if (ok) t.bandDoubleTalkDb = std::clamp(bands, 0.0, 40.0);
    const double bandSuppress = qgetenv("TAVREL_AEC_BAND_SUPPRESS").toDouble(&ok);
    if (ok) t.bandSuppressDb = std::clamp(bandSuppress, 0.0, 60.0);
    const int overrule = qEnvironmentVariableIntValue("TAVREL_AEC_BANDS_OVERRULE", &ok);
    if (ok) t.bandsOverruleResidue = overrule != 0;
    const int alone = qEnvironmentVariableIntValue("TAVREL_AEC_BANDS_ALONE", &ok);
    if (ok) t.bandsAloneUnderLoudEcho = alone != 0;
    const double tail = qgetenv("TAVREL_AEC_ECHO_TAIL").toDouble(&ok);
    if (ok) t.echoTailDbPerSecond = std::clamp(tail, 0.0, 1000.0);
    const int unsure = qEnvironmentVariableIntValue("TAVREL_AEC_LAG_UNSURE_AFTER", &ok);
    if (ok) t.lagUnsureAfterPauseMs = std::clamp(unsure, 0, 10000);
    const int follow = qEnvironmentVariableIntValue("TAVREL_AEC_FOLLOW_LAG", &ok);
    if (ok) t.followLag = follow != 0;
    const int drift = qEnvironmentVariableIntValue("TAVREL_AEC_FOLLOW_DRIFT", &ok);
    if (ok) t.followDrift = drift != 0;
    const double duck = qgetenv("TAVREL_AEC_DUCK").toDouble(&ok);
    if (ok) t.duckDb = std::clamp(duck, 0.0, 60.0);
    return t;
}

EchoCanceller& EchoCanceller::shared() {
    static EchoCanceller instance(EchoTuning::fromEnvironment());
    return instance;
}

void StreamClock::add(int64_t timeUs, int64_t index, int rate) {
    if (!window_.empty() && timeUs - last_ > 500000) window_.clear();
    last_ = timeUs;
    const double zero = double(timeUs) - double(index) * 1e6 / rate;
    // The earliest of the last second, kept at the front.
    while (!window_.empty() && window_.back().second >= zero) window_.pop_back();
    window_.emplace_back(timeUs, zero);
    while (window_.front().first < timeUs - 1000000) window_.pop_front();
}

double StreamClock::timeOfUs(int64_t index, int rate) const { return window_.front().second + double(index) * 1e6 / rate; }

void EchoCanceller::playback(const int16_t* samples, size_t count, int sampleRate) {
    if (!count || sampleRate <= 0) return;
    std::lock_guard<std::mutex> g(lock_);
    pushReference(samples, count, sampleRate);
}

void EchoCanceller::playback(const int16_t* samples, size_t count, int sampleRate, int64_t takenUs, const void* id) {
    if (!count || sampleRate <= 0) return;
    std::lock_guard<std::mutex> g(lock_);
    timed_ = true;
    Speaker& s = speaker(id);
    const std::vector<int16_t> converted = resample(s.src, s.srcRate, samples, count, sampleRate);
    putOnTimeLine(s, takenUs, converted.data(), converted.size());
}

void EchoCanceller::playbackSilence(size_t count, int sampleRate, int64_t takenUs, const void* id) {
    if (!count || sampleRate <= 0) return;
    std::lock_guard<std::mutex> g(lock_);
    timed_ = true;
    Speaker& s = speaker(id);
    s.silenceRemainder += count * size_t(kRate);
    const size_t n = s.silenceRemainder / size_t(sampleRate);
    s.silenceRemainder %= size_t(sampleRate);
    putOnTimeLine(s, takenUs, nullptr, n);
}

void EchoCanceller::playbackRestarted(const void* id) {
    std::lock_guard<std::mutex> g(lock_);
    speaker(id).clock.clear();
}

void EchoCanceller::captureRestarted() {
    std::lock_guard<std::mutex> g(lock_);
    heard_.clear();
}

EchoCanceller::Speaker& EchoCanceller::speaker(const void* id) {
    for (auto& [key, s] : speakers_)
        if (key == id) return s;
    speakers_.emplace_back(id, Speaker());
    speakers_.back().second.number = int(speakers_.size());
    return speakers_.back().second;
}

void EchoCanceller::putOnTimeLine(Speaker& s, int64_t takenUs, const int16_t* samples, size_t count) {
    // A device that took nothing for longer than its buffer lasts (its
    // thread or the sound server stalled) ran dry: what it takes now plays
    // once its buffer has filled again, not a full buffer later, and all it
    // plays after comes as much later than before. The clock keeps its
    // earliest moment of the last second (moments read late under load must
    // not move it), so it would place the voice after a stall where the
    // microphone has already been read, and the reference would lose it: the
    // clock learns the stream afresh from this pull. A stall only a little
    // longer than the buffer counts too: the voice after it plays tens of ms
    // later for good.
    const bool fresh = !s.clock.known();
    bool ranDry = false;
    if (!fresh) {
        const int64_t latencyUs = int64_t(latencySamples_) * 1000000 / kRate;
        const int64_t dueUs = std::llround(s.clock.timeOfUs(s.taken, kRate)) + latencyUs;
        if (takenUs - dueUs > int64_t(kRanDryMs) * 1000) {
            AudioTrace::line("time", "speaker %d ran dry %lld ms, its clock started again", s.number, (long long)((takenUs - dueUs) / 1000));
            s.clock.clear();
            ranDry = true;
        }
    }
    s.clock.add(takenUs, s.taken, kRate);
    // Played after the device's buffer: where it goes on the time line.
    // What a speaker plays is continuous: it is put right after what it
    // played before unless its clock says otherwise by more than a little.
    const int64_t want = std::llround(s.clock.timeOfUs(s.taken, kRate) * kRate / 1e6) + latencySamples_;
    s.sounded = s.sounded || samples;
    if (AudioTrace::on() && (s.taken + int64_t(count)) / kRate != s.taken / kRate) {
        AudioTrace::line("time", "speaker %d's clock %+.1f ms from its samples (%s)", s.number, double(want - s.writeAt) * 1000.0 / kRate,
                         s.sounded ? "sounding" : "silent");
        s.sounded = false;
    }
    const bool refilling = s.refilledAtUs != 0;
    if (refilling) s.biggestPull = std::max(s.biggestPull, int64_t(count));
    const bool toppedUp = refilling && takenUs >= s.refilledAtUs && s.biggestPull <= latencySamples_ / 2;
    if (fresh) {
        // Its first sound: where its clock, just started, says.
        AudioTrace::line("time", "speaker %d starts", s.number);
        s.writeAt = want;
        s.settleAtUs = takenUs + int64_t(kSettleMs) * 1000;
    } else if (ranDry) {
        // Played at once, at the earliest: where it plays is known once the
        // device has filled its buffer again, which its clock, learning
        // afresh, says shortly.
        const int64_t now = std::llround(double(takenUs) * kRate / 1e6);
        if (now > s.writeAt) {
            AudioTrace::line("time", "speaker %d put %+.1f ms later, played at once", s.number, double(now - s.writeAt) * 1000.0 / kRate);
            s.writeAt = now;
        }
        s.settleAtUs = takenUs + int64_t(kSettleMs) * 1000;
        s.refilledAtUs = takenUs + int64_t(kStallSettleMs) * 1000;
        s.biggestPull = int64_t(count);
    } else if (s.settleAtUs && (takenUs >= s.settleAtUs || toppedUp)) {
        s.settleAtUs = 0;
        s.refilledAtUs = 0;
        if (std::abs(want - s.writeAt) > kRate * kSettledOffMs / 1000) {
            AudioTrace::line("time", "speaker %d placed again %+.1f ms, its clock settled", s.number, double(want - s.writeAt) * 1000.0 / kRate);
            // Put earlier, the reference skips what it would otherwise
            // hold twice over (the speaker's own voice mixed with itself).
            s.keepFrom = s.writeAt;
            s.writeAt = want;
        }
    } else if (!refilling && std::abs(want - s.writeAt) > kRate * kRealignMs / 1000) {
        // (While the device fills its buffer again its clock says its voice
        // plays up to a buffer later than it will.)
        AudioTrace::line("time", "speaker %d follows its clock %+.1f ms", s.number, double(want - s.writeAt) * 1000.0 / kRate);
        s.writeAt = want;
    }
    const int64_t at = s.writeAt;
    s.writeAt += int64_t(count);
    s.taken += int64_t(count);
    const int64_t size = int64_t(timeLine_.size()), end = at + int64_t(count);
    if (end > timeLineEnd_) {
        // What comes into the ring anew starts silent.
        for (int64_t t = std::max(timeLineEnd_, end - size); t < end; ++t) timeLine_[size_t(t % size)] = 0;
        timeLineEnd_ = end;
    }
    if (!samples) return;
    for (int64_t i = std::max({int64_t(0), timeLineEnd_ - size - at, s.keepFrom - at}); i < int64_t(count); ++i)
        timeLine_[size_t((at + i) % size)] += samples[i];
}

int16_t EchoCanceller::timeLineSample(int64_t t) const {
    // Silence outside what the ring still holds.
    const int64_t size = int64_t(timeLine_.size());
    const bool there = t >= 0 && t < timeLineEnd_ && t >= timeLineEnd_ - size;
    return there ? int16_t(std::clamp<int32_t>(timeLine_[size_t(t % size)], -32768, 32767)) : int16_t(0);
}

void EchoCanceller::nextReferenceFrame(int16_t* ref) {
    if (driftHeld_ == 0) {
        for (int i = 0; i < kFrame; ++i) ref[i] = timeLineSample(readAt_ + i);
    } else {
        // Read driftHeld_ of a sample before each time line sample: a
        // windowed sinc, its weights summing to one.
        constexpr int kHalf = 8;
        const double f = 1.0 - driftHeld_;  // from the sample before
        double w[2 * kHalf];
        double sum = 0;
        for (int k = -kHalf + 1; k <= kHalf; ++k) {
            const double x = double(k) - f;
            const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double hann = 0.5 + 0.5 * std::cos(M_PI * x / kHalf);
            w[k + kHalf - 1] = sinc * hann;
            sum += sinc * hann;
        }
        for (int i = 0; i < kFrame; ++i) {
            double v = 0;
            for (int k = -kHalf + 1; k <= kHalf; ++k) v += w[k + kHalf - 1] * timeLineSample(readAt_ + i - 1 + k);
            ref[i] = int16_t(std::clamp(std::lround(v / sum), -32768L, 32767L));
        }
    }
    readAt_ += kFrame;
    ++driftFrames_;
    if (driftRate_ == 0) return;
    // The next frame's reference a little later (or sooner) again; whole
    // samples go where the path finder's correction is.
    driftHeld_ += driftRate_;
    driftTotal_ += driftRate_;
    while (driftHeld_ >= 1.0) {
        shiftReference(1);
        driftHeld_ -= 1.0;
    }
    while (driftHeld_ < 0.0) {
        shiftReference(-1);
        driftHeld_ += 1.0;
    }
}

std::vector<int16_t> EchoCanceller::resample(::SRC_STATE_tag*& src, int& srcRate, const int16_t* samples, size_t count, int sampleRate) {
    std::vector<int16_t> converted;
    if (sampleRate == kRate) return std::vector<int16_t>(samples, samples + count);
    // A streaming band-limited converter: the reference must match what
    // the speaker really plays, or the filter cannot cancel it.
    if (!src || srcRate != sampleRate) {
        if (src) src_delete(src);
        int err = 0;
        src = src_new(SRC_SINC_FASTEST, 1, &err);
        srcRate = sampleRate;
    }
    std::vector<float> in(count), out(count * kRate / size_t(sampleRate) + 64);
    src_short_to_float_array(samples, in.data(), int(count));
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = long(count);
    d.data_out = out.data();
    d.output_frames = long(out.size());
    d.src_ratio = double(kRate) / sampleRate;
    if (src && src_process(src, &d) == 0) {
        converted.resize(size_t(d.output_frames_gen));
        src_float_to_short_array(out.data(), converted.data(), int(converted.size()));
    }
    return converted;
}

void EchoCanceller::pushReference(const int16_t* samples, size_t count, int sampleRate) {
    const std::vector<int16_t> converted = resample(src_, srcRate_, samples, count, sampleRate);
    // A new stretch of playback (after a fifth of a second without any, or
    // at once when the device is kept fed with silence and so always holds
    // a full buffer) starts behind the device's buffer.
    if (reference_.empty() && (quietFrames_ >= 20 || fedOutput_))
        reference_.insert(reference_.end(), size_t(std::max(0, latencySamples_ + correctionSamples_)), int16_t(0));
    else if (!reference_.empty())
        reference_.insert(reference_.end(), std::min(skippedSilence_, kMaxReference), int16_t(0));
    skippedSilence_ = 0;
    trailingSilence_ = 0;
    reference_.insert(reference_.end(), converted.begin(), converted.end());
    while (reference_.size() > kMaxReference) reference_.pop_front();
}

void EchoCanceller::playbackSilence(size_t count, int sampleRate) {
    if (!count || sampleRate <= 0) return;
    std::lock_guard<std::mutex> g(lock_);
    pushSilence(count, sampleRate);
}

void EchoCanceller::pushSilence(size_t count, int sampleRate) {
    fedOutput_ = true;
    silenceRemainder_ += count * size_t(kRate);
    const size_t n = silenceRemainder_ / size_t(sampleRate);
    silenceRemainder_ %= size_t(sampleRate);
    if (reference_.empty()) {
        // Nothing of the last words is still to be heard: the next stretch
        // starts afresh behind the device's buffer.
        skippedSilence_ = 0;
        return;
    }
    trailingSilence_ += n;
    if (trailingSilence_ > size_t(kRate)) {
        // A second after the last words the reference is let run out (the
        // canceller then rests), but what is skipped is counted so that
        // words coming before it has run out still line up.
        skippedSilence_ += n;
        return;
    }
    reference_.insert(reference_.end(), n, int16_t(0));
    while (reference_.size() > kMaxReference) reference_.pop_front();
}

void EchoCanceller::setPlaybackLatency(int ms) {
    std::lock_guard<std::mutex> g(lock_);
    latencySamples_ = std::clamp(ms, 0, 1000) * kRate / 1000;
}

double EchoCanceller::median(std::deque<double> values) {
    if (values.empty()) return 0;
    auto mid = values.begin() + long(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

void EchoCanceller::learnBackground(double frameEnergy) {
    quietest_.push_back(frameEnergy);
    if (quietest_.size() > kNoiseFrames) quietest_.pop_front();
    std::vector<double> q(quietest_.begin(), quietest_.end());
    auto at = q.begin() + long(q.size() / 10);
    std::nth_element(q.begin(), at, q.end());
    noiseFloor_ = std::max(*at, 1.0);
}

void EchoCanceller::cleanFrame(const int16_t* mic, const int16_t* ref, int16_t* out) {
    // The filter's output before speexdsp's suppression, for the bands'.
    std::vector<int16_t> filtered;
    double filterE = -1;
    const double refFrameE = energy(ref, kFrame);
    if (apm_) {
        webrtc::AudioFrame far, near;
        for (webrtc::AudioFrame* f : {&far, &near}) {
            f->sample_rate_hz_ = kRate;
            f->num_channels_ = 1;
            f->samples_per_channel_ = kFrame;
        }
        std::copy_n(ref, kFrame, far.data_);
        std::copy_n(mic, kFrame, near.data_);
        apm_->ProcessReverseStream(&far);
        apm_->set_stream_delay_ms(0);  // the reference is already held back by the device's latency
        apm_->ProcessStream(&near);
        std::copy_n(near.data_, kFrame, out);
    } else {
        // A reading after a pause may come back at another delay: until
        // the bands have found where, the keeper is not taught.
        if (keeper_ && learnedLag_ >= 0 && refPauseFrames_ >= kBandQuietFrames && refFrameE > kLoudReference) keeperHeld_ = true;
        speex_echo_cancellation(echo_, mic, ref, out);
        filterE = energy(out, kFrame);
        if (keeper_ && !keeperHeld_) {
            int16_t kept[kFrame];
            speex_echo_cancellation(keeper_, mic, ref, kept);
        }
        if (tuning_.bandSuppressDb > 0 && tuning_.suppressResidual) filtered.assign(out, out + kFrame);
        if (tuning_.suppressResidual) speex_preprocess_run(pre_, out);
    }
    if (refFrameE > kLoudReference) {
        // The band-by-band double-talk test follows every frame (it keeps the
        // reference's last samples and where the echo comes). A reading after
        // half a second of silence may come back at another delay (a sound
        // server's loop): whether the reference is read where the echo comes
        // is then told afresh.
        if (refPauseFrames_ >= kBandQuietFrames) bandShares_.clear();
        // A pause long enough for a sound server's loop to re-buffer: its
        // delay may come back tens of ms later, within the filter's tail, and
        // where the echo comes is unsure until found again from the voice
        // after it.
        if (tuning_.lagUnsureAfterPauseMs > 0 && refPauseFrames_ * 10 >= tuning_.lagUnsureAfterPauseMs && echoLagFrames_ >= 0) {
            if (!lagUnsure_) AudioTrace::line("path", "lag unsure after a pause of %d ms", std::min(refPauseFrames_, 100000) * 10);
            lagUnsure_ = true;
            sinceResumed_ = 0;
            // Whether it moved is told by the filter's first frames of the
            // voice after the pause; with nothing to tell it by (the
            // filter's usual loss not known, another engine) the lag stays
            // unsure until found again.
            lagCheck_ = filterE >= 0 && erleBlocks_.size() >= kErleKnownBlocks;
            checkLoss_ = {};
        }
        refPauseFrames_ = 0;
    } else {
        refPauseFrames_ = std::min(refPauseFrames_ + 1, kLongPauseFrames);
    }
    sinceResumed_ = std::min(sinceResumed_ + 1, 1 << 20);
    // The bands judge only under a loud echo: where the echo is known to be
    // well under it (a speaker turned down) they keep the frames and spare
    // the audio thread their transforms, and look for the lag afresh should
    // the echo grow loud.
    const bool echoQuiet = echoKnownQuiet();
    double share = -1;
    if (tuning_.bandDoubleTalkDb > 0 || AudioTrace::on()) {
        if (echoQuiet)
            bands_.keep(mic, ref);
        else
            share = bands_.add(mic, ref, echoLagFrames_ < 0 ? -1 : echoLagFrames_ * kFrame);
    }
    // The bands' suppression follows every frame they do, so that its
    // output runs on where it is taken up; it hands on the frame before, as
    // speexdsp's does.
    std::vector<int16_t> bandOut;
    if (!filtered.empty() && tuning_.bandDoubleTalkDb > 0 && !echoQuiet) {
        bandOut.resize(size_t(kFrame));
        bands_.suppress(filtered.data(), bandOut.data(), std::pow(10.0, -tuning_.bandSuppressDb / 20.0));
    }
    const double micE = energy(mic, kFrame);
    const double outE = energy(out, kFrame);

    // The echo of a reference frame arrives within the tail: the loudest
    // reference frame of that window bounds what can come back now.
    refEnergies_.push_back(refFrameE);
    const size_t window = size_t(std::max(1, tuning_.tailMs / 10));
    while (refEnergies_.size() > window) refEnergies_.pop_front();
    const double refE = *std::max_element(refEnergies_.begin(), refEnergies_.end());

    double gain = 1.0;
    const bool loudRef = refE > kLoudReference;
    if (!loudRef) heldEcho_ = 0;  // no echo can reach this frame
    if (loudRef && filterE >= 0 && hangover_ == 0) followFilterLoss(micE, filterE);
    note_ = FrameNote{};
    note_.refE = refE;
    note_.erle = filterE >= 0 ? db(micE) - db(filterE) : 0;
    note_.filteredE = outE;
    if (tuning_.gate && loudRef) {
        // What is typically left of the echo, relative to the reference:
        // the median over the last seconds with the assistant speaking. The
        // user talks over it only now and then, so the median follows the
        // residue, not the user; with no echo at all it is the background.
        // Not while the speaker is turned down for the user, who then fills
        // most frames.
        if (duckLeft_ == 0) ratios_.push_back(outE / refE);
        if (ratios_.size() > kHistoryFrames) ratios_.pop_front();
        // Until the filter has heard enough of the assistant the residue is
        // not known: a cautious guess (as loud as the reference) falls
        // towards the measured median as the assistant speaks.
        prior_ *= std::pow(10.0, -tuning_.learnDbPerSecond / 10.0 / 100.0);
        const double expected = std::max(median(ratios_), prior_) * refE;
        const bool taken = tuning_.echoIfFilterTookDb > 0 && outE * std::pow(10.0, tuning_.echoIfFilterTookDb / 10.0) < micE;
        const bool overEcho = aboveEcho(micE);  // learns the echo's level from every frame
        const bool inBands = userInBands(share);  // keeps the reading's shares from every frame
        followEchoMovedAtOnce(overEcho, micE, filterE);
        // Where the bands have found the echo to the sample, frames away
        // from the lag the path finder last told (a loop that came back
        // elsewhere after a pause: they find it half a second into the
        // reading, the path finder a second or more later), the double-talk
        // test reads the reference there too. Read where the echo no longer
        // comes, each dip between words let the echo through as the user,
        // and an utterance opened on it before the command.
        if (note_.bandsLocked && lagWithinTail(bands_.lag()) && awayFromToldLag(bands_.lag())) {
            AudioTrace::line("path", "echo found by the bands at %d ms, %d ms told", bands_.lag() * 1000 / kRate, echoLagFrames_ * 10);
            echoLagFrames_ = bands_.lag() / kFrame;
        }
        // The bands, once the reference is read where the echo comes, tell
        // the user from the echo by themselves: the residue the filter
        // leaves says little where it has just started over (a delay that
        // moved), and under a loud speaker the user is seldom above it.
        // With bandsOverruleResidue, where the bands judge they alone say
        // whether the user is there: a burst of residue they call echo is
        // not the user.
        // With bandsAloneUnderLoudEcho, under a loud echo the residue test
        // says nothing at all, verdict from the bands or not.
        const bool loudEcho = echoGain_ > kBandLoudEcho && tuning_.bandDoubleTalkDb > 0;
        const bool residueJudges = !(note_.bandsJudge && tuning_.bandsOverruleResidue) && !(loudEcho && tuning_.bandsAloneUnderLoudEcho);
        const bool user = !taken && ((residueJudges && outE > expected * std::pow(10.0, tuning_.gateMarginDb / 10.0) && overEcho) || inBands);
        if (user && !inBands) runLikeEcho_ = false;  // the residue test heard the user too
        note_.expectedE = expected;
        note_.user = user;
        if (user) hangover_ = tuning_.hangoverMs / 10;
        else if (hangover_ > 0) --hangover_;
        if (tuning_.followLag) followLag(share);
        if (tuning_.followDrift && timed_) followDrift();
        // With the bands' suppression set, it takes over where the bands
        // judge and the user is surely there: heard by the bands a few
        // frames in a row on spectra that have gathered a phrase's worth (at
        // a phrase's first frames the bands now and then take the echo for
        // the user for a frame or four, which speexdsp's suppression hides),
        // and then through the hold after them. The user's words under a
        // loud echo then keep their bands.
        double passedE = outE;
        bandUserRun_ = note_.bandsUser ? bandUserRun_ + 1 : 0;
        const bool sure = bandUserRun_ >= kBandSureFrames && bands_.gathered() >= kBandGatheredFrames;
        if (note_.bandsJudge && !bandOut.empty() && (sure || (bandSuppressed_ && hangover_ > 0))) {
            crossFade(out, bandOut.data(), bandSuppressed_ ? 0.0 : 1.0);
            bandSuppressed_ = true;
            note_.bandsSuppressed = true;
            passedE = energy(out, kFrame);
        }
        // Residue is brought down to the background level, never below it,
        // so the recogniser's noise estimate does not jump when it opens.
        if (!user && hangover_ == 0) gain = std::max(std::min(1.0, std::sqrt(noiseFloor_ / std::max(passedE, 1.0))), std::pow(10.0, -tuning_.gateDepthDb / 20.0));
    } else {
        hangover_ = 0;
    }
    const bool loudEcho = echoHeard_ == 1 && echoGain_ > kBandLoudEcho;
    followUserForDuck(loudEcho && note_.bandsUser, loudEcho && note_.user);
    if (!note_.bandsSuppressed && bandSuppressed_) {
        // Back to speexdsp's suppression: faded over the frame from the bands'.
        if (!bandOut.empty()) {
            std::vector<int16_t> speex(out, out + kFrame);
            std::copy(bandOut.begin(), bandOut.end(), out);
            crossFade(out, speex.data(), 1.0);
        }
        bandSuppressed_ = false;
    }
    // A short ramp from the last frame's gain avoids clicks.
    rampGain(out, kFrame, gateGain_, gain);
    gateGain_ = gain;
    note_.hangover = hangover_;
    note_.gain = gain;
    const double finalE = energy(out, kFrame);
    // The background: a low percentile of the frames no echo can reach,
    // so that residue never raises it.
    if (!loudRef) learnBackground(finalE);
}

// A sound server's loop that re-buffers moves the echo by a few ms at
// once, within a reading. Until the bands have found where it went (about
// 100 ms), they read the reference where it no longer comes, and the echo
// alone, no longer explained, was taken for the user: the speaker was
// turned down for a second, and the gate let a quarter to half a second of
// the reading through (the bands' spectra still mixing the echo from both
// places), which the recogniser heard as a phrase ("suck it", "damn you")
// and asked about. The bands now start over where they find it, and a run
// they took for the user that began as it moved is taken back there: one
// begun with nobody heard (no hold, the speaker not turned down), the
// filter having taken the echo off just before, and like the echo
// throughout (no frame of it above the echo the reference gives, the
// residue test not hearing the user in it). A user's voice, not in the
// reference, does not move where the bands find the echo. (Telling the
// moved echo from the user before the bands find it, by how its phases
// stop agreeing with what the bands gathered, also took the onset of
// users' commands on the live loop, and was left out.)
void EchoCanceller::followEchoMovedAtOnce(bool overEcho, double micE, double filterE) {
    runAge_ = std::min(runAge_ + 1, 1 << 20);
    if (note_.bandsUser && bandUserRun_ == 0 && hangover_ == 0 && duckLeft_ == 0) {
        // What the filter took off over the frames before the run, the last
        // few left out.
        LossSum before;
        for (size_t k = kMovedRecentFrames; k < recentLoss_.size(); ++k) {
            const auto& [m, f] = recentLoss_[(recentAt_ + recentLoss_.size() - k) % recentLoss_.size()];
            before.add(m, f);
        }
        runLikeEcho_ = before.out > 0 && before.db() >= kMovedFilterHadDb;
        runAge_ = 0;
    } else if (note_.bandsUser && bandUserRun_ == 0) {
        runLikeEcho_ = false;
    }
    if (overEcho && (note_.bandsUser || hangover_ > 0)) runLikeEcho_ = false;
    recentLoss_[recentAt_] = {micE, std::max(filterE, 0.0)};
    recentAt_ = (recentAt_ + 1) % recentLoss_.size();
    if (!bands_.jumped() || !runLikeEcho_ || runAge_ > kMovedRunFrames || (bandUserRun_ == 0 && hangover_ == 0)) return;
    AudioTrace::line("path", "echo found by the bands elsewhere %d ms after they took it for the user: not the user", runAge_ * 10);
    runLikeEcho_ = false;
    hangover_ = 0;
    bandUserRun_ = 0;
    if (duckLeft_ > 0) {
        duckLeft_ = duckRest_ = 0;
        speakerGain_.store(1.0, std::memory_order_relaxed);
        AudioTrace::line("duck", "speaker back up: it was the echo that moved");
    }
}

void EchoCanceller::followUserForDuck(bool bandsHeardUser, bool userOverLoudEcho) {
    if (tuning_.duckDb <= 0) return;
    duckRun_ = bandsHeardUser ? duckRun_ + 1 : 0;
    if (duckRest_ > 0) --duckRest_;
    if (duckLeft_ > 0) {
        ++duckFrames_;
        duckLeft_ = userOverLoudEcho ? kDuckHoldFrames : duckLeft_ - 1;
        if (duckLeft_ > 0 && duckFrames_ < kDuckMostFrames) return;
        if (duckFrames_ >= kDuckMostFrames) duckRest_ = kDuckRestFrames;
        duckLeft_ = 0;
        speakerGain_.store(1.0, std::memory_order_relaxed);
        AudioTrace::line("duck", "speaker back up after %d ms", duckFrames_ * 10);
        return;
    }
    if (duckRun_ < kDuckOnFrames || duckRest_ > 0) return;
    duckLeft_ = kDuckHoldFrames;
    duckFrames_ = 0;
    speakerGain_.store(std::pow(10.0, -tuning_.duckDb / 20.0), std::memory_order_relaxed);
    AudioTrace::line("duck", "speaker down %.0f dB: the user heard over a loud echo", tuning_.duckDb);
}

void EchoCanceller::followFilterLoss(double micE, double filterE) {
    // What the adaptive filter takes off the echo, over blocks of the
    // assistant's voice (sums, so that the frames the echo fills count and
    // a word's first frames, before its echo comes, do not), while the user
    // is not heard. Its usual loss is learned where the lag is found and
    // sure. A sound server's loop that moved its delay in a pause leaves the
    // filter's taps where the echo no longer comes: from the voice's first
    // frames after it the filter takes nothing off (0 dB, or less) where it
    // usually takes 20 to 40. A delay where it was keeps that loss, and then
    // the lag found is kept, so that a command said early in a reading is
    // judged as before.
    if (lagCheck_) {
        if (!checkLoss_.add(micE, filterE)) return;
        lagCheck_ = false;
        const double loss = checkLoss_.db();
        const double usual = median(erleBlocks_);
        if (loss >= usual - kErleDropDb) {
            lagUnsure_ = false;
            AudioTrace::line("path", "lag kept: the filter takes %.1f dB off after the pause, %.1f usually", loss, usual);
        } else {
            AudioTrace::line("path", "lag unsure: the filter takes %.1f dB off after the pause, %.1f usually", loss, usual);
        }
        return;
    }
    if (lagUnsure_ || echoLagFrames_ < 0) {
        blockLoss_ = {};
        return;
    }
    if (!blockLoss_.add(micE, filterE)) return;
    erleBlocks_.push_back(blockLoss_.db());
    if (erleBlocks_.size() > kErleBlocks) erleBlocks_.pop_front();
    blockLoss_ = {};
}

bool EchoCanceller::LossSum::add(double micE, double filterE) {
    mic += micE;
    out += filterE;
    return ++frames >= kErleBlockFrames;
}

double EchoCanceller::LossSum::db() const { return tavrel::db(mic) - tavrel::db(out); }

bool EchoCanceller::aboveEcho(double micE) {
    if (tuning_.doubleTalkMarginDb <= 0) return true;
    // The reference around where the echo was found (it drifts by a frame
    // or two on a sound server): the loudest of those frames; the whole
    // tail while it has not been found.
    const long last = long(refEnergies_.size()) - 1;
    const long from = echoLagFrames_ < 0 ? 0 : std::max(0L, last - echoLagFrames_ - 2);
    const long to = echoLagFrames_ < 0 ? last : std::max(0L, last - std::max(0, echoLagFrames_ - 2));
    double refE = 0;
    for (long i = from; i <= to; ++i) refE = std::max(refE, refEnergies_[size_t(i)]);
    // The speaker's usual level in the microphone: the median over the last
    // seconds of the assistant's voice, learned where the reference is loud.
    // The user talks over it only now and then, so the median follows the
    // echo. Until it is known (the assistant's first words, and again where
    // the echo moved) the echo is taken to be as loud as the reference,
    // even once the path finder has heard it: a speaker turned up gives it
    // back that loud, and a new sentence then starts with residue far above
    // what the filter usually leaves, which the residue test alone took for
    // the user. Where the echo has not been found the gain is learned
    // against the loudest reference over the tail, as it is judged, and at
    // every lag (echoAtEveryLag), which also judges where the lag is unsure
    // after a pause. Once
    // known, a frame whose reference is still quiet where the
    // echo comes (the filter already answering words just played, before
    // their echo arrives) is judged against that little echo, so the
    // microphone's silence is not taken for the user.
    if (refE > kLoudReference && duckLeft_ == 0) {
        echoGains_.push_back(micE / refE);
        if (echoGains_.size() > kEchoGainFrames) echoGains_.pop_front();
    }
    const bool learned = echoGains_.size() >= kEchoGainFrames / 5;
    echoGain_ = learned ? median(echoGains_) : 0.0;
    // Until the echo is found its level counts as known only once it is at
    // every lag, and the echo expected is then the greater of the two: an
    // echo beyond the tail (before the reference is moved to it) comes back
    // above the loudest reference over it.
    // Until it is found the echo may also come before the reference read
    // for it (a sound server's loop shorter than the speaker's latency says):
    // what the speaker was handed a little ahead of the read point counts
    // too, as lags of their own and, until the level at every lag is known,
    // as loud. Read once a frame here, for both.
    const bool ahead = timed_ && echoLagFrames_ < 0;
    std::array<double, kAheadFrames> aheadFrames{};
    double aheadE = 0;
    if (ahead) {
        for (int k = 0; k < kAheadFrames; ++k) {
            aheadFrames[size_t(k)] = referenceFrameAhead(k);
            aheadE = std::max(aheadE, aheadFrames[size_t(k)]);
        }
    }
    const double lagEcho = echoAtEveryLag(micE, std::span<const double>(aheadFrames.data(), ahead ? aheadFrames.size() : 0));
    const bool known = learned && (echoLagFrames_ >= 0 || lagEcho >= 0);
    const double unknownE = ahead ? std::max(refE, aheadE) : refE;
    const double atLag = known ? std::max(echoGain_ * refE, lagEcho) : std::max(1.0, echoGain_) * unknownE;
    // With a tail rate set (tuning runs), the echo fades as a room's tail,
    // not as the reference: a word's echo is held over the frames after it,
    // falling by the tail's rate. A sound server's loop moves its delay from
    // one reading to the next by tens of ms, and until the path finder has
    // found it again the echo of a word comes back after the frames read for
    // it; each dip between words then lets that echo through as the user
    // (heard as "sleep" and "read it again" from the assistant's own
    // sentence). The held echo only opens the gate: once the user is heard
    // (the gate held open) each frame is judged against the echo where it
    // comes, as before. Under a loud echo the bands judge where it comes, to
    // the sample, and the user is heard in the pauses that a hold would take.
    const bool hold = tuning_.echoTailDbPerSecond > 0 && echoGain_ <= kBandLoudEcho;
    heldEcho_ = hold ? std::max(atLag, heldEcho_ * std::pow(10.0, -tuning_.echoTailDbPerSecond / 10.0 / 100.0)) : atLag;
    if (!known && unknownE <= kLoudReference) return true;
    // Where the lag is unsure after a pause (the echo found before it), the
    // echo at every lag only opens the gate too: once the user is heard their
    // words are judged where the echo was found, and keep their ends.
    const double echoE = hangover_ > 0 ? (echoLagFrames_ >= 0 && known ? echoGain_ * refE : atLag) : heldEcho_;
    note_.echoE = echoE;
    return micE > echoE * std::pow(10.0, tuning_.doubleTalkMarginDb / 10.0);
}

void EchoCanceller::crossFade(int16_t* out, const int16_t* to, double fade) {
    // fade 1: from what is in `out` to `to` over the frame; 0: `to` at once.
    for (int i = 0; i < kFrame; ++i) {
        const double t = fade > 0 ? double(i + 1) / kFrame : 1.0;
        out[i] = int16_t(std::lround((1.0 - t) * out[i] + t * to[i]));
    }
}

double EchoCanceller::echoAtEveryLag(double micE, std::span<const double> aheadE) {
    // Learned at every lag the tail covers, from every frame: where the path
    // finder has not found the echo (the assistant's first seconds, before
    // it has heard enough) the usual level against the loudest reference
    // over the whole tail lies 8 to 12 dB under the echo of a steady word,
    // whose reference holds that loud where the echo really comes; the
    // welcome's second sentence and a reading's first words were then taken
    // for the user. At the lag the echo comes at, the microphone over the
    // reference there is the speaker's level itself, whatever the words do.
    // Once the echo is found it is judged where it comes, save where its
    // lag is unsure after a pause (a loop's delay may have moved within the
    // tail): these are then kept learned, from every frame, for that.
    // Not under a loud echo, where the bands judge where it comes, to the sample.
    const bool judged = echoLagFrames_ < 0 || (lagUnsure_ && echoGain_ <= kBandLoudEcho);
    if (!judged && tuning_.lagUnsureAfterPauseMs <= 0) return -1;
    const size_t lags = refEnergies_.size();
    if (lagGains_.size() < lags) lagGains_.resize(lags);
    // A loop shorter than the speaker's latency says brings the echo back
    // before the reference read for it, where no lag of the tail explains
    // it: until the echo is found, the frames the speaker was already handed
    // just ahead of the read point (aheadE, their energies) count as lags
    // too (after those of the tail, as lags + k).
    const size_t ahead = aheadE.size();
    if (aheadGains_.size() < ahead) aheadGains_.resize(ahead);
    // Kept between frames: no allocation on the audio thread once grown.
    std::vector<double>& refAt = refAt_;
    refAt.resize(lags + ahead);
    for (size_t d = 0; d < lags; ++d) refAt[d] = refEnergies_[lags - 1 - d];
    for (size_t k = 0; k < ahead; ++k) refAt[lags + k] = aheadE[k];
    const auto gainsAt = [&](size_t d) -> std::deque<double>& { return d < lags ? lagGains_[d] : aheadGains_[d - lags]; };
    // Not while the gate is held open for the user: their words, above the
    // echo, would raise it while few frames are learned.
    for (size_t d = 0; d < refAt.size() && hangover_ == 0; ++d) {
        if (refAt[d] <= kLoudReference) continue;
        std::deque<double>& gains = gainsAt(d);
        gains.push_back(micE / refAt[d]);
        if (gains.size() > kEchoGainFrames) gains.pop_front();
    }
    // Each lag's level, their medians, afresh every tenth frame (they move
    // slowly); none until every lag has been heard long enough (the latest
    // last: one not known yet may be where the echo comes).
    if (lagLevels_.size() != refAt.size() || ++lagFrames_ >= 10) {
        lagFrames_ = 0;
        lagLevels_.assign(refAt.size(), -1.0);
        for (size_t d = 0; d < refAt.size(); ++d)
            if (gainsAt(d).size() >= kEchoGainFrames / 5) lagLevels_[d] = median(gainsAt(d));
    }
    // The echo expected: the loudest the reference at any lag gives back,
    // each at its own level; -1 while not known.
    if (!judged) return -1;
    double echoE = 0;
    for (size_t d = 0; d < refAt.size(); ++d) {
        if (lagLevels_[d] < 0) return -1;
        echoE = std::max(echoE, lagLevels_[d] * refAt[d]);
    }
    // A loop's delay may also have moved earlier in the pause, so that the
    // echo comes before the reference read for it: no lag of the tail
    // explains it, and the filter takes nothing off it. While the lag is
    // unsure the reference already handed to the speaker a little ahead of
    // the read point counts too, at the speaker's level where the echo was
    // found.
    if (lagUnsure_ && echoLagFrames_ >= 0) echoE = std::max(echoE, echoGain_ * referenceAhead(kAheadFrames));
    return echoE;
}

double EchoCanceller::referenceAhead(int frames) const {
    // The loudest of the next frames after the one being cleaned.
    double loudest = 0;
    for (int k = 0; k < frames; ++k) loudest = std::max(loudest, referenceFrameAhead(k));
    return loudest;
}

double EchoCanceller::referenceFrameAhead(int k) const {
    // The k-th frame after the one being cleaned, as far as the speaker has
    // been given it.
    double e = 0;
    for (int i = 0; i < kFrame; ++i) {
        const int64_t at = int64_t(k) * kFrame + i;
        double v = 0;
        if (timed_) v = timeLineSample(readAt_ + at);
        else if (size_t(at) < reference_.size()) v = reference_[size_t(at)];
        e += v * v;
    }
    return e / kFrame;
}

bool EchoCanceller::userInBands(double share) {
    note_.bandShare = share;
    note_.bandUsual = 0;
    if (share < 0 || tuning_.bandDoubleTalkDb <= 0) return false;
    const double threshold = std::pow(10.0, -tuning_.bandDoubleTalkDb / 10.0);
    bandShares_.push_back(share);
    if (bandShares_.size() > kBandFrames) bandShares_.pop_front();
    // Whether the reference is read where the echo comes: then the
    // microphone's echo alone follows it so closely that only a sliver is
    // left unexplained, and the user, talking over it now and then, leaves
    // the lowest fifth of the reading so far (its last two seconds) alone.
    // Until then (the assistant's first words, a delay that jumped between
    // two readings) nothing is judged by the bands.
    std::vector<double> recent(bandShares_.begin(), bandShares_.end());
    auto fifth = recent.begin() + long(recent.size() / 5);
    std::nth_element(recent.begin(), fifth, recent.end());
    note_.bandUsual = *fifth;
    const bool locked = bandShares_.size() >= kBandLockFrames && *fifth * kBandLockedDb < threshold;
    // Enough to follow the echo's lag: its lowest fifth explained but for a
    // thirtieth (15 dB), as where the delay drifts through the window.
    note_.bandsLocked = bandShares_.size() >= kBandLockFrames && *fifth < kBandFollowShare;
    // Only under a loud echo: where the speaker comes back well under the
    // reference's level (turned down) the user stands above it in the
    // microphone and the test on the whole frame hears them already.
    const bool loud = echoGain_ > kBandLoudEcho;
    note_.bandsJudge = loud && locked;
    note_.bandsUser = loud && locked && share > threshold;
    return note_.bandsUser;
}

void EchoCanceller::process(int16_t* samples, size_t count) {
    std::lock_guard<std::mutex> g(lock_);
    processFrames(samples, count);
}

void EchoCanceller::process(int16_t* samples, size_t count, int64_t arrivedUs) {
    std::lock_guard<std::mutex> g(lock_);
    captured_ += int64_t(count);
    // The last of them was captured as they arrived.
    heard_.add(arrivedUs, captured_, kRate);
    if (timed_) {
        // The next frame's reference: what was played as its first sample
        // was captured, less the room's path the path finder has found.
        // Small differences are left alone (the clocks are read on busy
        // threads, and the filter follows a few ms); a larger one moves it.
        const int64_t mic = captured_ - int64_t(count + micPending_.size());
        const int64_t want = std::llround(heard_.timeOfUs(mic, kRate) * kRate / 1e6) - correctionSamples_;
        if (AudioTrace::on() && captured_ / kRate != (captured_ - int64_t(count)) / kRate)
            AudioTrace::line("time", "microphone's clock %+.1f ms from its samples", double(want - readAt_) * 1000.0 / kRate);
        if (std::abs(want - readAt_) > kRate * kRealignMs / 1000) {
            AudioTrace::line("time", "reference moved %lld ms", (long long)((readAt_ - want) * 1000 / kRate));
            readAt_ = want;
        }
    }
    processFrames(samples, count);
}

void EchoCanceller::processFrames(int16_t* samples, size_t count) {
    micPending_.insert(micPending_.end(), samples, samples + count);
    std::vector<int16_t> ref(kFrame), out(kFrame);
    size_t done = 0;
    while (micPending_.size() - done >= size_t(kFrame)) {
        bool haveRef = !reference_.empty();
        if (timed_) {
            nextReferenceFrame(ref.data());
        } else {
            for (int i = 0; i < kFrame; ++i) {
                if (!reference_.empty()) {
                    ref[size_t(i)] = reference_.front();
                    reference_.pop_front();
                } else {
                    ref[size_t(i)] = 0;
                }
            }
        }
        // Timed, the reference never runs out (silence is on the time line):
        // it counts as there for a second after the last thing played.
        refQuietFrames_ = std::any_of(ref.begin(), ref.end(), [](int16_t v) { return v != 0; }) ? 0 : refQuietFrames_ + 1;
        if (timed_) haveRef = refQuietFrames_ < kRate / kFrame;
        quietFrames_ = haveRef ? 0 : quietFrames_ + 1;
        const int16_t* mic = micPending_.data() + done;
        if (tuning_.findPath) path_.add(mic, ref.data(), size_t(kFrame));
        char mode = 'Q';
        if (quietFrames_ < kRate / kFrame * 2 && echoHeard_ != 0) {
            mode = 'C';
            cleanFrame(mic, ref.data(), out.data());
        } else if (quietFrames_ < kRate / kFrame * 2) {
            // The speaker does not reach this microphone: nothing to take away.
            mode = 'P';
            std::copy_n(mic, kFrame, out.data());
        } else {
            std::copy_n(micPending_.data() + done, kFrame, out.data());
            learnBackground(energy(out.data(), kFrame));
        }
        if (mode != 'C') {
            refPauseFrames_ = kLongPauseFrames;
            followUserForDuck(false, false);
        }
        if (AudioTrace::on()) traceFrame(mode, mic, ref.data(), out.data(), micPending_.size() - done);
        lastRef_.assign(ref.begin(), ref.end());
        outPending_.insert(outPending_.end(), out.begin(), out.end());
        done += kFrame;
        if (tuning_.findPath) followPath();
    }
    micPending_.erase(micPending_.begin(), micPending_.begin() + long(done));
    // Hand back as many cleaned samples as came in: the output runs one
    // frame behind (primed with silence), so it never runs short and the
    // stream has no gaps whatever the callers' block sizes.
    std::copy_n(outPending_.begin(), count, samples);
    outPending_.erase(outPending_.begin(), outPending_.begin() + long(count));
}

void EchoCanceller::traceFrame(char mode, const int16_t* mic, const int16_t* ref, const int16_t* out, size_t pendingAfter) {
    // When the frame's first sample was captured, where the microphone's clock is known.
    const int64_t index = captured_ - int64_t(pendingAfter);
    const double capturedMs = timed_ && heard_.known() ? heard_.timeOfUs(index, kRate) / 1000.0 : 0.0;
    if (mode == 'C')
        AudioTrace::line("aec", "cap %.1f %c ref %.1f refmax %.1f mic %.1f filtered %.1f expected %.1f pathecho %.1f bands %.1f fifth %.1f lag %d%s%s %s hang %d gain %.1f out %.1f noise %.1f echo %d held %d erle %.1f",
                         capturedMs, mode, db(energy(ref, kFrame)), db(note_.refE), db(energy(mic, kFrame)), db(note_.filteredE),
                         db(note_.expectedE), db(note_.echoE), 10.0 * std::log10(std::max(note_.bandShare, 1e-9)),
                         10.0 * std::log10(std::max(note_.bandUsual, 1e-9)), bands_.lag(), note_.bandsUser ? " B" : "", note_.bandsSuppressed ? " S" : "", note_.user ? "USER" : "echo", note_.hangover, db(note_.gain * note_.gain),
                         db(energy(out, kFrame)), db(noiseFloor_), echoHeard_, correctionSamples_ * 1000 / kRate, note_.erle);
    else
        AudioTrace::line("aec", "cap %.1f %c ref %.1f mic %.1f out %.1f echo %d", capturedMs, mode, db(energy(ref, kFrame)),
                         db(energy(mic, kFrame)), db(energy(out, kFrame)), echoHeard_);
}

bool EchoCanceller::lagWithinTail(int lag) const { return lag >= 0 && lag < kRate * tuning_.tailMs / 1000; }

bool EchoCanceller::awayFromToldLag(int lag) const { return std::abs(lag / kFrame - echoLagFrames_) > 2; }

void EchoCanceller::followPath() {
    EchoPath::Estimate e;
    if (!path_.estimate(&e)) return;
    AudioTrace::line("path", "spread %.1f dB share %.2f lag %d ms correlation %.2f held %d ms", e.spreadDb, e.referenceShare, e.lagSamples * 1000 / kRate,
                     e.correlation, correctionSamples_ * 1000 / kRate);
    // Whether there is an echo at all. The user talking over the assistant
    // also raises the microphone, so once it is known that there is none it
    // takes the microphone kept up through two seconds of estimates in a
    // row (longer than a command) to think again; a quiet microphone twice
    // in a row ends cancelling.
    // A quiet microphone says there is no echo only while the assistant's
    // voice filled most of the window it was heard over (the microphone's
    // median is then the echo, where there is one) and its loudness did
    // not follow the reference's: as a reading ends, the window is mostly
    // the silence after it, which an echo leaves quiet too.
    if (e.spreadDb <= kNoEchoSpreadDb && e.referenceShare >= kNoEchoReferenceShare && e.correlation < kEchoCorrelation) {
        loudEstimates_ = 0;
        if (++quietEstimates_ >= 2 || echoHeard_ == -1) echoHeard_ = 0;
    } else if (e.spreadDb >= kEchoSpreadDb) {
        quietEstimates_ = 0;
        if (++loudEstimates_ >= 4 || echoHeard_ == -1) echoHeard_ = 1;
    }
    // A lag is trusted only from a window the assistant's voice filled for
    // the most part: a window of mostly silence follows whatever else the
    // microphone heard (the user asking for the reading), and a reference
    // moved to such a lag loses the echo for good.
    const bool trusted = e.correlation >= kTrustedCorrelation && e.referenceShare >= kLagReferenceShare;
    if (echoHeard_ != 1 || !trusted) {
        lastLag_ = 1 << 30;
        // The echo is heard through the assistant's voice but no longer
        // follows the reference where it is held: the hold was wrong, or
        // the path changed beyond what the finder looks at. After a few
        // seconds of that it starts again from the device's latency alone.
        if (echoHeard_ == 1 && correctionSamples_ != 0 && e.referenceShare >= kNoEchoReferenceShare &&
            e.spreadDb >= kEchoSpreadDb && e.correlation < kEchoCorrelation) {
            if (++lostEstimates_ >= kLostEstimates) {
                lostEstimates_ = 0;
                moveReference(-correctionSamples_);
                echoLagFrames_ = -1;  // where the echo now comes is looked for afresh
            }
        } else if (trusted) {
            lostEstimates_ = 0;
        }
        return;
    }
    lostEstimates_ = 0;
    // The filter models echo that comes up to its tail after the reference;
    // an echo outside the first part of it (or before the reference) is
    // brought in by holding the reference back more, or less, once the
    // same lag is found twice in a row.
    const int lag = e.lagSamples;
    const bool inside = lag >= (timed_ ? kRate * kAlignedMinTimedMs / 1000 : 0) && lag <= kRate * kAlignedMaxMs / 1000;
    const bool confirmed = std::abs(lag - lastLag_) <= kRate * 10 / 1000;
    lastLag_ = lag;
    // Where the echo is within the filter's tail, found twice in a row, for
    // the double-talk test; the echo's usual level is learned afresh where
    // it moved.
    if (confirmed && lagWithinTail(lag)) {
        if (awayFromToldLag(lag)) echoGains_.clear();
        // The bands follow the echo to the sample within their own search
        // around the lag told, and start over only beyond half of it. An echo
        // sitting on a frame's edge is found a frame early and a frame late
        // by turns (on the live loop every second or so): clearing what they
        // judged then took the bands off the user in the middle of a command.
        // Nor where their wider look has already found the echo there.
        if (std::abs(lag / kFrame - echoLagFrames_) * kFrame > BandDoubleTalk::kSearch / 2 && std::abs(lag - bands_.lag()) > BandDoubleTalk::kSearch / 2)
            bandShares_.clear();
        echoLagFrames_ = lag / kFrame;
        if (lagUnsure_ && sinceResumed_ >= kUnsureHeardFrames) {
            lagUnsure_ = false;
            AudioTrace::line("path", "lag found again at %d ms", lag * 1000 / kRate);
        }
    }
    if (inside || !confirmed) return;
    moveReference(lag - kRate * kAlignedMs / 1000);
}

int EchoCanceller::shiftReference(int shift) {
    const int before = correctionSamples_;
    correctionSamples_ = std::clamp(correctionSamples_ + shift, -latencySamples_, kRate);
    const int applied = correctionSamples_ - before;
    if (timed_)
        readAt_ -= applied;
    else if (applied > 0)
        reference_.insert(reference_.begin(), size_t(applied), int16_t(0));
    else
        reference_.erase(reference_.begin(), reference_.begin() + long(std::min(reference_.size(), size_t(-applied))));
    return applied;
}

void EchoCanceller::followLag(double share) {
    // Only where the bands judge under a loud echo, on the assistant's voice
    // alone: there the lag they tell is where the echo comes, to the sample.
    if (echoGain_ > kBandLoudEcho) loudEchoHeard_ = true;
    const int lag = bands_.lag();
    // After a move the bands' history still holds the reference from
    // before it: the lag they tell comes back to where the filter learned
    // it over a few hundred ms, and is not followed meanwhile.
    if (settleFrames_ > 0) settleFrames_ = std::abs(lag - learnedLag_) <= 2 ? 0 : settleFrames_ - 1;
    if (share < 0 || !loudEchoHeard_ || !note_.bandsLocked || note_.bandsUser || hangover_ > 0 || lag < 0 || settleFrames_ > 0) {
        bandsLagFrames_ = 0;
        return;
    }
    // Steady: within a sample or two of where the run started (a drift of
    // a millisecond a second moves it a sample every six frames).
    if (bandsLagFrames_ > 0 && std::abs(lag - bandsLag_) <= 2) {
        ++bandsLagFrames_;
    } else {
        bandsLag_ = lag;
        bandsLagFrames_ = 1;
    }
    if (bandsLagFrames_ < kLagSteadyFrames) return;
    // The first steady lag after the filter started over is where it learns
    // the echo; a later one elsewhere moves the reference back under it.
    if (learnedLag_ < 0) {
        learnedLag_ = lag;
        return;
    }
    if (lag == learnedLag_) {
        keeperHeld_ = false;
        return;
    }
    // An echo come earlier needs the reference read sooner: no sooner than
    // the device's latency alone, nor than what has been played.
    const int shift = lag - learnedLag_;
    if (correctionSamples_ + shift < -latencySamples_ || (!timed_ && shift < 0 && reference_.size() < size_t(-shift))) return;
    AudioTrace::line("path", "echo followed %d samples to where the filter learned it%s", shift, keeperHeld_ ? ", the kept filter taken up" : "");
    shiftReference(shift);
    if (keeperHeld_) {
        // The filter that went on learning from the moved echo is off; the
        // one kept from before fits again, and the other relearns beside it.
        std::swap(echo_, keeper_);
        speex_preprocess_ctl(pre_, SPEEX_PREPROCESS_SET_ECHO_STATE, echo_);
        keeperHeld_ = false;
    }
    bandsLagFrames_ = 0;
    settleFrames_ = kLagSettleFrames;
}

bool EchoCanceller::echoKnownQuiet() const {
    // Well under the reference (a speaker turned down), once enough of the
    // assistant's voice has been heard to tell.
    return echoGains_.size() >= kEchoGainFrames / 5 && echoGain_ <= kBandLoudEcho;
}

void EchoCanceller::followDrift() {
    // On the assistant's voice alone, once a second: under a loud echo the
    // lag the bands tell; where the echo is known to be well under the
    // reference (a speaker turned down), where the bands do not judge, the
    // filter's strongest tap once the filter has learned the echo.
    if (hangover_ > 0 || note_.bandsUser) return;
    const bool loud = echoGain_ > kBandLoudEcho;
    if (loud && (!note_.bandsLocked || bands_.lag() < 0)) return;
    if (!loud && (!echoKnownQuiet() || !echo_ || erleBlocks_.size() < kErleKnownBlocks)) return;
    if (driftTriedAt_ > 0 && driftFrames_ - driftTriedAt_ < kDriftEveryFrames) return;
    driftTriedAt_ = driftFrames_;
    const double lag = loud ? double(bands_.lag()) : filterPeak();
    if (lag < 0) return;
    const double at = lag + driftTotal_;
    // A lag off the line is left out (the bands settling at a reading's
    // first words); several in a row are a jump (the loop filled its buffer
    // again, the reference was moved), which is no drift: the lags start
    // over from there, and the drift found goes on. Until a drift is told,
    // the line is the one the lags so far follow: over a long pause in the
    // assistant's voice the echo drifts on, and a lag after it is no jump.
    if (!driftLags_.empty()) {
        const auto& [frame, last] = driftLags_.back();
        const double slope = driftTold_ ? driftRate_ : lagsSlope(kDriftLagsToLean).value_or(0.0);
        if (std::abs(at - (last + slope * double(driftFrames_ - frame))) > kDriftJumpSamples) {
            if (++driftOffLine_ < kDriftJumpLags) return;
            AudioTrace::line("path", "echo's lag jumped: its drift looked for afresh");
            driftLags_.clear();
        }
    }
    driftOffLine_ = 0;
    driftLags_.emplace_back(driftFrames_, at);
    while (driftLags_.size() > size_t(kDriftLags)) driftLags_.pop_front();
    const std::optional<double> rate = lagsSlope(kDriftLagsToTell);
    if (!rate) return;
    if (std::abs(*rate - driftRate_) > 2e-6 * kFrame)
        AudioTrace::line("path", "echo drifts %+.0f millionths (%zu lags over %lld s)", *rate / kFrame * 1e6, driftLags_.size(),
                         (long long)((driftLags_.back().first - driftLags_.front().first) / kDriftEveryFrames));
    driftRate_ = *rate;
    driftTold_ = true;
}

std::optional<double> EchoCanceller::lagsSlope(int fewest) const {
    // The lags' slope (samples a frame), least squares, once there are
    // `fewest` of them over as many seconds or nearly.
    if (driftLags_.size() < size_t(fewest) || driftLags_.back().first - driftLags_.front().first < int64_t(fewest) * kDriftEveryFrames * 9 / 10)
        return std::nullopt;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = double(driftLags_.size()), x0 = double(driftLags_.front().first);
    for (const auto& [frame, l] : driftLags_) {
        const double x = double(frame) - x0;
        sx += x;
        sy += l;
        sxx += x * x;
        sxy += x * l;
    }
    const double d = n * sxx - sx * sx;
    if (d <= 0) return std::nullopt;
    return std::clamp((n * sxy - sx * sy) / d, -kDriftMostPerFrame, kDriftMostPerFrame);
}

double EchoCanceller::driftMillionths() const {
    std::lock_guard<std::mutex> g(lock_);
    return driftRate_ / kFrame * 1e6;
}

double EchoCanceller::filterPeak() const {
    // Where the adaptive filter's strongest tap is, between samples: the
    // echo's lag as the filter has learned it.
    spx_int32_t size = 0;
    speex_echo_ctl(echo_, SPEEX_ECHO_GET_IMPULSE_RESPONSE_SIZE, &size);
    if (size < 3) return -1;
    std::vector<spx_int32_t> taps(size_t(size), 0);
    speex_echo_ctl(echo_, SPEEX_ECHO_GET_IMPULSE_RESPONSE, taps.data());
    size_t peak = 0;
    double total = 0;
    for (size_t i = 0; i < taps.size(); ++i) {
        const double v = double(taps[i]);
        total += v * v;
        if (std::abs(v) > std::abs(double(taps[peak]))) peak = i;
    }
    const double p = std::abs(double(taps[peak]));
    AudioTrace::line("path", "filter peak at %zu, %.1f dB over the taps' mean", peak, 10 * std::log10(p * p / std::max(total / double(taps.size()), 1e-9)));
    if (peak == 0 || peak + 1 >= taps.size() || p * p < kDriftPeakOverTaps * total / double(taps.size())) return -1;
    const double a = std::abs(double(taps[peak - 1])), c = std::abs(double(taps[peak + 1]));
    const double curve = a - 2 * p + c;
    return double(peak) + (curve < 0 ? 0.5 * (a - c) / curve : 0.0);
}

void EchoCanceller::moveReference(int shift) {
    AudioTrace::line("path", "reference held back %d ms more", shift * 1000 / kRate);
    const int applied = shiftReference(shift);
    // The lag is looked for afresh; the filter starts over on the new
    // alignment, unless the bands follow the echo to the sample, which
    // brings it back to where the filter learned it.
    echoLagFrames_ = kAlignedMs / 10;
    echoGains_.clear();
    lagGains_.clear();
    aheadGains_.clear();
    lagLevels_.clear();
    bandShares_.clear();
    bands_.reset();
    erleBlocks_.clear();
    lagCheck_ = false;
    if (tuning_.followLag && learnedLag_ >= 0) {
        keeperHeld_ = keeper_ != nullptr;
    } else {
        if (echo_) speex_echo_state_reset(echo_);
        if (keeper_) speex_echo_state_reset(keeper_);
    }
    bandsLagFrames_ = 0;
    // The path finder keeps what it has heard, moved with the reference: a
    // sound server's loop moves its delay again within a reading (on the
    // live loop at full volume, back by 40 to 70 ms within 1 to 3 s of the
    // reference being moved to it), and with its history thrown away the
    // path finder heard nothing of that for 3.6 s, most of what was left
    // of the reading. The lag is confirmed afresh (twice in a row) before
    // the reference moves again.
    path_.shift(applied);
    ratios_.clear();
    lastLag_ = 1 << 30;
}

int EchoCanceller::echoHeard() const {
    std::lock_guard<std::mutex> g(lock_);
    return echoHeard_;
}

int EchoCanceller::pathCorrectionMs() const {
    std::lock_guard<std::mutex> g(lock_);
    return correctionSamples_ * 1000 / kRate;
}

void EchoCanceller::reset() {
    std::lock_guard<std::mutex> g(lock_);
    if (echo_) speex_echo_state_reset(echo_);
    destroy();
    build();
    reference_.clear();
    micPending_.clear();
    outPending_.assign(size_t(kFrame), 0);
    refEnergies_.clear();
    ratios_.clear();
    prior_ = 1.0;
    quietest_.clear();
    noiseFloor_ = kDefaultNoise;
    hangover_ = 0;
    echoGains_.clear();
    echoGain_ = 0;
    heldEcho_ = 0;
    echoLagFrames_ = -1;
    lagGains_.clear();
    aheadGains_.clear();
    lagLevels_.clear();
    lagUnsure_ = false;
    sinceResumed_ = 0;
    lagCheck_ = false;
    erleBlocks_.clear();
    blockLoss_ = {};
    bandShares_.clear();
    bands_.reset();
    bandSuppressed_ = false;
    bandUserRun_ = 0;
    runLikeEcho_ = false;
    runAge_ = 0;
    recentLoss_.fill({0.0, 0.0});
    recentAt_ = 0;
    duckRun_ = duckLeft_ = duckFrames_ = duckRest_ = 0;
    speakerGain_.store(1.0, std::memory_order_relaxed);
    learnedLag_ = bandsLag_ = -1;
    bandsLagFrames_ = settleFrames_ = 0;
    loudEchoHeard_ = false;
    driftLags_.clear();
    driftFrames_ = driftTriedAt_ = 0;
    driftOffLine_ = 0;
    driftRate_ = driftTotal_ = driftHeld_ = 0;
    driftTold_ = false;
    if (src_) src_reset(src_);
    quietFrames_ = 1 << 20;
    gateGain_ = 1.0;
    trailingSilence_ = skippedSilence_ = silenceRemainder_ = 0;
    path_.clear();
    correctionSamples_ = 0;
    echoHeard_ = -1;
    quietEstimates_ = loudEstimates_ = lostEstimates_ = 0;
    lastLag_ = 1 << 30;
    timed_ = false;
    for (auto& [id, s] : speakers_)
        if (s.src) src_delete(s.src);
    speakers_.clear();
    std::fill(timeLine_.begin(), timeLine_.end(), 0);
    timeLineEnd_ = 0;
    captured_ = 0;
    heard_.clear();
    readAt_ = 0;
    refQuietFrames_ = 1 << 20;
}

EchoTuning EchoCanceller::tuning() const {
    std::lock_guard<std::mutex> g(lock_);
    return tuning_;
}

void EchoCanceller::setTuning(const EchoTuning& tuning) {
    {
        std::lock_guard<std::mutex> g(lock_);
        tuning_ = tuning;
    }
    reset();
}

size_t EchoCanceller::pendingReference() const {
    std::lock_guard<std::mutex> g(lock_);
    return reference_.size();
}

std::vector<int16_t> EchoCanceller::lastReference() const {
    std::lock_guard<std::mutex> g(lock_);
    return lastRef_;
}

}  // namespace tavrel
