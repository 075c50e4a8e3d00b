#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "platform/social/SocialClient.h"

namespace tavrel {

class HttpClient;
class TavrelEngine;

// Links the user's social-network account and posts to the user's feed:
// dictated status updates, shared answers, and once per login an offer to
// tell friends about the assistant. Logs in only when a post needs it,
// reuses the token kept on the assistant's server, and keeps the server's
// record of the linked service ("facebook", data "ACCESS_TOKEN") up to date.
// One process-wide account, set up on first use. Main thread only.
class FaceBookAccount : public SocialSessionDelegate, public SocialRequestDelegate {
public:
    // Pending operations.
    static const QString kUpdateStatus;          // "update_status"
    static const QString kPublishStream;         // "publish_stream"
    static const QString kPublishStreamNoResult; // "publish_stream_noresult"
    // Notifications.
    static const QString kAskQuestionDisable;    // "AskQuestionDisableNotification", no object
    static const QString kAskQuestionEnable;     // "AskQuestionEnableNotification", the account as object
    static const QString kServiceName;           // "facebook"
    static const QString kAccessTokenKey;        // "ACCESS_TOKEN"
    static const QString kInvalidToken;          // "invalid"
    static const QString kUsageText;             // "I am using Tavrel, you should try it."

    using ClientFactory = std::function<std::unique_ptr<SocialNetworkClient>()>;
    // What the first use builds: the client (the desktop client on the
    // deployment's endpoints unless replaced) and the engine's HTTP client
    // (null: the shared one). Takes effect at the next set-up.
    static void setClientFactory(ClientFactory factory);
    static void setEngineHttpClient(HttpClient* client);

    // Class operations.
    static void initialize();
    static FaceBookAccount* fbAcc();  // sets up on first use
    static void setStatus(const QString& text);
    static void publishStream(const QString& text);
    static void publishStreamNoResult(const QString& text);
    static void connectFBAccount();
    static void disconnectFBAccount();
    static void invalidateFBAccount();
    // The token the server keeps for the signed-in user's link, if it keeps
    // one: "invalid" (stored after a logout or a cancelled link) is none.
    static std::optional<QString> storedAccessToken();
    // The application came back to the front without the login finishing.
    static void checkFBDidNotLogin();
    static bool handleOpenURL(const QUrl& url);
    static void finalizeClass();

    FaceBookAccount(std::unique_ptr<SocialNetworkClient> client, HttpClient* engineClient);
    ~FaceBookAccount() override;
    FaceBookAccount(const FaceBookAccount&) = delete;
    FaceBookAccount& operator=(const FaceBookAccount&) = delete;

    // Instance operations.
    void _login();
    void _autherize();
    void _performOperation();
    void _updateStatus(const QString& text);
    void _streamPublishText(const QString& text, bool showResult);
    void _updateStatus(const QString& text, bool showResult);
    void _postUsage();
    void alertViewDidDismissWithButtonIndex(int buttonIndex);

    // SocialSessionDelegate.
    void fbDidLogin() override;
    void fbDidNotLogin(bool cancelled) override;
    void fbDidLogout() override;
    // SocialRequestDelegate.
    void requestDidReceiveResponse(const SocialRequest& request, int httpStatus) override;
    void requestDidLoad(const SocialRequest& request, const QVariant& result) override;
    void requestDidFailWithError(const SocialRequest& request, const SocialError& error) override;

    const QString& operation() const { return operation_; }
    void setOperation(const QString& v) { operation_ = v; }
    const QString& statusText() const { return statusText_; }
    void setStatusText(const QString& v) { statusText_ = v; }
    const QString& pubMessage() const { return pubMessage_; }
    void setPubMessage(const QString& v) { pubMessage_ = v; }
    SocialNetworkClient* facebook() const { return facebook_.get(); }
    bool waitingAutherize() const { return waitingAutherize_; }
    void setWaitingAutherize(bool v) { waitingAutherize_ = v; }
    const QStringList& fbPermissions() const { return fbPermissions_; }
    TavrelEngine* engine() const { return engine_.get(); }

private:
    // A post to the user's feed; `op` is the operation it carries out.
    void postToFeed(const QString& text, bool showResult, const QString& op);
    void storeToken(const QString& token);
    void dropService();
    void enableAskQuestion();
    void showDialog(const QString& message, const QString& title, bool autoDismissAlways);

    QString operation_;
    QString statusText_;
    QString pubMessage_;
    std::unique_ptr<SocialNetworkClient> facebook_;
    bool waitingAutherize_ = false;
    bool invalidTokenStored_ = false;  // the last update sent to the server was "invalid"
    QStringList fbPermissions_;
    std::unique_ptr<TavrelEngine> engine_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tavrel
