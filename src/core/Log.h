#pragma once
#include <QString>
#include <functional>

class QLoggingCategory;

namespace tavrel {

// Console lines, one Qt logging category per component: "tavrel.<component>"
// in lower case ("VIC" -> tavrel.vic, "AudioManager" -> tavrel.audiomanager),
// plain "tavrel" for lines without one. Ordinary runs print what a user needs
// (what the program is doing, warnings, errors); debug lines (chatter) stay
// quiet unless QT_LOGGING_RULES turns them on ("tavrel.audiomanager.debug=true")
// or TAVREL_DEBUG=1 turns on every category of ours.
// Never pass a password, token, key or session id.
enum class LogLevel { Debug, Info, Warning, Error };

// Information: what the program is doing.
void log(const QString& line);
void log(const char* component, const QString& message);  // "component: message"
// Chatter for developers.
void logDebug(const char* component, const QString& message);
// Something went wrong but the program goes on.
void logWarning(const char* component, const QString& message);
// The line exactly as given, in the component's category (for lines whose
// wording is fixed and carries no component prefix).
void logLine(LogLevel level, const char* component, const QString& line);

// The category of a component ("" for plain "tavrel"); created on first use
// and kept for the life of the process.
QLoggingCategory& logCategory(const char* component);

// Tests capture the log to check what was (and was not) written. The sink
// sees every line, whether or not its category is enabled on the console.
// Pass an empty function to restore writing to stderr.
using LogSink = std::function<void(const QString&)>;
void setLogSink(LogSink sink);
// Tests of what a run prints: every line with whether the console shows it
// under the rules in force; the line still goes where it would have gone.
using ConsoleSink = std::function<void(const QString& line, bool shown)>;
void setConsoleSink(ConsoleSink sink);

}  // namespace tavrel
