// Speaks from the knowledge base the application ships: every statement for
// every action, mood and time of day, every stored question, every row.
#include <gtest/gtest.h>

#include <QLocale>

#include "brain/language/KnowledgeBase.h"
#include "brain/language/LanguageServices.h"
#include "brain/language/SentenceGenerator.h"
#include "brain/personality/EmotionEngine.h"
#include "brain/personality/TavrelLocationSensor.h"
#include "core/Settings.h"
#include "core/Sqlite.h"
#include "data/db/TavrelDatabaseManager.h"
#include "support/TestSupport.h"

using namespace tavrel;

namespace {

// Points the process-wide hooks of the knowledge base, sentence generator, language services and
// time sensor at the fields below, and undoes this in the destructor. The lambdas hold this
// object's address, so an instance must stay where it was built and outlive every sentence a test
// asks for. Two live instances would overwrite each other's hooks.
struct Shipped {
    test::TempFolders folders{true};
    EmotionEngine engine{std::make_unique<NullEmotionStateStore>()};
    std::optional<LocationSensorData> place;
    int locationStatus = 0;
    QDateTime clock{QDate(2026, 5, 20), QTime(8, 30)};
    int raised = 0;

    Shipped() {
        // Fixes the default locale, so text formatted through it doesn't depend on the machine
        // running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        KnowledgeBase::finalizeClass();  // the database's own store
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(&engine);
        LanguageServices& s = LanguageServices::instance();
        s.firstName = [] { return QStringLiteral("Ann"); };
        s.userName = [] { return QStringLiteral("ann"); };
        // Place, location status and clock are read again at each call, so a test can assign the
        // fields after construction and the next sentence sees the new values.
        s.currentPlace = [this] { return place; };
        s.sessionLocation = [] { return std::optional<LocationSensorData>(); };
        s.storeSessionLocation = [](const LocationSensorData&) {};
        s.locationStatus = [this] { return locationStatus; };
        s.now = [this] { return clock; };
        s.traceAction = [](int, int, const QString&, const QString&) {};
        s.increaseEmotion = [this](int, int) { ++raised; };
        // The time sensor has a clock hook of its own. Both it and the services' now read the same
        // field, so a time of day can't differ between them.
        TavrelTimeSensor::setClock([this] { return clock; });
    }
    // Runs before the members are destroyed, so the hooks and the engine pointer are let go while
    // clock, place and engine still exist. Without this a later test would call into a dead
    // fixture.
    ~Shipped() {
        LanguageServices::reset();
        TavrelTimeSensor::setClock({});
        KnowledgeBase::finalizeClass();
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(nullptr);
        QLocale::setDefault(QLocale::system());
    }
    // Lifts the four emotions of one group to 0.9 and leaves the other twelve at 0.2. The group
    // comes from e / 4 + 1: for mood 2, emotions 4 to 7 give 2 and are raised. The final assertion
    // makes the wheel itself confirm the mood; when it fails it leaves only this helper, and the
    // calling test goes on.
    void setMood(int mood) {
        EmotionWheel& w = engine.tavrelPersonality().currentEmotionState();
        for (int e = 0; e < EmotionCount; ++e) w.setValue(e, (e / 4 + 1 == mood) ? 0.9f : 0.2f);
        ASSERT_EQ(w.calculateMood(), mood);
    }
    void setHour(int hour) { clock = QDateTime(QDate(2026, 5, 20), QTime(hour, 30)); }
};

const int kHours[4] = {8, 13, 19, 2};  // morning, afternoon, evening, night

// Spoken: filled (no tag or slot left). Shown: no markup at all.
void expectFinished(const QString& spoken, const std::string& where) {
    // A null string ends only this helper, so the caller's loop still reports its other
    // combinations. The later checks don't stop at a failure, so one bad sentence can show
    // several.
    ASSERT_FALSE(spoken.isNull()) << where;
    EXPECT_FALSE(spoken.trimmed().isEmpty()) << where;
    EXPECT_FALSE(spoken.contains("###")) << where << ": " << spoken.toStdString();
    EXPECT_FALSE(spoken.contains("%%")) << where << ": " << spoken.toStdString();
    const QString plain = SentenceGenerator::getPlainText(spoken);
    EXPECT_FALSE(plain.trimmed().isEmpty()) << where << ": " << spoken.toStdString();
    // The spoken text is checked only for unfilled tags and slots, so it may still carry
    // backslashes, EMO( or !GPS. Here none of these may survive getPlainText().
    for (const char* markup : {"###", "%%", "\\", "EMO(", "!GPS"})
        EXPECT_FALSE(plain.contains(markup)) << where << ": " << plain.toStdString();
}

struct Statement {
    int type;
    const char* toDo;
    const char* what;  // nullptr: none given
    int sentenceType;
};
// One call for each type from 0 to 16 except 8, which is also left out of the row count below.
// Type 2 appears twice, with a missing and with an empty object, because the two reach the
// generator as different strings.
const Statement kStatements[] = {
    {0, "", "", 3},           {1, "select", "song", 1},   {2, "delete", nullptr, 1}, {2, "mark as read", "", 1},
    {3, "welcome", "Ann", 3}, {4, "", "", 3},             {5, "help", "you", 3},     {6, "noting", "", 3},
    {7, "", "", 3},           {9, "", "", 3},             {10, "noting", "", 3},     {11, "noting", "", 3},
    {12, "noting", "", 3},    {13, "", "", 3},            {14, "introduce", "I", 3}, {15, "create", "song", 1},
    {16, "", "Music News", 1},
};

// Reads the database file directly, so KnowledgeBase::initialize() must have put it in place
// first. If it can't be opened the list is empty, and the caller has to check the size or its
// loops would pass without testing anything.
QList<QPair<int, QString>> storedQuestions() {
    SqliteDatabase db;
    QList<QPair<int, QString>> out;
    if (!db.open(TavrelDatabaseManager::getDBPath())) return out;
    SqliteStatement st = db.prepare("select id, question from questions order by id");
    while (st.next()) out << qMakePair(st.integer(0), st.text(1));
    return out;
}

}  // namespace

TEST(ShippedKnowledgeBase, EveryActionHasRowsForEveryMood) {
    Shipped s;
    KnowledgeBase::initialize();  // places the database file
    SqliteDatabase db;
    ASSERT_TRUE(db.open(TavrelDatabaseManager::getDBPath()));
    for (int type = 0; type <= 16; ++type) {
        if (type == 8) continue;
        for (int mood = 1; mood <= 4; ++mood) {
            // The statement is prepared anew for each pair, so no binding or result is carried
            // over. Bind positions start at 1 and result columns at 0. count(1) gives a row even
            // when nothing matches, so a gap shows up as a count of 0, not as a failed next().
            SqliteStatement st = db.prepare("select count(1) from knowledge_base where action_type=? and emotion_state=?");
            st.bind(1, type).bind(2, mood);
            ASSERT_TRUE(st.next());
            EXPECT_GT(st.int64(0), 0) << "type " << type << " mood " << mood;
        }
    }
}

TEST(ShippedKnowledgeBase, EveryStatementForEveryMoodAndTimeIsFinished) {
    Shipped s;
    for (int mood = 1; mood <= 4; ++mood) {
        s.setMood(mood);
        for (int hour : kHours) {
            s.setHour(hour);
            for (const Statement& st : kStatements) {
                // nullptr becomes a null QString, while "" becomes one that is empty but not null.
                const QString what = st.what ? QString::fromLatin1(st.what) : QString();
                const QString spoken = SentenceGenerator::getCandidateSentenceByType(st.type, st.toDo, what, st.sentenceType);
                const std::string where = "type " + std::to_string(st.type) + " mood " + std::to_string(mood) +
                                          " hour " + std::to_string(hour);
                expectFinished(spoken, where);
                // For types 13 to 16 the sentence must also differ from the built-in one, so
                // falling back to that text can't pass as an answer from the database.
                if (st.type >= 13) {
                    EXPECT_NE(spoken, KnowledgeBase::builtInSentence(st.type)) << where;
                }
            }
        }
    }
    // The welcome names the user; the list statements name the list's things.
    s.setMood(1);
    // The clock still stands at 02:30 from the last pass of the loop. The second check needs the
    // plural: "song" goes in and "songs" must come out.
    EXPECT_TRUE(SentenceGenerator::getCandidateSentenceByType(3, "welcome", "Ann", 3).contains("Ann"));
    EXPECT_TRUE(SentenceGenerator::getCandidateSentenceByType(1, "select", "song", 1).contains("songs"));
    EXPECT_TRUE(SentenceGenerator::getCandidateSentenceByType(16, "", "Music News", 1).contains("Music News"));
}

TEST(ShippedKnowledgeBase, EveryQuestionIsAnsweredInEveryMoodAndTime) {
    Shipped s;
    // Has to come before storedQuestions(), which opens the file without going through
    // KnowledgeBase.
    KnowledgeBase::initialize();
    LocationSensorData lyon;
    lyon.coordinate = {45.75, 4.85};
    lyon.cityName = "Lyon";
    lyon.countryName = "France";
    s.place = lyon;
    s.locationStatus = 1;
    const auto questions = storedQuestions();
    // Also catches the empty list returned when the database can't be opened. With 20 questions
    // the loops below ask for 20 × 4 moods × 4 hours = 320 answers.
    ASSERT_GE(questions.size(), 20);
    for (int mood = 1; mood <= 4; ++mood) {
        s.setMood(mood);
        for (int hour : kHours) {
            s.setHour(hour);
            for (const auto& q : questions)
                expectFinished(SentenceGenerator::getAnswer(q.second + "?"),
                               q.second.toStdString() + " mood " + std::to_string(mood) + " hour " + std::to_string(hour));
        }
    }
    // The system commands' questions, as the state machine asks them.
    for (const char* key : {"time?", "date?", "I love you", "I hate you", "Are you smart?", "You're stupid", "Fuck you",
                            "Suck it", "Where am I?", "Wassup?", "Do you like Pandora", "What is Pandora",
                            "Recommend a music App", "Pandora", "What is the number one App",
                            "What is your favorite app", "What do you think of Pandora", "Do you use Pandora"})
        expectFinished(SentenceGenerator::getAnswer(key, "some spoken words"), key);
    EXPECT_TRUE(SentenceGenerator::getAnswer("Where am I?").contains("Lyon"));
    // Counts calls of the increaseEmotion hook over the whole test, so at least one of the answers
    // above must have tried to change the mood.
    EXPECT_GT(s.raised, 0);
}

// The place is never set here, so it stays empty for both status values. Each mood must then give
// a finished answer that is neither of the generator's two fixed location messages.
TEST(ShippedKnowledgeBase, WhereAmIWithoutAPlaceUsesItsAlternatives) {
    Shipped s;
    for (int status : {0, 2}) {
        s.locationStatus = status;
        for (int mood = 1; mood <= 4; ++mood) {
            s.setMood(mood);
            const QString answer = SentenceGenerator::getAnswer("Where am I?");
            expectFinished(answer, "status " + std::to_string(status));
            EXPECT_NE(answer, SentenceGenerator::locationDeclinedMessage());
            EXPECT_NE(answer, SentenceGenerator::locationUnavailableMessage());
        }
    }
}

// Takes each row by itself, whatever its action type or mood, so rows that a random choice would
// rarely reach are tested too.
TEST(ShippedKnowledgeBase, EveryRowIsFinishedWhateverThePlace) {
    Shipped s;
    KnowledgeBase::initialize();
    SqliteDatabase db;
    ASSERT_TRUE(db.open(TavrelDatabaseManager::getDBPath()));
    SqliteStatement st = db.prepare("select id, sentence, behaviors from knowledge_base");
    FormattedSentence words;
    words.sVerb->wordString = "share";
    words.sObject->wordString = "photo";
    int rows = 0;
    while (st.next()) {
        ++rows;
        PreparedSentence ps(st.text(1));
        ps.behaviors = st.isNull(2) ? QString() : st.text(2);
        for (int status : {0, 1, 2}) {
            s.locationStatus = status;
            if (status == 1) {
                LocationSensorData p;
                p.cityName = "Oslo";
                p.countryName = "Norway";
                s.place = p;
            } else {
                // Needed because status 2 follows status 1: without the reset, Oslo would still be
                // set in the last pass.
                s.place.reset();
            }
            // With a single candidate the random choice can only land on the current row, so a
            // failure message names the right id.
            const auto spoken = SentenceGenerator::randomSentenceSelection({ps}, &words);
            ASSERT_TRUE(spoken.has_value()) << st.integer(0);
            expectFinished(*spoken, "row " + std::to_string(st.integer(0)) + " status " + std::to_string(status));
        }
    }
    // Keeps the test from passing on an empty or nearly empty table, where the loop would check
    // little or nothing.
    EXPECT_GT(rows, 150);
}
