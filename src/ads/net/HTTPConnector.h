#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace tavrel::ads {

// Query parameters in the order they are sent.
using Params = QList<QPair<QString, QString>>;

// Receiver of a connector's news. Every call arrives on the connector's
// worker thread; a delegate that does nothing for one keeps the default.
class HTTPConnectorDelegate {
public:
    virtual ~HTTPConnectorDelegate() = default;
    // The request failed: 500 (no usable reply), the HTTP status, -1001 (time-out)
    // or -1003 (the host name did not resolve).
    virtual void httpConnectorFailed(int /*code*/) {}
    // Body bytes: an audio body in chunks as it arrives, any other body whole at the end.
    virtual void httpConnectorChunckReady(const QByteArray& /*bytes*/) {}
    virtual void httpConnectorFinishedSuccessfully() {}
    // The first body bytes arrived with status 200: kAudioMp3 for an MP3
    // stream, kAudioAac for an AAC one (ADTS), else 0.
    virtual void httpConnectorStartReceivingData(int /*audio*/) {}
};

// One plain HTTP/1.1 GET read as a stream on a worker thread of its own, so
// that an audio advertisement can play while it is still arriving. Create it
// with create() (or make_shared): while it runs, the worker keeps it alive,
// and it is released on the main thread once the worker has ended, so the
// caller may drop it right after sendGetRequest(). Whoever destroys a
// connector waits for its worker; it is never left running.
//
// The time-out ends a read whose first bytes do not come in time (-1001).
// After them, only a network that sends nothing for the stall time-out ends
// it the same way; the time a callback takes (a player holding the stream
// back while its buffers are full) never counts.
// A body handed over whole (not audio, or audio with no chunk size) is
// capped; a longer one fails with 500.
//
// The delegate is not held. A delegate that goes away first calls
// setDelegate(nullptr), cancel() and waitForFinished(); callbacks must then
// not wait for the thread that does this.
class HTTPConnector : public std::enable_shared_from_this<HTTPConnector> {
public:
    static constexpr int kReadBlock = 2048;
    static constexpr int kMaxTextBody = 256 * 1024;
    static constexpr int kMaxWholeAudioBody = 16 * 1024 * 1024;
    static constexpr int kMaxResponseHead = 64 * 1024;
    static constexpr int kCodeNoReply = 500;
    static constexpr int kCodeTimedOut = -1001;
    static constexpr int kCodeHostNotFound = -1003;
    // The audio flag by the reply's content type.
    static constexpr int kAudioMp3 = 1;  // audio/mpeg, audio/x-mpeg
    static constexpr int kAudioAac = 2;  // audio/aac, audio/aacp, audio/x-aac
    // A stream whose network goes quiet for this long after the first bytes
    // is given up: a server that stops sending must not keep the reader
    // forever. Far longer than any pause of a live network.
    static constexpr double kDefaultStallTimeOut = 30.0;

    static std::shared_ptr<HTTPConnector> create() { return std::make_shared<HTTPConnector>(); }
    HTTPConnector();
    ~HTTPConnector();
    HTTPConnector(const HTTPConnector&) = delete;
    HTTPConnector& operator=(const HTTPConnector&) = delete;

    // Sends the request (once; later calls do nothing).
    void sendGetRequest();

    // `url` followed by key=escaped value& for every parameter, in order. The
    // caller supplies the "?" and any fixed part.
    static QString constructUrlpath(const QString& url, const Params& params);
    static QString constructUrlpath(const QString& url, const QMap<QString, QString>& params);
    static QString escapeURLString(const QString& text);

    // The time-out: the read ends at once and fails with -1001. Any thread.
    void cancelRequest();
    // Stops the request (same as the time-out). Any thread.
    void cancel() { cancelRequest(); }
    // Waits until the worker has ended; at once when never sent. Not from a callback.
    void waitForFinished();
    bool isFinished() const { return finished_.load(); }

    HTTPConnectorDelegate* delegate() const { return delegate_.load(); }
    void setDelegate(HTTPConnectorDelegate* d) { delegate_.store(d); }
    // The whole URL, query included. Set before sending.
    QString urlPath() const { return urlPath_; }
    void setUrlPath(const QString& url) { urlPath_ = url; }
    QString requestMethod() const { return requestMethod_; }
    void setRequestMethod(const QString& m) { requestMethod_ = m; }
    QVariantMap requestParameters() const { return requestParameters_; }
    void setRequestParameters(const QVariantMap& p) { requestParameters_ = p; }
    // Seconds until the first bytes; 0 means no time-out.
    double requestTimeOut() const { return requestTimeOut_; }
    void setRequestTimeOut(double seconds) { requestTimeOut_ = seconds; }
    // Seconds of network silence after the first bytes; 0 means no limit.
    double stallTimeOut() const { return stallTimeOut_.load(); }
    void setStallTimeOut(double seconds) { stallTimeOut_.store(seconds); }
    // Size at which an audio body is handed over; 0: only at the end.
    int chunckSize() const { return chunckSize_; }
    void setChunckSize(int size) { chunckSize_ = size; }
    int status() const { return status_.load(); }
    int statusCode() const { return statusCode_.load(); }
    void setStatusCode(int code) { statusCode_.store(code); }
    bool streamCanceld() const { return streamCanceld_.load(); }

    // The URL as it may be logged: without its query (it carries the API key).
    static QString loggableUrl(const QString& url);

private:
    class Work;
    friend class Work;
    void main();  // the worker thread's body

    std::atomic<HTTPConnectorDelegate*> delegate_{nullptr};
    QString urlPath_;
    QString requestMethod_;
    QVariantMap requestParameters_;
    double requestTimeOut_ = 0;
    std::atomic<double> stallTimeOut_{kDefaultStallTimeOut};
    int chunckSize_ = 0;
    std::atomic<int> status_{0};
    std::atomic<int> statusCode_{kCodeNoReply};
    std::atomic<bool> streamCanceld_{false};
    std::atomic<bool> finished_{false};

    std::thread worker_;
    std::mutex workMutex_;     // guards work_
    QObject* work_ = nullptr;  // the worker's event context while it runs
    std::mutex joinMutex_;     // one joiner at a time
};

}  // namespace tavrel::ads
