/*
 * Each callback becomes one short text such as "chunk:2048", so a test can compare a whole run,
 * order included, with one expected list. The callbacks write through add() and the tests read
 * copies through the getters, all under one mutex, so a test can poll for the end while the worker
 * still delivers.
 */
#pragma once
// Shared pieces of the advertising network tests: a delegate that records
// the connector's callbacks from its worker thread, and a stand-in server.
#include <QByteArray>
#include <QStringList>
#include <mutex>

#include "AdsServer.h"
#include "ads/net/HTTPConnector.h"

namespace tavrel::ads::test {

class RecordingConnectorDelegate : public HTTPConnectorDelegate {
public:
    void httpConnectorFailed(int code) override { add(QStringLiteral("fail:%1").arg(code), {}, true); }
    void httpConnectorChunckReady(const QByteArray& bytes) override {
        add(QStringLiteral("chunk:%1").arg(bytes.size()), bytes, false);
    }
    void httpConnectorFinishedSuccessfully() override { add(QStringLiteral("done"), {}, true); }
    void httpConnectorStartReceivingData(int audio) override { add(QStringLiteral("start:%1").arg(audio), {}, false); }

    QStringList events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    QByteArray body() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return body_;
    }
    QList<int> chunkSizes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sizes_;
    }
    bool ended() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_;
    }

private:
    void add(const QString& event, const QByteArray& bytes, bool end) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_ << event;
        // Events without a payload pass {}, a null array, and leave body_ and sizes_ alone; an
        // empty but non-null chunk would still record a size of 0.
        if (!bytes.isNull()) {
            body_ += bytes;
            sizes_ << int(bytes.size());
        }
        // Set under the same lock as the event, so once ended() is true the closing event is
        // already in events().
        if (end) ended_ = true;
    }
    mutable std::mutex mutex_;
    QStringList events_;
    QByteArray body_;
    QList<int> sizes_;
    bool ended_ = false;
};

}  // namespace tavrel::ads::test
