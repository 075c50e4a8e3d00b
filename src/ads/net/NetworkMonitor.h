#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QTcpSocket;

namespace tavrel::ads {

// Network status as the advertising library counts it.
enum NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Watches whether the probe host can be reached, and over what. Lives on the
// main thread; reachabilityChanged() is emitted there when the status changes
// (the first status found counts as a change).
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual NetworkStatus currentReachabilityStatus() const = 0;
    virtual void startNotifier() = 0;

signals:
    void reachabilityChanged();
};

// A monitor told its status by code (tests, or a host with no network watch).
// setStatus() always reports, as a monitor does on every change it sees.
class ManualNetworkMonitor : public NetworkMonitor {
    Q_OBJECT
public:
    explicit ManualNetworkMonitor(NetworkStatus initial = NotReachable, QObject* parent = nullptr)
        : NetworkMonitor(parent), status_(initial) {}
    NetworkStatus currentReachabilityStatus() const override { return status_; }
    void startNotifier() override { ++starts_; }
    void setStatus(NetworkStatus s) {
        status_ = s;
        emit reachabilityChanged();
    }
    int starts() const { return starts_; }

private:
    NetworkStatus status_;
    int starts_ = 0;
};

// The monitor on the system's network information (reachability and
// transport medium); where the system offers none (as in a container), a
// periodic TCP probe of the probe host ("host:port") instead, which counts a
// reachable host as Wi-Fi (any network but the mobile one).
class SystemNetworkMonitor : public NetworkMonitor {
    Q_OBJECT
public:
    enum class Mode { Automatic, ProbeOnly };
    static constexpr int kDefaultProbeIntervalMs = 30000;
    static constexpr int kProbeTimeoutMs = 5000;

    explicit SystemNetworkMonitor(const QString& probeHost, Mode mode = Mode::Automatic, QObject* parent = nullptr);
    ~SystemNetworkMonitor() override;

    NetworkStatus currentReachabilityStatus() const override { return status_; }
    void startNotifier() override;

    bool usesProbe() const { return probing_; }
    void setProbeInterval(int ms) { probeIntervalMs_ = ms; }
    // Probes now (probe mode only).
    void probeNow();

private:
    void fromSystem();
    void setStatus(NetworkStatus s);
    void onProbeResult(bool reachable);

    QString probeHost_;
    Mode mode_;
    NetworkStatus status_ = NotReachable;
    bool known_ = false;
    bool started_ = false;
    bool probing_ = false;
    int probeIntervalMs_ = kDefaultProbeIntervalMs;
    QTimer probeTimer_;
    QTimer probeTimeout_;
    QTcpSocket* probe_ = nullptr;
};

}  // namespace tavrel::ads
