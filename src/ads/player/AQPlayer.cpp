/*
 * Plays a compressed MP3 or AAC stream through an audio sink, using three threads. The feeding
 * thread passes bytes to writeData(), which settles the format, cuts the bytes into packets and
 * packs them into a ring of buffers. The queue thread decodes each queued buffer, mixes it to mono
 * and writes it to the sink, then frees the buffer for the feeder. A status thread, begun by
 * finalizeData() or stop(), polls the shared flags and tells the delegate how the stream ended. A
 * stream runs start(), writeData() repeatedly, then finalizeData().
 */
#include "ads/player/AQPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace tavrel {

namespace {
void logError(const char* what, int code = 0) {
    // Code 0 means there is no libav error to spell out, so just the step's name is logged.
    if (code == 0) {
        logWarning("AQPlayer", QStringLiteral("%1 failed").arg(QLatin1String(what)));
        return;
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    logWarning("AQPlayer", QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(text)));
}

// Out-of-range input saturates: 1.0 and 2.0 both give 32767, -1.0 gives -32767. NaN has to be
// caught first, because it passes through clamp and has no integer value.
int16_t toInt16(float v) {
    if (!(v == v)) return 0;  // NaN
    const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return int16_t(std::lrint(scaled));
}

// One decoded frame as mono 16-bit samples (the channels averaged).
bool downmix(const AVFrame* frame, std::vector<int16_t>& out) {
    const int channels = std::max(1, frame->ch_layout.nb_channels);
    const int n = frame->nb_samples;
    out.assign(size_t(std::max(0, n)), 0);
    const auto fmt = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    // Planar formats keep one plane per channel, packed ones interleave all channels in plane 0.
    // In packed stereo, sample 3 of channel 1 is at index 3 * 2 + 1 = 7. extended_data is used
    // because it also covers frames with more channels than AVFrame's fixed data array holds.
    auto sampleAt = [&](int ch, int i) -> float {
        const int plane = planar ? ch : 0;
        const int idx = planar ? i : i * channels + ch;
        const uint8_t* base = frame->extended_data[plane];
        switch (fmt) {
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(base)[idx];
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(base)[idx] / 32768.0f;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P: return float(reinterpret_cast<const int32_t*>(base)[idx] / 2147483648.0);
        default: return 0.0f;
        }
    };
    // Checked once before the loop, so that an unsupported format is refused instead of being read
    // as silence by sampleAt's default case.
    switch (fmt) {
    case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_FLTP: case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S16P:
    case AV_SAMPLE_FMT_S32: case AV_SAMPLE_FMT_S32P: break;
    default: return false;
    }
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int ch = 0; ch < channels; ++ch) sum += sampleAt(ch, i);
        out[size_t(i)] = toInt16(sum / float(channels));
    }
    return true;
}
}  // namespace

// libavcodec's parser stands in for the stream parser (feeding thread), and
// its decoder for the output queue's codec (queue thread): two contexts, so
// the threads share nothing.
struct AQPlayer::Codec {
    const AVCodec* mp3 = nullptr;
    const AVCodec* aac = nullptr;  // null when this libavcodec has none
    const AVCodec* decoder = nullptr;  // the current stream's
    AVCodecParserContext* parser = nullptr;
    AVCodecContext* parseContext = nullptr;
    AVCodecContext* decodeContext = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    ~Codec() {
        closeParser();
        closeDecoder();
    }
    // Also chooses the decoder that openDecoder() will use later, so the parser has to be opened
    // first. False means there is no codec for the format or an allocation failed; whatever was
    // allocated is released by the next closeParser().
    bool openParser(AdStreamFormat format) {
        closeParser();
        decoder = format == AdStreamFormat::Aac ? aac : mp3;
        if (!decoder) return false;
        parser = av_parser_init(decoder->id);
        parseContext = avcodec_alloc_context3(decoder);
        return parser && parseContext;
    }
    void closeParser() {
        if (parser) av_parser_close(parser);
        parser = nullptr;
        avcodec_free_context(&parseContext);
    }
    // Returns a negative libav error on failure. Pieces already allocated stay in the fields until
    // closeDecoder() frees them.
    int openDecoder() {
        closeDecoder();
        decodeContext = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!decodeContext || !packet || !frame) return AVERROR(ENOMEM);
        return avcodec_open2(decodeContext, decoder, nullptr);
    }
    void closeDecoder() {
        avcodec_free_context(&decodeContext);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
};

// Returns null when there is no sink or no MP3 decoder; a missing AAC decoder is just a warning.
std::unique_ptr<AQPlayer> AQPlayer::create(AQPlayerDelegate* delegate, const SinkFactory& sinkFactory) {
    std::shared_ptr<AudioOutputSink> sink = sinkFactory ? sinkFactory() : nullptr;
    if (!sink) {
        logWarning("AQPlayer", QStringLiteral("no audio output"));
        return nullptr;
    }
    std::unique_ptr<AQPlayer> player(new AQPlayer(delegate, std::move(sink)));
    if (!player->setUp()) return nullptr;
    return player;
}

AQPlayer::AQPlayer(AQPlayerDelegate* delegate, std::shared_ptr<AudioOutputSink> sink)
    : delegate_(delegate), sink_(std::move(sink)), codec_(std::make_unique<Codec>()) {
    for (Buffer& b : buffers_) b.data.assign(kBufferSize, 0);
    packetDescs_.resize(kMaxPacketDescriptions);
}

bool AQPlayer::setUp() {
    codec_->mp3 = avcodec_find_decoder(AV_CODEC_ID_MP3);
    codec_->aac = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec_->mp3 || !codec_->openParser(AdStreamFormat::Mp3)) {
        logError("AudioFileStreamOpen");
        return false;
    }
    if (!codec_->aac) logWarning("AQPlayer", QStringLiteral("no AAC decoder: AAC advertisements cannot play"));
    // Nothing has been played: a stop or finalize before the first start
    // finds the player idle.
    stopped_ = true;
    return true;
}

AQPlayer::~AQPlayer() {
    {
        // Set under the mutex so that the status thread cannot miss it between testing the flag
        // and going to sleep. It then leaves without calling the delegate.
        std::lock_guard<std::mutex> g(statusMutex_);
        shuttingDown_ = true;
    }
    statusCond_.notify_all();
    stopAndJoinThreads();
}

// Stops the queue at once, wakes a feeder waiting for a buffer, then joins both threads. It must
// not run on either of them, as a thread cannot join itself; so start() must not be called
// directly from the delegate's finished or error call, which comes on the status thread.
void AQPlayer::stopAndJoinThreads() {
    {
        // stopQueue() takes queueMutex_ while mutex2_ is held. Code needing both must lock them in
        // this order, or it can deadlock.
        std::lock_guard<std::mutex> g(mutex2_);
        stopped_ = true;
        stopQueue(true);
    }
    {
        std::lock_guard<std::mutex> g(mutex_);
        cond_.notify_all();
    }
    if (queueThread_.joinable()) queueThread_.join();
    if (statusThread_.joinable()) statusThread_.join();
}

// ---- stream ----

void AQPlayer::start(AdStreamFormat hint) {
    resetAudioQueue();
    hint_ = hint;
    restartAudioQueue();
}

void AQPlayer::resetAudioQueue() {
    codec_->closeParser();
    // The previous stream is over whatever it was doing.
    stopAndJoinThreads();
    {
        // The stop flags are cleared after the join; clearing them earlier could leave the old
        // queue thread waiting for work and the join hanging. The decoder is closed after it too,
        // since that thread uses it.
        std::lock_guard<std::mutex> g(queueMutex_);
        queued_.clear();
        queueRunning_ = queueStopNow_ = queueStopAfterDrain_ = false;
    }
    codec_->closeDecoder();
    queueCreated_ = false;
}

void AQPlayer::restartAudioQueue() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        // A stream cut short leaves buffers marked that were queued but not played. Left marked,
        // they would make enqueueBuffer() wait for a release that nobody gives.
        inuse_.fill(false);
    }
    {
        std::lock_guard<std::mutex> g(statusMutex_);
        statusStarted_ = false;
    }
    fillBufferIndex_ = 0;
    bytesFilled_ = 0;
    packetsFilled_ = 0;
    samplesPlayed_ = 0;
    report_ = true;
    isPlaying_ = false;
    started_ = false;
    failed_ = false;
    stopped_ = false;
    // The parser opens once the first bytes have told the format.
    head_.clear();
    format_ = AdStreamFormat::Unknown;
}

AdStreamFormat AQPlayer::formatForContentType(const QString& contentType) {
    // Parameters and letter case are ignored: "Audio/AACP; charset=x" becomes "audio/aacp" and
    // gives Aac.
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("audio/mpeg") || type == QLatin1String("audio/x-mpeg") || type == QLatin1String("audio/mp3"))
        return AdStreamFormat::Mp3;
    if (type == QLatin1String("audio/aac") || type == QLatin1String("audio/aacp") || type == QLatin1String("audio/x-aac"))
        return AdStreamFormat::Aac;
    return AdStreamFormat::Unknown;
}

// Looks for the first believable frame header after any ID3v2 tag. Unknown with needMore set asks
// for the same head with more bytes added; Unknown without it means that no header was found in
// the bytes given.
AdStreamFormat AQPlayer::sniffFormat(const QByteArray& head, bool* needMore) {
    const auto* b = reinterpret_cast<const uint8_t*>(head.constData());
    const qsizetype n = head.size();
    auto more = [&] {
        if (needMore) *needMore = true;
        return AdStreamFormat::Unknown;
    };
    if (needMore) *needMore = false;
    qsizetype pos = 0;
    // An empty head, "I" or "ID" may still grow into a tag.
    if (n < 3 && QByteArray("ID3").startsWith(head)) return more();
    if (head.startsWith("ID3")) {
        if (n < 10) return more();
        // The tag's size is four 7-bit bytes; a footer adds ten more.
        const qsizetype size = (qsizetype(b[6] & 0x7F) << 21) | (qsizetype(b[7] & 0x7F) << 14) |
                               (qsizetype(b[8] & 0x7F) << 7) | qsizetype(b[9] & 0x7F);
        // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so audio starts at 10 + 257 = 267, or at
        // 277 with a footer.
        pos = 10 + size + ((b[5] & 0x10) ? 10 : 0);
        if (pos + 2 > n) return more();
    }
    for (qsizetype i = pos; i + 1 < n; ++i) {
        if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0) continue;
        // The mask keeps the last four sync bits and the two layer bits, and ignores the version
        // and checksum bits: F0, F1, F8 and F9 all pass. This test has to come before the MPEG
        // one, which shares the first eleven sync bits.
        if ((b[i + 1] & 0xF6) == 0xF0) {
            // ADTS: twelve sync bits and layer 0. A second header where the
            // first frame's length says tells it from a chance pattern.
            if (i + 7 > n) return more();
            const int rateIndex = (b[i + 2] >> 2) & 0x0F;
            // The frame length is 13 bits spread over three bytes. Low bits 0, then 0x2E, then
            // 0x60 give 46 * 8 + 3 = 371, so the next header is expected 371 bytes on. The length
            // includes the header, hence the minimum of 7 below.
            const qsizetype length = (qsizetype(b[i + 3] & 0x03) << 11) | (qsizetype(b[i + 4]) << 3) | (b[i + 5] >> 5);
            if (rateIndex > 12 || length < 7) continue;
            if (i + length + 2 > n) return more();
            if (b[i + length] == 0xFF && (b[i + length + 1] & 0xF6) == 0xF0) return AdStreamFormat::Aac;
            continue;
        }
        // MPEG audio: a version, a layer, a bit rate and a sample rate that exist.
        const int version = (b[i + 1] >> 3) & 0x03;
        const int layer = (b[i + 1] >> 1) & 0x03;
        if (i + 3 > n) return more();
        const int bitrateIndex = b[i + 2] >> 4;
        const int rateIndex = (b[i + 2] >> 2) & 0x03;
        // These are the reserved or invalid codes. FF FB 90 passes: version 3, layer 1, bit rate
        // index 9, sample rate index 0.
        if (version == 1 || layer == 0 || bitrateIndex == 0x0F || rateIndex == 3) continue;
        return AdStreamFormat::Mp3;
    }
    return AdStreamFormat::Unknown;
}

void AQPlayer::writeData(const QByteArray& bytes) {
    if (stopped_ || failed_) return;
    if (format_ == AdStreamFormat::Unknown) {
        // A stream that shows nothing in its first 64 KiB is taken as the
        // content type says (MP3 when it says nothing either).
        static constexpr qsizetype kMaxHead = 64 * 1024;
        head_ += bytes;
        bool needMore = false;
        AdStreamFormat format = sniffFormat(head_, &needMore);
        if (format == AdStreamFormat::Unknown) {
            if (needMore && head_.size() < kMaxHead) return;
            format = hint_ != AdStreamFormat::Unknown ? hint_ : AdStreamFormat::Mp3;
        }
        if (!codec_->openParser(format)) {
            // No decoder for it: the stream ends as an error.
            logError("AudioFileStreamOpen");
            head_.clear();
            failed_ = true;
            return;
        }
        format_ = format;
        // The bytes held back for sniffing are the start of the stream, so all of them go to the
        // parser, this call's included.
        const QByteArray head = std::exchange(head_, {});
        parseBytes(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
        return;
    }
    if (!codec_->parser) return;
    parseBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
}

// Feeds the parser until the input is used up. A frame split between two calls is kept inside the
// parser and comes out once its end arrives. This can block, because handlePackets() may wait for
// a free buffer.
void AQPlayer::parseBytes(const uint8_t* data, int remaining) {
    while (remaining > 0 && !stopped_) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(codec_->parser, codec_->parseContext, &out, &outSize, data, remaining,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0) {
            logError("AudioFileStreamParseBytes", used);
            return;
        }
        data += used;
        remaining -= used;
        if (outSize > 0) handlePackets(out, outSize);
        // Nothing consumed and nothing produced: another round would do the same forever.
        if (used == 0 && outSize == 0) break;
    }
}

// Runs on the first packet of a stream: opens the decoder and starts the queue thread, which then
// sleeps until startQueue(). On failure queueCreated_ stays false and failed_ is set, so later
// data is ignored.
void AQPlayer::formatReady() {
    if (queueCreated_ || failed_ || stopped_) return;
    // An MP3 parser knows the stream's rate once it has found a frame; an
    // AAC one leaves it to the decoder. Either way the sink takes the rate
    // and channels of the decoded frames: an AAC header's are not those
    // HE-AAC plays at.
    if (format_ == AdStreamFormat::Mp3 && codec_->parseContext->sample_rate <= 0) {
        logError("get kAudioFileStreamProperty_DataFormat");
        failed_ = true;
        return;
    }
    const int err = codec_->openDecoder();
    if (err < 0) {
        logError("AudioQueueNewOutput", err);
        failed_ = true;
        return;
    }
    queueCreated_ = true;
    {
        std::lock_guard<std::mutex> g(queueMutex_);
        queued_.clear();
        queueRunning_ = queueStopNow_ = queueStopAfterDrain_ = false;
    }
    // The previous thread must have been joined by now, as start() does: assigning to a joinable
    // std::thread ends the program.
    queueThread_ = std::thread([this] { queueThreadMain(); });
}

void AQPlayer::handlePackets(const uint8_t* data, int size) {
    if (!queueCreated_) formatReady();
    if (!queueCreated_) return;
    if (bitRate_ == 0 && codec_->parseContext->bit_rate > 0) {
        bitRate_ = int(codec_->parseContext->bit_rate);
        logDebug("AQPlayer", QStringLiteral("BITRATE: %1").arg(bitRate_.load()));
    }
    if (stopped_) return;
    if (size > kBufferSize) {
        // No MP3 frame is this large; the parser was fooled by the bytes.
        logWarning("AQPlayer", QStringLiteral("a packet of %1 bytes does not fit a buffer; dropped").arg(size));
        return;
    }
    // Packets are not split over buffers. With 100 bytes left, a packet of 417 sends the current
    // buffer off and opens the next one.
    if (quint32(kBufferSize) - bytesFilled_ < quint32(size)) {
        enqueueBuffer();
        if (stopped_ || failed_) return;
    }
    {
        // stop() sets stopped_ under the same mutex, so once it has returned no further packet is
        // copied.
        std::lock_guard<std::mutex> g(mutex2_);
        if (stopped_) return;
        std::memcpy(buffers_[fillBufferIndex_].data.data() + bytesFilled_, data, size_t(size));
    }
    packetDescs_[packetsFilled_] = PacketDescription{qint64(bytesFilled_), 0, quint32(size)};
    bytesFilled_ += quint32(size);
    packetsFilled_ += 1;
    // A full description table also sends the buffer off, which keeps packetsFilled_ a valid index
    // for the next packet.
    if (packetsFilled_ >= quint32(kMaxPacketDescriptions)) enqueueBuffer();
}

// Queues the current buffer, starts the output on the first one, then moves on around the ring and
// waits until the next buffer is free. That wait holds the feeder back to the speed of playback.
void AQPlayer::enqueueBuffer() {
    const int index = int(fillBufferIndex_);
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Marked before it is queued: the queue thread could otherwise play and release the buffer
        // first, and a late mark would stay set.
        inuse_[size_t(index)] = true;
    }
    Buffer& buffer = buffers_[size_t(index)];
    buffer.dataByteSize = bytesFilled_;
    buffer.packets.assign(packetDescs_.begin(), packetDescs_.begin() + packetsFilled_);
    {
        std::lock_guard<std::mutex> g(queueMutex_);
        if (stopped_) return;  // a stop came in between: nothing more to queue
        if (!queueCreated_ || queueStopNow_) {
            logError("AudioQueueEnqueueBuffer");
            failed_ = true;
            return;
        }
        queued_.push_back(index);
    }
    queueCond_.notify_all();
    if (!started_) {
        if (!startQueue()) {
            if (stopped_) return;
            logError("AudioQueueStart");
            failed_ = true;
            return;
        }
        started_ = true;
        // Called on the feeding thread, with no lock held.
        if (delegate_) delegate_->playerDidStartPlaying();
    }
    fillBufferIndex_ = (fillBufferIndex_ + 1) % kNumberOfBuffers;
    bytesFilled_ = 0;
    packetsFilled_ = 0;
    std::unique_lock<std::mutex> g(mutex_);
    cond_.wait(g, [this] { return !inuse_[fillBufferIndex_] || stopped_; });
}

bool AQPlayer::startQueue() {
    {
        std::lock_guard<std::mutex> g(queueMutex_);
        if (queueStopNow_) return false;
        queueRunning_ = true;
    }
    queueCond_.notify_all();
    return true;
}

// An immediate stop gives up the queued buffers; the other kind lets them play out first.
void AQPlayer::stopQueue(bool immediate) {
    {
        std::lock_guard<std::mutex> g(queueMutex_);
        if (immediate)
            queueStopNow_ = true;
        else
            queueStopAfterDrain_ = true;
    }
    queueCond_.notify_all();
    // Aborted outside queueMutex_, after the flag is set, so the queue thread finds the stop as
    // soon as the sink lets it go.
    if (immediate && sink_) sink_->abort();
}

// Ends the input: settles a format still open, flushes the parser, queues the partly filled buffer
// and asks the queue to stop once drained. If nothing was ever started, the stream counts as
// failed. After a stop() it returns early, since stop() has seen to the status thread.
void AQPlayer::finalizeData() {
    if (!stopped_ && !failed_ && format_ == AdStreamFormat::Unknown && !head_.isEmpty()) {
        // A stream too short to show its format is what its content type
        // says (MP3 when it says nothing).
        const AdStreamFormat format = hint_ != AdStreamFormat::Unknown ? hint_ : AdStreamFormat::Mp3;
        const QByteArray head = std::exchange(head_, {});
        if (codec_->openParser(format)) {
            format_ = format;
            parseBytes(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
        }
    }
    if (!stopped_ && !failed_ && codec_->parser && format_ != AdStreamFormat::Unknown) {
        // The parser holds the last frame until it knows the frame is whole.
        uint8_t* out = nullptr;
        int outSize = 0;
        // Null data of size 0 tells the parser that the stream has ended, and makes it give up
        // that frame.
        av_parser_parse2(codec_->parser, codec_->parseContext, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, 0);
        if (outSize > 0) handlePackets(out, outSize);
    }
    if (stopped_) return;
    if (failed_) {
        startStatusThread();
        return;
    }
    if (bytesFilled_ > 0) enqueueBuffer();
    if (!started_)
        failed_ = true;  // nothing could be played
    else
        stopQueue(false);
    startStatusThread();
}

// Returns false when the stream has already stopped or played out. With report false, the delegate
// hears nothing at the end.
bool AQPlayer::stop(bool report) {
    logDebug("AQPlayer", QStringLiteral("AudioStreamer closed stream."));
    {
        std::lock_guard<std::mutex> g(mutex2_);
        if (stopped_) return false;
        if (!report) report_ = false;
        if (!started_) isPlaying_ = false;
        stopped_ = true;
        stopQueue(true);
    }
    {
        // A producer waiting for a free buffer wakes and gives up.
        std::lock_guard<std::mutex> g(mutex_);
        cond_.notify_all();
    }
    startStatusThread();
    return true;
}

void AQPlayer::startStatusThread() {
    std::lock_guard<std::mutex> g(statusMutex_);
    // One per stream: a stop while a finished stream drains adds none.
    if (statusStarted_ || shuttingDown_) return;
    statusStarted_ = true;
    if (statusThread_.joinable()) {
        // Only the previous stream's thread can be here, and start() has
        // joined it; never reached in practice.
        statusThread_.detach();
    }
    statusThread_ = std::thread([this] { checkStatusAndReport(); });
}

void AQPlayer::checkStatusAndReport() {
    for (;;) {
        {
            std::unique_lock<std::mutex> g(statusMutex_);
            statusCond_.wait_for(g, std::chrono::milliseconds(kStatusPollMs), [this] { return shuttingDown_; });
            if (shuttingDown_) return;  // the delegate may be going too
        }
        if (failed_) {
            // The nested startStatusThread() finds statusStarted_ set and returns, so no second
            // thread replaces this one.
            stop();
            break;
        }
        // After a stop, isPlaying_ stays true until the queue thread is done, so a normal end is
        // reported once the output has really ended.
        if (isPlaying_) continue;
        if (stopped_) break;
    }
    if (!report_ || !delegate_) return;
    if (failed_)
        delegate_->playerDidError();
    else
        delegate_->playerDidFinishPlayingOrStopped();
}

// ---- the output queue ----

void AQPlayer::queueThreadMain() {
    {
        std::unique_lock<std::mutex> g(queueMutex_);
        // A stop before the first buffer ends the thread here, without ever marking the stream as
        // playing.
        queueCond_.wait(g, [this] { return queueRunning_ || queueStopNow_; });
        if (queueStopNow_) return;
    }
    sinkRate_ = 0;
    heLogged_ = false;
    queueRunningChanged(true);
    for (;;) {
        int index = -1;
        {
            std::unique_lock<std::mutex> g(queueMutex_);
            queueCond_.wait(g, [this] { return queueStopNow_ || !queued_.empty() || queueStopAfterDrain_; });
            if (queueStopNow_) break;
            // Queued buffers go before a drain request, so an empty queue here means that
            // everything has been played.
            if (queued_.empty()) {
                // Draining can take long, and stopQueue() needs this mutex to interrupt it.
                g.unlock();
                if (sinkRate_ > 0)
                    sink_->drain();
                else
                    failed_ = true;  // played out, and not one frame decoded: no audio
                break;
            }
            index = queued_.front();
            queued_.erase(queued_.begin());
        }
        playBuffer(index);
        bufferPlayed(index);
    }
    queueRunningChanged(false);
}

void AQPlayer::playBuffer(int index) {
    const Buffer& buffer = buffers_[size_t(index)];
    std::vector<uint8_t> scratch;
    std::vector<int16_t> samples;
    for (const PacketDescription& p : buffer.packets) {
        {
            // Tested for each packet, so a stop takes effect in the middle of a buffer.
            std::lock_guard<std::mutex> g(queueMutex_);
            if (queueStopNow_) return;
        }
        if (p.startOffset < 0 || quint64(p.startOffset) + p.dataByteSize > buffer.dataByteSize) continue;
        // The decoder reads a little past a packet: give it zeroed padding.
        scratch.assign(p.dataByteSize + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::memcpy(scratch.data(), buffer.data.data() + p.startOffset, p.dataByteSize);
        AVPacket* packet = codec_->packet;
        packet->data = scratch.data();
        packet->size = int(p.dataByteSize);
        int err = avcodec_send_packet(codec_->decodeContext, packet);
        // The packet merely borrows scratch, which the next round refills.
        packet->data = nullptr;
        packet->size = 0;
        if (err < 0) continue;  // a damaged frame plays as nothing
        // One packet may yield no frame, one or several. All are taken, as a decoder with frames
        // waiting may refuse the next packet.
        while ((err = avcodec_receive_frame(codec_->decodeContext, codec_->frame)) == 0) {
            const int rate = codec_->frame->sample_rate;
            // HE-AAC may first decode at 22050 and then at 44100; the sink is begun again at the
            // new rate.
            if (rate > 0 && rate != sinkRate_) {
                // The first frame, or HE-AAC's band extension found after it.
                sink_->begin(rate);
                sinkRate_ = rate;
            }
            const int profile = codec_->decodeContext->profile;
            if (!heLogged_ && (profile == FF_PROFILE_AAC_HE || profile == FF_PROFILE_AAC_HE_V2)) {
                heLogged_ = true;
                logDebug("AQPlayer", QStringLiteral("Found HE AAC!"));
            }
            if (sinkRate_ > 0 && downmix(codec_->frame, samples) && !samples.empty()) {
                if (!sink_->write(samples.data(), samples.size())) {
                    av_frame_unref(codec_->frame);
                    return;
                }
                samplesPlayed_ += qint64(samples.size());
            }
            av_frame_unref(codec_->frame);
        }
    }
}

int AQPlayer::buffersInUse() const {
    std::lock_guard<std::mutex> g(mutex_);
    return int(std::count(inuse_.begin(), inuse_.end(), true));
}

void AQPlayer::bufferPlayed(int index) {
    std::lock_guard<std::mutex> g(mutex_);
    inuse_[size_t(index)] = false;
    cond_.notify_all();
}

void AQPlayer::queueRunningChanged(bool running) {
    if (!running) {
        // Playing out sets stopped_ too, which lets checkStatusAndReport() leave its loop and
        // makes a later stop() return false.
        stopped_ = true;
        isPlaying_ = false;
    } else {
        isPlaying_ = true;
    }
}

}  // namespace tavrel
