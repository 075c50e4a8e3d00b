#pragma once
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace tavrel {

// The conversation on the console, for anyone running the assistant without
// a speaker (or watching it from a script). Off unless turned on, e.g.
// QT_LOGGING_RULES="tavrel.voice.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcVoice)

// One console line per exchange: what was heard (or typed) and what the
// assistant answered, as the conversation shows them:
//   heard: "what time is it" (0.91) | answered: "It is ten past two."
// An answer nobody asked for has "heard: -", a command left unanswered
// "answered: -". Main thread only.
class VoiceConsole : public QObject {
public:
    static VoiceConsole& shared();

    // A result reached the listening engine. While an answer is being read,
    // it starts an exchange of its own only once something answers it: a
    // guess that changes nothing (a murmur taken for a filler) is written
    // alone and the reading's line goes on.
    void heard(const QString& words, float confidence);
    // A sentence went to the synthesiser (inline tags are dropped); goesOn:
    // the next sentence of a reading already under way, not a new answer.
    void answered(const QString& sentence, bool goesOn = false);
    // The assistant has nothing more queued to say.
    void answerDone();
    // How long a command may wait for its first answer before it is
    // reported unanswered.
    void setUnansweredAfter(int ms) { unanswered_.setInterval(ms); }

    // Writes the exchange still open, if any.
    void flush();

    static QString format(const QString& heard, float confidence, const QStringList& answers);

private:
    VoiceConsole();
    void writeOpen();
    void writePending();

    bool open_ = false;
    QString heard_;
    float confidence_ = 0;
    QStringList answers_;
    bool pending_ = false;  // heard while an answer is read, not answered yet
    QString pendingHeard_;
    float pendingConfidence_ = 0;
    // A new answer began with a sentence that shows nothing (a reading's
    // first item marker): the next one shown is its first, though the
    // synthesiser reads on into it.
    bool newAnswer_ = false;
    QTimer unanswered_;
};

}  // namespace tavrel
