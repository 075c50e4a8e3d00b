// Advertisements in the whole program: the application signed in to the
// sample server, the advertising library against its stand-in on 127.0.0.1,
// audio into a counting sink, speech through the scripted speech kits.
#include <gtest/gtest.h>

#include "AdsServer.h"
#include "ads/player/StreamSinks.h"
#include "ads/quil/QuilHandler.h"
#include "ads/service/LibraryNetwork.h"
#include "ads/service/QRBService.h"
#include "data/models/ModelHooks.h"
#include "data/net/NetHooks.h"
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
    ASSERT_TRUE(driver->waitFor([] { return ShellVoice::shared().submitTyped(QStringLiteral("News")); }));
    ASSERT_TRUE(driver->waitFor([] { return ShellVoice::shared().submitTyped(QStringLiteral("World")); }));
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
    ASSERT_TRUE(driver->waitFor([] { return ShellVoice::shared().submitTyped(QStringLiteral("go back")); }));
    ASSERT_TRUE(driver->waitFor([] { return ShellVoice::shared().submitTyped(QStringLiteral("World")); }));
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
