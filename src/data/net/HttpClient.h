#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "data/net/NetFailures.h"

namespace tavrel {

// Response headers in the order the server sent them. Lookups ignore case,
// as HTTP header names do.
class HttpHeaders {
public:
    void add(const QString& name, const QString& value) { pairs_.append({name, value}); }
    QString value(const QString& name) const;  // empty when missing
    bool contains(const QString& name) const;
    const QList<QPair<QString, QString>>& pairs() const { return pairs_; }
    bool isEmpty() const { return pairs_.isEmpty(); }

private:
    QList<QPair<QString, QString>> pairs_;
};

// One request as the request layer built it. `url` is already fully
// percent-encoded text.
struct HttpRequest {
    QString method = QStringLiteral("GET");
    QByteArray url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool hasBody = false;
    // Whether a dated response may be kept in the HTTP cache. Requests that
    // carry the session token or id are never stored.
    bool mayStoreInCache = true;
    // Time-out of the whole transfer; 0 leaves the client's own.
    int timeoutMs = 0;
    // False when the query carries what no log may hold (a key, a profile):
    // the client then logs the address without its query.
    bool mayLogQuery = true;
    // False when the caller says on the console what a failure means: the
    // client's own line is then debug chatter.
    bool logsFailure = true;

    QByteArray header(const QByteArray& name) const;
};

// A failed fetch: `code` is the HTTP status when there was one, else the
// transport error's code; `description` says what happened in plain words
// (netfailure); `data` is the reply body, if any.
struct HttpError {
    int code = 0;
    QString description;
    QByteArray data;
    // None when the server answered with the HTTP status in `code`.
    TransportFailure transport = TransportFailure::None;
};

class HttpFetch;

class HttpFetchDelegate {
public:
    virtual ~HttpFetchDelegate() = default;
    virtual void onSuccess(HttpFetch& fetch, const QByteArray& body) = 0;
    virtual void onError(HttpFetch& fetch, const HttpError& error) = 0;
};

// One asynchronous fetch. Callbacks arrive on the main thread, at most once,
// and never after stop(). While running, the fetch keeps `keepAlive` (the
// delegate's owner, when that owner lives only for this fetch).
class HttpFetch : public std::enable_shared_from_this<HttpFetch> {
public:
    explicit HttpFetch(HttpRequest request) : request_(std::move(request)) {}
    virtual ~HttpFetch() = default;
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    void start(HttpFetchDelegate* delegate, std::shared_ptr<void> keepAlive = {});
    void stop();

    const HttpRequest& request() const { return request_; }
    const HttpHeaders& responseHeaders() const { return responseHeaders_; }
    bool isRunning() const { return running_; }
    bool wasStopped() const { return stopped_; }

    QVariantMap userData;

protected:
    virtual void doStart() = 0;
    virtual void doStop() = 0;
    // For implementations: report the outcome once.
    void finishWithSuccess(const HttpHeaders& headers, const QByteArray& body);
    void finishWithError(const HttpHeaders& headers, const HttpError& error);

private:
    HttpRequest request_;
    HttpHeaders responseHeaders_;
    HttpFetchDelegate* delegate_ = nullptr;
    std::shared_ptr<void> keepAlive_;
    bool running_ = false;
    bool stopped_ = false;
};

// The HTTP client the request layer goes through. The application uses
// QtHttpClient; tests put a fake in its place.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual std::shared_ptr<HttpFetch> createFetch(const HttpRequest& request) = 0;

    // The client new request layers use. Never null: the Qt client by default.
    static HttpClient* shared();
    static void setShared(HttpClient* client);  // nullptr restores the Qt client
};

}  // namespace tavrel
