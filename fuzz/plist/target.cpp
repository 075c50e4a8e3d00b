// The property-list reader takes resource files that a deployment may replace.
#include <QByteArray>

#include "core/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    tavrel::PlistValue v = tavrel::readPlist(bytes, &error);
    // Walk what was read, as the readers of these files do.
    (void)v.toString();
    for (const auto& key : v.keys()) (void)v.value(key).toInteger();
    for (std::size_t i = 0; i < v.size(); ++i) (void)v.at(i).toBool();
    return 0;
}
