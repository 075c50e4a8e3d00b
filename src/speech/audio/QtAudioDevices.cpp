#include "speech/audio/QtAudioDevices.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/Log.h"
#include "speech/audio/EchoCanceller.h"

namespace tavrel {

namespace {

// Runs a function on a thread's event loop and waits for it.
template <typename F>
void runOn(QObject* context, F&& f) {
    QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

class QtMicrophone : public AudioInputSource {
public:
    ~QtMicrophone() override { stop(); }

    bool start(Callback callback) override {
        stop();
        QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) {
            error_ = QStringLiteral("no audio input device");
            return false;
        }
        callback_ = std::move(callback);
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
                EchoCanceller::shared().process(samples.data(), samples.size());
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

// The buffer the Qt sink pulls from; the synthesiser's thread fills it.
class PullBuffer : public QIODevice {
public:
    qint64 readData(char* data, qint64 max) override {
        std::unique_lock<std::mutex> g(lock_);
        qint64 n = std::min<qint64>(max, qint64(bytes_.size()));
        std::copy(bytes_.begin(), bytes_.begin() + n, data);
        bytes_.erase(bytes_.begin(), bytes_.begin() + n);
        // What is played now is what the microphone will hear back.
        if (n) EchoCanceller::shared().playback(reinterpret_cast<const int16_t*>(data), size_t(n / 2), rate_);
        changed_.notify_all();
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 bytesAvailable() const override {
        std::lock_guard<std::mutex> g(lock_);
        return qint64(bytes_.size()) + QIODevice::bytesAvailable();
    }
    bool isSequential() const override { return true; }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<char> bytes_;
    int rate_ = 22050;
};

class QtSpeaker : public AudioOutputSink {
public:
    QtSpeaker() {
        thread_.setObjectName("audio output");
        thread_.start();
        context_ = new QObject;
        context_->moveToThread(&thread_);
    }
    ~QtSpeaker() override {
        abort();
        runOn(context_, [this] {
            if (sink_) sink_->stop();
            delete context_;
        });
        thread_.quit();
        thread_.wait();
    }

    void begin(int sampleRate) override {
        if (sampleRate == rate_ && sink_ && working_) {
            std::lock_guard<std::mutex> g(buffer_.lock_);
            aborted_ = false;
            return;
        }
        {
            std::lock_guard<std::mutex> g(buffer_.lock_);
            aborted_ = false;
        }
        runOn(context_, [this, sampleRate] {
            if (sink_) {
                sink_->stop();
                delete sink_;
                sink_ = nullptr;
            }
            rate_ = sampleRate;
            QAudioDevice device = QMediaDevices::defaultAudioOutput();
            working_ = !device.isNull();
            if (!working_) return;
            QAudioFormat format;
            format.setSampleRate(sampleRate);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
            sink_ = new QAudioSink(device, format, context_);
            buffer_.rate_ = sampleRate;
            buffer_.open(QIODevice::ReadOnly);
            sink_->start(&buffer_);
            working_ = sink_->error() == QAudio::NoError;
            // What the sink pulls now is heard only after its buffer has
            // played: the echo canceller holds its reference back as long.
            if (working_) EchoCanceller::shared().setPlaybackLatency(int(format.durationForBytes(sink_->bufferSize()) / 1000));
        });
    }

    bool write(const int16_t* samples, size_t count) override {
        if (!working_) return true;  // no device: the speech is dropped, not waited for
        std::unique_lock<std::mutex> g(buffer_.lock_);
        // Keep at most half a second ahead of the device.
        buffer_.changed_.wait_for(g, std::chrono::seconds(2),
                                  [&] { return aborted_ || buffer_.bytes_.size() < size_t(rate_); });
        if (aborted_) return false;
        const char* b = reinterpret_cast<const char*>(samples);
        buffer_.bytes_.insert(buffer_.bytes_.end(), b, b + count * 2);
        return true;
    }

    void drain() override {
        if (!working_) return;
        std::unique_lock<std::mutex> g(buffer_.lock_);
        buffer_.changed_.wait_for(g, std::chrono::seconds(30), [&] { return aborted_ || buffer_.bytes_.empty(); });
    }

    void abort() override {
        std::lock_guard<std::mutex> g(buffer_.lock_);
        buffer_.bytes_.clear();
        aborted_ = true;
        buffer_.changed_.notify_all();
    }

private:
    QThread thread_;
    QObject* context_ = nullptr;
    QAudioSink* sink_ = nullptr;
    PullBuffer buffer_;
    int rate_ = 0;
    std::atomic<bool> working_{false};
    bool aborted_ = false;
};

}  // namespace

std::unique_ptr<AudioInputSource> makeQtMicrophone() { return std::make_unique<QtMicrophone>(); }
std::shared_ptr<AudioOutputSink> makeQtSpeaker() { return std::make_shared<QtSpeaker>(); }

}  // namespace tavrel
