#pragma once
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

namespace tavrel {

// One call to the social network's graph: a path below the graph address
// ("me/feed"), the method, form parameters and the caller's own data.
struct SocialRequest {
    QString graphPath;
    QString method = QStringLiteral("GET");
    QMap<QString, QString> params;
    QVariant userData;
};

// A failed graph call. `userInfo` carries the network's own error object
// under "error" ({"type": ..., "message": ...}); transport failures are given
// the same shape with the type "NetworkError".
struct SocialError {
    int httpStatus = 0;
    QVariantMap userInfo;

    QString type() const { return userInfo.value(QStringLiteral("error")).toMap().value(QStringLiteral("type")).toString(); }
    QString message() const {
        return userInfo.value(QStringLiteral("error")).toMap().value(QStringLiteral("message")).toString();
    }
};

// Told how an interactive login or a logout ended. Not owned by the client.
class SocialSessionDelegate {
public:
    virtual ~SocialSessionDelegate() = default;
    virtual void fbDidLogin() = 0;
    // `cancelled`: the user refused or closed the page; otherwise the login
    // failed on the way (no browser, token exchange refused...).
    virtual void fbDidNotLogin(bool cancelled) = 0;
    virtual void fbDidLogout() = 0;
};

// Told how a graph call ended. Not owned by the client.
class SocialRequestDelegate {
public:
    virtual ~SocialRequestDelegate() = default;
    virtual void requestDidReceiveResponse(const SocialRequest& request, int httpStatus) {
        (void)request, (void)httpStatus;
    }
    // `result` is the reply's JSON as variants.
    virtual void requestDidLoad(const SocialRequest& request, const QVariant& result) = 0;
    virtual void requestDidFailWithError(const SocialRequest& request, const SocialError& error) = 0;
};

// The social-network client the account works through: set up with the
// application id, an interactive login asking for permissions, the access
// token and its expiry, calls to graph paths, logout, and the hand-back of
// addresses the system opens for the application. Callbacks arrive on the
// main thread.
class SocialNetworkClient {
public:
    virtual ~SocialNetworkClient() = default;

    virtual QString appId() const = 0;
    virtual void authorize(const QStringList& permissions, SocialSessionDelegate* delegate) = 0;
    // Forgets the token (and revokes it at the network when there is one);
    // tells the delegate at once.
    virtual void logout(SocialSessionDelegate* delegate) = 0;
    // A token is held and has not expired.
    virtual bool isSessionValid() const = 0;
    virtual QString accessToken() const = 0;
    virtual void setAccessToken(const QString& token) = 0;
    virtual QDateTime expirationDate() const = 0;
    virtual void setExpirationDate(const QDateTime& date) = 0;
    virtual void requestWithGraphPath(const SocialRequest& request, SocialRequestDelegate* delegate) = 0;
    // An address handed to the application (the end of a login in the
    // browser). True when it was the pending login's and has been taken.
    virtual bool handleOpenURL(const QUrl& url) = 0;

    // The expiry given to a token that is kept without one.
    static QDateTime distantFuture() { return QDateTime(QDate(4000, 12, 31), QTime(0, 0), Qt::UTC); }
};

}  // namespace tavrel
