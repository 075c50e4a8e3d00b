#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrel {

class BrainClock;
class UserActivityStore;
struct Notification;


// Records what the user does in the local database and turns two patterns
// into sadness: skills switched in quick succession, and skills left unused
// for more than a day.
class UserActionsTracker {
public:
    static constexpr const char* kNotificationName = "userActionNotification";
    static constexpr int kSadness = 8;                       // EmotionParameter
    static constexpr double kQuickSwitchSeconds = 10.0;
    static constexpr int kQuickSwitchSadnessPercent = 10;

    using UsernameSource = std::function<QString()>;
    using EmotionRaiser = std::function<void(int emotionParameter, int percentage)>;

    UserActionsTracker(std::unique_ptr<UserActivityStore> dbManager, std::shared_ptr<BrainClock> clock,
                       UsernameSource username, EmotionRaiser raiseEmotion);
    ~UserActionsTracker();
    UserActionsTracker(const UserActionsTracker&) = delete;
    UserActionsTracker& operator=(const UserActionsTracker&) = delete;

    // Reports an action to the coordinator's tracker (synchronously: the row
    // is stored before this returns). Null ids are left out of the report.
    static void traceActionByType(int type, int action, const QString& itemID = QString(),
                                  const QString& parentID = QString());

    void handleModelNotifications(const Notification& notification);
    void reflectActivityToEmotion();

    UserActivityStore* getDbManager() const { return dbManager_.get(); }

private:
    std::unique_ptr<UserActivityStore> dbManager_;
    std::shared_ptr<BrainClock> clock_;
    UsernameSource username_;
    EmotionRaiser raiseEmotion_;
    // The last reported skill activation; none yet, so the first one after
    // start never counts as quick.
    std::optional<double> skillActivateTimePeriod_;
};

}  // namespace tavrel
