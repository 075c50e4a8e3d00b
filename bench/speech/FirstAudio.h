#pragma once
// First audio: the time from the synthesiser wrapper's read to the first
// samples reaching the speaker, with eSpeak NG behind the wrapper as in the
// application and a speaker that notes when audio arrives (and plays at
// once, so that each read finds the reader ready). Sentences of several
// lengths, read one at a time as the speaking engine reads them.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "speech/audio/AudioOutputSink.h"
#include "speech/synthesizer/TTSEngine.h"

namespace tavrel::bench {

class StampingSink : public AudioOutputSink {
public:
    using Clock = std::chrono::steady_clock;
    void begin(int) override { first_ = Clock::time_point{}; }
    bool write(const int16_t*, size_t count) override {
        if (count && first_.load() == Clock::time_point{}) first_ = Clock::now();
        return true;
    }
    void drain() override {}
    void abort() override {}
    Clock::time_point first() const { return first_.load(); }
    void reset() { first_ = Clock::time_point{}; }

private:
    std::atomic<Clock::time_point> first_{};
};

struct FirstAudioDelegate : TTSEngineDelegate {
    int ends = 0;
    void didFinishConfiguration(bool, const QString&) override {}
    void readerStateChangedTo(const QVariantMap& d) override {
        if (d.value(READER_STATE_DETAIL_NEW_STATE).toInt() == ReaderStateIdle) ++ends;
    }
};

inline void spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

// Milliseconds from each read to its first audio, sorted; empty when no
// synthesiser could be made.
inline std::vector<double> measureFirstAudio(int reads) {
    using Clock = StampingSink::Clock;
    static const char* const kSentences[] = {
        "It is ten past two.",
        "Hi Dana! A night owl, just like me.",
        "Here is the next item in your list. It was posted yesterday by your friend Anna, and it has three comments.",
        "say \"more options\" to hear what else you can say, \\pause=250 say \"go home\" to go back to your skills, "
        "and say \"help\" to get help about this screen.",
    };
    auto sink = std::make_shared<StampingSink>();
    setAudioOutputSinkFactory([sink] { return sink; });
    FirstAudioDelegate delegate;
    auto engine = TTSEngine::init(&delegate);
    std::vector<double> ms;
    if (engine) {
        engine->configPersona(1, 1);
        engine->setPitch(40);
        engine->setSpeed(40);
        for (int i = 0; i < reads; ++i) {
            // The reader is idle and a tick has passed since the last read,
            // as between two answers.
            const int ends = delegate.ends;
            sink->reset();
            QElapsedTimer settle;
            settle.start();
            spinUntil([&] { return settle.elapsed() >= 2 * TTSEngine::kTickMs; }, 1000);
            const Clock::time_point t0 = Clock::now();
            engine->read(QString::fromUtf8(kSentences[size_t(i) % std::size(kSentences)]));
            spinUntil([&] { return sink->first() != Clock::time_point{}; }, 5000);
            ms.push_back(std::chrono::duration<double, std::milli>(sink->first() - t0).count());
            spinUntil([&] { return delegate.ends > ends; }, 5000);
        }
        engine.reset();
    }
    setAudioOutputSinkFactory(nullptr);
    std::sort(ms.begin(), ms.end());
    return ms;
}

}  // namespace tavrel::bench
