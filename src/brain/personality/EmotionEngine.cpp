/*
 * Keeps a mood that drifts back toward a personality, and stores both per user. The timer and the
 * catch-up after loading both go through stabilizeEmotionStates, which moves the mood and then
 * notifies the handler. Saving stamps the rows with the time, and loading uses the mood's stamp to
 * work out how much drift was missed.
 */
#include "brain/personality/EmotionEngine.h"

#include <QDateTime>
#include <QTimer>

#include "brain/personality/DatabaseEmotionStateStore.h"

namespace tavrel {

EmotionEngine::EmotionEngine(std::unique_ptr<EmotionStateStore> store, Clock clock, QObject* parent)
    : QObject(parent), dbManager_(std::move(store)), clock_(std::move(clock)) {
    if (!dbManager_) dbManager_ = std::make_unique<DatabaseEmotionStateStore>();
    if (!clock_) clock_ = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    // Owned by this object through its Qt parent; it ticks only while the thread runs an event
    // loop.
    stateTimer_ = new QTimer(this);
    stateTimer_->setInterval(kDriftIntervalMs);
    connect(stateTimer_, &QTimer::timeout, this, &EmotionEngine::timerStateRun);
    stateTimer_->start();
}

EmotionEngine::~EmotionEngine() = default;

void EmotionEngine::timerStateRun() { stabilizeEmotionStates(kDriftPercent); }

void EmotionEngine::stabilizeEmotionStates(double factor) {
    tavrelPersonality_.currentEmotionState().convergeToEmotion(tavrelPersonality_.personality(), float(factor));
    if (stateChanged_) stateChanged_();
}

void EmotionEngine::saveCurrentEmotionStates(const QString& userName) {
    // Read once, so both rows carry the same time.
    const double now = clock_();
    QVariantMap personality = tavrelPersonality_.personality().getEmotionValuesAsDictionary();
    personality.insert(QStringLiteral("date_time"), now);
    dbManager_->saveEmotionStateForType(EmotionStatePersonality, personality, userName);
    QVariantMap mood = tavrelPersonality_.currentEmotionState().getEmotionValuesAsDictionary();
    mood.insert(QStringLiteral("date_time"), now);
    dbManager_->saveEmotionStateForType(EmotionStateCurrentMood, mood, userName);
}

void EmotionEngine::loadSavedEmotionStates(const QString& userName) {
    // Personality comes first, because the catch-up below moves the mood toward it. Ten minutes
    // away with mood 0.8 and personality 0.5 gives 0.8 - 0.3 * 0.1 = 0.77.
    tavrelPersonality_.setPersonalityEmotionValues(dbManager_->getEmotionStateForType(EmotionStatePersonality, userName));
    const QVariantMap mood = dbManager_->getEmotionStateForType(EmotionStateCurrentMood, userName);
    tavrelPersonality_.setCurrentMoodEmotionValues(mood);
    // One percentage point per minute away; no row counts from 1970, so the
    // mood then equals the personality. A date in the future (a clock set
    // back) catches up nothing.
    const double minutes = (clock_() - mood.value(QStringLiteral("date_time")).toDouble()) / 60.0;
    stabilizeEmotionStates(std::max(0.0, minutes));
}

}  // namespace tavrel
