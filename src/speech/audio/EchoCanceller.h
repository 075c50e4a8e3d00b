#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "speech/audio/BandDoubleTalk.h"
#include "speech/audio/EchoPath.h"

namespace webrtc {
class AudioProcessing;
}
struct SpeexEchoState_;
struct SpeexPreprocessState_;
struct SRC_STATE_tag;

namespace tavrel {

// How hard the canceller works; the defaults are what the talk-over
// measurements chose.
struct EchoTuning {
    // The adaptive filter and residual suppression: speexdsp's, or WebRTC
    // audio processing's canceller (its own suppression; suppressResidual
    // and the echo suppression levels are then speex's only).
    enum class Engine { Speex, WebRtc };
    Engine engine = Engine::Speex;
    int webrtcSuppression = 2;  // WebRTC's residual suppression: 0 low, 1 moderate, 2 high
    int tailMs = 200;              // longest echo path the adaptive filter models
    bool suppressResidual = true;  // spectral suppression of what the filter leaves
    int echoSuppressDb = -40;      // ... while only the assistant speaks
    int echoSuppressActiveDb = -15;  // ... while the user talks over it
    bool gate = true;              // brings frames that hold nothing but residue down to the background
    double gateMarginDb = 6.0;     // how far above the expected residue a frame counts as the user
    double gateDepthDb = 50.0;     // most the gate takes away
    double learnDbPerSecond = 8.0;  // how fast the first cautious guess of the residue gives way
    int hangoverMs = 150;          // the gate stays open this long after the user's last loud frame
    // Double talk: a frame counts as the user only where the microphone
    // itself stands this far above the echo expected from the reference
    // where the path finder found it (the speaker's usual level in the
    // microphone, learned while the assistant speaks). The filter's residue
    // alone misleads where the echo's delay drifts (a sound server's
    // loopback): at each new phrase it leaves a burst the gate took for the
    // user. 0: off.
    double doubleTalkMarginDb = 6.0;
    // A frame the filter took more than this off counts as echo however
    // loud it is: the user's voice is not in the reference, so a frame
    // holding it comes out nearly as it went in. Meant for residue left by
    // an echo whose delay drifts (a sound server's loopback); off (0) by
    // default, as on the live loopback rig it answered no more commands.
    double echoIfFilterTookDb = 0.0;
    // Double talk judged band by band (BandDoubleTalk): under a loud echo
    // (within 10 dB of the reference: a speaker turned up), a frame also
    // counts as the user where the share of the microphone that the
    // reference, read where the echo comes, does not explain is more than
    // this many dB under the microphone's power (20: a hundredth), while
    // that reference is read where the echo comes (echo alone leaves 30 to
    // 50 dB unexplained). There the microphone as a whole never stands
    // above the echo, and the residue the filter leaves says little; the
    // user, 10 dB under the echo, shows in the bands their voice fills.
    // 0: off.
    double bandDoubleTalkDb = 20.0;
    // Where the bands have heard the user under a loud echo (three frames
    // in a row, and through the hold after), what the filter leaves is
    // suppressed band by band in place of speexdsp's suppression: each band
    // turned down by the share of it the reference still explains, at most
    // by this many dB. Under a loud echo speexdsp's estimate of the residue
    // follows the echo, not what the filter left of it, and takes the
    // user's words with it; the bands the user fills are not explained by
    // the reference and are left alone. Alone it answered no more commands
    // on the live loop at full volume; with the speaker turned down for the
    // user (duckDb) it cleans the command's first words, said before the
    // quieter reading reaches the microphone. 0: off.
    double bandSuppressDb = 40.0;
    // Where the bands judge a frame (a loud echo, the reference read where
    // it comes) and say echo, the residue test does not take it for the
    // user. Under a speaker turned up the filter now and then leaves a
    // burst 6 to 37 dB above its usual residue where a word's echo comes
    // before the reference read for it; taken for the user, it and the hold
    // after it let 49 to 74 through, and an utterance could start on that
    // echo before the command. Where the bands give no verdict (a phrase's
    // first frames, a quiet echo) the residue test decides as before. Off
    // by default: on the live loop at full volume it answered no more
    // commands (those lost there mostly start on frames the bands
    // themselves take for the user).
    bool bandsOverruleResidue = false;
    // Under a loud echo (the speaker's usual level in the microphone within
    // 10 dB of the reference) the residue test opens the gate nowhere: the
    // bands alone hear the user there, and where they give no verdict (a
    // reading whose echo came back at another delay, before they find it)
    // nothing is taken for the user. There the filter takes little or
    // nothing off the echo, the residue stands far above what it usually
    // leaves, and the residue test let whole stretches of the assistant's
    // voice through at a reading's first words: the utterance opened on
    // them before the command and the command was decoded with them. Off
    // by default: on the live loop at full volume it answered more commands
    // (4 of 20 against none) but within what the rig swings by, and where
    // the echo moved within the bands' search a command's onset waits for
    // their verdict.
    bool bandsAloneUnderLoudEcho = false;
    // How fast the echo the double-talk test expects fades, for opening the
    // gate, after the reference where it comes has gone quiet (dB a second;
    // 0: at once, off): at 50, an echo that comes back tens of ms after
    // where it was last found (a sound server's loop moves it between
    // readings) is not taken for the user at each dip between words. Off by
    // default: on the live loop at half volume it also held back the start
    // of commands said over a reading, and fewer were answered. Not under a
    // loud echo, where the bands judge.
    double echoTailDbPerSecond = 0.0;
    // After the assistant's voice paused this long (ms; 0: off) the echo's
    // lag counts as unsure where the adaptive filter says it moved: a sound
    // server's loop re-buffers in the pause and its delay comes back tens of
    // ms later or earlier, within the filter's tail (so the reference is not
    // moved), and from the voice's first frames the filter then takes
    // nothing off the echo where it usually takes 20 to 40 dB. Until the
    // path finder finds the lag again from the new stretch of voice, the
    // double-talk test also expects the loudest echo the reference at any
    // lag of the tail gives back at that lag's own level, as before the echo
    // is first found, and the reference a little ahead of the read point (an
    // echo that now comes before it): the echo of a word no longer opens the
    // gate at each dip between words. A pause after which the filter keeps
    // its loss keeps the lag found, so a command said early in the reading
    // is judged as before. Not under a loud echo, where the bands judge.
    // Off (0) by default: on the live loop at half volume it took fewer
    // phrases from the assistant's own voice but answered fewer commands
    // said over a reading (more heard and asked about); 500 for tuning runs.
    int lagUnsureAfterPauseMs = 0;
    // Under a loud echo, where the bands find the echo (to the sample)
    // somewhere other than where the adaptive filter learned it, the
    // reference is moved by the difference and the filter keeps what it
    // learned. A sound server's loop moves its delay between readings (by
    // 5 to 15 ms, now and then by 60 to 70 ms), hardly within one; the filter,
    // which models the echo to the sample, then took 0 to 5 dB off a
    // reading's first 1.5 s in place of 20 to 35. The reference moved by
    // the path finder keeps the filter too: the bands then bring the echo
    // back to the sample it was learned at. Off by default: on the live
    // loop at full volume it answered no more commands and took more of the
    // assistant's own phrases for the user's.
    bool followLag = false;
    // Where the echo comes a little later (or sooner) every second, the
    // reference is read that much later (or sooner), between samples. A
    // speaker and a microphone on two clocks (a sound server's loop that
    // adjusts its rate, or two devices) drift apart by tens of millionths:
    // the echo slides a sample every second or two, and the filter, chasing
    // it, took 10 to 13 dB off the echo in place of 25 to 35 (7 to 10 at
    // half volume). The echo's lag is told by the bands under a loud echo,
    // by the filter's strongest tap under a quieter one.
    bool followDrift = true;
    // While the user is heard over a loud echo (the speaker's usual level in
    // the microphone within 10 dB of what it plays), the speaker is turned
    // down this many dB until they have stopped (a second after the last
    // frame taken for them). Under an echo that loud the user stands 10 dB
    // or more beneath it, and what the filter and suppression leave of it
    // under their words took the command with it; with the speaker down,
    // the rest of the command reaches the recogniser clear. 0: off.
    double duckDb = 20.0;
    // Finds where the speaker really comes back in the microphone and holds
    // the reference back to match; a microphone the speaker does not reach
    // (a headset) is then passed on untouched.
    bool findPath = true;

    // The defaults with what tuning runs set: TAVREL_AEC_ENGINE (speex or
    // webrtc), TAVREL_AEC_WEBRTC_SUPPRESSION (0 to 2), TAVREL_AEC_GATE_MARGIN,
    // TAVREL_AEC_ECHO_IF_TOOK, TAVREL_AEC_DOUBLE_TALK_MARGIN and
    // TAVREL_AEC_BAND_DOUBLE_TALK and TAVREL_AEC_BAND_SUPPRESS (dB; 0 off),
    // TAVREL_AEC_BANDS_OVERRULE and TAVREL_AEC_BANDS_ALONE (1 on, 0 off),
    // TAVREL_AEC_ECHO_TAIL (dB a second; 0 off), TAVREL_AEC_LAG_UNSURE_AFTER
    // (ms; 0 off), TAVREL_AEC_FOLLOW_LAG and TAVREL_AEC_FOLLOW_DRIFT (1 on,
    // 0 off), TAVREL_AEC_DUCK (dB; 0 off).
    static EchoTuning fromEnvironment();
};

// Where a device's stream stands in time, from the moments its samples were
// handed over (steady clock, microseconds): the time of its sample 0. A
// handover can come late on a busy machine but never early, so the
// earliest over the last second is the stream's own clock; after a pause of
// half a second (a stream stopped or opened again) it is followed afresh.
class StreamClock {
public:
    // `index` is the count of samples before the one that was at the device at `timeUs`.
    void add(int64_t timeUs, int64_t index, int rate);
    bool known() const { return !window_.empty(); }
    // When the sample `index` is (or was) at the device.
    double timeOfUs(int64_t index, int rate) const;
    void clear() { window_.clear(); }

private:
    std::deque<std::pair<int64_t, double>> window_;  // (handed over, its sample 0's time), the earliest first
    int64_t last_ = 0;
};

// Removes the assistant's own voice from the microphone signal so that the
// user can interrupt it: what the speaker plays is the reference, resampled
// to the microphone's 16 kHz. Runs on the audio threads; internally locked.
class EchoCanceller {
public:
    static constexpr int kRate = 16000;
    static constexpr int kFrame = 160;  // 10 ms

    explicit EchoCanceller(const EchoTuning& tuning = EchoTuning());
    ~EchoCanceller();
    EchoCanceller(const EchoCanceller&) = delete;
    EchoCanceller& operator=(const EchoCanceller&) = delete;
    static EchoCanceller& shared();

    // The speaker's samples at their own rate, as they are played.
    void playback(const int16_t* samples, size_t count, int sampleRate);
    // The same with the moment the device took them (steady clock, us) and
    // which speaker it is. With times from the devices the reference is a
    // time line: what every speaker plays is put (and mixed) where it is
    // played, and the microphone reads it where it was captured. A
    // microphone that starts late or hands over in bursts, a speaker that
    // takes audio ahead of playing it, and two speakers kept playing at
    // once (the assistant's voice and the advertisements') then do not move
    // the echo against its reference, as counting samples does.
    void playback(const int16_t* samples, size_t count, int sampleRate, int64_t takenUs, const void* speaker);
    void playbackSilence(size_t count, int sampleRate, int64_t takenUs, const void* speaker);
    void process(int16_t* samples, size_t count, int64_t arrivedUs);
    // A device's stream was opened again (or is gone): its clock is followed afresh.
    void playbackRestarted(const void* speaker);
    void captureRestarted();
    // Silence the speaker plays between stretches of speech (an output that
    // is kept fed): it keeps the reference in step with the room for a
    // while after the last words, so that the next sentence lines up.
    void playbackSilence(size_t count, int sampleRate);
    // How long samples handed to playback() take to reach the loudspeaker
    // (the output device's buffer): the reference is held back as long, so
    // that the filter's tail only has to cover the room.
    void setPlaybackLatency(int ms);
    // Cleans microphone samples in place (16 kHz); without recent playback
    // they pass untouched.
    void process(int16_t* samples, size_t count);
    void reset();
    EchoTuning tuning() const;
    void setTuning(const EchoTuning& tuning);  // also resets
    size_t pendingReference() const;
    // The reference the last microphone frame was set against.
    std::vector<int16_t> lastReference() const;
    // What the path finder has found: whether the microphone hears the
    // speaker (-1: not known yet, 0: no, 1: yes), and how much the
    // reference is held back beyond the device's latency (ms).
    int echoHeard() const;
    int pathCorrectionMs() const;
    // The drift of the echo against its reference that is being followed
    // (millionths; 0 until one is told).
    double driftMillionths() const;
    // What the speaker should play at now (0..1): below 1 while the user is
    // heard over a loud echo (EchoTuning::duckDb). The speaker applies it to
    // what it plays before handing that over as the reference. Any thread.
    double speakerGain() const { return speakerGain_.load(std::memory_order_relaxed); }

private:
    void build();
    void destroy();
    static double median(std::deque<double> values);
    void learnBackground(double frameEnergy);
    void cleanFrame(const int16_t* mic, const int16_t* ref, int16_t* out);
    void followPath();
    // Whether an echo lag (samples) is within the filter's tail, where the
    // double-talk test can read the reference; and more than two frames
    // from the lag it reads now.
    bool lagWithinTail(int lag) const;
    bool awayFromToldLag(int lag) const;
    bool aboveEcho(double micE);
    void followFilterLoss(double micE, double filterE);
    double echoAtEveryLag(double micE, std::span<const double> aheadE);
    double referenceAhead(int frames) const;
    double referenceFrameAhead(int k) const;
    bool userInBands(double share);
    static void crossFade(int16_t* out, const int16_t* to, double fade);
    void moveReference(int shift);
    int shiftReference(int shift);  // how far it moved (samples)
    void followLag(double share);
    bool echoKnownQuiet() const;
    void followDrift();
    std::optional<double> lagsSlope(int fewest) const;
    double filterPeak() const;
    void followEchoMovedAtOnce(bool overEcho, double micE, double filterE);
    void followUserForDuck(bool bandsHeardUser, bool userOverLoudEcho);
    void traceFrame(char mode, const int16_t* mic, const int16_t* ref, const int16_t* out, size_t pendingAfter);
    void pushReference(const int16_t* samples, size_t count, int sampleRate);
    void pushSilence(size_t count, int sampleRate);
    void processFrames(int16_t* samples, size_t count);
    void nextReferenceFrame(int16_t* ref);
    int16_t timeLineSample(int64_t t) const;
    // The time line: 16 kHz samples since the steady clock's start.
    struct Speaker {
        StreamClock clock;      // its sample 0 taken by the device
        int64_t taken = 0;      // 16 kHz samples it has taken, silence included
        int64_t writeAt = 0;    // where its next sample goes on the time line
        ::SRC_STATE_tag* src = nullptr;
        int srcRate = 0;
        size_t silenceRemainder = 0;
        int64_t settleAtUs = 0;  // its clock (re)started: its samples are put after it once it has settled
        // Ran dry and its clock has not settled since (0: not so): from when
        // it may have, if it tops its buffer up. Until then it does not
        // follow its clock.
        int64_t refilledAtUs = 0;
        int64_t biggestPull = 0;   // ran dry: the most it took at once since
        int64_t keepFrom = 0;    // put earlier after its clock settled: nothing before this is added again
        int number = 0;          // in the order the speakers came, for the trace
        bool sounded = false;    // played more than silence since its last trace line
    };
    Speaker& speaker(const void* id);
    void putOnTimeLine(Speaker& s, int64_t takenUs, const int16_t* samples, size_t count);
    static std::vector<int16_t> resample(::SRC_STATE_tag*& src, int& srcRate, const int16_t* samples, size_t count, int sampleRate);

    mutable std::mutex lock_;
    EchoTuning tuning_;
    SpeexEchoState_* echo_ = nullptr;
    // Following the echo's lag, a second filter taught the same, save where
    // a reading starts after a pause (the loop's delay may have moved) until
    // the bands have found where the echo comes: if it moved, the reference
    // is moved back and this one, which learned the echo where it was,
    // takes over.
    SpeexEchoState_* keeper_ = nullptr;
    bool keeperHeld_ = false;
    SpeexPreprocessState_* pre_ = nullptr;
    webrtc::AudioProcessing* apm_ = nullptr;
    std::deque<int16_t> reference_;
    std::vector<int16_t> micPending_;
    std::vector<int16_t> outPending_;
    ::SRC_STATE_tag* src_ = nullptr;
    int srcRate_ = 0;
    int quietFrames_ = 1 << 20;
    int latencySamples_ = 0;
    EchoPath path_;
    int correctionSamples_ = 0;  // found by the path finder, added to the device's latency
    int echoHeard_ = -1;
    int quietEstimates_ = 0;     // estimates in a row that found no echo
    int loudEstimates_ = 0;      // ... that found one
    int lastLag_ = 1 << 30;
    int lostEstimates_ = 0;      // estimates in a row hearing an echo that does not follow the reference
    bool fedOutput_ = false;        // the speaker reports its silence too
    size_t trailingSilence_ = 0;    // 16 kHz samples of silence since the last words
    size_t skippedSilence_ = 0;     // ... played but not kept as reference
    size_t silenceRemainder_ = 0;   // rate conversion of silence counts
    std::deque<double> refEnergies_;  // the last tail's worth of reference frames
    std::deque<double> ratios_;       // cleaned over reference, frames with a loud reference
    double prior_ = 1.0;
    double noiseFloor_ = 300;           // the quietest recent cleaned frames
    std::deque<double> quietest_;
    double gateGain_ = 1.0;
    int hangover_ = 0;
    std::deque<double> echoGains_;  // microphone over the reference at the echo's lag, frames with a loud reference
    double echoGain_ = 0;           // ... their median, 0 while not known
    double heldEcho_ = 0;           // the echo expected now, held over the room's tail
    int echoLagFrames_ = -1;        // where the path finder last found the echo (10 ms frames); -1: not known
    // Microphone over the reference each frame of the tail back, frames with
    // that reference loud: the echo's level at every lag it may come at,
    // for while the path finder has not found it.
    std::vector<std::deque<double>> lagGains_;
    std::vector<std::deque<double>> aheadGains_;  // the same for the frames just ahead of the read point
    std::vector<double> lagLevels_;  // ... their medians, -1 where not known
    std::vector<double> refAt_;      // the reference at every lag, this frame
    // How far ahead of the read point the reference counts while the lag is
    // unsure: the largest move earlier a loop's delay has been seen to make (50 ms).
    static constexpr int kAheadFrames = 5;
    int lagFrames_ = 0;              // frames since they were taken
    bool lagUnsure_ = false;         // the echo's lag may have moved in a pause: judged at every lag too
    int sinceResumed_ = 0;           // frames since the voice came back after that pause
    // The adaptive filter's loss (dB it takes off the echo) over blocks of
    // the assistant's voice, the last seconds' with the lag sure; and the
    // first block after a pause, being summed, that tells whether it moved.
    struct LossSum {
        double mic = 0, out = 0;
        int frames = 0;
        bool add(double micE, double filterE);  // true once the block is whole
        double db() const;
    };
    std::deque<double> erleBlocks_;
    LossSum blockLoss_;
    bool lagCheck_ = false;
    LossSum checkLoss_;
    BandDoubleTalk bands_;
    std::deque<double> bandShares_;  // the share the reference does not explain, frames with a loud reference
    // Frames in a row the reference was under kLoudReference (the assistant
    // not speaking), up to kLongPauseFrames; a frame not cancelled (no
    // reference, or passed on) counts as a long pause.
    int refPauseFrames_ = 0;
    static constexpr int kLongPauseFrames = 1 << 20;
    // Following the echo's lag with the bands (followLag): where the filter
    // learned it (samples after the reference; -1 not yet), the lag the
    // bands last told and for how many frames in a row, frames left to let
    // a move settle, and whether the echo was ever found loud.
    int learnedLag_ = -1;
    int bandsLag_ = -1;
    int bandsLagFrames_ = 0;
    int settleFrames_ = 0;
    bool loudEchoHeard_ = false;
    // Following the echo's drift (followDrift): the echo's lag told once a
    // second with what has been held back for the drift added (frame, lag),
    // the drift (samples a frame), what it has held back since the lags
    // began, and the part of a sample the reference is read later than the
    // time line's sample.
    std::deque<std::pair<int64_t, double>> driftLags_;
    int64_t driftFrames_ = 0;
    int64_t driftTriedAt_ = 0;
    int driftOffLine_ = 0;  // lags in a row off the line
    double driftRate_ = 0;
    bool driftTold_ = false;
    double driftTotal_ = 0;
    double driftHeld_ = 0;
    // Turning the speaker down while the user talks over a loud echo: frames
    // in a row taken for the user, frames left down (0: not down), frames it
    // has been down, and frames left before it may go down again after
    // being held down its longest.
    int duckRun_ = 0;
    int duckLeft_ = 0;
    int duckFrames_ = 0;
    int duckRest_ = 0;
    std::atomic<double> speakerGain_{1.0};
    bool bandSuppressed_ = false;    // the last frame's output was the bands' suppression
    int bandUserRun_ = 0;            // frames in a row the bands heard the user
    // The bands' present run of the user: whether it is like the echo moved
    // (begun with nobody heard and the filter taking the echo off before it,
    // no frame of it above the echo, the residue test not hearing the user
    // in it), and frames since it began.
    bool runLikeEcho_ = false;
    // The microphone's and the filter's energy over the last 30 frames.
    std::array<std::pair<double, double>, 30> recentLoss_{};
    size_t recentAt_ = 0;
    int runAge_ = 0;
    // What the gate made of the last frame, for the trace.
    struct FrameNote {
        double refE = 0, filteredE = 0, expectedE = 0, gain = 1.0, echoE = 0;  // echoE: expected from the path, 0 unknown
        double bandShare = 0, bandUsual = 0;  // what the reference does not explain, now and its lowest fifth
        bool user = false, bandsUser = false, bandsJudge = false, bandsLocked = false, bandsSuppressed = false;
        int hangover = 0;
        double erle = 0;  // dB the adaptive filter took off the microphone (before the residue's suppression)
    };
    FrameNote note_;
    // Timed: the devices say when they take and give their samples.
    bool timed_ = false;
    std::vector<std::pair<const void*, Speaker>> speakers_;
    std::vector<int32_t> timeLine_;  // a ring: what is played at each 16 kHz sample, all speakers mixed
    int64_t timeLineEnd_ = 0;        // one past the latest sample put on it
    int64_t captured_ = 0;           // microphone samples handed over so far
    StreamClock heard_;              // the microphone's sample 0 being captured
    int64_t readAt_ = 0;             // where the next microphone frame's reference is on the time line
    int refQuietFrames_ = 1 << 20;   // reference frames in a row with nothing played
    std::vector<int16_t> lastRef_;
};

}  // namespace tavrel
