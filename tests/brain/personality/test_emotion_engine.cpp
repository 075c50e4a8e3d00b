/*
 * Checks how an EmotionEngine drifts the current mood toward the personality, saves both wheels
 * for a user and brings them back after an absence. The engine gets a store that writes to a plain
 * vector and a clock that reads a plain number, so nothing waits for real time. Tests of an
 * absence save through one fixture, copy its rows into a second one, set that one's clock and load
 * there. Loading then has to move the mood by the time that passed.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "brain/personality/EmotionEngine.h"

using namespace tavrel;

namespace {

// One saved wheel. The engine saves the personality under state 0 and the current mood under state
// 4.
struct SavedRow {
    int state;
    QVariantMap values;
    QString user;
};

// Keeps rows like the database does: newest per state and user, values as
// "%f" text, "state" added when reading back.
class MemoryStore : public EmotionStateStore {
public:
    // Only borrows the vector, which must outlive the store. Because it keeps the address, rows
    // assigned to the vector later are seen by the next read.
    explicit MemoryStore(std::vector<SavedRow>* rows) : rows_(rows) {}
    void saveEmotionStateForType(int state, const QVariantMap& values, const QString& userId) override {
        QVariantMap stored;
        // Emotions lose everything past six decimals here, so 0.2f is kept as "0.200000", while
        // date_time stays an exact number.
        for (auto it = values.begin(); it != values.end(); ++it)
            stored.insert(it.key(), it.key() == "date_time" ? it.value() : QVariant(QString::asprintf("%f", it.value().toDouble())));
        rows_->push_back({state, stored, userId});
    }
    QVariantMap getEmotionStateForType(int state, const QString& userId) override {
        // The >= lets the row added last win when two have the same time. The pointer into the
        // vector is good only as long as nothing is appended.
        const SavedRow* best = nullptr;
        for (const SavedRow& r : *rows_)
            if (r.state == state && r.user == userId &&
                (!best || r.values.value("date_time").toDouble() >= best->values.value("date_time").toDouble()))
                best = &r;
        // An empty map is the answer for a user without rows, as with bob below.
        if (!best) return {};
        QVariantMap m = best->values;
        m.insert("state", state);
        return m;
    }

private:
    std::vector<SavedRow>* rows_;
};

// The engine is declared last and so destroyed first, while the rows and the clock value it
// reaches through pointers still exist. Its lambdas capture this, so a fixture must not be copied
// or moved.
struct Fixture {
    std::vector<SavedRow> rows;
    double now = 1'700'000'000.0;
    int changes = 0;
    std::unique_ptr<EmotionEngine> engine;
    Fixture() {
        engine = std::make_unique<EmotionEngine>(std::make_unique<MemoryStore>(&rows), [this] { return now; });
        engine->setStateChangedHandler([this] { ++changes; });
    }
    EmotionWheel& mood() { return engine->tavrelPersonality().currentEmotionState(); }
    EmotionWheel& personality() { return engine->tavrelPersonality().personality(); }
};

}  // namespace

TEST(TavrelPersonality, BothWheelsStartFromTheTemperament) {
    TavrelPersonality p;
    EXPECT_EQ(p.personality().emotionState(), 0);
    EXPECT_EQ(p.currentEmotionState().emotionState(), 4);
    // One value per group of four: emotion 5 has index 5 / 4 = 1 and so 0.75.
    const float expected[4] = {0.8f, 0.75f, 0.25f, 0.2f};
    for (int e = 0; e < EmotionCount; ++e) {
        EXPECT_EQ(p.personality().value(e), expected[e / 4]);
        EXPECT_EQ(p.currentEmotionState().value(e), expected[e / 4]);
    }
}

TEST(EmotionEngine, DriftsEveryTwoSecondsOnePercentTowardThePersonality) {
    Fixture f;
    ASSERT_NE(f.engine->driftTimer(), nullptr);
    EXPECT_TRUE(f.engine->driftTimer()->isActive());
    EXPECT_EQ(f.engine->driftTimer()->interval(), 2000);

    f.mood().increaseEmotionParameter(EmotionJoy, 20);
    const EmotionWheel raised = f.mood();
    // Runs one drift step directly instead of waiting two seconds for the timer. A mood value of
    // 0.9 with a personality value of 0.8 would go to 0.9 − 0.1 × 0.01 = 0.899.
    f.engine->timerStateRun();
    for (int e = 0; e < EmotionCount; ++e) {
        const float gap = f.personality().value(e) - raised.value(e);
        EXPECT_NEAR(f.mood().value(e), raised.value(e) + gap * 0.01f, 1e-6) << e;
    }
    EXPECT_NE(f.mood().value(EmotionJoy), raised.value(EmotionJoy));
    EXPECT_EQ(f.changes, 1);
}

TEST(EmotionEngine, SavingWritesBothWheelsWithOneTime) {
    Fixture f;
    f.mood().increaseEmotionParameter(EmotionAnger, 30);
    f.engine->saveCurrentEmotionStates("ann");
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.rows[0].state, 0);
    EXPECT_EQ(f.rows[1].state, 4);
    EXPECT_EQ(f.rows[0].user, "ann");
    EXPECT_EQ(f.rows[0].values.value("date_time").toDouble(), f.now);
    EXPECT_EQ(f.rows[1].values.value("date_time").toDouble(), f.now);
    // Sixteen emotions plus date_time.
    EXPECT_EQ(f.rows[1].values.size(), 17);
    EXPECT_NEAR(f.rows[1].values.value("anger").toFloat(), f.mood().value(EmotionAnger), 1e-6);
    EXPECT_FLOAT_EQ(f.rows[0].values.value("anger").toFloat(), 0.2f);
}

TEST(EmotionEngine, AFortyFiveMinuteAbsenceComesBackFortyFivePercent) {
    Fixture f;
    f.mood().increaseEmotionParameter(EmotionSadness, 60);
    const EmotionWheel saved = f.mood();
    f.engine->saveCurrentEmotionStates("ann");

    // Another user's mood must not leak in.
    Fixture other;
    other.rows = f.rows;
    // The absence is 2700 seconds, and at one percent a minute that closes 45 percent of the gap
    // to the personality.
    other.now = f.now + 45 * 60;
    other.engine->loadSavedEmotionStates("ann");
    for (int e = 0; e < EmotionCount; ++e) {
        const float target = other.personality().value(e);
        // Sends the saved value through the same "%f" text as the store, since the engine starts
        // from the rounded number and not from the original float.
        const float start = QString::asprintf("%f", saved.value(e)).toFloat();
        EXPECT_NEAR(other.mood().value(e), start + (target - start) * 0.45f, 2e-6) << e;
    }
    EXPECT_NE(other.mood().value(EmotionSadness), other.personality().value(EmotionSadness));
}

TEST(EmotionEngine, StatesAreKeptPerUserAndANewUserStartsAtThePersonality) {
    Fixture f;
    f.personality().setValue(EmotionHope, 0.5f);
    f.mood().setValue(EmotionHope, 0.1f);
    f.engine->saveCurrentEmotionStates("ann");

    Fixture g;
    g.rows = f.rows;
    g.now = f.now;  // back at once: nothing to catch up
    g.engine->loadSavedEmotionStates("ann");
    EXPECT_FLOAT_EQ(g.personality().value(EmotionHope), 0.5f);
    EXPECT_FLOAT_EQ(g.mood().value(EmotionHope), 0.1f);

    // Bob has no rows: wheels stay, the mood equals the personality.
    g.mood().increaseEmotionParameter(EmotionAnger, 40);
    g.engine->loadSavedEmotionStates("bob");
    for (int e = 0; e < EmotionCount; ++e) EXPECT_EQ(g.mood().value(e), g.personality().value(e)) << e;

    // A saved time in the future (clock set back) catches up nothing.
    Fixture h;
    h.rows = f.rows;
    // The elapsed time is −3600 seconds. Taken as −60 percent it would push hope away from the
    // personality, to 0.1 − 0.4 × 0.6 = −0.14.
    h.now = f.now - 3600;
    h.engine->loadSavedEmotionStates("ann");
    EXPECT_FLOAT_EQ(h.mood().value(EmotionHope), 0.1f);
}
