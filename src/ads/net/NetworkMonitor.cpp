/*
 * Reports reachability from Qt's network information or, failing that, from a repeated TCP connect
 * to the probe host. startNotifier() picks the source once; both end in setStatus(), which drops
 * repeats and emits the change. In probe mode probeNow() opens a socket, onProbeResult() takes its
 * success, error or timeout, and then sets the timer for the next probe.
 */
#include "ads/net/NetworkMonitor.h"

#include <QNetworkInformation>
#include <QTcpSocket>
#include <QUrl>

#include "core/Log.h"

namespace tavrel::ads {

SystemNetworkMonitor::SystemNetworkMonitor(const QString& probeHost, Mode mode, QObject* parent)
    : NetworkMonitor(parent), probeHost_(probeHost), mode_(mode) {
    probeTimer_.setSingleShot(true);
    connect(&probeTimer_, &QTimer::timeout, this, &SystemNetworkMonitor::probeNow);
    probeTimeout_.setSingleShot(true);
    connect(&probeTimeout_, &QTimer::timeout, this, [this] { onProbeResult(false); });
}

SystemNetworkMonitor::~SystemNetworkMonitor() {
    // Disconnected before abort(), so that no socket signal reaches an object being destroyed.
    if (probe_) {
        probe_->disconnect(this);
        probe_->abort();
        delete probe_;
    }
}

void SystemNetworkMonitor::startNotifier() {
    if (started_) return;
    started_ = true;
    if (mode_ == Mode::Automatic &&
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation* info = QNetworkInformation::instance();
        // A backend that loads but reports Unknown is treated as none, and probing takes over.
        if (info && info->reachability() != QNetworkInformation::Reachability::Unknown) {
            connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { fromSystem(); });
            connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { fromSystem(); });
            fromSystem();
            return;
        }
    }
    probing_ = true;
    log("ADS", QStringLiteral("no system network information: probing %1").arg(probeHost_));
    probeNow();
}

void SystemNetworkMonitor::fromSystem() {
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return;
    const auto r = info->reachability();
    const bool reachable =
        r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Site;
    if (!reachable)
        setStatus(NotReachable);
    else if (info->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
        setStatus(ReachableViaWWAN);
    else
        setStatus(ReachableViaWiFi);
}

void SystemNetworkMonitor::probeNow() {
    // One probe at a time: a call during a running probe does nothing. Otherwise the pending timer
    // is stopped, so a manual probe restarts the interval.
    if (!probing_ || probe_) return;
    probeTimer_.stop();
    const QUrl url(QStringLiteral("http://") + probeHost_);
    if (!url.isValid() || url.host().isEmpty()) {
        onProbeResult(false);
        return;
    }
    probe_ = new QTcpSocket;
    connect(probe_, &QTcpSocket::connected, this, [this] { onProbeResult(true); });
    connect(probe_, &QTcpSocket::errorOccurred, this, [this] { onProbeResult(false); });
    probeTimeout_.start(kProbeTimeoutMs);
    // "localhost:8090" connects to port 8090, plain "localhost" to 80.
    probe_->connectToHost(url.host(), quint16(url.port(80)));
}

void SystemNetworkMonitor::onProbeResult(bool reachable) {
    probeTimeout_.stop();
    if (probe_) {
        probe_->disconnect(this);
        probe_->abort();
        // This may run inside one of the socket's own signals, so deletion waits for the event
        // loop.
        probe_->deleteLater();
        probe_ = nullptr;
    }
    setStatus(reachable ? ReachableViaWiFi : NotReachable);
    if (probing_ && probeIntervalMs_ > 0) probeTimer_.start(probeIntervalMs_);
}

void SystemNetworkMonitor::setStatus(NetworkStatus s) {
    // status_ starts as NotReachable; known_ lets a first result of NotReachable still be emitted.
    if (known_ && s == status_) return;
    known_ = true;
    status_ = s;
    emit reachabilityChanged();
}

}  // namespace tavrel::ads
