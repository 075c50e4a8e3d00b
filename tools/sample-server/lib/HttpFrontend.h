#pragma once
#include <QAbstractHttpServer>
#include <functional>

#include "SampleServer.h"

namespace tavrel::sample {

// One listening socket (HTTP, or HTTPS when given a TLS set-up) that hands
// every request to the shared protocol handler.
class HttpFrontend : public QAbstractHttpServer {
public:
    using Handler = std::function<SampleReply(const SampleRequest&)>;
    HttpFrontend(Handler handler, bool secure);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Handler handler_;
    bool secure_;
};

}  // namespace tavrel::sample
