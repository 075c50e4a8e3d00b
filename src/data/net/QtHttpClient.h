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

private:
    QPointer<QNetworkAccessManager> manager_;
    QSslConfiguration ssl_;
    bool sslReady_ = false;
};

}  // namespace tavrel
