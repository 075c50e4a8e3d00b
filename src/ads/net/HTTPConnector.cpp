/*
 * Fetches one plain http address on a thread of its own and passes the body to a delegate.
 * sendGetRequest() starts the thread, main() builds a Work and an event loop there, and the
 * socket's signals drive Work until end() quits the loop. Received bytes collect in head_ until
 * the head is complete; then feedBody() strips the framing into body_, drain() cuts that into
 * blocks, and handleBlock() gathers them in buffer_ for the delegate. finish() and fail() are the
 * two ways out, and ended_ lets only the first of them report. Other threads reach a running Work
 * only through a queued call made under workMutex_.
 */
#include "ads/net/HTTPConnector.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "ads/net/ServiceReach.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "data/util/Util.h"

namespace tavrel::ads {
namespace {

// Splits "http://host[:port]/target" into its authority and the request
// target as given (so the query goes out exactly as the caller escaped it).
bool splitUrl(const QString& url, QString* authority, QByteArray* target) {
    static const QString scheme = QStringLiteral("http://");
    if (!url.startsWith(scheme, Qt::CaseInsensitive)) return false;
    const QString rest = url.mid(scheme.size());
    int cut = int(rest.size());
    // The earliest of the three characters ends the authority, so "h:8080?x=/" is cut at the "?"
    // and not at the later slash.
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const int i = int(rest.indexOf(stop));
        if (i >= 0 && i < cut) cut = i;
    }
    *authority = rest.left(cut);
    QString t = rest.mid(cut);
    // A fragment is never sent to the server.
    const int hash = int(t.indexOf(QLatin1Char('#')));
    if (hash >= 0) t.truncate(hash);
    // A request target must begin with a slash: "?x=1" becomes "/?x=1", and an empty one becomes
    // "/".
    if (t.isEmpty() || t.startsWith(QLatin1Char('?'))) t.prepend(QLatin1Char('/'));
    // Nothing outside printable ASCII may reach the request line (a space or
    // a line end would change the request): such bytes go percent-encoded.
    const QByteArray raw = t.toUtf8();
    target->clear();
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        // "%" lies inside this range and passes unchanged, so text that is already escaped is not
        // escaped twice. A space (0x20) becomes "%20".
        if (c > 0x20 && c < 0x7F) {
            target->append(ch);
        } else {
            target->append('%');
            target->append(hex[c >> 4]);
            target->append(hex[c & 0xF]);
        }
    }
    return !authority->isEmpty();
}

}  // namespace

// The work of one request, living on the worker thread.
class HTTPConnector::Work : public QObject {
public:
    // Must be built on the worker thread: the socket and timers belong to the thread that creates
    // them, and their signals are served by the loop that main() runs there.
    Work(HTTPConnector& c, QEventLoop& loop) : c_(c), loop_(loop) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { timedOut(); });
        stallTimer_.setSingleShot(true);
        QObject::connect(&stallTimer_, &QTimer::timeout, this, [this] { timedOut(); });
        QObject::connect(&socket_, &QTcpSocket::connected, this, [this] { sendRequest(); });
        QObject::connect(&socket_, &QTcpSocket::readyRead, this, [this] { onData(); });
        QObject::connect(&socket_, &QTcpSocket::disconnected, this, [this] { onEnd(); });
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, this,
                         [this](QAbstractSocket::SocketError e) { onSocketError(e); });
    }
    ~Work() override {
        timer_.stop();
        stallTimer_.stop();
        // Disconnected before the abort, so that signals raised by closing the socket do not call
        // back into an object being destroyed.
        socket_.disconnect(this);
        socket_.abort();
    }

    void start() {
        // The code reported if nothing better is learned before the request fails.
        c_.statusCode_.store(kCodeNoReply);
        if (c_.requestTimeOut_ > 0) {
            // Rounded to milliseconds but at least 1, so 1.5 gives 1500 and a tiny positive value
            // does not become 0. Started before connecting, so it covers name lookup, connection
            // and head as well.
            timer_.setInterval(std::max(1, int(std::lround(c_.requestTimeOut_ * 1000.0))));
            timer_.start();
        }
        if (c_.streamCanceld_.load()) {  // stopped before the worker got going
            fail();
            return;
        }
        QString authority;
        if (!splitUrl(c_.urlPath_, &authority, &target_)) {
            log("ADS", QStringLiteral("err: not a plain http address: %1").arg(loggableUrl(c_.urlPath_)));
            fail();
            return;
        }
        const QUrl hostUrl(QStringLiteral("http://") + authority);
        if (!hostUrl.isValid() || hostUrl.host().isEmpty()) {
            // A name that is not a host name cannot resolve: the same news as
            // one the resolver does not know.
            log("ADS", QStringLiteral("err: bad host in %1").arg(loggableUrl(c_.urlPath_)));
            c_.statusCode_.store(kCodeHostNotFound);
            fail();
            return;
        }
        authority_ = authority.toUtf8();
        // The port defaults to 80. The bare host is used to connect, while the Host header keeps
        // the authority as written.
        socket_.connectToHost(hostUrl.host(), quint16(hostUrl.port(80)));
    }

    bool ended() const { return ended_; }

    // The time-out, or a stop from outside.
    void timedOut() {
        if (ended_) return;
        c_.streamCanceld_.store(true);
        // Stored again although cancelRequest() has done so: the worker may have put the HTTP
        // status there before this queued call ran.
        c_.statusCode_.store(kCodeTimedOut);
        fail();
    }

private:
    // How the end of the body is recognised: after a counted number of bytes, at a chunk of size
    // zero, or when the connection closes.
    enum class Framing { Length, Chunked, Close };

    void sendRequest() {
        QByteArray req = "GET " + target_ + " HTTP/1.1\r\n";
        req += "Host: " + authority_ + "\r\n";
        req += "Icy-MetaData: 1\r\n";
        // Asks the server to close after the reply, which is what ends a body that has neither a
        // length nor chunks.
        req += "Connection: close\r\n\r\n";
        socket_.write(req);
    }

    void onData() {
        if (ended_) return;
        const QByteArray raw = socket_.readAll();
        if (raw.isEmpty()) return;
        // The network has sent something: no stall. The guard starts again
        // once the delegate has taken these bytes (below), so the time the
        // delegate holds the stream back (a player waiting for a free buffer)
        // never counts as the network's.
        stallTimer_.stop();
        if (!headDone_) {
            head_ += raw;
            // The head may arrive in several reads, so the search covers everything collected so
            // far. The size limit applies only while the blank line is still missing.
            const int end = int(head_.indexOf("\r\n\r\n"));
            if (end < 0) {
                if (head_.size() > kMaxResponseHead) fail();
                return;
            }
            // Bytes that came in the same read after the blank line already belong to the body.
            const QByteArray rest = head_.mid(end + 4);
            parseHead(head_.left(end));
            head_.clear();
            headDone_ = true;
            feedBody(rest);
        } else {
            feedBody(raw);
        }
        if (ended_) return;
        drain();
        // A body known to be complete ends the request without waiting for the server to close.
        if (!ended_ && bodyComplete_) finish();
        // Before the first block the request time-out is still running, so the stall guard is not
        // needed yet.
        if (!ended_ && blocksRead_ > 0) watchForStall();
    }

    void watchForStall() {
        const double seconds = c_.stallTimeOut_.load();
        if (seconds <= 0) return;
        stallTimer_.start(std::max(1, int(std::lround(seconds * 1000.0))));
    }

    // Lines are split at the line feed and trimmed, which also removes the carriage return. A bad
    // status line is only noted in hasHeader_; the failure follows when the first body block is
    // handled.
    void parseHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int code = statusLine.value(1).toInt(&ok);
        const QByteArray proto = statusLine.value(0);
        // Both "HTTP/1.1 200 OK" and the streaming servers' "ICY 200 OK" pass, each giving 200.
        hasHeader_ = ok && code >= 100 && code <= 999 && (proto.startsWith("HTTP/") || proto == "ICY");
        httpStatus_ = code;
        qint64 length = -1;
        bool chunked = false;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = int(line.indexOf(':'));
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // A length that is not a number counts as absent, so the body then runs until the
            // connection closes.
            if (name == "content-type") contentType_ = QString::fromLatin1(value);
            else if (name == "content-length") length = value.toLongLong(&ok), length = ok ? length : -1;
            else if (name == "transfer-encoding") chunked = value.toLower().contains("chunked");
        }
        // Chunked framing wins over a content length when the reply has both.
        if (chunked) {
            framing_ = Framing::Chunked;
        } else if (length >= 0) {
            framing_ = Framing::Length;
            remaining_ = length;
            bodyComplete_ = length == 0;
        } else {
            framing_ = Framing::Close;
        }
    }

    // Turns received bytes into body bytes, undoing the transfer framing.
    void feedBody(const QByteArray& raw) {
        // Bytes after the end of the body are dropped.
        if (raw.isEmpty() || bodyComplete_) return;
        switch (framing_) {
        case Framing::Close:
            body_ += raw;
            break;
        case Framing::Length: {
            // With 10 bytes remaining and 14 received, 10 are taken and the body is complete.
            const qint64 take = std::min<qint64>(remaining_, raw.size());
            body_ += raw.left(take);
            remaining_ -= take;
            if (remaining_ == 0) bodyComplete_ = true;
            break;
        }
        case Framing::Chunked:
            chunkRaw_ += raw;
            decodeChunks();
            break;
        }
    }

    // Runs until it needs more bytes than chunkRaw_ holds, then returns and resumes from
    // chunkLeft_ and expectCrLf_ on the next read, so a chunk may be split anywhere. For "5",
    // CRLF, "hello", CRLF, "0", CRLF it reads size 5, moves "hello" to body_, skips the two
    // line-end bytes and completes at size 0.
    void decodeChunks() {
        for (;;) {
            if (chunkLeft_ > 0) {
                const qint64 take = std::min<qint64>(chunkLeft_, chunkRaw_.size());
                if (take == 0) return;
                body_ += chunkRaw_.left(take);
                chunkRaw_.remove(0, take);
                chunkLeft_ -= take;
                if (chunkLeft_ == 0) expectCrLf_ = true;
                continue;
            }
            if (expectCrLf_) {
                if (chunkRaw_.size() < 2) return;
                chunkRaw_.remove(0, 2);
                expectCrLf_ = false;
            }
            const int eol = int(chunkRaw_.indexOf("\r\n"));
            if (eol < 0) {
                if (chunkRaw_.size() > 1024) fail();  // no chunk-size line is that long
                return;
            }
            bool ok = false;
            // Anything after a semicolon is a chunk extension and is ignored. The size is
            // hexadecimal: "1A" means 26 bytes.
            const QByteArray sizeText = chunkRaw_.left(eol).split(';').value(0).trimmed();
            const qint64 size = sizeText.toLongLong(&ok, 16);
            chunkRaw_.remove(0, eol + 2);
            if (!ok || size < 0) {
                fail();
                return;
            }
            if (size == 0) {  // the trailers are of no interest
                bodyComplete_ = true;
                return;
            }
            chunkLeft_ = size;
        }
    }

    // Hands the body on in reads of at most one block, as a blocking read would.
    void drain() {
        // 5000 waiting bytes go out as 2048, 2048 and 904. ended_ is checked each round because
        // handling a block can fail the request.
        while (!ended_ && !body_.isEmpty()) {
            const QByteArray block = body_.left(kReadBlock);
            body_.remove(0, block.size());
            handleBlock(block);
        }
    }

    void handleBlock(const QByteArray& block) {
        // The first block decides whether the reply is accepted, so a status other than 200 is
        // reported here, once body bytes exist. The delegate hears of the start before it gets any
        // chunk.
        if (blocksRead_ == 0) {
            if (c_.streamCanceld_.load()) return fail();
            if (!hasHeader_) return fail();
            c_.statusCode_.store(httpStatus_);
            if (httpStatus_ != 200) return fail();
            // A stream type exactly (a parameter after it makes it not audio).
            const QString type = contentType_.trimmed();
            auto is = [&](const char* t) { return type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
            int kind = 0;
            if (is("audio/mpeg") || is("audio/x-mpeg"))
                kind = kAudioMp3;
            else if (is("audio/aac") || is("audio/aacp") || is("audio/x-aac"))
                kind = kAudioAac;
            // An unknown type is not refused; its body is collected and handed over whole at the
            // end, under the smaller limit.
            audio_ = kind != 0;
            // The time-out applies until the first bytes only.
            timer_.stop();
            if (auto* d = c_.delegate_.load()) d->httpConnectorStartReceivingData(kind);
            if (ended_) return;
        }
        ++blocksRead_;
        buffer_ += block;
        const int chunk = c_.chunckSize_;
        if (audio_ && chunk > 0) {
            // The size is a threshold, not an exact length: with 5000 and full blocks of 2048, the
            // delegate gets 6144 bytes after the third block.
            if (buffer_.size() >= chunk) {
                const QByteArray out = std::exchange(buffer_, {});
                if (auto* d = c_.delegate_.load()) d->httpConnectorChunckReady(out);
            }
            return;
        }
        const int cap = audio_ ? kMaxWholeAudioBody : kMaxTextBody;
        // A body of exactly the limit is accepted: 262144 bytes of text pass, one more fails.
        if (buffer_.size() > cap) {
            log("ADS", QStringLiteral("err: reply body over %1 bytes from %2").arg(cap).arg(loggableUrl(c_.urlPath_)));
            // The status 200 stored with the first block must not be reported as the failure's
            // code.
            c_.statusCode_.store(kCodeNoReply);
            fail();
        }
    }

    void onEnd() {
        if (ended_) return;
        // The socket may still hold bytes that were not read before the connection closed; they
        // may complete the body.
        if (socket_.bytesAvailable() > 0) onData();
        if (ended_) return;
        if (!headDone_ || !bodyComplete_) {
            // The end came early: a reply cut off (or none at all) is a failed read.
            if (!(headDone_ && framing_ == Framing::Close)) return fail();
        }
        finish();
    }

    // Hands over what is left in buffer_: the last audio bytes below the chunk size, or the whole
    // of any other body.
    void finish() {
        if (ended_) return;
        drain();
        if (ended_) return;
        if (!buffer_.isEmpty()) {
            const QByteArray out = std::exchange(buffer_, {});
            if (auto* d = c_.delegate_.load()) d->httpConnectorChunckReady(out);
        }
        if (ended_) return;
        // A reply without body bytes counts as a failure even with status 200, for example one
        // with a content length of 0.
        if (blocksRead_ == 0) return fail();
        serviceAnswered();
        // Ended before the delegate is told, so that nothing can be reported after this last call.
        end();
        if (auto* d = c_.delegate_.load()) d->httpConnectorFinishedSuccessfully();
    }

    void onSocketError(QAbstractSocket::SocketError e) {
        if (ended_) return;
        // The server closing the connection is the normal end of many replies; onEnd() judges
        // whether the body was complete.
        if (e == QAbstractSocket::RemoteHostClosedError) return onEnd();
        if (e == QAbstractSocket::HostNotFoundError && blocksRead_ == 0) c_.statusCode_.store(kCodeHostNotFound);
        if (blocksRead_ == 0) {
            // Not reached at all: said once for the service, not per request.
            logDebug("ADS", QStringLiteral("err: %1 (%2)").arg(socket_.errorString(), loggableUrl(c_.urlPath_)));
            serviceUnreachable(QString::fromUtf8(authority_) + QStringLiteral(": ") + socket_.errorString());
        } else {
            log("ADS", QStringLiteral("err: %1 (%2)").arg(socket_.errorString(), loggableUrl(c_.urlPath_)));
        }
        fail();
    }

    // Reports whichever code was stored last, so callers with a more exact code store it first.
    // Calls after the end do nothing.
    void fail() {
        if (ended_) return;
        end();
        if (auto* d = c_.delegate_.load()) d->httpConnectorFailed(c_.statusCode_.load());
    }

    void end() {
        // Set first, since the handlers test it before doing anything. The signals are then cut
        // before the abort, which could otherwise lead back into onEnd().
        ended_ = true;
        timer_.stop();
        stallTimer_.stop();
        socket_.disconnect(this);
        socket_.abort();
        loop_.quit();
    }

    HTTPConnector& c_;
    QEventLoop& loop_;
    QTcpSocket socket_;
    QTimer timer_;       // the time-out, until the first bytes
    QTimer stallTimer_;  // a network that goes quiet after them
    QByteArray authority_;
    QByteArray target_;
    bool ended_ = false;
    bool headDone_ = false;
    bool hasHeader_ = false;
    int httpStatus_ = 0;
    QString contentType_;
    QByteArray head_;
    Framing framing_ = Framing::Close;
    // Body bytes still to come; used with Framing::Length only.
    qint64 remaining_ = 0;
    bool bodyComplete_ = false;
    // Received but undecoded bytes, kept between reads because a size line may arrive in parts.
    QByteArray chunkRaw_;
    qint64 chunkLeft_ = 0;
    bool expectCrLf_ = false;
    QByteArray body_;
    // Zero until a first block has been accepted; this separates a request with no usable reply
    // from a stream that broke off.
    int blocksRead_ = 0;
    bool audio_ = false;
    // Body bytes not yet given to the delegate.
    QByteArray buffer_;
};

HTTPConnector::HTTPConnector() = default;

HTTPConnector::~HTTPConnector() {
    std::lock_guard<std::mutex> lock(joinMutex_);
    if (!worker_.joinable()) return;
    if (worker_.get_id() == std::this_thread::get_id()) {
        // Released by the worker itself at its very end: nothing is left to run.
        worker_.detach();
        return;
    }
    // Cleared before the cancel, so the resulting failure is not reported. A callback that has
    // already loaded the pointer may still be running until the join returns.
    delegate_.store(nullptr);
    cancelRequest();
    worker_.join();
}

void HTTPConnector::sendGetRequest() {
    int expected = 0;
    // Only the first call changes 0 to 1, even if two threads call at once.
    if (!status_.compare_exchange_strong(expected, 1)) return;
    requestMethod_ = QStringLiteral("GET");
    // Like an operation in its queue, the connector stays alive while it runs.
    std::shared_ptr<HTTPConnector> self = weak_from_this().lock();
    // Held while worker_ is assigned, so that waitForFinished() cannot look at a half-set thread.
    std::lock_guard<std::mutex> lock(joinMutex_);
    worker_ = std::thread([this, self]() mutable {
        main();
        finished_.store(true);
        // The reference is moved to the main thread, so the worker does not drop the last one
        // itself: a thread cannot join itself. Without a shared owner self is null, and the
        // destructor's join alone protects the object.
        if (self) runOnMainThread([keep = std::move(self)]() mutable { keep.reset(); });
    });
}

void HTTPConnector::main() {
    QEventLoop loop;
    Work work(*this, loop);
    {
        // Published before start() reads the cancel flag, while cancelRequest() sets the flag
        // before looking for work_. A stop at any moment is therefore either seen by start() or
        // queued to the loop.
        std::lock_guard<std::mutex> lock(workMutex_);
        work_ = &work;
    }
    work.start();
    // A quit() made before exec() is not remembered, so entering the loop then would wait forever.
    if (!work.ended()) loop.exec();  // a request that ended at once has quit already
    std::lock_guard<std::mutex> lock(workMutex_);
    // Cleared under the lock before work is destroyed, so cancelRequest() cannot post to a dead
    // object.
    work_ = nullptr;
}

void HTTPConnector::cancelRequest() {
    streamCanceld_.store(true);
    statusCode_.store(kCodeTimedOut);
    std::lock_guard<std::mutex> lock(workMutex_);
    if (work_) {
        auto* w = static_cast<Work*>(work_);
        // Queued because the socket and timers may be touched only on their own thread.
        QMetaObject::invokeMethod(w, [w] { w->timedOut(); }, Qt::QueuedConnection);
    }
}

void HTTPConnector::waitForFinished() {
    std::lock_guard<std::mutex> lock(joinMutex_);
    // A second caller waits at the mutex while the first joins, then finds nothing left to join
    // and returns.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

QString HTTPConnector::constructUrlpath(const QString& url, const Params& params) {
    QString out = url;
    for (const auto& p : params) {
        out += p.first;
        out += QLatin1Char('=');
        // Only the value is escaped; the key goes out as given. The final "&" stays, so k=v gives
        // "k=v&".
        out += escapeURLString(p.second);
        out += QLatin1Char('&');
    }
    return out;
}

QString HTTPConnector::constructUrlpath(const QString& url, const QMap<QString, QString>& params) {
    Params list;
    for (auto it = params.cbegin(); it != params.cend(); ++it) list.append({it.key(), it.value()});
    return constructUrlpath(url, list);
}

QString HTTPConnector::escapeURLString(const QString& text) { return Util::escapeURLString(text); }

QString HTTPConnector::loggableUrl(const QString& url) {
    // "x/a?k=v" is logged as "x/a?..."; a URL without a query is returned whole.
    const int q = int(url.indexOf(QLatin1Char('?')));
    return q < 0 ? url : url.left(q) + QStringLiteral("?...");
}

}  // namespace tavrel::ads
