#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "brain/personality/TavrelPersonality.h"

class QTimer;

namespace tavrel {

// Where the engine keeps each user's wheels: the emotion-state rows of the
// local database. A null user is "no user".
class EmotionStateStore {
public:
    virtual ~EmotionStateStore() = default;
    // `values`: the sixteen emotion values and "date_time" (seconds since 1970).
    virtual void saveEmotionStateForType(int state, const QVariantMap& values, const QString& userId) = 0;
    // The newest stored row of that state and user, or an empty map.
    virtual QVariantMap getEmotionStateForType(int state, const QString& userId) = 0;
};

// Owns the personality and the current mood; lets the mood drift 1 % of the
// way back to the personality every 2 s, and keeps both per user.
class EmotionEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kDriftIntervalMs = 2000;
    static constexpr double kDriftPercent = 1.0;

    using Clock = std::function<double()>;  // seconds since 1970

    // Without a store the database's emotion-state rows are used; without a
    // clock the system time.
    explicit EmotionEngine(std::unique_ptr<EmotionStateStore> store = nullptr, Clock clock = {},
                           QObject* parent = nullptr);
    ~EmotionEngine() override;

    EmotionStateStore* dbManager() const { return dbManager_.get(); }
    void setDbManager(std::unique_ptr<EmotionStateStore> store) { dbManager_ = std::move(store); }
    TavrelPersonality& tavrelPersonality() { return tavrelPersonality_; }
    const TavrelPersonality& tavrelPersonality() const { return tavrelPersonality_; }

    // The drift tick.
    void timerStateRun();
    // The current mood converges toward the personality by `factor` percent.
    void stabilizeEmotionStates(double factor);

    void saveCurrentEmotionStates(const QString& userName);
    void loadSavedEmotionStates(const QString& userName);

    // Called after every change of the mood (the coordinator redraws its chart).
    void setStateChangedHandler(std::function<void()> handler) { stateChanged_ = std::move(handler); }

    QTimer* driftTimer() const { return stateTimer_; }

private:
    std::unique_ptr<EmotionStateStore> dbManager_;
    TavrelPersonality tavrelPersonality_;
    Clock clock_;
    QTimer* stateTimer_ = nullptr;
    std::function<void()> stateChanged_;
};

// A store that keeps nothing (for engines whose states are not kept).
class NullEmotionStateStore : public EmotionStateStore {
public:
    void saveEmotionStateForType(int, const QVariantMap&, const QString&) override {}
    QVariantMap getEmotionStateForType(int, const QString&) override { return {}; }
};

}  // namespace tavrel
