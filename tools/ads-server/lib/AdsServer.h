#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

namespace tavrel::sample {

// One request as the stand-in received it.
struct AdsRequest {
    QString method;
    QString path;                              // without the query
    QList<QPair<QString, QString>> query;      // decoded, in the order sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QString queryValue(const QString& key) const;  // null when missing
    bool hasQuery(const QString& key) const;
    QByteArray header(const QByteArray& name) const;
};

// Test switches. They apply to requests whose path contains `pathFilter`
// (all when empty), and to the next `remaining` of those only (all when -1).
struct AdsSwitches {
    QString pathFilter;
    int remaining = -1;
    int delayMs = 0;             // before the first byte of the reply
    int trickleBytes = 0;        // the body in pieces of this size...
    int trickleIntervalMs = 0;   // ...one every this many milliseconds
    int status = 0;              // answer this status instead (with a short body)
    bool emptyBody = false;      // 200 with an empty body
    bool silent = false;         // read the request and never answer
    bool hold = false;           // answer only when releaseHeld() is called
    bool chunked = false;        // Transfer-Encoding: chunked, one HTTP chunk per piece
    QString contentType;         // replaces the reply's Content-Type
    QByteArray body;             // replaces the reply's body when not null
    bool isActive() const;
};

// The local stand-in for the advertising service, on 127.0.0.1 only. It
// speaks plain HTTP/1.1 and closes the connection after every reply.
//
//   GET /Quil/getAd?type=Text&...&apiKey=K&count=N&preferences=P&...
//       One advertisement: the catalogue's entry number `count` (modulo its
//       size). Text advertisements come whole as text/plain; audio ones as
//       audio/mpeg (MP3) or audio/aac (ADTS AAC) in pieces, and only when
//       `preferences` begins with "1"
//       (the device can play streams), else the next text one. An unknown or
//       missing key gives 403.
//   GET /QuilMappingService.php?version=2.0&apikey=K&...
//       Two lines: the category (from "interest", see categoryFor) and the
//       parameter template. An unknown key (when one is sent) gives 403.
//   GET /iplocation.php
//       The location text, "lat:long:city:region:country".
//
// Switches can also be set per request with the headers
// X-Tavrel-Test-Delay-Ms, -Error (a status), -Empty, -Silent, -Trickle-Bytes
// and -Trickle-Ms.
class AdsServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDemoApiKey = "tavrel-ads-demo";
    // The key the deployment settings give the assistant by default ("ads/apiKey").
    static constexpr const char* kDeploymentDefaultApiKey = "731-Wq7eRt2YuIo9PaSd4FgHj6KlZx8CvBn3MqWe5RtYuP";

    // `audioDir` holds the audio advertisements (audio-1.mp3, ...); the
    // build's own folder when empty.
    explicit AdsServer(const QString& audioDir = {}, QObject* parent = nullptr);
    ~AdsServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    QString host() const;  // "127.0.0.1:PORT", as the deployment settings take it
    QString errorString() const { return error_; }

    AdsSwitches& switches() { return switches_; }
    void setSwitches(const AdsSwitches& s) { switches_ = s; }

    // Accepted API keys (the demo key and the deployment's default key by default).
    void setApiKeys(const QStringList& keys) { apiKeys_ = keys; }
    // The IP-location answer; a queue of answers is used up first, one per request.
    void setLocation(const QString& location) { location_ = location; }
    void queueLocations(const QStringList& answers) { locationQueue_ += answers; }
    // The audio pieces: `bytes` every `intervalMs` (a stream, not a download).
    void setAudioPacing(int bytes, int intervalMs) { audioPieceBytes_ = bytes, audioPieceMs_ = intervalMs; }

    struct Ad {
        bool audio = false;
        QString text;      // for a text advertisement
        QString name;      // for an audio one: the file's base name
        QByteArray contentType;  // "audio/mpeg" (MP3) or "audio/aac" (ADTS AAC)
        QByteArray bytes;  // its encoded audio
    };
    const QList<Ad>& catalogue() const { return ads_; }
    QString mappingTemplate() const;
    static QString categoryFor(const QString& interest);

    QList<AdsRequest> requests() const { return requests_; }
    int requestCount(const QString& path) const;
    void clearRequests() { requests_.clear(); }

    // Sends the replies held by the `hold` switch.
    void releaseHeld();
    int heldCount() const;

signals:
    void requestReceived(const QString& path);

private:
    struct Reply {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        bool streamed = false;  // no Content-Length: the end is the connection's close
        bool chunked = false;
        int pieceBytes = 0;
        int pieceMs = 0;
    };
    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const AdsRequest& request);
    Reply route(const AdsRequest& request);
    Reply getAd(const AdsRequest& request);
    void send(QPointer<QTcpSocket> socket, const Reply& reply);
    void sendBody(QPointer<QTcpSocket> socket, QByteArray rest, int pieceBytes, int pieceMs, bool chunked);
    void loadCatalogue(const QString& audioDir);

    QTcpServer server_;
    QString error_;
    AdsSwitches switches_;
    QStringList apiKeys_{QString::fromLatin1(kDemoApiKey), QString::fromLatin1(kDeploymentDefaultApiKey)};
    QString location_ = QStringLiteral("48.8566:2.3522:Paris:Ile-de-France:FR");
    QStringList locationQueue_;
    int audioPieceBytes_ = 4000;
    int audioPieceMs_ = 100;
    QList<Ad> ads_;
    QList<AdsRequest> requests_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QPointer<QTcpSocket>> sockets_;
    QList<QPair<QPointer<QTcpSocket>, Reply>> held_;
};

}  // namespace tavrel::sample
