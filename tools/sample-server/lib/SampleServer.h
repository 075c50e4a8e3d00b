#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <memory>
#include <optional>

namespace tavrel::sample {

class SampleStore;
class HttpFrontend;

// One request as the handlers see it, independent of the socket it came on.
struct SampleRequest {
    QByteArray method;  // "GET", "POST", "PUT", "DELETE"
    QString path;       // percent-encoded, as received
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool secure = false;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when missing
};

struct SampleReply {
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;  // answer after this long (test switch)
    bool hold = false;  // answer only when the server is told to let go (test switch)
};

// What the server can be told to add to its replies. Each field applies to
// every reply while set (a standing announcement only to sign-in replies); a request may also set them for itself alone with
// the headers "X-Tavrel-Test-Version-Rule", "-Patch-Version",
// "-Announcement", "-Announcement-Viewable", "-New-Terms", "-Delay-Ms" and
// "-Error" (an HTTP status, answered with an XML error body). The fixture
// file "server.xml" can set the same defaults.
struct TestSwitches {
    QString versionRule;         // "major", "minor" or empty
    QString patchVersion;        // empty: no "patch_version"
    QString announcement;        // empty: none
    bool announcementViewable = false;
    bool newTerms = false;       // every authenticated reply asks for new terms
    int delayMs = 0;
    int errorStatus = 0;         // 0: no forced error
    // Set on the server only: replies wait, unanswered, until
    // SampleServer::releaseHeld() (a server that hangs, for as long as a
    // test needs it to).
    bool hold = false;
    // Set on the server only: a web page (status 200, text/html) instead of
    // the reply, as a captive portal or a proxy's error page would answer.
    bool webPage = false;
    // Set on the server (not by headers): the switches above apply only to
    // requests whose path holds this text, and only to this many of them
    // (-1: every one).
    QString pathFilter;
    int remaining = -1;
};

// The local stand-in for the assistant's application server: the REST
// protocol under "/Pelmora/rest", resources under "/Pelmora", the
// reverse-geocoding operation under "/geo" and a small social-network
// stand-in under "/social". Everything it serves comes from a fixture
// folder; changes live in memory for the run. It only ever listens on
// 127.0.0.1.
class SampleServer : public QObject {
    Q_OBJECT
public:
    // dataDir empty: the fixtures installed beside the program, else the
    // source tree's.
    explicit SampleServer(const QString& dataDir = {}, QObject* parent = nullptr);
    ~SampleServer() override;

    bool isValid() const;  // the fixtures loaded
    QString errorString() const;
    QString dataDir() const { return dataDir_; }

    // Listens on 127.0.0.1 (port 0 picks a free one). HTTPS uses the given
    // certificate and key (PEM); empty paths take the build's test ones.
    bool listen(quint16 httpPort, quint16 httpsPort, const QString& certFile = {}, const QString& keyFile = {});
    quint16 httpPort() const { return httpPort_; }
    quint16 httpsPort() const { return httpsPort_; }
    QList<QHostAddress> listeningAddresses() const;

    // The whole protocol, for any front end (and for tests without sockets).
    SampleReply handle(const SampleRequest& request);

    TestSwitches& switches() { return switches_; }
    // The replies the hold switch keeps back: how many wait, and sending
    // them all now (to clients still connected).
    int heldCount() const;
    void releaseHeld();

    // What the run has received, for tests and the console.
    QStringList feedback() const;
    QStringList socialPosts() const;
    QStringList customActions() const;  // "itemId:action" in arrival order
    // The server's copy of a list ("skill/source", e.g. "1/11"): its item ids
    // in order, and one value of one item (empty when either is missing).
    QStringList itemIds(const QString& list) const;
    QString itemValue(const QString& list, const QString& itemId, const QString& refId) const;
    // What a user changed on a skill ("hidden" among them); empty when unchanged.
    QString userSkillValue(const QString& userName, const QString& skillId, const QString& refId) const;
    // What a user's linked service holds under `type` (empty when nothing).
    QString userServiceData(const QString& userName, const QString& service, const QString& type) const;
    // The requests received, latest last (the most recent 1000; bodies left
    // out, they may hold passwords), and how many came in all.
    QList<SampleRequest> requests() const { return requests_; }
    int requestCount() const { return requestCount_; }
    // The answer of a captcha the server handed out (tests only know the hash).
    QString captchaAnswerForHash(const QString& hash) const;

    static QString defaultDataDir();
    static QString defaultTlsDir();  // holds ca.pem, server.pem, server.key
    // The test CA a client must trust (deployment setting "tls/caFile").
    static QString caFile();

private:
    QString dataDir_;
    std::unique_ptr<SampleStore> store_;
    TestSwitches switches_;
    std::unique_ptr<HttpFrontend> http_;
    std::unique_ptr<HttpFrontend> https_;
    quint16 httpPort_ = 0;
    quint16 httpsPort_ = 0;
    QList<SampleRequest> requests_;
    int requestCount_ = 0;
};

}  // namespace tavrel::sample
