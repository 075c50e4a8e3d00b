#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "data/db/TavrelDatabaseManager.h"

namespace tavrel {

// One knowledge_base row, as the knowledge base service turns it into its
// PreparedSentence (a NULL text column gives a null text, a NULL integer 0).
struct PreparedSentenceRow {
    int sentenceId = 0;
    QString sentence;  // the sentence in markup
    int type = 0;      // action_type
    int sentenceType = 0;
    int emotionState = 0;  // a mood, or 0 for every mood
    QString timeState;
    QString locationState;
    int cacheFlag = 0;
    int repeated = 0;
    QString behaviors;
    QString customId;
};

// One questions row (the answers are read separately).
struct QuestionAnswersRow {
    int questionId = 0;
    QString question;
    QString searchKeys;
    QString behaviors;
};

// Reads the knowledge base (sentences, questions and their answers) and keeps
// the announcements waiting for a user. Texts of sentences and questions are
// compared with LIKE (case-insensitive for ASCII; "%" and "_" act as
// wildcards); user names of announcements are matched literally.
class KBDao : public TavrelDatabaseManager {
public:
    KBDao() = default;

    QList<PreparedSentenceRow> loadSentencesFromKBForType(int sentenceType, int actionType, int emotionState,
                                                          const QString& timeState, const QString& locationState);
    QList<PreparedSentenceRow> loadSentencesFromKBByCustomId(const QString& customId);
    // The last questions row whose question or search keys match; none when
    // nothing matches.
    std::optional<QuestionAnswersRow> loadQuestion(const QString& question, const QString& searchKey);
    // Answers linked to the question; an answer without behaviours takes the
    // question's.
    QList<PreparedSentenceRow> loadAnswersForQuestion(const QuestionAnswersRow& question, int sentenceType,
                                                      int actionType, int emotionState, const QString& timeState,
                                                      const QString& locationState);

    void saveAnnouncement(const QString& sentence, const QString& user);
    // The user's oldest waiting announcement, removed from the store; an
    // empty text when none waits (always for a null user).
    QString retrieveAnnouncement(const QString& user);

    static PreparedSentenceRow extractPreparedSentenceFromRS(const SqliteStatement& rs);
    static QuestionAnswersRow extractQuestionFromRS(const SqliteStatement& rs);

private:
    QList<PreparedSentenceRow> loadSentences(const QString& sql, const std::function<void(SqliteStatement&)>& bind);
};

}  // namespace tavrel
