/*
 * Adapts the database access object to the KnowledgeStore interface. Queries go to the DAO with
 * the caller's selectors, and the rows that come back are copied field by field into
 * PreparedSentence or QuestionAnswers, so the interface itself carries no row types. Announcements
 * pass through unchanged in both directions. No selection, fallback or caching happens here;
 * KnowledgeBase decides what to do with an empty result.
 */
#include "brain/language/DatabaseKnowledgeStore.h"

namespace tavrel {
namespace {
QList<PreparedSentence> fromRows(const QList<PreparedSentenceRow>& rows) {
    QList<PreparedSentence> out;
    out.reserve(rows.size());
    for (const PreparedSentenceRow& row : rows) out << DatabaseKnowledgeStore::fromRow(row);
    return out;
}
}  // namespace

// Builds the sentence through its text constructor, which also creates fresh word objects, so two
// converted rows do not share them. questionId keeps its default 0 here; loadAnswersForQuestion
// sets it afterwards.
PreparedSentence DatabaseKnowledgeStore::fromRow(const PreparedSentenceRow& row) {
    PreparedSentence ps(row.sentence);
    ps.sentenceId = row.sentenceId;
    ps.type = row.type;
    ps.sentenceType = row.sentenceType;
    ps.emotionState = row.emotionState;
    ps.timeState = row.timeState;
    ps.locationState = row.locationState;
    ps.cacheFlag = row.cacheFlag;
    ps.repeated = row.repeated;
    ps.behaviors = row.behaviors;
    ps.customId = row.customId;
    return ps;
}

QList<PreparedSentence> DatabaseKnowledgeStore::loadSentencesFromKBForType(int sentenceType, int actionType,
                                                                           int emotionState, const QString& timeState,
                                                                           const QString& locationState) {
    return fromRows(dao_.loadSentencesFromKBForType(sentenceType, actionType, emotionState, timeState, locationState));
}

QList<PreparedSentence> DatabaseKnowledgeStore::loadSentencesFromKBByCustomId(const QString& customId) {
    return fromRows(dao_.loadSentencesFromKBByCustomId(customId));
}

std::optional<QuestionAnswers> DatabaseKnowledgeStore::loadQuestion(const QString& question, const QString& searchKey) {
    const auto row = dao_.loadQuestion(question, searchKey);
    if (!row) return std::nullopt;
    QuestionAnswers q;
    q.questionId = row->questionId;
    q.question = row->question;
    q.searchKeys = row->searchKeys;
    q.behaviors = row->behaviors;
    return q;
}

QList<PreparedSentence> DatabaseKnowledgeStore::loadAnswersForQuestion(const QuestionAnswers& question,
                                                                       int sentenceType, int actionType,
                                                                       int emotionState, const QString& timeState,
                                                                       const QString& locationState) {
    // The DAO takes a question row, so the four stored fields are copied back into one; the
    // question's own answers list is not passed on.
    QuestionAnswersRow row;
    row.questionId = question.questionId;
    row.question = question.question;
    row.searchKeys = question.searchKeys;
    row.behaviors = question.behaviors;
    QList<PreparedSentence> answers = fromRows(
        dao_.loadAnswersForQuestion(row, sentenceType, actionType, emotionState, timeState, locationState));
    // Each answer gets the id of the question it was loaded for, since fromRow leaves it 0.
    for (PreparedSentence& a : answers) a.questionId = question.questionId;
    return answers;
}

void DatabaseKnowledgeStore::saveAnnouncement(const QString& sentence, const QString& user) {
    dao_.saveAnnouncement(sentence, user);
}

QString DatabaseKnowledgeStore::retrieveAnnouncement(const QString& user) { return dao_.retrieveAnnouncement(user); }

}  // namespace tavrel
