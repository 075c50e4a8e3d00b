/*
 * Keeps the conversation as finished display lines in one process-wide list, and signals each
 * addition or clearing so that a view can follow without polling.
 */
#include "ui/shell/Transcript.h"

namespace tavrel {

Transcript& Transcript::shared() {
    static Transcript transcript;
    return transcript;
}

QString Transcript::format(Speaker speaker, const QString& text) {
    switch (speaker) {
    case Speaker::Assistant: return QStringLiteral("Tavrel: ") + text;
    case Speaker::User: return QStringLiteral("You: ") + text;
    case Speaker::Note: break;
    }
    return QStringLiteral("(") + text + QStringLiteral(")");
}

void Transcript::add(Speaker speaker, const QString& text) {
    const QString trimmed = text.trimmed();
    // The voice side reads "." to clear the synthesiser; nothing was said.
    if (trimmed.isEmpty() || trimmed == QLatin1String(".")) return;
    // The stored line already carries its speaker: " hello " from User is kept as "You: hello".
    const QString line = format(speaker, trimmed);
    lines_.append(line);
    emit lineAdded(line);
}

void Transcript::clear() {
    lines_.clear();
    emit cleared();
}

}  // namespace tavrel
