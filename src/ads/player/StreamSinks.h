#pragma once
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "speech/audio/AudioOutputSink.h"

namespace tavrel {

// Counts what the advertisement player hands over, for tests and the
// self-test. It can hold every write until released (or aborted), to stand
// for a device that plays slowly.
class CountingAudioSink : public AudioOutputSink {
public:
    void begin(int sampleRate) override;
    bool write(const int16_t* samples, size_t count) override;
    void drain() override {}
    void abort() override;

    // Writes wait while held; releasing lets them through.
    void hold(bool held);
    int sampleRate() const;
    qint64 samples() const;
    int streams() const;        // begin() calls
    bool writerWaiting() const; // a write is held right now

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    int rate_ = 0;
    int streams_ = 0;
    qint64 samples_ = 0;
    bool held_ = false;
    bool aborted_ = false;
    bool waiting_ = false;
};

// Writes one stream as a mono 16-bit WAV file (the header is completed at
// drain). For the self-test and for listening to an advertisement by hand.
class WavFileAudioSink : public AudioOutputSink {
public:
    explicit WavFileAudioSink(QString path) : path_(std::move(path)) {}
    void begin(int sampleRate) override;
    bool write(const int16_t* samples, size_t count) override;
    void drain() override;
    void abort() override {}
    QString path() const { return path_; }

private:
    void writeFile();
    std::mutex lock_;
    QString path_;
    int rate_ = 0;
    QByteArray data_;
};

}  // namespace tavrel
