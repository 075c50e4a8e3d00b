#include "speech/audio/AudioTrace.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <QByteArray>
#include <QtGlobal>

namespace tavrel {

namespace {
struct TraceFile {
    TraceFile() {
        // TAVREL_AEC_TRACE puts the same lines on the console as well (its
        // value "path": only the path finder's and the time line's).
        const QByteArray console = qgetenv("TAVREL_AEC_TRACE");
        toConsole = !console.isEmpty();
        pathOnly = console == "path";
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
    bool toConsole = false;
    bool pathOnly = false;
};

TraceFile& traceFile() {
    static TraceFile t;
    return t;
}
}  // namespace

bool AudioTrace::on() {
    const TraceFile& t = traceFile();
    return t.file != nullptr || t.toConsole;
}

int64_t AudioTrace::nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AudioTrace::line(const char* what, const char* format, ...) {
    TraceFile& t = traceFile();
    const bool console = t.toConsole && (!t.pathOnly || std::strcmp(what, "path") == 0 || std::strcmp(what, "time") == 0);
    if (!t.file && !console) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const double nowMs = double(nowUs()) / 1000.0;
    std::lock_guard<std::mutex> g(t.lock);
    if (console) std::fprintf(stderr, "trace %.1f %s %s\n", nowMs, what, text);
    if (!t.file) return;
    std::fprintf(t.file, "%.1f %s %s\n", nowMs, what, text);
    // A run stopped by a signal keeps what was traced up to then.
    std::fflush(t.file);
}

}  // namespace tavrel
