#pragma once
#include <QList>
#include <QMap>
#include <QString>

#include "brain/language/FormattedSentence.h"
#include "core/Xml.h"

namespace tavrel {

// What a sentence is for.
enum SentenceActionType : int {
    SentenceWhatsUp = 0,
    SentenceSelect = 1,
    SentenceConfirm = 2,
    SentenceWelcome = 3,
    SentenceWhistle = 4,
    SentenceAskQuestion = 5,
    SentenceQuestionCancelled = 6,
    SentenceEmpty = 7,
    SentenceAnswer = 8,
    SentenceFeedback = 9,
    SentenceFeedbackCancelled = 10,
    SentenceFeedbackThanks = 11,
    SentenceNoAnswer = 12,
    SentenceSpeechStopped = 13,
    SentenceIntroduce = 14,
    SentenceEmptyList = 15,
    SentenceListDescription = 16,
};

// "action_type", "sentence_type", "emotion_state", "time_type" and optionally
// "location_type", each as decimal text.
using SelectionRules = QMap<QString, QString>;

// One sentence of the knowledge base with its selectors and behaviours.
class PreparedSentence {
public:
    PreparedSentence() = default;
    explicit PreparedSentence(const QString& mainSentence) { sentence.mainSentence = mainSentence; }
    static PreparedSentence initWithXMLElement(const XmlElement& element);

    // Takes the given sentence's word objects (the same objects); none changes nothing.
    void updateFormattedSentence(const FormattedSentence* words);

    int sentenceId = 0;
    int type = 0;
    int sentenceType = 0;
    int emotionState = 0;
    QString timeState;
    QString locationState;
    FormattedSentence sentence;
    int cacheFlag = 0;
    int repeated = 0;
    QString behaviors;  // null: none
    QString customId;   // null: none
    int questionId = 0;
};

// A question the assistant recognises.
class QuestionAnswers {
public:
    int questionId = 0;
    QString question;
    QList<PreparedSentence> answers;
    QString searchKeys;
    QString behaviors;  // null: none
};

// Integer attributes are read as their leading decimal digits; none gives 0.
int leadingInteger(const QString& text);

}  // namespace tavrel
