#include "ads/service/LibraryNetwork.h"

#include "ads/net/ServiceReach.h"
#include "core/Settings.h"

namespace tavrel {

LibraryNetwork::LibraryNetwork(std::unique_ptr<ads::NetworkManager> manager)
    : manager_(manager ? std::move(manager) : std::make_unique<ads::NetworkManager>()) {}

LibraryNetwork::~LibraryNetwork() { cancelAll(); }

void LibraryNetwork::cancelAll() {
    if (connector_) {
        connector_->setDelegate(nullptr);
        connector_->cancel();
        connector_->waitForFinished();
        connector_.reset();
    }
    mappingFetcher_ = nullptr;
}

void LibraryNetwork::sendAdRequest(const QString& url, int chunkSize, double timeoutSeconds, QRBFetcher* fetcher) {
    // The previous advertisement has had its final status (the fetcher asks
    // for one at a time), but its download may still be running: a stopped
    // player (an interruption) ends the advertisement, not the download.
    // It is ended here rather than waited for on this thread.
    if (connector_) {
        connector_->setDelegate(nullptr);
        connector_->cancel();
        connector_->waitForFinished();
    }
    adFetcher_ = fetcher;
    connector_ = ads::HTTPConnector::create();
    connector_->setDelegate(this);
    connector_->setUrlPath(url);
    connector_->setChunckSize(chunkSize);
    connector_->setRequestTimeOut(timeoutSeconds);
    connector_->sendGetRequest();
}

void LibraryNetwork::sendMappingRequest(const QString& path, const QRBParams& params, const QString& requestId,
                                        QRBFetcher* fetcher) {
    mappingFetcher_ = fetcher;
    comm_.sendRequest(this, path, true, QStringLiteral("GET"), params, QByteArray(), requestId, false, QVariant(), 60);
}

QString LibraryNetwork::currentLocation() const { return manager_ ? manager_->currentLocation() : QString(); }

void LibraryNetwork::finishedWithData(const QByteArray& data, const HttpHeaders&, const QVariant&,
                                      const QString& requestId) {
    ads::serviceAnswered();
    if (mappingFetcher_) mappingFetcher_->mappingFinished(data, requestId);
}

void LibraryNetwork::failedWithError(const HttpError& error, const QVariant&, const QString& requestId) {
    // Not reached at all: said once for the service. An answer with an error
    // status is the service's, and the fetcher's to report.
    if (error.transport != TransportFailure::None)
        ads::serviceUnreachable(DeploymentSettings::instance().string(QStringLiteral("ads/mappingHost")) +
                                QStringLiteral(": ") + error.description);
    if (mappingFetcher_) mappingFetcher_->mappingFailed(error.code, requestId);
}

void LibraryNetwork::httpConnectorFailed(int code) { adFetcher_->httpConnectorFailed(code); }
void LibraryNetwork::httpConnectorChunckReady(const QByteArray& bytes) { adFetcher_->httpConnectorChunckReady(bytes); }
void LibraryNetwork::httpConnectorFinishedSuccessfully() { adFetcher_->httpConnectorFinishedSuccessfully(); }
void LibraryNetwork::httpConnectorStartReceivingData(int audio) { adFetcher_->httpConnectorStartReceivingData(audio); }

}  // namespace tavrel
