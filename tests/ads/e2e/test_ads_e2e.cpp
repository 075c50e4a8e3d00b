// Advertisements in the whole program: the application signed in to the
// sample server, the advertising library against its stand-in on 127.0.0.1,
// audio into a counting sink, speech through the scripted speech kits.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSysInfo>
#include <QTimer>
#include <functional>

#include "AdsServer.h"
#include "ads/player/StreamSinks.h"
#include "ads/quil/QuilHandler.h"
#include "ads/service/LibraryNetwork.h"
#include "ads/service/QRBService.h"
#include "data/models/ModelHooks.h"
#include "data/net/Communicator.h"
#include "data/net/NetHooks.h"
#include "platform/device/DeviceSettingsManager.h"
#include "support/AppWorldTest.h"
#include "ui/lists/ListRegistration.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/shell/ShellVoice.h"

using namespace tavrel;

namespace {

// Records the adapter's news on the way through to it.
class StatusTap : public QRBDelegate {
public:
    explicit StatusTap(std::shared_ptr<QRBDelegate> inner) : inner_(std::move(inner)) {}
    void finishedWithStatus(int status) override {
        statuses.append(status);
        inner_->finishedWithStatus(status);
    }
    QString getApiKey() override { return inner_->getApiKey(); }
    bool adReady(const QString& text) override {
        ads.append(text);
        return inner_->adReady(text);
    }
    bool getGender(QString* out) override { return inner_->getGender(out); }
    bool getAge(int* out) override { return inner_->getAge(out); }
    bool getInterest(QString* out) override { return inner_->getInterest(out); }

    QList<int> statuses;
    QStringList ads;

private:
    std::shared_ptr<QRBDelegate> inner_;
};

class AdsEndToEnd : public test::AppWorldTest {
protected:
    // The advertising library against its stand-in, before the application
    // that uses it launches.
    void beforeLaunch() override {
        ASSERT_TRUE(ads.listen(0)) << ads.errorString().toStdString();
        auto& s = DeploymentSettings::instance();
        for (const char* key : {"ads/host", "ads/mappingHost", "ads/ipLocationHost", "ads/probeHost"})
            s.setOverride(QString::fromLatin1(key), ads.host());
        s.setOverride("ads/apiKey", QString::fromLatin1(sample::AdsServer::kDemoApiKey));

        // The counter and streaming preference of an earlier run: the next
        // advertisement is the stand-in's first audio one, then a text one.
        test::writeFile(folders.documentPath("QRB_counter.txt"), "1");
        test::writeFile(folders.documentPath("QRB_pref.txt"), "1,");
        sink = std::make_shared<CountingAudioSink>();
        QRBFetcherOptions options = QRBService::defaultOptions();
        options.sinkFactory = [this] { return sink; };
        QRBService::configure(std::make_shared<LibraryNetwork>(), options);
    }

    void tearDownWorld() override {
        AppWorldTest::tearDownWorld();
        QRBService::reset();
        QuilHandler::finalizeClass();
    }

    // Signs in with the advertisement number `count` of the stand-in's
    // catalogue next, taps the adapter's news, and opens the headlines by
    // voice, which asks for it. The sink holds the audio while `held`.
    std::shared_ptr<StatusTap> signInAndAskForAd(int count, bool held) {
        test::writeFile(folders.documentPath("QRB_counter.txt"), QByteArray::number(count));
        registerListLayouts();  // as main does
        registerPagerLayouts();
        EXPECT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
        EXPECT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
        EXPECT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }));
        const std::shared_ptr<QRBDelegate> adapter = QRBService::fetcher().appDelegate();
        if (!adapter) return nullptr;
        auto tap = std::make_shared<StatusTap>(adapter);
        QRBService::initializeWithDelegate(tap);
        sink->hold(held);
        EXPECT_TRUE(sayWhenHeard(QStringLiteral("News")));
        EXPECT_TRUE(sayWhenHeard(QStringLiteral("World")));
        return tap;
    }

    // Back, and the headlines again, for the stand-in's advertisement
    // `count` (the device holding it back when `held`), told to `tap`.
    // Answers whether listening was free and both commands were taken.
    bool askForTheHeadlinesAgain(const std::shared_ptr<StatusTap>& tap, int count, bool held) {
        test::writeFile(folders.documentPath("QRB_counter.txt"), QByteArray::number(count));
        QRBService::initializeWithDelegate(std::weak_ptr<QRBDelegate>());
        QRBService::initializeWithDelegate(tap);
        sink->hold(held);
        return driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }) &&
               sayWhenHeard(QStringLiteral("go back")) &&
               sayWhenHeard(QStringLiteral("World"));
    }

    // The stand-in's advertisement `count`, which must be an audio one.
    const sample::AdsServer::Ad& catalogueAd(int count) const {
        return ads.catalogue().at(count % ads.catalogue().size());
    }

    // Typed as a person would say it: once the assistant listens again and
    // what was said before has been taken. Words typed while it speaks wait,
    // and would then be taken before the screen they were meant for is in.
    bool sayWhenHeard(const QString& words) const {
        return driver->waitFor(
            [&] { return !ShellVoice::shared().holdsTypedWords() && ShellVoice::shared().submitTyped(words); });
    }

    // Runs the event loop for a while.
    static void idle(int ms) { test::waitFor([] { return false; }, ms); }

    QStringList adRequestCounts() const {
        QStringList counts;
        for (const auto& r : ads.requests())
            if (r.path == QLatin1String("/Quil/getAd")) counts << r.queryValue(QStringLiteral("count"));
        return counts;
    }

    sample::AdsServer ads;
    std::shared_ptr<CountingAudioSink> sink;
};

}  // namespace

TEST_F(AdsEndToEnd, AnAudioAdvertisementPlaysThenATextOneIsSpokenOverMusic) {
    registerListLayouts();  // as main does
    registerPagerLayouts();
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();  // a first sign-in
    ASSERT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; }));
    // The adapter of this sign-in, with a tap on its news.
    const std::shared_ptr<QRBDelegate> adapter = QRBService::fetcher().appDelegate();
    ASSERT_TRUE(adapter);
    auto tap = std::make_shared<StatusTap>(adapter);
    QRBService::initializeWithDelegate(tap);
    // The sign-in sent the profile to the mapping service.
    ASSERT_TRUE(driver->waitFor([&] { return ads.requestCount("/QuilMappingService.php") >= 1; }));

    // News opened by voice, then its World source: the list of headlines
    // (an item list, fetched "long") asks for an advertisement. The device
    // plays slowly, so the audio advertisement is still running for a while.
    sink->hold(true);
    ASSERT_TRUE(sayWhenHeard(QStringLiteral("News")));
    ASSERT_TRUE(sayWhenHeard(QStringLiteral("World")));
    ASSERT_TRUE(driver->waitFor([&] { return sink->writerWaiting() && QuilHandler::isAdPlaying(); }));
    ASSERT_TRUE(NetHooks::adPlayback());
    EXPECT_TRUE(NetHooks::adPlayback()->isAdPlaying());  // server replies wait meanwhile
    sink->hold(false);
    ASSERT_TRUE(driver->waitFor([&] { return !tap->statuses.isEmpty(); }));
    EXPECT_EQ(tap->statuses, QList<int>{0});
    EXPECT_GT(sink->samples(), 8000);
    ASSERT_EQ(tap->ads.size(), 1);
    EXPECT_TRUE(tap->ads[0].isNull());  // an audio advertisement
    ASSERT_TRUE(driver->waitFor([] { return !QuilHandler::isAdPlaying(); }));

    // Back, and the headlines again: a text advertisement with background
    // music, read by the synthesiser with the music file in its mixing tag.
    const qsizetype readsBefore = synth->reads().size();
    ASSERT_TRUE(sayWhenHeard(QStringLiteral("go back")));
    ASSERT_TRUE(sayWhenHeard(QStringLiteral("World")));
    ASSERT_TRUE(driver->waitFor([&] { return tap->statuses.size() >= 2; }));
    EXPECT_EQ(tap->statuses.value(1), 0);
    ASSERT_EQ(tap->ads.size(), 2);
    EXPECT_TRUE(tap->ads[1].contains("/Music/BG_Music_1.wav")) << tap->ads[1].toStdString();
    ASSERT_TRUE(driver->waitFor([&] {
        return synth->reads().mid(readsBefore).join("|").contains("Tonight only");
    })) << synth->reads().join(" | ").toStdString();
    const QString read = synth->reads().mid(readsBefore).filter("Tonight only").value(0);
    EXPECT_TRUE(read.contains("\\audio(mix=")) << read.toStdString();
    EXPECT_TRUE(read.contains("BG_Music_1.wav")) << read.toStdString();
    ASSERT_TRUE(driver->waitFor([] { return !QuilHandler::isAdPlaying(); }));

    // Counted and sent: 1 and 2, and the file holds 3.
    EXPECT_EQ(test::readFile(folders.documentPath("QRB_counter.txt")), QByteArray("3"));
    EXPECT_EQ(adRequestCounts(), (QStringList{"1", "2"}));
    QStringList lengths;
    for (const auto& r : ads.requests()) {
        if (r.path != QLatin1String("/Quil/getAd")) continue;
        EXPECT_EQ(r.queryValue("preferences"), QStringLiteral("1,"));
        lengths << r.queryValue("adLength");
    }
    // The headlines are fetched "long".
    EXPECT_EQ(lengths, (QStringList{"2", "2"}));
}

namespace {
// The sample rate and the length in samples of an MP3 or ADTS AAC stream,
// from its frame headers alone (MPEG-1/2 layer III frames, ADTS frames of
// 1024 samples).
struct StreamLength {
    int rate = 0;
    qint64 samples = 0;
};

StreamLength lengthOf(const QByteArray& bytes) {
    static const int mpegRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int l3Kbps[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int adtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    StreamLength out;
    qsizetype i = 0;
    if (bytes.startsWith("ID3") && n > 10)
        i = 10 + ((qsizetype(b[6] & 0x7F) << 21) | (qsizetype(b[7] & 0x7F) << 14) | (qsizetype(b[8] & 0x7F) << 7) |
                  qsizetype(b[9] & 0x7F));
    while (i + 7 <= n) {
        if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0) return out;
        if ((b[i + 1] & 0xF6) == 0xF0) {  // ADTS
            out.rate = adtsRates[qMin(12, (b[i + 2] >> 2) & 0x0F)];
            const qsizetype length = (qsizetype(b[i + 3] & 0x03) << 11) | (qsizetype(b[i + 4]) << 3) | (b[i + 5] >> 5);
            out.samples += 1024 * ((b[i + 6] & 0x03) + 1);
            i += length;
            continue;
        }
        const int version = (b[i + 1] >> 3) & 0x03;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const bool mpeg1 = version == 3;
        out.rate = mpegRates[version][(b[i + 2] >> 2) & 0x03];
        const int kbps = l3Kbps[mpeg1 ? 0 : 1][b[i + 2] >> 4];
        const int padding = (b[i + 2] >> 1) & 0x01;
        const int perFrame = mpeg1 ? 1152 : 576;
        if (out.rate == 0 || kbps == 0) return out;
        out.samples += perFrame;
        i += qsizetype(perFrame / 8) * kbps * 1000 / out.rate + padding;
    }
    return out;
}
}  // namespace

// A minute-long advertisement at its real bit rate (32 kbit/s: one of the
// player's buffers holds about four seconds) arrives in bursts with pauses
// longer than the connector's 3 s time-out between them, and fills the
// player's look-ahead, so that the player holds the download back for
// longer than the time-out too. The time-out is for the first bytes only,
// and neither pause is a dead network: the whole minute plays and one end
// is reported.
TEST_F(AdsEndToEnd, ALongAudioAdvertisementPlaysToItsEndWhileThePlayerHoldsTheStreamBack) {
    const int longAd = 7;
    ASSERT_TRUE(catalogueAd(longAd).audio);
    const StreamLength length = lengthOf(catalogueAd(longAd).bytes);
    ASSERT_EQ(length.rate, 22050);
    ASSERT_GE(length.samples, 60 * 22050);  // made a minute long
    // About 24 s of audio at a time, every 4 s.
    ads.switches().pathFilter = QStringLiteral("/Quil/getAd");
    ads.switches().trickleBytes = 96 * 1024;
    ads.switches().trickleIntervalMs = int(QRBFetcher::kAdTimeout * 1000) + 1000;

    const auto tap = signInAndAskForAd(longAd, true);
    ASSERT_TRUE(tap);
    AQPlayer* player = QRBService::fetcher().player();
    ASSERT_TRUE(player);
    // The look-ahead is full and the download waits for the device...
    ASSERT_TRUE(driver->waitFor([&] {
        return sink->writerWaiting() && player->buffersInUse() == AQPlayer::kNumberOfBuffers;
    }));
    // ...for longer than the time-out.
    idle(int(QRBFetcher::kAdTimeout * 1000) + 1500);
    EXPECT_TRUE(tap->statuses.isEmpty());
    sink->hold(false);
    ASSERT_TRUE(driver->waitFor([&] { return !tap->statuses.isEmpty(); }));
    EXPECT_EQ(tap->statuses, QList<int>{0});
    EXPECT_EQ(sink->samples(), length.samples);
    EXPECT_EQ(player->streamFormat(), AdStreamFormat::Mp3);
    ASSERT_EQ(tap->ads.size(), 1);
    EXPECT_TRUE(tap->ads[0].isNull());  // an audio advertisement
    // One end only.
    idle(500);
    EXPECT_EQ(tap->statuses, QList<int>{0});
    EXPECT_EQ(ads.requestCount("/Quil/getAd"), 1);
}

// The stand-in's AAC advertisement (audio/aac, ADTS) plays as an MP3 one does.
TEST_F(AdsEndToEnd, AnAacAdvertisementPlaysWhole) {
    const int aacAd = 5;
    ASSERT_TRUE(catalogueAd(aacAd).audio);
    ASSERT_EQ(catalogueAd(aacAd).contentType, QByteArray("audio/aac"));
    const StreamLength length = lengthOf(catalogueAd(aacAd).bytes);
    ASSERT_GT(length.samples, 4 * 22050);

    const auto tap = signInAndAskForAd(aacAd, false);
    ASSERT_TRUE(tap);
    ASSERT_TRUE(driver->waitFor([&] { return !tap->statuses.isEmpty(); }));
    EXPECT_EQ(tap->statuses, QList<int>{0});
    ASSERT_EQ(tap->ads.size(), 1);
    EXPECT_TRUE(tap->ads[0].isNull());  // played, not spoken
    EXPECT_EQ(QRBService::fetcher().player()->streamFormat(), AdStreamFormat::Aac);
    EXPECT_EQ(sink->sampleRate(), length.rate);
    EXPECT_EQ(sink->samples(), length.samples);
}

// An audio advertisement ends early, reported as done, when the audio
// session is interrupted (a call) or the application goes to the background.
TEST_F(AdsEndToEnd, AnAudioAdvertisementStopsOnAnInterruptionOrGoingToTheBackground) {
    const int longAd = 7;
    const auto tap = signInAndAskForAd(longAd, true);
    ASSERT_TRUE(tap);
    AQPlayer* player = QRBService::fetcher().player();
    ASSERT_TRUE(player);
    struct Cause {
        const char* name;
        std::function<void()> begin;
        std::function<void()> end;
    };
    const QList<Cause> causes = {
        {"an interruption of the audio session", [this] { audio->interruption(audiosession::InterruptionBegin); },
         [this] { audio->interruption(audiosession::InterruptionEnd); }},
        {"going to the background", [this] { app->applicationDidEnterBackground(); },
         [this] { app->applicationWillEnterForeground(); }},
    };
    for (int c = 0; c < causes.size(); ++c) {
        SCOPED_TRACE(causes[c].name);
        if (c > 0) {
            // The headlines again, for the next advertisement.
            ASSERT_TRUE(askForTheHeadlinesAgain(tap, longAd, true));
        }
        ASSERT_TRUE(driver->waitFor([&] { return sink->writerWaiting() && player->isPlaying(); }));
        ASSERT_TRUE(driver->waitFor([] { return QuilHandler::isAdPlaying(); }));
        const qsizetype before = tap->statuses.size();
        const qint64 playedBefore = sink->samples();
        causes[c].begin();
        ASSERT_TRUE(driver->waitFor([&] { return tap->statuses.size() > before; }));
        EXPECT_EQ(tap->statuses.last(), 0);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_LT(sink->samples() - playedBefore, 60 * 22050);  // cut short
        sink->hold(false);
        idle(300);
        EXPECT_EQ(tap->statuses.size(), before + 1);  // one end each
        causes[c].end();
        // The overlay goes with the advertisement's request, 9 s after it at most.
        ASSERT_TRUE(driver->waitFor([] { return !QuilHandler::isAdPlaying(); }));
    }
}

// Each request for an advertisement is let go of 9 s after it is made; when
// an earlier one's time runs out while a later one's advertisement plays, the
// later one plays on (its overlay stays, replies still wait for it) until its
// own time runs out.
TEST_F(AdsEndToEnd, AnEarlierRequestsDropLeavesALaterAdvertisementPlaying) {
    // The drops are held here and run when the test says.
    auto drops = std::make_shared<QList<std::function<void()>>>();
    QuilEnvironment& env = QuilHandler::environment();
    env.schedule = [schedule = env.schedule, drops](int delayMs, std::function<void()> work) {
        if (delayMs == QuilHandler::kDropDelayMs)
            drops->append(std::move(work));
        else
            schedule(delayMs, std::move(work));
    };
    const int ad = 7;
    const auto tap = signInAndAskForAd(ad, false);  // plays to its end
    ASSERT_TRUE(tap);
    ASSERT_TRUE(driver->waitFor([&] { return !tap->statuses.isEmpty() && !QuilHandler::isAdPlaying(); }));
    const qsizetype earlier = drops->size();
    ASSERT_GE(earlier, 1);

    // The headlines again, for the next advertisement, which keeps playing.
    ASSERT_TRUE(askForTheHeadlinesAgain(tap, ad, true));
    ASSERT_TRUE(driver->waitFor([&] { return sink->writerWaiting() && QuilHandler::isAdPlaying(); }));
    ASSERT_GT(drops->size(), earlier);

    for (qsizetype i = 0; i < earlier; ++i) (*drops)[i]();
    EXPECT_TRUE(QuilHandler::isAdPlaying());
    ASSERT_TRUE(NetHooks::adPlayback());
    EXPECT_TRUE(NetHooks::adPlayback()->isAdPlaying());
    EXPECT_FALSE(QuilHandler::theLastAd().isNull());

    // Its own time running out lets it go.
    for (qsizetype i = earlier; i < drops->size(); ++i) (*drops)[i]();
    EXPECT_FALSE(QuilHandler::isAdPlaying());
    sink->hold(false);
}

namespace {
// Records each reply with whether an advertisement was still playing and
// how long after `since` it came.
class RecordingRequester : public CommunicatorDelegate {
public:
    void finishedWithData(const QByteArray&, const HttpHeaders&, const QVariant&, const QString& requestId) override {
        replies.append(requestId);
        adPlayingThen = QuilHandler::isAdPlaying();
        afterMs = since.elapsed();
    }
    QStringList replies;
    bool adPlayingThen = false;
    qint64 afterMs = -1;
    QElapsedTimer since;
};
}  // namespace

// A server reply that comes while an audio advertisement plays waits for
// it, a step at a time (one second; a quarter of a second here, so that
// all of it falls well within the advertisement's 9 s) and four steps at
// most; one that comes with no advertisement playing is not held.
TEST_F(AdsEndToEnd, ServerRepliesWaitWhileAnAdvertisementPlays) {
    const int step = 250;
    Communicator::setAdWaitStepMs(step);
    struct StepBack {
        ~StepBack() { Communicator::setAdWaitStepMs(1000); }
    } stepBack;
    // The 9 s drop counts from the list's request, before the sign-in's
    // readings have settled; on a busy machine it fell inside the four steps
    // and ended the advertisement early. Here it comes well after them.
    QuilEnvironment& env = QuilHandler::environment();
    env.schedule = [schedule = env.schedule](int delayMs, std::function<void()> work) {
        schedule(delayMs == QuilHandler::kDropDelayMs ? 3 * delayMs : delayMs, std::move(work));
    };
    const auto tap = signInAndAskForAd(7, true);
    ASSERT_TRUE(tap);
    ASSERT_TRUE(driver->waitFor([&] { return sink->writerWaiting() && QuilHandler::isAdPlaying(); }));

    for (bool adPlays : {true, false}) {
        SCOPED_TRACE(adPlays ? "while an advertisement plays" : "with none playing");
        RecordingRequester requester;
        Communicator comm;
        const int served = server->requestCount();
        requester.since.start();
        comm.sendRequest(&requester, "/users/###USER_NAME###/skills", "GET", {}, std::nullopt, "skills", {}, true, true,
                         true);
        // The wait runs the event loop: what it holds is seen from a timer.
        bool deliveredEarly = false;
        QTimer::singleShot(3 * step / 2, [&] { deliveredEarly = !requester.replies.isEmpty(); });
        ASSERT_TRUE(driver->waitFor([&] { return !requester.replies.isEmpty() && requester.since.elapsed() > 2 * step; }));
        EXPECT_EQ(requester.replies, QStringList{"skills"});
        EXPECT_GT(server->requestCount(), served);
        if (adPlays) {
            EXPECT_FALSE(deliveredEarly);
            // Given up after the fourth step, the advertisement still playing.
            EXPECT_TRUE(requester.adPlayingThen);
            EXPECT_GE(requester.afterMs, 4 * step * 9 / 10);
            // The advertisement ends, and its overlay with it.
            sink->hold(false);
            ASSERT_TRUE(driver->waitFor([&] { return !tap->statuses.isEmpty() && !QuilHandler::isAdPlaying(); }));
        } else {
            EXPECT_FALSE(requester.adPlayingThen);
        }
    }
}

// The targeting profile the mapping service receives names the kind of
// device ("Laptop", "Desktop"), not the processor.
TEST_F(AdsEndToEnd, TheProfileNamesTheKindOfDevice) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return ads.requestCount("/QuilMappingService.php") >= 1; }));
    const QStringList kinds = {"Laptop", "Desktop", "Tablet", "Handheld", "Server"};
    for (const auto& r : ads.requests()) {
        if (r.path != QLatin1String("/QuilMappingService.php")) continue;
        const QString kind = r.queryValue(QStringLiteral("devicetype"));
        EXPECT_TRUE(kinds.contains(kind)) << kind.toStdString();
        EXPECT_EQ(kind, DeviceSettingsManager::modelName());
        EXPECT_NE(kind, QSysInfo::currentCpuArchitecture());
    }
}
