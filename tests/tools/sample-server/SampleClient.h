/*
 * Turns Qt's asynchronous requests into one call that returns when the reply has finished or 20
 * seconds have passed, with everything the reply held copied into a plain struct. The constructor
 * settles the TLS configuration and send() attaches it to each request. The wait runs an event
 * loop, so a QCoreApplication must exist.
 */
#pragma once
// A small blocking HTTP client for the sample server's tests: one
// QNetworkAccessManager that trusts the build's test CA (and nothing else
// extra), with TLS verification on.
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <memory>

#include "SampleServer.h"
#include "core/Xml.h"

namespace tavrel::test {

struct HttpResult {
    // Stays 0 when no HTTP response came, as after a refused connection or a TLS failure; `error`
    // then tells why.
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QSslError> sslErrors;

    // Gives the first match, or an empty array when the header is absent.
    QByteArray header(const QByteArray& name) const {
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        }
        return {};
    }
    XmlDocument xml() const { return XmlDocument::parse(body); }
};

class SampleClient {
public:
    explicit SampleClient(bool trustTestCa = true) {
        ssl_ = QSslConfiguration::defaultConfiguration();
        if (trustTestCa) {
            QFile f(sample::SampleServer::caFile());
            if (f.open(QIODevice::ReadOnly)) ssl_.addCaCertificates(QSslCertificate::fromData(f.readAll(), QSsl::Pem));
        }
    }

    HttpResult send(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                    const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
        QNetworkRequest req(url);
        req.setSslConfiguration(ssl_);
        // A redirect comes back as its own 3xx result instead of being followed.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        if (!body.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
        for (const auto& h : headers) req.setRawHeader(h.first, h.second);
        QNetworkReply* reply = nam_.sendCustomRequest(req, method, body);
        HttpResult r;
        // Only records the errors. Nothing tells the reply to ignore them, so a bad certificate
        // still fails the request.
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&r](const QList<QSslError>& e) { r.sslErrors = e; });
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A reply that is already finished will not signal again, and waiting for it would use up
        // the full 20 seconds.
        if (!reply->isFinished()) done.wait(20000);
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        r.headers = reply->rawHeaderPairs();
        r.error = reply->error();
        reply->deleteLater();
        return r;
    }

private:
    QNetworkAccessManager nam_;
    QSslConfiguration ssl_;
};

}  // namespace tavrel::test
