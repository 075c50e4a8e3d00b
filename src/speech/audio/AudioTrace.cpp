#include "speech/audio/AudioTrace.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include <QByteArray>
#include <QtGlobal>

namespace tavrel {

namespace {
struct TraceFile {
    TraceFile() {
        const QByteArray path = qgetenv("TAVREL_AEC_TRACE_FILE");
        if (path.isEmpty()) return;
        file = std::fopen(path.constData(), "w");
        if (!file) std::fprintf(stderr, "TAVREL_AEC_TRACE_FILE: cannot write %s\n", path.constData());
    }
    ~TraceFile() {
        if (file) std::fclose(file);
    }
    std::mutex lock;
    FILE* file = nullptr;
};

TraceFile& traceFile() {
    static TraceFile t;
    return t;
}
}  // namespace

bool AudioTrace::on() {
    return traceFile().file != nullptr;
}

int64_t AudioTrace::nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AudioTrace::line(const char* what, const char* format, ...) {
    TraceFile& t = traceFile();
    if (!t.file) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> g(t.lock);
    std::fprintf(t.file, "%.1f %s %s\n", double(nowUs()) / 1000.0, what, text);
    // A run stopped by a signal keeps what was traced up to then.
    std::fflush(t.file);
}

}  // namespace tavrel
