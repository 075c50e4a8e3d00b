#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>

#include "ads/net/HTTPConnector.h"
#include "data/net/HttpClient.h"

namespace tavrel::ads {

// Receiver of the advertising request layer's replies. Callbacks arrive on
// the main thread.
class CommunicatorDelegate {
public:
    virtual ~CommunicatorDelegate() = default;
    virtual void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                                  const QString& requestId) = 0;
    // Optional: `error.code` is the HTTP status or the transport error.
    virtual void failedWithError(const HttpError& /*error*/, const QVariant& /*userData*/,
                                 const QString& /*requestId*/) {}
};

// The advertising library's own small request layer: one fetch per request
// through the shared HTTP client, with no fixed query fields, no session
// header and no checks of the reply.
class Communicator1 : public HttpFetchDelegate {
public:
    using FetchList = QList<std::shared_ptr<HttpFetch>>;
    static constexpr const char* kRequestIdKey = "requestIdKey";
    static constexpr const char* kOriginalUserData = "originalUserData";

    Communicator1() = default;
    // Stops the fetches in flight: no callback comes after this.
    ~Communicator1() override;
    Communicator1(const Communicator1&) = delete;
    Communicator1& operator=(const Communicator1&) = delete;

    // A path beginning with "http://" (or "https://") is used as the whole
    // URL and `params` are not sent; any other gets the scheme, "?" and the
    // parameters. `relative` is not used: the path decides. A null `data`
    // sends no body. Must be called on the main thread.
    void sendRequest(CommunicatorDelegate* delegate, const QString& path, bool relative, const QString& methodType,
                     const Params& params, const QByteArray& data, const QString& requestID, bool secure,
                     const QVariant& userData, int timeoutInterval);
    void sendRequest(CommunicatorDelegate* delegate, const QString& path, bool relative, const QString& methodType,
                     const QMap<QString, QString>& params, const QByteArray& data, const QString& requestID,
                     bool secure, const QVariant& userData, int timeoutInterval);

    QString constructUrlpath(const QString& path, bool relative, const Params& params, bool secure) const;
    static QString escapeURLString(const QString& text);
    static bool isAbsolute(const QString& path);

    void onSuccess(HttpFetch& fetch, const QByteArray& body) override;
    void onError(HttpFetch& fetch, const HttpError& error) override;

    CommunicatorDelegate* delegate() const { return delegate_; }
    void setDelegate(CommunicatorDelegate* d) { delegate_ = d; }
    const FetchList& fetchers() const { return fetchers_; }
    void setFetchers(const FetchList& list) { fetchers_ = list; }

private:
    std::shared_ptr<HttpFetch> take(HttpFetch& fetch);

    CommunicatorDelegate* delegate_ = nullptr;
    FetchList fetchers_;
};

}  // namespace tavrel::ads
