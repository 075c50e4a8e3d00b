#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/net/HttpClient.h"
#include "data/net/RequestUrl.h"

namespace tavrel {

class TavrelAlertMessage;

// Receiver of a request layer's replies and failures.
class CommunicatorDelegate {
public:
    virtual ~CommunicatorDelegate() = default;
    virtual void finishedWithData(const QByteArray& data, const HttpHeaders& header, const QVariant& userData,
                                  const QString& requestId) = 0;
    // Optional: answer false (the default) to leave the failure to the request
    // layer, which then shows it in the shared dialog.
    virtual bool failedWithError(const TavrelAlertMessage& error, const QVariant& userData, const QString& requestId);
    // Optional: a request stopped by stopAllFetchersForRequestId.
    virtual void didCancelRequestforRequest(const QString& requestId, const QVariant& userData);
};

// The application's one way to its server: builds each request's URL with
// the fixed query fields, adds the session token, runs it through the HTTP
// client under its request identifier, shows a loading message when asked,
// and passes every reply through the version, announcement and terms checks
// before the delegate sees it.
class Communicator : public HttpFetchDelegate {
public:
    using FetchList = QList<std::shared_ptr<HttpFetch>>;

    // Keys of every fetch's user data.
    static constexpr const char* kRequestIdKey = "requestIdKey";
    static constexpr const char* kRequestHasAlert = "requestHasAlert";
    static constexpr const char* kOriginalUserData = "originalUserData";
    // The signed-in user an authenticated request was sent for.
    static constexpr const char* kSentForUserKey = "sentForUser";
    static constexpr int kTermsOfUseTag = 20100;

    explicit Communicator(HttpClient* client = nullptr);  // nullptr: the shared client
    ~Communicator() override;
    Communicator(const Communicator&) = delete;
    Communicator& operator=(const Communicator&) = delete;

    // A request layer that lives until the last of its requests has answered
    // (for requests nobody waits for).
    static std::shared_ptr<Communicator> createDetached(HttpClient* client = nullptr);
    // While a request runs, `owner` (whoever owns this request layer and
    // lives only for its requests) is kept alive.
    void setOwnerWhileBusy(std::weak_ptr<void> owner) { owner_ = std::move(owner); }

    void sendRequest(CommunicatorDelegate* delegate, const QString& path, const QString& methodType,
                     const RequestParams& params, const std::optional<QByteArray>& data, const QString& requestID,
                     const QString& loadingMessage, bool secure, bool authenticated, bool rest,
                     const QVariant& userData = {});

    // Stops every request in flight. Nobody is told; a loading message such a
    // request put up is taken down and its listening hold released.
    void stopAllFetchers();
    // Stops the requests of one identifier whose user data is not in the set,
    // telling the delegate of each.
    void stopAllFetchersForRequestId(const QString& requestId, const QVariantList& excludeIdList);

    // HttpFetchDelegate.
    void onSuccess(HttpFetch& fetch, const QByteArray& body) override;
    void onError(HttpFetch& fetch, const HttpError& error) override;

    // The reply checks (answer whether the reply may be delivered now).
    bool versionCheck(const QByteArray& body, const QString& contentType);
    void announcementCheck(const QByteArray& body, const QString& contentType);
    bool termOfUseCheck(const QByteArray& body, const QString& contentType, const std::shared_ptr<HttpFetch>& fetch);

    CommunicatorDelegate* delegate() const { return delegate_; }
    void setDelegate(CommunicatorDelegate* delegate) { delegate_ = delegate; }
    const QMap<QString, FetchList>& fetchers() const { return fetchers_; }
    int fetchCount(const QString& requestId = {}) const;
    int loadingAlert() const { return loadingAlert_; }  // 0 when none shows
    void setLoadingAlert(int dialog) { loadingAlert_ = dialog; }

    // Every "at" header and session id of this process's requests go through
    // here; exposed so tests can check what a log may not contain.
    static QString describeForLog(const HttpRequest& request);

    // How long one step of the advertisement wait lasts (tests shorten it).
    static void setAdWaitStepMs(int ms);
    static constexpr int kAdWaitSteps = 4;

private:
    void hideLoadingMessage();
    void removeFetch(HttpFetch& fetch);
    struct TermsGate {
        bool prompting = false;  // a terms prompt is up
        bool accepting = false;  // the user agreed; the acceptance is on its way
        int round = 0;           // counts the prompts shown
        std::vector<std::function<void()>> held;  // replies that wait for the answer
    };
    static TermsGate& termsGate();
    static void termsAnswered(int buttonIndex, const std::function<void()>& deliver, HttpClient* client);
    static void acceptanceAnswered();
    static bool isAcceptance(const HttpFetch& fetch);
    static bool sentForAnotherUser(const HttpFetch& fetch);
    void deliverHeldReply(const std::shared_ptr<HttpFetch>& fetch, const QByteArray& body);
    void waitWhileAdPlays();

    HttpClient* client_;
    CommunicatorDelegate* delegate_ = nullptr;
    int loadingAlert_ = 0;
    QMap<QString, FetchList> fetchers_;
    std::weak_ptr<void> owner_;                   // kept alive by running requests
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // callbacks check it before using `this`
};

}  // namespace tavrel
