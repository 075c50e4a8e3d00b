#pragma once
#include <QAbstractHttpServer>
#include <functional>
#include <memory>
#include <vector>

#include "SampleServer.h"

namespace tavrel::sample {

// One listening socket (HTTP, or HTTPS when given a TLS set-up) that hands
// every request to the shared protocol handler.
class HttpFrontend : public QAbstractHttpServer {
public:
    using Handler = std::function<SampleReply(const SampleRequest&)>;
    HttpFrontend(Handler handler, bool secure);
    ~HttpFrontend() override;

    int heldCount() const { return int(held_.size()); }
    void releaseHeld();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Held;
    Handler handler_;
    bool secure_;
    std::vector<std::unique_ptr<Held>> held_;
};

}  // namespace tavrel::sample
