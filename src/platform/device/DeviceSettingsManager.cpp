/*
 * Answers what kind of machine the program runs on and which system version it has. The facts sit
 * in one process-wide state that is filled once, on first use, and every answer passes through
 * setUp() before reading it. Override texts live beside the measured values, and a non-empty one
 * wins at the moment of reading. The naming and version rules take their input as arguments, so
 * they work on any text as well as on this machine's.
 */
#include "platform/device/DeviceSettingsManager.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QSysInfo>
#include <mutex>
#include <sys/utsname.h>

#include "core/Log.h"

namespace tavrel {

namespace {
struct DeviceState {
    std::once_flag once;
    QString model;
    QString version;
    QString modelOverride, versionOverride;
};
DeviceState& device() {
    static DeviceState s;
    return s;
}

// Whoever calls first does the reading and later calls return at once; concurrent first callers
// wait until the values are complete. If uname() fails, the model stays empty and counts as an
// unknown device.
void setUp() {
    std::call_once(device().once, [] {
        struct utsname u {};
        if (uname(&u) == 0) device().model = QString::fromUtf8(u.machine);
        // The system's version: the distribution's version number when there
        // is one, else the kernel's.
        QString v = QSysInfo::productVersion();
        if (v.isEmpty() || v == QLatin1String("unknown")) v = QSysInfo::kernelVersion();
        device().version = v;
        logLine(LogLevel::Debug, "Device", QStringLiteral("Device model %1").arg(device().model));
    });
}
}  // namespace

QString DeviceSettingsManager::deviceModel() {
    setUp();
    return device().modelOverride.isEmpty() ? device().model : device().modelOverride;
}

// An exact, case-sensitive match is needed: "iPhone3,1" gives "iPhone 4G", while "x86_64" is
// logged and answered with the system's name.
QString DeviceSettingsManager::deviceTypeForModel(const QString& model) {
    static const QMap<QString, QString> names = {
        {"iPhone1,1", "iPhone 1G"},     {"iPhone1,2", "iPhone 3G"},     {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4G"},     {"iPod1,1", "iPod touch 1G"},   {"iPod2,1", "iPod touch 2G"},
        {"iPad1,1", "iPad 1G"},         {"i386", "iPhone Simulator"},
    };
    auto it = names.find(model);
    if (it != names.end()) return it.value();
    logLine(LogLevel::Debug, "Device", QStringLiteral("***************** New device %1").arg(model));
    // Not a phone of the table: an empty name would tell the server nothing.
    return systemNameAndVersion();
}

QString DeviceSettingsManager::systemNameAndVersion() {
    const QString unknown = QStringLiteral("unknown");
    QString name = QSysInfo::prettyProductName();
    const QString version = QSysInfo::productVersion();
    // Without a usable product name the kernel's type and version stand in. Otherwise the version
    // is added only when the name lacks it: "Debian GNU/Linux 12 (bookworm)" already contains "12"
    // and stays as it is.
    if (name.isEmpty() || name == unknown) {
        name = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    } else if (!version.isEmpty() && version != unknown && !name.contains(version)) {
        name += QLatin1Char(' ') + version;
    }
    return name.trimmed();
}

QString DeviceSettingsManager::modelNameForChassis(int chassisType) {
    switch (chassisType) {
    case 8: case 9: case 10: case 14: case 31: case 32: return QStringLiteral("Laptop");
    case 30: return QStringLiteral("Tablet");
    case 11: return QStringLiteral("Handheld");
    case 17: case 23: case 25: case 28: case 29: return QStringLiteral("Server");
    default: return QStringLiteral("Desktop");
    }
}

QString DeviceSettingsManager::modelName() {
    const QString model = deviceModel();
    if (model.startsWith(QLatin1String("iPhone"))) return QStringLiteral("iPhone");
    if (model.startsWith(QLatin1String("iPod"))) return QStringLiteral("iPod touch");
    if (model.startsWith(QLatin1String("iPad"))) return QStringLiteral("iPad");
    QFile chassis(QStringLiteral("/sys/class/dmi/id/chassis_type"));
    int type = 0;
    // A file that cannot be opened, or whose text is no number, leaves 0, which
    // modelNameForChassis() turns into "Desktop".
    if (chassis.open(QIODevice::ReadOnly)) type = QString::fromLatin1(chassis.read(16)).trimmed().toInt();
    return modelNameForChassis(type);
}

QString DeviceSettingsManager::getDeviceType() { return deviceTypeForModel(deviceModel()); }

// Missing components count as 0, so "12" gives 1200 and "4.2" gives 420; for "4.2.1" the sum is
// 400 + 20 + 1 = 421.
float DeviceSettingsManager::osVersionFromText(const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    auto number = [&](int i) {
        if (i >= parts.size()) return 0;
        // Leading digits only: "5.10.0-28-amd64" has a third component of 0.
        const QString& p = parts.at(i);
        int n = 0, k = 0;
        while (k < p.size() && p.at(k).isDigit()) n = n * 10 + p.at(k++).digitValue();
        return n;
    };
    float v = float(number(0) * 100 + number(1) * 10);
    if (parts.size() >= 3) v += float(number(2));
    return v;
}

float DeviceSettingsManager::getOSVersion() {
    setUp();
    return osVersionFromText(device().versionOverride.isEmpty() ? device().version : device().versionOverride);
}

bool DeviceSettingsManager::isIPod() { return deviceModel().contains(QLatin1String("iPod")); }

// Overrides are kept apart from the measured values, so passing empty texts brings the machine's
// own answers back without reading them again.
void DeviceSettingsManager::setOverrides(const QString& model, const QString& systemVersion) {
    setUp();
    device().modelOverride = model;
    device().versionOverride = systemVersion;
}

}  // namespace tavrel
