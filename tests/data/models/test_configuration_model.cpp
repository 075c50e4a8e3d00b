/*
 * Checks the settings model built from the application's own structure file: the fields and choice
 * lists it reads, and what loading or saving each settings page does. A page name picks the route:
 * application settings go to the session, profile and password changes to the server, voice
 * settings to the sound coordinator, and the social switch to the linked account after a session
 * check. Tests save a map of values, then look at the session, the last request, the alerts and
 * the change notifications. The data source registry and the social account are shared static
 * state, so the tests that set them also reset them.
 */
#include <QDir>
#include <QFile>

#include "ModelTestSupport.h"
#include "data/models/ConfigurationModel.h"
#include "data/models/FaceBookAccount.h"
#include "data/net/TavrelEngine.h"
#include "platform/social/testing/FakeSocialClient.h"

using namespace tavrel;
using test::NotificationLog;
using test::Sent;

namespace {

class ConfigurationModelTest : public test::ModelTest {
protected:
    // The assertion stops the setup when the structure file can't be parsed, and the test body is
    // then skipped, so no test uses a null model. The model is given just the settingsModel
    // element, not the whole document.
    void SetUp() override {
        test::ModelTest::SetUp();
        const XmlDocument doc = XmlDocument::parseFile(folders.resourcePath(QStringLiteral("tavrel_conf_struct.xml")));
        ASSERT_TRUE(doc);
        model = std::make_unique<ConfigurationModel>(&http());
        model->initWithXMLElement(doc.root().firstChild("settingsModel"));
    }
    // Joins id and label as "0=Male", so one list comparison checks ids, labels and order
    // together. An unknown source gives an empty list.
    QStringList labels(const QString& dataSource) const {
        QStringList out;
        for (const auto& item : model->dataSources().value(dataSource)) out.append(item->itemID() + '=' + item->label());
        return out;
    }
    static XmlDocument sourceElement(const QString& xml) { return XmlDocument::parse(xml.toUtf8()); }
    // The "attribute" labels and values of the last request body.
    QMap<QString, QString> sentUser() {
        // Reads the body of the last request, so it has to be called before anything else is sent.
        // A label that occurs twice would keep its later value.
        QMap<QString, QString> out;
        const XmlDocument doc = XmlDocument::parse(lastSent().body);
        for (const XmlElement& a : doc.root().firstChild("tavrelItems").firstChild("tavrelItem").children("attribute"))
            out.insert(a.attribute("label"), a.attribute("value"));
        return out;
    }
    std::unique_ptr<ConfigurationModel> model;
};

}  // namespace

TEST_F(ConfigurationModelTest, TheStructureGivesFieldsChecksAndChoices) {
    for (const char* id : {"runInBackground", "firstName", "country", "gender", "oldPassword", "newPassword",
                           "confirmPassword", "speed", "enableFacebook", "religion", "hhi"})
        EXPECT_TRUE(model->getAttributeWithID(QString::fromLatin1(id))) << id;
    // A name with the "super." prefix must not turn up as an attribute id of its own, while plain
    // "country" is found above.
    EXPECT_FALSE(model->getAttributeWithID(QStringLiteral("super.country")));
    // Declared checks join the attribute they name.
    bool hasCompare = false;
    // Looks through all the validators, since the Compare check may stand beside others on the
    // same attribute and its position doesn't matter.
    for (const auto& v : model->getAttributeWithID(QStringLiteral("confirmPassword"))->validators())
        hasCompare = hasCompare || v->validationType() == QLatin1String("Compare");
    EXPECT_TRUE(hasCompare);
    // The profile's choices are indices into the category lists.
    EXPECT_EQ(labels(QStringLiteral("genders")), (QStringList{"0=Male", "1=Female"}));
    for (const char* source :
         {"countries", "educationLevels", "ethnicities", "genders", "interests", "jobs", "maritalStatuses"})
        EXPECT_FALSE(model->dataSources().value(QString::fromLatin1(source)).isEmpty()) << source;
    // The attribute refers to its choices by the source's id, "jobs", which is one of the lists
    // checked just above.
    EXPECT_EQ(model->getAttributeWithID(QStringLiteral("job"))->dataSourceID(), QStringLiteral("jobs"));
    EXPECT_EQ(labels(QStringLiteral("incomes")).first(), QStringLiteral("0=Under 25,000"));
}

TEST_F(ConfigurationModelTest, DataSourcesFromFilesClassesOrTheirOwnItems) {
    // The registry is static, so this entry outlives the model and is cleared at the end of the
    // test. The registered class and method names are the pair that the data source elements below
    // refer to.
    DataSourceOperationRegistry::registerOperation(QStringLiteral("VoiceCatalog"), QStringLiteral("voices"), [] {
        return QStringList{QStringLiteral("Allison"), QStringLiteral("Kate")};
    });
    // Where values come from a file or an operation, the position becomes the id, so Allison and
    // Kate give 0=Allison and 1=Kate. A lower-case "true" doesn't count as external: the file is
    // ignored and the element's own item is read. Unknown classes, methods, files and lists give
    // an empty result instead of an error.
    struct Case {
        const char* name;
        QString xml;
        QStringList expected;
    } cases[] = {
        {"lower-case true reads its items",
         R"(<dataSource id="a" isExternal="true" file="Categories.plist" dict="Gender"><dataItem id="x" label="X"/></dataSource>)",
         {"x=X"}},
        {"registered class operation",
         R"(<dataSource id="b" isExternal="True" class="VoiceCatalog" method="voices"/>)", {"0=Allison", "1=Kate"}},
        {"unknown operation", R"(<dataSource id="c" isExternal="True" class="VoiceCatalog" method="rm"/>)", {}},
        {"unknown class", R"(<dataSource id="d" isExternal="True" class="QProcess" method="voices"/>)", {}},
        {"missing file", R"(<dataSource id="e" isExternal="True" file="Nope.plist" dict="Gender"/>)", {}},
        {"missing list", R"(<dataSource id="f" isExternal="True" file="Categories.plist" dict="Pets"/>)", {}},
        {"path out of the resources",
         R"(<dataSource id="g" isExternal="True" file="../outside.plist" dict="Gender"/>)", {}},
        {"item without id skipped",
         R"(<dataSource id="h"><dataItem label="no id"/><dataItem id="1" label="one"/></dataSource>)", {"1=one"}},
    };
    // A plist beside the resources folder must stay out of reach.
    QDir(folders.resources()).mkpath(QStringLiteral("."));
    // The folder is created first because the path goes through it before stepping up with "..".
    // The planted file has a valid Gender list, so if the reader followed the path, "Leak" would
    // show up in the result; a missing file would prove nothing.
    test::writeFile(folders.resources() + QStringLiteral("/../outside.plist"),
                    "<plist><dict><key>Categories</key><dict><key>Gender</key><array><string>Leak</string></array>"
                    "</dict></dict></plist>");
    // The case name goes into the failure message, since several rows expect the same empty list.
    for (const Case& c : cases) {
        const XmlDocument doc = sourceElement(c.xml);
        QStringList got;
        for (const auto& item : ConfigurationModel::readDataSource(doc.root())) got.append(item->itemID() + '=' + item->label());
        EXPECT_EQ(got, c.expected) << c.name;
    }
    QFile::remove(folders.resources() + QStringLiteral("/../outside.plist"));
    DataSourceOperationRegistry::unregisterAll();
}

TEST_F(ConfigurationModelTest, ApplicationSettingsDefaultAndSave) {
    // Nothing has been saved yet, so this value is the default and not a stored one.
    EXPECT_EQ(model->getSettingInfoForType(QStringLiteral("tavrelSettings")),
              (SettingValues{{QStringLiteral("runInBackground"), QStringLiteral("false")}}));
    NotificationLog log(model->notificationObject());
    // The value is kept in two places: runInBackground becomes a session attribute of its own, and
    // the whole map can be read back, including keys the page doesn't know, such as "other".
    model->updateSettingInfoForType(QStringLiteral("tavrelSettings"),
                                    {{QStringLiteral("runInBackground"), QStringLiteral("true")},
                                     {QStringLiteral("other"), QStringLiteral("1")}});
    EXPECT_EQ(TavrelSession::attribute<QString>(TavrelSession::kRunInBackground), QStringLiteral("true"));
    EXPECT_EQ(model->getSettingInfoForType(QStringLiteral("tavrelSettings"))->value(QStringLiteral("other")),
              QStringLiteral("1"));
    // A save replaces the earlier map and doesn't merge with it. Leaving runInBackground out
    // removes the session attribute, and reading the page then fills in the default "false" again.
    model->updateSettingInfoForType(QStringLiteral("tavrelSettings"), {{QStringLiteral("other"), QStringLiteral("2")}});
    EXPECT_FALSE(TavrelSession::getAttributeForKey(TavrelSession::kRunInBackground).has_value());
    EXPECT_EQ(model->getSettingInfoForType(QStringLiteral("tavrelSettings")),
              (SettingValues{{QStringLiteral("runInBackground"), QStringLiteral("false")},
                             {QStringLiteral("other"), QStringLiteral("2")}}));
    // One notification for each of the two saves. The index "-1" stands where a list position
    // would be, as the change concerns no single row.
    ASSERT_EQ(log.entries.size(), 2);
    EXPECT_EQ(log.entries[0].name, TavrelBaseModel::kModelItemChanged);
    EXPECT_EQ(log.entries[0].index(), QStringLiteral("-1"));
    EXPECT_TRUE(http().fetches.empty());
}

TEST_F(ConfigurationModelTest, PagesThatAreNotListedGiveNothing) {
    // clearCache can be saved, as a later test does, but has no values to read, so it gives no
    // result, just like an unknown page. changePassword gives a result that is present but empty,
    // and callers can tell the two apart.
    EXPECT_FALSE(model->getSettingInfoForType(QStringLiteral("clearCache")));
    EXPECT_FALSE(model->getSettingInfoForType(QStringLiteral("nonsense")));
    EXPECT_EQ(model->getSettingInfoForType(QStringLiteral("changePassword")), SettingValues());
    NotificationLog log(model->notificationObject());
    model->updateSettingInfoForType(QStringLiteral("nonsense"), {{QStringLiteral("a"), QStringLiteral("b")}});
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_TRUE(http().fetches.empty());
}

TEST_F(ConfigurationModelTest, TheProfileEditKeepsTheAdvertisingSwitch) {
    // The values come back as text even for the choice and the switch: country is the index "3"
    // and adEnabled is "true".
    const auto values = model->getSettingInfoForType(QStringLiteral("userInfo"));
    EXPECT_EQ(values, (SettingValues{{QStringLiteral("firstName"), QStringLiteral("Dana")},
                                     {QStringLiteral("country"), QStringLiteral("3")},
                                     {QStringLiteral("adEnabled"), QStringLiteral("true")}}));
    // The form leaves out both country and adEnabled, and the two are treated differently: country
    // is sent empty, while adEnabled keeps the user's current value.
    model->updateSettingInfoForType(QStringLiteral("userInfo"), {{QStringLiteral("firstName"), QStringLiteral("Dina")},
                                                                 {QStringLiteral("gender"), QStringLiteral("1")}});
    const Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("PUT"));
    EXPECT_EQ(s.path, QStringLiteral("/users/demo"));
    EXPECT_TRUE(s.secure);
    const auto user = sentUser();
    EXPECT_EQ(user.value(QStringLiteral("firstName")), QStringLiteral("Dina"));
    EXPECT_EQ(user.value(QStringLiteral("gender")), QStringLiteral("1"));
    // The fallback "?" tells a label that was sent empty from one that wasn't sent: the second
    // would give "?" and fail.
    EXPECT_EQ(user.value(QStringLiteral("country"), QStringLiteral("?")), QString());  // left out of the form: unset
    EXPECT_EQ(user.value(QStringLiteral("adEnabled")), QStringLiteral("true"));

    // The reply becomes the session user, with the password kept locally.
    NotificationLog log(model->notificationObject());
    // The reply carries no password. If it replaced the session user as it stands, "pw" would be
    // lost and later requests would have no password to use.
    http().last().succeedXml("<Tavrel><tavrelItems><tavrelItem><attribute label=\"userName\" value=\"demo\"/>"
                             "<attribute label=\"firstName\" value=\"Dina\"/></tavrelItem></tavrelItems></Tavrel>");
    EXPECT_EQ(TavrelSession::getUser()->firstName(), QStringLiteral("Dina"));
    EXPECT_EQ(TavrelSession::getUser()->password(), QStringLiteral("pw"));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].index(), QStringLiteral("-1"));
    // The advertising hook is told once, after the reply has been taken over.
    EXPECT_EQ(hooks.advertising.infoChanges, 1);
}

TEST_F(ConfigurationModelTest, TheProfilePagesAdvertisingSwitchDecides) {
    // When the page has a switch, its value wins over the user's: true with "false" sends "false".
    // Without one, the user's own setting is sent, so true stays "true" and false stays "false".
    struct Case {
        bool signedInWith;
        const char* page;  // nullptr: the page has no switch
        const char* sent;
    };
    const Case cases[] = {{true, "false", "false"}, {false, "true", "true"}, {true, nullptr, "true"},
                          {false, nullptr, "false"}};
    for (const Case& c : cases) {
        // Signing in again for each row sets a fresh session user, so no row depends on the one
        // before it.
        signIn(c.signedInWith);
        SettingValues values{{QStringLiteral("firstName"), QStringLiteral("Dana")}};
        if (c.page) values.insert(QStringLiteral("adEnabled"), QString::fromLatin1(c.page));
        model->updateSettingInfoForType(QStringLiteral("userInfo"), values);
        EXPECT_EQ(sentUser().value(QStringLiteral("adEnabled")), QLatin1String(c.sent)) << c.signedInWith << c.page;
    }
}

TEST_F(ConfigurationModelTest, AProfileUpdateRefreshesTheRememberedLogin) {
    // The remembered login is a stored copy apart from the session user, so it has to be saved
    // before the update for there to be something to refresh.
    auto remembered = std::make_shared<User>();
    remembered->setUserName(QStringLiteral("demo"));
    remembered->setPassword(QStringLiteral("pw"));
    TavrelCache::saveClientUserInformation(*remembered);
    model->updateSettingInfoForType(QStringLiteral("changePassword"),
                                    {{QStringLiteral("oldPassword"), QStringLiteral("pw")},
                                     {QStringLiteral("newPassword"), QStringLiteral("pw2")}});
    EXPECT_TRUE(hooks.alerts.shown.isEmpty());
    EXPECT_EQ(sentUser().value(QStringLiteral("password")), QStringLiteral("pw2"));
    // The reply names the user but not the new password. Both the stored login and the session
    // must therefore take "pw2" from the request that was sent, not from the reply.
    http().last().succeedXml("<Tavrel><tavrelItems><tavrelItem><attribute label=\"userName\" value=\"demo\"/>"
                             "</tavrelItem></tavrelItems></Tavrel>");
    const UserPtr now = TavrelCache::loadClientUserInformation(QStringLiteral("demo"));
    ASSERT_TRUE(now);
    EXPECT_EQ(now->password(), QStringLiteral("pw2"));
    EXPECT_EQ(TavrelSession::getUser()->password(), QStringLiteral("pw2"));
}

TEST_F(ConfigurationModelTest, AWrongOldPasswordIsRefusedLocally) {
    NotificationLog log(model->notificationObject());
    // The first map has a wrong old password and the second has none. Both are refused before any
    // request is made, and each shows its own alert, which gives the two alerts counted below.
    for (const SettingValues& values : {SettingValues{{QStringLiteral("oldPassword"), QStringLiteral("nope")},
                                                      {QStringLiteral("newPassword"), QStringLiteral("x")}},
                                        SettingValues{{QStringLiteral("newPassword"), QStringLiteral("x")}}}) {
        model->updateSettingInfoForType(QStringLiteral("changePassword"), values);
    }
    EXPECT_TRUE(http().fetches.empty());
    EXPECT_TRUE(log.entries.isEmpty());
    ASSERT_EQ(hooks.alerts.shown.size(), 2);
    EXPECT_EQ(hooks.alerts.shown[0].title, QStringLiteral("Invalid password"));
    EXPECT_EQ(hooks.alerts.shown[0].message, QStringLiteral("Incorrect password"));
    EXPECT_EQ(hooks.alerts.shown[0].cancelButtonTitle, QStringLiteral("OK"));
}

TEST_F(ConfigurationModelTest, VoiceSettingsGoToTheCoordinator) {
    // The page's values are read straight from the coordinator, so whatever it has saved is what
    // the page shows.
    hooks.sound.saved = {{QStringLiteral("speed"), QStringLiteral("0.5")}};
    EXPECT_EQ(model->getSettingInfoForType(QStringLiteral("voiceSettings")), hooks.sound.saved);
    NotificationLog log(model->notificationObject());
    // An empty map is ignored: nothing is applied and no change is announced. The save with a
    // speed that follows does both, once.
    model->updateSettingInfoForType(QStringLiteral("voiceSettings"), {});
    EXPECT_TRUE(hooks.sound.applied.isEmpty());
    EXPECT_TRUE(log.entries.isEmpty());
    model->updateSettingInfoForType(QStringLiteral("voiceSettings"), {{QStringLiteral("speed"), QStringLiteral("0.8")}});
    ASSERT_EQ(hooks.sound.applied.size(), 1);
    EXPECT_EQ(hooks.sound.applied[0].value(QStringLiteral("speed")), QStringLiteral("0.8"));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].index(), QStringLiteral("-1"));
}

TEST_F(ConfigurationModelTest, ClearingTheCacheRemovesItsFolder) {
    // Caching one resource makes the folder exist. Without the assertion after it, the last check
    // would also pass if there had never been a folder to remove.
    TavrelCache::cacheResourceData("icon", QStringLiteral("/icons/a.png"));
    ASSERT_TRUE(TavrelCache::doesCacheDirExist());
    model->updateSettingInfoForType(QStringLiteral("clearCache"), {});
    EXPECT_FALSE(TavrelCache::doesCacheDirExist());
}

TEST_F(ConfigurationModelTest, TheSocialNetworkSwitchValidatesTheSessionThenLinks) {
    // The account owns the fake client; this pointer only watches it and stays null until the
    // factory runs. The account is finalized first, so that one left from earlier isn't used in
    // place of the factory's client.
    fakes::FakeSocialClient* client = nullptr;
    FaceBookAccount::finalizeClass();
    FaceBookAccount::setEngineHttpClient(&http());
    FaceBookAccount::setClientFactory([&] {
        auto c = std::make_unique<fakes::FakeSocialClient>();
        client = c.get();
        return c;
    });
    EXPECT_EQ(model->getSettingInfoForType(QStringLiteral("FacebookGrb")),
              (SettingValues{{QStringLiteral("enableFacebook"), QStringLiteral("false")}}));

    NotificationLog log(model->notificationObject());
    // Switching on doesn't link at once. The session is validated with a GET first, and the login
    // opens when that reply arrives, which is why the client is checked after the reply.
    model->updateSettingInfoForType(QStringLiteral("FacebookGrb"), {{QStringLiteral("enableFacebook"), QStringLiteral("true")}});
    Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("GET"));
    EXPECT_EQ(s.path, QStringLiteral("/users/demo/sessions/S1"));
    http().last().succeedXml("<Tavrel/>");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->authorizeCalls.size(), 1);  // connecting logs in
    // Finishing the login is what turns the switch to "true"; the save alone only started it.
    client->finishLogin(QStringLiteral("tok"));
    EXPECT_EQ(model->getSettingInfoForType(QStringLiteral("FacebookGrb"))->value(QStringLiteral("enableFacebook")),
              QStringLiteral("true"));
    ASSERT_FALSE(log.entries.isEmpty());
    EXPECT_EQ(log.entries[0].index(), QStringLiteral("-1"));

    // Switching off takes the same way: validation first, then one logout when the reply comes.
    model->updateSettingInfoForType(QStringLiteral("FacebookGrb"), {{QStringLiteral("enableFacebook"), QStringLiteral("false")}});
    // The validation is the last request sent before the reply.
    auto validation = http().fetches.back();
    validation->succeedXml("<Tavrel/>");
    EXPECT_EQ(client->logouts, 1);
    EXPECT_EQ(model->getSettingInfoForType(QStringLiteral("FacebookGrb"))->value(QStringLiteral("enableFacebook")),
              QStringLiteral("false"));
    // The factory captures a local variable by reference, so it must be cleared before this test
    // returns. The account is finalized before that, and the HTTP client is taken away last.
    FaceBookAccount::finalizeClass();
    FaceBookAccount::setClientFactory(nullptr);
    FaceBookAccount::setEngineHttpClient(nullptr);
}
