/*
 * Checks the arithmetic of the wheel: sixteen values in four groups of four, each value the radius
 * of a circle sector. Raising or lowering one emotion changes the area of its group, and the other
 * groups make up the difference. Other tests cover the choice of mood, the move toward a target
 * wheel and the exchange of values through a dictionary. The group areas are shared variables
 * outside the wheel, so a test calls calculateAreas() on the wheel it means before it reads them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "brain/personality/EmotionWheel.h"

using namespace tavrel;

namespace {

// Gives the four values of a group the same radius, so any difference inside a group afterwards
// comes from the call under test.
EmotionWheel defaultWheel() {
    EmotionWheel w;
    w.setHappinessParameters(0.8f, 0.8f, 0.8f, 0.8f);
    w.setSurpriseParameters(0.75f, 0.75f, 0.75f, 0.75f);
    w.setSadnessParameters(0.25f, 0.25f, 0.25f, 0.25f);
    w.setAngryParameters(0.2f, 0.2f, 0.2f, 0.2f);
    return w;
}

// Widens to double before scaling, so the result is the double closest to a four-decimal number
// and can be compared with the literals in the tables.
double round4(float v) { return std::round(double(v) * 10000.0) / 10000.0; }

}  // namespace

TEST(EmotionWheel, WorkedExampleRaisingPrideByTenPercent) {
    EmotionWheel w = defaultWheel();
    w.calculateAreas();
    // A sector's area is radius² × angle / 2. With sixteen sectors of π/8 each, four radii of 0.8
    // give 4 × 0.64 × π/16 = 0.50265.
    EXPECT_NEAR(happenessArea, 0.50265, 0.00001);
    w.increaseEmotionParameter(EmotionPride, 10);
    // All sixteen values move, not just pride: its own group rises and the other three fall.
    // Happiness gains 0.52904 − 0.50265 = 0.02639 in area, and the other groups together lose as
    // much, up to rounding.
    const double expected[EmotionCount] = {0.8489, 0.8166, 0.8125, 0.8042, 0.7499, 0.7497, 0.7494, 0.7492,
                                           0.1679, 0.1938, 0.2237, 0.2372, 0.1889, 0.1772, 0.1510, 0.1278};
    for (int p = 0; p < EmotionCount; ++p)
        EXPECT_DOUBLE_EQ(round4(w.value(p)), expected[p]) << EmotionWheel::dictionaryKey(p).toStdString();
    w.calculateAreas();
    EXPECT_NEAR(happenessArea, 0.52904, 0.00001);
}

TEST(EmotionWheel, NegativePercentageLowersTheGroupAndFeedsTheOthers) {
    EmotionWheel w = defaultWheel();
    w.calculateAreas();
    // Copies are needed because the second calculateAreas() overwrites these shared variables.
    const float happy = happenessArea, surprised = surprisedsArea, sad = sadnessArea, angry = angerArea;
    w.increaseEmotionParameter(EmotionPride, -10);
    w.calculateAreas();
    EXPECT_LT(happenessArea, happy);
    EXPECT_GT(surprisedsArea, surprised);
    EXPECT_GT(sadnessArea, sad);
    EXPECT_GT(angerArea, angry);
    // Shares 0.02, 0.58, 0.40 of what happiness gave up.
    const float given = happy - happenessArea;
    // The three shares add up to 1, so the area of the whole wheel stays the same.
    EXPECT_NEAR(surprisedsArea - surprised, given * 0.02f, 1e-5);
    EXPECT_NEAR(sadnessArea - sad, given * 0.58f, 1e-5);
    EXPECT_NEAR(angerArea - angry, given * 0.40f, 1e-5);
}

TEST(EmotionWheel, ZeroValueCannotRiseAndOthersKeepTheirValues) {
    EmotionWheel w = defaultWheel();
    w.setValue(EmotionJoy, 0.0f);
    const EmotionWheel before = w;
    // A percentage of a zero area is zero, so there is no change to pass on, and the rest of joy's
    // group has to stay put as well.
    w.increaseEmotionParameter(EmotionJoy, 50);
    for (int p = 0; p < EmotionCount; ++p) EXPECT_NEAR(w.value(p), before.value(p), 1e-6) << p;
    EXPECT_EQ(w.value(EmotionJoy), 0.0f);
}

TEST(EmotionWheel, RadiiLeavingTheOpenRangeAreNotStored) {
    // Pride near 1: its new radius would reach 1 or more and is kept; the
    // rest of its group still takes its share of the change.
    EmotionWheel w = defaultWheel();
    w.setValue(EmotionPride, 0.99f);
    w.increaseEmotionParameter(EmotionPride, 50);
    EXPECT_EQ(w.value(EmotionPride), 0.99f);
    EXPECT_GT(w.value(EmotionElation), 0.8f);
    // Whatever was stored or refused, every value must still lie strictly between 0 and 1.
    for (int p = 0; p < EmotionCount; ++p) {
        EXPECT_GT(w.value(p), 0.0f);
        EXPECT_LT(w.value(p), 1.0f);
    }
    // Lowering happiness hard would drive the anger group's areas past 1 for
    // a value at 0.99: it keeps its value. A value too small to lose its
    // share keeps its value too (negative area).
    EmotionWheel v = defaultWheel();
    v.setValue(EmotionAnger, 0.99f);
    v.setValue(EmotionSadness, 0.01f);
    v.increaseEmotionParameter(EmotionPride, -90);
    EXPECT_EQ(v.value(EmotionAnger), 0.99f);
    EmotionWheel u = defaultWheel();
    // The worked example at 10 percent already takes at least 0.25² − 0.2372² = 0.0062 from each
    // squared radius in this group, while 0.01² is only 0.0001. Fear starts at 0.25 and can pay,
    // so it falls although sadness is kept: each value is judged by itself.
    u.setValue(EmotionSadness, 0.01f);
    u.increaseEmotionParameter(EmotionPride, 20);
    EXPECT_EQ(u.value(EmotionSadness), 0.01f);
    EXPECT_LT(u.value(EmotionFear), 0.25f);
}

TEST(EmotionWheel, ParametersOutOfRangeChangeNothing) {
    // One below the first index, one past the last, and one far outside.
    for (int p : {-1, 16, 100}) {
        EmotionWheel w = defaultWheel();
        w.increaseEmotionParameter(p, 20);
        for (int q = 0; q < EmotionCount; ++q) EXPECT_EQ(w.value(q), defaultWheel().value(q)) << p;
    }
}

TEST(EmotionWheel, MoodTiesGoToTheEarlierGroupAndZeroIsHappy) {
    // The values within a group are equal, so only the groups compete. In the third case happiness
    // is behind and the other three tie at 0.5, which goes to surprise as the earliest of them.
    struct Case {
        float happy, surprised, sad, angry;
        int mood;
    } cases[] = {
        {0, 0, 0, 0, MoodHappy},       {0.5f, 0.5f, 0.5f, 0.5f, MoodHappy}, {0.4f, 0.5f, 0.5f, 0.5f, MoodSurprised},
        {0.4f, 0.4f, 0.5f, 0.5f, MoodSad}, {0.4f, 0.4f, 0.4f, 0.5f, MoodAngry}, {0, 0, 0.1f, 0, MoodSad},
        {0.8f, 0.75f, 0.25f, 0.2f, MoodHappy},
    };
    for (const Case& c : cases) {
        EmotionWheel w;
        w.setHappinessParameters(c.happy, c.happy, c.happy, c.happy);
        w.setSurpriseParameters(c.surprised, c.surprised, c.surprised, c.surprised);
        w.setSadnessParameters(c.sad, c.sad, c.sad, c.sad);
        w.setAngryParameters(c.angry, c.angry, c.angry, c.angry);
        EXPECT_EQ(w.calculateMood(), c.mood) << c.happy << " " << c.surprised << " " << c.sad << " " << c.angry;
    }
}

TEST(EmotionWheel, ConvergenceFactors) {
    EmotionWheel target = defaultWheel();
    EmotionWheel start;
    // Lies below the target in some places, above it in others, and exactly on it for 0.75, 0.25
    // and the last 0.2, so each direction of movement is covered.
    start.setHappinessParameters(0.1f, 0.2f, 0.3f, 0.9f);
    start.setSurpriseParameters(0.0f, 0.75f, 0.95f, 0.5f);
    start.setSadnessParameters(0.9f, 0.1f, 0.25f, 0.6f);
    start.setAngryParameters(0.7f, 0.0f, 0.33f, 0.2f);

    // The factor is a percentage. At 100 the target must be met exactly, and 250 must stop there
    // too instead of overshooting.
    for (float factor : {100.0f, 250.0f}) {
        EmotionWheel w = start;
        w.convergeToEmotion(target, factor);
        for (int p = 0; p < EmotionCount; ++p) EXPECT_EQ(w.value(p), target.value(p)) << factor << " " << p;
    }
    EmotionWheel still = start;
    still.convergeToEmotion(target, 0.0f);
    for (int p = 0; p < EmotionCount; ++p) EXPECT_EQ(still.value(p), start.value(p)) << p;

    EmotionWheel ten = start;
    ten.convergeToEmotion(target, 10.0f);
    // The first value goes from 0.1 toward 0.8 and lands on 0.17; the fourth comes down from 0.9
    // to 0.89.
    for (int p = 0; p < EmotionCount; ++p) {
        const float gap = target.value(p) - start.value(p);
        EXPECT_NEAR(ten.value(p), start.value(p) + gap * 0.1f, 1e-6) << p;
    }
    // A step never passes the target, from either side.
    EXPECT_EQ(EmotionWheel::getValueToAdd(0.5f, 0.4999999f, 0.9999f), 0.5f);
    // The result is the new value, not the step to add: halfway between 0.2 and 0.6 is 0.4 from
    // either side. The last argument is a fraction here, not a percentage as in
    // convergeToEmotion().
    EXPECT_FLOAT_EQ(EmotionWheel::getValueToAdd(0.2f, 0.6f, 0.5f), 0.4f);
    EXPECT_FLOAT_EQ(EmotionWheel::getValueToAdd(0.6f, 0.2f, 0.5f), 0.4f);
}

TEST(EmotionWheel, DictionariesOfElevenAndTwelveEntries) {
    EmotionWheel w = defaultWheel();
    const QVariantMap all = w.getEmotionValuesAsDictionary();
    ASSERT_EQ(all.size(), 16);
    EXPECT_FLOAT_EQ(all.value("satisfaction").toFloat(), 0.8f);
    EXPECT_FLOAT_EQ(all.value("anger").toFloat(), 0.2f);

    // Eleven entries are too few, so the whole dictionary is ignored and not even the emotions it
    // names are taken.
    QVariantMap eleven;
    for (int p = 0; p < 11; ++p) eleven.insert(EmotionWheel::dictionaryKey(p), 0.5);
    EmotionWheel a = defaultWheel();
    a.setEmotionValuesFromDictionary(eleven);
    for (int p = 0; p < EmotionCount; ++p) EXPECT_EQ(a.value(p), defaultWheel().value(p));

    // Twelve entries: text values count, the missing keys give 0.
    QVariantMap twelve;
    for (int p = 0; p < 11; ++p) twelve.insert(EmotionWheel::dictionaryKey(p), QStringLiteral("0.500000"));
    // The count covers all entries, not just emotions, so date_time lifts this one to twelve and
    // it is accepted. The five emotions it lacks are then set to 0 instead of keeping their
    // defaults.
    twelve.insert("date_time", 12345.0);
    EmotionWheel b = defaultWheel();
    b.setEmotionValuesFromDictionary(twelve);
    for (int p = 0; p < 11; ++p) EXPECT_FLOAT_EQ(b.value(p), 0.5f) << p;
    for (int p = 11; p < EmotionCount; ++p) EXPECT_EQ(b.value(p), 0.0f) << p;
}

TEST(EmotionWheel, EveryEmotionHasItsOwnClassAndTheAreaFormula) {
    EmotionWheel w;
    EXPECT_NE(dynamic_cast<Pride*>(w.emotion(EmotionPride)), nullptr);
    EXPECT_NE(dynamic_cast<Anger*>(w.emotion(EmotionAnger)), nullptr);
    EXPECT_NE(dynamic_cast<Interest*>(w.interest().get()), nullptr);
    // Sixteen is one past the last emotion and gives a null pointer, so callers must check an
    // index they don't control.
    EXPECT_EQ(w.emotion(16), nullptr);
    auto fresh = std::make_shared<Hope>();
    fresh->value = 0.3f;
    w.setHope(fresh);
    EXPECT_EQ(w.value(EmotionHope), 0.3f);
    // 2² × 0.5 / 2 = 1. The second form adds four sectors of the same angle: 4 × 1² × 0.5 / 2 = 1.
    EXPECT_FLOAT_EQ(EmotionWheel::calculateCircleSectorArea(2.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(EmotionWheel::calculateCircleSectorsAreas(1, 1, 1, 1, 0.5f), 1.0f);
}
