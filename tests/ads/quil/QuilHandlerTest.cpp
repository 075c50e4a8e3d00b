/*
 * Checks how a request for an advertisement becomes a length and a gate change, how the user's
 * profile is looked up, and how a ready advertisement is covered by an overlay until it ends or is
 * dropped. The fixture fills a QuilEnvironment with lambdas that record calls or return its own
 * fields, so a test changes a condition by assigning a field. Timers are replaced as well: work
 * waits in a list until runScheduled() runs it. The playing flag, the last advertisement and the
 * environment are reached through static members of QuilHandler and shared by its handlers, so
 * TearDown finalizes the class after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "ads/quil/AdOverlay.h"
#include "ads/quil/AdvertisingLibrary.h"
#include "ads/quil/QuilHandler.h"
#include "ads/service/QRBService.h"
#include "data/models/ModelHooks.h"
#include "data/net/NetHooks.h"
#include "platform/audio/FakeAudioSession.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// A window whose class name says it is an alert, as the platform's are.
class FakeAlertWindow : public QWidget {
    Q_OBJECT
public:
    FakeAlertWindow() { resize(200, 100); }
};

class RecordingListener;

struct QuilFixture : ::testing::Test {
    void SetUp() override {
        // The library's value lists from a resources folder of the test's own.
        test::writeFile(folders.resourcePath(QStringLiteral("Categories.plist")), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Categories</key><dict>
<key>Gender</key><array><string>Male</string><string>Female</string></array>
<key>Jobs</key><array><string>Student</string></array>
</dict></dict></plist>)");
        QRBFetcherOptions o;
        o.documentsDir = folders.documents();
        // The order of the lists written above gives the indices used in the tests: Gender 0 is
        // Male and 1 is Female, Jobs 0 is Student.
        o.resourcesDir = folders.resources();
        QRBService::configure(nullptr, o);

        QuilEnvironment e;
        e.isUserWithAdEnabled = [this] { return adsEnabled; };
        e.canSpeak = [this] { return canSpeak; };
        e.setAdRequested = [this](bool r) { gate.append(r); };
        e.speak = [this](const QString& text, SentencePromptListener* l) {
            spoken.append(text);
            // The listener is kept so that a test can play the speaking side, calling it to
            // reject, interrupt or finish the sentence.
            lastListener = l;
        };
        e.requestAd = [this](int length) { lengths.append(length); };
        e.user = [this] { return user; };
        e.today = [this] { return today; };
        e.apiKey = [this] { return apiKey; };
        // Nothing runs by itself, so a test decides whether a retry or a drop comes first.
        e.schedule = [this](int ms, std::function<void()> work) { scheduled.append({ms, std::move(work)}); };
        e.overlayWindow = [this] { return window; };
        QuilHandler::setEnvironment(e);
        // Setting this after setEnvironment() is enough, since the hooks read the fields when they
        // are called.
        user = std::make_shared<User>();
    }
    void TearDown() override {
        // The hooks capture this fixture, so the class is finalized while the fields still exist,
        // and before the window that carries the overlay is deleted.
        QuilHandler::finalizeClass();
        QRBService::reset();
        delete window;
    }
    // Runs the scheduled work due after `ms` (the 9 s drop, the 1 s retries).
    void runScheduled(int ms) {
        // Works on a copy with the list already emptied: work that schedules more appends to the
        // new list, not to the one being walked, and waits for a later call.
        auto due = scheduled;
        scheduled.clear();
        // Matches the exact delay, not elapsed time. With 9000 and 1000 pending,
        // runScheduled(9000) leaves the 1000 entry in the list.
        for (auto& [delay, work] : due)
            if (delay == ms) work();
            else scheduled.append({delay, work});
    }
    int overlaysIn(QWidget* w) {
        int n = 0;
        // Looks at direct children with the overlay's tag. isVisible() is false for a child of a
        // hidden window, so a test must show its window before it counts.
        for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->property("tavrelTag").toInt() == 555 && c->isVisible()) ++n;
        return n;
    }

    test::TempFolders folders;
    bool adsEnabled = true, canSpeak = true;
    QString apiKey = QStringLiteral("731-key");
    QList<bool> gate;
    QList<int> lengths;
    QStringList spoken;
    SentencePromptListener* lastListener = nullptr;
    // Null stands for nobody signed in.
    UserPtr user;
    // A fixed day keeps the ages independent of the clock.
    QDate today{2020, 3, 11};
    QList<QPair<int, std::function<void()>>> scheduled;
    // Owned by the fixture and deleted in TearDown. It stays null in tests that need no overlay.
    QWidget* window = nullptr;
};

}  // namespace

TEST_F(QuilFixture, LengthFromTheFetchingDelayAndTheConditions) {
    QuilHandler::getAd(QStringLiteral("long"));
    QuilHandler::getAd(QStringLiteral("short"));
    QuilHandler::getAd(QString());
    QuilHandler::getAd(QStringLiteral("medium"));
    // "long" asks for 2 and "short" for 0, while a null string and "medium" both give 1.
    EXPECT_EQ(lengths, (QList<int>{2, 0, 1, 1}));
    EXPECT_EQ(gate, (QList<bool>{true, true, true, true}));

    lengths.clear();
    adsEnabled = false;
    QuilHandler::getAd(QStringLiteral("long"));
    adsEnabled = true;
    canSpeak = false;
    QuilHandler::getAd(QStringLiteral("long"));
    canSpeak = true;
    apiKey.clear();  // no key configured: nothing is asked for
    QuilHandler::getAd(QStringLiteral("long"));
    // Each of the three conditions is enough on its own to keep a request from going out.
    EXPECT_TRUE(lengths.isEmpty());
    // Every call schedules its 9 s drop all the same.
    ASSERT_EQ(scheduled.size(), 7);
    for (const auto& s : scheduled) EXPECT_EQ(s.first, 9000);
    // Forgets the raised gates, so that what follows shows the drops' changes alone. Seven drops
    // run, four from granted and three from refused requests, and the gate comes down once.
    gate.clear();
    runScheduled(9000);
    // Only the latest request's drop lets go (the earlier ones' would take a
    // later advertisement away): the gate comes down once.
    EXPECT_EQ(gate, QList<bool>{false});
}

TEST_F(QuilFixture, ProfileLookups) {
    auto h = QuilHandler::create();
    const struct {
        const char* gender;
        const char* expected;  // null: nil
    } genders[] = {{"1", "Female"}, {"0", "Male"}, {"5", nullptr}, {"-1", nullptr}, {"", nullptr}, {"x", nullptr}};
    for (const auto& g : genders) {
        user->setGender(QString::fromLatin1(g.gender));
        // A preset value shows that the getter writes null for an index outside the list or for
        // text that is no number, instead of leaving the caller's string alone. It returns true
        // even then.
        QString out = QStringLiteral("unset");
        EXPECT_TRUE(h->getGender(&out));
        if (g.expected)
            EXPECT_EQ(out, QLatin1String(g.expected)) << g.gender;
        else
            EXPECT_TRUE(out.isNull()) << g.gender;
    }
    int hhi = 0;
    user->setHhi(QStringLiteral("25000"));
    h->getHHI(&hhi);
    EXPECT_EQ(hhi, 25000);
    user->setHhi(QString());
    h->getHHI(&hhi);
    // The variable still held 25000, so -1 was written as the sign of a missing value.
    EXPECT_EQ(hhi, -1);
    QString job;
    // The job is stored as an index too: "0" picks the first entry of Jobs.
    user->setJob(QStringLiteral("0"));
    h->getJob(&job);
    EXPECT_EQ(job, QStringLiteral("Student"));
    QString city;
    user->setCity(QStringLiteral("Lisbon"));
    h->getHomeCity(&city);
    EXPECT_EQ(city, QStringLiteral("Lisbon"));

    user.reset();  // nobody signed in
    // Reuses job, which still holds "Student", to show that a missing user also overwrites the
    // output with null.
    h->getGender(&job);
    EXPECT_TRUE(job.isNull());
    h->getHHI(&hhi);
    EXPECT_EQ(hhi, -1);
    EXPECT_EQ(h->getApiKey(), QStringLiteral("731-key"));
    // The deployment's key by default.
    EXPECT_EQ(QuilEnvironment::defaults().apiKey(), QStringLiteral("739-Ly4pSd9RnUu0VuVq1RlNf0BtEw0GbPi0HaQw2KuVqL"));
}

TEST_F(QuilFixture, AgeAroundTheBirthday) {
    auto h = QuilHandler::create();
    // Age counts completed years. On 10 Mar 2020 the difference of 20 is lowered by one because
    // the birthday is still to come, giving 19; on the 11th it is 20.
    user->setDateOfBirth(QStringLiteral("11 Mar 2000"));
    const struct {
        QDate today;
        int age;
    } cases[] = {{{2020, 3, 10}, 19}, {{2020, 3, 11}, 20}, {{2020, 3, 12}, 20}};
    for (const auto& c : cases) {
        today = c.today;
        int age = 0;
        EXPECT_TRUE(h->getAge(&age));
        EXPECT_EQ(age, c.age) << c.today.toString().toStdString();
    }
    int age = 0;
    // Text that is no date and a missing date both give -1.
    user->setDateOfBirth(QStringLiteral("someday"));
    h->getAge(&age);
    EXPECT_EQ(age, -1);
    user->setDateOfBirth(QString());
    h->getAge(&age);
    EXPECT_EQ(age, -1);
}

TEST_F(QuilFixture, TextAdvertisementIsSpokenUnderTheOverlayAndRetried) {
    window = new QWidget;
    window->resize(320, 480);
    window->show();
    auto h = QuilHandler::create();
    QuilHandler::getAd(QStringLiteral("long"));
    // A text that is not empty is handed to the speak hook within this call, so the checks below
    // need no waiting.
    EXPECT_TRUE(h->adReady(QStringLiteral("Buy now")));
    EXPECT_TRUE(QuilHandler::isAdPlaying());
    EXPECT_EQ(overlaysIn(window), 1);
    auto* overlay = window->findChild<AdOverlay*>();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->geometry(), window->rect());
    EXPECT_EQ(spoken, QStringList{QStringLiteral("Buy now")});

    // The final status comes while the sentence is read: the overlay stays.
    h->finishedWithStatus(0);
    // Status 0 lowers the gate but leaves the overlay: for a spoken text, the listener's report of
    // the end removes it.
    EXPECT_EQ(gate.last(), false);
    EXPECT_EQ(overlaysIn(window), 1);

    // Rejected: tried again a second later.
    ASSERT_TRUE(lastListener);
    lastListener->sentenceRejected();
    // Runs the retry and leaves the request's own 9 s drop pending.
    runScheduled(1000);
    EXPECT_EQ(spoken.size(), 2);
    lastListener->sentenceFinishedReading();
    EXPECT_FALSE(QuilHandler::isAdPlaying());
    EXPECT_TRUE(QuilHandler::theLastAd().isNull());
    EXPECT_EQ(overlaysIn(window), 0);

    // A listener whose handler has gone is harmless.
    SentencePromptListener* stale = lastListener;
    h.reset();
    stale->sentenceRejected();
    stale->sentenceFinishedReading();
}

TEST_F(QuilFixture, NineSecondDropClearsTheSharedState) {
    window = new QWidget;
    window->resize(320, 480);
    window->show();
    auto h = QuilHandler::create();
    QuilHandler::getAd(QStringLiteral("long"));
    h->adReady(QStringLiteral("A long one"));
    lastListener->sentenceInterupted();  // a retry is pending
    // The drop clears the shared text but leaves the retry in the list. The retry must therefore
    // look at that text again when it runs, or it would speak an advertisement already dropped.
    runScheduled(9000);                  // the drop, made by another handler
    EXPECT_FALSE(QuilHandler::isAdPlaying());
    EXPECT_TRUE(QuilHandler::theLastAd().isNull());
    EXPECT_EQ(overlaysIn(window), 0);
    runScheduled(1000);  // the retry finds nothing to say
    EXPECT_EQ(spoken.size(), 1);

    // The next advertisement fails before anything is ready: its status
    // finds no advertisement in hand and nothing stays covered.
    QuilHandler::getAd(QStringLiteral("long"));
    // Reports a status without any adReady() for this request, so there is no overlay to take
    // down.
    h->finishedWithStatus(20);
    EXPECT_EQ(overlaysIn(window), 0);
    EXPECT_FALSE(QuilHandler::isAdPlaying());
}

TEST_F(QuilFixture, AudioAdvertisementLosesItsOverlayAtItsEndOrAtNineSeconds) {
    window = new QWidget;
    window->resize(320, 480);
    window->show();
    auto h = QuilHandler::create();
    QuilHandler::getAd(QString());
    h->adReady(QString());
    // A null text marks an audio advertisement. Nothing is spoken, and a fixed marker serves as
    // the last advertisement, so that the shared state is not null while it plays.
    EXPECT_EQ(QuilHandler::theLastAd(), QStringLiteral("ad is playing"));
    EXPECT_TRUE(spoken.isEmpty());
    EXPECT_EQ(overlaysIn(window), 1);
    // A refused second request does not end the one playing.
    h->finishedWithStatus(31);
    EXPECT_EQ(overlaysIn(window), 1);
    EXPECT_TRUE(QuilHandler::isAdPlaying());
    // Still playing at 9 s: the overlay goes anyway.
    runScheduled(9000);
    EXPECT_EQ(overlaysIn(window), 0);

    QuilHandler::getAd(QString());
    h->adReady(QString());
    EXPECT_EQ(overlaysIn(window), 1);
    // For audio, status 0 does take the overlay down, unlike for a spoken text, as no listener
    // will report the end.
    h->finishedWithStatus(0);  // played to its end
    EXPECT_EQ(overlaysIn(window), 0);
    EXPECT_FALSE(QuilHandler::isAdPlaying());
}

TEST_F(QuilFixture, OverlayGoesToTheFirstWindowWhileAnAlertIsActive) {
    QuilEnvironment e = QuilHandler::environment();
    // Puts back the default choice of window. The fixture's hook would return window whatever is
    // active and prove nothing.
    e.overlayWindow = QuilEnvironment::defaults().overlayWindow;
    QuilHandler::setEnvironment(e);
    window = new QWidget;
    window->resize(320, 480);
    window->show();
    // Q_OBJECT gives this class its own name in the meta-object; without it className() would
    // answer QWidget and the window would not pass for an alert.
    FakeAlertWindow alert;
    alert.show();
    QApplication::setActiveWindow(&alert);
    // Activation may take effect later, and the choice of window must be made while the alert is
    // the active one.
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == &alert; }));

    auto h = QuilHandler::create();
    QuilHandler::getAd(QStringLiteral("long"));
    h->adReady(QStringLiteral("Hello"));
    EXPECT_EQ(overlaysIn(window), 1);
    EXPECT_EQ(overlaysIn(&alert), 0);
    runScheduled(9000);
    EXPECT_EQ(overlaysIn(window), 0);
}

TEST_F(QuilFixture, LibraryInstallsItsHooksAndMakesAFreshAdapterPerSignIn) {
    // The audio manager's state is shared by the whole process, so it is reset here and again at
    // the end; otherwise the fake session would stay in place for later tests.
    AudioManager::resetForTests();
    AudioManager::setBackend(std::make_shared<FakeAudioSession>());
    {
        // The constructor registers the library in both hooks and the end of this scope takes it
        // out again, which the null checks below rely on.
        AdvertisingLibrary library;
        EXPECT_EQ(ModelHooks::advertising(), &library);
        EXPECT_EQ(NetHooks::adPlayback(), &library);
        library.userSignedIn();
        auto first = library.handler();
        library.userSignedIn();
        EXPECT_NE(library.handler(), first);
        // The fetcher follows the newest adapter, so its reports do not go to that of the earlier
        // sign-in.
        EXPECT_EQ(QRBService::fetcher().appDelegate(), library.handler());
        // A call through the hook takes the same path as QuilHandler::getAd(): "short" arrives as
        // length 0.
        ModelHooks::advertising()->getAd(QStringLiteral("short"));
        EXPECT_EQ(lengths, QList<int>{0});
        library.handler()->adReady(QStringLiteral("x"));
        EXPECT_TRUE(NetHooks::adPlayback()->isAdPlaying());
    }
    EXPECT_EQ(ModelHooks::advertising(), nullptr);
    EXPECT_EQ(NetHooks::adPlayback(), nullptr);
    // The library holds its adapter weakly: once the owner is gone, so is it.
    EXPECT_EQ(QRBService::fetcher().appDelegate(), nullptr);
    AudioManager::resetForTests();
}

#include "QuilHandlerTest.moc"
