/*
 * Turns each reachability change into a delegate call and, while some network is up, an
 * IP-location lookup. The monitor's signal runs checkNetworkStatus() on the main thread, which
 * starts an HTTPConnector through doIpLookup(). The connector calls back on its worker thread, so
 * the location is guarded by a mutex and the end of a lookup is posted back to the main thread.
 */
#include "ads/net/NetworkManager.h"

#include "core/Log.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"

namespace tavrel::ads {

NetworkManager::NetworkManager(std::unique_ptr<NetworkMonitor> monitor, QObject* parent)
    : QObject(parent), monitor_(std::move(monitor)) {
    if (!monitor_)
        monitor_ = std::make_unique<SystemNetworkMonitor>(DeploymentSettings::instance().string(QStringLiteral("ads/probeHost")));
    // Connected before the notifier starts: SystemNetworkMonitor can emit its first status from
    // inside startNotifier(), and that change would be lost otherwise.
    connect(monitor_.get(), &NetworkMonitor::reachabilityChanged, this, &NetworkManager::checkNetworkStatus);
    monitor_->startNotifier();
}

NetworkManager::~NetworkManager() {
    // The monitor goes first so that no change adds a lookup during the loops. Every connector is
    // cancelled before the first wait, so they wind down side by side instead of one after
    // another.
    monitor_->disconnect(this);
    for (const auto& c : lookups_) {
        c->setDelegate(nullptr);
        c->cancel();
    }
    for (const auto& c : lookups_) c->waitForFinished();
}

void NetworkManager::checkNetworkStatus() {
    switch (monitor_->currentReachabilityStatus()) {
    case ReachableViaWiFi:
        if (delegate_) delegate_->WIFIConnectionAvailable();
        break;
    case ReachableViaWWAN:
        if (delegate_) delegate_->WWANConnectionAvailable();
        break;
    case NotReachable:
        if (delegate_) delegate_->NetworkConnectionLost();
        return;
    }
    doIpLookup();
}

QString NetworkManager::ipLocationUrl() {
    return QStringLiteral("http://") + DeploymentSettings::instance().string(QStringLiteral("ads/ipLocationHost")) +
           QStringLiteral("/iplocation.php");
}

void NetworkManager::doIpLookup() {
    // Finished connectors are dropped here, on the next lookup. One still running stays listed, so
    // lookups may overlap and the last body to arrive becomes the location.
    lookups_.removeIf([](const std::shared_ptr<HTTPConnector>& c) { return c->isFinished(); });
    auto connector = HTTPConnector::create();
    connector->setDelegate(this);
    connector->setUrlPath(ipLocationUrl());
    connector->setChunckSize(0);  // the answer arrives whole
    connector->setRequestTimeOut(lookupTimeOut_);
    lookups_.append(connector);
    connector->sendGetRequest();
}

QString NetworkManager::currentLocation() const {
    std::lock_guard<std::mutex> lock(locationMutex_);
    return currentLocation_;
}

void NetworkManager::setCurrentLocation(const QString& location) {
    std::lock_guard<std::mutex> lock(locationMutex_);
    currentLocation_ = location;
}

void NetworkManager::httpConnectorStartReceivingData(int audio) { currentConnectionResult_.store(audio); }

void NetworkManager::httpConnectorChunckReady(const QByteArray& bytes) {
    // An empty body keeps the previous location.
    if (bytes.isEmpty()) return;
    setCurrentLocation(QString::fromUtf8(bytes));
}

void NetworkManager::httpConnectorFinishedSuccessfully() {
    runOnMainThread(
        [this] {
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kCollectUserInfoNotification));
            emit lookupEnded(true);
        },
        this);
}

void NetworkManager::httpConnectorFailed(int code) {
    // The connector has said why, once for the service.
    logDebug("ADS", QStringLiteral("IP-location lookup failed (%1); the location stays").arg(code));
    runOnMainThread([this] { emit lookupEnded(false); }, this);
}

}  // namespace tavrel::ads
