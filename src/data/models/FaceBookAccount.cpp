/*
 * A post to Facebook is first parked on the single shared account as an operation name and a text,
 * and then sent once there is a session: at once if one is valid or a token is stored, otherwise
 * after the login dialogue reports to fbDidLogin. Only one operation can wait, so a newer one
 * replaces it. Client callbacks end the cycle by storing the token or "invalid" on the server,
 * showing the outcome and enabling questions again. A refused token sends the same post through
 * one new login, guarded by a flag that postToFeed copies into the request.
 */
#include "data/models/FaceBookAccount.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/models/ModelHooks.h"
#include "data/net/NetFailures.h"
#include "data/net/NetHooks.h"
#include "data/net/TavrelEngine.h"
#include "data/session/TavrelSession.h"
#include "platform/social/LoopbackSocialClient.h"

namespace tavrel {

const QString FaceBookAccount::kUpdateStatus = QStringLiteral("update_status");
const QString FaceBookAccount::kPublishStream = QStringLiteral("publish_stream");
const QString FaceBookAccount::kPublishStreamNoResult = QStringLiteral("publish_stream_noresult");
const QString FaceBookAccount::kAskQuestionDisable = QStringLiteral("AskQuestionDisableNotification");
const QString FaceBookAccount::kAskQuestionEnable = QStringLiteral("AskQuestionEnableNotification");
const QString FaceBookAccount::kServiceName = QStringLiteral("facebook");
const QString FaceBookAccount::kAccessTokenKey = QStringLiteral("ACCESS_TOKEN");
const QString FaceBookAccount::kInvalidToken = QStringLiteral("invalid");
const QString FaceBookAccount::kUsageText = QStringLiteral("I am using Tavrel, you should try it.");

namespace {

constexpr const char* kLog = "FaceBookAccount";
const QString kNoResult = QStringLiteral("NoResult");
// Keys of a post's user data.
const QString kResultKey = QStringLiteral("result");
const QString kOperationKey = QStringLiteral("operation");
const QString kTextKey = QStringLiteral("text");
const QString kRetriedKey = QStringLiteral("retried");

// Held in a function-local static so that it exists whenever it is first asked for, whatever the
// order of static initialisation.
FaceBookAccount::ClientFactory& clientFactory() {
    static FaceBookAccount::ClientFactory factory;
    return factory;
}
HttpClient* gEngineClient = nullptr;
std::unique_ptr<FaceBookAccount>& theAccount() {
    static std::unique_ptr<FaceBookAccount> account;
    return account;
}
// Set while a post is the second try after a new login, so that a token the
// network refuses again cannot start login after login.
bool gRetryAfterLogin = false;

}  // namespace

// The factory and the engine's HTTP client are read only while initialize() builds the account.
// Set after that, they take effect once finalizeClass() has dropped the account and the next use
// builds another.
void FaceBookAccount::setClientFactory(ClientFactory factory) { clientFactory() = std::move(factory); }
void FaceBookAccount::setEngineHttpClient(HttpClient* client) { gEngineClient = client; }

void FaceBookAccount::initialize() {
    if (theAccount()) return;
    std::unique_ptr<SocialNetworkClient> client;
    // A factory may return null, which leads to the loopback client just as having no factory
    // does.
    if (clientFactory()) client = clientFactory()();
    if (!client) client = std::make_unique<LoopbackSocialClient>(SocialEndpoints::fromDeploymentSettings());
    theAccount() = std::make_unique<FaceBookAccount>(std::move(client), gEngineClient);
}

FaceBookAccount* FaceBookAccount::fbAcc() {
    initialize();
    return theAccount().get();
}

void FaceBookAccount::finalizeClass() {
    // Destroying the account also expires alive_, which disarms an alert that is still open. A
    // later fbAcc() builds a fresh account.
    theAccount().reset();
    gRetryAfterLogin = false;
}

FaceBookAccount::FaceBookAccount(std::unique_ptr<SocialNetworkClient> client, HttpClient* engineClient)
    : facebook_(std::move(client)),
      fbPermissions_{QStringLiteral("publish_stream"), QStringLiteral("offline_access"), QStringLiteral("read_stream"),
                     QStringLiteral("status_update"), QStringLiteral("user_status")},
      engine_(std::make_unique<TavrelEngine>(engineClient)) {}

FaceBookAccount::~FaceBookAccount() = default;

// ---- class operations -----------------------------------------------------------

void FaceBookAccount::setStatus(const QString& text) {
    // Questions are switched off before the login starts, because a client may report back from
    // inside the call; in the other order the "enable" could come first and questions would stay
    // off. The same order holds in the two methods below.
    NotificationCenter::defaultCenter().post(kAskQuestionDisable);
    FaceBookAccount* acc = fbAcc();
    acc->operation_ = kUpdateStatus;
    acc->statusText_ = text;
    acc->_login();
}

void FaceBookAccount::publishStream(const QString& text) {
    NotificationCenter::defaultCenter().post(kAskQuestionDisable);
    FaceBookAccount* acc = fbAcc();
    acc->operation_ = kPublishStream;
    acc->pubMessage_ = text;
    acc->_login();
}

void FaceBookAccount::publishStreamNoResult(const QString& text) {
    NotificationCenter::defaultCenter().post(kAskQuestionDisable);
    FaceBookAccount* acc = fbAcc();
    acc->operation_ = kPublishStreamNoResult;
    acc->pubMessage_ = text;
    acc->_login();
}

// No operation is set here, so once the session is there _performOperation() normally finds an
// empty name and posts nothing.
void FaceBookAccount::connectFBAccount() { fbAcc()->_login(); }

void FaceBookAccount::disconnectFBAccount() {
    FaceBookAccount* acc = fbAcc();
    // The client's logout normally reports back at once, and that report
    // stores "invalid" already: the server gets the update once.
    acc->invalidTokenStored_ = false;
    // A client that reports from inside logout() runs fbDidLogout, which sets invalidTokenStored_,
    // and the next line then skips its own store. If no report has come by then, the next line
    // does the storing.
    invalidateFBAccount();
    if (!acc->invalidTokenStored_) acc->storeToken(kInvalidToken);
    acc->dropService();
}

void FaceBookAccount::invalidateFBAccount() {
    FaceBookAccount* acc = fbAcc();
    acc->facebook_->logout(acc);
    acc->operation_.clear();
}

// Acts only while an authorisation is still open. The call clears waitingAutherize_ by way of
// fbDidLogout, so a second check does nothing.
void FaceBookAccount::checkFBDidNotLogin() {
    FaceBookAccount* acc = fbAcc();
    if (acc->waitingAutherize_) acc->fbDidNotLogin(true);
}

// A service that is absent, one without a token entry and one holding "invalid" all count as
// unlinked. Callers can take any value returned as something worth trying, not as a token the
// network will accept.
std::optional<QString> FaceBookAccount::storedAccessToken() {
    const auto service = TavrelSession::getUserServiceInfoForServiceName(kServiceName);
    if (!service || !service->data().contains(kAccessTokenKey)) return std::nullopt;
    const QString token = service->data().value(kAccessTokenKey);
    if (token == kInvalidToken) return std::nullopt;
    return token;
}

bool FaceBookAccount::handleOpenURL(const QUrl& url) { return fbAcc()->facebook_->handleOpenURL(url); }

// ---- instance operations ----------------------------------------------------------

void FaceBookAccount::_login() {
    if (facebook_->isSessionValid()) {
        _performOperation();
        return;
    }
    if (const std::optional<QString> token = storedAccessToken()) {
        // The token kept on the server is tried as it is; a refused one leads
        // to a new login when the post fails. An unlinked account has none,
        // and only a new login links it again.
        facebook_->setAccessToken(*token);
        // Only the token itself is stored, without an expiry date, so a far date stands in for it
        // and an expired token shows up as a refused post.
        facebook_->setExpirationDate(SocialNetworkClient::distantFuture());
        _performOperation();
        return;
    }
    _autherize();
}

void FaceBookAccount::_autherize() {
    // Set before authorize(), since a client may call back from inside it. Set afterwards, the
    // flag would stay true after a finished login and checkFBDidNotLogin() would later unlink the
    // account.
    waitingAutherize_ = true;
    facebook_->authorize(fbPermissions_, this);
}

void FaceBookAccount::_performOperation() {
    // The name is taken and cleared before posting. If the post fails at once,
    // requestDidFailWithError parks a new operation, and clearing after the post would wipe it.
    const QString op = operation_;
    operation_.clear();
    if (op == kUpdateStatus)
        _updateStatus(statusText_, true);
    else if (op == kPublishStream)
        _streamPublishText(pubMessage_, true);
    else if (op == kPublishStreamNoResult)
        _streamPublishText(pubMessage_, false);
}

void FaceBookAccount::_updateStatus(const QString& text) { _updateStatus(text, true); }

void FaceBookAccount::_streamPublishText(const QString& text, bool showResult) {
    postToFeed(text, showResult, showResult ? kPublishStream : kPublishStreamNoResult);
}

void FaceBookAccount::_updateStatus(const QString& text, bool showResult) {
    // A silent status update is labelled as a silent stream post. Both send the same request, so a
    // retry under that label still delivers the same text without a result dialogue.
    postToFeed(text, showResult, showResult ? kUpdateStatus : kPublishStreamNoResult);
}

void FaceBookAccount::postToFeed(const QString& text, bool showResult, const QString& op) {
    const QJsonObject actions{{QStringLiteral("name"), QStringLiteral("Visit Tavrel")},
                              {QStringLiteral("link"), DeploymentSettings::instance().string(QStringLiteral("web/url"))}};
    SocialRequest request;
    request.graphPath = QStringLiteral("me/feed");
    request.method = QStringLiteral("POST");
    request.params = {{QStringLiteral("message"), text},
                      {QStringLiteral("actions"),
                       QString::fromUtf8(QJsonDocument(actions).toJson(QJsonDocument::Compact))}};
    // Which operation this post is, so that a refused token retries this very
    // post after the new login.
    request.userData = QVariantMap{{kResultKey, showResult ? QString() : kNoResult},
                                   {kOperationKey, op},
                                   {kTextKey, text},
                                   {kRetriedKey, gRetryAfterLogin}};
    // The flag counts for one post, whose copy now travels in the user data. It is reset before
    // sending because an immediate failure may set it again for the retry.
    gRetryAfterLogin = false;
    facebook_->requestWithGraphPath(request, this);
}

void FaceBookAccount::_postUsage() {
    ModelAlertHooks* alerts = ModelHooks::alerts();
    if (!alerts) return;
    ModelAlertRequest alert;
    alert.title = QStringLiteral("Tell the world you are using Tavrel");
    alert.message = QStringLiteral("I would like to post on your wall the following, I am using Tavrel, you should try it.");
    alert.cancelButtonTitle = QStringLiteral("Don't share");
    alert.otherButtonTitles = {QStringLiteral("ok")};
    alert.speakable = true;
    // The alert can be answered after finalizeClass() has destroyed the account. The weak pointer
    // then no longer locks, and this is not touched.
    std::weak_ptr<int> alive = alive_;
    alert.answered = [this, alive](int index) {
        if (alive.lock()) alertViewDidDismissWithButtonIndex(index);
    };
    alerts->showAlert(alert);
}

void FaceBookAccount::alertViewDidDismissWithButtonIndex(int buttonIndex) {
    // Index 1 is the "ok" button; every other index, the cancel button's included, posts nothing.
    if (buttonIndex == 1) publishStreamNoResult(kUsageText);
}

// ---- client callbacks ---------------------------------------------------------------

void FaceBookAccount::fbDidLogin() {
    _postUsage();
    waitingAutherize_ = false;
    // The token is stored before the waiting operation goes out. Without a session or stored
    // token, setStatus("Hi") parks update_status, opens the login, comes back here and posts "Hi"
    // from the line below.
    storeToken(facebook_->accessToken());
    _performOperation();
}

void FaceBookAccount::fbDidNotLogin(bool cancelled) {
    (void)cancelled;  // a failed login sends nothing either
    // A login that did not succeed is handled as a logout: the waiting post is dropped and
    // "invalid" replaces the stored token. Cancelling the new login after a refused token
    // therefore unlinks the account.
    fbDidLogout();
    showDialog(QStringLiteral("OK.. Nothing was sent to facebook.."), QString(), false);
}

void FaceBookAccount::fbDidLogout() {
    waitingAutherize_ = false;
    operation_.clear();
    gRetryAfterLogin = false;
    // The server is told first and the session's copy is dropped next, so storedAccessToken()
    // finds nothing in the session and the next post has to log in.
    storeToken(kInvalidToken);
    dropService();
    enableAskQuestion();
}

void FaceBookAccount::requestDidReceiveResponse(const SocialRequest& request, int httpStatus) {
    (void)request;
    logDebug(kLog, QStringLiteral("received response %1").arg(httpStatus));
}

void FaceBookAccount::requestDidLoad(const SocialRequest& request, const QVariant& result) {
    logDebug(kLog, QStringLiteral("SUCCESS %1").arg(QString::fromUtf8(QJsonDocument::fromVariant(result).toJson(QJsonDocument::Compact))));
    enableAskQuestion();
    // Only posts marked NoResult stay silent on success. Failures are shown for those as well.
    if (request.userData.toMap().value(kResultKey).toString() != kNoResult)
        showDialog(QStringLiteral("Facebook Stream published successfully"), QStringLiteral("FB Stream Published"), false);
}

void FaceBookAccount::requestDidFailWithError(const SocialRequest& request, const SocialError& error) {
    const QVariantMap data = request.userData.toMap();
    const QString message = error.message();
    const bool tokenRefused = error.type() == QLatin1String("OAuthException") &&
                              (message.contains(QLatin1String("(#200)")) ||
                               message.contains(QLatin1String("Error validating access token")));
    // The first refusal arrives with retried false and leads to a new login; the repeated post
    // carries true, so a second refusal falls through to the error dialogue.
    if (tokenRefused && !data.value(kRetriedKey).toBool()) {
        // Log in again and send the very post that failed.
        operation_ = data.value(kOperationKey).toString();
        if (operation_ == kUpdateStatus)
            statusText_ = data.value(kTextKey).toString();
        else
            pubMessage_ = data.value(kTextKey).toString();
        // Set before the login starts, because the login may finish inside the call and
        // postToFeed() reads the flag then. _autherize() is called directly since _login() could
        // take up the refused session or stored token again.
        gRetryAfterLogin = true;
        _autherize();
        return;
    }
    QString shown = message;
    if (error.type() == QLatin1String("NetworkError")) {
        // No answer of the network's own: plain words instead of the
        // transport's text (which names the whole address).
        const int code = error.userInfo.value(QStringLiteral("error")).toMap().value(QStringLiteral("code")).toInt();
        // A network error with HTTP status 503 is worded from the status, while one with status 0
        // is worded from the transport code. A missing code reads as 0.
        shown = error.httpStatus >= 400 ? netfailure::httpStatusText(error.httpStatus)
                                        : netfailure::transportText(netfailure::fromQtNetworkError(code));
        logWarning(kLog, QStringLiteral("request failed: status %1, transport error %2").arg(error.httpStatus).arg(code));
    }
    showDialog(QStringLiteral("Facebook error: %1").arg(shown), QStringLiteral("Facebook Error"), true);
    if (CoordinatorHooks* brain = NetHooks::coordinator()) brain->increaseEmotionParameter(emotion::kShame, 10);
    enableAskQuestion();
}

// ---- helpers ---------------------------------------------------------------------------

void FaceBookAccount::storeToken(const QString& token) {
    // Remembers the kind of the last token stored, so a later login sets it back to false.
    // disconnectFBAccount() relies on this to avoid a second update.
    invalidTokenStored_ = token == kInvalidToken;
    engine_->storeServiceInfo(kServiceName,
                              {{QStringLiteral("info_type"), kAccessTokenKey}, {QStringLiteral("info_value"), token}});
}

void FaceBookAccount::dropService() { TavrelSession::removeUserServiceInfoForServiceName(kServiceName); }

void FaceBookAccount::enableAskQuestion() {
    NotificationCenter::defaultCenter().post(kAskQuestionEnable, this);
}

void FaceBookAccount::showDialog(const QString& message, const QString& title, bool autoDismissAlways) {
    NetHooks::showMessage(message, title, autoDismissAlways);
}

}  // namespace tavrel
