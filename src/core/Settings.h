#pragma once
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tavrel {

// The deployment settings: the choices a deployment makes (server host and
// ports, trusted CA, advertising and geocoding endpoints, social-network
// application, keys). Read from one INI file at start; every key can be
// overridden by an environment variable named TAVREL_ plus the key in upper
// case with '/' turned into '_' (for example server/host -> TAVREL_SERVER_HOST),
// and by setOverride() in tests. Values of secret keys are never logged.
class DeploymentSettings {
public:
    static DeploymentSettings& instance();

    // The INI file: $TAVREL_SETTINGS, else "tavrel.ini" in the application's
    // config folder, else "tavrel.ini" among the shipped resources. Missing is fine:
    // the defaults apply. A value that does not fit its key's type (a port
    // that is not a number) is warned about once, naming the key and where it
    // came from, and the default is used instead.
    void load(const QString& iniPath = {});
    QString loadedFrom() const { return loadedFrom_; }

    QVariant value(const QString& key) const;  // falls back to the built-in default
    QString string(const QString& key) const { return value(key).toString(); }
    int integer(const QString& key) const { return value(key).toInt(); }
    bool boolean(const QString& key) const;

    void setOverride(const QString& key, const QVariant& value);
    void clearOverrides();

    static QVariantMap defaults();

    // The phone's documents folder: TAVREL_DOCUMENTS_DIR, else paths/documents,
    // else the platform's application data folder. Created when missing.
    static QString documentsDir();
    // The application's resources: TAVREL_RESOURCES_DIR, else paths/resources,
    // else the shipped ones.
    static QString resourcesDir();
    // The resources shipped with the program, whatever the settings say: its
    // share/tavrel folder (see core/DataDirs.h). Empty when none is found.
    static QString shippedResourcesDir();
    static QString resourcePath(const QString& name) { return resourcesDir() + QLatin1Char('/') + name; }
    static QString documentPath(const QString& name) { return documentsDir() + QLatin1Char('/') + name; }

private:
    DeploymentSettings();
    bool fits(const QString& key, const QVariant& value, const QString& from) const;
    QVariantMap fileValues_;
    mutable QMutex warnedMutex_;
    mutable QSet<QString> warned_;
    QVariantMap overrides_;
    QString loadedFrom_;
};

}  // namespace tavrel
