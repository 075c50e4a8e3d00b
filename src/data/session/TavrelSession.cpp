/*
 * Keeps the session in one static state: a map of values by text key and the linked services by
 * name. Methods that touch this state call initialize first, which on first use brings the
 * documents' patch.ver up to date and loads its text into the map. finalizeClass empties the
 * state, so the next use does that work again. The signed-in user and the location are ordinary
 * entries of the map, and the getters for their details return a null text or zero when the entry
 * is absent.
 */
#include "data/session/TavrelSession.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <limits>

#include "core/Log.h"
#include "core/Settings.h"

namespace tavrel {

const QString TavrelSession::kUserEntityContext = QStringLiteral("user_entity_context");
const QString TavrelSession::kLocationEntityContext = QStringLiteral("location_entity_context");
const QString TavrelSession::kClientPatchVersion = QStringLiteral("client_patch_version");
const QString TavrelSession::kPatchVersion = QStringLiteral("patch_version");
const QString TavrelSession::kActiveToken = QStringLiteral("active_token");
const QString TavrelSession::kRunInBackground = QStringLiteral("settings_run_in_background_context");

namespace {

const QString kPatchFile = QStringLiteral("patch.ver");

struct SessionState {
    bool initialized = false;
    QHash<QString, std::any> root;
    QHash<QString, std::shared_ptr<UserService>> services;
};

SessionState& state() {
    static SessionState s;
    return s;
}

// The version text of a patch file; a trailing line break is not part of it.
QString readPatchFile(const QString& path) {
    // An unreadable file gives a null text, which patchNumber counts as 0.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).trimmed();
}

// Installs the resources' "patch.ver" in the documents folder unless the one
// there is at least as new.
void copyPatchFileIfNeeded() {
    const QString docs = TavrelSession::documentsPatchPath();
    const QString res = TavrelSession::resourcesPatchPath();
    if (QFileInfo::exists(docs)) {
        // Compared as numbers, so 12 is newer than 9, which a text comparison would reverse. Equal
        // versions keep the documents' file.
        if (TavrelSession::patchNumber(readPatchFile(res)) <= TavrelSession::patchNumber(readPatchFile(docs))) return;
        // QFile::copy does not overwrite, so the older file has to go first.
        QFile::remove(docs);
    }
    QFile source(res);
    if (!source.copy(docs)) {
        logLine(LogLevel::Warning, "Session", QStringLiteral("Failed to create writable patch.ver file with message '%1'.\n").arg(source.errorString()));
        return;
    }
    // The copy takes over the source's permissions, and bundled resources may be read-only;
    // setClientPatchVersion needs to write this file later.
    QFile(docs).setPermissions(QFile(docs).permissions() | QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

void TavrelSession::initialize() {
    SessionState& s = state();
    if (s.initialized) return;
    // Set whether or not the patch file can be installed, so a failed copy is not tried again
    // until finalizeClass has run.
    s.initialized = true;
    s.root.clear();
    s.services.clear();
    // Has to precede the read below, so that the version kept in the session is the one just
    // installed.
    copyPatchFileIfNeeded();
    if (QFileInfo::exists(documentsPatchPath())) s.root.insert(kClientPatchVersion, readPatchFile(documentsPatchPath()));
}

void TavrelSession::finalizeClass() {
    SessionState& s = state();
    s.root.clear();
    s.services.clear();
    s.initialized = false;
}

QString TavrelSession::documentsPatchPath() { return DeploymentSettings::documentPath(kPatchFile); }

QString TavrelSession::resourcesPatchPath() { return DeploymentSettings::resourcePath(kPatchFile); }

// Reads the leading whole number and stops at the first other character: "12abc" gives 12, "-7"
// gives -7, and an empty text or one without leading digits gives 0. Numbers out of range are held
// at the limits of qint64.
qint64 TavrelSession::patchNumber(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) negative = t[i++] == QLatin1Char('-');
    qint64 value = 0;
    // isDigit also accepts digits of other scripts; the bound of 128 keeps to ASCII, so
    // subtracting '0' gives 0 to 9.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        const int digit = t[i].unicode() - '0';
        // Tested before multiplying, so the product cannot overflow. With 922337203685477580 read
        // so far, a 7 still fits and gives the maximum, while an 8 returns the limit.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return negative ? std::numeric_limits<qint64>::min()
                                                                                     : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void TavrelSession::setAttributeForKey(const QString& key, std::any value) {
    initialize();
    // An empty value does not erase the key; removeAttributeForKey does that.
    if (!value.has_value()) return;
    state().root.insert(key, std::move(value));
}

void TavrelSession::setAttributeForKey(const QString& key, const QString& value) {
    // A null text leaves the earlier value in place, while an empty one is stored.
    if (value.isNull()) return;
    // The explicit std::any selects the other overload; passing the string itself would call this
    // method again.
    setAttributeForKey(key, std::any(value));
}

std::any TavrelSession::getAttributeForKey(const QString& key) {
    initialize();
    // An unknown key gives an empty std::any.
    return state().root.value(key);
}

void TavrelSession::removeAttributeForKey(const QString& key) {
    initialize();
    state().root.remove(key);
}

UserPtr TavrelSession::getUser() { return attribute<UserPtr>(kUserEntityContext); }

// TavrelCache files settings and shown skills under this name, so a changed session user changes
// which rows it reaches.
QString TavrelSession::getUsername() {
    const UserPtr user = getUser();
    return user ? user->userName() : QString();
}

QString TavrelSession::getFirstname() {
    const UserPtr user = getUser();
    return user ? user->firstName() : QString();
}

QString TavrelSession::getSessionID() {
    const UserPtr user = getUser();
    return user ? user->sessionId() : QString();
}

// With no user the answer is true; with a user whose preferences are missing it is false.
bool TavrelSession::isUserWithAdEnabled() {
    const UserPtr user = getUser();
    if (!user) return true;
    return user->preferences() && user->preferences()->adEnabled();
}

std::shared_ptr<LocationRecord> TavrelSession::getLocationData() {
    return attribute<std::shared_ptr<LocationRecord>>(kLocationEntityContext);
}

void TavrelSession::setLocationData(const std::shared_ptr<LocationRecord>& location) {
    // A null location is ignored, so the last known one stays.
    if (location) setAttributeForKey(kLocationEntityContext, std::any(location));
}

double TavrelSession::getLocationLatitude() {
    const auto location = getLocationData();
    // Zero is also a real coordinate; a caller who must tell the difference can test
    // getLocationData for null.
    return location ? location->latitude() : 0.0;
}

double TavrelSession::getLocationLongitude() {
    const auto location = getLocationData();
    return location ? location->longitude() : 0.0;
}

QString TavrelSession::getPatchVersion() { return attribute<QString>(kPatchVersion); }

QString TavrelSession::getClientPatchVersion() { return attribute<QString>(kClientPatchVersion); }

void TavrelSession::setClientPatchVersion(const QString& version) {
    // Runs before the write; otherwise the first-use installation would come afterwards and could
    // replace the version just written with a newer bundled one.
    initialize();
    QSaveFile f(documentsPatchPath());
    if (!f.open(QIODevice::WriteOnly) || f.write(version.toLatin1()) < 0 || !f.commit())
        logLine(LogLevel::Warning, "Session", QStringLiteral("Failed to write patch.ver: %1").arg(f.errorString()));
    // Happens even when the write failed: this session then uses the new version, but the next
    // initialize reads the file again.
    setAttributeForKey(kClientPatchVersion, version);
}

void TavrelSession::addServiceInfo(const std::shared_ptr<UserService>& service, const QString& serviceName) {
    initialize();
    if (!service || serviceName.isNull()) return;
    // Filed under the name passed in, which need not equal the service's own serviceName. A
    // repeated name replaces the earlier entry.
    state().services.insert(serviceName, service);
}

std::shared_ptr<UserService> TavrelSession::getUserServiceInfoForServiceName(const QString& serviceName) {
    initialize();
    // Null when no service has that name.
    return state().services.value(serviceName);
}

void TavrelSession::removeUserServiceInfoForServiceName(const QString& serviceName) {
    initialize();
    state().services.remove(serviceName);
}

// Linked services belong to the user and go with it, while the location and patch versions stay
// for whoever signs in next.
void TavrelSession::removeUserAttributes() {
    initialize();
    state().root.remove(kUserEntityContext);
    state().services.clear();
}

}  // namespace tavrel
