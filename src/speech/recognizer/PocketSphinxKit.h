#pragma once
#include <QMap>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "speech/recognizer/AbnfGrammar.h"
#include "speech/recognizer/GrammarNetwork.h"
#include "speech/recognizer/RecognizerKit.h"
#include "speech/recognizer/SpeechDetector.h"

struct ps_decoder_s;
struct cmd_ln_s;

namespace tavrel {

// Tuning of the PocketSphinx kit; the defaults are what the tuning set
// (bench/speech/tune_speech) gave.
struct PocketSphinxTuning {
    // Probability of an out-of-grammar phone loop inside the search; 0 leaves
    // it out, so the search always finds the closest command and confidence
    // alone rejects speech that fits no grammar.
    double garbageEntry = 0;
    double garbagePhone = 0.01;     // probability per phone inside that loop
    double confidenceScale = 0.30;    // logistic slope over the per-frame score
    double confidenceOffset = -36.0;  // per-frame score at which confidence is 0.5
    double acceptConfidence = 0.6;  // below this, or with a close rival, the advice is "competing"
    // A rival from the lattice is as close as the confidence's 0.1 when its
    // lattice score trails the best path's by this much per frame (decoder
    // units); further behind, its confidence falls in proportion. (Another
    // command said in noise was taken with the right one trailing it by 2 to
    // 2.5, but clean numbers have rivals of their own that close: "number
    // three" against "one one three" by 2.2.)
    double rivalGap = 2.0;
    double maxFillerShare = 0.3;    // above this share of the speech left to fillers, confidence is at most 0.3
    // Frames before the first word and after the last this much (dB)
    // quieter than the words' loud frames are nothing said: in neither that
    // share nor the speech (0: every frame counts).
    double quietBelowWordsDb = 30.0;
    int leadMs = 400;               // quiet decoded before the detected start of speech
    int tailMs = 300;               // of the end silence, the part decoded
    // The reference the search's best path is held against: a free loop of
    // context-independent phones, decoded over the same stretch of speech
    // only (never over the microphone's every frame), scoring every n-th
    // frame (0: no reference). The search always finds the closest command,
    // however badly it fits; speech that no grammar holds fits the free
    // loop clearly better than that path, a command about as well.
    int loopFrameStep = 2;
    // A best path that trails the loop by more than this per frame
    // (decoder units) is no sure command, whatever its own score: its
    // confidence is at most askConfidence and its rivals are dropped, so the
    // listening engine asks about it instead of acting on it.
    double referenceFloor = -12.0;
    // A best path that trails the loop by more than this per frame is not
    // taken at once however well it scores on its own: another command that
    // sounds alike, or speech that is no command, fits the grammar this well
    // too often. It is asked about (its rivals kept), unless its own
    // confidence is at least sureConfidence: a command said clearly by a
    // voice the loop happens to fit better ("go home" at 0.96) stays sure.
    // The tuning set gave -9; a clean "number three" on the folded network
    // comes to -9.1.
    double sureFloor = -9.2;
    double sureConfidence = 0.95;
    // A best path of one word is taken at once only within this of the loop,
    // whatever its own score: one short word is the least evidence a command
    // comes with, and in noise one is heard as another ("next" as "yes",
    // "help" as "no") at 0.93 to 0.99 of its own, with no rival in the
    // lattice. The tuning set (with one-syllable commands) took none such
    // within -4; commands are asked about instead.
    double oneWordSureFloor = -4.0;
    // Where the noise is loud (the words' loudest frames less than
    // loudNoiseSnr dB over the quietest frames near them), a best path of
    // one word is taken at once only within oneWordLoudFloor of the loop:
    // in white noise at 10 dB "next" was heard as "yes", 3.2 to 3.9 behind
    // the loop, its "s" made of the noise. The recording's own level says
    // nothing of that noise, as quiet comes before each utterance. On the
    // tuning set's one-word phrases 55 to 98 % of the utterances at 10 dB,
    // 14 to 23 % of those at 20 dB and 12 % of the clean ones come under
    // 16 dB, and the rule asks about 3 of their 138 commands taken at once.
    double loudNoiseSnr = 16.0;
    double oneWordLoudFloor = -3.0;
    // A result of digits alone, where the active grammars hold other words
    // too, is taken at once only within this of the loop (a single digit
    // within oneDigitSureFloor): speech of any kind is pulled onto the digit
    // loop ("open the door" heard as "oh seven four", "read me the news" as
    // "three three one two", "home" and "call" as "oh"), at 0.9 to 0.99 of
    // its own, and one digit for another makes a wrong number. Further
    // behind, it is asked about. Where only digits are expected they are
    // taken as before.
    double digitSureFloor = -7.5;
    double oneDigitSureFloor = -2.0;
    // Where the noise is loud (as for one word, under loudNoiseSnr), digits
    // alone may be taken at once only within this of the loop, so that a
    // word said before a number and heard as one more digit is asked about
    // (-5.5 catches Festival's HTS voice's "number two five" heard as "one
    // five two five" in pink noise at 10 dB). Off: no value can be chosen on
    // the tuning set, where the numbers said with "number" and taken as
    // other digits (2 of 1,862) come with the words 18.7 and 20.1 dB over
    // the noise, and those in loud noise trail the loop beyond the digit
    // floor; there -5.5 only asks about 5 of the 922 commands taken at once,
    // numbers heard right.
    double digitLoudFloor = -1e9;
    // The last word of a result of several words, held against the loop over
    // its own frames, beside the whole best path's margin: a result is taken
    // at once only when that word trails the loop by at most this much more
    // than the whole path does. Noise after the speech or the end of an
    // odd voice is made into one more word that fits it badly ("seven" heard
    // as "damn you", "sleep" as "three nine"). On the tuning set it has 6
    // of the 23 wrong commands taken at once asked about instead, and no
    // command heard right.
    double lastWordFloor = -18.0;
    // The same for a last word the command could end without ("number
    // three" and then "one", a digit made of babble after the number),
    // nearer: on the tuning set 1 more wrong command and 5 of the 873 right
    // ones taken at once are asked about instead.
    double optionalLastWordFloor = -12.0;
    // A best path within this of the loop is speech that the command may
    // well be, even when noise or an odd voice lowers its own score: its
    // confidence is at least liftConfidence, so it is asked about rather
    // than dropped as noise. Speech no grammar holds, and noise, mostly
    // trail further.
    double liftFloor = -18.0;
    double liftConfidence = 0.45;
    // Between the listening engine's question threshold (0.43) and
    // acceptConfidence: heard and asked about.
    double askConfidence = 0.5;
    // Rivals are read from the lattice even for a best path that trails the
    // loop beyond referenceFloor, whose rivals are then dropped anyway
    // (TAVREL_ASR_ALL_RIVALS=1): the same results at a higher cost, to check
    // that leaving them out changes nothing.
    bool rivalsBehindLoop = false;
    // The decoder gets the network's word arcs only (TAVREL_ASR_FOLD=1): it
    // builds its search and searches at half the cost, but its best path
    // takes bare digits for short commands more often in noise.
    bool foldNetwork = false;
    // While the end silence is still being waited for, the utterance is
    // decoded as soon as tailMs of it have passed (TAVREL_ASR_EARLY=0: not):
    // the stretch decoded ends there anyway, so when the silence holds, the
    // result is ready as the end is decided. When speech goes on, that
    // decoding is dropped and the utterance decoded again at its end.
    bool earlyDecode = true;
    double vadThreshold = 3.0;      // the speech detector's speech-to-noise threshold
    int vadStartFrames = 10;        // frames above it that start speech
};

// The recogniser kit on PocketSphinx (en-us model, 16 kHz). A worker thread
// feeds the pushed audio to a speech detector (the front end's voice
// activity detection, no search) that finds speech and its end (800 ms of
// silence). The speech, with a little quiet around it, is then searched
// against the active grammars, which always gives the closest command;
// confidence comes from that search's own per-frame score.
class PocketSphinxKit : public RecognizerKit {
public:
    PocketSphinxKit();
    ~PocketSphinxKit() override;

    static void setTuning(const PocketSphinxTuning& tuning);
    static PocketSphinxTuning tuning();

    int newSession(const QByteArray& overrides) override;
    int deleteSession() override;
    int setAudioMode(int mode) override;
    int newInstance() override;
    int deleteInstance() override;
    int setEpdMode(int mode) override;
    int setEpdEndSilenceLength(int ms) override;
    int enableEvent(int event, bool on) override;
    int setCallbackGetEvent(EventCallback callback) override;
    int setAudioHooks(const asrkit::AudioHooks& hooks) override;
    int setAudioGetEvent(AudioEventCallback callback) override;
    int setNumHypos(int count) override;
    int audioStore(const int16_t* samples, size_t count, bool wait) override;
    // Stored audio the decoder has not taken yet (a microphone made of
    // recordings waits on it rather than outrun a decoder on a busy machine).
    size_t queuedSamples() const;
    int recog() override;
    // Builds the search for a set of compiled grammars ahead of time, while
    // the current set may still be listening: activating that set later
    // finds it built. Names as addRO takes them.
    int prepareROs(const QStringList& packageAndNames) override;
    // How many searches were built since the instance was made (a set used
    // again is not rebuilt).
    int searchesBuilt() const;
    // Utterances decoded while their end silence was still being waited
    // for, and how many of those results were handed on (the others were
    // dropped because the speech went on).
    struct EarlyDecodes {
        int made = 0, used = 0;
    };
    EarlyDecodes earlyDecodes() const;
    int stop() override;
    int getState(int* state) override;
    int getResult(asrkit::Result* result) override;
    int partialResult(QString* text) override;
    bool findRuleByName(const QString& rule) override;
    int generateRO(const QString& roName, const QString& package, const QByteArray& utf8Grammar,
                   const QString& rule) override;
    int clearROs() override;
    int addRO(const QString& packageAndName) override;
    QString errorMessage(int code) override;
    QString apiLogBuffer() override;

    // Decodes a whole recording at once, exactly as a live utterance is
    // decoded (tools, benchmarks). False when no speech was found.
    bool decodeRecording(const std::vector<int16_t>& samples16k, asrkit::Result* result, bool* speechFound = nullptr);
    QString tempFolder() const { return tempFolder_; }

    // The stretch of an utterance that is decoded: from lead samples before
    // the detected start of speech to tail samples into the end silence.
    static std::pair<size_t, size_t> decodeWindow(size_t samples, size_t speechStart, size_t endSilence, size_t lead,
                                                  size_t tail);
    // "competing" when the best hypothesis is unsure or a rival of another
    // meaning comes within 0.1 of it; meanings pair with the hypotheses.
    static int rejectionAdviceFor(const QList<asrkit::Hypothesis>& hypotheses,
                                  const QList<QMap<QString, QString>>& meanings, double acceptConfidence);

    // What the last decoded utterance looked like to the decoder (tuning
    // and the command-line tool's verbose output).
    struct Diagnostics {
        QStringList words;  // best path of the search
        int best = 0, loop = 0;
        int frames = 0;
        int fillerFrames = 0, speechRegionFrames = 0;  // inside the detected speech
        int quietEdgeFrames = 0;                       // ... before the words or after them, far quieter: in neither
        double minWordMargin = 0;                      // worst word against the phone loop, per frame
        double referenceMargin = 0;                    // best path against the phone loop, per frame
        double wordMargin = 0;                         // the words against the phone loop over their frames, per frame
        double lastWordMargin = 0;                     // the last word against the phone loop over its frames, per frame
        int lastWordFrames = 0, lastWordAfterSpeech = 0;  // its frames, and of them those after the detected speech
        bool lastWordOptional = false;                 // the words before it are a command of their own
        double firstWordMargin = 0;                    // the first word against the phone loop over its frames, per frame
        int firstWordFrames = 0;
        bool firstWordOptional = false;                // the words after it are a command of their own
        double wordsToNoise = 0;                       // dB: the words' loudest frames against the quietest near them
        float ownConfidence = 0;                       // the best path's, before the reference's cap
        QString rival;                                 // the closest rival of another meaning (empty: none)
        double rivalGap = 0;                           // how far it trails the best path on the lattice, per frame
        float rivalOwnConfidence = 0;                  // its confidence from its own lattice score
        double sameGap = -1;                           // the closest rival of the same meaning: its gap (-1: none)
        float sameOwnConfidence = 0;
        bool rivalsRead = false;                       // the lattice was built and its rivals read
        double combinedMs = 0, loopMs = 0;
        double searchCpuMs = 0, loopCpuMs = 0, detectorCpuMs = 0;  // processor time of each part
        double rivalsCpuMs = 0;                                     // of it, the search's for the rivals
    };
    Diagnostics lastDiagnostics() const;
    // Hands the decoder the network as a finite-state grammar search under
    // name, with the language weight of config; false when it is refused.
    static bool setSearch(ps_decoder_s* ps, cmd_ln_s* config, const char* name, const GrammarNetwork& net);

private:
    struct Grammar {
        std::shared_ptr<AbnfGrammar> abnf;
        QString rule;
        quint64 version = 0;  // a new one for every compilation under this name
    };
    // A search built for one set of active grammars, kept under its own
    // name in the grammar decoder so that a set used again is not rebuilt.
    struct BuiltSearch {
        QString key;  // the set's grammars and their versions
        QByteArray name;
        std::shared_ptr<const GrammarNetwork> network;  // for reading the tags back
        quint64 used = 0;
    };
    static constexpr size_t kKeptSearches = 4;
    QString searchKey(const QStringList& names) const;
    const BuiltSearch* searchFor(const QStringList& names, QString* error);
    int fail(int code, const QString& detail);
    void note(const QString& line);
    bool makeDetector();
    bool ensurePronunciations(const QStringList& words, QString* error);
    std::shared_ptr<AbnfGrammar> loadGrammar(const QString& uri);
    bool buildSearch(QString* error);
    bool addPhoneWords(ps_decoder_s* ps);
    void releaseDecoders();
    void worker();
    void sendEvent(int event, int reason);
    void sendAudioEvent(int audioEvent);
    bool finishUtterance(const std::vector<int16_t>& audio, size_t speechStart, asrkit::Result* result);
    // The audio an utterance is decoded from.
    struct Stretch {
        std::vector<int16_t> audio;
        size_t missing = 0;       // room tone put in front (samples)
        size_t speechOffset = 0;  // where the detected speech starts in audio
    };
    // The stretch of the utterance whole[0, utteranceSamples) as its end is
    // decided; whole may hold less (it must hold the stretch).
    Stretch stretchOf(const std::vector<int16_t>& whole, size_t speechStart, size_t utteranceSamples) const;
    bool decodeStretch(const Stretch& stretch, asrkit::Result* result);
    struct Segment {
        int first = 0, last = 0;  // frames
        int acoustic = 0;
        bool filler = false;
    };
    // The first frame of the first word and the last of the last (-1, -1: no word).
    static std::pair<int, int> wordSpan(const std::vector<Segment>& segments);
    // The frames before the first word and after the last that are
    // `belowDb` quieter than the words' loud frames (none when 0).
    static std::vector<bool> quietAroundWords(const std::vector<int16_t>& audio, const std::vector<Segment>& segments,
                                              double belowDb);
    // How far the words stand above the noise around them, in dB.
    static double wordsToNoise(const std::vector<int16_t>& audio, const std::vector<Segment>& segments, int speechFirst,
                               int speechLast);
    int decodeWith(ps_decoder_s* ps, const char* search, const std::vector<int16_t>& audio, QStringList* words, int* frames,
                   std::vector<Segment>* segments = nullptr);
    // Paths of the last utterance's lattice with other words, best first
    // (text without fillers, lattice score).
    // Returns the processor time it took (ms).
    double readRivals(ps_decoder_s* ps, QList<QPair<QString, int>>* nbest);
    float snrOf(const std::vector<int16_t>& audio) const;
    void addNoiseFloor(int16_t* samples, size_t count);  // under lock_
    void restartNoiseFloor();  // under lock_

    ps_decoder_s* ps_ = nullptr;     // the grammar search
    cmd_ln_s* config_ = nullptr;
    std::unique_ptr<SpeechDetector> detector_;  // on the incoming audio
    // The same detector with the decoded tail for its end silence: where it
    // ends speech, the decoded stretch ends if the silence holds.
    std::unique_ptr<SpeechDetector> earlyDetector_;
    EarlyDecodes earlyDecodes_;  // under lock_
    ps_decoder_s* refPs_ = nullptr;  // the phone loop beside the grammar search
    cmd_ln_s* refConfig_ = nullptr;
    bool session_ = false;
    QString tempFolder_;
    int endSilenceMs_ = 800;
    int numHypos_ = 3;
    bool epd_ = true;
    bool detectorHeard_ = false;  // the speech detector has heard audio since it was made

    mutable std::recursive_mutex decoderLock_;
    QMap<QString, Grammar> grammars_;  // by recognition-object name
    quint64 grammarVersions_ = 0;
    QStringList active_;
    std::vector<BuiltSearch> searches_;  // at most kKeptSearches
    quint64 searchUses_ = 0;
    // The search the current recognition decodes with, chosen when it starts.
    QByteArray search_;
    std::shared_ptr<const GrammarNetwork> network_;
    int searchesBuilt_ = 0;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<int16_t> audio_;
    // The noise floor's generator and distribution, started afresh for every
    // utterance; the distribution keeps the value it drew in pairs, so the
    // floor does not depend on how the audio arrived in pieces.
    static constexpr double kNoiseFloorRms = 10.0;  // about -70 dBFS
    std::mt19937 noiseRng_;
    std::normal_distribution<double> noiseDist_{0.0, kNoiseFloorRms};
    EventCallback eventCallback_;
    AudioEventCallback audioEventCallback_;
    asrkit::AudioHooks hooks_;
    std::atomic<int> state_{asrkit::StateIdle};
    std::atomic<bool> startRequested_{false}, stopRequested_{false}, quit_{false};
    std::thread worker_;
    asrkit::Result result_;
    QString partial_;
    QString lastError_;
    QStringList log_;
    Diagnostics diagnostics_;
};

}  // namespace tavrel
