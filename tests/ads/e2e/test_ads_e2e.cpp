// Advertisements in the whole program: the shell signed in to the sample
// server, the advertising library against its stand-in on 127.0.0.1, audio
// into a counting sink, speech into the transcript (no sound device).
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "AdsServer.h"
#include "SampleServer.h"
#include "ads/player/StreamSinks.h"
#include "ads/quil/QuilHandler.h"
#include "ads/service/LibraryNetwork.h"
#include "ads/service/QRBService.h"
#include "brain/core/TavrelBrain.h"
#include "core/Settings.h"
#include "data/net/NetHooks.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"
#include "ui/shell/ShellDriver.h"
#include "ui/shell/ShellWindow.h"
#include "ui/shell/TavrelAppDelegate.h"
#include "ui/shell/Transcript.h"

using namespace tavrel;

namespace {

// Records the adapter's final statuses on the way through.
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
        playingWhenReady.append(QuilHandler::isAdPlaying());
        const bool r = inner_->adReady(text);
        playingAfterReady.append(NetHooks::adPlayback() && NetHooks::adPlayback()->isAdPlaying());
        return r;
    }
    bool getGender(QString* out) override { return inner_->getGender(out); }
    bool getAge(int* out) override { return inner_->getAge(out); }
    bool getInterest(QString* out) override { return inner_->getInterest(out); }

    QList<int> statuses;
    QStringList ads;
    QList<bool> playingWhenReady, playingAfterReady;

private:
    std::shared_ptr<QRBDelegate> inner_;
};

class AdsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        Transcript::shared().clear();
        ASSERT_TRUE(server.isValid()) << server.errorString().toStdString();
        ASSERT_TRUE(server.listen(0, 0));
        ASSERT_TRUE(ads.listen(0)) << ads.errorString().toStdString();
        auto& s = DeploymentSettings::instance();
        s.setOverride("server/host", "127.0.0.1");
        s.setOverride("server/httpPort", server.httpPort());
        s.setOverride("server/httpsPort", server.httpsPort());
        s.setOverride("tls/caFile", sample::SampleServer::defaultTlsDir() + "/ca.pem");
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

        ShellOptions shell;
        shell.devices = SoundDevices{};
        app = std::make_unique<TavrelAppDelegate>(shell);
        app->applicationDidFinishLaunching();
        driver = std::make_unique<ShellDriver>(*app);
    }

    void TearDown() override {
        app.reset();
        TavrelAppDelegate::finalizeServices();
        TavrelCache::finalizeClass();
        DeploymentSettings::instance().clearOverrides();
        Transcript::shared().clear();
    }

    test::TempFolders folders{true};
    sample::SampleServer server;
    sample::AdsServer ads;
    std::shared_ptr<CountingAudioSink> sink;
    std::unique_ptr<TavrelAppDelegate> app;
    std::unique_ptr<ShellDriver> driver;
};

}  // namespace

TEST_F(AdsEndToEnd, AnAudioAdvertisementPlaysThenATextOneIsSpokenOverMusic) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitForList(4));
    // The adapter of this sign-in, with a tap on its statuses (item lists
    // ask for advertisements; none has been asked for yet).
    const std::shared_ptr<QRBDelegate> adapter = QRBService::fetcher().appDelegate();
    ASSERT_TRUE(adapter);
    auto tap = std::make_shared<StatusTap>(adapter);
    QRBService::initializeWithDelegate(tap);
    EXPECT_TRUE(ads.requests().isEmpty() || ads.requestCount("/Quil/getAd") == 0);

    ASSERT_TRUE(driver->chooseEntry(0)) << driver->lastError().toStdString();  // News: its sources
    ASSERT_TRUE(driver->waitForList(1));

    // The device plays slowly: the audio advertisement is still running
    // while the headlines load.
    sink->hold(true);
    ASSERT_TRUE(driver->chooseEntry(0)) << driver->lastError().toStdString();  // a source: its headlines
    ASSERT_TRUE(driver->waitFor([&] { return sink->writerWaiting() && QuilHandler::isAdPlaying(); }));
    ASSERT_TRUE(NetHooks::adPlayback());
    EXPECT_TRUE(NetHooks::adPlayback()->isAdPlaying());  // server replies wait meanwhile
    sink->hold(false);
    ASSERT_TRUE(driver->waitFor([&] { return !tap->statuses.isEmpty(); }));
    EXPECT_EQ(tap->statuses, QList<int>{0});
    EXPECT_GT(sink->samples(), 8000);
    ASSERT_EQ(tap->ads.size(), 1);
    EXPECT_TRUE(tap->ads[0].isNull());
    ASSERT_TRUE(driver->waitFor([] { return !QuilHandler::isAdPlaying(); }));
    ASSERT_TRUE(driver->waitForList(5));

    // The headlines again: the next advertisement is a text one with
    // background music, spoken by the voice.
    app->goBack();
    ASSERT_TRUE(driver->waitForList(1));
    ASSERT_TRUE(driver->chooseEntry(0)) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return tap->statuses.size() >= 2; }));
    EXPECT_EQ(tap->statuses.value(1), 0);
    ASSERT_EQ(tap->ads.size(), 2);
    EXPECT_TRUE(tap->ads[1].contains("/Music/BG_Music_1.wav")) << tap->ads[1].toStdString();
    EXPECT_TRUE(tap->ads[1].contains("Tonight only"));
    EXPECT_TRUE(driver->waitFor([&] { return driver->transcriptContains("Tonight only"); }))
        << Transcript::shared().lines().join(" | ").toStdString();
    ASSERT_TRUE(driver->waitFor([] { return !QuilHandler::isAdPlaying(); }));

    // Counted and sent: 1 and 2, and the file holds 3.
    EXPECT_EQ(test::readFile(folders.documentPath("QRB_counter.txt")), QByteArray("3"));
    QStringList counts;
    for (const auto& r : ads.requests())
        if (r.path == "/Quil/getAd") counts << r.queryValue("count");
    EXPECT_EQ(counts, (QStringList{"1", "2"}));
}
