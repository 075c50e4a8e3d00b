/*
 * Each settings page is known by a type string, and that string decides where its values are read
 * from and where they are saved: the settings cache, the session, the sound hooks, or an account
 * request through the engine. Local saves announce the change at once, while account and Facebook
 * saves only send a request and finish in userInfoUpdated or userSessionValidated. Field
 * definitions and choice lists come from the XML handed to initWithXMLElement, with external lists
 * taken from a property list or from the operation registry. The registry is shared by the whole
 * process and guarded by one mutex; the model's own members have no lock.
 */
#include "data/models/ConfigurationModel.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "core/Log.h"
#include "core/Plist.h"
#include "core/Settings.h"
#include "data/models/FaceBookAccount.h"
#include "data/models/ModelHooks.h"
#include "data/models/ModelSupport.h"
#include "data/net/NetHooks.h"
#include "data/net/TavrelEngine.h"
#include "data/records/SkillRegistries.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "data/util/Util.h"

namespace tavrel {

const QString ConfigurationModel::kTavrelSettings = QStringLiteral("tavrelSettings");
const QString ConfigurationModel::kUserInfo = QStringLiteral("userInfo");
const QString ConfigurationModel::kChangePassword = QStringLiteral("changePassword");
const QString ConfigurationModel::kClearCache = QStringLiteral("clearCache");
const QString ConfigurationModel::kVoiceSettings = QStringLiteral("voiceSettings");
const QString ConfigurationModel::kFacebook = QStringLiteral("FacebookGrb");

namespace {

constexpr const char* kLog = "ConfigurationModel";
const QString kSettingsOwner = QStringLiteral("TavrelSettings");
const QString kRunInBackground = QStringLiteral("runInBackground");
const QString kAdEnabled = QStringLiteral("adEnabled");
const QString kRequestId = QStringLiteral("requestId");
const QString kFacebookConf = QStringLiteral("facebookConf");

// The mutex and the table are function-local statics, built at first use, so an operation can be
// registered even while other static objects are still being initialised.
QMutex& registryMutex() {
    static QMutex m;
    return m;
}

QHash<QString, DataSourceOperationRegistry::Operation>& operations() {
    static QHash<QString, DataSourceOperationRegistry::Operation> ops;
    return ops;
}

QString operationKey(const QString& className, const QString& method) { return className + QLatin1Char('.') + method; }

// A resource file named by data: a plain file name among the resources, never
// a path that could reach elsewhere.
QString resourceFileFor(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return DeploymentSettings::resourcePath(name);
}

// The list is looked up as Categories, then the dict name, and must be an array. A refused file
// name, an unreadable shape or an absent entry gives an empty list, so the caller cannot tell
// these cases apart; only the refused name is logged.
QStringList listFromPlist(const QString& file, const QString& dict) {
    const QString path = resourceFileFor(file);
    if (path.isEmpty()) {
        logWarning(kLog, QStringLiteral("refusing the data-source file name \"%1\"").arg(file));
        return {};
    }
    const PlistValue root = readPlistFile(path);
    if (!root.isDict()) return {};
    const PlistValue& categories = root.value(QStringLiteral("Categories"));
    if (!categories.isDict()) return {};
    const PlistValue& list = categories.value(dict);
    return list.isArray() ? list.toStringList() : QStringList();
}

}  // namespace

// ---- registry -------------------------------------------------------------------

void DataSourceOperationRegistry::registerOperation(const QString& className, const QString& method,
                                                    Operation operation) {
    QMutexLocker lock(&registryMutex());
    // Registering the same class and method again replaces the earlier operation.
    operations().insert(operationKey(className, method), std::move(operation));
}

void DataSourceOperationRegistry::unregisterAll() {
    QMutexLocker lock(&registryMutex());
    operations().clear();
}

bool DataSourceOperationRegistry::answers(const QString& className, const QString& method) {
    QMutexLocker lock(&registryMutex());
    // An absent pair yields an empty function, which converts to false; a pair registered with an
    // empty function therefore counts as not answering either.
    return bool(operations().value(operationKey(className, method)));
}

QStringList DataSourceOperationRegistry::call(const QString& className, const QString& method) {
    Operation op;
    {
        // The operation is copied under the lock and run after it is released. Run inside the
        // lock, an operation that itself uses the registry would block on this non-recursive
        // mutex; the copy also stays valid if unregisterAll() runs meanwhile.
        QMutexLocker lock(&registryMutex());
        op = operations().value(operationKey(className, method));
    }
    return op ? op() : QStringList();
}

// ---- model ----------------------------------------------------------------------

ConfigurationModel::ConfigurationModel(HttpClient* client) : engine_(std::make_unique<TavrelEngine>(client)) {}

// As requests carry this model as their receiver, they are ended and the engine's pointer is
// cleared before any member is destroyed.
ConfigurationModel::~ConfigurationModel() {
    engine_->terminatePendingRequests();
    engine_->setTavrelModel(nullptr);
}

void ConfigurationModel::initWithXMLElement(XmlElement element) {
    // Attributes and validators are read as a model element's are.
    if (auto definition = TavrelModelDefinition::initWithXMLElement(element)) attributes_ = definition->attributes();
    // The data sources are read even when the definition could not be, in which case attributes_
    // stays as it was. Nothing is cleared first.
    for (const XmlElement& source : element.children("dataSource"))
        dataSources_.insert(source.attribute("id"), readDataSource(source));
}

QList<DataSourceItemPtr> ConfigurationModel::readDataSource(XmlElement dataSource) {
    QList<DataSourceItemPtr> items;
    // The match is exact: "true" in lower case counts as an inline source. For an external source
    // a file attribute takes precedence over class and method.
    if (dataSource.attribute("isExternal") == QLatin1String("True")) {
        const QStringList texts =
            dataSource.hasAttribute("file")
                ? listFromPlist(dataSource.attribute("file"), dataSource.attribute("dict"))
                : DataSourceOperationRegistry::call(dataSource.attribute("class"), dataSource.attribute("method"));
        // External choices get their position as identifier, so the texts "Low", "High" become "0"
        // and "1". Reordering the source list therefore changes what an identifier kept elsewhere
        // refers to.
        for (int i = 0; i < texts.size(); ++i) items.append(std::make_shared<DataSourceItem>(QString::number(i), texts[i]));
        return items;
    }
    for (const XmlElement& e : dataSource.children("dataItem"))
        if (DataSourceItemPtr item = DataSourceItem::initWithXMLElement(e)) items.append(item);
    return items;
}

// An empty result means a known page with nothing to show, while nullopt means the type has no
// values to read here. The clear-cache page, being only an action, falls in the second group.
std::optional<SettingValues> ConfigurationModel::getSettingInfoForType(const QString& type) {
    if (type == kTavrelSettings) {
        SettingValues values = TavrelCache::loadSettingsInformation(kSettingsOwner, QStringLiteral("0"));
        if (!values.contains(kRunInBackground)) values.insert(kRunInBackground, QStringLiteral("false"));
        return values;
    }
    if (type == kUserInfo) {
        SettingValues values;
        // Labels whose value is null are left out, whereas empty strings are kept. With nobody
        // signed in the page gets an empty set.
        if (const UserPtr user = TavrelSession::getUser())
            for (const QString& label : modelsupport::profileLabels())
                if (const QString v = user->valueForLabel(label); !v.isNull()) values.insert(label, v);
        if (const UserPtr user = TavrelSession::getUser(); user && user->preferences())
            values.insert(kAdEnabled, user->preferences()->adEnabled() ? QStringLiteral("true") : QStringLiteral("false"));
        return values;
    }
    if (type == kChangePassword) return SettingValues();
    if (type == kVoiceSettings) {
        SoundSettingsHooks* sound = ModelHooks::soundSettings();
        return sound ? sound->soundProperties() : SettingValues();
    }
    if (type == kFacebook) {
        // An account unlinked (the server keeps "invalid") has posting off.
        const bool linked = FaceBookAccount::storedAccessToken().has_value();
        return SettingValues{{QStringLiteral("enableFacebook"), linked ? QStringLiteral("true") : QStringLiteral("false")}};
    }
    return std::nullopt;
}

// An unknown type is ignored without any announcement. Callers should not take a return from here
// as proof of saving, since the account and Facebook branches have only sent their request by
// then.
void ConfigurationModel::updateSettingInfoForType(const QString& type, const SettingValues& values) {
    if (type == kTavrelSettings) {
        // Leaving the key out removes the session attribute instead of keeping its old value.
        // Session and cache are both written before the announcement, so an observer that reads
        // back at once finds the new values.
        if (values.contains(kRunInBackground))
            TavrelSession::setAttributeForKey(TavrelSession::kRunInBackground, values.value(kRunInBackground));
        else
            TavrelSession::removeAttributeForKey(TavrelSession::kRunInBackground);
        TavrelCache::saveSettingsInformation(values, kSettingsOwner, QStringLiteral("0"));
        announceChange();
    } else if (type == kUserInfo) {
        saveProfile(values);
    } else if (type == kChangePassword) {
        changePassword(values);
    } else if (type == kClearCache) {
        TavrelCache::clearResourcesDataCache();
        // The action runs at once from a row tap; without a word the user
        // cannot tell that anything happened.
        NetHooks::showMessage(QStringLiteral("The cache is cleared: pictures and help pages are fetched again."),
                              QStringLiteral("Clear cache"));
    } else if (type == kVoiceSettings) {
        if (values.isEmpty()) return;
        if (SoundSettingsHooks* sound = ModelHooks::soundSettings()) sound->setSoundProperties(values);
        announceChange();
    } else if (type == kFacebook) {
        const UserPtr user = TavrelSession::getUser();
        if (!user) return;
        QVariantMap info;
        for (auto it = values.cbegin(); it != values.cend(); ++it) info.insert(it.key(), it.value());
        // The page's values travel with the request as its info, and this mark is what
        // userSessionValidated checks before it links or unlinks the account. It is inserted after
        // the loop so that a page value under the same key cannot replace it.
        info.insert(kRequestId, kFacebookConf);
        engine_->validateUserSessionByQueryPath(
            requesturl::joinPath({QStringLiteral("users"), user->userName(), QStringLiteral("sessions"),
                                  user->sessionId()}),
            {}, std::nullopt, info, this);
    }
}

void ConfigurationModel::saveProfile(const SettingValues& values) {
    const UserPtr signedIn = TavrelSession::getUser();
    if (!signedIn) return;
    UserPtr copy = signedIn->copyWithZone();
    // The edits go to a copy, not to the signed-in record. A label missing from values is set to a
    // null string, so the page has to pass the whole profile and not just the fields that changed.
    for (const QString& label : modelsupport::profileLabels()) copy->setValueForLabel(label, values.value(label));
    // The copy has no preferences of its own; without the signed-in user's
    // the update would switch advertisements off at every profile edit.
    auto prefs = signedIn->preferences() ? std::make_shared<UserPreferences>(*signedIn->preferences())
                                         : std::make_shared<UserPreferences>();
    // The page's advertising switch, when it has one, decides.
    if (values.contains(kAdEnabled)) prefs->setAdEnabled(Util::boolValue(values.value(kAdEnabled)));
    // Preferences are attached only if the user had some or the page carries the switch; otherwise
    // an unrelated edit would send default preferences for a user who has none.
    if (signedIn->preferences() || values.contains(kAdEnabled)) copy->setPreferences(prefs);
    updateUser(copy);
}

void ConfigurationModel::changePassword(const SettingValues& values) {
    const UserPtr signedIn = TavrelSession::getUser();
    // The key is checked first because a missing one reads as a null string, which Qt compares
    // equal to an empty password. A signed-out user gets the same alert as a wrong password.
    if (signedIn && values.contains(QStringLiteral("oldPassword")) &&
        values.value(QStringLiteral("oldPassword")) == signedIn->password()) {
        // A fresh user read back from the signed-in user's own element.
        XmlDocument doc = XmlDocument::create("Tavrel");
        const XmlElement element = signedIn->buildXmlElement(doc.root());
        UserPtr user = User::initWithXMLElement(element);
        if (!user) return;
        user->setPassword(values.value(QStringLiteral("newPassword")));
        updateUser(user);
        return;
    }
    if (ModelAlertHooks* alerts = ModelHooks::alerts()) {
        ModelAlertRequest alert;
        alert.title = QStringLiteral("Invalid password");
        alert.message = QStringLiteral("Incorrect password");
        alert.cancelButtonTitle = QStringLiteral("OK");
        alerts->showAlert(alert);
    }
}

// Both the profile page and the password page end here. The path is built from the name in the
// record passed in, not from the session's current user.
void ConfigurationModel::updateUser(const UserPtr& user) {
    if (!user) return;
    engine_->updateUserByQueryPath(requesturl::joinPath({QStringLiteral("users"), user->userName()}), {},
                                   modelsupport::userEnvelope(*user),
                                   QVariantMap{{QStringLiteral("password"), user->password()}}, this);
}

void ConfigurationModel::cancelRequests() { engine_->terminatePendingRequests(); }

void ConfigurationModel::userInfoUpdated(std::shared_ptr<User> user) {
    // The user record kept on the device is rewritten only if one already exists for the current
    // name, so an update does not start keeping one. The silent-login settings are cleared before
    // the new record is saved.
    if (user && TavrelCache::loadClientUserInformation(TavrelSession::getUsername())) {
        TavrelCache::clearSettingsInformation(TavrelCache::kSilentLoginOwner, QStringLiteral("0"), QString());
        TavrelCache::saveClientUserInformation(*user);
    }
    announceChange();
    if (AdvertisingHooks* ads = ModelHooks::advertising()) ads->infoChanged();
}

// Validations without the Facebook mark only announce the change. With the mark, anything but the
// exact text "true", including a missing value, unlinks the account.
void ConfigurationModel::userSessionValidated(const QVariant& info) {
    const QVariantMap map = info.toMap();
    if (map.value(kRequestId).toString() == kFacebookConf) {
        if (map.value(QStringLiteral("enableFacebook")).toString() == QLatin1String("true"))
            FaceBookAccount::connectFBAccount();
        else
            FaceBookAccount::disconnectFBAccount();
    }
    announceChange();
}

}  // namespace tavrel
