#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

#include "ads/net/HTTPConnector.h"
#include "ads/net/NetworkMonitor.h"

namespace tavrel::ads {

// Optional receiver of network-status news (main thread).
class NetworkManagerDelegate {
public:
    virtual ~NetworkManagerDelegate() = default;
    virtual void WIFIConnectionAvailable() {}
    virtual void WWANConnectionAvailable() {}
    virtual void NetworkConnectionLost() {}
};

// Watches the network for the advertising library and, whenever a network
// comes back or changes, asks the IP-location endpoint where the device is.
// A successful answer becomes currentLocation() and is announced with
// "collectUserInfoNotification" on the main thread; a failed one leaves the
// location as it was. Lives on the main thread.
class NetworkManager : public QObject, public HTTPConnectorDelegate {
    Q_OBJECT
public:
    static constexpr const char* kCollectUserInfoNotification = "collectUserInfoNotification";
    static constexpr double kLookupTimeOut = 5.0;

    // Watches `monitor` (taken over) or, without one, the system's network
    // with the probe host of the deployment settings ("ads/probeHost").
    explicit NetworkManager(std::unique_ptr<NetworkMonitor> monitor = {}, QObject* parent = nullptr);
    // Stops the lookups in flight and waits for them.
    ~NetworkManager() override;

    void checkNetworkStatus();
    void doIpLookup();

    NetworkMonitor* monitor() const { return monitor_.get(); }
    NetworkManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(NetworkManagerDelegate* d) { delegate_ = d; }
    int currentConnectionResult() const { return currentConnectionResult_.load(); }
    void setCurrentConnectionResult(int v) { currentConnectionResult_.store(v); }
    // The body of the last IP-location answer; null until the first.
    QString currentLocation() const;
    void setCurrentLocation(const QString& location);

    // The lookup's address: "http://" + "ads/ipLocationHost" + "/iplocation.php".
    static QString ipLocationUrl();
    // Seconds to the first bytes of a lookup (tests shorten it).
    void setLookupTimeOut(double seconds) { lookupTimeOut_ = seconds; }
    double lookupTimeOut() const { return lookupTimeOut_; }

    // HTTPConnectorDelegate, on the connector's worker thread.
    void httpConnectorStartReceivingData(int audio) override;
    void httpConnectorChunckReady(const QByteArray& bytes) override;
    void httpConnectorFinishedSuccessfully() override;
    void httpConnectorFailed(int code) override;

signals:
    // After every lookup, on the main thread (after the announcement when it succeeded).
    void lookupEnded(bool succeeded);

private:
    std::unique_ptr<NetworkMonitor> monitor_;
    NetworkManagerDelegate* delegate_ = nullptr;
    std::atomic<int> currentConnectionResult_{0};
    mutable std::mutex locationMutex_;
    QString currentLocation_;
    double lookupTimeOut_ = kLookupTimeOut;
    QList<std::shared_ptr<HTTPConnector>> lookups_;
};

}  // namespace tavrel::ads
