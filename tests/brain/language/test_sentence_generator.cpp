/*
 * Checks how the assistant's sentences are chosen and filled in. KnowledgeBase picks a sentence by
 * action, sentence type, mood and time, SentenceGenerator replaces ###tags### and runs behaviours,
 * and FormattedSentence fills %%slots%% with noun forms. World supplies the store, clock, names
 * and places as plain fields that hooks read when they are called, so a test changes a field and
 * the next call sees it. Traced actions and raised emotions are collected in lists. The classes
 * keep static state, so tests that depend on it build a World first, and its destructor clears up.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

#include "brain/language/FormattedSentence.h"
#include "brain/language/KnowledgeBase.h"
#include "brain/language/LanguageServices.h"
#include "brain/language/SentenceGenerator.h"
#include "brain/personality/EmotionEngine.h"
#include "brain/personality/TavrelLocationSensor.h"
#include "FakeKnowledgeStore.h"
#include "support/TestSupport.h"

using namespace tavrel;
using tavrel::test::FakeKnowledgeStore;

namespace {

// A knowledge base, a mood and a session of the test's own.
struct World {
    test::TempFolders folders;
    std::shared_ptr<FakeKnowledgeStore> store = std::make_shared<FakeKnowledgeStore>();
    EmotionEngine engine{std::make_unique<NullEmotionStateStore>()};
    QString firstName, userName;
    // The generator asks for place first and falls back to sessionPlace. It never reads
    // storedPlace, which catches what it writes to the session.
    std::optional<LocationSensorData> place, sessionPlace, storedPlace;
    int locationStatus = 0;
    // A morning by default, which is time type "1".
    QDateTime clock{QDate(2026, 7, 4), QTime(9, 5, 7)};
    QList<QStringList> traced;
    QList<QPair<int, int>> raised;

    explicit World(bool shippedNouns = false) : folders(shippedNouns) {
        // Month names, day names and AM/PM depend on the default locale, so it is fixed for the
        // test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        KnowledgeBase::finalizeClass();
        // Set after finalizeClass(), which clears what an earlier test left behind.
        KnowledgeBase::setStore(store);
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(&engine);
        EnglishNoun::finalizeClass();
        LanguageServices& s = LanguageServices::instance();
        s.firstName = [this] { return firstName; };
        s.userName = [this] { return userName; };
        s.currentPlace = [this] { return place; };
        s.sessionLocation = [this] { return sessionPlace; };
        s.storeSessionLocation = [this](const LocationSensorData& d) { storedPlace = d; };
        s.locationStatus = [this] { return locationStatus; };
        s.now = [this] { return clock; };
        s.traceAction = [this](int type, int action, const QString& id, const QString& parent) {
            // QString compares null and empty as equal, so a null parent is written as "null" to
            // make the difference visible in a comparison.
            traced << QStringList{QString::number(type), QString::number(action), id, parent.isNull() ? "null" : parent};
        };
        // With a hook in place the generator leaves the raise to it, so the hook both records the
        // call and changes the mood.
        s.increaseEmotion = [this](int p, int n) {
            raised << qMakePair(p, n);
            engine.tavrelPersonality().currentEmotionState().increaseEmotionParameter(p, n);
        };
        // The time sensor has a clock of its own. If it were not set too, the time type would
        // follow the real time while the tags follow the test's.
        TavrelTimeSensor::setClock([this] { return clock; });
    }
    // The hooks capture this World, so they have to be gone before its fields are.
    ~World() {
        LanguageServices::reset();
        TavrelTimeSensor::setClock({});
        KnowledgeBase::finalizeClass();
        SentenceGenerator::finalizeClass();
        SentenceGenerator::setEmotionEngine(nullptr);
        EnglishNoun::finalizeClass();
        QLocale::setDefault(QLocale::system());
    }
};

// Goes through the formatter rather than calling the noun class, so slot parsing is covered as
// well.
QString plural(const QString& word) {
    FormattedSentence f;
    f.sObject->wordString = word;
    f.mainSentence = "%%sObject_plural%%";
    return f.getFormattedString();
}

}  // namespace

TEST(EnglishNoun, PluralAndArticleRulesWithoutTheList) {
    World w;  // no EnglishNouns.plist among these resources
    // A y after a consonant becomes "ies", but "day" keeps it. Endings like x, ch, sh, ss, z and o
    // take "es". A single s counts as plural already, so "bus" stays as it is, and "bath" takes a
    // plain s. A single letter or an empty word gets "'s", and the result is in lower case.
    const QPair<QString, QString> cases[] = {
        {"box", "boxes"}, {"church", "churches"}, {"city", "cities"}, {"day", "days"}, {"class", "classes"},
        {"x", "x's"},     {"bus", "bus"},         {"wish", "wishes"}, {"bath", "baths"},  {"hero", "heroes"}, {"Song", "songs"},
        {"quiz", "quizes"}, {"", "'s"},
    };
    for (const auto& c : cases) EXPECT_EQ(plural(c.first), c.second) << c.first.toStdString();

    FormattedSentence f;
    f.mainSentence = "Take %%sObject_singular%%.";
    f.sObject->wordString = "apple";
    EXPECT_EQ(f.getFormattedString(), "Take an apple.");
    // The choice of "an" goes by a lower-case vowel, so "Apple" takes "a". Unlike the plural, the
    // singular keeps the capital.
    f.sObject->wordString = "Apple";
    EXPECT_EQ(f.getFormattedString(), "Take a Apple.");
    f.sObject->wordString = "song";
    EXPECT_EQ(f.getFormattedString(), "Take a song.");
    // Formatting leaves the form it used behind in the slot's word.
    EXPECT_EQ(f.sObject->status, "singular");
}

TEST(EnglishNoun, TheShippedListNamesIrregularNouns) {
    World w(true);
    // The list goes before the rules: "bus" now becomes "buses", and "photo" escapes the "es" that
    // "hero" gets. It is searched without regard to case, so "Person" is found, and words that are
    // plural already stay as they are.
    const QPair<QString, QString> cases[] = {
        {"child", "children"}, {"Person", "people"}, {"bus", "buses"}, {"cactus", "cacti"},
        {"sheep", "sheep"},    {"people", "people"}, {"mice", "mice"}, {"photo", "photos"},
    };
    for (const auto& c : cases) EXPECT_EQ(plural(c.first), c.second) << c.first.toStdString();
    EXPECT_TRUE(EnglishNoun::isPlural("data"));
    EXPECT_FALSE(EnglishNoun::isPlural("bus"));
}

TEST(FormattedSentence, SlotsFormsAndMalformedMarkup) {
    World w;
    FormattedSentence f;
    f.sVerb->wordString = "delete";
    f.sObject->wordString = "song";
    // Double percent signs alone do not make a slot. In "From 10%% to 20%% off" they even enclose
    // a text, but it names no slot, so nothing is replaced.
    const QPair<QString, QString> cases[] = {
        {"Are you sure you want to %%sVerb_primitive%% this %%sObject_primitive%%?", "Are you sure you want to delete this song?"},
        {"Pick one of the %%sObject_plural%%.", "Pick one of the songs."},
        {"A %%sSubject_plural%%slot of another kind disappears", "A slot of another kind disappears"},
        // No form: the word unchanged.
        {"Open the %%sObject%% now", "Open the song now"},
        // Not slots: the text is kept as written.
        {"Save 50%% today", "Save 50%% today"},
        {"From 10%% to 20%% off", "From 10%% to 20%% off"},
        {"%%sObject_plural%% and 5%% more", "songs and 5%% more"},
        {"", ""},
    };
    for (const auto& c : cases) {
        f.mainSentence = c.first;
        EXPECT_EQ(f.getFormattedString(), c.second) << c.first.toStdString();
    }
    FormattedSentence empty;
    empty.mainSentence = "the %%sObject_singular%% here";
    // A slot without a word yields nothing, not even an article, so the blanks on both sides
    // remain.
    EXPECT_EQ(empty.getFormattedString(), "the  here");
}

TEST(KnowledgeBase, EmptyBaseGivesTheBuiltInSentenceOfEachType) {
    World w;
    w.userName = "jdoe";
    // The result holds one sentence for all seventeen types, even where there is no built-in text.
    // Callers can therefore take the first one and get an empty text for type 8 and for 13 and up.
    for (int type = 0; type <= 16; ++type) {
        const QList<PreparedSentence> found = KnowledgeBase::getSentenceByRules(
            {{"action_type", QString::number(type)}, {"sentence_type", "3"}, {"emotion_state", "1"}, {"time_type", "1"}});
        ASSERT_EQ(found.size(), 1) << type;
        const QString text = found.first().sentence.mainSentence;
        if (type == 8 || type >= 13) { EXPECT_EQ(text, "") << type; }
        else EXPECT_EQ(text, KnowledgeBase::builtInSentence(type)) << type;
    }
    EXPECT_EQ(KnowledgeBase::builtInSentence(12), QString::fromUtf8("I\u2019m sorry. Can you please rephrase your question?"));
    EXPECT_EQ(KnowledgeBase::builtInSentence(3), "Hi ###USER_NAME###, I hope every thing is ok. \\Item=Throat .");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(2, "delete", QString(), 1),
              "Are you sure you want to delete this this item?");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(1, "select", "song", 1),
              "Please select or say the name of one of the following songs.");
}

TEST(KnowledgeBase, SelectionOrderTimeThenGeneralThenBuiltIn) {
    World w;
    w.clock = QDateTime(QDate(2026, 7, 4), QTime(20, 0));  // evening: 3
    w.store->add(1, 1, 1, 0, "0", "General select.");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(1, "select", "x", 1), "General select.");
    ASSERT_GE(w.store->calls.size(), 2);
    EXPECT_EQ(w.store->calls[0], "sentences 1 1 1 3 0");
    // The second attempt differs from the first in the time alone, 0 instead of 3. A sentence for
    // the time of day therefore wins over a general one, as the evening sentence does next.
    EXPECT_EQ(w.store->calls[1], "sentences 1 1 1 0 0");
    w.store->add(2, 1, 1, 1, "3", "Evening select.");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(1, "select", "x", 1), "Evening select.");
    // A row for another mood is not chosen.
    w.store->sentences.clear();
    // The mood asked for is 1, and the store lets through 1 and 0 but not 4. Both attempts fail,
    // and the built-in sentence is used with "car" put in the plural.
    w.store->add(3, 1, 1, 4, "3", "Angry select.");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(1, "select", "car", 1),
              "Please select or say the name of one of the following cars.");
}

TEST(KnowledgeBase, AnnouncementsComeFirstAndInMemoryOnesBeforeStoredOnes) {
    World w;
    w.firstName = "Ann";
    KnowledgeBase::insertAnnouncement("Before login.");  // nobody signed in: kept in memory
    EXPECT_TRUE(w.store->announcements.isEmpty());
    w.userName = "ann";
    KnowledgeBase::insertAnnouncement("Stored one.");
    KnowledgeBase::insertAnnouncement("Stored two.");
    EXPECT_EQ(w.store->announcements.size(), 2);
    // The announcement made before login is told first although ann has signed in since. Taking
    // one removes it, so three calls use up the three of them and the fourth falls back to the
    // built-in welcome.
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(3, "welcome", "Ann", 3), "Before login.");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(3, "welcome", "Ann", 3), "Stored one.");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(3, "welcome", "Ann", 3), "Stored two.");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(3, "welcome", "Ann", 3),
              "Hi Ann, I hope every thing is ok. \\Item=Throat .");
    // Other actions never take an announcement.
    KnowledgeBase::insertAnnouncement("Later.");
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(9, "", "", 3), "Tell me what you think!");
    // Action 9 left the stored announcement where it was, so it waits for the next welcome.
    EXPECT_EQ(w.store->announcements.size(), 1);
}

TEST(KnowledgeBase, QuestionsAreTruncatedAndTheirUseTraced) {
    World w;
    w.store->add(10, 8, 3, 0, "0", "It's ###CURRENT_TIME###.");
    w.store->addQuestion(5, "time", "what time is it", QString(), {10});
    w.store->addQuestion(0, "untracked", "", QString(), {10});
    // Blanks and trailing question or exclamation marks are cut off, but a full stop is kept, so
    // "time." finds nothing. "What time is it?" is found through the search keys. "?" is cut down
    // to nothing and gives no question, although the empty keys of "untracked" would match an
    // empty text: such a text is turned away before the store is asked.
    const QPair<QString, bool> cases[] = {
        {"time", true}, {"time?" "?!", true}, {"  TIME?\n", true}, {"time!", true}, {"time.", false},
        {"What time is it?", true}, {"?", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(KnowledgeBase::getQuestion(c.first).has_value(), c.second) << c.first.toStdString();
    EXPECT_EQ(KnowledgeBase::truncateQuestion(" time?!?? "), "time");
    EXPECT_EQ(KnowledgeBase::truncateQuestion("time."), "time.");
    ASSERT_FALSE(w.traced.isEmpty());
    // Finding question 5 is traced as type 7, action 7, with the question's id and no parent.
    EXPECT_EQ(w.traced.first(), (QStringList{"7", "7", "5", "null"}));
    const int before = int(w.traced.size());
    EXPECT_TRUE(KnowledgeBase::getQuestion("untracked").has_value());
    // A question with id 0 is found like the others but leaves no trace.
    EXPECT_EQ(w.traced.size(), before);
    EXPECT_EQ(SentenceGenerator::getAnswer("time?"), "It's 09:05 AM.");
}

TEST(SentenceGenerator, AnswerLookupOrderWithIdentifier) {
    World w;
    w.store->add(20, 8, 3, 0, "0", "Plain time answer.");
    w.store->add(21, 8, 3, 0, "0", "Answer for the exact phrase.");
    w.store->addQuestion(1, "time", "", QString(), {20});
    w.store->addQuestion(2, "what's the time_time", "", QString(), {21});
    // With an identifier the first lookup is for the identifier, an underscore and the shortened
    // question, here "what's the time_time". If that finds nothing, the question alone is looked
    // up, as the next case shows.
    EXPECT_EQ(SentenceGenerator::getAnswer("time?", "what's the time"), "Answer for the exact phrase.");
    EXPECT_EQ(SentenceGenerator::getAnswer("time?", "tell me the time"), "Plain time answer.");
    EXPECT_TRUE(w.store->calls.contains("question tell me the time_time"));
    EXPECT_EQ(SentenceGenerator::getAnswer("time?"), "Plain time answer.");
    EXPECT_TRUE(SentenceGenerator::getAnswer("unknown?", "x").isNull());
    // A question without answers gives none; answers for the time of day come first.
    w.store->addQuestion(3, "lonely", "", QString(), {});
    EXPECT_TRUE(SentenceGenerator::getAnswer("lonely").isNull());
    // At 09:05 the answers with time "1" are asked for before those with time "0". The new
    // sentence therefore wins over number 20, although both belong to the question.
    w.store->add(22, 8, 3, 0, "1", "Morning time answer.");
    w.store->questions[0].answerIds << 22;
    EXPECT_EQ(SentenceGenerator::getAnswer("time"), "Morning time answer.");
}

TEST(SentenceGenerator, QuestionBehavioursRunTwiceWhenTheAnswerHasNone) {
    World w;
    w.store->add(30, 8, 3, 0, "0", "I love you too!");
    w.store->add(31, 8, 3, 0, "0", "Whatever.", "EMO(15,+5)");
    w.store->addQuestion(1, "I love you", "", "EMO(2,+20)", {30});
    w.store->addQuestion(2, "whatever", "", "EMO(2,+20)", {31});
    EXPECT_EQ(SentenceGenerator::getAnswer("I love you"), "I love you too!");
    // The question's behaviours run once for the question and once more for the answer, which took
    // them over because it has none. The second question's answer has its own, so there both run
    // once.
    EXPECT_EQ(w.raised, (QList<QPair<int, int>>{{2, 20}, {2, 20}}));
    w.raised.clear();
    EXPECT_EQ(SentenceGenerator::getAnswer("whatever"), "Whatever.");
    EXPECT_EQ(w.raised, (QList<QPair<int, int>>{{2, 20}, {15, 5}}));
}

TEST(SentenceGenerator, EmotionBehaviours) {
    World w;
    // Items are split at semicolons, with blanks around them ignored, and an unusable item does
    // not stop the ones after it. The name is matched without regard to case and the plus sign is
    // optional. An emotion that is no number is read as 0, but an amount that is no number drops
    // the item, as does a third argument.
    const struct { const char* behaviors; QList<QPair<int, int>> expected; } cases[] = {
        {"EMO(8,-10)", {{8, -10}}},
        {"emo(8,-10)", {{8, -10}}},
        {"EMO(8,+10)", {{8, 10}}},
        {"EMO(8,10)", {{8, 10}}},
        {"EMO(joy,10)", {{0, 10}}},
        {"EMO(2,10);!GPS(alt,fail,x); EMO(4,-5) ;bogus;EMO(1,2,3)", {{2, 10}, {4, -5}}},
        {"EMO(8,ten)", {}},
        {"xEMO(8,10)", {}},
    };
    for (const auto& c : cases) {
        w.raised.clear();
        SentenceGenerator::runBehaviors(c.behaviors);
        EXPECT_EQ(w.raised, c.expected) << c.behaviors;
    }
    // Without a coordinator hook the engine's mood is raised directly.
    LanguageServices::instance().increaseEmotion = nullptr;
    const float sadness = w.engine.tavrelPersonality().currentEmotionState().value(EmotionSadness);
    SentenceGenerator::runBehaviors("EMO(8,-10)");
    // The sign is kept: an amount of -10 lowers the mood.
    EXPECT_LT(w.engine.tavrelPersonality().currentEmotionState().value(EmotionSadness), sadness);
}

TEST(SentenceGenerator, TagsFromSessionClockAndPlace) {
    World w;
    w.userName = "jdoe";
    w.clock = QDateTime(QDate(2026, 7, 4), QTime(21, 5, 7));
    LocationSensorData lyon;
    lyon.coordinate = {45.75, 4.85};
    lyon.cityName = "Lyon";
    lyon.countryName = "France";
    w.place = lyon;
    // The clock stands at 21:05. The hour is padded in CURRENT_TIME but not in the two longer
    // forms, and CURRENT_HOUR brings its PM along. Month and day come as names, coordinates with
    // six decimals.
    const QPair<QString, QString> cases[] = {
        {"###USER_NAME###", "jdoe"},
        {"###CURRENT_DATETIME_FULL###", "Saturday, July 4, 2026. 9:05 PM"},
        {"###CURRENT_DATETIME###", "9:05 PM on July 4"},
        {"###CURRENT_DATE###", "July 4, 2026"},
        {"###CURRENT_DATE_SHORT###", "July 4"},
        {"###CURRENT_YEAR###/###CURRENT_MONTH###/###CURRENT_DAY###", "2026/July/Saturday"},
        {"###CURRENT_TIME_24### ###CURRENT_TIME### ###CURRENT_HOUR### ###CURRENT_MINUTE###", "21:05 09:05 PM 09 PM 05"},
        {"###CURRENT_LOCATION_CITY###, ###CURRENT_LOCATION_COUNTRY### (###CURRENT_LOCATION_COORD###)",
         "Lyon, France (45.750000,4.850000)"},
    };
    for (const auto& c : cases) EXPECT_EQ(SentenceGenerator::getFormattedSentence(c.first), c.second) << c.first.toStdString();
    // Filling in a location tag also hands the place over to the session.
    ASSERT_TRUE(w.storedPlace.has_value());
    EXPECT_EQ(w.storedPlace->cityName, "Lyon");

    // The first name wins; a later place without names keeps the earlier ones.
    w.firstName = "Jane";
    LocationSensorData unnamed;
    unnamed.coordinate = {1, 2};
    // With no current place the session's one is used. Its coordinates replace the old ones, while
    // the city remembered from the first part fills the gap.
    w.place.reset();
    w.sessionPlace = unnamed;
    EXPECT_EQ(SentenceGenerator::getFormattedSentence("###USER_NAME### in ###CURRENT_LOCATION_CITY### at ###CURRENT_LOCATION_COORD###"),
              "Jane in Lyon at 1.000000,2.000000");
}

TEST(SentenceGenerator, MissingTagsWelcomeBeforeLoginAndLogoutForgetsTheName) {
    World w;
    EXPECT_EQ(SentenceGenerator::getCandidateSentenceByType(3, "welcome", QString(), 3), "");
    // A tag without a value gives a null text rather than a half-filled sentence, so callers can
    // drop it.
    EXPECT_TRUE(SentenceGenerator::getFormattedSentence("Hello ###USER_NAME###").isNull());
    w.userName = "ann";
    EXPECT_EQ(SentenceGenerator::getFormattedSentence("Hello ###USER_NAME###"), "Hello ann");
    // Once nobody is signed in the last user's name is not used any more.
    w.userName.clear();
    EXPECT_TRUE(SentenceGenerator::getFormattedSentence("Hello ###USER_NAME###").isNull());
    w.userName = "bob";
    EXPECT_EQ(SentenceGenerator::getFormattedSentence("Hello ###USER_NAME###"), "Hello bob");
    // Clears the remembered name at once, though the hook would still give "bob". The tag is
    // therefore filled while formatting a sentence, not when it is read.
    SentenceGenerator::clearUserInformation();
    EXPECT_TRUE(SentenceGenerator::tagValue("USER_NAME").isNull());
    // A non-location tag with behaviours stays in the text.
    w.userName.clear();
    PreparedSentence ps("Hi ###USER_NAME###");
    ps.behaviors = "EMO(2,1)";
    EXPECT_EQ(SentenceGenerator::replaceTagsInfo(ps), "Hi ###USER_NAME###");
}

TEST(SentenceGenerator, LocationMessagesAndAlternatives) {
    World w;
    // Neither place is set in this test, so the city is missing throughout and the status decides
    // the message: 2 means refused, while 0 gives the general failure.
    w.locationStatus = 2;
    EXPECT_EQ(SentenceGenerator::getFormattedSentence("You are in ###CURRENT_LOCATION_CITY###."),
              "You declined me from seeing your current location, so I can't detect your current location!");
    w.locationStatus = 0;
    EXPECT_EQ(SentenceGenerator::getFormattedSentence("You are in ###CURRENT_LOCATION_CITY###."),
              "Sorry! I can't access your location.");

    w.store->add(40, 8, 3, 0, "0", "Keeping your secret, are we?", QString(), "where_denied");
    w.store->add(41, 8, 3, 0, "0", "My compass is spinning.", QString(), "where_failed");
    PreparedSentence ps("You are in ###CURRENT_LOCATION_CITY###.");
    // An item names its case, deny or fail, and the custom id of the sentence to use instead.
    // Status 2 picks the first item and status 1 the second.
    ps.behaviors = "!GPS(alt,deny,where_denied);!GPS(alt,fail,where_failed)";
    w.locationStatus = 2;
    EXPECT_EQ(SentenceGenerator::replaceTagsInfo(ps), "Keeping your secret, are we?");
    w.locationStatus = 1;
    EXPECT_EQ(SentenceGenerator::replaceTagsInfo(ps), "My compass is spinning.");

    // Only a refused-item while refused: the marker stays.
    ps.behaviors = "!GPS(alt,deny,where_denied)";
    EXPECT_EQ(SentenceGenerator::replaceTagsInfo(ps), "You are in ###CURRENT_LOCATION_CITY###.");
    // An unknown custom id gives the plain message.
    ps.behaviors = "!GPS(alt,fail,nothing_here)";
    EXPECT_EQ(SentenceGenerator::replaceTagsInfo(ps), "Sorry! I can't access your location.");

    // Two alternatives naming each other: one is followed, then the message.
    w.store->add(42, 8, 3, 0, "0", "A in ###CURRENT_LOCATION_CITY###", "!GPS(alt,fail,loop_b)", "loop_a");
    w.store->add(43, 8, 3, 0, "0", "B in ###CURRENT_LOCATION_CITY###", "!GPS(alt,fail,loop_a)", "loop_b");
    ps.behaviors = "!GPS(alt,fail,loop_a)";
    EXPECT_EQ(SentenceGenerator::replaceTagsInfo(ps), "Sorry! I can't access your location.");
}

TEST(SentenceGenerator, PlainTextStripsMarkup) {
    // Speech marks that start with a backslash go together with their value or bracketed arguments
    // and the blank after them. A removed ###tag### leaves the blanks on both sides, hence two in
    // the first result. The ends are trimmed, and the first word gets a capital followed by small
    // letters.
    const QPair<QString, QString> cases[] = {
        {"\\item=throat hello ###USER_NAME### there", "Hello  there"},
        {"\\Item=Mm-hmm ok!", "Ok!"},
        {"Hi Ann, I hope every thing is ok. \\Item=Throat .", "Hi Ann, I hope every thing is ok. ."},
        {"\\duration(start,value=300) \\stress wow \\volume=80 great", "Wow great"},
        {"One. \\pause=250 Two. \\pause=1500 ", "One. Two."},
        {"\\audio(mix=/a.mp3,loop;fadein=2000;volume=20) \\pause=1000 Buy now \\audio(fadeout=1000;mix2play)", "Buy now"},
        {"  hello-world  ", "Hello-World"},
        {"WHAT is up", "What is up"},
    };
    for (const auto& c : cases) EXPECT_EQ(SentenceGenerator::getPlainText(c.first), c.second) << c.first.toStdString();
}

TEST(SentenceGenerator, RandomChoiceRepeatsWithinASecondAndNeverGoesNegative) {
    World w;
    // The values reach from 0 over the largest signed 32-bit number to one beyond it, which would
    // turn negative if the seconds were squeezed into 32 bits.
    for (qint64 secs : {qint64(0), qint64(1'700'000'000), qint64(2'147'483'647), qint64(4'102'444'800)}) {
        w.clock = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
        for (int count = 1; count <= 12; ++count) {
            const int i = SentenceGenerator::randomIndex(count);
            EXPECT_GE(i, 0);
            EXPECT_LT(i, count);
            // The choice depends on the clock's second, so asking again without moving the clock
            // gives the same index.
            EXPECT_EQ(SentenceGenerator::randomIndex(count), i);
        }
    }
    // There is nothing to choose from, so the index is -1 and must be checked before it is used.
    // randomSelection gives an empty optional instead.
    EXPECT_EQ(SentenceGenerator::randomIndex(0), -1);
    EXPECT_FALSE(SentenceGenerator::randomSelection(QList<int>{}).has_value());
    // Over many seconds every element of seven comes up.
    QSet<int> seen;
    for (int s = 0; s < 200; ++s) {
        w.clock = QDateTime::fromSecsSinceEpoch(1'700'000'000 + s, Qt::UTC);
        seen.insert(SentenceGenerator::randomIndex(7));
    }
    EXPECT_EQ(seen.size(), 7);
}

TEST(SentenceGenerator, ServerAnswersAndRules) {
    World w;
    w.userName = "ann";
    // The first sentence is the one used. Its question id "12x" is read as 12, up to the first
    // character that is no digit, and its behaviours run on the way. The blank at the end of the
    // text is kept.
    XmlDocument doc = XmlDocument::parse(QByteArray(
        "<answer><preparedSentence id='7' type='8' questionId='12x' timeState='0'><behaviors>EMO(2,5)</behaviors>"
        "<sentence>Sure ###USER_NAME###! \\item=laugh </sentence></preparedSentence>"
        "<preparedSentence><sentence>Second</sentence></preparedSentence></answer>"));
    EXPECT_EQ(SentenceGenerator::runAnswerWithXMLElement(doc.root()), "Sure ann! \\item=laugh ");
    EXPECT_EQ(w.raised, (QList<QPair<int, int>>{{2, 5}}));
    EXPECT_EQ(w.traced.value(0), (QStringList{"7", "7", "12", "null"}));
    auto ps = KnowledgeBase::formatAnswerWithXMLElement(doc.root());
    ASSERT_TRUE(ps.has_value());
    EXPECT_EQ(ps->sentenceId, 7);
    EXPECT_EQ(ps->questionId, 12);
    EXPECT_EQ(ps->timeState, "0");
    // A missing attribute stays null and does not become an empty text.
    EXPECT_TRUE(ps->customId.isNull());

    // Without a prepared sentence the whole text of the answer is used, including that of nested
    // elements.
    XmlDocument bare = XmlDocument::parse(QByteArray("<answer>Just <b>text</b></answer>"));
    EXPECT_EQ(SentenceGenerator::runAnswerWithXMLElement(bare.root()), "Just text");

    w.clock = QDateTime(QDate(2026, 1, 1), QTime(23, 30));
    w.engine.tavrelPersonality().currentEmotionState().setAngryParameters(0.9f, 0.9f, 0.9f, 0.9f);
    const SelectionRules rules = SentenceGenerator::getCurrentRulesForQuestionType();
    // 23:30 is time type 4, and the angry parameters set above give mood 4. The rules hold them as
    // strings.
    EXPECT_EQ(rules, (SelectionRules{{"action_type", "8"}, {"sentence_type", "3"}, {"emotion_state", "4"}, {"time_type", "4"}}));
    SentenceGenerator::setEmotionEngine(nullptr);
    // With no engine the mood rule is "0" and the call still works.
    EXPECT_EQ(SentenceGenerator::getCurrentRulesByType(1, 1).value("emotion_state"), "0");
}

TEST(SentenceGenerator, CapitalizeAndDates) {
    // Blanks at the ends are dropped and words after the first keep their case.
    EXPECT_EQ(SentenceGenerator::capitalizeFirstWord("\t hello there friend "), "Hello there friend");
    EXPECT_EQ(SentenceGenerator::capitalizeFirstWord("hELLO"), "Hello");
    EXPECT_EQ(SentenceGenerator::capitalizeFirstWord("it's fine"), "It's fine");  // apostrophes stay inside a word
    EXPECT_EQ(SentenceGenerator::capitalizeFirstWord("IT’S"), "It’s");
    EXPECT_EQ(SentenceGenerator::capitalizeFirstWord("'quoted'"), "'Quoted'");
    // A hyphen starts a new part that also gets a capital, unlike an apostrophe inside a word.
    EXPECT_EQ(SentenceGenerator::capitalizeFirstWord("ten-four"), "Ten-Four");
    EXPECT_EQ(SentenceGenerator::capitalizeFirstWord(""), "");
    // This test builds no World, so it has to set the locale itself and put it back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The time is seven minutes past midnight, which h shows as 12 and HH as 00.
    const QDateTime noon(QDate(2026, 12, 1), QTime(0, 7, 9));
    EXPECT_EQ(SentenceGenerator::formatDate(noon, "h:mm a 'on' MMMM d"), "12:07 AM on December 1");
    // Text in single quotes is copied as it is, and two quotes in a row stand for one.
    EXPECT_EQ(SentenceGenerator::formatDate(noon, "EEE dd MMM yy HH:mm:ss ''x''"), "Tue 01 Dec 26 00:07:09 'x'");
    QLocale::setDefault(QLocale::system());
}
