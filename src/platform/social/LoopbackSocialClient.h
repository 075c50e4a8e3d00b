#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/social/SocialBrowser.h"
#include "platform/social/SocialClient.h"

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;

namespace tavrel {

// Where the social network lives, from the deployment settings
// "social/appId", "social/authUrl", "social/graphUrl" and, when set,
// "social/tokenUrl" (otherwise the authorisation address with its last
// segment "authorize" turned into "token").
struct SocialEndpoints {
    QString appId;
    QUrl authUrl;
    QUrl tokenUrl;
    QUrl graphUrl;

    static SocialEndpoints fromDeploymentSettings();
    static QUrl tokenUrlFor(const QUrl& authUrl);
};

// The social-network client on the desktop: the login opens the network's
// authorisation page in the browser and receives the answer on a loopback
// redirect (http://127.0.0.1:<free port>/callback) that only this process
// listens on; the authorisation code is then exchanged for the token. A
// random "state" ties the answer to the login that asked for it. Graph calls
// send the token as a bearer header, never in the address.
class LoopbackSocialClient : public QObject, public SocialNetworkClient {
    Q_OBJECT
public:
    explicit LoopbackSocialClient(SocialEndpoints endpoints, std::shared_ptr<SocialBrowser> browser = nullptr,
                                  QObject* parent = nullptr);
    ~LoopbackSocialClient() override;

    QString appId() const override { return endpoints_.appId; }
    void authorize(const QStringList& permissions, SocialSessionDelegate* delegate) override;
    void logout(SocialSessionDelegate* delegate) override;
    bool isSessionValid() const override;
    QString accessToken() const override { return accessToken_; }
    void setAccessToken(const QString& token) override { accessToken_ = token; }
    QDateTime expirationDate() const override { return expirationDate_; }
    void setExpirationDate(const QDateTime& date) override { expirationDate_ = date; }
    void requestWithGraphPath(const SocialRequest& request, SocialRequestDelegate* delegate) override;
    bool handleOpenURL(const QUrl& url) override;

    // The clock that decides expiry (tests move it).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // The redirect address of the login in progress; empty when none.
    QUrl pendingRedirectUri() const { return redirectUri_; }
    bool isLoginPending() const { return server_ != nullptr; }
    const SocialEndpoints& endpoints() const { return endpoints_; }

private:
    void onNewConnection();
    void onSocketReadable(QTcpSocket* socket);
    // Takes the redirect's answer; false when it is not for the pending login.
    bool takeRedirect(const QUrl& url);
    void exchangeCode(const QString& code);
    void finishLogin(bool ok, bool cancelled);
    void stopListening();

    SocialEndpoints endpoints_;
    std::shared_ptr<SocialBrowser> browser_;
    QNetworkAccessManager* network_;
    std::function<QDateTime()> clock_;
    QString accessToken_;
    QDateTime expirationDate_;

    // The login in progress.
    QTcpServer* server_ = nullptr;
    SocialSessionDelegate* loginDelegate_ = nullptr;
    QString state_;
    QUrl redirectUri_;
    int loginGeneration_ = 0;
};

}  // namespace tavrel
