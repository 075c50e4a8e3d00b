#include "data/net/Communicator.h"

#include <QEventLoop>
#include <QTimer>

#include "core/Log.h"
#include "core/Settings.h"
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

// Process-wide: one terms prompt at a time, whichever request layer's reply
// asked for it.
Communicator::TermsGate& Communicator::termsGate() {
    static TermsGate gate;
    return gate;
}

namespace {

bool plainHttpAllowedForCredentials() {
    const bool allowed = DeploymentSettings::instance().boolean(QStringLiteral("server/allowPlainHttpAuth"));
    static bool warned = false;
    if (allowed && !warned) {
        warned = true;
        logWarning("Communicator", QStringLiteral("server/allowPlainHttpAuth is on: the session token is sent over plain HTTP"));
    }
    return allowed;
}

// A failure told in the shared dialog with one "OK", spoken too.
void showFailure(CoordinatorHooks* brain, const TavrelAlertMessage& message) {
    DialogRequest d;
    d.message = message.message();
    d.spokenSentence = message.message();
    d.title = message.title();
    d.speakable = true;
    d.autoDismiss = !brain->isNavigationMode();
    d.buttonTitles = {QStringLiteral("OK")};
    brain->presentDialog(d);
}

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
        for (auto& f : list) {
            f->stop();
            // An acceptance that will never be answered holds nothing back.
            if (isAcceptance(*f) && termsGate().accepting) {
                termsGate().accepting = false;
                termsGate().held.clear();
            }
        }
}

bool Communicator::sentForAnotherUser(const HttpFetch& fetch) {
    return fetch.userData.contains(QLatin1String(kSentForUserKey)) &&
           fetch.userData.value(QLatin1String(kSentForUserKey)).toString() != netsession::userName();
}

bool Communicator::isAcceptance(const HttpFetch& fetch) {
    return fetch.userData.value(QLatin1String(kRequestIdKey)).toString() == kAcceptTermsRequestId;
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

    // The session token and id never travel in clear, whatever the request's
    // own definition says, unless the deployment has a server without HTTPS.
    const bool upgrade = authenticated && !plainHttpAllowedForCredentials();
    RequestUrlParts parts;
    parts.path = path;
    parts.params = params;
    parts.secure = secure || upgrade;
    parts.authenticated = authenticated;
    parts.rest = rest;

    HttpRequest request;
    request.method = methodType;
    request.url = requesturl::build(parts, requesturl::currentContext());
    if (upgrade && request.url.startsWith("http://")) request.url.replace(0, 7, "https://");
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
    // A failure is said in one line by onError(), with what the user is told.
    request.logsFailure = false;

    std::shared_ptr<HttpFetch> fetch = client_->createFetch(request);
    fetch->userData.insert(QLatin1String(kRequestIdKey), requestID);
    fetch->userData.insert(QLatin1String(kRequestHasAlert), hasAlert);
    if (authenticated) fetch->userData.insert(QLatin1String(kSentForUserKey), netsession::userName());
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

    const bool acceptance = isAcceptance(fetch);
    if (acceptance) acceptanceAnswered();
    if (sentForAnotherUser(fetch)) {
        // Its user has signed out since: what it brings belongs to nobody
        // on screen now.
        logDebug("Communicator", QStringLiteral("A reply for a user who has signed out since; dropped"));
        return;
    }

    const QString contentType = fetch.responseHeaders().value(QStringLiteral("Content-Type"));
    if (!versionCheck(body, contentType)) return;
    announcementCheck(body, contentType);
    // The answer to an acceptance cannot sensibly ask for one.
    if (!acceptance && !termOfUseCheck(body, contentType, held)) return;

    if (delegate_)
        delegate_->finishedWithData(body, fetch.responseHeaders(),
                                    fetch.userData.value(QLatin1String(kOriginalUserData)),
                                    fetch.userData.value(QLatin1String(kRequestIdKey)).toString());
}

void Communicator::onError(HttpFetch& fetch, const HttpError& error) {
    removeFetch(fetch);
    // A failed acceptance still lets the held replies go; the next reply that
    // asks for the terms asks again.
    if (isAcceptance(fetch)) acceptanceAnswered();
    TavrelRequestError requestError;
    requestError.code = error.code;
    requestError.description = error.description;
    requestError.userInfo.insert(QStringLiteral("data"), error.data);
    if (error.transport != TransportFailure::None)
        requestError.userInfo.insert(QLatin1String(TavrelAlertMessage::kTransportFailureKey), true);
    const TavrelAlertMessage message = TavrelAlertMessage::initWithNSError(QStringLiteral("data"), requestError);
    // One line per failure: which request, and what the user is told.
    logWarning("Communicator", QStringLiteral("%1 failed: %2")
                                   .arg(fetch.userData.value(QLatin1String(kRequestIdKey)).toString(),
                                        message.oneLineDescription()));
    if (fetch.userData.value(QLatin1String(kRequestHasAlert)).toBool()) hideLoadingMessage();

    CoordinatorHooks* brain = NetHooks::coordinator();
    if (sentForAnotherUser(fetch)) {
        // Its user has signed out (or another has signed in) since: nobody
        // waits for it, and a message now would stand over the sign-in panel.
        log("Communicator", QStringLiteral("A request of a user who has signed out since failed; not shown"));
        return;
    }
    if (error.code == 401 && error.transport == TransportFailure::None) {
        AlertHooks* alerts = NetHooks::alerts();
        const bool someoneWaits = !alerts || alerts->showLoginWindow();
        // Say why the sign-in panel came back ("Signed out", "Please sign in
        // again."), in the dialog that stays above it; a remembered user
        // signed in again at once has nothing to do and is not told to.
        if (someoneWaits && brain && !message.message().trimmed().isEmpty()) showFailure(brain, message);
        return;
    }
    if (brain) brain->increaseEmotionParameter(emotion::kShame, 10);
    const QVariant userData = fetch.userData.value(QLatin1String(kOriginalUserData));
    const QString requestId = fetch.userData.value(QLatin1String(kRequestIdKey)).toString();
    if (delegate_ && delegate_->failedWithError(message, userData, requestId)) return;
    if (brain) showFailure(brain, message);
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
    std::weak_ptr<int> alive = alive_;
    auto deliver = [this, alive, fetch, body] {
        if (!alive.expired()) deliverHeldReply(fetch, body);
    };
    TermsGate& gate = termsGate();
    if (gate.prompting || gate.accepting) {
        // The user is being asked already, or has agreed and the acceptance
        // is on its way: this reply waits for that answer instead of asking
        // a second time.
        gate.held.push_back(std::move(deliver));
        return false;
    }
    gate.prompting = true;
    const int round = ++gate.round;
    TermsOfUseRequest t;
    t.title = QStringLiteral("Terms of Service");
    t.cancelButtonTitle = QStringLiteral("Exit");
    t.confirmButtonTitle = QStringLiteral("Agree");
    t.tag = kTermsOfUseTag;
    // A prompt that goes away unanswered must not leave later replies waiting.
    auto unanswered = std::shared_ptr<void>(nullptr, [round](void*) {
        TermsGate& g = termsGate();
        if (!g.prompting || g.round != round) return;
        g.prompting = false;
        g.held.clear();
    });
    HttpClient* client = client_;
    t.answered = [unanswered, deliver, client](int tag, int buttonIndex) {
        if (tag != kTermsOfUseTag) return;
        termsAnswered(buttonIndex, deliver, client);
    };
    alerts->showTermsOfUse(t);
    return false;
}

void Communicator::deliverHeldReply(const std::shared_ptr<HttpFetch>& fetch, const QByteArray& body) {
    if (delegate_)
        delegate_->finishedWithData(body, fetch->responseHeaders(),
                                    fetch->userData.value(QLatin1String(kOriginalUserData)),
                                    fetch->userData.value(QLatin1String(kRequestIdKey)).toString());
}

void Communicator::termsAnswered(int buttonIndex, const std::function<void()>& deliver, HttpClient* client) {
    TermsGate& gate = termsGate();
    if (buttonIndex == 1) {
        // The agreed reply goes on at once (a sign-in reply names the user the
        // acceptance is for), but whatever it starts may be answered before
        // the server has the acceptance: until then a reply that asks for the
        // terms again waits for the acceptance instead of asking the user.
        gate.prompting = false;
        gate.accepting = true;
        deliver();
        auto accept = createDetached(client);
        accept->sendRequest(nullptr,
                            QStringLiteral("/%1/%2/util/accept_terms_of_service")
                                .arg(QStringLiteral("users"), QLatin1String(requesturl::kUserNamePlaceholder)),
                            QStringLiteral("GET"), {}, std::nullopt, kAcceptTermsRequestId, QString(), false, true,
                            true);
    } else if (buttonIndex == 0) {
        gate.prompting = false;
        gate.held.clear();
        if (AlertHooks* alerts = NetHooks::alerts()) alerts->terminateApplication();
    }
}

void Communicator::acceptanceAnswered() {
    TermsGate& gate = termsGate();
    if (!gate.accepting) return;
    gate.accepting = false;
    // Delivering may start requests whose replies ask again; those start a
    // new round.
    const std::vector<std::function<void()>> held = std::exchange(gate.held, {});
    for (const auto& deliver : held) deliver();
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
