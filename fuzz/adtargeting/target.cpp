// The advertising services' answers come from outside: the mapping service's
// two lines (category and parameter template) and the IP-location body,
// which the template puts into every advertisement request. The input is the
// mapping answer, then a NUL, then the location answer.
#include <QUrl>

#include "FuzzSupport.h"
#include "ads/net/NetworkManager.h"
#include "ads/service/AdTargeting.h"
#include "ads/service/QRBFetcher.h"

namespace {
// The location is the network manager's own reading of the lookup's answer,
// handed to it as the connector would hand it over.
class FixedNetwork : public tavrel::QRBNetwork {
public:
    FixedNetwork() : manager(std::make_unique<tavrel::ads::ManualNetworkMonitor>()) {}
    void sendAdRequest(const QString& url, int, double, tavrel::QRBFetcher*) override { lastUrl = url; }
    void sendMappingRequest(const QString&, const tavrel::QRBParams&, const QString&, tavrel::QRBFetcher*) override {}
    QString currentLocation() const override { return manager.currentLocation(); }
    void answerLookup(const QByteArray& body) {
        manager.httpConnectorStartReceivingData(0);
        manager.httpConnectorChunckReady(body);
    }
    tavrel::ads::NetworkManager manager;
    QString lastUrl;
};

class KeyDelegate : public tavrel::QRBDelegate {
public:
    void finishedWithStatus(int) override {}
    QString getApiKey() override { return QStringLiteral("fuzz-key"); }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    tavrel::fuzz::setUpEnvironment();
    tavrel::fuzz::makeApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrel;
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype split = input.indexOf('\0');
    const QByteArray mapping = split < 0 ? input : input.left(split);
    const QByteArray location = split < 0 ? QByteArray() : input.mid(split + 1);

    auto network = std::make_shared<FixedNetwork>();
    network->answerLookup(location);
    QRBFetcherOptions options;
    options.adHost = QStringLiteral("127.0.0.1:9");
    options.documentsDir = qEnvironmentVariable("TAVREL_DOCUMENTS_DIR");
    options.resourcesDir = qEnvironmentVariable("TAVREL_RESOURCES_DIR");
    options.now = [] { return QDateTime(QDate(2026, 12, 15), QTime(15, 0)); };
    {
        QRBFetcher fetcher(network, options);  // no sink: no player, no threads
        auto delegate = std::make_shared<KeyDelegate>();
        fetcher.setAppDelegate(delegate);
        fetcher.mappingFinished(mapping, QString::fromLatin1(QRBFetcher::kMappingRequestId));
        fetcher.collectInfo();
        fetcher.fetchAd(1);
        // What is sent is one well-formed URL whose query holds no raw
        // separators from the answers.
        const QUrl url(network->lastUrl, QUrl::StrictMode);
        if (!network->lastUrl.isEmpty() && !url.isValid()) abort();
        // The same text as a text advertisement.
        const QString spoken = ads::substitueBGMusic(QString::fromUtf8(mapping), options.resourcesDir);
        if (spoken.count(QStringLiteral("\\audio(")) > 2) abort();
    }
    fuzz::clearDocuments();
    return 0;
}
