/*
 * Two sinks that take the player's samples without a sound device: one counts them and can block
 * its writer, the other gathers them in memory and saves them as a WAV file. A stream runs through
 * begin(), write() calls and drain(). Each sink guards its changing state with its own mutex,
 * since the writer may be on another thread.
 */
#include "ads/player/StreamSinks.h"

#include <QSaveFile>
#include <QtEndian>

namespace tavrel {

// Neither samples_ nor held_ is reset here, so the count runs on across streams and a hold set
// beforehand still applies.
void CountingAudioSink::begin(int sampleRate) {
    std::lock_guard<std::mutex> g(lock_);
    rate_ = sampleRate;
    aborted_ = false;
    ++streams_;
}

bool CountingAudioSink::write(const int16_t* /*samples*/, size_t count) {
    std::unique_lock<std::mutex> g(lock_);
    waiting_ = held_ && !aborted_;
    changed_.notify_all();
    // Waiting releases lock_, which lets hold(false) or abort() get in and wake the writer.
    changed_.wait(g, [this] { return !held_ || aborted_; });
    waiting_ = false;
    // After an abort writes fail uncounted, held or not, until the next begin().
    if (aborted_) return false;
    samples_ += qint64(count);
    return true;
}

void CountingAudioSink::abort() {
    std::lock_guard<std::mutex> g(lock_);
    aborted_ = true;
    changed_.notify_all();
}

void CountingAudioSink::hold(bool held) {
    std::lock_guard<std::mutex> g(lock_);
    held_ = held;
    changed_.notify_all();
}

int CountingAudioSink::sampleRate() const {
    std::lock_guard<std::mutex> g(lock_);
    return rate_;
}

qint64 CountingAudioSink::samples() const {
    std::lock_guard<std::mutex> g(lock_);
    return samples_;
}

int CountingAudioSink::streams() const {
    std::lock_guard<std::mutex> g(lock_);
    return streams_;
}

bool CountingAudioSink::writerWaiting() const {
    std::lock_guard<std::mutex> g(lock_);
    return waiting_;
}

void WavFileAudioSink::begin(int sampleRate) {
    std::lock_guard<std::mutex> g(lock_);
    rate_ = sampleRate;
    data_.clear();
}

bool WavFileAudioSink::write(const int16_t* samples, size_t count) {
    std::lock_guard<std::mutex> g(lock_);
    for (size_t i = 0; i < count; ++i) {
        const qint16 le = qToLittleEndian<qint16>(samples[i]);
        data_.append(reinterpret_cast<const char*>(&le), 2);
    }
    return true;
}

void WavFileAudioSink::drain() {
    std::lock_guard<std::mutex> g(lock_);
    writeFile();
}

// The caller must hold lock_; taking it again here would deadlock.
void WavFileAudioSink::writeFile() {
    auto u32 = [](QByteArray& b, quint32 v) {
        const quint32 le = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&le), 4);
    };
    auto u16 = [](QByteArray& b, quint16 v) {
        const quint16 le = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&le), 2);
    };
    QByteArray out("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 gives 36, so 1000
    // samples (2000 bytes) give 2036.
    u32(out, quint32(36 + data_.size()));
    out.append("WAVEfmt ");
    u32(out, 16);
    u16(out, 1);
    u16(out, 1);
    u32(out, quint32(rate_));
    u32(out, quint32(rate_ * 2));
    u16(out, 2);
    u16(out, 16);
    out.append("data");
    u32(out, quint32(data_.size()));
    out.append(data_);
    // QSaveFile replaces the target only on commit(), so a failed or short write leaves an earlier
    // file intact.
    QSaveFile f(path_);
    if (f.open(QIODevice::WriteOnly) && f.write(out) == out.size()) f.commit();
}

}  // namespace tavrel
