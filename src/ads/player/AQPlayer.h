#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "speech/audio/AudioOutputSink.h"

namespace tavrel {

// Told how a stream went. Every operation is optional; they arrive on the
// player's threads (the feeding thread for the start, a status thread for
// the end), never on the main thread.
class AQPlayerDelegate {
public:
    virtual ~AQPlayerDelegate() = default;
    virtual void playerDidStartPlaying() {}
    virtual void playerDidFinishPlayingOrStopped() {}
    virtual void playerDidError() {}
};

// What an advertisement stream is encoded as.
enum class AdStreamFormat { Unknown, Mp3, Aac };

// Plays an MP3 or AAC (ADTS, HE-AAC included) advertisement while it is
// still downloading. The format is read from the stream's first bytes (the
// reply's content type decides only when they do not tell). The bytes are
// cut into packets by libavcodec's parser, copied into a ring of six
// buffers of 16384 bytes and handed to an output queue: a thread of its own
// that decodes each buffer and writes the samples (mono, 16-bit, at the
// rate the decoder gives: HE-AAC's is twice its core's) to the output sink,
// then frees the buffer. The feeding thread blocks while all
// six buffers are queued, which in turn stops it reading the network.
//
// Per stream: start() -> writeData()... -> finalizeData() or stop(). Each
// stream ends with exactly one report from exactly one status thread, which
// polls every 0.25 s. Every thread the player starts is joined (at the next
// start() and in the destructor).
class AQPlayer {
public:
    static constexpr int kNumberOfBuffers = 6;
    static constexpr int kBufferSize = 16384;
    static constexpr int kMaxPacketDescriptions = 512;
    static constexpr int kStatusPollMs = 250;

    using SinkFactory = std::function<std::shared_ptr<AudioOutputSink>()>;

    // Null when the player cannot be set up (no MP3 parser or decoder, or no
    // output sink). Without an AAC decoder, AAC streams fail as errors.
    static std::unique_ptr<AQPlayer> create(AQPlayerDelegate* delegate, const SinkFactory& sinkFactory);
    ~AQPlayer();
    AQPlayer(const AQPlayer&) = delete;
    AQPlayer& operator=(const AQPlayer&) = delete;

    // A new stream: whatever the previous one left is stopped and cleared.
    // `hint`: the format the reply's content type names, for a stream whose
    // first bytes do not tell.
    void start(AdStreamFormat hint = AdStreamFormat::Unknown);
    // Feeds downloaded bytes (the feeding thread; may block while every
    // buffer is queued).
    void writeData(const QByteArray& bytes);
    // The download has ended: what is buffered plays out, then the end is
    // reported; a stream that never produced audio is reported as an error.
    void finalizeData();
    // Stops now. YES when it stopped the stream, NO when it was already
    // stopped. `report` NO: the status thread reports nothing to the
    // delegate for this stream (its caller reports for it).
    bool stop(bool report = true);

    AQPlayerDelegate* delegate() const { return delegate_; }
    void setDelegate(AQPlayerDelegate* delegate) { delegate_ = delegate; }
    bool isPlaying() const { return isPlaying_.load(); }
    // The output queue has been started for this stream (audio was queued).
    bool hasStarted() const { return started_.load(); }
    int bitRate() const { return bitRate_.load(); }
    // Samples handed to the sink during the current (or last) stream.
    qint64 samplesPlayed() const { return samplesPlayed_.load(); }
    // Buffers queued and not yet played (6: a feeder would wait).
    int buffersInUse() const;
    // The current stream's format, once its first bytes have told it.
    AdStreamFormat streamFormat() const { return format_.load(); }

    // The format the first bytes of a stream show: an ID3 tag is skipped,
    // then the first frame header decides (an ADTS one must be followed by
    // a second). Unknown while more bytes are needed or when none is found.
    static AdStreamFormat sniffFormat(const QByteArray& head, bool* needMore = nullptr);
    // The format a reply's content type names (parameters ignored).
    static AdStreamFormat formatForContentType(const QString& contentType);

private:
    struct Codec;
    struct PacketDescription {
        qint64 startOffset = 0;
        quint32 variableFramesInPacket = 0;
        quint32 dataByteSize = 0;
    };
    struct Buffer {
        std::vector<uint8_t> data;
        quint32 dataByteSize = 0;
        std::vector<PacketDescription> packets;
    };

    AQPlayer(AQPlayerDelegate* delegate, std::shared_ptr<AudioOutputSink> sink);
    bool setUp();

    // Stream steps.
    void resetAudioQueue();
    // Ends the current stream and waits for its queue and status threads.
    void stopAndJoinThreads();
    void restartAudioQueue();
    void formatReady();
    // Feeds bytes to the parser once the format is known.
    void parseBytes(const uint8_t* data, int remaining);
    void handlePackets(const uint8_t* data, int size);
    void enqueueBuffer();
    bool startQueue();
    void stopQueue(bool immediate);
    void startStatusThread();
    void checkStatusAndReport();

    // The output queue's thread and its callbacks.
    void queueThreadMain();
    void bufferPlayed(int index);
    void queueRunningChanged(bool running);
    void playBuffer(int index);

    AQPlayerDelegate* delegate_;
    std::shared_ptr<AudioOutputSink> sink_;
    std::unique_ptr<Codec> codec_;  // parser on the feeding thread, decoder on the queue's thread

    std::array<Buffer, kNumberOfBuffers> buffers_;
    std::vector<PacketDescription> packetDescs_;
    quint32 fillBufferIndex_ = 0;
    quint32 bytesFilled_ = 0;
    quint32 packetsFilled_ = 0;
    std::atomic<int> bitRate_{0};
    bool queueCreated_ = false;  // feeding thread only
    AdStreamFormat hint_ = AdStreamFormat::Unknown;  // feeding thread only
    QByteArray head_;  // the first bytes, kept until they tell the format (feeding thread)
    std::atomic<AdStreamFormat> format_{AdStreamFormat::Unknown};
    int sinkRate_ = 0;  // the rate the sink was begun at (queue thread)
    bool heLogged_ = false;  // queue thread

    // `mutex_` with `cond_`: the buffers' in-use flags and the feeder's wait.
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::array<bool, kNumberOfBuffers> inuse_{};
    // Copying into a buffer and stopping the queue exclude each other.
    std::mutex mutex2_;

    std::atomic<bool> started_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> isPlaying_{false};
    std::atomic<bool> report_{true};
    std::atomic<qint64> samplesPlayed_{0};

    // The output queue: buffers waiting to be played, in order.
    std::mutex queueMutex_;
    std::condition_variable queueCond_;
    std::vector<int> queued_;
    bool queueRunning_ = false;
    bool queueStopNow_ = false;
    bool queueStopAfterDrain_ = false;
    std::thread queueThread_;

    // The status thread of the current stream (one per stream).
    std::mutex statusMutex_;
    std::condition_variable statusCond_;
    bool statusStarted_ = false;
    bool shuttingDown_ = false;
    std::thread statusThread_;
    std::thread::id statusThreadId_;
};

}  // namespace tavrel
