#include "data/net/Communicator.h"

#include <QEventLoop>
#include <QTimer>

#include "core/Log.h"
#include "core/Xml.h"
#include "data/net/NetHooks.h"
#include "data/net/SessionBridge.h"
#include "data/records/TavrelAlertMessage.h"

namespace tavrel {
namespace {

int& adWaitStepMs() {
    static int ms = 1000;
    return ms;
}

// The checks read only XML replies that say so.
XmlDocument parseXmlReply(const QByteArray& body, const QString& contentType) {
    if (!contentType.contains(QLatin1String("text/xml"))) return {};
    return XmlDocument::parse(body);
}

const QString kAcceptTermsRequestId = QStringLiteral("UpdateTermsOfUse");

}  // namespace

bool CommunicatorDelegate::failedWithError(const TavrelAlertMessage&, const QVariant&, const QString&) {
    return false;
}

void CommunicatorDelegate::didCancelRequestforRequest(const QString&, const QVariant&) {}

Communicator::Communicator(HttpClient* client) : client_(client ? client : HttpClient::shared()) {}

Communicator::~Communicator() {
    alive_.reset();
    // No callback may reach a request layer that is gone.
    for (auto& list : fetchers_)
        for (auto& f : list) f->stop();
}

std::shared_ptr<Communicator> Communicator::createDetached(HttpClient* client) {
    auto c = std::make_shared<Communicator>(client);
    c->owner_ = c;
    return c;
}

void Communicator::setAdWaitStepMs(int ms) { adWaitStepMs() = ms; }

int Communicator::fetchCount(const QString& requestId) const {
    if (!requestId.isEmpty()) return fetchers_.value(requestId).size();
    int n = 0;
    for (const auto& list : fetchers_) n += list.size();
    return n;
}

QString Communicator::describeForLog(const HttpRequest& request) {
    // Never the "at" header, and the session id's value hidden.
    return request.method + QLatin1Char(' ') + requesturl::redactedForLog(request.url);
}

void Communicator::sendRequest(CommunicatorDelegate* delegate, const QString& path, const QString& methodType,
                               const RequestParams& params, const std::optional<QByteArray>& data,
                               const QString& requestID, const QString& loadingMessage, bool secure,
                               bool authenticated, bool rest, const QVariant& userData) {
    bool hasAlert = false;
    if (!loadingMessage.isEmpty()) {
        if (CoordinatorHooks* brain = NetHooks::coordinator()) {
            brain->aBlockingUIAlertWillBeShownBy(nullptr);
            DialogRequest d;
            d.message = loadingMessage;
            d.spokenSentence = loadingMessage;
            loadingAlert_ = brain->presentDialog(d);
        }
        hasAlert = true;
    }
    delegate_ = delegate;

    RequestUrlParts parts;
    parts.path = path;
    parts.params = params;
    parts.secure = secure;
    parts.authenticated = authenticated;
    parts.rest = rest;

    HttpRequest request;
    request.method = methodType;
    request.url = requesturl::build(parts, requesturl::currentContext());
    if (authenticated) {
        // No token yet (nobody signed in): no header, as the server expects.
        const QString token = netsession::activeToken();
        if (!token.isEmpty()) request.headers.append({QByteArrayLiteral("at"), token.toUtf8()});
    }
    if (data) {
        request.body = *data;
        request.hasBody = true;
    }
    // Replies to requests carrying the token or the session id stay off disk.
    request.mayStoreInCache = !authenticated;

    std::shared_ptr<HttpFetch> fetch = client_->createFetch(request);
    fetch->userData.insert(QLatin1String(kRequestIdKey), requestID);
    fetch->userData.insert(QLatin1String(kRequestHasAlert), hasAlert);
    if (userData.isValid()) fetch->userData.insert(QLatin1String(kOriginalUserData), userData);
    fetchers_[requestID].append(fetch);
    fetch->start(this, owner_.lock());
}

void Communicator::removeFetch(HttpFetch& fetch) {
    const QString id = fetch.userData.value(QLatin1String(kRequestIdKey)).toString();
    auto it = fetchers_.find(id);
    if (it == fetchers_.end()) return;
    for (int i = 0; i < it->size(); ++i) {
        if (it->at(i).get() == &fetch) {
            it->removeAt(i);
            return;
        }
    }
}

void Communicator::hideLoadingMessage() {
    CoordinatorHooks* brain = NetHooks::coordinator();
    if (loadingAlert_ != 0 && brain) brain->hideDialog(loadingAlert_);
    loadingAlert_ = 0;
    if (brain) brain->aBlockingUIAlertWillBeHiddenBy(nullptr);
}

void Communicator::waitWhileAdPlays() {
    AdPlaybackHooks* ads = NetHooks::adPlayback();
    for (int i = 0; i < kAdWaitSteps && ads && ads->isAdPlaying(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(adWaitStepMs(), &loop, &QEventLoop::quit);
        loop.exec();
        ads = NetHooks::adPlayback();
    }
}

void Communicator::onSuccess(HttpFetch& fetch, const QByteArray& body) {
    std::weak_ptr<int> alive = alive_;
    waitWhileAdPlays();
    // The wait runs the event loop: this layer may be gone, or the request
    // stopped, by now.
    if (alive.expired() || fetch.wasStopped()) return;

    std::shared_ptr<HttpFetch> held = fetch.shared_from_this();
    removeFetch(fetch);
    if (fetch.userData.value(QLatin1String(kRequestHasAlert)).toBool()) hideLoadingMessage();

    const QString contentType = fetch.responseHeaders().value(QStringLiteral("Content-Type"));
    if (!versionCheck(body, contentType)) return;
    announcementCheck(body, contentType);
    if (!termOfUseCheck(body, contentType, held)) return;

    if (delegate_)
        delegate_->finishedWithData(body, fetch.responseHeaders(),
                                    fetch.userData.value(QLatin1String(kOriginalUserData)),
                                    fetch.userData.value(QLatin1String(kRequestIdKey)).toString());
}

void Communicator::onError(HttpFetch& fetch, const HttpError& error) {
    removeFetch(fetch);
    TavrelRequestError requestError;
    requestError.code = error.code;
    requestError.description = error.description;
    requestError.userInfo.insert(QStringLiteral("data"), error.data);
    const TavrelAlertMessage message = TavrelAlertMessage::initWithNSError(QStringLiteral("data"), requestError);
    logLine(LogLevel::Warning, "Communicator", "Communicator returned an error ------------>" + message.description());
    if (fetch.userData.value(QLatin1String(kRequestHasAlert)).toBool()) hideLoadingMessage();

    if (error.code == 401) {
        if (AlertHooks* alerts = NetHooks::alerts()) alerts->showLoginWindow();
        return;
    }
    CoordinatorHooks* brain = NetHooks::coordinator();
    if (brain) brain->increaseEmotionParameter(emotion::kShame, 10);
    const QVariant userData = fetch.userData.value(QLatin1String(kOriginalUserData));
    const QString requestId = fetch.userData.value(QLatin1String(kRequestIdKey)).toString();
    if (delegate_ && delegate_->failedWithError(message, userData, requestId)) return;
    if (brain) {
        DialogRequest d;
        d.message = message.message();
        d.spokenSentence = message.message();
        d.title = message.title();
        d.speakable = true;
        d.autoDismiss = !brain->isNavigationMode();
        d.buttonTitles = {QStringLiteral("OK")};
        brain->presentDialog(d);
    }
}

bool Communicator::versionCheck(const QByteArray& body, const QString& contentType) {
    const XmlDocument doc = parseXmlReply(body, contentType);
    const XmlElement root = doc.root();
    if (!root) return true;
    const std::optional<QString> patch = root.attributeIfPresent("patch_version");
    const std::optional<QString> rule = root.attributeIfPresent("version_rule");
    const std::optional<QString> token = root.attributeIfPresent("active_token");
    if (token) netsession::setActiveToken(*token);
    if (rule) {
        logLine(LogLevel::Warning, "Communicator", QStringLiteral("********** Version Missmatch **********"));
        if (*rule == QLatin1String("major")) {
            if (AlertHooks* alerts = NetHooks::alerts()) alerts->versionAlert(2);
            return false;
        }
        if (*rule == QLatin1String("minor")) {
            if (AlertHooks* alerts = NetHooks::alerts()) alerts->versionAlert(3);
            return true;
        }
    }
    if (!patch) return true;
    netsession::setPatchVersion(*patch);
    const QString serverPatch = netsession::patchVersion();
    if (serverPatch.isNull() || netsession::clientPatchVersion() == serverPatch) return true;
    if (netsession::doesCacheDirExist()) {
        if (AlertHooks* alerts = NetHooks::alerts()) alerts->versionAlert(4);
    } else {
        // Nothing is cached that could be stale.
        netsession::setClientPatchVersion(*patch);
    }
    return true;
}

void Communicator::announcementCheck(const QByteArray& body, const QString& contentType) {
    const XmlDocument doc = parseXmlReply(body, contentType);
    const XmlElement announcement = doc.root().firstChild("announcement");
    const QString text = announcement.text();
    if (text.isEmpty()) return;
    if (announcement.attribute("viewable") == QLatin1String("true")) {
        if (CoordinatorHooks* brain = NetHooks::coordinator()) {
            DialogRequest d;
            d.message = text;
            d.spokenSentence = text;
            d.title = QStringLiteral("Announcement");
            d.speakable = true;
            d.autoDismiss = !brain->isNavigationMode();
            d.buttonTitles = {QStringLiteral("Dismiss")};
            brain->presentDialog(d);
        }
    } else if (AnnouncementHooks* kb = NetHooks::announcements()) {
        kb->insertAnnouncement(text);
    }
}

bool Communicator::termOfUseCheck(const QByteArray& body, const QString& contentType,
                                  const std::shared_ptr<HttpFetch>& fetch) {
    const XmlDocument doc = parseXmlReply(body, contentType);
    if (doc.root().attribute("newTerms") != QLatin1String("true")) return true;
    AlertHooks* alerts = NetHooks::alerts();
    if (!alerts) {
        // Nobody can ask the user; holding the reply would lose it.
        logWarning("Communicator", QStringLiteral("New terms of service, but no one to show them"));
        return true;
    }
    TermsOfUseRequest t;
    t.title = QStringLiteral("Terms of Service");
    t.cancelButtonTitle = QStringLiteral("Exit");
    t.confirmButtonTitle = QStringLiteral("Agree");
    t.tag = kTermsOfUseTag;
    std::weak_ptr<int> alive = alive_;
    t.answered = [this, alive, fetch, body](int tag, int buttonIndex) {
        if (alive.expired()) {
            // The request layer that paused the reply is gone; the answer still counts.
            if (tag == kTermsOfUseTag && buttonIndex == 0) {
                if (AlertHooks* a = NetHooks::alerts()) a->terminateApplication();
            }
            return;
        }
        termsAnswered(tag, buttonIndex, fetch, body);
    };
    alerts->showTermsOfUse(t);
    return false;
}

void Communicator::termsAnswered(int tag, int buttonIndex, const std::shared_ptr<HttpFetch>& fetch,
                                 const QByteArray& body) {
    if (tag != kTermsOfUseTag) return;
    if (buttonIndex == 1) {
        if (delegate_)
            delegate_->finishedWithData(body, fetch->responseHeaders(),
                                        fetch->userData.value(QLatin1String(kOriginalUserData)),
                                        fetch->userData.value(QLatin1String(kRequestIdKey)).toString());
        auto accept = createDetached(client_);
        accept->sendRequest(nullptr,
                            QStringLiteral("/%1/%2/util/accept_terms_of_service")
                                .arg(QStringLiteral("users"), QLatin1String(requesturl::kUserNamePlaceholder)),
                            QStringLiteral("GET"), {}, std::nullopt, kAcceptTermsRequestId, QString(), false, true,
                            true);
    } else if (buttonIndex == 0) {
        if (AlertHooks* alerts = NetHooks::alerts()) alerts->terminateApplication();
    }
}

void Communicator::stopAllFetchers() {
    const auto lists = std::exchange(fetchers_, {});
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        fetchers_.insert(it.key(), {});
        for (const auto& f : it.value()) {
            f->stop();
            // A stopped request that put up a loading message takes it down and
            // releases its listening hold; nobody else will.
            if (f->userData.value(QLatin1String(kRequestHasAlert)).toBool()) hideLoadingMessage();
        }
    }
}

void Communicator::stopAllFetchersForRequestId(const QString& requestId, const QVariantList& excludeIdList) {
    auto it = fetchers_.find(requestId);
    if (it == fetchers_.end()) return;
    // Work on a copy: the delegate may start or stop requests while told.
    const FetchList list = *it;
    for (const auto& f : list) {
        const QVariant userData = f->userData.value(QLatin1String(kOriginalUserData));
        if (excludeIdList.contains(userData)) continue;
        if (delegate_) delegate_->didCancelRequestforRequest(requestId, userData);
        f->stop();
        removeFetch(*f);
        if (f->userData.value(QLatin1String(kRequestHasAlert)).toBool()) hideLoadingMessage();
    }
}

}  // namespace tavrel
