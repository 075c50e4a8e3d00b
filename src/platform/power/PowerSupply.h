#pragma once
#include <QString>

namespace tavrel {

// The machine's battery, read from the kernel's power-supply folder
// (/sys/class/power_supply): one sub-folder per supply, with a "type" file
// ("Battery", "Mains", ...) and, for batteries, "capacity" in percent.
class PowerSupply {
public:
    static QString defaultRoot();  // "/sys/class/power_supply"

    // The charge of the machine's batteries as a fraction from 0 to 1 (several
    // batteries give their mean), or -1 when there is no battery to read.
    static float batteryLevel(const QString& root = defaultRoot());
};

}  // namespace tavrel
