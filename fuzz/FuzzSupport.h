#pragma once
// Shared set-up of the fuzz targets: quiet logs, private folders, and the
// shipped resources, so no run depends on the machine or leaves files behind.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Log.h"

namespace tavrel::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Points the documents folder at a fresh temporary one (removed at exit), the
// resources folder at the source tree's, and drops log lines: a fuzzer runs
// millions of inputs and the lines would only slow it down.
inline void setUpEnvironment() {
    // A plain buffer: it must outlive the exit handler that removes the folder.
    static char documents[256] = {};
    if (!documents[0]) {
        // In memory where possible: the stores sync every write.
        const char* base = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp";
        std::snprintf(documents, sizeof documents, "%s/tavrel-fuzz-XXXXXX", base);
        if (!mkdtemp(documents)) std::abort();
        // Plain file calls: Qt may already be torn down at exit.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(documents, ec);
        });
    }
    setenv("TAVREL_DOCUMENTS_DIR", documents, 1);
    setenv("TAVREL_RESOURCES_DIR", TAVREL_FUZZ_RESOURCES, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("TAVREL_FUZZ_LOG")) setLogSink([](const QString&) {});
}

// Empties the documents folder, so nothing one input stored is seen by the
// next. Callers close the stores first.
inline void clearDocuments() {
    QDir dir(qEnvironmentVariable("TAVREL_DOCUMENTS_DIR"));
    dir.removeRecursively();
    dir.mkpath(QStringLiteral("."));
}

// The application object for code that needs one (timers, notifications).
inline void makeApplication(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    (void)app;
}

// Splits an input into a leading selector byte and the rest.
struct Selector {
    uint8_t choice = 0;
    QByteArray rest;
    Selector(const uint8_t* data, size_t size) {
        if (size > 0) {
            choice = data[0];
            rest = bytesOf(data + 1, size - 1);
        }
    }
};

}  // namespace tavrel::fuzz
