#include "core/Log.h"

#include <QMutex>
#include <cstdio>

namespace tavrel {
namespace {
QMutex& sinkMutex() {
    static QMutex m;
    return m;
}
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void log(const QString& line) {
    QMutexLocker lock(&sinkMutex());
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

void log(const char* component, const QString& message) {
    log(QString::fromUtf8(component) + QStringLiteral(": ") + message);
}

void setLogSink(LogSink s) {
    QMutexLocker lock(&sinkMutex());
    sink() = std::move(s);
}

}  // namespace tavrel
