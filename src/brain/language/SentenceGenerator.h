#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "brain/language/PreparedSentence.h"
#include "core/Xml.h"

namespace tavrel {

class EmotionEngine;

// Turns the knowledge base's sentences into what the assistant says and
// shows: picks one for the action, mood and time of day, fills its word
// slots, replaces its "###...###" context tags, runs its behaviours, and
// strips the synthesiser markup for display. A class-level service.
//
// Results that may be "no sentence" are null QStrings.
class SentenceGenerator {
public:
    static void setEmotionEngine(EmotionEngine* engine);
    static EmotionEngine* emotionEngine();

    // A finished sentence for the action, or an empty text. `what` null talks
    // of "this item".
    static QString getCandidateSentenceByType(int type, const QString& toDo, const QString& what, int sentenceType);
    static std::optional<QString> getRandomSentenceFromKBByType(int type, int sentenceType,
                                                                const FormattedSentence* params);
    static SelectionRules getCurrentRulesByType(int type, int sentenceType);
    static SelectionRules getCurrentRulesForQuestionType();

    static QString getAnswer(const QString& question);
    static QString getAnswer(const QString& question, const QString& identifier);
    static QString runAnswerWithXMLElement(const XmlElement& answer);
    static QString getFormattedSentence(const QString& text);
    static QString getPlainText(const QString& text);

    static std::optional<QString> randomSentenceSelection(const QList<PreparedSentence>& candidates,
                                                          const FormattedSentence* params);
    // The index randomSelection picks among `count` elements (-1 for none).
    static int randomIndex(int count);
    template <typename T>
    static std::optional<T> randomSelection(const QList<T>& items) {
        const int i = randomIndex(int(items.size()));
        if (i < 0) return std::nullopt;
        return items.at(i);
    }

    static std::optional<QString> replaceTagsInfo(const PreparedSentence& sentence);
    static void runBehaviors(const QString& behaviors);
    static void collectInformation();
    // Forgets the signed-in user's name, so the next user is never greeted
    // with it (called at logout).
    static void clearUserInformation();
    // The value of a context tag, null when it has none.
    static QString tagValue(const QString& tag);

    static QString capitalizeFirstWord(const QString& text);
    // Unicode date-format patterns ("EEEE, MMMM d, yyyy. h:mm a") in the
    // default locale.
    static QString formatDate(const QDateTime& date, const QString& format);

    static void finalizeClass();

    static const QString& locationDeclinedMessage();
    static const QString& locationUnavailableMessage();

private:
    static std::optional<QString> replaceTagsInfo(const PreparedSentence& sentence, bool mayFollowAlternative);
};

}  // namespace tavrel
