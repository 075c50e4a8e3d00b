#pragma once
#include <QString>
#include <functional>

namespace tavrel {

// Plain console lines, optionally prefixed by a component ("VIC: ...").
// There are no levels. Never pass a password, token, key or session id.
void log(const QString& line);
void log(const char* component, const QString& message);

// Tests capture the log to check what was (and was not) written.
// Pass an empty function to restore writing to stderr.
using LogSink = std::function<void(const QString&)>;
void setLogSink(LogSink sink);

}  // namespace tavrel
