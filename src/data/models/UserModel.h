#pragma once
#include <QString>
#include <QVariantMap>
#include <memory>

#include "data/models/TavrelModel.h"
#include "data/records/User.h"

namespace tavrel {

class TavrelAlertMessage;

// The model behind the login, registration and password-reset panels. It
// sends the account requests and decides which credentials stay remembered
// for silent login.
class UserModel : public TavrelModel {
public:
    using TavrelModel::TavrelModel;

    static const QString kLoginHasBeenStarted;  // "LOGIN_HAS_BEEN_STARTED"
    static const QString kMessageKey;           // "message"

    void loginUser(const UserPtr& user);
    void registerUser(const UserPtr& user, const QString& hashedCaptchaText, const QString& captchaText);
    void resetPassword(const QString& userName, const QString& email, const QString& hashedText,
                       const QString& confirmedText);
    void getCaptchaImage();

    // Signing in with the remembered credentials keeps them; another user or
    // another password drops them, and the new ones are remembered only when
    // the user asked.
    void clearSilentLoginIfConflict(const UserPtr& user);
    // The remembered silent-login user of anyone, or null.
    UserPtr getUserCachedInformation() const;
    void updateUser(const UserPtr& user) { (void)user; }

    // What the sign-in panel says about a failed sign-in (the message of
    // "LOGIN_HAS_BEEN_FAILED"): a server that could not be reached says so and
    // why; only a server that refused the sign-in asks to check the name and
    // password.
    static QString loginFailureText(const TavrelAlertMessage& message);
    static QString loginFailureText(const QVariantMap& notificationUserInfo);

    // The signed-in user the last login or registration reply brought.
    UserPtr signedInUser() const { return signedInUser_; }

    // EngineModel.
    void passwordHasBeenReset(const TavrelAlertMessage& message) override;
    // The list becomes the one user, as an item whose id is the user name and
    // whose values are the profile fields that are set.
    void setUserAsTavrelItems(std::shared_ptr<User> user) override;

private:
    UserPtr signedInUser_;
};

}  // namespace tavrel
