/*
 * Turns each advertising request into one fetch on the shared HTTP client and passes its outcome
 * to a delegate. Both sendRequest() forms end in the one taking a parameter list, which builds the
 * URL, tags the fetch with the request ID and user data, and keeps it in fetchers_ until
 * onSuccess() or onError() takes it out. The tags travel on the fetch itself, so replies may come
 * in any order.
 */
#include "ads/net/Communicator1.h"

#include "core/Log.h"
#include "data/util/Util.h"

namespace tavrel::ads {

Communicator1::~Communicator1() {
    // The list is emptied before anything is stopped, so the loop runs over its own copy and a
    // callback would find no entry to take.
    const FetchList running = std::exchange(fetchers_, {});
    for (const auto& f : running) f->stop();
}

bool Communicator1::isAbsolute(const QString& path) {
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

QString Communicator1::constructUrlpath(const QString& path, bool /*relative*/, const Params& params,
                                        bool secure) const {
    if (isAbsolute(path)) return path;
    QString url = secure ? QStringLiteral("https://") : QStringLiteral("http://");
    url += path;
    // The "?" is added even when there are no parameters; path "x/a" with k=v ends as "x/a?k=v&".
    url += QLatin1Char('?');
    return HTTPConnector::constructUrlpath(url, params);
}

QString Communicator1::escapeURLString(const QString& text) { return Util::escapeURLString(text); }

void Communicator1::sendRequest(CommunicatorDelegate* delegate, const QString& path, bool relative,
                                const QString& methodType, const QMap<QString, QString>& params,
                                const QByteArray& data, const QString& requestID, bool secure,
                                const QVariant& userData, int timeoutInterval) {
    Params list;
    // A QMap iterates by key, so these parameters go out sorted, not in insertion order.
    for (auto it = params.cbegin(); it != params.cend(); ++it) list.append({it.key(), it.value()});
    sendRequest(delegate, path, relative, methodType, list, data, requestID, secure, userData, timeoutInterval);
}

void Communicator1::sendRequest(CommunicatorDelegate* delegate, const QString& path, bool relative,
                                const QString& methodType, const Params& params, const QByteArray& data,
                                const QString& requestID, bool secure, const QVariant& userData,
                                int timeoutInterval) {
    // There is one delegate for all requests: replies still pending from earlier calls go to this
    // one too.
    delegate_ = delegate;
    HttpRequest request;
    request.method = methodType.isEmpty() ? QStringLiteral("GET") : methodType;
    request.url = constructUrlpath(path, relative, params, secure).toUtf8();
    // An empty but non-null array still counts as a body.
    if (!data.isNull()) {
        request.body = data;
        request.hasBody = true;
    }
    // Seconds become milliseconds: 30 gives 30000, while zero and negative values give 0.
    request.timeoutMs = timeoutInterval > 0 ? timeoutInterval * 1000 : 0;
    // The advertising library's replies depend on the moment; never reuse one.
    request.mayStoreInCache = false;
    // The query carries the API key and the user's profile.
    request.mayLogQuery = false;
    // A service that is not reached is said once, by the advertising side.
    request.logsFailure = false;

    std::shared_ptr<HttpFetch> fetch = HttpClient::shared()->createFetch(request);
    fetch->userData.insert(QLatin1String(kRequestIdKey), requestID);
    if (userData.isValid()) fetch->userData.insert(QLatin1String(kOriginalUserData), userData);
    // Listed before it starts, so that a callback made during start() already finds it.
    fetchers_.append(fetch);
    fetch->start(this);
}

std::shared_ptr<HttpFetch> Communicator1::take(HttpFetch& fetch) {
    for (qsizetype i = 0; i < fetchers_.size(); ++i) {
        if (fetchers_.at(i).get() == &fetch) return fetchers_.takeAt(i);
    }
    return {};
}

void Communicator1::onSuccess(HttpFetch& fetch, const QByteArray& body) {
    // Holds the fetch until this method returns, since the list may have had the last reference
    // while its userData is still read below.
    const auto keep = take(fetch);
    const QVariant userData = fetch.userData.value(QLatin1String(kOriginalUserData));
    const QString requestId = fetch.userData.value(QLatin1String(kRequestIdKey)).toString();
    if (delegate_) delegate_->finishedWithData(body, fetch.responseHeaders(), userData, requestId);
}

void Communicator1::onError(HttpFetch& fetch, const HttpError& error) {
    const auto keep = take(fetch);
    const QVariant userData = fetch.userData.value(QLatin1String(kOriginalUserData));
    const QString requestId = fetch.userData.value(QLatin1String(kRequestIdKey)).toString();
    if (delegate_) delegate_->failedWithError(error, userData, requestId);
}

}  // namespace tavrel::ads
