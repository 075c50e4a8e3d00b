/*
 * Turns log calls into console lines. The log helpers pick a level, put the component before the
 * message and hand over to logLine, which asks the component's Qt category whether the line may
 * show. It then offers the line to the console sink and after that either to the log sink or to
 * stderr. Both sinks share one mutex, while the category table has its own.
 */
#include "core/Log.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <cstdio>
#include <memory>

namespace tavrel {
namespace {
// Function-local statics are built on first use, so code that logs during static initialisation
// still finds a working mutex and sinks.
QMutex& sinkMutex() {
    static QMutex m;
    return m;
}
LogSink& sink() {
    static LogSink s;
    return s;
}
ConsoleSink& consoleSink() {
    static ConsoleSink s;
    return s;
}

// Entries live on the heap and are never moved, because the category points into name.
struct Category {
    QByteArray name;  // QLoggingCategory keeps only the pointer
    std::unique_ptr<QLoggingCategory> category;
};

// Trims before replacing blanks, so outer spaces do not become hyphens: " Audio Manager " gives
// "tavrel.audio-manager". Null, empty or blank input gives plain "tavrel".
QByteArray categoryName(const char* component) {
    QByteArray c = QByteArray(component ? component : "").trimmed().toLower();
    c.replace(' ', '-');
    return c.isEmpty() ? QByteArrayLiteral("tavrel") : QByteArrayLiteral("tavrel.") + c;
}

bool enabled(const QLoggingCategory& c, LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return c.isDebugEnabled();
        case LogLevel::Info: return c.isInfoEnabled();
        case LogLevel::Warning: return c.isWarningEnabled();
        case LogLevel::Error: return c.isCriticalEnabled();
    }
    return true;
}
}  // namespace

// The table holds pointers, so the returned reference stays valid when the hash grows.
QLoggingCategory& logCategory(const char* component) {
    static QMutex mutex;
    static QHash<QByteArray, Category*> categories;  // never freed: categories live as long as the process
    QMutexLocker lock(&mutex);
    static const bool rulesSet = [] {
        // Our debug switch, below QT_LOGGING_RULES and QT_LOGGING_CONF, which Qt
        // applies after these rules, so they can still quieten a category.
        const QByteArray on = qgetenv("TAVREL_DEBUG");
        // Unset, empty and "0" all leave debug lines off. Two rules are needed because "tavrel.*"
        // does not match plain "tavrel".
        if (!on.isEmpty() && on != "0")
            QLoggingCategory::setFilterRules(QStringLiteral("tavrel.debug=true\ntavrel.*.debug=true"));
        return true;
    }();
    (void)rulesSet;
    const QByteArray name = categoryName(component);
    Category*& entry = categories[name];
    if (!entry) {
        entry = new Category{name, nullptr};
        // Debug lines are off unless a rule turns them on.
        entry->category = std::make_unique<QLoggingCategory>(entry->name.constData(), QtInfoMsg);
    }
    return *entry->category;
}

// Both sinks run with the mutex held, so a sink must not log or set a sink itself. A log sink gets
// the line even when show is false, and takes the place of stderr.
void logLine(LogLevel level, const char* component, const QString& line) {
    const bool show = enabled(logCategory(component), level);
    QMutexLocker lock(&sinkMutex());
    if (consoleSink()) consoleSink()(line, show);
    if (sink()) {
        sink()(line);
        return;
    }
    if (!show) return;
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

void log(const QString& line) { logLine(LogLevel::Info, nullptr, line); }

void log(const char* component, const QString& message) {
    logLine(LogLevel::Info, component, QString::fromUtf8(component) + QStringLiteral(": ") + message);
}

void logDebug(const char* component, const QString& message) {
    logLine(LogLevel::Debug, component, QString::fromUtf8(component) + QStringLiteral(": ") + message);
}

void logWarning(const char* component, const QString& message) {
    logLine(LogLevel::Warning, component, QString::fromUtf8(component) + QStringLiteral(": ") + message);
}

// Waits for a line in progress, so the old sink is no longer running once this returns.
void setConsoleSink(ConsoleSink s) {
    QMutexLocker lock(&sinkMutex());
    consoleSink() = std::move(s);
}

void setLogSink(LogSink s) {
    QMutexLocker lock(&sinkMutex());
    sink() = std::move(s);
}

}  // namespace tavrel
