/*
 * Answers HTTP requests on the loopback address with advertisements, categories and locations, and
 * lets tests distort the replies. The catalogue is read once in the constructor; after listen(),
 * the work is driven by Qt signals and timers. Bytes gather in pending_ until a blank line ends
 * the request head, then handle() records the request, takes a reply from route(), applies the
 * switches and passes it to send(), at once or later. A client may leave while its reply waits, so
 * waiting replies hold a QPointer that send() checks.
 */
#include "AdsServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "core/DataDirs.h"

#ifndef TAVREL_ADS_SERVER_FIXTURES
// A build that defines this or the audio folder below must give a quoted string, because
// QStringLiteral() is applied to it.
#define TAVREL_ADS_SERVER_FIXTURES ""
#endif
#ifndef TAVREL_ADS_SERVER_AUDIO_DIR
#define TAVREL_ADS_SERVER_AUDIO_DIR ""
#endif

namespace tavrel::sample {
namespace {

// Applies while the blank line that ends the head has not arrived; onReadable() then answers 400
// instead of buffering more.
constexpr int kMaxRequestHead = 64 * 1024;
constexpr int kMaxDelayMs = 60000;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A test may ask for any status number, so a code not listed still gets some text after it.
    default: return "Status";
    }
}

QString decode(const QByteArray& part) { return QUrl::fromPercentEncoding(part); }

}  // namespace

// The first match wins when a key is repeated. A key sent without a value is stored as null but
// returned as empty, so null means missing: for "?a&b=2", "a" gives an empty string and "c" gives
// null.
QString AdsRequest::queryValue(const QString& key) const {
    for (const auto& p : query)
        if (p.first == key) return p.second.isNull() ? QStringLiteral("") : p.second;
    return {};
}

bool AdsRequest::hasQuery(const QString& key) const {
    for (const auto& p : query)
        if (p.first == key) return true;
    return false;
}

QByteArray AdsRequest::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool AdsSwitches::isActive() const {
    // A filter or a trickle interval alone changes nothing, so neither counts here. An empty but
    // non-null body does count, as it replaces the reply's body.
    return remaining != 0 && (delayMs > 0 || trickleBytes > 0 || status != 0 || emptyBody || silent || hold || chunked ||
                              !contentType.isEmpty() || !body.isNull());
}

AdsServer::AdsServer(const QString& audioDir, QObject* parent) : QObject(parent) {
    loadCatalogue(audioDir.isEmpty() ? datadirs::find(QStringLiteral("ads-server/audio"), QString(),
                                                      QStringLiteral(TAVREL_ADS_SERVER_AUDIO_DIR))
                                     : audioDir);
    connect(&server_, &QTcpServer::newConnection, this, &AdsServer::onNewConnection);
}

AdsServer::~AdsServer() {
    server_.close();
    // The sockets' handlers use this object's members: none may run from here on.
    for (const QPointer<QTcpSocket>& s : std::as_const(sockets_)) {
        if (!s) continue;
        // abort() can emit disconnected at once, so the handlers must be cut off first. The
        // sockets are children of server_, which is destroyed after pending_, so they are deleted
        // here while the members still exist.
        s->disconnect(this);
        s->abort();
        delete s.data();
    }
}

void AdsServer::loadCatalogue(const QString& audioDir) {
    const QString fixtures = datadirs::find(QStringLiteral("ads-server/fixtures"), QStringLiteral("text-ads.txt"),
                                            QStringLiteral(TAVREL_ADS_SERVER_FIXTURES));
    QFile texts(fixtures + QStringLiteral("/text-ads.txt"));
    QStringList textAds;
    if (texts.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : texts.readAll().split('\n')) {
            const QString t = QString::fromUtf8(line).trimmed();
            if (!t.isEmpty() && !t.startsWith(QLatin1Char('#'))) textAds << t;
        }
    }
    // Keeps at least one text advertisement in the catalogue when the file is absent or holds only
    // blank lines and comments.
    if (textAds.isEmpty()) textAds << QStringLiteral("Fresh bread every morning at Miller's Bakery.");
    QList<Ad> audio;
    // No folder found is no audio, not the current folder's.
    const QStringList files =
        audioDir.isEmpty()
            ? QStringList()
            : QDir(audioDir).entryList({QStringLiteral("*.mp3"), QStringLiteral("*.aac")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        QFile file(audioDir + QLatin1Char('/') + f);
        if (!file.open(QIODevice::ReadOnly)) continue;
        Ad ad;
        ad.audio = true;
        // Both accepted extensions are four characters long with their dot.
        ad.name = f.chopped(4);
        ad.contentType = f.endsWith(QLatin1String(".aac")) ? QByteArray("audio/aac") : QByteArray("audio/mpeg");
        ad.bytes = file.readAll();
        if (!ad.bytes.isEmpty()) audio << ad;
    }
    // Text and audio advertisements take turns, so consecutive counts give both kinds.
    for (int i = 0; i < textAds.size() || i < audio.size(); ++i) {
        // The longer list carries on alone once the other runs out: three texts and one audio give
        // text 0, audio 0, text 1, text 2.
        if (i < textAds.size()) {
            Ad ad;
            ad.text = textAds.at(i);
            ads_ << ad;
        }
        if (i < audio.size()) ads_ << audio.at(i);
    }
}

bool AdsServer::listen(quint16 port) {
    // Port 0 lets the system choose a free port, which port() reports afterwards.
    if (!server_.listen(QHostAddress::LocalHost, port)) {
        error_ = server_.errorString();
        return false;
    }
    return true;
}

quint16 AdsServer::port() const { return server_.serverPort(); }

QString AdsServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

QString AdsServer::mappingTemplate() const {
    // No arg() is applied to this text, so the doubled percent signs go out as written.
    return QStringLiteral("day=%%DAY_OF_WEEK%%;time=%%TIME_PERIOD%%;loc=%%LOCATION%%");
}

QString AdsServer::categoryFor(const QString& interest) {
    const QString i = interest.toLower();
    // The tests run in order and the first match decides, so "Music and Sport" gives 17, not 12. A
    // missing interest falls through to 7.
    if (i.contains(QLatin1String("sport"))) return QStringLiteral("17");
    if (i.contains(QLatin1String("music"))) return QStringLiteral("12");
    if (i.contains(QLatin1String("food")) || i.contains(QLatin1String("cook"))) return QStringLiteral("21");
    return QStringLiteral("7");
}

int AdsServer::requestCount(const QString& path) const {
    int n = 0;
    for (const auto& r : requests_)
        if (r.path == path) ++n;
    return n;
}

int AdsServer::heldCount() const { return int(held_.size()); }

void AdsServer::releaseHeld() {
    // Emptying held_ before sending means each reply is released once. send() drops those whose
    // client has gone, though heldCount() counted them until now.
    const auto held = std::exchange(held_, {});
    for (const auto& h : held) send(h.first, h.second);
}

void AdsServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The entry must exist before readyRead is connected, because onReadable() takes a socket
        // without one as already being answered.
        pending_.insert(socket, {});
        // Drops the sockets deleted since the last connection, so the list does not grow with
        // every request.
        sockets_.removeIf([](const QPointer<QTcpSocket>& s) { return s.isNull(); });
        sockets_.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            // This runs inside the socket's own signal, so deletion has to wait for the event
            // loop. The QPointers kept elsewhere then become null.
            socket->deleteLater();
        });
    }
}

void AdsServer::onReadable(QTcpSocket* socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end()) {
        socket->readAll();  // a request already being answered: the body is not needed
        return;
    }
    // A head may arrive over several reads, so the search for the blank line covers all bytes
    // received so far.
    it->append(socket->readAll());
    const int end = int(it->indexOf("\r\n\r\n"));
    if (end < 0) {
        if (it->size() > kMaxRequestHead) {
            pending_.erase(it);
            send(socket, Reply{400, "text/plain", "Request head too large\n"});
        }
        return;
    }
    const QByteArray head = it->left(end);
    // The head is copied out first because erase() invalidates the iterator. Removing the entry
    // also marks the request as taken, so later bytes on this connection are discarded.
    pending_.erase(it);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3) {
        send(socket, Reply{400, "text/plain", "Bad request\n"});
        return;
    }
    AdsRequest request;
    request.method = QString::fromLatin1(requestLine.at(0));
    const QByteArray target = requestLine.at(1);
    // The target is split before it is decoded, so escaped separators stay data: "/a%3Fb?c=1%262"
    // gives the path "/a?b" and the value "1&2" for "c".
    const int q = int(target.indexOf('?'));
    request.path = decode(q < 0 ? target : target.left(q));
    if (q >= 0) {
        for (const QByteArray& item : target.mid(q + 1).split('&')) {
            if (item.isEmpty()) continue;
            const int eq = int(item.indexOf('='));
            if (eq < 0)
                request.query.append({decode(item), QString()});
            else
                request.query.append({decode(item.left(eq)), decode(item.mid(eq + 1))});
        }
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = int(line.indexOf(':'));
        // Only the first colon separates, so "Host: h:80" keeps "h:80" as its value. Lines without
        // a name before a colon are dropped.
        if (colon > 0) request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    handle(socket, request);
}

void AdsServer::handle(QTcpSocket* socket, const AdsRequest& request) {
    // Recorded before the signal, so a directly connected slot already finds the request in
    // requests(). Silent and held requests are recorded too; those refused in onReadable() are
    // not.
    requests_.append(request);
    emit requestReceived(request.path);

    AdsSwitches sw;
    if (switches_.isActive() && (switches_.pathFilter.isEmpty() || request.path.contains(switches_.pathFilter))) {
        sw = switches_;
        // Only matching requests use up the count: 2 becomes 1, then 0, which makes isActive()
        // false. A negative count is left alone and never runs out.
        if (switches_.remaining > 0) --switches_.remaining;
    }
    // Per-request switches by header.
    bool ok = false;
    // These change the local copy, so they last for one request. An absent or non-numeric header
    // leaves the shared switch in force, while an explicit 0 overrides it.
    if (int v = request.header("X-Tavrel-Test-Delay-Ms").toInt(&ok); ok) sw.delayMs = v;
    if (int v = request.header("X-Tavrel-Test-Error").toInt(&ok); ok) sw.status = v;
    if (int v = request.header("X-Tavrel-Test-Trickle-Bytes").toInt(&ok); ok) sw.trickleBytes = v;
    if (int v = request.header("X-Tavrel-Test-Trickle-Ms").toInt(&ok); ok) sw.trickleIntervalMs = v;
    if (request.header("X-Tavrel-Test-Empty") == "true") sw.emptyBody = true;
    if (request.header("X-Tavrel-Test-Silent") == "true") sw.silent = true;

    if (sw.silent) return;  // the connection stays open until the client gives up

    // Runs even if the switches replace the whole reply, so a queued location is still used up.
    Reply reply = route(request);
    if (sw.status != 0) {
        reply.status = sw.status;
        reply.contentType = "text/plain";
        reply.body = QByteArray("Status ") + QByteArray::number(sw.status) + "\n";
        reply.streamed = false;
    }
    if (!sw.contentType.isEmpty()) reply.contentType = sw.contentType.toUtf8();
    if (!sw.body.isNull()) {
        reply.status = sw.status != 0 ? sw.status : 200;
        reply.body = sw.body;
        reply.streamed = false;
    }
    // Applied after the status and body switches, so it wins over both: a status of 503 with this
    // flag still goes out as an empty 200.
    if (sw.emptyBody) {
        reply.status = 200;
        reply.body.clear();
        reply.streamed = false;
    }
    if (sw.chunked) reply.chunked = true;
    if (sw.trickleBytes > 0) {
        // Also replaces the pacing that getAd() set for audio.
        reply.pieceBytes = sw.trickleBytes;
        reply.pieceMs = qMax(1, sw.trickleIntervalMs);
    }
    QPointer<QTcpSocket> guard(socket);
    // Checked before the delay, so a held reply goes out without one when released.
    if (sw.hold) {
        held_.append({guard, reply});
        return;
    }
    const int delay = qBound(0, sw.delayMs, kMaxDelayMs);
    if (delay > 0)
        QTimer::singleShot(delay, this, [this, guard, reply] { send(guard, reply); });
    else
        send(guard, reply);
}

AdsServer::Reply AdsServer::route(const AdsRequest& request) {
    if (request.method != QLatin1String("GET")) return {405, "text/plain", "Only GET\n"};
    if (request.path == QLatin1String("/Quil/getAd")) return getAd(request);
    if (request.path == QLatin1String("/QuilMappingService.php")) {
        if (request.hasQuery(QStringLiteral("apikey")) && !apiKeys_.contains(request.queryValue(QStringLiteral("apikey"))))
            return {403, "text/plain", "Unknown key\n"};
        const QString answer = categoryFor(request.queryValue(QStringLiteral("interest"))) + QLatin1Char('\n') +
                               mappingTemplate() + QLatin1Char('\n');
        return {200, "text/plain; charset=utf-8", answer.toUtf8()};
    }
    if (request.path == QLatin1String("/iplocation.php")) {
        // Each request consumes one queued answer; the fixed location returns once the queue is
        // empty.
        const QString answer = locationQueue_.isEmpty() ? location_ : locationQueue_.takeFirst();
        return {200, "text/plain; charset=utf-8", answer.toUtf8()};
    }
    return {404, "text/plain", "Not found\n"};
}

AdsServer::Reply AdsServer::getAd(const AdsRequest& request) {
    if (!apiKeys_.contains(request.queryValue(QStringLiteral("apiKey")))) return {403, "text/plain", "Unknown key\n"};
    if (ads_.isEmpty()) return {503, "text/plain", "No advertisements\n"};
    const bool canStream = request.queryValue(QStringLiteral("preferences")).startsWith(QLatin1Char('1'));
    // A missing, non-numeric or negative count becomes 0, which keeps the index below from going
    // negative.
    const qint64 count = qMax<qint64>(0, request.queryValue(QStringLiteral("count")).toLongLong());
    for (int i = 0; i < ads_.size(); ++i) {
        // With text 0, audio 0, text 1, text 2 and a count of 5, the search starts at index 1. A
        // client that can stream gets audio 0; another moves on to text 1.
        const Ad& ad = ads_.at(int((count + i) % ads_.size()));
        if (ad.audio && !canStream) continue;
        if (!ad.audio) return {200, "text/plain; charset=utf-8", ad.text.toUtf8()};
        Reply r{200, ad.contentType, ad.bytes};
        r.streamed = true;
        r.pieceBytes = audioPieceBytes_;
        r.pieceMs = audioPieceMs_;
        return r;
    }
    return {503, "text/plain", "No advertisements\n"};
}

namespace {
QByteArray piece(const QByteArray& bytes, bool chunked) {
    if (!chunked) return bytes;
    // The size is in hexadecimal, as chunked encoding requires: 26 bytes are announced as "1a".
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}
}  // namespace

void AdsServer::send(QPointer<QTcpSocket> socket, const Reply& reply) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Server: tavrel-ads-server\r\n";
    if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!reply.streamed)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    const QByteArray last = reply.chunked ? QByteArray("0\r\n\r\n") : QByteArray();
    if (reply.pieceBytes <= 0 || reply.body.size() <= reply.pieceBytes) {
        // An empty body must not pass through piece(), since a chunk of size zero would itself end
        // the chunked reply. disconnectFromHost() closes only after the written bytes have gone
        // out.
        socket->write(head + (reply.body.isEmpty() ? QByteArray() : piece(reply.body, reply.chunked)) + last);
        socket->disconnectFromHost();
        return;
    }
    // The first piece leaves with the head, without waiting. At 4000 bytes every 100 ms, a
    // 10000-byte body goes out as 4000 now, 4000 after about 100 ms and 2000 after about 200 ms.
    socket->write(head + piece(reply.body.left(reply.pieceBytes), reply.chunked));
    sendBody(socket, reply.body.mid(reply.pieceBytes), reply.pieceBytes, reply.pieceMs, reply.chunked);
}

void AdsServer::sendBody(QPointer<QTcpSocket> socket, QByteArray rest, int pieceBytes, int pieceMs, bool chunked) {
    // Each timer owns its copy of the remaining bytes and starts the next one only after writing,
    // so pieces stay in order. The chain stops if the client leaves or this object is destroyed.
    QTimer::singleShot(pieceMs, this, [this, socket, rest, pieceBytes, pieceMs, chunked] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
        socket->write(piece(rest.left(pieceBytes), chunked));
        if (rest.size() <= pieceBytes) {
            if (chunked) socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
        } else {
            sendBody(socket, rest.mid(pieceBytes), pieceBytes, pieceMs, chunked);
        }
    });
}

}  // namespace tavrel::sample
