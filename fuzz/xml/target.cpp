// Every server reply goes through the XML helpers first.
#include <QByteArray>

#include "core/Xml.h"

namespace {
void walk(tavrel::XmlElement e, int depth) {
    // The root is depth 0, so elements down to depth 64 are visited; the limit keeps deeply nested
    // input from exhausting the stack through recursion.
    if (depth > 64) return;
    (void)e.text();
    for (const auto& [k, v] : e.attributes()) (void)e.attribute(k.toUtf8().constData());
    for (auto c : e.children()) walk(c, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    tavrel::XmlDocument doc = tavrel::XmlDocument::parse(bytes, &error);
    // Input that gives a null document ends the run before the walk.
    if (doc.isNull()) return 0;
    walk(doc.root(), 0);
    (void)doc.toBytes();
    return 0;
}
