/*
 * Checks how a user signs in, registers, resets a password and is remembered for the next start. A
 * request goes out through UserModel, the reply is played by hand, and the outcome is read from
 * the model's list, from TavrelSession and from TavrelCache. The last two are reached through
 * static calls and do not belong to one model, so what a test leaves there can outlast it. The
 * password takes a path of its own: the reply does not contain it, so it has to be carried over
 * from the user who was sent.
 */
#include "ModelTestSupport.h"
#include "data/models/UserModel.h"
#include "data/net/TavrelEngine.h"
#include "data/records/TavrelAlertMessage.h"

using namespace tavrel;
using test::NotificationLog;
using test::Sent;

namespace {

class UserModelTest : public test::ModelTest {
protected:
    // silent has three states: "true", "false" and null for no choice given. The tests treat null
    // and "false" differently, so the default must stay a null string.
    static UserPtr user(const QString& name, const QString& password, const QString& silent = QString()) {
        auto u = std::make_shared<User>();
        u->setUserName(name);
        u->setPassword(password);
        u->setSilentLogin(silent);
        return u;
    }
    // The item has no id attribute, so the item id checked after the login has to come from the
    // user name.
    static QByteArray userReply(const QString& name) {
        return QStringLiteral("<Tavrel><tavrelItems><tavrelItem>"
                              "<attribute label=\"userName\" value=\"%1\"/>"
                              "<attribute label=\"firstName\" value=\"Ann\"/>"
                              "<attribute label=\"sessionId\" value=\"S9\"/>"
                              "</tavrelItem></tavrelItems></Tavrel>")
            .arg(name)
            .toUtf8();
    }
};

}  // namespace

TEST_F(UserModelTest, LoginAnnouncesItselfBeforeSending) {
    UserModel model(&http());
    // 99 cannot be mistaken for the expected 0, so the check fails if the observer is never
    // called.
    std::size_t sentAtStart = 99;
    NotificationCenter::defaultCenter().addObserver(this, UserModel::kLoginHasBeenStarted, model.notificationObject(),
                                                    [&](const Notification& n) {
                                                        sentAtStart = http().fetches.size();
                                                        EXPECT_TRUE(n.userInfo.isEmpty());
                                                    });
    auto u = user(QStringLiteral("ann"), QStringLiteral("s3cret"));
    u->setUserId(42);
    model.loginUser(u);
    // The lambda refers to local variables, so the observer must be gone before this function
    // returns.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(sentAtStart, 0u);
    // The 42 set before the call shows that loginUser() clears an old user id instead of sending
    // it along, and that it changes the caller's object.
    EXPECT_EQ(u->userId(), -1);
    const Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("POST"));
    EXPECT_EQ(s.path, QStringLiteral("/users/ann/sessions/dummy"));
    EXPECT_TRUE(s.secure);
    EXPECT_TRUE(s.body.contains("s3cret"));  // the password travels in the body only
    EXPECT_FALSE(http().last().request().url.contains("s3cret"));

    // Without a silent-login choice only the password comes back.
    NotificationLog log(model.notificationObject());
    http().last().succeedXml(userReply(QStringLiteral("ann")));
    const UserPtr signedIn = TavrelSession::getUser();
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->password(), QStringLiteral("s3cret"));
    // The missing choice stays null after the login; turning it into "false" would make it count
    // as a refusal.
    EXPECT_TRUE(signedIn->silentLogin().isNull());
    EXPECT_EQ(log.names(), QStringList{TavrelBaseModel::kModelDataChanged});
    EXPECT_TRUE(log.entries[0].userInfo.isEmpty());
    ASSERT_EQ(model.getTavrelItemsCount(), 1);
    EXPECT_EQ(model.getItemAtIndex(0)->itemID(), QStringLiteral("ann"));
    EXPECT_EQ(model.getItemAtIndex(0)->valueText(QStringLiteral("firstName")), QStringLiteral("Ann"));
    EXPECT_EQ(model.signedInUser(), signedIn);
}

TEST_F(UserModelTest, RegistrationIsAlwaysRemembered) {
    UserModel model(&http());
    // The hash comes before the typed answer in the argument list. Both are strings, so swapping
    // them would compile and fail only in the two captcha parameters checked below.
    model.registerUser(user(QStringLiteral("bo"), QStringLiteral("pw2"), QStringLiteral("false")), QStringLiteral("HASH"),
                       QStringLiteral("k7m2p"));
    const Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("POST"));
    EXPECT_EQ(s.path, QStringLiteral("/users/bo"));
    EXPECT_EQ(s.param("captcha_response"), QStringLiteral("k7m2p"));
    EXPECT_EQ(s.param("captcha_hash"), QStringLiteral("HASH"));
    http().last().succeedXml(userReply(QStringLiteral("bo")));
    // The user was passed in with "false", yet registering stores "true".
    EXPECT_EQ(TavrelSession::getUser()->silentLogin(), QStringLiteral("true"));
    EXPECT_EQ(TavrelSession::getUser()->password(), QStringLiteral("pw2"));
}

TEST_F(UserModelTest, PasswordResetAndCaptcha) {
    UserModel model(&http());
    model.resetPassword(QStringLiteral("ann"), QStringLiteral("a@x.test"), QStringLiteral("H"), QStringLiteral("typed"));
    const Sent s = lastSent();
    EXPECT_EQ(s.method, QStringLiteral("PUT"));
    EXPECT_EQ(s.path, QStringLiteral("/users/ann"));
    // reset_password acts as a flag: it must be present but has no value, so both facts are
    // checked.
    EXPECT_TRUE(s.has("reset_password"));
    EXPECT_EQ(s.param("reset_password"), QString());
    EXPECT_EQ(s.param("reset_email"), QStringLiteral("a@x.test"));
    EXPECT_EQ(s.param("captcha_response"), QStringLiteral("typed"));
    EXPECT_EQ(s.param("captcha_hash"), QStringLiteral("H"));
    NotificationLog log(model.notificationObject());
    http().last().succeedXml("<Tavrel><title>Done</title><message>Check your mail</message></Tavrel>");
    ASSERT_EQ(log.names(), QStringList{TavrelBaseModel::kModelDataChanged});
    // The title and message of the reply reach observers as one TavrelAlertMessage in the user
    // info, which a plain login leaves empty.
    EXPECT_TRUE(log.entries[0].userInfo.value(UserModel::kMessageKey).canConvert<TavrelAlertMessage>());

    model.getCaptchaImage();
    EXPECT_EQ(lastSent().path, QStringLiteral("/captcha"));
}

TEST_F(UserModelTest, TheRememberedLoginFollowsTheLastSignIn) {
    UserModel model(&http());
    // Each row gives the remembered user, the one who just signed in, and who should be remembered
    // afterwards. "true" stores the new user, as when ann/old gives way to ann/new. "false" leaves
    // nobody, even if the credentials match. Without a choice, a matching entry stays.
    struct Case {
        const char* name;
        UserPtr remembered;   // before
        UserPtr signedIn;
        QString expectName;   // remembered after; empty: none
        QString expectPassword;
    } cases[] = {
        {"same credentials, kept", user("ann", "pw", "true"), user("ann", "pw", "true"), "ann", "pw"},
        {"same credentials, unticked: no longer remembered", user("ann", "pw", "true"), user("ann", "pw", "false"), "", ""},
        {"same credentials, no choice given, kept", user("ann", "pw", "true"), user("ann", "pw", QString()), "ann", "pw"},
        {"another password, replaced", user("ann", "old", "true"), user("ann", "new", "true"), "ann", "new"},
        {"another user, dropped", user("ann", "pw", "true"), user("bo", "pw", "false"), "", ""},
        {"another user, replaced", user("ann", "pw", "true"), user("bo", "x", "true"), "bo", "x"},
        {"nothing remembered, not asked", nullptr, user("bo", "x", "false"), "", ""},
        {"nothing remembered, asked", nullptr, user("bo", "x", "true"), "bo", "x"},
    };
    for (const Case& c : cases) {
        // The cache keeps its content between rounds: the row before "nothing remembered, not
        // asked" leaves bo behind, and without this clearing that row would find him.
        TavrelCache::clearSettingsInformation(TavrelCache::kSilentLoginOwner, QStringLiteral("0"), QString());
        if (c.remembered) TavrelCache::saveClientUserInformation(*c.remembered);
        model.clearSilentLoginIfConflict(c.signedIn);
        const UserPtr after = model.getUserCachedInformation();
        if (c.expectName.isEmpty()) {
            EXPECT_FALSE(after) << c.name;
            // With nobody remembered there is no object to look into, so the remaining checks are
            // skipped.
            continue;
        }
        ASSERT_TRUE(after) << c.name;
        EXPECT_EQ(after->userName(), c.expectName) << c.name;
        EXPECT_EQ(after->password(), c.expectPassword) << c.name;
    }
}
