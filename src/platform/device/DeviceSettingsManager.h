#pragma once
#include <QString>

namespace tavrel {

// The device's machine identifier and system version, and the few answers
// drawn from them. Class operations only; read once on first use.
class DeviceSettingsManager {
public:
    // The device name for the machine identifier; empty (nil) for unknown ones.
    static QString getDeviceType();
    // major x 100 + minor x 10 (+ the third component): "4.2.1" -> 421.
    static float getOSVersion();
    static bool isIPod();
    static QString deviceModel();

    // The version-number rule on its own, for any version text.
    static float osVersionFromText(const QString& version);
    static QString deviceTypeForModel(const QString& model);
    // Tests replace what the machine reports; empty texts restore it.
    static void setOverrides(const QString& model, const QString& systemVersion);
};

}  // namespace tavrel
