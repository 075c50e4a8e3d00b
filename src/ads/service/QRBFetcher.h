#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "ads/player/AQPlayer.h"
#include "ads/service/QRBDelegate.h"

namespace tavrel {

class QRBFetcher;

using QRBParams = QList<QPair<QString, QString>>;  // in the order they are sent

// The network under the fetcher: the streaming connector for advertisements,
// the library's request layer for the mapping service, and the network
// manager's IP location. The application binds the library's own pieces;
// tests bind fakes.
class QRBNetwork {
public:
    virtual ~QRBNetwork() = default;
    // One GET of an advertisement. The fetcher's httpConnector... callbacks
    // follow on a worker thread, ending with exactly one of
    // httpConnectorFinishedSuccessfully and httpConnectorFailed.
    virtual void sendAdRequest(const QString& url, int chunkSize, double timeoutSeconds, QRBFetcher* fetcher) = 0;
    // The mapping request (GET, 60 s): the fetcher's mappingFinished or
    // mappingFailed follows on the main thread.
    virtual void sendMappingRequest(const QString& path, const QRBParams& params, const QString& requestId,
                                    QRBFetcher* fetcher) = 0;
    // The body of the last IP-location answer; empty until there is one.
    virtual QString currentLocation() const = 0;
    // Stops what is in flight; no callback reaches the fetcher after this.
    virtual void cancelAll() {}
};

// What the fetcher reads of the device and its surroundings.
struct QRBFetcherOptions {
    QString adHost;       // "host:port" of the advertising service
    QString mappingHost;  // "host:port" of the mapping service
    QString documentsDir;
    QString resourcesDir;
    AQPlayer::SinkFactory sinkFactory;  // where audio advertisements play; none: no player
    std::function<QDateTime()> now;     // local time
    Qt::DayOfWeek firstDayOfWeek = Qt::Sunday;
    std::function<QString()> preferredLanguage;  // "en-US"
    std::function<QString()> deviceModel;
    std::function<bool()> isDeviceMuted;
};

// The one object that fetches advertisements: the targeting profile and the
// mapping service's answer, the counter and cache files, the request in
// flight, the stream player and the final status. Created and driven on the
// main thread; the connector and player call it on their own threads, and
// every call into the delegate is made on the main thread.
class QRBFetcher : public AQPlayerDelegate {
public:
    static constexpr const char* kMappingRequestId = "MappingParams";
    static constexpr int kChunkSize = 2048;
    static constexpr double kAdTimeout = 3.0;
    static constexpr double kCacheMinutes = 15.0;

    QRBFetcher(std::shared_ptr<QRBNetwork> network, QRBFetcherOptions options);
    ~QRBFetcher() override;

    // The delegate is not owned: the application keeps it, the library
    // forgets it when it goes.
    void setAppDelegate(const std::weak_ptr<QRBDelegate>& delegate);
    std::shared_ptr<QRBDelegate> appDelegate() const { return appDelegate_.lock(); }

    void fetchAd(int length);
    void collectInfo();

    // Connector callbacks (worker thread).
    void httpConnectorStartReceivingData(int audio);
    void httpConnectorChunckReady(const QByteArray& bytes);
    void httpConnectorFinishedSuccessfully();
    void httpConnectorFailed(int code);
    // Mapping request callbacks (main thread).
    void mappingFinished(const QByteArray& body, const QString& requestId);
    void mappingFailed(int code, const QString& requestId);

    // Player callbacks (player threads).
    void playerDidStartPlaying() override;
    void playerDidFinishPlayingOrStopped() override;
    void playerDidError() override;

    // State, for the facade and tests.
    bool isBusy() const { return isBusy_.load(); }
    bool isSpeaking() const { return isSpeaking_.load(); }
    int adCount() const { return adCount_; }
    AQPlayer* player() const { return aqPlayer_.get(); }
    QString mappedCategory() const { return mappedCategory_.value_or(QString()); }
    QString mappedParams() const { return mappedParams_.value_or(QString()); }
    QString location() const { return location_; }
    QString preferencesPattern() const { return qrbPreferencesPattern_; }
    // The profile as sent: the parameters that have a value, in table order.
    QRBParams targetingProfile() const;
    // The mapping request's parameters.
    QRBParams generateDict() const;
    QRBParams calculateRequestParams();
    bool readCache();
    void extractParams(const QString& text);
    QString filePath(const QString& key) const;  // "cache", "counter", "download_pref", "_params"

    static int statusForFailure(int code);

private:
    void initializeTargettedParamValues();
    void readCachedCounter();
    void cacheCounter();
    void writePreferences(const QString& key, const QString& value);
    std::optional<QString> readPreferences(const QString& key) const;
    void setParam(const QString& name, const std::optional<QString>& value);
    QString getSystemLanguage() const;
    // One final status per request: later ones for the same request, and
    // those of an earlier request, are dropped.
    void finishWithStatus(int status, quint64 request);

    std::shared_ptr<QRBNetwork> network_;
    QRBFetcherOptions options_;
    std::weak_ptr<QRBDelegate> appDelegate_;
    std::unique_ptr<AQPlayer> aqPlayer_;
    QObject context_;  // queued work dies with the fetcher

    std::atomic<bool> isSpeaking_{false};
    std::atomic<bool> isBusy_{false};
    std::atomic<int> currentConnectionResult_{0};
    std::atomic<quint64> request_{0};         // the request in flight
    std::atomic<quint64> reported_{0};        // the last request given its final status
    std::atomic<quint64> playerRequest_{0};   // the request the player's stream belongs to

    int adCount_ = 0;
    QString qrbPreferencesPattern_;
    QString location_;
    QList<QPair<QString, std::optional<QString>>> targettedParamValues_;
    std::optional<QString> mappedCategory_;
    std::optional<QString> mappedParams_;
};

}  // namespace tavrel
