/*
 * Hands queued samples to a callback from a worker thread, block by block. queue() appends to
 * pending_ under the lock and run() drains it from the front. start() and stop() bound the
 * thread's life through running_.
 */
#include "speech/audio/BufferAudioSource.h"

#include <chrono>

namespace tavrel {

void BufferAudioSource::queue(const std::vector<int16_t>& samples) {
    std::lock_guard<std::mutex> g(lock_);
    pending_.insert(pending_.end(), samples.begin(), samples.end());
}

bool BufferAudioSource::idle() const {
    std::lock_guard<std::mutex> g(lock_);
    return pending_.empty();
}

bool BufferAudioSource::start(Callback callback) {
    if (failStart_) return false;
    // Joining the old worker first matters: assigning over a joinable std::thread terminates the
    // program, and that worker still reads callback_.
    stop();
    callback_ = std::move(callback);
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void BufferAudioSource::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

void BufferAudioSource::run() {
    constexpr size_t block = kSampleRate / 50;
    // Speed 2 gives 10000 us a block; the 0.01 floor keeps zero or negative speeds at 2 s.
    const auto period = std::chrono::microseconds(int64_t(20000 / std::max(0.01, speed_)));
    auto next = std::chrono::steady_clock::now();
    std::vector<int16_t> buf(block);
    while (running_.load()) {
        if (ready_) {
            bool waited = false;
            while (running_.load() && !ready_()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                waited = true;
            }
            // Without this, deadlines missed while waiting would release a burst of blocks.
            if (waited) next = std::chrono::steady_clock::now();
        }
        {
            std::lock_guard<std::mutex> g(lock_);
            for (size_t i = 0; i < block; ++i) {
                if (!pending_.empty()) {
                    buf[i] = pending_.front();
                    pending_.pop_front();
                } else {
                    buf[i] = 0;
                }
            }
        }
        if (callback_) callback_(buf.data(), buf.size());
        delivered_ += block;
        // Stepping from the last deadline, not from now, keeps callback time from adding up as
        // drift.
        next += period;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace tavrel
