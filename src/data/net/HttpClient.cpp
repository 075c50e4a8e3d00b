/*
 * Carries a fetch from start to its single outcome and picks the client that new requests go
 * through. start() arms the fetch. After that, whichever comes first of stop(),
 * finishWithSuccess() and finishWithError() clears running_, and a late outcome finds it false and
 * is dropped. Header lookups return the first match in list order.
 */
#include "data/net/HttpClient.h"

#include "data/net/QtHttpClient.h"

namespace tavrel {

QString HttpHeaders::value(const QString& name) const {
    for (const auto& p : pairs_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

bool HttpHeaders::contains(const QString& name) const {
    for (const auto& p : pairs_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

void HttpFetch::start(HttpFetchDelegate* delegate, std::shared_ptr<void> keepAlive) {
    if (running_ || stopped_) return;
    delegate_ = delegate;
    keepAlive_ = std::move(keepAlive);
    running_ = true;
    doStart();
}

void HttpFetch::stop() {
    if (stopped_) return;
    stopped_ = true;
    // Remembered before the flag is cleared, so doStop() runs only for a fetch in progress. An
    // outcome reported from inside doStop() is already ignored.
    const bool wasRunning = running_;
    running_ = false;
    delegate_ = nullptr;
    if (wasRunning) doStop();
    keepAlive_.reset();
}

void HttpFetch::finishWithSuccess(const HttpHeaders& headers, const QByteArray& body) {
    if (!running_) return;
    running_ = false;
    responseHeaders_ = headers;
    // The delegate may drop its last reference to this fetch while handling it.
    auto self = shared_from_this();
    // Moved to a local so the delegate's owner outlives the callback and is let go on return.
    auto keep = std::move(keepAlive_);
    if (auto* d = std::exchange(delegate_, nullptr)) d->onSuccess(*this, body);
}

void HttpFetch::finishWithError(const HttpHeaders& headers, const HttpError& error) {
    if (!running_) return;
    running_ = false;
    responseHeaders_ = headers;
    auto self = shared_from_this();
    auto keep = std::move(keepAlive_);
    // The pointer is cleared before the call, because the delegate may be gone once it returns.
    if (auto* d = std::exchange(delegate_, nullptr)) d->onError(*this, error);
}

namespace {
HttpClient*& sharedOverride() {
    static HttpClient* c = nullptr;
    return c;
}
}  // namespace

HttpClient* HttpClient::shared() {
    // The Qt client is built on the first call that finds no override.
    if (sharedOverride()) return sharedOverride();
    static QtHttpClient qt;
    return &qt;
}

void HttpClient::setShared(HttpClient* client) { sharedOverride() = client; }

}  // namespace tavrel
