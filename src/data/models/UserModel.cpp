/*
 * Turns the account panels' actions into requests on the model's own engine and takes the results
 * back as notifications or list content. Sign-in, registration and password reset pass this model
 * along with the request, and passwordHasBeenReset() and setUserAsTavrelItems() are the entry
 * points for what comes back. The remembered credentials live in TavrelCache rather than in the
 * model, so clearSilentLoginIfConflict() reads and changes them there.
 */
#include "data/models/UserModel.h"

#include <QVariantList>

#include "core/NotificationCenter.h"
#include "data/net/TavrelEngine.h"
#include "data/records/TavrelAlertMessage.h"
#include "data/models/ModelSupport.h"
#include "data/session/TavrelCache.h"

namespace tavrel {

const QString UserModel::kLoginHasBeenStarted = QStringLiteral("LOGIN_HAS_BEEN_STARTED");
const QString UserModel::kMessageKey = QStringLiteral("message");


// The order inside info matters: the password comes first, then the silent-login choice if there
// is one. A null choice is left out, while an empty but non-null one is still appended.
void UserModel::loginUser(const UserPtr& user) {
    if (!user) return;
    user->setUserId(-1);
    // Without a silent-login choice the info holds the password only.
    QVariantList info{user->password()};
    if (!user->silentLogin().isNull()) info.append(user->silentLogin());
    // Posted before the request goes out, so observers hear of the start ahead of any reply.
    NotificationCenter::defaultCenter().post(kLoginHasBeenStarted, notificationObject());
    engine()->loginUserByQueryPath(
        requesturl::joinPath({QStringLiteral("users"), user->userName(), QStringLiteral("sessions"),
                              QStringLiteral("dummy")}),
        {}, modelsupport::userEnvelope(*user), info, this);
}

// Info has the same layout as in loginUser(), but its second entry is always "true", whatever
// user->silentLogin() holds.
void UserModel::registerUser(const UserPtr& user, const QString& hashedCaptchaText, const QString& captchaText) {
    if (!user) return;
    user->setUserId(-1);
    engine()->registerUserByQueryPath(requesturl::joinPath({QStringLiteral("users"), user->userName()}),
                                      {{QStringLiteral("captcha_response"), captchaText},
                                       {QStringLiteral("captcha_hash"), hashedCaptchaText}},
                                      modelsupport::userEnvelope(*user), QVariantList{user->password(), QStringLiteral("true")},
                                      this);
}

void UserModel::resetPassword(const QString& userName, const QString& email, const QString& hashedText,
                              const QString& confirmedText) {
    // No user envelope is sent here: the user name is in the path and the rest travels as
    // parameters.
    engine()->resetPasswordUserByQueryPath(requesturl::joinPath({QStringLiteral("users"), userName}),
                                           {{QStringLiteral("reset_password"), QStringLiteral("")},
                                            {QStringLiteral("reset_email"), email},
                                            {QStringLiteral("captcha_response"), confirmedText},
                                            {QStringLiteral("captcha_hash"), hashedText}},
                                           std::nullopt, this);
}

void UserModel::getCaptchaImage() { engine()->getCaptchaImageByQueryPath(QStringLiteral("/captcha")); }

UserPtr UserModel::getUserCachedInformation() const { return TavrelCache::loadClientUserInformation(QString()); }

void UserModel::clearSilentLoginIfConflict(const UserPtr& user) {
    if (!user) return;
    const UserPtr remembered = getUserCachedInformation();
    // An unticked "Remember me" means the user wants to stop being remembered,
    // even when the credentials are the remembered ones.
    if (remembered && (remembered->userName() != user->userName() || remembered->password() != user->password() ||
                       user->silentLogin() == QLatin1String("false")))
        TavrelCache::clearSettingsInformation(TavrelCache::kSilentLoginOwner, QStringLiteral("0"), QString());
    // Runs after the clearing above, so switching from a remembered "ann" to "bob" with "true"
    // drops ann first and then stores bob. With the same credentials and a null choice, neither
    // step runs and the remembered user stays.
    if (user->silentLogin() == QLatin1String("true")) TavrelCache::saveClientUserInformation(*user);
}

QString UserModel::loginFailureText(const TavrelAlertMessage& message) {
    // Tested before the code, because a transport failure carries no verdict from the server on
    // the credentials.
    if (message.isTransportFailure()) return message.message();
    // The range is half open: 401 and 499 blame the credentials, 500 does not.
    if (message.code() >= 400 && message.code() < 500)
        return QStringLiteral("Sign-in failed. Check your user name and password.");
    // The server answered but could not sign anyone in (a server error, or a
    // reply that could not be read): the name and password may be right.
    const QString why = message.message().trimmed();
    // A 503 with the text " Busy " ends in "just now: Busy", while a text of blanks only gives the
    // general sentence.
    return why.isEmpty() ? QStringLiteral("The server could not sign you in just now. Please try again later.")
                         : QStringLiteral("The server could not sign you in just now: %1").arg(why);
}

QString UserModel::loginFailureText(const QVariantMap& userInfo) {
    return loginFailureText(userInfo.value(kMessageKey).value<TavrelAlertMessage>());
}

void UserModel::passwordHasBeenReset(const TavrelAlertMessage& message) {
    // The message travels under the same key that loginFailureText() reads from a notification's
    // info.
    NotificationCenter::defaultCenter().post(kModelDataChanged, notificationObject(),
                                             {{kMessageKey, QVariant::fromValue(message)}});
}

void UserModel::setUserAsTavrelItems(std::shared_ptr<User> user) {
    // A null user also clears the signed-in user, and the list passed on is then empty rather than
    // null, since hasBeenReset() takes a null list to mean that none is held.
    signedInUser_ = user;
    auto list = std::make_shared<TavrelIndexedDictionary>();
    if (user) {
        auto item = std::make_shared<TavrelItem>();
        item->setItemID(user->userName());
        for (const QString& label : modelsupport::profileLabels())
            if (const QString v = user->valueForLabel(label); !v.isNull()) item->setValue(label, v);
        list->addObject(item);
    }
    setTavrelItemsEx(list);
}

}  // namespace tavrel
