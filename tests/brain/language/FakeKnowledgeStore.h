/*
 * Lets language tests fill a knowledge base by hand and see which lookups were made. Tests put
 * sentences and questions in with add() and addQuestion(), and the overridden methods scan these
 * lists in insertion order and return copies. A question reaches its answers through sentence ids,
 * and those answers must still fit the type, mood, time and place that were asked for. Lookups by
 * rule, by question and for answers are written to calls, so the order of attempts can be checked;
 * lookups by custom id and announcements are not.
 */
#pragma once
#include <QStringList>

#include "brain/language/KnowledgeBase.h"

namespace tavrel::test {

// An in-memory knowledge base that selects like the database: texts compared
// without regard to ASCII case, mood 0 fits every mood, answers without
// behaviours take their question's.
class FakeKnowledgeStore : public KnowledgeStore {
public:
    struct Question {
        QuestionAnswers record;
        // Ids of entries in sentences. An id without such an entry just yields no answer.
        QList<int> answerIds;
    };
    QList<PreparedSentence> sentences;
    QList<Question> questions;
    QList<QPair<QString, QString>> announcements;  // (user, sentence)
    QStringList calls;

    // The type here is the action type and comes before the sentence type, while the loaders take
    // the sentence type first. The place is fixed to "0", so a lookup for another place finds
    // nothing. The returned reference points into the list and may dangle after the next add().
    PreparedSentence& add(int id, int type, int sentenceType, int mood, const QString& time, const QString& text,
                          const QString& behaviors = QString(), const QString& customId = QString()) {
        PreparedSentence ps(text);
        ps.sentenceId = id;
        ps.type = type;
        ps.sentenceType = sentenceType;
        ps.emotionState = mood;
        ps.timeState = time;
        ps.locationState = "0";
        ps.behaviors = behaviors;
        ps.customId = customId;
        sentences << ps;
        return sentences.last();
    }
    void addQuestion(int id, const QString& question, const QString& keys, const QString& behaviors,
                     QList<int> answerIds) {
        Question q;
        q.record.questionId = id;
        q.record.question = question;
        q.record.searchKeys = keys;
        q.record.behaviors = behaviors;
        q.answerIds = answerIds;
        questions << q;
    }

    // Compares whole texts and knows no wildcards. QString treats null and empty as equal here, so
    // a question with empty keys matches an empty search key.
    static bool like(const QString& value, const QString& pattern) {
        return value.compare(pattern, Qt::CaseInsensitive) == 0;
    }

    QList<PreparedSentence> loadSentencesFromKBForType(int sentenceType, int actionType, int emotionState,
                                                       const QString& timeState, const QString& locationState) override {
        // The action type is written first, so "sentences 1 1 1 3 0" means action 1, sentence type
        // 1, mood 1, time 3, place 0. The line is written here and not in select(), so loading
        // answers adds no "sentences" entry.
        calls << QString("sentences %1 %2 %3 %4 %5").arg(actionType).arg(sentenceType).arg(emotionState).arg(timeState, locationState);
        return select(sentenceType, actionType, emotionState, timeState, locationState);
    }
    QList<PreparedSentence> select(int sentenceType, int actionType, int emotionState, const QString& timeState,
                                   const QString& locationState) const {
        QList<PreparedSentence> out;
        for (const PreparedSentence& s : sentences)
            if (s.type == actionType && s.sentenceType == sentenceType &&
                (s.emotionState == emotionState || s.emotionState == 0) && like(s.timeState, timeState) &&
                like(s.locationState, locationState))
                out << s;
        return out;
    }
    // Sentences without a custom id are left out first, because like() would let a null id match
    // an empty one.
    QList<PreparedSentence> loadSentencesFromKBByCustomId(const QString& customId) override {
        QList<PreparedSentence> out;
        for (const PreparedSentence& s : sentences)
            if (!s.customId.isNull() && like(s.customId, customId)) out << s;
        return out;
    }
    std::optional<QuestionAnswers> loadQuestion(const QString& question, const QString& searchKey) override {
        calls << "question " + question;
        std::optional<QuestionAnswers> found;
        // The loop has no break, so of several matching questions the one added last is returned.
        for (const Question& q : questions)
            if (like(q.record.question, question) || like(q.record.searchKeys, searchKey)) found = q.record;
        return found;
    }
    QList<PreparedSentence> loadAnswersForQuestion(const QuestionAnswers& question, int sentenceType, int actionType,
                                                   int emotionState, const QString& timeState,
                                                   const QString& locationState) override {
        calls << QString("answers %1 %2").arg(question.questionId).arg(timeState);
        QList<PreparedSentence> out;
        for (const Question& q : questions) {
            if (q.record.questionId != question.questionId) continue;
            // The sentence is taken by value, because it may borrow the question's behaviours
            // below and the stored one must stay unchanged.
            for (PreparedSentence s : select(sentenceType, actionType, emotionState, timeState, locationState)) {
                if (!q.answerIds.contains(s.sentenceId)) continue;
                if (s.behaviors.isEmpty() && !question.behaviors.isEmpty()) s.behaviors = question.behaviors;
                out << s;
            }
        }
        return out;
    }
    void saveAnnouncement(const QString& sentence, const QString& user) override { announcements << qMakePair(user, sentence); }
    // The oldest announcement of this user is removed as it is returned, so it is told once. With
    // none left the result is an empty text, not a null one.
    QString retrieveAnnouncement(const QString& user) override {
        for (int i = 0; i < announcements.size(); ++i)
            if (announcements[i].first == user) return announcements.takeAt(i).second;
        return QString("");
    }
};

}  // namespace tavrel::test
