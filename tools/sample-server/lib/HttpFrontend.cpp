/*
 * Bridges Qt's HTTP server and the protocol handler: a request is copied into a SampleRequest, the
 * handler runs at once, and its SampleReply is written now, after a delay, or when releaseHeld is
 * called. Postponed replies keep their responder together with a guarded socket pointer, which
 * tells whether the client is still there.
 */
#include "HttpFrontend.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <utility>

namespace tavrel::sample {

// The reply is complete when it is put here, so later changes in the store do not alter it.
struct HttpFrontend::Held {
    std::unique_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> socket;
    SampleReply reply;
};

HttpFrontend::HttpFrontend(Handler handler, bool secure) : handler_(std::move(handler)), secure_(secure) {}

// Whatever is still held is answered as the server goes.
HttpFrontend::~HttpFrontend() { releaseHeld(); }

namespace {

SampleRequest toSampleRequest(const QHttpServerRequest& r, bool secure) {
    SampleRequest s;
    switch (r.method()) {
    case QHttpServerRequest::Method::Get: s.method = "GET"; break;
    case QHttpServerRequest::Method::Put: s.method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: s.method = "DELETE"; break;
    case QHttpServerRequest::Method::Post: s.method = "POST"; break;
    case QHttpServerRequest::Method::Head: s.method = "HEAD"; break;
    case QHttpServerRequest::Method::Options: s.method = "OPTIONS"; break;
    case QHttpServerRequest::Method::Patch: s.method = "PATCH"; break;
    default: s.method = "OTHER"; break;
    }
    // Stays encoded so that "%2F" inside a name is not taken for a separator when the path is
    // split.
    s.path = r.url().path(QUrl::FullyEncoded);
    s.query = r.query();
    s.headers = r.headers();
    s.body = r.body();
    s.secure = secure;
    return s;
}

// The order is fixed by HTTP: status line, headers, then body. The length is taken from the final
// body.
void writeReply(QHttpServerResponder& responder, const SampleReply& reply) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader(QByteArrayLiteral("Content-Type"), reply.contentType);
    for (const auto& h : reply.headers) responder.writeHeader(h.first, h.second);
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

}  // namespace

bool HttpFrontend::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const SampleReply reply = handler_(toSampleRequest(request, secure_));
    // Tested before the delay, so a reply with both set is held.
    if (reply.hold) {
        held_.push_back(std::make_unique<Held>(
            Held{std::make_unique<QHttpServerResponder>(makeResponder(request, socket)), socket, reply}));
        return true;
    }
    if (reply.delayMs <= 0) {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeReply(responder, reply);
        return true;
    }
    // Answer later on the event loop; the socket may be gone by then.
    auto* held = new QHttpServerResponder(makeResponder(request, socket));
    QPointer<QTcpSocket> guard(socket);
    // Captures by value because the locals are gone when the timer fires. With this as context,
    // the timer does nothing once the frontend is destroyed.
    QTimer::singleShot(reply.delayMs, this, [held, guard, reply] {
        if (!guard) return;  // the client left; its responder cannot be used (or freed) safely
        writeReply(*held, reply);
        delete held;
    });
    return true;
}

void HttpFrontend::releaseHeld() {
    // Empties the member first, so a second call finds nothing to answer twice.
    const auto held = std::exchange(held_, {});
    for (const auto& h : held) {
        if (!h->socket) {
            (void)h->responder.release();  // the client left
            continue;
        }
        writeReply(*h->responder, h->reply);
    }
}

void HttpFrontend::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace tavrel::sample
