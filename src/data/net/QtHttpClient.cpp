#include "data/net/QtHttpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <utility>

#include "core/Log.h"
#include "core/Settings.h"
#include "data/net/RequestUrl.h"

namespace tavrel {
namespace {

// Managers still alive when the application object goes. Deleted among its
// post routines, while it still exists: their HTTP thread closes its cached
// TLS connections on the way out, and Qt's TLS layer needs the application
// object for that (otherwise a QObject::connect warning at every exit).
QList<QPointer<QNetworkAccessManager>>& liveManagers() {
    static QList<QPointer<QNetworkAccessManager>> managers;
    return managers;
}

void releaseManagers() {
    const auto managers = std::exchange(liveManagers(), {});
    for (const auto& m : managers) delete m.data();
}

// The disk cache in the documents folder. A reply that comes back after
// its folder was removed (the program's documents moved on, a test's folder
// gone) is not kept: there is nowhere to keep it, and Qt would warn.
class DocumentsDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;
    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override {
        if (!QFileInfo(cacheDirectory()).isDir()) return nullptr;
        return QNetworkDiskCache::prepare(metaData);
    }
};

class QtHttpFetch : public HttpFetch {
public:
    QtHttpFetch(QtHttpClient* client, HttpRequest request) : HttpFetch(std::move(request)), client_(client) {}
    ~QtHttpFetch() override { drop(); }

protected:
    void doStart() override {
        QNetworkAccessManager* nam = client_->manager();
        const QUrl url = QUrl::fromEncoded(request().url);
        QNetworkRequest req(url);
        for (const auto& h : request().headers) req.setRawHeader(h.first, h.second);
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, request().mayStoreInCache);
        // A redirect never carries the session token to another origin.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        req.setTransferTimeout(request().timeoutMs > 0 ? request().timeoutMs : client_->transferTimeout());
        if (url.scheme() == QLatin1String("https")) req.setSslConfiguration(client_->sslConfiguration());
        const QByteArray method = request().method.toLatin1();
        if (request().hasBody) {
            if (req.header(QNetworkRequest::ContentTypeHeader).isNull())
                req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
            reply_ = nam->sendCustomRequest(req, method, request().body);
        } else if (method == "GET") {
            reply_ = nam->get(req);
        } else if (method == "DELETE") {
            reply_ = nam->deleteResource(req);
        } else {
            reply_ = nam->sendCustomRequest(req, method);
        }
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] { finished(); });
    }

    void doStop() override { drop(); }

private:
    void drop() {
        if (!reply_) return;
        QNetworkReply* r = reply_;
        reply_ = nullptr;
        QObject::disconnect(r, nullptr, nullptr, nullptr);
        r->abort();
        r->deleteLater();
    }

    void finished() {
        QNetworkReply* r = reply_;
        if (!r) return;
        reply_ = nullptr;
        QObject::disconnect(r, nullptr, nullptr, nullptr);
        r->deleteLater();
        HttpHeaders headers;
        for (const auto& p : r->rawHeaderPairs())
            headers.add(QString::fromLatin1(p.first), QString::fromLatin1(p.second));
        // An aborted reply (a time-out) is closed and has nothing to read.
        const QByteArray body = r->isOpen() ? r->readAll() : QByteArray();
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int httpStatus = status.isValid() ? status.toInt() : 0;
        if (r->error() == QNetworkReply::NoError && (httpStatus == 0 || httpStatus < 400)) {
            finishWithSuccess(headers, body);
            return;
        }
        HttpError err;
        err.data = body;
        if (httpStatus >= 400) {
            err.code = httpStatus;
            err.description = netfailure::httpStatusText(httpStatus);
        } else {
            err.code = int(r->error());
            err.transport = netfailure::fromQtNetworkError(err.code);
            if (err.transport == TransportFailure::None) err.transport = TransportFailure::Other;
            err.description = netfailure::transportText(err.transport);
        }
        // Qt's own text names the whole URL: the session id stays out of the log.
        QString said = requesturl::redactedForLog(r->errorString().toLatin1());
        if (!request().mayLogQuery) said.replace(QRegularExpression(QStringLiteral("\\?\\S*")), QStringLiteral("?..."));
        logLine(request().logsFailure ? LogLevel::Warning : LogLevel::Debug, "Communicator",
                QStringLiteral("Communicator: request failed: %1").arg(said));
        finishWithError(headers, err);
    }

    QtHttpClient* client_;
    QPointer<QNetworkReply> reply_;
};

}  // namespace

QtHttpClient::QtHttpClient() = default;

QtHttpClient::~QtHttpClient() {
    // Gone already when the application object went first.
    delete manager_.data();
}

QNetworkAccessManager* QtHttpClient::manager() {
    if (!manager_) {
        // Owned by the application object so that it goes before Qt does.
        manager_ = new QNetworkAccessManager(QCoreApplication::instance());
        if (QCoreApplication::instance()) {
            static const bool registered = (qAddPostRoutine(releaseManagers), true);
            (void)registered;
            liveManagers().removeAll(nullptr);
            liveManagers().append(manager_);
        }
        auto* cache = new DocumentsDiskCache(manager_);
        cache->setCacheDirectory(DeploymentSettings::documentsDir() + QStringLiteral("/HttpCache"));
        cache->setMaximumCacheSize(kCacheCapacity);
        manager_->setCache(cache);
    }
    followDocumentsFolder();
    return manager_;
}

void QtHttpClient::followDocumentsFolder() {
    auto* cache = qobject_cast<QNetworkDiskCache*>(manager_->cache());
    if (!cache) return;
    // The documents folder is read at every request, as everything else that
    // lives there is: another one (a second run in one process) or the folder
    // removed while running must not leave the cache writing into a folder
    // that is gone (Qt then warns at every cacheable reply).
    const QString dir = QDir::cleanPath(DeploymentSettings::documentsDir() + QStringLiteral("/HttpCache"));
    if (QDir::cleanPath(cache->cacheDirectory()) != dir || !QFileInfo(dir).isDir()) cache->setCacheDirectory(dir);
}

void QtHttpClient::reloadTrust() {
    sslReady_ = false;
    // Connections kept open were set up under the old trust.
    if (manager_) manager_->clearConnectionCache();
}

QSslConfiguration QtHttpClient::sslConfiguration() {
    if (sslReady_) return ssl_;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = DeploymentSettings::instance().string(QStringLiteral("tls/caFile"));
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (extra.isEmpty())
            logWarning("Communicator", QStringLiteral("No CA certificate could be read from %1").arg(caFile));
        conf.addCaCertificates(extra);
    }
    ssl_ = conf;
    sslReady_ = true;
    return ssl_;
}

std::shared_ptr<HttpFetch> QtHttpClient::createFetch(const HttpRequest& request) {
    return std::make_shared<QtHttpFetch>(this, request);
}

}  // namespace tavrel
