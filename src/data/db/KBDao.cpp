/*
 * Runs the SQL behind the knowledge base and the announcements and turns result rows into plain
 * structs. Sentence queries share one path: a public method supplies the SQL and a callback that
 * binds its values, and loadSentences opens the database, prepares, binds and collects the rows.
 * Finding a reply takes two calls in order, since loadAnswersForQuestion needs the row that
 * loadQuestion found. When the database can't be opened or a statement can't be prepared, the
 * caller gets an empty result and no error.
 */
#include "data/db/KBDao.h"

#include <functional>

namespace tavrel {
namespace {

QString textOrNull(const SqliteStatement& rs, int column) { return rs.isNull(column) ? QString() : rs.text(column); }

// The column order is a contract with extractPreparedSentenceFromRS, which reads by position. The
// text ends without a space, so a condition appended to it must start with one.
const QString kSentenceColumns = QStringLiteral(
    "select id,sentence,action_type,sentence_type,emotion_state,time_state,location_state,cache_flag,repeated,"
    "behaviors,custom_id from knowledge_base");

}  // namespace

// Reads by position, so the join in loadAnswersForQuestion must list the same eleven columns in
// the same order as kSentenceColumns.
PreparedSentenceRow KBDao::extractPreparedSentenceFromRS(const SqliteStatement& rs) {
    PreparedSentenceRow row;
    row.sentenceId = rs.integer(0);
    row.sentence = textOrNull(rs, 1);
    row.type = rs.integer(2);
    row.sentenceType = rs.integer(3);
    row.emotionState = rs.integer(4);
    row.timeState = textOrNull(rs, 5);
    row.locationState = textOrNull(rs, 6);
    row.cacheFlag = rs.integer(7);
    row.repeated = rs.integer(8);
    row.behaviors = textOrNull(rs, 9);
    row.customId = textOrNull(rs, 10);
    return row;
}

QuestionAnswersRow KBDao::extractQuestionFromRS(const SqliteStatement& rs) {
    QuestionAnswersRow row;
    row.questionId = rs.integer(0);
    row.question = textOrNull(rs, 1);
    row.searchKeys = textOrNull(rs, 2);
    row.behaviors = textOrNull(rs, 3);
    return row;
}

QList<PreparedSentenceRow> KBDao::loadSentences(const QString& sql,
                                                const std::function<void(SqliteStatement&)>& bind) {
    QList<PreparedSentenceRow> result;
    SqliteDatabase db;
    if (!getConnection(db)) return result;
    SqliteStatement rs = db.prepare(sql);
    if (!rs) return result;
    // Values must be bound before the first next(). Since the callback runs before this method
    // returns, the callers' lambdas can capture their arguments by reference.
    bind(rs);
    while (rs.next()) result.append(extractPreparedSentenceFromRS(rs));
    closeConnection(db);
    return result;
}

QList<PreparedSentenceRow> KBDao::loadSentencesFromKBForType(int sentenceType, int actionType, int emotionState,
                                                             const QString& timeState,
                                                             const QString& locationState) {
    return loadSentences(kSentenceColumns + QStringLiteral(
                                                " where action_type=? and sentence_type=? and (emotion_state=? or "
                                                "emotion_state=0) and time_state like ? and location_state like ?"),
                         [&](SqliteStatement& rs) {
                             // The SQL names action_type first while the parameter list starts
                             // with sentenceType, so the two are bound crosswise. With
                             // emotionState 3, rows of mood 3 and mood 0 match and rows of mood 5
                             // don't. A NULL time_state or location_state matches no pattern, not
                             // even "%".
                             rs.bind(1, actionType).bind(2, sentenceType).bind(3, emotionState);
                             rs.bind(4, timeState).bind(5, locationState);
                         });
}

QList<PreparedSentenceRow> KBDao::loadSentencesFromKBByCustomId(const QString& customId) {
    return loadSentences(kSentenceColumns + QStringLiteral(" where custom_id like ?"),
                         [&](SqliteStatement& rs) { rs.bind(1, customId); });
}

std::optional<QuestionAnswersRow> KBDao::loadQuestion(const QString& question, const QString& searchKey) {
    SqliteDatabase db;
    if (!getConnection(db)) return std::nullopt;
    SqliteStatement rs = db.prepare(QStringLiteral(
        "select q.id,q.question,q.search_keys,q.behaviors from questions q where q.question like ? or q.search_keys like ?"));
    if (!rs) return std::nullopt;
    rs.bind(1, question).bind(2, searchKey);
    std::optional<QuestionAnswersRow> found;
    while (rs.next()) found = extractQuestionFromRS(rs);
    return found;
}

QList<PreparedSentenceRow> KBDao::loadAnswersForQuestion(const QuestionAnswersRow& question, int sentenceType,
                                                         int actionType, int emotionState, const QString& timeState,
                                                         const QString& locationState) {
    QList<PreparedSentenceRow> answers = loadSentences(
        QStringLiteral("select kb.id,kb.sentence,kb.action_type,kb.sentence_type,kb.emotion_state,kb.time_state,"
                       "kb.location_state,kb.cache_flag,kb.repeated,kb.behaviors,kb.custom_id  from knowledge_base kb, "
                       "question_answers ans where ans.answer_id=kb.id and ans.question_id=? and kb.action_type=? and "
                       "kb.sentence_type=? and (kb.emotion_state=? or kb.emotion_state=0) and kb.time_state like ? "
                       "and kb.location_state like ?"),
        [&](SqliteStatement& rs) {
            rs.bind(1, question.questionId).bind(2, actionType).bind(3, sentenceType).bind(4, emotionState);
            rs.bind(5, timeState).bind(6, locationState);
        });
    // The question's behaviors are a fallback filled in after the query. For a question with
    // "wave", answers holding "" and "nod" come back with "wave" and "nod"; a NULL column counts
    // as empty here too.
    if (!question.behaviors.isEmpty()) {
        for (PreparedSentenceRow& answer : answers)
            if (answer.behaviors.isEmpty()) answer.behaviors = question.behaviors;
    }
    return answers;
}

void KBDao::saveAnnouncement(const QString& sentence, const QString& user) {
    SqliteDatabase db;
    if (!getConnection(db)) return;
    SqliteStatement st = db.prepare(QStringLiteral("replace into announcements (username,sentence) values(?,?)"));
    if (!st) return;
    st.bind(1, user).bind(2, sentence);
    st.exec();
}

QString KBDao::retrieveAnnouncement(const QString& user) {
    QString sentence = QStringLiteral("");
    if (user.isNull()) return sentence;  // a NULL name matches no row
    SqliteDatabase db;
    if (!getConnection(db)) return sentence;
    // The user name is matched literally, so "a_b" never takes "axb"'s announcements.
    SqliteStatement rs = db.prepare(QStringLiteral(
        "select a.id, a.sentence from announcements a where a.username like ? escape '\\' order by a.id"));
    if (!rs) return sentence;
    rs.bind(1, escapeLike(user));
    if (!rs.next()) return sentence;
    // The id is kept so that the delete takes this one row; later announcements for the same user
    // stay for the next calls.
    const qint64 id = rs.int64(0);
    sentence = rs.isNull(1) ? QStringLiteral("") : rs.text(1);
    // Releases the select, which still stands on the row, before the same table is written. The id
    // and the text have been copied out by now.
    rs = SqliteStatement();
    SqliteStatement del = db.prepare(QStringLiteral("delete from announcements where id=?"));
    if (del) {
        del.bind(1, id);
        del.exec();
    }
    return sentence;
}

}  // namespace tavrel
