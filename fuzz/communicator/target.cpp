// Before any reply is delivered, the request layer reads it for a version
// rule, a patch version, a new session token, an announcement and new terms
// of service. Each input sets the session's starting state, then replies to
// one request with the rest of the input through the recording HTTP client.
#include "FuzzSupport.h"
#include "NetWorld.h"
#include "core/Settings.h"
#include "data/net/Communicator.h"
#include "data/net/NetFakes.h"
#include "data/net/SessionBridge.h"
#include "data/records/TavrelAlertMessage.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"

using namespace tavrel;

namespace {

class Receiver : public CommunicatorDelegate {
public:
    int delivered = 0;
    int failed = 0;
    bool handleFailures = false;
    void finishedWithData(const QByteArray& data, const HttpHeaders&, const QVariant&, const QString&) override {
        delivered += int(data.size() >= 0);
    }
    bool failedWithError(const TavrelAlertMessage& error, const QVariant&, const QString&) override {
        ++failed;
        (void)error.description();
        return handleFailures;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpNetEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t how = data[0];
    const QByteArray body = fuzz::bytesOf(data + 1, size - 1);
    fuzz::resetNetStores();
    {
        fakes::InstalledFakes fakes;
        fakes.coordinator.navigationMode = how & 0x10;
        // The installed client's patch, and whether anything is cached yet.
        if (how & 0x20) netsession::setClientPatchVersion(QStringLiteral("1.0.2"));
        if (how & 0x40) netsession::cacheResource(QStringLiteral("/icons/a.png"), QByteArray("png"));
        const QString contentType = (how & 0x80) ? QStringLiteral("text/xml; charset=utf-8") : QStringLiteral("text/html");
        Receiver receiver;
        QList<TermsOfUseRequest> pending;
        const int button = (how >> 2) & 1;  // 0 exits, 1 agrees
        receiver.handleFailures = how & 8;
        {
            Communicator comm;
            // The checks one by one, as a caller of the layer sees them.
            (void)comm.versionCheck(body, contentType);
            comm.announcementCheck(body, contentType);
            (void)comm.termOfUseCheck(body, contentType, nullptr);
            fakes.alerts.terms.clear();

            // And a whole reply, through the same checks to the receiver.
            comm.sendRequest(&receiver, QStringLiteral("/users/###USER_NAME###/skills"), QStringLiteral("GET"), {},
                             std::nullopt, QStringLiteral("getTavrelItemsByQueryPath"), QStringLiteral("Loading ..."),
                             how & 4, true, true, QVariant(QStringLiteral("9")));
            auto& fetch = fakes.http.last();
            if (how & 1) {
                fetch.fail((how & 2) ? 401 : 503, body);
            } else {
                HttpHeaders headers;
                headers.add(QStringLiteral("Content-Type"), contentType);
                fetch.succeed(body, headers);
            }
            pending = fakes.alerts.terms;
            if (!(how & 2))
                for (const TermsOfUseRequest& terms : pending) terms.answered(terms.tag, button);
            // The server answers whatever is still waiting (the acceptance of new terms).
            for (const auto& f : fakes.http.running()) f->succeedXml("<Tavrel/>");
            comm.stopAllFetchers();
        }
        // An answer that comes after the layer is gone still counts.
        if (how & 2)
            for (const TermsOfUseRequest& terms : pending) terms.answered(terms.tag, button);
    }
    fuzz::resetNetStores();
    return 0;
}
