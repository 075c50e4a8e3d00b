/*
 * Models sixteen emotions as sectors of a circle, where a value is the radius and strength is
 * compared by sector area. Four neighbouring emotions form a group. Raising one works out how much
 * its group's area would grow, spreads that growth over the group, takes the same total from the
 * other three, and turns the areas back into radii. The mood is the group with the largest area.
 * Both operations first call calculateAreas, which fills four variables shared by all wheels.
 * Convergence and the dictionary functions work on the values directly, emotion by emotion.
 */
#include "brain/personality/EmotionWheel.h"

#include <cmath>

namespace tavrel {

// These hold the group areas of whichever wheel last ran calculateAreas, so a reader must call it
// on its own wheel first.
float happenessArea = 0.0f;
float surprisedsArea = 0.0f;
float sadnessArea = 0.0f;
float angerArea = 0.0f;

namespace {

// An emotion's number divided by 4 is its group, and the group times 4 is its first member; the
// tables below rely on that numbering.
constexpr int kGroups = 4;

// Share of a raised group's area change that each other group gives up
// (or receives, when lowering). Indexed [raised group][other group].
constexpr double kShares[kGroups][kGroups] = {
    {0.0, 0.02, 0.58, 0.40},
    {0.02, 0.0, 0.40, 0.58},
    {0.58, 0.02, 0.0, 0.40},
    {0.58, 0.40, 0.02, 0.0},
};

// For each raised emotion, the member order of every group: the raised
// group's order goes with the weights 0.6, 0.2, 0.15, 0.05, each other
// group's with 0.44, 0.32, 0.16, 0.08.
constexpr int kOrders[EmotionCount][kGroups][4] = {
    /* pride */ {{0, 1, 2, 3}, {7, 6, 5, 4}, {8, 9, 10, 11}, {15, 14, 13, 12}},
    /* elation */ {{1, 0, 2, 3}, {6, 7, 5, 4}, {9, 8, 10, 11}, {14, 15, 13, 12}},
    /* joy */ {{2, 1, 3, 0}, {5, 6, 4, 7}, {10, 9, 11, 8}, {13, 14, 12, 15}},
    /* satisfaction */ {{3, 2, 1, 0}, {4, 5, 6, 7}, {11, 10, 9, 8}, {12, 13, 14, 15}},
    /* relief */ {{3, 2, 1, 0}, {4, 5, 6, 7}, {11, 10, 9, 8}, {12, 13, 14, 15}},
    /* hope */ {{2, 3, 1, 0}, {5, 4, 6, 7}, {10, 11, 9, 8}, {13, 12, 14, 15}},
    /* interest */ {{1, 2, 0, 3}, {6, 5, 7, 4}, {9, 10, 8, 11}, {14, 13, 15, 12}},
    /* surprise */ {{0, 1, 2, 3}, {7, 6, 5, 4}, {8, 9, 10, 11}, {15, 14, 13, 12}},
    /* sadness */ {{0, 1, 2, 3}, {7, 6, 5, 4}, {8, 9, 10, 11}, {15, 14, 13, 12}},
    /* fear */ {{1, 0, 2, 3}, {6, 7, 5, 4}, {9, 8, 10, 11}, {14, 15, 13, 12}},
    /* shame */ {{2, 1, 3, 0}, {5, 6, 4, 7}, {10, 9, 8, 11}, {13, 14, 12, 15}},
    /* guilt */ {{3, 2, 1, 0}, {4, 5, 6, 7}, {11, 10, 9, 8}, {12, 13, 14, 15}},
    /* envy */ {{3, 2, 1, 0}, {4, 5, 6, 7}, {11, 10, 9, 8}, {12, 13, 14, 15}},
    /* disgust */ {{2, 3, 1, 0}, {5, 4, 6, 7}, {10, 11, 9, 8}, {13, 12, 14, 15}},
    /* contempt */ {{1, 2, 0, 3}, {6, 5, 7, 4}, {9, 10, 8, 11}, {14, 13, 12, 15}},
    /* anger */ {{0, 1, 2, 3}, {7, 6, 5, 4}, {8, 9, 10, 11}, {15, 14, 13, 12}},
};

// Each set of weights adds up to 1, as does each row of kShares, so what one group gains equals
// what the others lose, as long as the new radii are stored.
constexpr double kRaisedWeights[4] = {0.6, 0.2, 0.15, 0.05};
constexpr double kOtherWeights[4] = {0.44, 0.32, 0.16, 0.08};

// Indexed by emotion number and used as the keys of saved values; a changed key would not be found
// in rows saved before and would load as 0.
const QString kKeys[EmotionCount] = {
    QStringLiteral("pride"),   QStringLiteral("elation"), QStringLiteral("joy"),      QStringLiteral("satisfaction"),
    QStringLiteral("relief"),  QStringLiteral("hope"),    QStringLiteral("interest"), QStringLiteral("surprise"),
    QStringLiteral("sadness"), QStringLiteral("fear"),    QStringLiteral("shame"),    QStringLiteral("guilt"),
    QStringLiteral("envy"),    QStringLiteral("disgust"), QStringLiteral("contempt"), QStringLiteral("anger"),
};

float* groupAreaVariable(int group) {
    switch (group) {
    case 0: return &happenessArea;
    case 1: return &surprisedsArea;
    case 2: return &sadnessArea;
    default: return &angerArea;
    }
}

// Spreads an area change with the given weights. The four new areas are
// computed before any value is stored; a radius outside (0, 1) is not stored.
void spread(Emotion* const members[4], float area, const double weights[4], float angle) {
    float newAreas[4];
    for (int i = 0; i < 4; ++i) {
        const float current = EmotionWheel::calculateCircleSectorArea(members[i]->value, angle);
        // A negative area can push this below zero; the square root below then gives NaN.
        newAreas[i] = current + float(double(area) * weights[i]);
    }
    for (int i = 0; i < 4; ++i) {
        // The sector area formula solved for the radius: area 0.0491 at angle pi/8 gives 0.5.
        const float radius = std::sqrt(2.0f * newAreas[i] / angle);
        // A rejected radius leaves that member at its old value while the others still change.
        if (radius > 0.0f && radius < 1.0f) members[i]->value = radius;  // NaN fails both tests
    }
}

// Anger also serves as the default, so the caller must keep to 0 to EmotionCount - 1.
std::shared_ptr<BasicEmotion> makeEmotion(int parameter) {
    switch (parameter) {
    case EmotionPride: return std::make_shared<Pride>();
    case EmotionElation: return std::make_shared<Elation>();
    case EmotionJoy: return std::make_shared<Joy>();
    case EmotionSatisfaction: return std::make_shared<Satisfaction>();
    case EmotionRelief: return std::make_shared<Relief>();
    case EmotionHope: return std::make_shared<Hope>();
    case EmotionInterest: return std::make_shared<Interest>();
    case EmotionSurprise: return std::make_shared<Surprise>();
    case EmotionSadness: return std::make_shared<Sadness>();
    case EmotionFear: return std::make_shared<Fear>();
    case EmotionShame: return std::make_shared<Shame>();
    case EmotionGuilt: return std::make_shared<Guilt>();
    case EmotionEnvy: return std::make_shared<Envy>();
    case EmotionDisgust: return std::make_shared<Disgust>();
    case EmotionContempt: return std::make_shared<Contempt>();
    default: return std::make_shared<Anger>();
    }
}

}  // namespace

EmotionWheel::EmotionWheel() {
    for (int p = 0; p < EmotionCount; ++p) emotions_[p] = makeEmotion(p);
}

// Builds its own emotions first and then copies values into them; copying the shared pointers
// instead would make two wheels change together.
EmotionWheel::EmotionWheel(const EmotionWheel& other) : EmotionWheel() { *this = other; }

EmotionWheel& EmotionWheel::operator=(const EmotionWheel& other) {
    if (this == &other) return *this;
    for (int p = 0; p < EmotionCount; ++p) {
        emotions_[p]->value = other.emotions_[p]->value;
        emotions_[p]->lifeTime = other.emotions_[p]->lifeTime;
    }
    emotionState_ = other.emotionState_;
    return *this;
}

const QString& EmotionWheel::dictionaryKey(int parameter) {
    static const QString empty;
    return (parameter >= 0 && parameter < EmotionCount) ? kKeys[parameter] : empty;
}

// Sixteen such sectors fill the circle: 16 * pi/8 = 2 pi.
float EmotionWheel::sectorAngle() { return float(M_PI) / 8.0f; }

Emotion* EmotionWheel::emotion(int parameter) const {
    return (parameter >= 0 && parameter < EmotionCount) ? emotions_[parameter].get() : nullptr;
}

float EmotionWheel::value(int parameter) const {
    const Emotion* e = emotion(parameter);
    return e ? e->value : 0.0f;
}

// Stores the value as given, without limiting it to the range 0 to 1; an unknown parameter is
// ignored.
void EmotionWheel::setValue(int parameter, float v) {
    if (Emotion* e = emotion(parameter)) e->value = v;
}

void EmotionWheel::setHappinessParameters(float aPride, float anElation, float aJoy, float aSatisfaction) {
    setValue(EmotionPride, aPride);
    setValue(EmotionElation, anElation);
    setValue(EmotionJoy, aJoy);
    setValue(EmotionSatisfaction, aSatisfaction);
}

void EmotionWheel::setSurpriseParameters(float aRelief, float aHope, float anInterest, float aSurprise) {
    setValue(EmotionRelief, aRelief);
    setValue(EmotionHope, aHope);
    setValue(EmotionInterest, anInterest);
    setValue(EmotionSurprise, aSurprise);
}

void EmotionWheel::setSadnessParameters(float aSadness, float aFear, float aShame, float aGuilt) {
    setValue(EmotionSadness, aSadness);
    setValue(EmotionFear, aFear);
    setValue(EmotionShame, aShame);
    setValue(EmotionGuilt, aGuilt);
}

void EmotionWheel::setAngryParameters(float anEnvy, float aDisgust, float aContempt, float anAngry) {
    setValue(EmotionEnvy, anEnvy);
    setValue(EmotionDisgust, aDisgust);
    setValue(EmotionContempt, aContempt);
    setValue(EmotionAnger, anAngry);
}

float EmotionWheel::calculateCircleSectorArea(float radius, float angle) { return radius * radius * angle * 0.5f; }

float EmotionWheel::calculateCircleSectorsAreas(float r1, float r2, float r3, float r4, float angle) {
    return calculateCircleSectorArea(r1, angle) + calculateCircleSectorArea(r2, angle) +
           calculateCircleSectorArea(r3, angle) + calculateCircleSectorArea(r4, angle);
}

void EmotionWheel::calculateAreas() const {
    const float angle = sectorAngle();
    for (int g = 0; g < kGroups; ++g) {
        const int b = g * 4;
        *groupAreaVariable(g) =
            calculateCircleSectorsAreas(value(b), value(b + 1), value(b + 2), value(b + 3), angle);
    }
}

// A later group must be strictly larger to win, so ties go to the earlier one and a wheel of zeros
// is happy. With areas 0.10, 0.12, 0.12 and 0.05 the mood is surprised.
int EmotionWheel::calculateMood() const {
    calculateAreas();
    float best = happenessArea > 0.0f ? happenessArea : 0.0f;
    int mood = MoodHappy;
    if (surprisedsArea > best) {
        best = surprisedsArea;
        mood = MoodSurprised;
    }
    if (sadnessArea > best) {
        best = sadnessArea;
        mood = MoodSad;
    }
    if (angerArea > best) mood = MoodAngry;
    return mood;
}

// For a group that was not raised: the first argument takes 44 % of the change, so the members
// have to be passed in their kOrders order.
void EmotionWheel::increaseEmotionAreas(Emotion* first, Emotion* second, Emotion* third, Emotion* fourth,
                                        float expandedArea, float angle) {
    Emotion* const members[4] = {first, second, third, fourth};
    spread(members, expandedArea, kOtherWeights, angle);
}

void EmotionWheel::increaseEmotionAreasByTarget(Emotion* first, Emotion* second, Emotion* third, Emotion* fourth,
                                                float expandedArea, float angle) {
    Emotion* const members[4] = {first, second, third, fourth};
    spread(members, expandedArea, kRaisedWeights, angle);
}

// The percentage is relative to the emotion's present value, so at 0 there is no growth to share,
// and a negative one lowers the emotion and gives area to the other groups. The raised radius
// serves to size the change and is not stored itself. With all values at 0.5 and pride raised by
// 20 %, the radius tried is 0.6, but pride ends near 0.56, as it gets 60 % of the growth.
void EmotionWheel::increaseEmotionParameter(int parameter, int percentage) {
    if (parameter < 0 || parameter >= EmotionCount) return;
    const float angle = sectorAngle();
    calculateAreas();
    const int raisedGroup = parameter / 4;
    const float oldArea = *groupAreaVariable(raisedGroup);

    const float factor = float(double(percentage) / 100.0);
    const float v = value(parameter);
    const float raised = v + v * factor;
    float radii[4];
    for (int i = 0; i < 4; ++i) {
        const int member = raisedGroup * 4 + i;
        radii[i] = member == parameter ? raised : value(member);
    }
    const float newArea = calculateCircleSectorsAreas(radii[0], radii[1], radii[2], radii[3], angle);
    const float delta = newArea - oldArea;

    const auto& orders = kOrders[parameter];
    for (int g = 0; g < kGroups; ++g) {
        if (g == raisedGroup) continue;
        // Opposite in sign to delta, so growth of the raised group is taken away here. Raising a
        // happy emotion takes 58 % of it from sadness, 40 % from anger and 2 % from surprise.
        const float change = float(double(-delta) * kShares[raisedGroup][g]);
        increaseEmotionAreas(emotion(orders[g][0]), emotion(orders[g][1]), emotion(orders[g][2]),
                             emotion(orders[g][3]), change, angle);
    }
    const auto& own = orders[raisedGroup];
    increaseEmotionAreasByTarget(emotion(own[0]), emotion(own[1]), emotion(own[2]), emotion(own[3]), delta, angle);
}

float EmotionWheel::getValueToAdd(float target, float value, float factor) {
    // A whole step (or more) lands exactly on the target, free of rounding;
    // no step (or a step backwards) leaves the value where it is, where the
    // "smaller of the two" rule would otherwise jump down to the target.
    if (factor >= 1.0f) return target;
    if (!(factor > 0.0f)) return value;
    // From 0.2 toward 0.6 with factor 0.25 the step is 0.1 and the result 0.3; the comparison
    // below stops rounding from carrying it past the target.
    const float step = (target - value) * factor;
    const float candidate = value + step;
    if (step < 0.0f) return std::max(target, candidate);
    return std::min(target, candidate);
}

// The factor is in percent: 1 closes a hundredth of each remaining gap, so repeated steps get
// smaller, and 100 or more sets the target's values.
void EmotionWheel::convergeToEmotion(const EmotionWheel& target, float factor) {
    const float fraction = factor * 0.01f;
    for (int p = 0; p < EmotionCount; ++p) setValue(p, getValueToAdd(target.value(p), value(p), fraction));
}

QVariantMap EmotionWheel::getEmotionValuesAsDictionary() const {
    QVariantMap d;
    for (int p = 0; p < EmotionCount; ++p) d.insert(kKeys[p], double(value(p)));
    return d;
}

void EmotionWheel::setEmotionValuesFromDictionary(const QVariantMap& values) {
    // A stored row carries the sixteen values and more; anything with 11
    // entries or fewer cannot be a wheel.
    if (values.size() <= 11) return;
    // A missing or unreadable entry becomes 0 rather than keeping the old value.
    for (int p = 0; p < EmotionCount; ++p) setValue(p, values.value(kKeys[p]).toFloat());
}

}  // namespace tavrel
