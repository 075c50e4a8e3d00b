#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "AdsServer.h"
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

namespace {
// The stand-in's AAC advertisement (ADTS, made by ffmpeg at build time).
QByteArray standInAac() {
    sample::AdsServer server;
    for (const auto& ad : server.catalogue())
        if (ad.contentType == "audio/aac") return ad.bytes;
    return {};
}

// ADTS frames of 1024 samples each, counted from their headers.
qint64 adtsSamples(const QByteArray& aac, int* rate) {
    static const int rates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    const auto* b = reinterpret_cast<const uchar*>(aac.constData());
    qint64 samples = 0;
    for (qsizetype i = 0; i + 7 <= aac.size();) {
        if (b[i] != 0xFF || (b[i + 1] & 0xF6) != 0xF0) break;
        *rate = rates[qMin(12, (b[i + 2] >> 2) & 0x0F)];
        samples += 1024 * ((b[i + 6] & 0x03) + 1);
        i += (qsizetype(b[i + 3] & 0x03) << 11) | (qsizetype(b[i + 4]) << 3) | (b[i + 5] >> 5);
    }
    return samples;
}
}  // namespace

TEST(AQPlayerFormat, TheFirstBytesTellTheFormat) {
    const QByteArray mp3 = tenThousandBytes();
    const QByteArray aac = standInAac();
    ASSERT_GT(aac.size(), 10000);
    // An ID3 tag of 20 bytes (a footer flag adds ten more).
    const QByteArray id3 = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x14", 10) + QByteArray(20, '\0');
    const QByteArray id3Footer = QByteArray("ID3\x04\x00\x10\x00\x00\x00\x14", 10) + QByteArray(30, '\0');
    QByteArray html;
    for (int i = 0; i < 100; ++i) html += "<html><body>Not an advertisement</body></html>\n";
    struct Case {
        const char* name;
        QByteArray head;
        AdStreamFormat format;
        bool needMore;
    };
    const Case cases[] = {
        {"an MP3 stream", mp3.left(4096), AdStreamFormat::Mp3, false},
        {"an ADTS stream", aac.left(4096), AdStreamFormat::Aac, false},
        {"MP3 after an ID3 tag", id3 + mp3.left(4096), AdStreamFormat::Mp3, false},
        {"ADTS after an ID3 tag with a footer", id3Footer + aac.left(4096), AdStreamFormat::Aac, false},
        {"ADTS after some junk", QByteArray("\x00\x01\x02", 3) + aac.left(4096), AdStreamFormat::Aac, false},
        {"not audio", html, AdStreamFormat::Unknown, false},
        {"a tag not read whole yet", id3.left(12), AdStreamFormat::Unknown, true},
        {"the first letters of a tag", QByteArray("ID"), AdStreamFormat::Unknown, true},
        {"one ADTS header without the next", aac.left(9), AdStreamFormat::Unknown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool needMore = !c.needMore;
        EXPECT_EQ(AQPlayer::sniffFormat(c.head, &needMore), c.format);
        EXPECT_EQ(needMore, c.needMore);
    }
    EXPECT_EQ(AQPlayer::formatForContentType("audio/mpeg"), AdStreamFormat::Mp3);
    EXPECT_EQ(AQPlayer::formatForContentType("Audio/AAC; rate=22050"), AdStreamFormat::Aac);
    EXPECT_EQ(AQPlayer::formatForContentType("audio/aacp"), AdStreamFormat::Aac);
    EXPECT_EQ(AQPlayer::formatForContentType("text/plain"), AdStreamFormat::Unknown);
}

TEST_F(PlayerFixture, AnAacStreamPlaysWholeWhateverTheContentTypeSaid) {
    const QByteArray aac = standInAac();
    int rate = 0;
    const qint64 length = adtsSamples(aac, &rate);
    ASSERT_GT(length, 4 * 22050);
    // The bytes decide over a content type that names the other format.
    for (AdStreamFormat hint : {AdStreamFormat::Aac, AdStreamFormat::Mp3, AdStreamFormat::Unknown}) {
        SCOPED_TRACE(int(hint));
        delegate.clear();
        const qint64 before = sink->samples();
        player->start(hint);
        feed(*player, aac);
        player->finalizeData();
        ASSERT_TRUE(delegate.waitForEvents(2));
        EXPECT_EQ(delegate.events(), (QStringList{"start", "end"}));
        EXPECT_EQ(player->streamFormat(), AdStreamFormat::Aac);
        EXPECT_EQ(sink->sampleRate(), rate);
        EXPECT_EQ(sink->samples() - before, length);
    }
}

namespace {
// An HE-AAC stream of `frames` silent ADTS frames at a 22050 Hz core: each
// holds one mono channel element with no spectral data, and a fill element
// that carries the band extension (SBR) without a header yet, which is how
// an HE-AAC stream tells a decoder that it plays at twice its core's rate.
QByteArray silentHeAac(int frames) {
    QByteArray payload;
    quint64 bits = 0;
    int count = 0;
    auto put = [&](quint32 value, int n) {
        bits = (bits << n) | (value & ((1u << n) - 1));
        count += n;
        while (count >= 8) {
            payload.append(char((bits >> (count - 8)) & 0xFF));
            count -= 8;
        }
    };
    put(0, 3);      // a single channel element
    put(0, 4);      // its tag
    put(100, 8);    // global gain
    put(0, 1);      // reserved
    put(0, 2);      // one long window
    put(0, 1);      // window shape
    put(0, 6);      // no scale factor bands: silence
    put(0, 1);      // no prediction
    put(0, 3);      // no pulse, TNS or gain control data
    put(6, 3);      // a fill element
    put(1, 4);      // of one byte:
    put(0xD, 4);    // the band extension's data,
    put(0, 4);      // with no header yet (and alignment)
    put(7, 3);      // the end
    if (count > 0) put(0, 8 - count);
    const int length = 7 + int(payload.size());
    QByteArray header(7, '\0');
    header[0] = char(0xFF);
    header[1] = char(0xF1);                                  // MPEG-4, no CRC
    header[2] = char((1 << 6) | (7 << 2) | 0);               // AAC LC core, 22050 Hz
    header[3] = char((1 << 6) | ((length >> 11) & 0x03));    // one channel
    header[4] = char((length >> 3) & 0xFF);
    header[5] = char(((length & 0x07) << 5) | 0x1F);         // buffer fullness: variable
    header[6] = char(0xFC);                                  // one raw data block
    QByteArray out;
    for (int i = 0; i < frames; ++i) out += header + payload;
    return out;
}
}  // namespace

TEST_F(PlayerFixture, AnHeAacStreamPlaysAtTheRateOfItsBandExtension) {
    const int frames = 200;  // about 9 s: several buffers
    const QByteArray stream = silentHeAac(frames);
    ASSERT_EQ(AQPlayer::sniffFormat(stream), AdStreamFormat::Aac);
    test::LogCapture logs;
    player->start(AdStreamFormat::Aac);
    feed(*player, stream);
    player->finalizeData();
    ASSERT_TRUE(delegate.waitForEvents(2));
    EXPECT_EQ(delegate.events(), (QStringList{"start", "end"}));
    // Twice the core's rate, and twice the samples a core frame holds.
    EXPECT_EQ(sink->sampleRate(), 44100);
    EXPECT_EQ(sink->samples(), qint64(frames) * 2048);
    EXPECT_TRUE(logs.contains("Found HE AAC!"));
}
