#include "ads/quil/QuilHandler.h"

#include <QApplication>
#include <QWidget>
#include <vector>

#include "ads/quil/AdOverlay.h"
#include "ads/service/AdTargeting.h"
#include "ads/service/QRBService.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/voice/VoiceInteractionController.h"
#include "core/MainThread.h"
#include "core/Settings.h"
#include "data/session/TavrelSession.h"

namespace tavrel {

namespace {
bool gIsPlaying = false;
// Which request a 9 s drop belongs to: only the latest one's may let go.
quint64 gRequestGeneration = 0;
QString gLastAd;
std::vector<QPointer<AdOverlay>> gOverlays;
std::unique_ptr<QuilEnvironment> gEnvironment;

// Hears about the advertisement sentence for a handler; kept for the life
// of the process, so the voice controller never calls a dead object.
class AdSentenceListener : public SentencePromptListener {
public:
    explicit AdSentenceListener(std::weak_ptr<QuilHandler> handler) : handler_(std::move(handler)) {}
    void sentenceFinishedReading() override {
        if (auto h = handler_.lock()) h->sentenceFinishedReading();
    }
    bool sentenceDropped() override {
        if (auto h = handler_.lock()) h->sentenceDropped();
        return true;
    }
    bool sentenceRejected() override {
        if (auto h = handler_.lock()) h->sentenceRejected();
        return true;
    }
    bool sentenceInterupted() override {
        if (auto h = handler_.lock()) h->sentenceInterupted();
        return true;
    }

private:
    std::weak_ptr<QuilHandler> handler_;
};

std::vector<std::unique_ptr<AdSentenceListener>>& listeners() {
    static std::vector<std::unique_ptr<AdSentenceListener>> all;
    return all;
}

QWidget* defaultOverlayWindow() {
    QWidget* window = QApplication::activeWindow();
    if (window && !QString::fromLatin1(window->metaObject()->className()).contains(QLatin1String("Alert")))
        return window;
    // No active window, or an alert is up: the application's first window.
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (w->isWindow() && w->isVisible() && w != window) return w;
    return all.isEmpty() ? nullptr : all.first();
}

// The user's profile field as an index into one of the library's lists.
bool lookup(const QString& (User::*field)() const, QStringList (*values)(), QString* out) {
    *out = QString();
    const UserPtr user = QuilHandler::environment().user();
    if (!user) return true;
    const QString text = (user.get()->*field)().trimmed();
    if (text.isEmpty()) return true;
    bool ok = false;
    const int index = text.toInt(&ok);
    const QStringList list = values();
    if (ok && index >= 0 && index < list.size()) *out = list.at(index);
    return true;
}

bool plainText(const QString& (User::*field)() const, QString* out) {
    *out = QString();
    const UserPtr user = QuilHandler::environment().user();
    if (user && !(user.get()->*field)().isEmpty()) *out = (user.get()->*field)();
    return true;
}
}  // namespace

QuilEnvironment QuilEnvironment::defaults() {
    QuilEnvironment e;
    e.isUserWithAdEnabled = [] { return TavrelSession::isUserWithAdEnabled(); };
    e.canSpeak = [] { return TavrelBrain::canSpeak(); };
    e.setAdRequested = [](bool requested) {
        if (auto* vic = dynamic_cast<VoiceInteractionController*>(TavrelBrain::getVIC()))
            vic->setQuilHasBeenRequseted(requested);
    };
    e.speak = [](const QString& text, SentencePromptListener* listener) {
        if (auto* vic = TavrelBrain::getVIC())
            vic->readUnInterruptedSentence(text, listener, QuilHandler::kSpeakPriority, true, true);
        else if (listener)
            listener->sentenceDropped();
    };
    e.requestAd = [](int length) { QRBService::getAd(length); };
    e.user = [] { return TavrelSession::getUser(); };
    e.today = [] { return QDate::currentDate(); };
    e.apiKey = [] { return DeploymentSettings::instance().string(QStringLiteral("ads/apiKey")); };
    e.schedule = [](int delayMs, std::function<void()> work) { runOnMainThreadAfter(delayMs, std::move(work)); };
    e.overlayWindow = defaultOverlayWindow;
    return e;
}

void QuilHandler::setEnvironment(QuilEnvironment environment) {
    gEnvironment = std::make_unique<QuilEnvironment>(std::move(environment));
}

QuilEnvironment& QuilHandler::environment() {
    if (!gEnvironment) gEnvironment = std::make_unique<QuilEnvironment>(QuilEnvironment::defaults());
    return *gEnvironment;
}

void QuilHandler::finalizeClass() {
    ++gRequestGeneration;  // the drops still pending belong to nobody now
    hideAdDialog();
    gEnvironment.reset();
}

std::shared_ptr<QuilHandler> QuilHandler::create() { return std::shared_ptr<QuilHandler>(new QuilHandler); }

bool QuilHandler::isAdPlaying() { return gIsPlaying; }

QString QuilHandler::theLastAd() { return gLastAd; }

int QuilHandler::lengthForDelay(const QString& delay) {
    if (delay == QLatin1String("short")) return 0;
    if (delay == QLatin1String("long")) return 2;
    return 1;
}

void QuilHandler::getAd(const QString& fetchingListDelay) {
    QuilEnvironment& env = environment();
    const int length = lengthForDelay(fetchingListDelay);
    // Without a key the service would refuse every request: none is made.
    if (!env.apiKey().isEmpty() && env.isUserWithAdEnabled() && env.canSpeak()) {
        // The gate goes up first, so an answer given at once (busy, muted,
        // refused) takes it down again instead of leaving it for 9 s.
        env.setAdRequested(true);
        env.requestAd(length);
    }
    // Whatever happens to it, the request is let go of after 9 s, unless a
    // later one has been made by then: an earlier request's time running out
    // must not take away the later one's advertisement while it plays.
    std::shared_ptr<QuilHandler> dropper = create();
    const quint64 generation = ++gRequestGeneration;
    env.schedule(kDropDelayMs, [dropper, generation] {
        if (generation == gRequestGeneration) dropper->ADDropped();
    });
}

void QuilHandler::ADDropped() {
    environment().setAdRequested(false);
    hideAdDialog();
}

// ---- QRBDelegate ----

QString QuilHandler::getApiKey() { return environment().apiKey(); }

bool QuilHandler::getJob(QString* out) { return lookup(&User::job, &QRBService::getJobGroupValues, out); }
bool QuilHandler::getInterest(QString* out) { return lookup(&User::interest, &QRBService::getInterestsValues, out); }
bool QuilHandler::getMaritalStatus(QString* out) {
    return lookup(&User::maritalStatus, &QRBService::getMaritalStatusValues, out);
}
bool QuilHandler::getEducation(QString* out) {
    return lookup(&User::education, &QRBService::getEducationLevelValues, out);
}
bool QuilHandler::getEthnicity(QString* out) { return lookup(&User::ethnicity, &QRBService::getEthnicityValues, out); }
bool QuilHandler::getGender(QString* out) { return lookup(&User::gender, &QRBService::getGenderValues, out); }
bool QuilHandler::getHomeCountry(QString* out) { return lookup(&User::country, &QRBService::getCountryValues, out); }
bool QuilHandler::getHomeZipCode(QString* out) { return plainText(&User::zipCode, out); }
bool QuilHandler::getHomeState(QString* out) { return plainText(&User::state, out); }
bool QuilHandler::getHomeCity(QString* out) { return plainText(&User::city, out); }

bool QuilHandler::getHHI(int* out) {
    const UserPtr user = environment().user();
    *out = (user && !user->hhi().trimmed().isEmpty()) ? user->hhi().trimmed().toInt() : -1;
    return true;
}

bool QuilHandler::getAge(int* out) {
    *out = -1;
    const UserPtr user = environment().user();
    if (!user || user->dateOfBirth().isEmpty()) return true;
    const QDate birth = ads::readDateOfBirth(user->dateOfBirth());
    if (!birth.isValid() || birth.year() <= 0) return true;
    *out = ads::ageOn(birth, environment().today());
    return true;
}

bool QuilHandler::adReady(const QString& text) {
    gIsPlaying = true;
    showAdDialog();
    if (!text.isNull()) {
        gLastAd = text;
        speakAd();
    } else {
        gLastAd = QString::fromLatin1(kAudioMarker);
    }
    return true;
}

void QuilHandler::finishedWithStatus(int status) {
    // An audio advertisement's end is its final status: its overlay goes
    // with it (a text advertisement's goes when its sentence ends).
    const bool audioEnded = status != qrb::kStatusBusy && gLastAd == QLatin1String(kAudioMarker);
    if (gLastAd.isNull() || audioEnded) hideAdDialog();
    // A busy answer belongs to the request that was refused; the running
    // advertisement keeps the gate until its own status.
    if (status != qrb::kStatusBusy) environment().setAdRequested(false);
}

// ---- speaking ----

SentencePromptListener* QuilHandler::listener() {
    if (!listener_) {
        listeners().push_back(std::make_unique<AdSentenceListener>(weak_from_this()));
        listener_ = listeners().back().get();
    }
    return listener_;
}

void QuilHandler::speakAd() {
    if (!gLastAd.isEmpty() && gLastAd != QLatin1String(kAudioMarker))
        environment().speak(gLastAd, listener());
    else if (gLastAd.isEmpty())
        hideAdDialog();
}

void QuilHandler::retryLater() {
    if (gLastAd.isNull()) return;
    std::weak_ptr<QuilHandler> self = weak_from_this();
    environment().schedule(kRetryDelayMs, [self] {
        if (auto h = self.lock())
            if (!gLastAd.isNull()) h->speakAd();
    });
}

void QuilHandler::sentenceFinishedReading() { hideAdDialog(); }
void QuilHandler::sentenceDropped() { hideAdDialog(); }
void QuilHandler::sentenceRejected() { retryLater(); }
void QuilHandler::sentenceInterupted() { retryLater(); }

// ---- overlay ----

void QuilHandler::showAdDialog() {
    QWidget* window = environment().overlayWindow ? environment().overlayWindow() : nullptr;
    if (!window) return;
    for (const auto& o : gOverlays)
        if (o && o->parentWidget() == window && o->isVisible()) return;  // already covered
    auto* overlay = new AdOverlay(window);
    overlay->show();
    overlay->raise();
    gOverlays.emplace_back(overlay);
}

void QuilHandler::hideAdDialog() {
    gIsPlaying = false;
    gLastAd = QString();
    QWidget* window = environment().overlayWindow ? environment().overlayWindow() : nullptr;
    if (window)
        for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->property("tavrelTag").toInt() == AdOverlay::kTag && qobject_cast<AdOverlay*>(w)) {
                w->hide();
                w->deleteLater();
            }
    // Ours in any other window too: a window chosen differently now (an
    // alert came up meanwhile) must not keep a stale overlay.
    for (const auto& o : gOverlays)
        if (o) {
            o->hide();
            o->deleteLater();
        }
    gOverlays.clear();
}

}  // namespace tavrel
