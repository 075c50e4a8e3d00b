#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "core/DataDirs.h"
#include "core/Log.h"

#ifndef TAVREL_BUILD_RESOURCES_DIR
#define TAVREL_BUILD_RESOURCES_DIR ""
#endif

namespace tavrel {
namespace {
QString envName(const QString& key) {
    QString n = key.toUpper();
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    n.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("TAVREL_") + n;
}

const QStringList& booleanTexts() {
    static const QStringList texts = {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("yes"),
                                      QStringLiteral("no"),   QStringLiteral("on"),    QStringLiteral("off"),
                                      QStringLiteral("1"),    QStringLiteral("0")};
    return texts;
}
}  // namespace

DeploymentSettings& DeploymentSettings::instance() {
    static DeploymentSettings s;
    return s;
}

DeploymentSettings::DeploymentSettings() { load(); }

QVariantMap DeploymentSettings::defaults() {
    // Built once: value() falls back to it on every lookup.
    static const QVariantMap table{
        // The application server (loopback sample server by default).
        {QStringLiteral("server/host"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("server/httpPort"), 8080},
        {QStringLiteral("server/httpsPort"), 8443},
        // Requests carrying the session token go over HTTPS; only a server
        // without HTTPS may allow them over plain HTTP.
        {QStringLiteral("server/allowPlainHttpAuth"), false},
        // CA certificate (PEM) trusted for HTTPS in addition to the system's.
        {QStringLiteral("tls/caFile"), QString()},
        {QStringLiteral("support/contact"), QStringLiteral("support@tavrel.example")},
        // Advertising service hosts ("host:port", plain HTTP) and the host whose
        // reachability counts as the network's (the loopback advertising
        // stand-in, tools/ads-server, by default).
        {QStringLiteral("ads/host"), QStringLiteral("127.0.0.1:8090")},
        {QStringLiteral("ads/mappingHost"), QStringLiteral("127.0.0.1:8090")},
        {QStringLiteral("ads/ipLocationHost"), QStringLiteral("127.0.0.1:8090")},
        {QStringLiteral("ads/probeHost"), QStringLiteral("127.0.0.1:8090")},
        // The advertising service's key; empty switches advertisements off.
        {QStringLiteral("ads/apiKey"), QStringLiteral("731-Wq7eRt2YuIo9PaSd4FgHj6KlZx8CvBn3MqWe5RtYuP")},
        // Reverse geocoding ("findNearbyPlaceName" is appended).
        {QStringLiteral("geocoding/endpoint"), QStringLiteral("http://127.0.0.1:8080/geo/")},
        {QStringLiteral("location/fixedLatitude"), QString()},
        {QStringLiteral("location/fixedLongitude"), QString()},
        // Social network.
        {QStringLiteral("social/appId"), QStringLiteral("tavrel-app")},
        {QStringLiteral("social/authUrl"), QStringLiteral("http://127.0.0.1:8080/social/oauth/authorize")},
        {QStringLiteral("social/graphUrl"), QStringLiteral("http://127.0.0.1:8080/social/graph")},
        // Store and web site addresses shown to the user.
        {QStringLiteral("store/url"), QStringLiteral("http://127.0.0.1:8080/store")},
        {QStringLiteral("web/url"), QStringLiteral("http://127.0.0.1:8080/")},
        // The product's pages that the configuration screen's footer links to.
        {QStringLiteral("social/twitterPage"), QStringLiteral("https://twitter.com/TavrelAssistant")},
        {QStringLiteral("social/facebookPage"), QStringLiteral("https://www.facebook.com/TavrelAssistant")},
        // Telephony: the carrier's name. Empty: a desktop's registered "tel:"
        // handler is the network, and without one there is no carrier.
        {QStringLiteral("telephony/carrier"), QString()},
        // The address book: a vCard file (empty: contacts.vcf in the documents folder).
        {QStringLiteral("contacts/file"), QString()},
        // The remembered-password cipher's key text. Its first 32 bytes key AES-256.
        {QStringLiteral("cipher/key"), QStringLiteral("qmzv8tyesbk3xu[]71wcupe94hrqnzo62mtyav5sbe0")},
        // The window's scale on a desktop screen (QT_SCALE_FACTOR): 480 points fit 768 pixels.
        {QStringLiteral("ui/scale"), 1.5},
        // Which echo canceller keeps the assistant's voice out of the
        // microphone: program (its own), auto (the sound server's when it
        // offers one, else the program's), or server (asked of the sound
        // server). The program's own measured best on the live talk-over test.
        {QStringLiteral("audio/echoCanceller"), QStringLiteral("program")},
        {QStringLiteral("paths/documents"), QString()},
        {QStringLiteral("paths/resources"), QString()},
    };
    return table;
}

void DeploymentSettings::load(const QString& iniPath) {
    fileValues_.clear();
    loadedFrom_.clear();
    {
        QMutexLocker lock(&warnedMutex_);
        warned_.clear();
    }
    QString path = iniPath;
    if (path.isEmpty()) path = qEnvironmentVariable("TAVREL_SETTINGS");
    if (path.isEmpty()) {
        const QString cfg = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        if (!cfg.isEmpty() && QFileInfo::exists(cfg + QStringLiteral("/tavrel.ini")))
            path = cfg + QStringLiteral("/tavrel.ini");
    }
    if (path.isEmpty()) {
        const QString res = shippedResourcesDir() + QStringLiteral("/tavrel.ini");
        if (QFileInfo::exists(res)) path = res;
    }
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    QSettings ini(path, QSettings::IniFormat);
    for (const QString& key : ini.allKeys()) fileValues_.insert(key, ini.value(key));
    loadedFrom_ = path;
    // Said at start, not first when the value is needed.
    for (auto it = fileValues_.cbegin(); it != fileValues_.cend(); ++it) fits(it.key(), it.value(), path);
}

bool DeploymentSettings::fits(const QString& key, const QVariant& value, const QString& from) const {
    const QVariant fallback = defaults().value(key);
    const QString text = value.toString().trimmed();
    QString expected;
    if (fallback.typeId() == QMetaType::Int) {
        bool ok = false;
        text.toInt(&ok);
        if (ok) return true;
        expected = QStringLiteral("a whole number");
    } else if (fallback.typeId() == QMetaType::Bool) {
        if (booleanTexts().contains(text.toLower())) return true;
        expected = QStringLiteral("true or false");
    } else {
        return true;
    }
    QMutexLocker lock(&warnedMutex_);
    if (warned_.contains(key)) return false;
    warned_.insert(key);
    // Only number and yes/no keys get here; none of them is a secret.
    logWarning("Settings", QStringLiteral("%1 in %2 is \"%3\", not %4; the default %5 is used")
                               .arg(key, from, text.left(40), expected, fallback.toString()));
    return false;
}

QVariant DeploymentSettings::value(const QString& key) const {
    if (overrides_.contains(key)) return overrides_.value(key);
    const QByteArray env = qgetenv(envName(key).toUtf8().constData());
    if (!env.isNull()) {
        const QString text = QString::fromUtf8(env);
        if (fits(key, text, QStringLiteral("the environment variable ") + envName(key))) return text;
        return defaults().value(key);
    }
    if (fileValues_.contains(key)) {
        if (fits(key, fileValues_.value(key), loadedFrom_)) return fileValues_.value(key);
        return defaults().value(key);
    }
    return defaults().value(key);
}

bool DeploymentSettings::boolean(const QString& key) const {
    const QString v = string(key).trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on") || v == QLatin1String("1");
}

void DeploymentSettings::setOverride(const QString& key, const QVariant& value) { overrides_.insert(key, value); }

void DeploymentSettings::clearOverrides() { overrides_.clear(); }

QString DeploymentSettings::documentsDir() {
    QString dir = qEnvironmentVariable("TAVREL_DOCUMENTS_DIR");
    if (dir.isEmpty()) dir = instance().string(QStringLiteral("paths/documents"));
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/tavrel");
    QDir().mkpath(dir);
    return dir;
}

QString DeploymentSettings::resourcesDir() {
    QString dir = qEnvironmentVariable("TAVREL_RESOURCES_DIR");
    if (dir.isEmpty()) dir = instance().string(QStringLiteral("paths/resources"));
    if (!dir.isEmpty()) return dir;
    return shippedResourcesDir();
}

QString DeploymentSettings::shippedResourcesDir() {
    // The shipped database is built with the resources: a folder without it
    // is not a whole set. Looked for once: the program does not move.
    static const QString dir =
        datadirs::find(QString(), QStringLiteral("Morvane_DB.sqlite"), QStringLiteral(TAVREL_BUILD_RESOURCES_DIR));
    return dir;
}

}  // namespace tavrel
