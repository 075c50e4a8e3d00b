#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "ads/player/AQPlayer.h"
#include "ads/player/StreamSinks.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// Records the player's reports in order, from whatever thread they come.
class RecordingDelegate : public AQPlayerDelegate {
public:
    void playerDidStartPlaying() override { add("start"); }
    void playerDidFinishPlayingOrStopped() override { add("end"); }
    void playerDidError() override { add("error"); }

    QStringList events() const {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    // Waits until `count` events (or 10 s) and answers whether they came.
    bool waitForEvents(int count) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, std::chrono::seconds(10), [&] { return events_.size() >= count; });
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        events_.clear();
    }

private:
    void add(const QString& e) {
        std::lock_guard<std::mutex> g(lock_);
        events_.append(e);
        changed_.notify_all();
    }
    mutable std::mutex lock_;
    std::condition_variable changed_;
    QStringList events_;
};

QByteArray tenThousandBytes() {
    const QByteArray mp3 = test::readFile(test::sourcePath(QStringLiteral("tests/ads/player/fixtures/tone-10000.mp3")));
    EXPECT_EQ(mp3.size(), 10000);
    return mp3;
}

// MP3 frames follow each other: the fixture repeated makes a long stream.
QByteArray longStream(int repeats) {
    const QByteArray one = tenThousandBytes();
    QByteArray all;
    for (int i = 0; i < repeats; ++i) all += one;
    return all;
}

void feed(AQPlayer& player, const QByteArray& body, int chunk = 2048) {
    for (qsizetype i = 0; i < body.size(); i += chunk) player.writeData(body.mid(i, chunk));
}

struct PlayerFixture : ::testing::Test {
    void SetUp() override {
        sink = std::make_shared<CountingAudioSink>();
        player = AQPlayer::create(&delegate, [this] { return sink; });
        ASSERT_TRUE(player);
    }
    RecordingDelegate delegate;
    std::shared_ptr<CountingAudioSink> sink;
    std::unique_ptr<AQPlayer> player;
};

}  // namespace

TEST_F(PlayerFixture, ShortBodyStartsAtFinalizeAndReportsStartThenEnd) {
    player->start();
    feed(*player, tenThousandBytes());
    // Less than one buffer: nothing is queued until the download ends.
    EXPECT_FALSE(player->hasStarted());
    EXPECT_TRUE(delegate.events().isEmpty());
    player->finalizeData();
    ASSERT_TRUE(delegate.waitForEvents(2));
    EXPECT_EQ(delegate.events(), (QStringList{"start", "end"}));
    // About 2.5 s of a 22050 Hz tone reached the sink.
    EXPECT_GT(player->bitRate(), 0);
    EXPECT_EQ(sink->sampleRate(), 22050);
    EXPECT_GT(sink->samples(), 22050 * 2);
    EXPECT_LT(sink->samples(), 22050 * 3);
}

TEST_F(PlayerFixture, BodyWithoutAudioGivesOneErrorAndTheNextStreamPlays) {
    player->start();
    QByteArray text;
    for (int i = 0; i < 400; ++i) text += "<html><body>Not an advertisement</body></html>\n";
    feed(*player, text);
    player->finalizeData();
    ASSERT_TRUE(delegate.waitForEvents(1));
    // A second finalize or stop of the failed stream adds nothing.
    player->finalizeData();
    EXPECT_FALSE(player->stop());

    // start() joins the previous stream's threads: any further report of it
    // would be in by now.
    player->start();
    EXPECT_EQ(delegate.events(), QStringList{"error"});
    EXPECT_EQ(sink->samples(), 0);

    delegate.clear();
    feed(*player, tenThousandBytes());
    player->finalizeData();
    ASSERT_TRUE(delegate.waitForEvents(2));
    EXPECT_EQ(delegate.events(), (QStringList{"start", "end"}));
    EXPECT_GT(sink->samples(), 22050 * 2);
}

TEST_F(PlayerFixture, StopDuringPlaybackWakesABlockedProducerAndReportsOnce) {
    sink->hold(true);  // the device plays nothing: buffers stay queued
    player->start();
    const QByteArray body = longStream(20);  // 200 KB, far more than six buffers
    auto producer = std::async(std::launch::async, [&] { feed(*player, body); });
    // The producer fills all six buffers, then waits for one to be played.
    ASSERT_TRUE(test::waitFor([&] { return player->buffersInUse() == AQPlayer::kNumberOfBuffers && sink->writerWaiting(); }));
    EXPECT_NE(producer.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    EXPECT_TRUE(player->isPlaying());

    EXPECT_TRUE(player->stop());
    ASSERT_EQ(producer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(delegate.waitForEvents(2));
    EXPECT_FALSE(player->stop());  // a second stop answers NO
    player->finalizeData();        // a late end of download changes nothing

    player->start();  // joins the stopped stream's threads
    EXPECT_EQ(delegate.events(), (QStringList{"start", "end"}));
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(PlayerFixture, StopWhileTheEndDrainsGivesNoSecondReport) {
    sink->hold(true);
    player->start();
    feed(*player, longStream(2));
    player->finalizeData();
    ASSERT_TRUE(test::waitFor([&] { return sink->writerWaiting(); }));
    EXPECT_TRUE(player->stop());
    ASSERT_TRUE(delegate.waitForEvents(2));
    player->start();
    EXPECT_EQ(delegate.events(), (QStringList{"start", "end"}));
}

TEST_F(PlayerFixture, SilentStopBeforeAnyAudioReportsNothing) {
    player->start();
    player->writeData(tenThousandBytes().left(3000));
    EXPECT_TRUE(player->stop(false));  // the caller reports this stream itself
    player->start();                   // joins the status thread
    EXPECT_TRUE(delegate.events().isEmpty());

    // The next stream reports again.
    feed(*player, tenThousandBytes());
    player->finalizeData();
    ASSERT_TRUE(delegate.waitForEvents(2));
    EXPECT_EQ(delegate.events(), (QStringList{"start", "end"}));
}

TEST(AQPlayer, NoOutputMeansNoPlayer) {
    RecordingDelegate delegate;
    EXPECT_FALSE(AQPlayer::create(&delegate, [] { return std::shared_ptr<AudioOutputSink>(); }));
}

TEST(AQPlayer, WavSinkWritesThePlayedStream) {
    test::TempFolders folders;
    const QString path = folders.documentPath(QStringLiteral("ad.wav"));
    RecordingDelegate delegate;
    auto player = AQPlayer::create(&delegate, [&] { return std::make_shared<WavFileAudioSink>(path); });
    ASSERT_TRUE(player);
    player->start();
    feed(*player, tenThousandBytes());
    player->finalizeData();
    ASSERT_TRUE(delegate.waitForEvents(2));
    const QByteArray wav = test::readFile(path);
    ASSERT_GT(wav.size(), 44);
    EXPECT_TRUE(wav.startsWith("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_GT(wav.size() - 44, 22050 * 2 * 2);  // over two seconds of 16-bit samples
}
