// The models, the request engine and the social-network client against the
// sample server on 127.0.0.1 (the application protocol and its social-network
// stand-in).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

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
#include "data/net/TavrelEngine.h"
#include "data/records/Skill.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "platform/social/LoopbackSocialClient.h"
#include "platform/social/testing/RedirectFollowingBrowser.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    return ::tavrel::test::waitFor(done, ms);
}

// Counts one model's notifications by name.
class Counter {
public:
    explicit Counter(const void* object) {
        NotificationCenter::defaultCenter().addObserver(this, QString(), object, [this](const Notification& n) {
            counts[n.name] += 1;
            last[n.name] = n.userInfo;
        });
    }
    ~Counter() { NotificationCenter::defaultCenter().removeObserver(this); }
    int operator[](const QString& name) const { return counts.value(name); }
    QMap<QString, int> counts;
    QMap<QString, QVariantMap> last;
};

class CommentsListener : public CommentsModelEventListener {
public:
    int changes = 0;
    void dataChanged() override { ++changes; }
};

class ModelsOnSampleServer : public ::testing::Test {
protected:
    void SetUp() override {
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        FaceBookAccount::finalizeClass();
        ASSERT_TRUE(server.isValid()) << server.errorString().toStdString();
        ASSERT_TRUE(server.listen(0, 0));
        auto& s = DeploymentSettings::instance();
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
        s.setOverride("server/host", "127.0.0.1");
        s.setOverride("server/httpPort", server.httpPort());
        s.setOverride("server/httpsPort", server.httpsPort());
        s.setOverride("tls/caFile", sample::SampleServer::defaultTlsDir() + "/ca.pem");
        s.setOverride("social/appId", "tavrel-app");
        s.setOverride("social/authUrl", base + "/social/oauth/authorize");
        s.setOverride("social/graphUrl", base + "/social/graph");
        s.setOverride("web/url", base + "/");
        HttpClient::setShared(&qt);
        TavrelModel::registerKinds(&qt);
        FaceBookAccount::setEngineHttpClient(&qt);
        FaceBookAccount::setClientFactory([this] {
            return std::make_unique<LoopbackSocialClient>(SocialEndpoints::fromDeploymentSettings(), browser);
        });
    }
    void TearDown() override {
        FaceBookAccount::finalizeClass();
        FaceBookAccount::setClientFactory(nullptr);
        FaceBookAccount::setEngineHttpClient(nullptr);
        SkillModelRegistry::unregisterAll();
        HttpClient::setShared(nullptr);
        DeploymentSettings::instance().clearOverrides();
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
    }

    UserPtr signIn(UserModel& users) {
        auto user = std::make_shared<User>();
        user->setUserName(QStringLiteral("demo"));
        user->setPassword(QStringLiteral("tavrel-demo"));
        user->setSilentLogin(QStringLiteral("true"));
        Counter c(users.notificationObject());
        users.loginUser(user);
        if (!waitFor([&] { return c[TavrelBaseModel::kModelDataChanged] > 0; })) return nullptr;
        return TavrelSession::getUser();
    }

    test::TempFolders folders{true};
    fakes::InstalledFakes fakes;  // hooks; the HTTP client is the real one
    fakes::InstalledModelFakes hooks;
    QtHttpClient qt;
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
    items->setActiveSkill(news);
    items->setParentModel(sources);
    items->setSourceItem(world);
    items->setParentItem(world);
    Counter itemNotes(items->notificationObject());
    items->resetModel();
    items->getList();
    ASSERT_TRUE(waitFor([&] { return !items->hasBeenReset(); }));
    const int total = items->totalItems();
    ASSERT_GT(total, items->getTavrelItemsCount());
    for (int guard = 0; items->getTavrelItemsCount() < total && guard < 20; ++guard) {
        const int before = items->getTavrelItemsCount();
        items->getMore();
        ASSERT_TRUE(waitFor([&] { return items->getTavrelItemsCount() > before; }));
    }
    EXPECT_EQ(items->getTavrelItemsCount(), total);
    EXPECT_EQ(hooks.advertising.adRequests.first(), QStringLiteral("long"));

    // Search on the server.
    const QString word = items->getItemAtIndex(0)->valueText(QStringLiteral("title")).section(' ', 0, 0);
    items->resetModel();
    items->setSearchQuery(word);
    items->getList();
    ASSERT_TRUE(waitFor([&] { return !items->hasBeenReset(); }));
    EXPECT_GE(items->getTavrelItemsCount(), 1);
    EXPECT_LT(items->getTavrelItemsCount(), total);

    // Comments on the first found item.
    CommentsModel comments(&qt);
    CommentsListener listener;
    comments.setEventListener(&listener);
    comments.setParentItem(items->getItemAtIndex(0));
    comments.setQueryPath(items->getItemQueryPath());
    comments.addComment(QStringLiteral("Well told, (really)"), 0);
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
    const int citiesBefore = cities->getTavrelItemsCount();
    TavrelItemPtr city = cities->getEmptyNewItem();
    city->setValue(QStringLiteral("name"), QStringLiteral("Porto"));
    cities->addItemAtLastIndex(city);
    ASSERT_TRUE(waitFor([&] { return cityNotes[TavrelBaseModel::kModelItemChanged] > 0; }));
    ASSERT_EQ(cities->getTavrelItemsCount(), citiesBefore + 1);
    const QString newId = cities->getLastItem()->itemID();
    EXPECT_NE(newId, QStringLiteral("-1"));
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
    SettingValues profile = *configuration.getSettingInfoForType(QStringLiteral("userInfo"));
    profile.insert(QStringLiteral("city"), QStringLiteral("Porto"));
    configuration.updateSettingInfoForType(QStringLiteral("userInfo"), profile);
    ASSERT_TRUE(waitFor([&] { return confNotes[TavrelBaseModel::kModelItemChanged] > 0; }));
    EXPECT_EQ(TavrelSession::getUser()->city(), QStringLiteral("Porto"));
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
    NotificationCenter::defaultCenter().addObserver(this, FaceBookAccount::kAskQuestionEnable, nullptr,
                                                    [&](const Notification&) { ++enabled; });
    FaceBookAccount::setStatus(QStringLiteral("Hello from Tavrel"));
    ASSERT_TRUE(waitFor([&] { return server.socialPosts().contains(QStringLiteral("Hello from Tavrel")); }));
    ASSERT_TRUE(waitFor([&] { return enabled == 1; }));
    NotificationCenter::defaultCenter().removeObserver(this);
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
