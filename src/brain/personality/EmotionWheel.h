#pragma once
#include <QString>
#include <QVariantMap>
#include <array>
#include <memory>

namespace tavrel {

// One sector of the wheel: its value is the sector's radius, in (0, 1) once
// raised. lifeTime is carried for callers; the wheel never reads it.
class Emotion {
public:
    virtual ~Emotion() = default;
    float value = 0.0f;
    int lifeTime = 0;
};

class BasicEmotion : public Emotion {};

// Each emotion has a class of its own so that callers can tell them apart by
// type; none adds behaviour.
class Pride : public BasicEmotion {};
class Elation : public BasicEmotion {};
class Joy : public BasicEmotion {};
class Satisfaction : public BasicEmotion {};
class Relief : public BasicEmotion {};
class Hope : public BasicEmotion {};
class Interest : public BasicEmotion {};
class Surprise : public BasicEmotion {};
class Sadness : public BasicEmotion {};
class Fear : public BasicEmotion {};
class Shame : public BasicEmotion {};
class Guilt : public BasicEmotion {};
class Envy : public BasicEmotion {};
class Disgust : public BasicEmotion {};
class Contempt : public BasicEmotion {};
class Anger : public BasicEmotion {};

// The index of an emotion on the wheel.
enum EmotionParameter : int {
    EmotionPride = 0,
    EmotionElation,
    EmotionJoy,
    EmotionSatisfaction,
    EmotionRelief,
    EmotionHope,
    EmotionInterest,
    EmotionSurprise,
    EmotionSadness,
    EmotionFear,
    EmotionShame,
    EmotionGuilt,
    EmotionEnvy,
    EmotionDisgust,
    EmotionContempt,
    EmotionAnger,
    EmotionCount
};

// The group covering the largest area.
enum Mood : int { MoodHappy = 1, MoodSurprised = 2, MoodSad = 3, MoodAngry = 4 };

// Which wheel a stored state belongs to.
enum EmotionStateType : int { EmotionStatePersonality = 0, EmotionStateCurrentMood = 4 };

// The four group areas of the last area calculation of any wheel (shared by
// all wheels; every reader recomputes them for its own wheel first).
extern float happenessArea;
extern float surprisedsArea;
extern float sadnessArea;
extern float angerArea;

// Sixteen emotions in four groups of four; raising one emotion enlarges its
// group's area and takes the same area from the other groups by fixed shares.
class EmotionWheel {
public:
    EmotionWheel();
    EmotionWheel(const EmotionWheel& other);             // deep copy of the values
    EmotionWheel& operator=(const EmotionWheel& other);  // deep copy of the values

    static const QString& dictionaryKey(int parameter);  // "pride" ... "anger"; empty when out of range
    static float sectorAngle();                           // pi/8 in single precision

    int emotionState() const { return emotionState_; }
    void setEmotionState(int state) { emotionState_ = state; }

#define TAVREL_EMOTION_ACCESSORS(Cls, getter, setter, index)                                       \
    std::shared_ptr<Cls> getter() const { return std::static_pointer_cast<Cls>(emotions_[index]); } \
    void setter(std::shared_ptr<Cls> e) {                                                          \
        if (e) emotions_[index] = std::move(e);                                                    \
    }
    TAVREL_EMOTION_ACCESSORS(Pride, pride, setPride, EmotionPride)
    TAVREL_EMOTION_ACCESSORS(Elation, elation, setElation, EmotionElation)
    TAVREL_EMOTION_ACCESSORS(Joy, joy, setJoy, EmotionJoy)
    TAVREL_EMOTION_ACCESSORS(Satisfaction, satisfaction, setSatisfaction, EmotionSatisfaction)
    TAVREL_EMOTION_ACCESSORS(Relief, relief, setRelief, EmotionRelief)
    TAVREL_EMOTION_ACCESSORS(Hope, hope, setHope, EmotionHope)
    TAVREL_EMOTION_ACCESSORS(Interest, interest, setInterest, EmotionInterest)
    TAVREL_EMOTION_ACCESSORS(Surprise, surprise, setSurprise, EmotionSurprise)
    TAVREL_EMOTION_ACCESSORS(Sadness, sadness, setSadness, EmotionSadness)
    TAVREL_EMOTION_ACCESSORS(Fear, fear, setFear, EmotionFear)
    TAVREL_EMOTION_ACCESSORS(Shame, shame, setShame, EmotionShame)
    TAVREL_EMOTION_ACCESSORS(Guilt, guilt, setGuilt, EmotionGuilt)
    TAVREL_EMOTION_ACCESSORS(Envy, envy, setEnvy, EmotionEnvy)
    TAVREL_EMOTION_ACCESSORS(Disgust, disgust, setDisgust, EmotionDisgust)
    TAVREL_EMOTION_ACCESSORS(Contempt, contempt, setContempt, EmotionContempt)
    TAVREL_EMOTION_ACCESSORS(Anger, anger, setAnger, EmotionAnger)
#undef TAVREL_EMOTION_ACCESSORS

    // By EmotionParameter; value() gives 0 and setValue() does nothing out of range.
    Emotion* emotion(int parameter) const;
    float value(int parameter) const;
    void setValue(int parameter, float value);

    void setHappinessParameters(float aPride, float anElation, float aJoy, float aSatisfaction);
    void setSurpriseParameters(float aRelief, float aHope, float anInterest, float aSurprise);
    void setSadnessParameters(float aSadness, float aFear, float aShame, float aGuilt);
    void setAngryParameters(float anEnvy, float aDisgust, float aContempt, float anAngry);

    // Raises (or, with a negative percentage, lowers) one emotion by a
    // percentage of its own value and redistributes the area.
    void increaseEmotionParameter(int parameter, int percentage);

    void calculateAreas() const;
    int calculateMood() const;
    static float calculateCircleSectorArea(float radius, float angle);
    static float calculateCircleSectorsAreas(float r1, float r2, float r3, float r4, float angle);

    // Moves every value `factor` percent of the way toward the other wheel's.
    void convergeToEmotion(const EmotionWheel& target, float factor);
    static float getValueToAdd(float target, float value, float factor);

    // Spread an area change over four emotions: the other groups' weights
    // (0.44, 0.32, 0.16, 0.08) and the raised group's (0.6, 0.2, 0.15, 0.05).
    static void increaseEmotionAreas(Emotion* first, Emotion* second, Emotion* third, Emotion* fourth,
                                     float expandedArea, float angle);
    static void increaseEmotionAreasByTarget(Emotion* first, Emotion* second, Emotion* third, Emotion* fourth,
                                             float expandedArea, float angle);

    QVariantMap getEmotionValuesAsDictionary() const;
    void setEmotionValuesFromDictionary(const QVariantMap& values);

private:
    std::array<std::shared_ptr<BasicEmotion>, EmotionCount> emotions_;
    int emotionState_ = EmotionStatePersonality;
};

}  // namespace tavrel
