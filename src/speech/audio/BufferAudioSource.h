#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "speech/audio/AudioInputSource.h"

namespace tavrel {

// A microphone made of recordings, for tests and tools: queued clips
// (16 kHz mono) are delivered in 20 ms blocks on a thread of its own, with
// quiet between them, like a microphone that is always on. speed > 1 runs
// faster than real time.
class BufferAudioSource : public AudioInputSource {
public:
    explicit BufferAudioSource(double speed = 1.0) : speed_(speed) {}
    ~BufferAudioSource() override { stop(); }

    void queue(const std::vector<int16_t>& samples16k);
    bool idle() const;  // every queued clip delivered
    quint64 delivered() const { return delivered_.load(); }
    void setFailStart(bool fail) { failStart_ = fail; }
    // Faster than real time, a slow consumer would fall behind and lose
    // audio: with this set, the next block waits until it answers true.
    // Set before start().
    void setConsumerReady(std::function<bool()> ready) { ready_ = std::move(ready); }

    bool start(Callback callback) override;
    void stop() override;
    bool isRunning() const override { return running_.load(); }
    QString errorString() const override { return failStart_ ? QStringLiteral("Code: -1") : QString(); }

private:
    void run();
    double speed_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<int16_t> pending_;
    Callback callback_;
    std::function<bool()> ready_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<quint64> delivered_{0};
    bool failStart_ = false;
};

}  // namespace tavrel
