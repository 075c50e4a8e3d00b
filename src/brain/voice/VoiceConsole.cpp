#include "brain/voice/VoiceConsole.h"

#include <algorithm>

#include "speech/synthesizer/InlineTags.h"

namespace tavrel {

Q_LOGGING_CATEGORY(lcVoice, "tavrel.voice", QtWarningMsg)

namespace {
QString quoted(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + t.simplified() + QLatin1Char('"');
}

// What the conversation shows of a sentence: its words without the
// synthesiser's pauses, sound cues and music.
QString shown(const QString& sentence) {
    QStringList words;
    for (const SpeechSegment& s : parseInlineTags(sentence))
        if (s.kind == SpeechSegment::Text && !s.text.trimmed().isEmpty()) words << s.text.trimmed();
    QString text = words.join(QLatin1Char(' ')).simplified();
    // The synthesiser's trailing " ." is no part of what was said.
    if (text.endsWith(QLatin1String(" ."))) text.chop(2);
    return text;
}
}  // namespace

VoiceConsole& VoiceConsole::shared() {
    static VoiceConsole* console = new VoiceConsole;  // lives as long as the process
    return *console;
}

VoiceConsole::VoiceConsole() {
    unanswered_.setSingleShot(true);
    unanswered_.setInterval(5000);
    connect(&unanswered_, &QTimer::timeout, this, [this] {
        if (pending_)
            writePending();
        else
            writeOpen();
    });
}

QString VoiceConsole::format(const QString& heard, float confidence, const QStringList& answers) {
    QStringList said;
    for (const QString& a : answers) said << quoted(a);
    const QString h = heard.isNull() ? QStringLiteral("-") : QStringLiteral("%1 (%2)").arg(quoted(heard)).arg(double(confidence), 0, 'f', 2);
    return QStringLiteral("heard: %1 | answered: %2").arg(h, said.isEmpty() ? QStringLiteral("-") : said.join(QLatin1Char(' ')));
}

void VoiceConsole::heard(const QString& words, float confidence) {
    if (words.isEmpty()) return;
    // The listening engine may hand itself the same result again once it is sure.
    if (open_ && answers_.isEmpty() && heard_ == words) {
        confidence_ = std::max(confidence_, confidence);
        return;
    }
    if (open_ && !answers_.isEmpty()) {
        // An answer is being read: this becomes an exchange once answered.
        if (pending_ && pendingHeard_ == words) {
            pendingConfidence_ = std::max(pendingConfidence_, confidence);
            return;
        }
        if (pending_) writePending();
        pending_ = true;
        pendingHeard_ = words;
        pendingConfidence_ = confidence;
        unanswered_.start();
        return;
    }
    flush();
    open_ = true;
    heard_ = words;
    confidence_ = confidence;
    unanswered_.start();
}

void VoiceConsole::answered(const QString& sentence, bool goesOn) {
    const QString text = shown(sentence);
    if (text.isEmpty() || text == QLatin1String(".")) {
        // A reading (a list, the options) starts with a marker: what is
        // shown after it is that reading's, not the last one's.
        if (!goesOn) newAnswer_ = true;
        return;
    }
    if (newAnswer_) {
        newAnswer_ = false;
        goesOn = false;
    }
    if (pending_ && !goesOn) {
        // The answer to what was heard in between: the reading's line is over.
        writeOpen();
        pending_ = false;
        open_ = true;
        heard_ = pendingHeard_;
        confidence_ = pendingConfidence_;
    } else if (!open_) {
        open_ = true;
        heard_ = QString();
        confidence_ = 0;
    }
    if (!pending_) unanswered_.stop();
    answers_ << text;
}

void VoiceConsole::answerDone() {
    newAnswer_ = false;
    if (!open_ || answers_.isEmpty()) return;
    writeOpen();
    if (!pending_) return;
    // What was heard during the reading now waits for its own answer.
    pending_ = false;
    open_ = true;
    heard_ = pendingHeard_;
    confidence_ = pendingConfidence_;
}

void VoiceConsole::flush() {
    unanswered_.stop();
    writeOpen();
    writePending();
}

void VoiceConsole::writeOpen() {
    if (!open_) return;
    qCInfo(lcVoice).noquote() << format(heard_, confidence_, answers_);
    open_ = false;
    heard_ = QString();
    answers_.clear();
}

void VoiceConsole::writePending() {
    if (!pending_) return;
    qCInfo(lcVoice).noquote() << format(pendingHeard_, pendingConfidence_, {});
    pending_ = false;
    pendingHeard_ = QString();
}

}  // namespace tavrel
