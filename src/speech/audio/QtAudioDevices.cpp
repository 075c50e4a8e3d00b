#include "speech/audio/QtAudioDevices.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "core/Log.h"
#include "speech/audio/AudioUtil.h"
#include "speech/audio/EchoCanceller.h"
#include "speech/audio/SoundServerEcho.h"

namespace tavrel {

namespace {

// The moment a device hands samples over or takes them, for the echo
// canceller's time line.
int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs a function on a thread's event loop and waits for it.
template <typename F>
void runOn(QObject* context, F&& f) {
    QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

// The sound server's echo-cancelled device among these, when the setting
// wants it; else the default.
QAudioDevice preferredDevice(const QList<QAudioDevice>& devices, const QAudioDevice& fallback) {
    QList<QByteArray> ids;
    for (const QAudioDevice& d : devices) ids << d.id();
    const QByteArray cancelled = serverEchoCancelledDevice(ids);
    for (const QAudioDevice& d : devices)
        if (!cancelled.isEmpty() && d.id() == cancelled) return d;
    return fallback;
}

class QtMicrophone : public AudioInputSource {
public:
    ~QtMicrophone() override { stop(); }

    bool start(Callback callback) override {
        stop();
        QAudioDevice device = preferredDevice(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput());
        // The server's canceller, found or asked for, already took the
        // assistant's voice out: ours would only take the user's words too.
        setSoundServerCancelsEcho(device.id().contains("echo-cancel") || echoCancelChoice() == EchoCancelChoice::Server,
                                  device.id());
        if (device.isNull()) {
            error_ = QStringLiteral("no audio input device");
            return false;
        }
        callback_ = std::move(callback);
        EchoCanceller::shared().captureRestarted();
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName("audio input");
        thread_->start();
        context_ = new QObject;
        context_->moveToThread(thread_.get());
        bool ok = false;
        runOn(context_, [&] {
            QAudioFormat format;
            format.setSampleRate(kSampleRate);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
            source_ = new QAudioSource(device, format, context_);
            QIODevice* io = source_->start();
            if (!io || source_->error() != QAudio::NoError) {
                error_ = QStringLiteral("Code: %1").arg(int(source_->error()));
                return;
            }
            QObject::connect(io, &QIODevice::readyRead, context_, [this, io] {
                QByteArray bytes = io->readAll();
                pending_.append(bytes);
                const qsizetype whole = pending_.size() / 2 * 2;
                if (!whole) return;
                std::vector<int16_t> samples(size_t(whole / 2));
                memcpy(samples.data(), pending_.constData(), size_t(whole));
                pending_.remove(0, whole);
                if (!soundServerCancelsEcho()) EchoCanceller::shared().process(samples.data(), samples.size(), nowUs());
                if (callback_) callback_(samples.data(), samples.size());
            });
            ok = true;
        });
        running_ = ok;
        if (!ok) stop();
        return ok;
    }

    void stop() override {
        if (!thread_) return;
        runOn(context_, [this] {
            if (source_) source_->stop();
            delete context_;
            context_ = nullptr;
            source_ = nullptr;
        });
        thread_->quit();
        thread_->wait();
        thread_.reset();
        running_ = false;
    }

    bool isRunning() const override { return running_; }
    QString errorString() const override { return error_; }

private:
    Callback callback_;
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr;
    QAudioSource* source_ = nullptr;
    QByteArray pending_;
    QString error_;
    bool running_ = false;
};

using Clock = std::chrono::steady_clock;

// What the Qt sink pulls from, on the audio output thread; the synthesiser's
// thread fills it. It never runs dry: with nothing waiting it hands out
// silence. Qt's PulseAudio sink stops pulling for good the first time its
// source gives it nothing (it would start again only on readyRead), and a
// short tail left below the server's prebuffering would never be played; a
// device kept fed has neither problem, and its latency stays the same.
class PullBuffer : public QIODevice {
public:
    qint64 readData(char* data, qint64 max) override {
        max &= ~qint64(1);
        if (max <= 0) return 0;
        qint64 n = 0;
        int rate = 0;
        size_t sounding = 0;  // samples from the start that are not silence
        auto* out = reinterpret_cast<int16_t*>(data);
        {
            std::lock_guard<std::mutex> g(lock_);
            n = std::min<qint64>(max, qint64(bytes_.size()));
            std::copy(bytes_.begin(), bytes_.begin() + n, data);
            bytes_.erase(bytes_.begin(), bytes_.begin() + n);
            std::fill(data + n, data + max, char(0));
            // Short sounds go over the speech (or the silence), in the same
            // samples, so the canceller's reference holds them too.
            const size_t over = std::min(over_.size(), size_t(max / 2));
            for (size_t i = 0; i < over; ++i) out[i] = int16_t(std::clamp(int(out[i]) + int(over_[i]), -32768, 32767));
            over_.erase(over_.begin(), over_.begin() + long(over));
            sounding = std::max(size_t(n / 2), over);
            rate = rate_;
            const Clock::time_point now = Clock::now();
            lastPull_ = now;
            if (n) lastSpeech_ = now;
        }
        // Turned down while the user talks over a loud echo (the canceller
        // says when), ramped over the block so that it does not click, and
        // before the reference is handed over, so that the canceller expects
        // the quieter echo.
        const double target = EchoCanceller::shared().speakerGain();
        if (target != 1.0 || gain_ != 1.0) rampGain(out, size_t(max / 2), gain_, target);
        gain_ = target;
        // What is played now is what the microphone will hear back; the
        // silence after the words is taken at the same moment, in step
        // behind them. Every speaker (the assistant's voice, the
        // advertisements) is one of the canceller's, by its buffer.
        const int64_t taken = nowUs();
        if (sounding) EchoCanceller::shared().playback(out, sounding, rate, taken, this);
        if (size_t(max / 2) > sounding)
            EchoCanceller::shared().playbackSilence(size_t(max / 2) - sounding, rate,
                                                    taken + int64_t(sounding) * 1000000 / std::max(1, rate), this);
        changed_.notify_all();
        return max;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool atEnd() const override { return false; }
    bool isSequential() const override { return true; }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<char> bytes_;
    std::vector<int16_t> over_;  // short sounds still to be mixed in, at rate_
    int rate_ = 22050;
    Clock::time_point lastPull_{};    // any pull, silence included
    Clock::time_point lastSpeech_{};  // the last pull that took queued samples
    double gain_ = 1.0;               // on the audio output thread
};

// The speaker: one Qt sink, opened at start and kept playing (silence
// between sentences). Nothing waits on the device: write() only queues, and
// drain() waits while the device takes audio, so a device that stops taking
// it costs a couple of seconds, never a hang.
class QtSpeaker : public AudioOutputSink {
public:
    static constexpr int kDefaultRate = 22050;
    static constexpr int kBufferMs = 100;  // the device's buffer: latency against underruns under load
    // A device pulls every few tens of milliseconds while it plays; one that
    // has taken nothing for this long has stopped.
    static constexpr std::chrono::seconds kStall{2};
    static constexpr int kMaxOverSeconds = 3;  // of short sounds waiting to be played

    QtSpeaker() {
        thread_.setObjectName("audio output");
        thread_.start();
        context_ = new QObject;
        context_->moveToThread(&thread_);
        // Opened now, so that the first sentence does not wait for the stream.
        QMetaObject::invokeMethod(context_, [this] { open(kDefaultRate); }, Qt::QueuedConnection);
    }
    ~QtSpeaker() override {
        abort();
        runOn(context_, [this] {
            close();
            delete context_;
        });
        thread_.quit();
        thread_.wait();
    }

    void begin(int sampleRate) override {
        {
            std::lock_guard<std::mutex> g(buffer_.lock_);
            aborted_ = false;
        }
        if (sampleRate == openRate_.load() && working_ && !stalled()) return;
        runOn(context_, [this, sampleRate] { open(sampleRate); });
    }

    bool write(const int16_t* samples, size_t count) override {
        if (!working_) return true;  // no device: the speech is dropped, not waited for
        std::lock_guard<std::mutex> g(buffer_.lock_);
        if (aborted_) return false;
        const char* b = reinterpret_cast<const char*>(samples);
        buffer_.bytes_.insert(buffer_.bytes_.end(), b, b + count * 2);
        return true;
    }

    void drain() override {
        if (!working_) return;
        std::unique_lock<std::mutex> g(buffer_.lock_);
        const Clock::time_point start = Clock::now();
        // As long as the device keeps taking audio, however slowly (a loaded
        // machine plays a sentence late, with gaps), it is waited for; only a
        // device that has taken nothing for kStall is given up on.
        while (!aborted_ && !buffer_.bytes_.empty()) {
            const Clock::time_point giveUp = std::max(buffer_.lastPull_, start) + kStall;
            if (Clock::now() >= giveUp) {
                // What is left is dropped, so that later sentences are not
                // played late, and the next sentence opens the device again.
                buffer_.bytes_.clear();
                if (!stallReported_.exchange(true))
                    logWarning("Audio", QStringLiteral("the speaker is not taking audio; speech goes on without it"));
                return;
            }
            buffer_.changed_.wait_until(g, giveUp);
        }
        if (aborted_) return;
        if (stallReported_.exchange(false)) log("Audio", QStringLiteral("the speaker takes audio again"));
        // The last samples taken are still in the device's buffer.
        const auto latency = std::chrono::milliseconds(latencyMs_.load());
        buffer_.changed_.wait_until(g, buffer_.lastSpeech_ + latency, [&] { return aborted_; });
    }

    void abort() override {
        std::lock_guard<std::mutex> g(buffer_.lock_);
        buffer_.bytes_.clear();
        aborted_ = true;
        buffer_.changed_.notify_all();
    }

    bool playOver(const int16_t* samples, size_t count, int sampleRate) override {
        // No device: nothing is played, as with the speech. Not opened yet
        // (the moment the program starts): not taken, so it plays elsewhere.
        if (!working_) return openRate_ != 0;
        int rate = 0;
        {
            std::lock_guard<std::mutex> g(buffer_.lock_);
            rate = buffer_.rate_;
        }
        std::vector<int16_t> sound(samples, samples + count);
        if (sampleRate != rate) sound = resample(sound, sampleRate, rate);
        std::lock_guard<std::mutex> g(buffer_.lock_);
        // Played at once: over what is left of an earlier sound, as two
        // sounds started together are heard. A device that has stopped
        // taking audio does not pile them up.
        std::vector<int16_t>& over = buffer_.over_;
        mixInto(over, sound, 0, 1.0);
        if (over.size() > size_t(kMaxOverSeconds * rate)) over.resize(size_t(kMaxOverSeconds * rate));
        return true;
    }

    // Both act on the audio output thread, in the order they were asked for.
    void setVolume(double volume) override {
        QMetaObject::invokeMethod(context_, [this, volume] {
            volume_ = volume;
            if (sink_) sink_->setVolume(volume);
        }, Qt::QueuedConnection);
    }
    void setDevice(const QByteArray& id) override {
        QMetaObject::invokeMethod(context_, [this, id] {
            if (id == device_) return;
            device_ = id;
            open(openRate_ ? openRate_.load() : kDefaultRate);  // what is queued plays on there
        }, Qt::QueuedConnection);
    }

private:
    // Whether the device has stopped pulling (it pulls every few tens of ms).
    bool stalled() {
        std::lock_guard<std::mutex> g(buffer_.lock_);
        return Clock::now() - buffer_.lastPull_ > std::chrono::seconds(1);
    }

    // On the audio output thread.
    void close() {
        if (!sink_) return;
        sink_->stop();
        delete sink_;
        sink_ = nullptr;
        if (buffer_.isOpen()) buffer_.close();
    }

    // On the audio output thread.
    void open(int sampleRate) {
        close();
        openRate_ = sampleRate;
        QAudioDevice device = preferredDevice(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput());
        for (const QAudioDevice& d : QMediaDevices::audioOutputs())
            if (!device_.isEmpty() && d.id() == device_) device = d;  // a chosen device that is gone: the default
        working_ = !device.isNull();
        if (!working_) return;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        sink_ = new QAudioSink(device, format, context_);
        sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        sink_->setVolume(volume_);
        {
            std::lock_guard<std::mutex> g(buffer_.lock_);
            buffer_.rate_ = sampleRate;
            buffer_.lastPull_ = Clock::now();
        }
        // Unbuffered: the device pulls only what it is about to play, so the
        // echo reference and the device's latency stay exact.
        buffer_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        EchoCanceller::shared().playbackRestarted(&buffer_);  // a new stream, a clock of its own
        sink_->start(&buffer_);
        working_ = sink_->error() == QAudio::NoError && sink_->state() != QAudio::StoppedState;
        if (!working_) {
            log("Audio", QStringLiteral("the speaker could not be opened (Code: %1)").arg(int(sink_->error())));
            return;
        }
        // What the sink pulls now is heard only after its buffer has played
        // (kept full by the silence): the echo canceller holds its reference
        // back as long.
        const int latency = int(format.durationForBytes(sink_->bufferSize()) / 1000);
        latencyMs_ = latency;
        EchoCanceller::shared().setPlaybackLatency(latency);
    }

    QThread thread_;
    QObject* context_ = nullptr;
    QAudioSink* sink_ = nullptr;
    PullBuffer buffer_;
    double volume_ = 1.0;  // on the audio output thread
    QByteArray device_;    // on the audio output thread; empty: the default
    std::atomic<int> openRate_{0};
    std::atomic<int> latencyMs_{0};
    std::atomic<bool> working_{false};
    std::atomic<bool> stallReported_{false};
    bool aborted_ = false;  // under buffer_.lock_
};

}  // namespace

std::unique_ptr<AudioInputSource> makeQtMicrophone() { return std::make_unique<QtMicrophone>(); }
std::shared_ptr<AudioOutputSink> makeQtSpeaker() { return std::make_shared<QtSpeaker>(); }

}  // namespace tavrel
