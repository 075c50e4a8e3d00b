/*
 * Declares the KnowledgeStore that answers from the database access object it holds, turning rows
 * into the sentence and question types that KnowledgeBase works with.
 */
#pragma once
#include "brain/language/KnowledgeBase.h"
#include "data/db/KBDao.h"

namespace tavrel {

// The knowledge base of the local database.
class DatabaseKnowledgeStore : public KnowledgeStore {
public:
    QList<PreparedSentence> loadSentencesFromKBForType(int sentenceType, int actionType, int emotionState,
                                                       const QString& timeState, const QString& locationState) override;
    QList<PreparedSentence> loadSentencesFromKBByCustomId(const QString& customId) override;
    std::optional<QuestionAnswers> loadQuestion(const QString& question, const QString& searchKey) override;
    QList<PreparedSentence> loadAnswersForQuestion(const QuestionAnswers& question, int sentenceType, int actionType,
                                                   int emotionState, const QString& timeState,
                                                   const QString& locationState) override;
    void saveAnnouncement(const QString& sentence, const QString& user) override;
    QString retrieveAnnouncement(const QString& user) override;

    // Has to be public and static: the file-local row converter in the source file calls it
    // without an instance.
    static PreparedSentence fromRow(const PreparedSentenceRow& row);

private:
    // Held by value, so it is created and destroyed together with the store.
    KBDao dao_;
};

}  // namespace tavrel
