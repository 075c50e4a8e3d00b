// The models, the request engine and the social-network client against the
// sample server on 127.0.0.1 (the application protocol and its social-network
// stand-in).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include "SampleServer.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/models/CommentsModel.h"
#include "data/models/ConfigurationModel.h"
#include "data/models/FaceBookAccount.h"
#include "data/models/TavrelModel.h"
#include "data/models/UserModel.h"
#include "data/models/testing/ModelFakes.h"
#include "data/net/NetFakes.h"
#include "data/net/QtHttpClient.h"
#include "data/net/SessionBridge.h"
#include "data/net/TavrelEngine.h"
#include "data/records/Skill.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "platform/social/LoopbackSocialClient.h"
#include "platform/social/testing/RedirectFollowingBrowser.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// Allows real network round trips 15 seconds by default; false means the condition did not come
// true in time.
bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    return ::tavrel::test::waitFor(done, ms);
}

// Counts one model's notifications by name.
class Counter {
public:
    // Create it before starting the request, or an early notification is missed.
    explicit Counter(const void* object) {
        NotificationCenter::defaultCenter().addObserver(this, QString(), object, [this](const Notification& n) {
            counts[n.name] += 1;
            // Keeps only the newest userInfo for each name, while the count goes on growing.
            last[n.name] = n.userInfo;
        });
    }
    // The callback holds this, so it must be gone from the center before the counter is.
    ~Counter() { NotificationCenter::defaultCenter().removeObserver(this); }
    // Gives 0 for a name not yet posted, so waits can compare without checking for presence first.
    int operator[](const QString& name) const { return counts.value(name); }
    QMap<QString, int> counts;
    QMap<QString, QVariantMap> last;
};

// CommentsModel reports through this listener, so its replies are counted here and not by a
// Counter.
class CommentsListener : public CommentsModelEventListener {
public:
    int changes = 0;
    void dataChanged() override { ++changes; }
};

// Joins real models and a real HTTP client to a server living in the same process, while alerts,
// dialogs and advertising stay fakes. Client and server share the test's event loop, so each step
// must be waited for with waitFor and not by blocking.
class ModelsOnSampleServer : public ::testing::Test {
protected:
    void SetUp() override {
        // These classes hold static state, so leftovers of an earlier test are dropped before
        // anything signs in.
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        FaceBookAccount::finalizeClass();
        ASSERT_TRUE(server.isValid()) << server.errorString().toStdString();
        // Port 0 lets the system choose free ports; the real numbers are known only after this
        // call, so the settings that use them follow it.
        ASSERT_TRUE(server.listen(0, 0));
        auto& s = DeploymentSettings::instance();
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
        s.setOverride("server/host", "127.0.0.1");
        s.setOverride("server/httpPort", server.httpPort());
        s.setOverride("server/httpsPort", server.httpsPort());
        // The client has to trust this authority to accept the sample server's certificate; one
        // sign-in case below blanks the setting and expects a failure.
        s.setOverride("tls/caFile", sample::SampleServer::defaultTlsDir() + "/ca.pem");
        s.setOverride("social/appId", "tavrel-app");
        s.setOverride("social/authUrl", base + "/social/oauth/authorize");
        s.setOverride("social/graphUrl", base + "/social/graph");
        s.setOverride("web/url", base + "/");
        HttpClient::setShared(&qt);
        // Registered with the address of qt, a member of this fixture, so TearDown has to undo it
        // while qt still exists.
        TavrelModel::registerKinds(&qt);
        FaceBookAccount::setEngineHttpClient(&qt);
        // The endpoints are read from the settings when a client is made, not here. The lambda
        // uses this, so TearDown clears the factory.
        FaceBookAccount::setClientFactory([this] {
            return std::make_unique<LoopbackSocialClient>(SocialEndpoints::fromDeploymentSettings(), browser);
        });
    }
    void TearDown() override {
        // Accounts, registrations and shared pointers that refer to fixture members are released
        // here, because the members themselves are destroyed only after TearDown returns.
        FaceBookAccount::finalizeClass();
        FaceBookAccount::setClientFactory(nullptr);
        FaceBookAccount::setEngineHttpClient(nullptr);
        SkillModelRegistry::unregisterAll();
        HttpClient::setShared(nullptr);
        DeploymentSettings::instance().clearOverrides();
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
    }

    // Signs in the sample user and waits for the model's data notification. Returns null on a
    // timeout, so callers assert on the result. What comes back is the session's user, not the
    // object built here.
    UserPtr signIn(UserModel& users) {
        auto user = std::make_shared<User>();
        user->setUserName(QStringLiteral("demo"));
        user->setPassword(QStringLiteral("tavrel-demo"));
        user->setSilentLogin(QStringLiteral("true"));
        // Registered before loginUser so that the reply cannot slip past it.
        Counter c(users.notificationObject());
        users.loginUser(user);
        if (!waitFor([&] { return c[TavrelBaseModel::kModelDataChanged] > 0; })) return nullptr;
        return TavrelSession::getUser();
    }

    test::TempFolders folders{true};
    fakes::InstalledFakes fakes;  // hooks; the HTTP client is the real one
    fakes::InstalledModelFakes hooks;
    QtHttpClient qt;
    // Shared with the social client, so the test can still count the opened pages after handing it
    // over.
    std::shared_ptr<fakes::RedirectFollowingBrowser> browser = std::make_shared<fakes::RedirectFollowingBrowser>();
    sample::SampleServer server;
};

}  // namespace

TEST_F(ModelsOnSampleServer, AUserWorksThroughSkillsItemsCommentsProfileAndSocialPosts) {
    // Log in and be remembered.
    UserModel users(&qt);
    const UserPtr user = signIn(users);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userName(), QStringLiteral("demo"));
    // The same user is no conflict, so the remembered copy must still be there afterwards.
    users.clearSilentLoginIfConflict(user);
    ASSERT_TRUE(users.getUserCachedInformation());
    EXPECT_EQ(users.getUserCachedInformation()->userName(), QStringLiteral("demo"));

    // Skills.
    SkillModel skills(&qt);
    Counter skillNotes(skills.notificationObject());
    skills.getList();
    ASSERT_TRUE(waitFor([&] { return skillNotes[TavrelBaseModel::kModelDataChanged] > 0; }));
    ASSERT_GE(skills.getTavrelItemsCount(), 3);
    auto news = std::dynamic_pointer_cast<Skill>(skills.getItemForID(QStringLiteral("1")));
    ASSERT_TRUE(news);

    // The skill's sources, then one source's items page by page.
    auto sources = news->modelAs<SourceModel>(QStringLiteral("news_sources"));
    ASSERT_TRUE(sources);
    sources->setActiveSkill(news);
    Counter sourceNotes(sources->notificationObject());
    sources->getList();
    ASSERT_TRUE(waitFor([&] { return sourceNotes[TavrelBaseModel::kModelDataChanged] > 0; }));
    const TavrelItemPtr world = sources->getItemForID(QStringLiteral("201"));
    ASSERT_TRUE(world);

    auto items = news->modelAs<ItemModel>(QStringLiteral("news_items"));
    ASSERT_TRUE(items);
    // Skill, parent model and source item together say which list is meant, so they are set before
    // getList.
    items->setActiveSkill(news);
    items->setParentModel(sources);
    items->setSourceItem(world);
    items->setParentItem(world);
    Counter itemNotes(items->notificationObject());
    // After a reset hasBeenReset() stays true until a list has arrived, which is what the wait
    // below relies on.
    items->resetModel();
    items->getList();
    ASSERT_TRUE(waitFor([&] { return !items->hasBeenReset(); }));
    const int total = items->totalItems();
    // The first page must not hold everything, or the loop below would test no paging at all.
    ASSERT_GT(total, items->getTavrelItemsCount());
    // Each getMore has to add items before the next one is sent. The guard ends the loop after 20
    // pages, and the check after it then reports the shortfall.
    for (int guard = 0; items->getTavrelItemsCount() < total && guard < 20; ++guard) {
        const int before = items->getTavrelItemsCount();
        items->getMore();
        ASSERT_TRUE(waitFor([&] { return items->getTavrelItemsCount() > before; }));
    }
    EXPECT_EQ(items->getTavrelItemsCount(), total);
    EXPECT_EQ(hooks.advertising.adRequests.first(), QStringLiteral("long"));

    // Search on the server.
    const QString word = items->getItemAtIndex(0)->valueText(QStringLiteral("title")).section(' ', 0, 0);
    // Without this reset hasBeenReset() would already be false, and the wait would end before the
    // search reply.
    items->resetModel();
    items->setSearchQuery(word);
    items->getList();
    ASSERT_TRUE(waitFor([&] { return !items->hasBeenReset(); }));
    EXPECT_GE(items->getTavrelItemsCount(), 1);
    // Fewer hits than the full list shows that the query did narrow the result.
    EXPECT_LT(items->getTavrelItemsCount(), total);

    // Comments on the first found item.
    CommentsModel comments(&qt);
    CommentsListener listener;
    comments.setEventListener(&listener);
    // The items model still holds the search result, so index 0 is the first hit.
    comments.setParentItem(items->getItemAtIndex(0));
    comments.setQueryPath(items->getItemQueryPath());
    comments.addComment(QStringLiteral("Well told, (really)"), 0);
    // Saving gives the first change and fetching the list gives the second; waiting for exact
    // counts keeps the two replies apart.
    ASSERT_TRUE(waitFor([&] { return listener.changes == 1; }));
    comments.getCommentList();
    ASSERT_TRUE(waitFor([&] { return listener.changes == 2; }));
    ASSERT_GE(comments.tavrelItems()->count(), 1);

    // An item of the user's own list is saved and deleted.
    auto places = std::dynamic_pointer_cast<Skill>(skills.getItemForID(QStringLiteral("3")));
    ASSERT_TRUE(places);
    auto cities = places->modelAs<SourceModel>(QStringLiteral("places_cities"));
    ASSERT_TRUE(cities);
    cities->setActiveSkill(places);
    Counter cityNotes(cities->notificationObject());
    cities->getList();
    ASSERT_TRUE(waitFor([&] { return cityNotes[TavrelBaseModel::kModelDataChanged] > 0; }));
    // Later checks compare with this number, so they do not depend on how many cities the server
    // starts with.
    const int citiesBefore = cities->getTavrelItemsCount();
    TavrelItemPtr city = cities->getEmptyNewItem();
    city->setValue(QStringLiteral("name"), QStringLiteral("Porto"));
    cities->addItemAtLastIndex(city);
    ASSERT_TRUE(waitFor([&] { return cityNotes[TavrelBaseModel::kModelItemChanged] > 0; }));
    ASSERT_EQ(cities->getTavrelItemsCount(), citiesBefore + 1);
    const QString newId = cities->getLastItem()->itemID();
    // A real id in place of "-1" shows that the saved item took over the one from the server.
    EXPECT_NE(newId, QStringLiteral("-1"));
    // The new city was added at the end, so the last index is the one to delete.
    cities->deleteTavrelItemAtIndex(cities->getTavrelItemsCount() - 1);
    ASSERT_TRUE(waitFor([&] { return cityNotes[TavrelBaseModel::kModelItemDeleted] > 0; }));
    EXPECT_EQ(cities->getTavrelItemsCount(), citiesBefore);
    EXPECT_FALSE(cities->getItemForID(newId));

    // The profile changes and the advertising switch stays on.
    ASSERT_TRUE(user->preferences() && user->preferences()->adEnabled());
    const XmlDocument conf = XmlDocument::parseFile(folders.resourcePath(QStringLiteral("tavrel_conf_struct.xml")));
    ConfigurationModel configuration(&qt);
    configuration.initWithXMLElement(conf.root().firstChild("settingsModel"));
    Counter confNotes(configuration.notificationObject());
    // Starts from a copy of the current values and changes only the city, so the other fields go
    // back as they were.
    SettingValues profile = *configuration.getSettingInfoForType(QStringLiteral("userInfo"));
    profile.insert(QStringLiteral("city"), QStringLiteral("Porto"));
    configuration.updateSettingInfoForType(QStringLiteral("userInfo"), profile);
    ASSERT_TRUE(waitFor([&] { return confNotes[TavrelBaseModel::kModelItemChanged] > 0; }));
    EXPECT_EQ(TavrelSession::getUser()->city(), QStringLiteral("Porto"));
    // One profile change must reach the advertising side exactly once.
    EXPECT_EQ(hooks.advertising.infoChanges, 1);
    // What the server now holds, as a new sign-in reads it.
    UserModel again(&qt);
    const UserPtr reread = signIn(again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->city(), QStringLiteral("Porto"));
    ASSERT_TRUE(reread->preferences());
    EXPECT_TRUE(reread->preferences()->adEnabled());

    // A status through the social stand-in: the stored token is "invalid", the
    // network refuses it, a new login runs in the "browser", and the very
    // status is posted.
    int enabled = 0;
    // A null object means any sender. The callback refers to the local counter, so it is removed
    // again below, before the test ends.
    NotificationCenter::defaultCenter().addObserver(this, FaceBookAccount::kAskQuestionEnable, nullptr,
                                                    [&](const Notification&) { ++enabled; });
    FaceBookAccount::setStatus(QStringLiteral("Hello from Tavrel"));
    ASSERT_TRUE(waitFor([&] { return server.socialPosts().contains(QStringLiteral("Hello from Tavrel")); }));
    // The server sees the post before the client has handled the reply, so the notification needs
    // its own wait.
    ASSERT_TRUE(waitFor([&] { return enabled == 1; }));
    NotificationCenter::defaultCenter().removeObserver(this);
    // One opened page and one post: the refused first attempt led to a single login, and the retry
    // did not post the status twice.
    EXPECT_EQ(browser->opened.size(), 1);
    EXPECT_EQ(server.socialPosts().size(), 1);
    const auto service = TavrelSession::getUserServiceInfoForServiceName(QStringLiteral("facebook"));
    ASSERT_TRUE(service);
    EXPECT_NE(service->data().value(QStringLiteral("ACCESS_TOKEN")), QStringLiteral("invalid"));
    // The usage offer came with the login; accepting it posts the fixed text.
    ASSERT_EQ(hooks.alerts.shown.size(), 1);
    hooks.alerts.answerLast(1);
    ASSERT_TRUE(waitFor([&] { return server.socialPosts().size() == 2; }));
    EXPECT_EQ(server.socialPosts().last(), FaceBookAccount::kUsageText);
}

namespace {

// Unlike signIn, this asks not to be remembered, and it only builds the user without logging in.
UserPtr userNamed(const QString& name, const QString& password) {
    auto user = std::make_shared<User>();
    user->setUserName(name);
    user->setPassword(password);
    user->setSilentLogin(QStringLiteral("false"));
    return user;
}

}  // namespace

TEST_F(ModelsOnSampleServer, AgreeingToNewTermsAsksOnceThoughTheHeldReplyStartsTheNextRequest) {
    UserModel users(&qt);
    SkillModel skills(&qt);
    // As the application does: once signed in, the skills are asked for at once.
    NotificationCenter::defaultCenter().addObserver(this, TavrelBaseModel::kModelDataChanged, users.notificationObject(),
                                                    [&](const Notification&) { skills.getList(); });
    // Counts replies to the list that the observer above starts from inside the login
    // notification.
    Counter skillNotes(skills.notificationObject());
    users.loginUser(userNamed(QStringLiteral("casey"), QStringLiteral("tavrel-casey")));
    // The server answers this user with new terms, so the login reply is held and the prompt
    // appears first.
    ASSERT_TRUE(waitFor([&] { return fakes.alerts.terms.size() == 1; }));
    EXPECT_FALSE(users.signedInUser());  // held until the user answers
    fakes.alerts.terms[0].answered(Communicator::kTermsOfUseTag, 1);
    // A second prompt would be the failure, so it also ends the wait; the test then fails at once
    // and not after the full timeout.
    ASSERT_TRUE(waitFor([&] { return skillNotes[TavrelBaseModel::kModelDataChanged] > 0 || fakes.alerts.terms.size() > 1; }));
    // The callback refers to the local models, which end with this test.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(fakes.alerts.terms.size(), 1);
    ASSERT_TRUE(users.signedInUser());
    EXPECT_EQ(users.signedInUser()->userName(), QStringLiteral("casey"));
    EXPECT_GE(skills.getTavrelItemsCount(), 3);
}

TEST_F(ModelsOnSampleServer, RepliesThatAskForTermsWhileTheUserIsAskedWaitForTheOneAnswer) {
    UserModel users(&qt);
    ASSERT_TRUE(signIn(users));
    // Two lists ask for new terms at the same time: one prompt, both lists
    // after the one "Agree".
    server.switches().newTerms = true;
    SkillModel skills(&qt);
    SkillModel again(&qt);
    skills.getList();
    again.getList();
    // The two flags add up to 0 only when neither list is being fetched, so both replies have
    // arrived and one prompt stands for both.
    ASSERT_TRUE(waitFor([&] { return fakes.alerts.terms.size() == 1 && skills.isFetchingList() + again.isFetchingList() == 0; }));
    // Both lists still count as reset, because their replies wait for the answer and have not been
    // applied.
    EXPECT_TRUE(skills.hasBeenReset());
    EXPECT_TRUE(again.hasBeenReset());
    fakes.alerts.terms[0].answered(Communicator::kTermsOfUseTag, 1);
    ASSERT_TRUE(waitFor([&] { return !skills.hasBeenReset() && !again.hasBeenReset(); }));
    EXPECT_EQ(fakes.alerts.terms.size(), 1);
    EXPECT_FALSE(server.switches().newTerms);  // accepted
}

TEST_F(ModelsOnSampleServer, ASkillsListThatFailedIsFetchedAgainWhenItsScreenComesBack) {
    UserModel users(&qt);
    ASSERT_TRUE(signIn(users));
    SkillModel skills(&qt);
    EXPECT_TRUE(skills.getListIfNeeded());  // never fetched
    ASSERT_TRUE(waitFor([&] { return !skills.hasBeenReset(); }));
    const int count = skills.getTavrelItemsCount();
    ASSERT_GE(count, 3);
    EXPECT_FALSE(skills.getListIfNeeded());  // there and sound: nothing to do

    // A refresh the server fails: the old list stays, marked failed.
    server.switches().errorStatus = 502;
    // Limits the failure to the skills list, so other requests are answered as usual.
    server.switches().pathFilter = QStringLiteral("/skills");
    // Just one request fails; the repeated fetch further down has to succeed.
    server.switches().remaining = 1;
    // Compared as a difference, so dialogs from earlier steps do not count.
    const int dialogsBefore = int(fakes.coordinator.dialogs.size());
    skills.getList();
    ASSERT_TRUE(waitFor([&] { return skills.listFailed(); }));
    EXPECT_GT(fakes.coordinator.dialogs.size(), dialogsBefore);
    EXPECT_EQ(skills.getTavrelItemsCount(), count);
    // A list can be present and still be needed: the failure mark is enough, although the old
    // items are kept.
    EXPECT_TRUE(skills.needsList());
    // The next visit (home, the screen again, refresh) fetches it again.
    EXPECT_TRUE(skills.getListIfNeeded());
    EXPECT_FALSE(skills.getListIfNeeded());  // one fetch at a time
    // Both conditions are needed, since the failure mark and the running fetch are separate
    // states.
    ASSERT_TRUE(waitFor([&] { return !skills.listFailed() && !skills.isFetchingList(); }));
    EXPECT_FALSE(skills.needsList());
    EXPECT_EQ(skills.getTavrelItemsCount(), count);
}

TEST_F(ModelsOnSampleServer, ASessionTheServerNoLongerKnowsSaysSoOverTheSignInPanel) {
    UserModel users(&qt);
    ASSERT_TRUE(signIn(users));
    // Only the token changes; the user stays signed in locally, so it is the next request that
    // finds out.
    netsession::setActiveToken(QStringLiteral("0123456789abcdef0123456789abcdef"));  // the server restarted
    SkillModel skills(&qt);
    skills.getList();
    // The sign-in panel must open once, not once for each refused request.
    ASSERT_TRUE(waitFor([&] { return fakes.alerts.loginWindows == 1; }));
    const QList<DialogRequest> shown = fakes.coordinator.visibleDialogs();
    // Exactly one dialog may be visible, so no general error message appears beside this one.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Signed out"));
    EXPECT_EQ(shown[0].message, QStringLiteral("Please sign in again."));
    EXPECT_TRUE(shown[0].speakable);
}

TEST_F(ModelsOnSampleServer, ASignInThatCannotReachTheServerSaysSoAndOnlyARefusalAsksForTheName) {
    // Nothing listens on a port that was just free.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read while the probe still listens, because closing gives the port up.
    const quint16 deadPort = probe.serverPort();
    probe.close();
    // A server that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    // Keeping the accepted sockets open makes the client run into its own timeout; closing them
    // would look like a dropped connection.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });

    // Each case spoils one thing through arrange and names a fragment of the text the user should
    // then read.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString password;
        QString says;
    };
    auto& s = DeploymentSettings::instance();
    // Saved because the untrusted certificate case blanks the setting, and the loop has to restore
    // it.
    const QString ca = s.string("tls/caFile");
    const QList<Case> cases{
        {"refused", [&] { s.setOverride("server/httpsPort", deadPort); }, "tavrel-demo", "refused the connection"},
        {"silent",
         [&] {
             s.setOverride("server/httpsPort", silent.serverPort());
             // One second is far below the 15 seconds of waitFor, so the client's timeout is the
             // one that ends the request.
             qt.setTransferTimeout(1000);
         },
         "tavrel-demo", "did not answer in time"},
        {"plain HTTP on the secure port", [&] { s.setOverride("server/httpsPort", server.httpPort()); }, "tavrel-demo",
         "Could not reach the server"},
        {"untrusted certificate", [&] { s.setOverride("tls/caFile", QString()); }, "tavrel-demo",
         "a secure connection could not be set up"},
        {"wrong password", [] {}, "not-the-password", "Sign-in failed. Check your user name and password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts from working settings, so a case cannot inherit the fault arranged by
        // the one before.
        s.setOverride("server/httpsPort", server.httpsPort());
        s.setOverride("tls/caFile", ca);
        qt.setTransferTimeout(QtHttpClient::kDefaultTransferTimeoutMs);
        c.arrange();
        // Runs after arrange so that a changed authority file takes effect for this sign-in.
        qt.reloadTrust();
        // Emptied so that the dialog checked below belongs to this case.
        fakes.coordinator.dialogs.clear();
        fakes.coordinator.hidden.clear();
        UserModel users(&qt);
        Counter notes(users.notificationObject());
        users.loginUser(userNamed(QStringLiteral("demo"), c.password));
        ASSERT_TRUE(waitFor([&] { return notes[TavrelEngine::kLoginHasBeenFailed] == 1; }));
        const QString text = UserModel::loginFailureText(notes.last[TavrelEngine::kLoginHasBeenFailed]);
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        // Only the last case uses another password, so it alone is a refusal by the server. The
        // advice to check the name must appear there and in none of the connection failures.
        const bool refusal = c.password != QLatin1String("tavrel-demo");
        EXPECT_EQ(text.contains(QStringLiteral("Check your user name")), refusal) << text.toStdString();
        // The dialog speaks plain words too, never the transport's own text.
        ASSERT_FALSE(fakes.coordinator.visibleDialogs().isEmpty());
        const QString dialog = fakes.coordinator.visibleDialogs().last().message;
        // Fragments of library error texts and of a request address, none of which belongs in a
        // message for the user.
        for (const char* raw : {"SSL", "handshake", "Operation canceled", "Connection refused", "http", "sessionId"})
            EXPECT_FALSE(dialog.contains(QLatin1String(raw))) << dialog.toStdString();
    }
    // The sockets are children of silent, which is still alive here; deleting them now takes them
    // off its list, so they are not deleted twice.
    qDeleteAll(held);
}

TEST_F(ModelsOnSampleServer, RequestsCarryingTheSessionGoOverHttpsUnlessTheDeploymentAllowsPlainHttp) {
    UserModel users(&qt);
    ASSERT_TRUE(signIn(users));
    // Plain HTTP leads nowhere now: what still works went over HTTPS.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Set only after the sign-in, and read before the probe closes, so the port is known and
    // nothing listens on it any more.
    DeploymentSettings::instance().setOverride("server/httpPort", probe.serverPort());
    probe.close();

    SkillModel skills(&qt);  // a list whose definition is not secure
    // The definition does not ask for a secure connection, so HTTPS can only come from the rule
    // for requests that carry the session.
    ASSERT_FALSE(skills.getConnectionType());
    skills.getList();
    // Either outcome ends the wait, so a request sent to the dead port fails the next check
    // without using up the timeout.
    ASSERT_TRUE(waitFor([&] { return !skills.hasBeenReset() || skills.listFailed(); }));
    EXPECT_FALSE(skills.listFailed());
    EXPECT_GE(skills.getTavrelItemsCount(), 3);

    // A server without HTTPS: the deployment allows plain HTTP, and the same
    // request now takes the (dead) plain port.
    DeploymentSettings::instance().setOverride("server/allowPlainHttpAuth", true);
    skills.getList();
    // Only the failure is waited for: the list loaded before, so hasBeenReset() is already false.
    // Failing proves that the request now went to the plain port.
    ASSERT_TRUE(waitFor([&] { return skills.listFailed(); }));
}
