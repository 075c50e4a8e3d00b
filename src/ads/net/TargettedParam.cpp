#include "ads/net/TargettedParam.h"

namespace tavrel::ads {
namespace {
QString orNull(const QString& s) { return s.isNull() ? QStringLiteral("(null)") : s; }
}  // namespace

QString TargettedParam::description() const {
    // Joined, not formatted: a value may hold a "%1" of its own.
    return QStringLiteral("paramName = ") + orNull(paramName_) + QStringLiteral(" , paramValue = ") +
           orNull(paramValue_) + QStringLiteral(" , mappedValue = ") + orNull(mappedValue_) +
           QStringLiteral(", isDynamic = ") + QString::number(int(isDynamic_));
}

}  // namespace tavrel::ads
