/*
 * Runs KBDao against a database file whose shipped rows are swapped for ten known sentences, two
 * questions and their links, so exact results can be asserted. The fixture places the file, edits
 * it through runSql before the test body starts, and the tests compare the returned ids, in order,
 * or the fields of the records. A question found by loadQuestion is handed on to
 * loadAnswersForQuestion, which draws on the same sentence rows. Announcements are saved and read
 * back within a test. The last test leaves the fixture out and queries the shipped content.
 */
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "data/db/KBDao.h"

using namespace tavrel;
using namespace tavrel::test;

namespace {

// A knowledge base of the test's own, replacing the shipped content.
class KBDaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The link rows in question_answers go first, so none is left pointing at a deleted
        // question or sentence. ASSERT_TRUE is fatal in SetUp, so the test body does not run on a
        // half-edited file.
        ASSERT_TRUE(runSql(f.dbPath(),
                           "delete from question_answers; delete from questions; delete from knowledge_base;"
                           "insert into knowledge_base (id,sentence,action_type,sentence_type,emotion_state,time_state,"
                           "  location_state,cache_flag,repeated,behaviors,custom_id) values"
                           " (1,'any mood',3,3,0,'0','0',1,2,'beh1',NULL),"
                           " (2,'mood two',3,3,2,'0','0',0,0,NULL,NULL),"
                           " (3,'morning',3,3,0,'1','0',0,0,NULL,NULL),"
                           " (4,'screen',3,1,0,'0','0',0,0,NULL,NULL),"
                           " (5,'other action',5,3,0,'0','0',0,0,NULL,NULL),"
                           " (6,'alt one',0,3,0,'0','0',0,0,NULL,'where_am_i'),"
                           " (7,'alt two',0,3,0,'0','0',0,0,NULL,'WHERE_AM_I'),"
                           " (8,'answer plain',8,3,0,'0','0',0,0,NULL,NULL),"
                           " (9,'answer own',8,3,0,'0','0',0,0,'own',NULL),"
                           " (10,'answer mood 3',8,3,3,'0','0',0,0,NULL,NULL);"
                           "insert into questions values (1,'what time is it','time',NULL);"
                           "insert into questions values (2,'what TIME is it','clock','qbeh');"
                           "insert into question_answers values (2,8),(2,9),(2,10),(1,5);"));
    }
    // Keeps row order and repeats, so comparing the result with an expected list also checks
    // sorting and duplicates.
    static QList<int> ids(const QList<PreparedSentenceRow>& rows) {
        QList<int> out;
        for (const auto& r : rows) out << r.sentenceId;
        return out;
    }
    // Must stay the first member: members are built in declaration order, so the folders exist
    // before the manager copies the file into them, and they are destroyed last.
    DbFolders f;
    TavrelDatabaseManager placed;  // copies the shipped file before SetUp edits it
    KBDao kb;
};

}  // namespace

TEST_F(KBDaoTest, SentencesFilterByActionTypeMoodTimeAndLocation) {
    // One query and the ids it must return; sentence type comes before action type, as in the call
    // below.
    struct Case {
        int sentenceType, actionType, mood;
        QString time;
        QList<int> expected;
    };
    // A row with mood 0 fits any mood asked for, but time '0' is an ordinary value. Mood 2 at time
    // "0" gives 1 (mood 0) and 2 (mood 2). At time "1" just row 3 is left, and "%" matches both
    // times, so mood 4 gives 1 and 3.
    const QList<Case> cases = {
        {3, 3, 1, "0", {1}},
        {3, 3, 2, "0", {1, 2}},
        {3, 3, 2, "1", {3}},
        {3, 3, 4, "%", {1, 3}},
        {1, 3, 1, "0", {4}},
        {3, 5, 1, "0", {5}},
        {3, 6, 1, "0", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(kb.loadSentencesFromKBForType(c.sentenceType, c.actionType, c.mood, c.time, "0")), c.expected)
            << c.actionType << "/" << c.mood << "/" << c.time.toStdString();
    // The stored location is '0' in each row, and asking for "1" finds none of them, so '0' does
    // not stand for any location.
    EXPECT_TRUE(kb.loadSentencesFromKBForType(3, 3, 1, "0", "1").isEmpty());
}

TEST_F(KBDaoTest, RowsBecomeRecordsWithNullsAsNothing) {
    // Mood 2 is asked for because it returns row 1, which has behaviors, together with row 2,
    // where the column is NULL.
    const auto rows = kb.loadSentencesFromKBForType(3, 3, 2, "0", "0");
    ASSERT_EQ(rows.size(), 2);
    const PreparedSentenceRow& a = rows[0];
    EXPECT_EQ(a.sentence, "any mood");
    EXPECT_EQ(a.type, 3);
    EXPECT_EQ(a.sentenceType, 3);
    EXPECT_EQ(a.emotionState, 0);
    EXPECT_EQ(a.timeState, "0");
    EXPECT_EQ(a.locationState, "0");
    EXPECT_EQ(a.cacheFlag, 1);
    EXPECT_EQ(a.repeated, 2);
    EXPECT_EQ(a.behaviors, "beh1");
    // A NULL column has to arrive as a null QString; comparing with "" would also accept an empty
    // one.
    EXPECT_TRUE(a.customId.isNull());
    EXPECT_TRUE(rows[1].behaviors.isNull());
    EXPECT_EQ(rows[1].emotionState, 2);
}

TEST_F(KBDaoTest, CustomIdsCompareWithLike) {
    // The two stored ids differ only in letter case and both are found, so the comparison ignores
    // case.
    EXPECT_EQ(ids(kb.loadSentencesFromKBByCustomId("where_am_i")), (QList<int>{6, 7}));
    // The caller's "%" works as a wildcard and is not escaped.
    EXPECT_EQ(ids(kb.loadSentencesFromKBByCustomId("where%")), (QList<int>{6, 7}));
    EXPECT_TRUE(kb.loadSentencesFromKBByCustomId("nowhere").isEmpty());
}

TEST_F(KBDaoTest, TheLastMatchingQuestionIsUsed) {
    // Both questions match, since their texts differ only in case; id 2 wins as the later row.
    auto q = kb.loadQuestion("what time is it", "what time is it");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->questionId, 2);
    EXPECT_EQ(q->question, "what TIME is it");
    EXPECT_EQ(q->searchKeys, "clock");
    EXPECT_EQ(q->behaviors, "qbeh");
    // The match is on the whole field: "time" equals the search keys of question 1. A substring
    // match would also hit the text of question 2, which would then win as the last one.
    q = kb.loadQuestion("time", "time");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->questionId, 1);
    EXPECT_TRUE(q->behaviors.isNull());
    EXPECT_FALSE(kb.loadQuestion("who are you", "who are you").has_value());
}

TEST_F(KBDaoTest, AnswersFilterByMoodAndTakeTheQuestionsBehaviours) {
    const auto q = kb.loadQuestion("clock", "clock");
    ASSERT_TRUE(q.has_value());
    // Question 2 links to sentences 8, 9 and 10. Mood 1 drops 10, which is stored with mood 3. Row
    // 8 has no behaviors and takes "qbeh" from the question, while row 9 keeps "own".
    auto answers = kb.loadAnswersForQuestion(*q, 3, 8, 1, "0", "0");
    ASSERT_EQ(ids(answers), (QList<int>{8, 9}));
    EXPECT_EQ(answers[0].behaviors, "qbeh");
    EXPECT_EQ(answers[1].behaviors, "own");
    EXPECT_EQ(ids(kb.loadAnswersForQuestion(*q, 3, 8, 3, "0", "0")), (QList<int>{8, 9, 10}));
    EXPECT_TRUE(kb.loadAnswersForQuestion(*q, 1, 8, 3, "0", "0").isEmpty());
    // Answers of a question without behaviours keep their own (none).
    const auto plain = kb.loadAnswersForQuestion(QuestionAnswersRow{1, "what time is it", "time", {}}, 3, 5, 1, "0", "0");
    ASSERT_EQ(ids(plain), (QList<int>{5}));
    EXPECT_TRUE(plain[0].behaviors.isNull());
}

TEST_F(KBDaoTest, AnnouncementsAreConsumedOnePerCallInOrder) {
    kb.saveAnnouncement("first", "bob");
    kb.saveAnnouncement("second", "bob");
    kb.saveAnnouncement("third", "bob");
    kb.saveAnnouncement("alice's", "alice");
    EXPECT_EQ(kb.retrieveAnnouncement("bob"), "first");
    EXPECT_EQ(kb.retrieveAnnouncement("bob"), "second");
    EXPECT_EQ(kb.retrieveAnnouncement("bob"), "third");
    EXPECT_EQ(kb.retrieveAnnouncement("bob"), "");
    // An empty QString and a null one compare equal in Qt, so the line above cannot tell them
    // apart; callers get an empty string when nothing is left.
    EXPECT_FALSE(kb.retrieveAnnouncement("bob").isNull());
    // Emptying bob's queue must leave alice's entry alone. The apostrophe in the text also has to
    // survive being stored.
    EXPECT_EQ(kb.retrieveAnnouncement("alice"), "alice's");
}

TEST_F(KBDaoTest, AnnouncementsOfOtherUsersAreNeverTaken) {
    kb.saveAnnouncement("for bob", "bob");
    kb.saveAnnouncement("for nobody", QString());
    // A null user gets nothing, even though an announcement was saved with a null user.
    EXPECT_EQ(kb.retrieveAnnouncement(QString()), "");
    // As LIKE patterns, "b_b" and "%" would both match "bob"; user names must be compared
    // literally.
    EXPECT_EQ(kb.retrieveAnnouncement("b_b"), "");
    EXPECT_EQ(kb.retrieveAnnouncement("%"), "");
    EXPECT_EQ(kb.retrieveAnnouncement("bob"), "for bob");
}

TEST(KBDaoShipped, TheShippedKnowledgeBaseAnswersAWelcome) {
    // No rows are replaced here, so the query runs on the shipped knowledge base.
    DbFolders f;
    KBDao kb;
    EXPECT_FALSE(kb.loadSentencesFromKBForType(3, 3, 1, "0", "0").isEmpty());
}
