/*
 * Works out one charge figure for the machine from the kernel's small text files. Each supply
 * folder is filtered by type and presence, its percentage is read, and the readings are averaged
 * into a fraction. A battery that gives no usable figure is left out of the mean rather than
 * counted as empty.
 */
#include "platform/power/PowerSupply.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace tavrel {
namespace {

// The kernel ends its values with a newline, which would spoil the text comparisons below. Through
// ok a caller can tell an unreadable file from an empty one.
QString readTrimmed(const QString& path, bool* ok = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        return {};
    }
    if (ok) *ok = true;
    return QString::fromUtf8(f.read(256)).trimmed();
}

// Percent from "capacity", else from the energy or charge counters.
bool readPercent(const QString& dir, double* percent) {
    bool ok = false;
    const QString capacity = readTrimmed(dir + QStringLiteral("/capacity"), &ok);
    if (ok) {
        bool num = false;
        const double v = capacity.toDouble(&num);
        if (num) {
            *percent = v;
            return true;
        }
    }
    // Both counters must be of the same kind, since energy and charge have different units. With
    // energy_now 30000000 and energy_full 50000000 the result is 60 percent; a full value of 0 is
    // refused before the division.
    for (const char* kind : {"energy", "charge"}) {
        bool okNow = false, okFull = false;
        const double now = readTrimmed(dir + QStringLiteral("/%1_now").arg(QLatin1String(kind))).toDouble(&okNow);
        const double full = readTrimmed(dir + QStringLiteral("/%1_full").arg(QLatin1String(kind))).toDouble(&okFull);
        if (okNow && okFull && full > 0) {
            *percent = 100.0 * now / full;
            return true;
        }
    }
    return false;
}

}  // namespace

QString PowerSupply::defaultRoot() { return QStringLiteral("/sys/class/power_supply"); }

float PowerSupply::batteryLevel(const QString& root) {
    const QDir dir(root);
    if (!dir.exists()) return -1.0f;
    double sum = 0;
    int count = 0;
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : entries) {
        const QString path = dir.filePath(name);
        if (readTrimmed(path + QStringLiteral("/type")).compare(QLatin1String("Battery"), Qt::CaseInsensitive) != 0)
            continue;
        bool hasPresent = false;
        const QString present = readTrimmed(path + QStringLiteral("/present"), &hasPresent);
        if (hasPresent && present == QLatin1String("0")) continue;  // an empty bay
        double percent = 0;
        if (!readPercent(path, &percent)) continue;
        // Limited per battery before summing, so one that reads 104 counts as 100 and cannot lift
        // the mean.
        sum += std::clamp(percent, 0.0, 100.0);
        ++count;
    }
    if (count == 0) return -1.0f;
    // Batteries at 80 and 50 percent give 130 / 2 / 100 = 0.65, whatever their sizes.
    return float(sum / count / 100.0);
}

}  // namespace tavrel
