#pragma once
#include <QString>

namespace tavrel {

// The device's machine identifier and system version, and the few answers
// drawn from them. Class operations only; read once on first use.
class DeviceSettingsManager {
public:
    // The device name for the machine identifier (the phones' table); on
    // any other machine, the system and its version ("Debian GNU/Linux 12
    // (bookworm)"), which is what a server can tell devices apart by.
    static QString getDeviceType();
    // major x 100 + minor x 10 (+ the third component): "4.2.1" -> 421.
    static float getOSVersion();
    static bool isIPod();
    static QString deviceModel();
    // The kind of device as its owner would name it: "iPhone", "iPod touch",
    // "iPad" for the phones' identifiers; otherwise the computer's chassis
    // ("Laptop", "Tablet", "Handheld", "Server", and "Desktop" for anything
    // else or when the firmware does not say).
    static QString modelName();

    // The version-number rule on its own, for any version text.
    static float osVersionFromText(const QString& version);
    static QString deviceTypeForModel(const QString& model);
    // The system and its version as QSysInfo reports them.
    static QString systemNameAndVersion();
    // The kind for an SMBIOS chassis type (0: unknown).
    static QString modelNameForChassis(int chassisType);
    // Tests replace what the machine reports; empty texts restore it.
    static void setOverrides(const QString& model, const QString& systemVersion);
};

}  // namespace tavrel
