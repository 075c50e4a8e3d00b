/*
 * Drives the advertisement fetcher from request to delegate callback, first against a scripted
 * network and then through the library's real network layer and a local server. Setting the
 * delegate collects the profile and, unless a fresh cache exists, sends a mapping request;
 * fetchAd() then builds the advertisement URL from that answer, a counter file and the clock.
 * Scripted replies run on a worker thread while the delegate records what reaches it and whether
 * that was on the main thread. The test must therefore wait for a status, and join the worker
 * before the fetcher goes away.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <thread>

#include "AdsServer.h"
#include "ads/net/NetworkManager.h"
#include "ads/player/StreamSinks.h"
#include "ads/service/LibraryNetwork.h"
#include "ads/service/QRBFetcher.h"
#include "ads/service/QRBService.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "data/net/NetFakes.h"
#include "platform/audio/AudioManager.h"
#include "platform/audio/FakeAudioSession.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// Records what the fetcher asks of the network; replies are played on a
// worker thread, as the connector would.
class FakeNetwork : public QRBNetwork {
public:
    // Destroying a std::thread that is still joinable terminates the process, so the worker is
    // joined here even if a test returned early.
    ~FakeNetwork() override { join(); }
    void sendAdRequest(const QString& url, int chunkSize, double timeout, QRBFetcher* fetcher) override {
        adUrls.append(url);
        lastChunkSize = chunkSize;
        lastTimeout = timeout;
        // A borrowed pointer, kept so that reply() can call back into the fetcher later. The
        // fetcher must outlive any reply still running.
        this->fetcher = fetcher;
    }
    void sendMappingRequest(const QString& path, const QRBParams& params, const QString& requestId,
                            QRBFetcher* fetcher) override {
        mappingPaths.append(path);
        mappingParams = params;
        mappingRequestId = requestId;
        this->fetcher = fetcher;
    }
    QString currentLocation() const override { return location; }

    // The reply to the last advertisement request, on a worker thread.
    void reply(std::function<void(QRBFetcher&)> script) {
        // Assigning to a joinable std::thread would terminate the process. Joining first also
        // keeps two replies from overlapping.
        join();
        // The worker gets its own copy of the pointer, so it does not read the field while the
        // main thread may be storing a new request's fetcher.
        QRBFetcher* f = fetcher;
        worker = std::thread([f, script] { script(*f); });
    }
    void replyText(const QByteArray& body) {
        reply([body](QRBFetcher& f) {
            // The argument selects the kind of reply: 0 here for text, 1 in replyAudio() for
            // audio.
            f.httpConnectorStartReceivingData(0);
            f.httpConnectorChunckReady(body);
            f.httpConnectorFinishedSuccessfully();
        });
    }
    void replyAudio(const QByteArray& body) {
        reply([body](QRBFetcher& f) {
            f.httpConnectorStartReceivingData(1);
            // Audio arrives in pieces of the chunk size that the fetcher asks for. A body of 6000
            // bytes comes as 2048, 2048 and 1904, since mid() shortens the last piece.
            for (qsizetype i = 0; i < body.size(); i += 2048) f.httpConnectorChunckReady(body.mid(i, 2048));
            f.httpConnectorFinishedSuccessfully();
        });
    }
    void join() {
        if (worker.joinable()) worker.join();
    }
    // With no request yet, value(-1) yields an empty string where operator[] would be out of
    // range, so the query is simply empty.
    QUrlQuery lastQuery() const { return QUrlQuery(QUrl(adUrls.value(adUrls.size() - 1)).query(QUrl::FullyEncoded)); }

    QStringList adUrls;
    int lastChunkSize = 0;
    double lastTimeout = 0;
    QStringList mappingPaths;
    QRBParams mappingParams;
    QString mappingRequestId;
    QString location;
    QRBFetcher* fetcher = nullptr;
    std::thread worker;
};

// Plays the application's part and keeps each status and text in order of arrival. Calls come on
// the main thread, which is also where the tests read these lists, so there is no lock.
class RecordingDelegate : public QRBDelegate {
public:
    void finishedWithStatus(int status) override {
        // The flag is sticky: one callback off the main thread leaves it false for the rest of the
        // test, whatever follows.
        onMain = onMain && isMainThread();
        statuses.append(status);
    }
    QString getApiKey() override { return apiKey; }
    bool adReady(const QString& text) override {
        onMain = onMain && isMainThread();
        ads.append(text);
        return true;
    }
    bool getAge(int* v) override {
        // Returning false means "no answer" and leaves the output untouched. That differs from
        // returning true with 0 or a null string, which the profile test relies on.
        if (!profile) return false;
        *v = age;
        return true;
    }
    bool getHHI(int* v) override {
        if (!profile) return false;
        *v = hhi;
        return true;
    }
    bool getGender(QString* v) override {
        if (!profile) return false;
        *v = gender;
        return true;
    }
    QString apiKey = QStringLiteral("731-test");
    QList<int> statuses;
    QStringList ads;
    bool onMain = true;
    bool profile = false;
    int age = 0, hhi = 0;
    QString gender;
};

QByteArray mp3() { return test::readFile(test::sourcePath(QStringLiteral("tests/ads/player/fixtures/tone-10000.mp3"))); }

struct FetcherFixture : ::testing::Test {
    void SetUp() override {
        network = std::make_shared<FakeNetwork>();
        sink = std::make_shared<CountingAudioSink>();
        delegate = std::make_shared<RecordingDelegate>();
    }
    void TearDown() override {
        // The worker holds a raw pointer to the fetcher, so it has to finish before the fetcher is
        // destroyed.
        network->join();
        fetcher.reset();
    }
    QRBFetcherOptions options() {
        QRBFetcherOptions o;
        o.adHost = QStringLiteral("ads.test:81");
        o.mappingHost = QStringLiteral("map.test:82");
        o.documentsDir = folders.documents();
        o.resourcesDir = folders.resources();
        // The same sink is handed out on each call, which lets a test count the samples after
        // playback. These callbacks capture the fixture, so a fetcher made with them must not
        // outlive it.
        o.sinkFactory = [this] { return sink; };
        // Read at the time of the call, so a test can move the clock after the options were built.
        // The muted flag below works the same way.
        o.now = [this] { return now; };
        o.firstDayOfWeek = Qt::Sunday;
        o.preferredLanguage = [] { return QStringLiteral("pt-BR"); };
        o.deviceModel = [] { return QStringLiteral("iPod touch"); };
        o.isDeviceMuted = [this] { return muted; };
        return o;
    }
    void make() {
        fetcher = std::make_unique<QRBFetcher>(network, options());
        // This call already collects the profile and may send the mapping request. Files, clock,
        // location and delegate values that should affect it have to be in place before make().
        fetcher->setAppDelegate(delegate);
    }
    bool waitForStatuses(int n) {
        // Statuses are counted from the last time the list was cleared, so a second wait in the
        // same test needs a higher number.
        return test::waitFor([&] { return delegate->statuses.size() >= n; });
    }
    // Everything queued for the main thread has run.
    void settle() {
        bool done = false;
        runOnMainThread([&] { done = true; });
        test::waitFor([&] { return done; });
    }

    test::TempFolders folders;
    std::shared_ptr<FakeNetwork> network;
    std::shared_ptr<CountingAudioSink> sink;
    std::shared_ptr<RecordingDelegate> delegate;
    std::unique_ptr<QRBFetcher> fetcher;
    QDateTime now{QDate(2026, 12, 15), QTime(15, 0)};  // a Tuesday
    bool muted = false;
};

}  // namespace

TEST_F(FetcherFixture, RequestWithoutAMappingAnswerAndTheCounter) {
    test::writeFile(folders.documentPath(QStringLiteral("QRB_counter.txt")), "41");
    make();
    fetcher->fetchAd(2);
    ASSERT_EQ(network->adUrls.size(), 1);
    // Without a mapping answer the parameter stays in the URL with an empty value, and the
    // category checked below falls back to 0.
    EXPECT_TRUE(network->adUrls[0].startsWith(QStringLiteral("http://ads.test:81/Quil/getAd?type=Text&parameters=&")));
    EXPECT_TRUE(network->adUrls[0].endsWith(QLatin1Char('&')));
    const QUrlQuery q = network->lastQuery();
    EXPECT_EQ(q.queryItemValue(QStringLiteral("parameters")), QString());
    EXPECT_EQ(q.queryItemValue(QStringLiteral("category")), QStringLiteral("0"));
    // The value found in the file is the one sent, and the file then holds the next one: 41 goes
    // out and 42 is stored.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("count")), QStringLiteral("41"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("adLength")), QStringLiteral("2"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("apiKey")), QStringLiteral("731-test"));
    // The collection at set-up wrote the streaming preference, but it is
    // read only when a delegate is set: sent from the next one on.
    EXPECT_FALSE(q.hasQueryItem(QStringLiteral("preferences")));
    EXPECT_EQ(network->lastChunkSize, 2048);
    EXPECT_DOUBLE_EQ(network->lastTimeout, 3.0);
    EXPECT_EQ(test::readFile(folders.documentPath(QStringLiteral("QRB_counter.txt"))), QByteArray("42"));
    EXPECT_EQ(test::readFile(folders.documentPath(QStringLiteral("QRB_pref.txt"))), QByteArray("1,"));
}

TEST_F(FetcherFixture, MappingAnswerFillsTheTemplateAndIsCached) {
    network->location = QStringLiteral("US:CA:SF:1:2");
    make();
    ASSERT_EQ(network->mappingPaths, QStringList{QStringLiteral("map.test:82/QuilMappingService.php")});
    EXPECT_EQ(network->mappingRequestId, QStringLiteral("MappingParams"));
    fetcher->mappingFinished("17\nd=%%DAY_OF_WEEK%%;t=%%TIME_PERIOD%%;l=%%LOCATION%%\n", QStringLiteral("Other"));
    EXPECT_EQ(fetcher->mappedCategory(), QString());  // another request's answer is ignored
    fetcher->mappingFinished("17\nd=%%DAY_OF_WEEK%%;t=%%TIME_PERIOD%%;l=%%LOCATION%%\n", QStringLiteral("MappingParams"));
    // The answer is cached with its placeholders still in it. They are filled at each fetch, so a
    // cached template still gives the current day and hour.
    EXPECT_EQ(test::readFile(folders.documentPath(QStringLiteral("QRB_cache.txt"))),
              QByteArray("17\nd=%%DAY_OF_WEEK%%;t=%%TIME_PERIOD%%;l=%%LOCATION%%\n"));
    fetcher->fetchAd(1);
    const QUrlQuery q = network->lastQuery();
    // The fixed clock gives the numbers: Tuesday is weekday 3 from Sunday, so 1 << 2 = 4, and
    // 15:00 gives 1 << 15 = 32768. The location is the one the network reports.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("parameters"), QUrl::FullyDecoded), QStringLiteral("d=4;t=32768;l=US:CA:SF:1:2"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("category")), QStringLiteral("17"));
    // A failed mapping request keeps the answer.
    fetcher->mappingFailed(-1001, QStringLiteral("MappingParams"));
    EXPECT_EQ(fetcher->mappedCategory(), QStringLiteral("17"));
}

TEST_F(FetcherFixture, CacheOfFourteenMinutesIsUsedFifteenIsNot) {
    const QString cache = folders.documentPath(QStringLiteral("QRB_cache.txt"));
    test::writeFile(cache, "9\nk=1\n");
    // The file carries a real modification time, so the injected clock is set relative to it. At
    // 840 seconds the cache is used and no request goes out; at 900 seconds it is ignored and the
    // service is asked.
    const QDateTime written = QFileInfo(cache).lastModified();
    now = written.addSecs(14 * 60);
    make();
    EXPECT_TRUE(network->mappingPaths.isEmpty());
    EXPECT_EQ(fetcher->mappedCategory(), QStringLiteral("9"));
    EXPECT_EQ(fetcher->mappedParams(), QStringLiteral("k=1"));

    // The cache is looked at during set-up, so testing another age takes a new fetcher. The
    // network is kept, and its list of requests was still empty.
    fetcher.reset();
    now = written.addSecs(15 * 60);
    make();
    EXPECT_EQ(network->mappingPaths.size(), 1);
    EXPECT_EQ(fetcher->mappedCategory(), QString());
}

TEST_F(FetcherFixture, ProfileSentToTheMappingService) {
    delegate->profile = true;
    // An age of 0 is left out of the request, while an income of 0 is a real value and is sent.
    delegate->age = 0;  // born this year
    delegate->hhi = 0;
    delegate->gender = QStringLiteral("Female");
    make();
    QMap<QString, QString> sent;
    for (const auto& p : network->mappingParams) sent.insert(p.first, p.second);
    EXPECT_FALSE(sent.contains(QStringLiteral("agegroup")));
    EXPECT_EQ(sent.value(QStringLiteral("householdincome")), QStringLiteral("0"));
    EXPECT_EQ(sent.value(QStringLiteral("gender")), QStringLiteral("Female"));
    EXPECT_EQ(sent.value(QStringLiteral("version")), QStringLiteral("2.0"));
    EXPECT_EQ(sent.value(QStringLiteral("apikey")), QStringLiteral("731-test"));
    EXPECT_EQ(sent.value(QStringLiteral("xy")), QStringLiteral("0"));
    // The hour and weekday go out as 0 although the clock stands at 15:00 on a Tuesday. The real
    // values enter later, when the returned template is filled.
    EXPECT_EQ(sent.value(QStringLiteral("timeperiod")), QStringLiteral("0"));
    EXPECT_EQ(sent.value(QStringLiteral("dayofweek")), QStringLiteral("0"));
    EXPECT_EQ(sent.value(QStringLiteral("language")), QStringLiteral("Portuguese"));
    // The model "iPod touch" is reported as the shorter "iPod".
    EXPECT_EQ(sent.value(QStringLiteral("devicetype")), QStringLiteral("iPod"));
    EXPECT_FALSE(sent.contains(QStringLiteral("ethnicity")));  // not implemented by this delegate

    // A getter that now answers nothing clears its value; age 30 is sent.
    delegate->gender = QString();
    delegate->age = 30;
    fetcher->collectInfo();
    sent.clear();
    for (const auto& p : network->mappingParams) sent.insert(p.first, p.second);
    EXPECT_FALSE(sent.contains(QStringLiteral("gender")));
    EXPECT_EQ(sent.value(QStringLiteral("agegroup")), QStringLiteral("30"));
}

TEST_F(FetcherFixture, ImmediateAnswersWithoutARequest) {
    make();
    delegate->apiKey.clear();
    fetcher->fetchAd(1);
    muted = true;
    delegate->apiKey = QStringLiteral("k");
    fetcher->fetchAd(1);
    // Both answers are checked without waiting because they come from inside fetchAd(): 22 for the
    // empty key, then 11 for the muted device. Neither leaves the fetcher busy, or the second call
    // would have given 31.
    EXPECT_EQ(delegate->statuses, (QList<int>{22, 11}));
    EXPECT_TRUE(network->adUrls.isEmpty());
    EXPECT_FALSE(fetcher->isBusy());
}

TEST_F(FetcherFixture, TextAdvertisementWithMusicThenDone) {
    make();
    fetcher->fetchAd(1);
    network->replyText("\\BG=2 Buy now");
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(delegate->statuses, QList<int>{0});
    ASSERT_EQ(delegate->ads.size(), 1);
    // The marker is expanded before the delegate sees the text, with the sound file taken from the
    // resources folder in the options.
    EXPECT_TRUE(delegate->ads[0].startsWith(QStringLiteral("\\audio(mix=") + folders.resources() +
                                            QStringLiteral("/Music/BG_Music_2.wav,loop;")));
    EXPECT_TRUE(delegate->onMain);
    EXPECT_FALSE(fetcher->isBusy());
}

TEST_F(FetcherFixture, SecondRequestWhileBusyAnswers31AtOnce) {
    make();
    fetcher->fetchAd(1);
    fetcher->fetchAd(0);
    // The refusal concerns the second call alone. The first request stays open, no second URL is
    // sent, and its own status 0 arrives after the 31.
    EXPECT_EQ(delegate->statuses, QList<int>{31});
    EXPECT_EQ(network->adUrls.size(), 1);
    EXPECT_TRUE(fetcher->isBusy());
    network->replyText("Hello");
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(delegate->statuses, (QList<int>{31, 0}));
    EXPECT_EQ(delegate->ads, QStringList{QStringLiteral("Hello")});
}

TEST_F(FetcherFixture, FailuresGiveTheirStatus) {
    const struct {
        int code;
        int status;
    } cases[] = {{403, 22}, {-1001, 21}, {-1003, 20}, {-1005, 10}, {-1009, 10}, {500, 10}, {404, 20}};
    make();
    for (const auto& c : cases) {
        delegate->statuses.clear();
        // The same fetcher is used for the whole table, so each case also shows that the failure
        // before it left the fetcher ready for another request.
        fetcher->fetchAd(1);
        const int code = c.code;
        network->reply([code](QRBFetcher& f) { f.httpConnectorFailed(code); });
        ASSERT_TRUE(waitForStatuses(1)) << c.code;
        EXPECT_EQ(delegate->statuses, QList<int>{c.status}) << c.code;
        EXPECT_FALSE(fetcher->isBusy());
    }
}

TEST_F(FetcherFixture, AudioAdvertisementPlaysToTheSink) {
    make();
    fetcher->fetchAd(1);
    network->replyAudio(mp3());
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(delegate->statuses, QList<int>{0});
    EXPECT_EQ(delegate->ads, QStringList{QString()});  // null: an audio advertisement played
    // Qt compares a null and an empty QString as equal, so the comparison above would also accept
    // an empty text. Only isNull() tells them apart.
    EXPECT_TRUE(delegate->ads[0].isNull());
    EXPECT_GT(sink->samples(), 22050 * 2);
    EXPECT_TRUE(delegate->onMain);
    EXPECT_FALSE(fetcher->isSpeaking());
}

TEST_F(FetcherFixture, AudioThatFailsBeforePlayingReportsTheFailureOnce) {
    make();
    fetcher->fetchAd(1);
    network->reply([](QRBFetcher& f) {
        f.httpConnectorStartReceivingData(1);
        // The download breaks off after 4000 bytes, before playback has begun. Both the failed
        // connection and the starved player could end the request, and the delegate must hear of
        // it once.
        f.httpConnectorChunckReady(mp3().left(4000));
        f.httpConnectorFailed(-1005);
    });
    ASSERT_TRUE(waitForStatuses(1));
    network->join();
    fetcher->player()->start();  // joins the player's threads: a late report would be in
    settle();
    EXPECT_EQ(delegate->statuses, QList<int>{10});
    EXPECT_TRUE(delegate->ads.isEmpty());
}

TEST_F(FetcherFixture, AudioBodyWithoutAudioGives20) {
    make();
    fetcher->fetchAd(1);
    // The reply is announced as audio and downloads successfully, but the player finds nothing to
    // play in it. That ends as 20, not as a finished advertisement.
    network->replyAudio(QByteArray(6000, 'x'));
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(delegate->statuses, QList<int>{20});
    // The next advertisement goes through normally.
    fetcher->fetchAd(1);
    network->replyAudio(mp3());
    // The list was not cleared, so the second result is the second entry; waiting for one would
    // return at once.
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(delegate->statuses, (QList<int>{20, 0}));
}

TEST_F(FetcherFixture, PreferencesFromTheFileAndNoPlayer) {
    test::writeFile(folders.documentPath(QStringLiteral("QRB_pref.txt")), "1,");
    network = std::make_shared<FakeNetwork>();
    QRBFetcherOptions o = options();
    o.sinkFactory = nullptr;  // no player can be made
    // Built by hand because make() would use the fixture's own sink factory.
    fetcher = std::make_unique<QRBFetcher>(network, o);
    EXPECT_EQ(fetcher->player(), nullptr);
    fetcher->setAppDelegate(delegate);
    fetcher->fetchAd(1);
    // The stored file says "1,", but without a player the fetcher sends "0,": what it can do now
    // overrides what was saved.
    EXPECT_EQ(network->lastQuery().queryItemValue(QStringLiteral("preferences"), QUrl::FullyDecoded), QStringLiteral("0,"));
    // An audio reply anyway ends the request instead of leaving it busy.
    network->replyAudio(mp3());
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(delegate->statuses, QList<int>{20});
}

TEST_F(FetcherFixture, ADelegateThatWentAwayIsNotCalled) {
    make();
    fetcher->fetchAd(1);
    // The fixture gives up its reference while the reply is still due. The text then has nobody to
    // go to, yet the request must end and isBusy() must turn false.
    delegate.reset();
    network->replyText("Hi");
    // The join makes sure the worker has made all its callbacks, so whatever they queued is there
    // before settle() runs.
    network->join();
    settle();
    EXPECT_TRUE(test::waitFor([&] { return !fetcher->isBusy(); }));
}

// The fetcher through the library's own network (the streaming connector and
// the request layer) against the advertising stand-in: the failure codes the
// connector really produces end in the statuses the delegate is promised.
TEST(FetcherOnTheStandIn, RefusedTimedOutEmptyAndUnresolvedGiveTheirStatus) {
    test::TempFolders folders;
    sample::AdsServer server;
    // Port 0 lets the system choose a free port, and host() then gives the address to use.
    ASSERT_TRUE(server.listen(0));
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->apiKey = QString::fromLatin1(sample::AdsServer::kDemoApiKey);
    auto fetcherFor = [&](const QString& adHost) {
        QRBFetcherOptions o;
        o.adHost = adHost;
        // The mapping host stays the local server even when the advertisement host is one that
        // cannot work, so the failure under test comes from the advertisement request.
        o.mappingHost = server.host();
        o.documentsDir = folders.documents();
        o.resourcesDir = folders.resources();
        auto network = std::make_shared<LibraryNetwork>(
            std::make_unique<ads::NetworkManager>(std::make_unique<ads::ManualNetworkMonitor>()));
        auto f = std::make_unique<QRBFetcher>(network, o);
        f->setAppDelegate(delegate);
        return f;
    };
    auto fetchOnce = [&](QRBFetcher& f) {
        delegate->statuses.clear();
        f.fetchAd(1);
        EXPECT_TRUE(test::waitFor([&] { return !delegate->statuses.isEmpty(); }));
        // The status may arrive before the fetcher is idle. Without this second wait the next
        // fetch could be answered with 31.
        EXPECT_TRUE(test::waitFor([&] { return !f.isBusy(); }));
        // If no status came in time this returns -1, which matches no expected status, instead of
        // reading past the end of an empty list.
        return delegate->statuses.value(0, -1);
    };

    auto fetcher = fetcherFor(server.host());
    // A text advertisement goes through (the counter picks the first one).
    EXPECT_EQ(fetchOnce(*fetcher), 0);
    ASSERT_EQ(delegate->ads.size(), 1);
    EXPECT_FALSE(delegate->ads[0].isEmpty());

    // The service refuses a key it does not know: 403.
    delegate->apiKey = QStringLiteral("not-a-key-the-service-knows");
    EXPECT_EQ(fetchOnce(*fetcher), 22);
    delegate->apiKey = QString::fromLatin1(sample::AdsServer::kDemoApiKey);

    // A 200 with nothing in it: no usable reply (500).
    sample::AdsSwitches sw;
    // The path filter limits the switch to advertisement requests.
    sw.pathFilter = QStringLiteral("/Quil/getAd");
    sw.emptyBody = true;
    server.setSwitches(sw);
    EXPECT_EQ(fetchOnce(*fetcher), 10);

    // A service that never answers: the 3 s time-out (-1001).
    sw = sample::AdsSwitches();
    sw.pathFilter = QStringLiteral("/Quil/getAd");
    sw.silent = true;
    server.setSwitches(sw);
    EXPECT_EQ(fetchOnce(*fetcher), 21);

    // A host name that cannot resolve (-1003); known to be bad without
    // asking any name server.
    fetcher = fetcherFor(QStringLiteral("no..such-host:8090"));
    // The empty label between the two dots makes the name invalid by itself, so the result does
    // not depend on the machine's network.
    EXPECT_EQ(fetchOnce(*fetcher), 20);
    EXPECT_TRUE(delegate->onMain);
}

// The facade: the shipped value lists, and every occasion that collects the
// profile again (the IP-location announcement, a profile change) sends the
// mapping request anew, with the location of that moment.
TEST_F(FetcherFixture, TheFacadeCollectsAgainOnEveryAnnouncementAndProfileChange) {
    struct Reset {
        // The service is shared by the whole process and its options capture this fixture. A
        // destructor resets it even when an ASSERT leaves the test early, and does so before the
        // fixture is torn down.
        ~Reset() { QRBService::reset(); }
    } reset;
    QRBFetcherOptions o = options();
    // The value lists are read from the project's real resources, not from the temporary folder
    // used elsewhere.
    o.resourcesDir = test::sourcePath(QStringLiteral("resources"));
    QRBService::configure(network, o);
    for (const QStringList& list :
         {QRBService::getEducationLevelValues(), QRBService::getMaritalStatusValues(), QRBService::getJobGroupValues(),
          QRBService::getEthnicityValues(), QRBService::getInterestsValues(), QRBService::getGenderValues(),
          QRBService::getCountryValues()})
        EXPECT_FALSE(list.isEmpty());

    QRBService::initializeWithDelegate(delegate);
    ASSERT_EQ(network->mappingPaths.size(), 1);
    EXPECT_EQ(QRBService::fetcher().location(), QString());

    network->location = QStringLiteral("48.85:2.35:Paris:IDF:FR");
    NotificationCenter::defaultCenter().post(QStringLiteral("collectUserInfoNotification"));
    // The count is checked without a wait because post() runs its observers before it returns.
    EXPECT_EQ(network->mappingPaths.size(), 2);
    EXPECT_EQ(QRBService::fetcher().location(), QStringLiteral("48.85:2.35:Paris:IDF:FR"));

    delegate->profile = true;
    delegate->gender = QStringLiteral("Female");
    QRBService::infoChanged();
    ASSERT_EQ(network->mappingPaths.size(), 3);
    bool sentGender = false;
    // The request carries many pairs, so the flag gathers whether one of them is the gender.
    for (const auto& p : network->mappingParams) sentGender |= p == qMakePair(QStringLiteral("gender"), QStringLiteral("Female"));
    EXPECT_TRUE(sentGender);
}

// The mapping request as the library's own network sends it: a plain GET
// with the profile in its query, 60 s, its answer read and cached, a failure
// keeping the last answer.
TEST(LibraryNetworkMapping, APlainGetOfSixtySecondsWhoseAnswerIsKept) {
    fakes::FakeHttpClient client;
    // The client is shared process-wide and lives on this test's stack. The inner block lets the
    // fetcher and network go while it is still installed, and it is taken out after that.
    HttpClient::setShared(&client);
    test::TempFolders folders;
    auto delegate = std::make_shared<RecordingDelegate>();
    {
        auto network = std::make_shared<LibraryNetwork>(
            std::make_unique<ads::NetworkManager>(std::make_unique<ads::ManualNetworkMonitor>()));
        QRBFetcherOptions o;
        o.mappingHost = QStringLiteral("map.test:82");
        o.documentsDir = folders.documents();
        o.resourcesDir = folders.resources();
        QRBFetcher fetcher(network, o);
        fetcher.setAppDelegate(delegate);
        ASSERT_EQ(client.fetches.size(), 1u);
        const HttpRequest request = client.last().request();
        EXPECT_EQ(request.method, QStringLiteral("GET"));
        const QString url = QString::fromUtf8(request.url);
        EXPECT_TRUE(url.startsWith(QStringLiteral("http://map.test:82/QuilMappingService.php?"))) << url.toStdString();
        // Checking one string with both neighbours fixes the order of the pairs as well as their
        // values.
        EXPECT_TRUE(url.contains(QStringLiteral("&version=2.0&apikey=731-test&"))) << url.toStdString();
        EXPECT_EQ(request.timeoutMs, 60000);
        EXPECT_FALSE(request.hasBody);
        // The query contains the profile and the API key, so the request is marked to keep it out
        // of the log.
        EXPECT_FALSE(request.mayLogQuery);

        client.last().succeed("17\nsport=1;when=%%TIME_PERIOD%%\n");
        EXPECT_EQ(fetcher.mappedCategory(), QStringLiteral("17"));
        // The template is returned unfilled; placeholders are replaced when an advertisement is
        // fetched.
        EXPECT_EQ(fetcher.mappedParams(), QStringLiteral("sport=1;when=%%TIME_PERIOD%%"));
        EXPECT_EQ(test::readFile(folders.documentPath(QStringLiteral("QRB_cache.txt"))),
                  QByteArray("17\nsport=1;when=%%TIME_PERIOD%%\n"));

        // This asks the service again although the cache file was written a moment ago: an
        // explicit collection does not settle for the cached answer.
        fetcher.collectInfo();
        ASSERT_EQ(client.fetches.size(), 2u);
        client.last().fail(500);
        EXPECT_EQ(fetcher.mappedCategory(), QStringLiteral("17"));
    }
    HttpClient::setShared(nullptr);
}

// An advertisement that ended before its download did (a stopped player):
// the next request ends that download instead of waiting for it.
TEST(LibraryNetworkAds, ANewAdvertisementEndsTheOldDownloadInsteadOfWaitingForIt) {
    test::TempFolders folders;
    sample::AdsServer server;
    ASSERT_TRUE(server.listen(0));
    sample::AdsSwitches sw;
    sw.pathFilter = QStringLiteral("/Quil/getAd");
    sw.hold = true;  // the first download never ends by itself
    // The hold applies to one request, so the second is served normally.
    sw.remaining = 1;
    server.setSwitches(sw);
    auto network = std::make_shared<LibraryNetwork>(
        std::make_unique<ads::NetworkManager>(std::make_unique<ads::ManualNetworkMonitor>()));
    QRBFetcherOptions o;
    o.documentsDir = folders.documents();
    o.resourcesDir = folders.resources();
    QRBFetcher fetcher(network, o);
    const QString url = QStringLiteral("http://") + server.host() + QStringLiteral("/Quil/getAd?type=Text&apiKey=") +
                        QString::fromLatin1(sample::AdsServer::kDemoApiKey) + QStringLiteral("&count=0&");
    // Called on the network directly, without fetchAd(), whose busy check would refuse a second
    // request while the first is open.
    network->sendAdRequest(url, 2048, 0, &fetcher);  // no time-out at all
    // Waiting until the server holds the first download makes sure it is really under way when the
    // second request is sent.
    ASSERT_TRUE(test::waitFor([&] { return server.heldCount() == 1; }));
    network->sendAdRequest(url, 2048, 3.0, &fetcher);
    // If the second request waited for the held download, which has no time-out, the count would
    // stay at 1.
    EXPECT_TRUE(test::waitFor([&] { return server.requestCount(QStringLiteral("/Quil/getAd")) == 2; }));
}

// The application's mute test reads the audio session: no volume or no
// route is muted (11, nothing asked); a value it cannot read is not.
TEST(QRBServiceMute, TheSessionsVolumeAndRouteDecide) {
    const struct {
        const char* name;
        double volume;
        bool volumeReadable;
        const char* route;
        bool routeReadable;
        bool muted;
    } cases[] = {
        {"full volume on the speaker", 1.0, true, "Speaker", true, false},
        {"volume 0", 0.0, true, "Speaker", true, true},
        {"a little volume", 0.05, true, "Headphone", true, false},
        {"no route", 0.8, true, "", true, true},
        {"volume unreadable", 0.0, false, "Speaker", true, false},
        {"route unreadable", 0.8, true, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The audio manager is shared by the process, so each case starts from a clean state
        // before its own session is installed.
        AudioManager::resetForTests();
        auto session = std::make_shared<FakeAudioSession>();
        session->volume = c.volume;
        if (!c.volumeReadable) session->failures["getOutputVolume"] = audiosession::ErrUnsupportedProperty;
        session->route = QString::fromLatin1(c.route);
        session->routeReadable = c.routeReadable;
        AudioManager::setBackend(session);
        EXPECT_EQ(QRBService::isDeviceMuted(), c.muted);
        // The default options must reach the same verdict, since that callback is what a fetcher
        // consults before sending a request.
        EXPECT_EQ(QRBService::defaultOptions().isDeviceMuted(), c.muted);
    }
    // Leaves no fake session behind for tests that run later in the same process.
    AudioManager::resetForTests();
}
