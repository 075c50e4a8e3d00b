#pragma once
#include <QPointer>
#include <QSslConfiguration>

#include "data/net/HttpClient.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrel {

// The HTTP client on Qt Network: one access manager for the process, a small
// disk cache for dated responses, TLS with peer verification always on and
// the deployment's CA ("tls/caFile") trusted beside the system's.
class QtHttpClient : public HttpClient {
public:
    QtHttpClient();
    ~QtHttpClient() override;

    std::shared_ptr<HttpFetch> createFetch(const HttpRequest& request) override;

    QNetworkAccessManager* manager();
    QSslConfiguration sslConfiguration();

    // Cache size for dated responses (the shared URL cache's capacity).
    static constexpr qint64 kCacheCapacity = 5242880;

    // Reads "tls/caFile" again (tests change it between runs).
    void reloadTrust();

    // A server that accepts a request and never answers must not keep the
    // request, its loading message and its listening hold forever: like the
    // phone's own HTTP client, give up after 60 s with a transport error.
    static constexpr int kDefaultTransferTimeoutMs = 60000;
    void setTransferTimeout(int ms) { transferTimeoutMs_ = ms; }
    int transferTimeout() const { return transferTimeoutMs_; }

private:
    // Points the disk cache at the documents folder's HttpCache, made again
    // when it was removed.
    void followDocumentsFolder();

    QPointer<QNetworkAccessManager> manager_;
    QSslConfiguration ssl_;
    bool sslReady_ = false;
    int transferTimeoutMs_ = kDefaultTransferTimeoutMs;
};

}  // namespace tavrel
