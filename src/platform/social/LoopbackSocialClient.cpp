/*
 * Signs the user in to a social network through the browser and then sends requests with the token
 * it obtained. A login opens a small server on this machine, sends the browser to the login page,
 * takes the redirect back with its code and trades the code for an access token. The server,
 * state_ and redirectUri_ live only as long as that login, while the token and its expiry stay
 * until logout or the next successful login. loginGeneration_ rises with every login and logout,
 * and deferred steps compare it so that an outdated one does nothing. Results reach the callers
 * through delegates.
 */
#include "platform/social/LoopbackSocialClient.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "core/Log.h"
#include "core/Settings.h"

namespace tavrel {

namespace {

constexpr const char* kLog = "Social";
// Upper limit for what is buffered of one browser connection, in bytes (16384).
constexpr qsizetype kMaxRedirectRequest = 16 * 1024;

// Sixteen bytes from the system's generator become 32 hex digits, which need no escaping in the
// address.
QString randomState() {
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

// Keys and values are escaped before QUrlQuery sees them, because it would leave a plus sign alone
// and a form decoder reads that as a space. The value "a+b&c" goes out as "a%2Bb%26c".
QByteArray formBody(const QMap<QString, QString>& params) {
    QUrlQuery q;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(it.key())),
                       QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
    return q.toString(QUrl::FullyEncoded).toLatin1();
}

// The network's error object, or one of the same shape for a failure that
// brought none.
SocialError errorFrom(int status, const QByteArray& body, const QString& transportMessage, int transportCode) {
    SocialError e;
    e.httpStatus = status;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Only an "error" that is itself an object is passed on whole; a plain text there, or a body
    // that is not JSON, gets the substitute below.
    if (doc.isObject() && doc.object().value(QStringLiteral("error")).isObject()) {
        e.userInfo = doc.object().toVariantMap();
    } else {
        e.userInfo.insert(QStringLiteral("error"),
                          QVariantMap{{QStringLiteral("type"), QStringLiteral("NetworkError")},
                                      {QStringLiteral("message"), transportMessage},
                                      // Qt Network's error code, for whoever words it for the user.
                                      {QStringLiteral("code"), transportCode}});
    }
    return e;
}

void answerBrowser(QTcpSocket* socket, int status, const QByteArray& text) {
    const QByteArray reason = status == 200 ? "OK" : (status == 404 ? "Not Found" : "Bad Request");
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tavrel</title></head><body><p>" +
                      QString::fromUtf8(text).toHtmlEscaped().toUtf8() + "</p></body></html>";
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                       "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
                       "Content-Length: " +
                       QByteArray::number(page.size()) + "\r\n\r\n" + page;
    socket->write(reply);
    // Closing waits until the written page has gone out; the disconnected signal then deletes the
    // socket, as arranged in onNewConnection().
    socket->disconnectFromHost();
}

}  // namespace

// A path ending in "/authorize" has its last word replaced, so "/oauth/authorize" becomes
// "/oauth/token"; any other path gets "/token" appended. The query belongs to the login page and
// is dropped.
QUrl SocialEndpoints::tokenUrlFor(const QUrl& authUrl) {
    QUrl u = authUrl;
    QString path = u.path();
    if (path.endsWith(QLatin1String("/authorize")))
        path = path.left(path.size() - int(qstrlen("authorize"))) + QStringLiteral("token");
    else
        path += QStringLiteral("/token");
    u.setPath(path);
    u.setQuery(QString());
    return u;
}

SocialEndpoints SocialEndpoints::fromDeploymentSettings() {
    const DeploymentSettings& s = DeploymentSettings::instance();
    SocialEndpoints e;
    e.appId = s.string(QStringLiteral("social/appId"));
    e.authUrl = QUrl(s.string(QStringLiteral("social/authUrl")));
    e.graphUrl = QUrl(s.string(QStringLiteral("social/graphUrl")));
    const QString token = s.string(QStringLiteral("social/tokenUrl"));
    e.tokenUrl = token.isEmpty() ? tokenUrlFor(e.authUrl) : QUrl(token);
    return e;
}

// A null browser selects the desktop's own. The clock is a member so that the expiry is set and
// checked against the same time source.
LoopbackSocialClient::LoopbackSocialClient(SocialEndpoints endpoints, std::shared_ptr<SocialBrowser> browser,
                                           QObject* parent)
    : QObject(parent),
      endpoints_(std::move(endpoints)),
      browser_(browser ? std::move(browser) : std::make_shared<DesktopBrowser>()),
      network_(new QNetworkAccessManager(this)),
      clock_([] { return QDateTime::currentDateTimeUtc(); }) {}

// The delegate is forgotten first, so tearing down a waiting login calls nobody.
LoopbackSocialClient::~LoopbackSocialClient() {
    loginDelegate_ = nullptr;
    stopListening();
}

// A token without a valid expiry date, or one whose date is exactly now, does not count as a
// session.
bool LoopbackSocialClient::isSessionValid() const {
    return !accessToken_.isEmpty() && expirationDate_.isValid() && expirationDate_ > clock_();
}

// The delegate is kept as a plain pointer and must stay alive until it is called, or until a
// logout or another login replaces it. A delegate that is replaced gets no call.
void LoopbackSocialClient::authorize(const QStringList& permissions, SocialSessionDelegate* delegate) {
    // A new login replaces one still waiting for its answer.
    stopListening();
    // Raised before anything else can fail, so queued results and token replies of the earlier
    // login no longer match.
    ++loginGeneration_;
    loginDelegate_ = delegate;
    server_ = new QTcpServer(this);
    // Port 0 lets the system pick a free one, and binding to the local host keeps the server
    // unreachable from other machines.
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        logWarning(kLog, QStringLiteral("cannot listen for the login's answer: %1").arg(server_->errorString()));
        stopListening();
        // The failure is queued so that the delegate is not called from inside authorize(); the
        // number is captured to drop it if another login or a logout comes first.
        const int generation = loginGeneration_;
        QMetaObject::invokeMethod(
            this, [this, generation] { if (generation == loginGeneration_) finishLogin(false, false); },
            Qt::QueuedConnection);
        return;
    }
    connect(server_, &QTcpServer::newConnection, this, &LoopbackSocialClient::onNewConnection);
    state_ = randomState();
    // Can only be built after listen() has succeeded, because it carries the port the system
    // chose.
    redirectUri_ = QUrl(QStringLiteral("http://127.0.0.1:%1/callback").arg(server_->serverPort()));

    QUrl url = endpoints_.authUrl;
    // Starting from the address's own query keeps parameters that the configured login address
    // already has.
    QUrlQuery q(url);
    q.addQueryItem(QStringLiteral("client_id"), endpoints_.appId);
    q.addQueryItem(QStringLiteral("redirect_uri"), QString::fromLatin1(QUrl::toPercentEncoding(redirectUri_.toString())));
    q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    q.addQueryItem(QStringLiteral("scope"), QString::fromLatin1(QUrl::toPercentEncoding(permissions.join(QLatin1Char(',')))));
    q.addQueryItem(QStringLiteral("state"), state_);
    url.setQuery(q);
    log(kLog, QStringLiteral("opening the login page of the social network"));
    if (!browser_->openUrl(url)) {
        logWarning(kLog, QStringLiteral("no browser could open the login page"));
        const int generation = loginGeneration_;
        QMetaObject::invokeMethod(
            this, [this, generation] { if (generation == loginGeneration_) finishLogin(false, false); },
            Qt::QueuedConnection);
    }
}

void LoopbackSocialClient::onNewConnection() {
    if (!server_) return;
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // The socket belongs to this client, not the server: it must outlive
        // stopListening(), which runs while it is still answering.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onSocketReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackSocialClient::onSocketReadable(QTcpSocket* socket) {
    // A request may arrive in pieces. What came before is kept as a property of the socket, so
    // each connection has its own buffer.
    QByteArray buffered = socket->property("tavrelBuffer").toByteArray() + socket->readAll();
    if (buffered.size() > kMaxRedirectRequest) {
        answerBrowser(socket, 400, "The request was too large.");
        return;
    }
    // An empty line ends the request's headers; until it is there, the data is only stored.
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("tavrelBuffer", buffered);
        return;
    }
    socket->setProperty("tavrelBuffer", QByteArray());
    // A request line such as "GET /callback?code=abc&state=123 HTTP/1.1" splits into three parts,
    // of which the second holds the path and query.
    const QList<QByteArray> requestLine = buffered.left(buffered.indexOf("\r\n")).split(' ');
    if (requestLine.size() < 2 || requestLine[0] != "GET") {
        answerBrowser(socket, 400, "This address only takes the social network's answer.");
        return;
    }
    QUrl url = redirectUri_;
    const QByteArray target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    // Browsers also ask for other things, such as an icon; those get a 404 and leave the waiting
    // login untouched.
    if (path != "/callback") {
        answerBrowser(socket, 404, "Not found.");
        return;
    }
    url.setQuery(question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1)), QUrl::StrictMode);
    if (takeRedirect(url))
        answerBrowser(socket, 200, "Tavrel has your answer. You can close this page and return to Tavrel.");
    else
        answerBrowser(socket, 400, "This answer does not belong to a login in progress.");
}

bool LoopbackSocialClient::handleOpenURL(const QUrl& url) { return takeRedirect(url); }

// Shared by the local server and handleOpenURL(). True means that the answer belonged to the
// waiting login, not that the login succeeded, so a refusal also returns true.
bool LoopbackSocialClient::takeRedirect(const QUrl& url) {
    if (!server_ || state_.isEmpty()) return false;
    const QUrlQuery q(url);
    // A wrong or absent state returns before anything is changed, so the login goes on waiting for
    // its real answer.
    if (q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state_) return false;
    const QString error = q.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const QString code = q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // With state_ empty, loading the same address again is refused by the check at the top. The
    // server itself keeps running until finishLogin().
    state_.clear();  // one answer per login
    if (!error.isEmpty() || code.isEmpty()) {
        log(kLog, QStringLiteral("the login was not completed (%1)").arg(error.isEmpty() ? QStringLiteral("no code") : error));
        // "access_denied" is the standard OAuth code for a refusal, and an answer with neither
        // error nor code is treated alike. Another code, such as "server_error", is reported as a
        // failure that was not cancelled.
        const bool cancelled = error.isEmpty() || error == QLatin1String("access_denied");
        const int generation = loginGeneration_;
        // Answered after the browser has had its page.
        QMetaObject::invokeMethod(
            this, [this, generation, cancelled] { if (generation == loginGeneration_) finishLogin(false, cancelled); },
            Qt::QueuedConnection);
        return true;
    }
    exchangeCode(code);
    return true;
}

// The redirect address must equal the one sent to the login page, as OAuth requires, so this has
// to run before stopListening() clears it.
void LoopbackSocialClient::exchangeCode(const QString& code) {
    QNetworkRequest request(endpoints_.tokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = formBody({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                      {QStringLiteral("code"), code},
                                      {QStringLiteral("redirect_uri"), redirectUri_.toString()},
                                      {QStringLiteral("client_id"), endpoints_.appId}});
    QNetworkReply* reply = network_->post(request, body);
    const int generation = loginGeneration_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
        reply->deleteLater();
        // The reply is already marked for deletion here, so an outdated one is freed without
        // touching the session.
        if (generation != loginGeneration_) return;
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        const QString token = answer.value(QStringLiteral("access_token")).toString();
        if (reply->error() != QNetworkReply::NoError || token.isEmpty()) {
            logWarning(kLog, QStringLiteral("the token exchange failed: %1").arg(reply->errorString()));
            finishLogin(false, false);
            return;
        }
        // Token and expiry are set before finishLogin(), so a delegate that checks the session in
        // its callback sees the new one.
        accessToken_ = token;
        // Going through a variant accepts both 3600 and "3600". A missing, zero or unreadable
        // value gives 0 and the token is taken as not expiring.
        const qint64 expiresIn = answer.value(QStringLiteral("expires_in")).toVariant().toLongLong();
        expirationDate_ = expiresIn > 0 ? clock_().addSecs(expiresIn) : distantFuture();
        finishLogin(true, false);
    });
}

// Everything about the login is cleared before the delegate is called, so the delegate may start a
// new login from within its callback without having it torn down afterwards.
void LoopbackSocialClient::finishLogin(bool ok, bool cancelled) {
    SocialSessionDelegate* delegate = loginDelegate_;
    loginDelegate_ = nullptr;
    stopListening();
    if (!delegate) return;
    if (ok)
        delegate->fbDidLogin();
    else
        delegate->fbDidNotLogin(cancelled);
}

// May be called repeatedly or with no server running. Deletion is deferred because this can run
// while the server's own signal is being handled.
void LoopbackSocialClient::stopListening() {
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
    state_.clear();
    redirectUri_.clear();
}

// The local session ends at once, whatever becomes of the network call, whose result is ignored. A
// login still under way is dropped without a call to its delegate.
void LoopbackSocialClient::logout(SocialSessionDelegate* delegate) {
    if (!accessToken_.isEmpty() && endpoints_.graphUrl.isValid()) {
        // Best effort: the token stops working at the network too.
        QUrl url = endpoints_.graphUrl;
        url.setPath(url.path() + QStringLiteral("/me/permissions"));
        QNetworkRequest request(url);
        // The header is built from the token before it is cleared below.
        request.setRawHeader("Authorization", "Bearer " + accessToken_.toUtf8());
        QNetworkReply* reply = network_->deleteResource(request);
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    accessToken_.clear();
    expirationDate_ = QDateTime();
    ++loginGeneration_;
    loginDelegate_ = nullptr;
    stopListening();
    if (delegate) delegate->fbDidLogout();
}

// The method decides where the parameters travel: POST and PUT carry them as a form body, others
// in the query. The delegate may be null; otherwise it must stay alive until the reply has
// finished.
void LoopbackSocialClient::requestWithGraphPath(const SocialRequest& request, SocialRequestDelegate* delegate) {
    QUrl url = endpoints_.graphUrl;
    QString path = request.graphPath;
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    // Each segment is escaped, so a path cannot leave the graph address.
    QStringList segments;
    // Empty parts are skipped, so "/me//friends/" ends up as "me/friends", and a segment "a b"
    // becomes "a%20b".
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    // The text is already escaped, and strict mode takes it as such; the default mode would escape
    // the percent signs again and turn "%20" into "%2520".
    url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/') + segments.join(QLatin1Char('/')), QUrl::StrictMode);
    const QString method = request.method.toUpper();
    QByteArray body;
    if (method == QLatin1String("POST") || method == QLatin1String("PUT")) {
        body = formBody(request.params);
    } else if (!request.params.isEmpty()) {
        // This replaces any query the configured graph address has.
        url.setQuery(QString::fromLatin1(formBody(request.params)));
    }
    QNetworkRequest netRequest(url);
    // Without a token the request still goes out, only without the header.
    if (!accessToken_.isEmpty()) netRequest.setRawHeader("Authorization", "Bearer " + accessToken_.toUtf8());
    if (!body.isEmpty())
        netRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = network_->sendCustomRequest(netRequest, method.toLatin1(), body);
    connect(reply, &QNetworkReply::finished, this, [reply, request, delegate] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray data = reply->readAll();
        if (!delegate) return;
        // The status is 0 when no HTTP answer came, for instance when the connection was refused;
        // the delegate then hears only of the failure.
        if (status > 0) delegate->requestDidReceiveResponse(request, status);
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            // A successful answer whose body is not JSON still counts as loaded and hands over a
            // null variant.
            delegate->requestDidLoad(request, QJsonDocument::fromJson(data).toVariant());
            return;
        }
        delegate->requestDidFailWithError(request, errorFrom(status, data, reply->errorString(), int(reply->error())));
    });
}

}  // namespace tavrel
