/*
 * Holds the process-wide advertising state and forwards the static calls to the one fetcher in it.
 * Each call that needs the fetcher or the value lists goes through initialize(), which builds
 * everything on first use, so callers have no set-up order to keep. configure() only stores what
 * that first use will take, after throwing away any fetcher made before. Once set up, a
 * collect-info notification runs through infoChanged() to the fetcher's collectInfo(), until
 * reset() removes the observer.
 */
#include "ads/service/QRBService.h"

#include "ads/service/LibraryNetwork.h"

#include <QLocale>
#include <QMap>

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Plist.h"
#include "core/Settings.h"
#include "platform/audio/AudioManager.h"
#include "platform/device/DeviceSettingsManager.h"
#include "speech/audio/AudioOutputSink.h"

namespace tavrel {

namespace {
struct ServiceState {
    std::unique_ptr<QRBFetcher> fetcher;
    QMap<QString, QStringList> lookups;
    // True once network and options hold real values, from configure() or from the defaults; while
    // it is false, initialize() fills in both.
    bool configured = false;
    std::shared_ptr<QRBNetwork> network;
    QRBFetcherOptions options;
};

// The static inside the function is built on the first call, so the state is ready even for a
// caller that runs during the start-up of other static objects.
ServiceState& state() {
    static ServiceState s;
    return s;
}

// Only the address serves as the key for adding and removing the observer; the value is not read.
const int kObserverOwner = 0;  // the facade's observer group

QMap<QString, QStringList> loadLookups(const QString& resourcesDir) {
    QMap<QString, QStringList> out;
    QString error;
    const PlistValue root = readPlistFile(resourcesDir + QStringLiteral("/Categories.plist"), &error);
    const PlistValue& categories = root.value(QStringLiteral("Categories"));
    if (!categories.isDict()) {
        logWarning("QRB", QStringLiteral("Categories.plist unreadable: every profile list is empty"));
        return out;
    }
    for (const QString& key : categories.keys()) out.insert(key, categories.value(key).toStringList());
    return out;
}
}  // namespace

QRBFetcherOptions QRBService::defaultOptions() {
    DeploymentSettings& settings = DeploymentSettings::instance();
    QRBFetcherOptions o;
    o.adHost = settings.string(QStringLiteral("ads/host"));
    o.mappingHost = settings.string(QStringLiteral("ads/mappingHost"));
    o.documentsDir = DeploymentSettings::documentsDir();
    o.resourcesDir = DeploymentSettings::resourcesDir();
    o.sinkFactory = [] { return makeAudioOutputSink(); };
    o.now = [] { return QDateTime::currentDateTime(); };
    o.firstDayOfWeek = QLocale::system().firstDayOfWeek();
    // value(0) yields an empty string when the system reports no language, where indexing an empty
    // list would be invalid.
    o.preferredLanguage = [] { return QLocale::system().uiLanguages().value(0); };
    // The model name, as the device calls itself ("Laptop"), not the CPU.
    o.deviceModel = [] { return DeviceSettingsManager::modelName(); };
    o.isDeviceMuted = [] { return QRBService::isDeviceMuted(); };
    return o;
}

bool QRBService::isDeviceMuted() {
    // Nothing would be heard: the session's output volume is 0, or it names
    // no route. A volume that cannot be read counts as full, a route that
    // cannot be read as present.
    if (AudioManager::outputVolume() <= 0.0) return true;
    QString route;
    return AudioManager::getCurrentRouteName(&route) == 0 && route.isEmpty();
}

// The reset has to come first because it also clears the network and options stored here. The
// fetcher is made later, by the next call that needs it.
void QRBService::configure(std::shared_ptr<QRBNetwork> network, QRBFetcherOptions options) {
    reset();
    ServiceState& s = state();
    s.configured = true;
    s.network = std::move(network);
    s.options = std::move(options);
}

void QRBService::reset() {
    ServiceState& s = state();
    // If the observer stayed, the next notification would reach infoChanged() and quietly set the
    // service up again.
    NotificationCenter::defaultCenter().removeObserver(&kObserverOwner);
    s.fetcher.reset();
    s.lookups.clear();
    s.configured = false;
    s.network.reset();
    s.options = QRBFetcherOptions();
}

// An existing fetcher marks the set-up as done, so repeated calls neither add a second observer
// nor read the lists again.
void QRBService::initialize() {
    ServiceState& s = state();
    if (s.fetcher) return;
    if (!s.configured) {
        s.options = defaultOptions();
        s.network = std::make_shared<LibraryNetwork>();
        s.configured = true;
    }
    NotificationCenter::defaultCenter().addObserver(&kObserverOwner, QString::fromLatin1(kCollectUserInfoNotification),
                                                    nullptr, [](const Notification&) { QRBService::infoChanged(); });
    s.lookups = loadLookups(s.options.resourcesDir);
    s.fetcher = std::make_unique<QRBFetcher>(s.network, s.options);
}

QRBFetcher& QRBService::fetcher() {
    initialize();
    return *state().fetcher;
}

void QRBService::initializeWithDelegate(const std::weak_ptr<QRBDelegate>& delegate) { fetcher().setAppDelegate(delegate); }

void QRBService::getAd(int length) { fetcher().fetchAd(length); }

void QRBService::infoChanged() { fetcher().collectInfo(); }

// A key that the property list lacks gives an empty list, the same as an unreadable file. The key
// must be a literal, as QStringLiteral accepts nothing else, hence a macro and not a function.
#define TAVREL_QRB_LIST(fn, key)                        \
    QStringList QRBService::fn() {                      \
        initialize();                                   \
        return state().lookups.value(QStringLiteral(key)); \
    }
TAVREL_QRB_LIST(getEducationLevelValues, "Education_Level")
TAVREL_QRB_LIST(getMaritalStatusValues, "Marital_Status")
TAVREL_QRB_LIST(getJobGroupValues, "Jobs")
TAVREL_QRB_LIST(getEthnicityValues, "Ethnicity")
TAVREL_QRB_LIST(getInterestsValues, "Interest")
TAVREL_QRB_LIST(getGenderValues, "Gender")
TAVREL_QRB_LIST(getCountryValues, "Country")
#undef TAVREL_QRB_LIST

}  // namespace tavrel
