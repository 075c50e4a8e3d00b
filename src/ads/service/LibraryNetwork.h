#pragma once
#include <memory>
#include <mutex>

#include "ads/net/Communicator1.h"
#include "ads/net/HTTPConnector.h"
#include "ads/net/NetworkManager.h"
#include "ads/service/QRBFetcher.h"

namespace tavrel {

// The fetcher's network in the application: the library's streaming
// connector for advertisements, its request layer for the mapping service,
// and its network manager for the IP location. Made and used on the main
// thread; the connector calls back on its worker thread.
class LibraryNetwork : public QRBNetwork, public ads::CommunicatorDelegate, public ads::HTTPConnectorDelegate {
public:
    // Without a manager a new one watches the system's network.
    explicit LibraryNetwork(std::unique_ptr<ads::NetworkManager> manager = {});
    ~LibraryNetwork() override;

    // QRBNetwork
    void sendAdRequest(const QString& url, int chunkSize, double timeoutSeconds, QRBFetcher* fetcher) override;
    void sendMappingRequest(const QString& path, const QRBParams& params, const QString& requestId,
                            QRBFetcher* fetcher) override;
    QString currentLocation() const override;
    void cancelAll() override;

    ads::NetworkManager* networkManager() const { return manager_.get(); }

    // ads::CommunicatorDelegate (main thread)
    void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                          const QString& requestId) override;
    void failedWithError(const HttpError& error, const QVariant& userData, const QString& requestId) override;

    // ads::HTTPConnectorDelegate (worker thread), passed on to the fetcher
    void httpConnectorFailed(int code) override;
    void httpConnectorChunckReady(const QByteArray& bytes) override;
    void httpConnectorFinishedSuccessfully() override;
    void httpConnectorStartReceivingData(int audio) override;

private:
    std::unique_ptr<ads::NetworkManager> manager_;
    ads::Communicator1 comm_;
    std::shared_ptr<ads::HTTPConnector> connector_;  // the advertisement in flight
    QRBFetcher* adFetcher_ = nullptr;                // set before the connector starts
    QRBFetcher* mappingFetcher_ = nullptr;
};

}  // namespace tavrel
