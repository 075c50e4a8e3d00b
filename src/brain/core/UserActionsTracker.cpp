/*
 * Turns reported user actions into stored rows and into sadness. A report travels as a
 * notification that the tracker itself observes; its handler raises sadness when skill activations
 * come close together, then writes the row. A separate pass reads those rows back to raise sadness
 * for skills left idle, so both sides must agree on the type, action and "-1" values they use.
 */
#include "brain/core/UserActionsTracker.h"

#include "brain/core/BrainSeams.h"
#include "brain/core/TavrelBrain.h"
#include "core/NotificationCenter.h"

namespace tavrel {

namespace {
// Stored for a missing id, parent or user.
QString orMissing(const QString& text) { return text.isNull() ? QStringLiteral("-1") : text; }
}  // namespace

UserActionsTracker::UserActionsTracker(std::unique_ptr<UserActivityStore> dbManager,
                                       std::shared_ptr<BrainClock> clock, UsernameSource username,
                                       EmotionRaiser raiseEmotion)
    : dbManager_(std::move(dbManager)),
      clock_(std::move(clock)),
      username_(std::move(username)),
      raiseEmotion_(std::move(raiseEmotion)) {
    // The callback captures this, so the destructor has to remove the observer or a later post
    // would call into a destroyed tracker.
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kNotificationName), this,
        [this](const Notification& n) { handleModelNotifications(n); });
}

UserActionsTracker::~UserActionsTracker() { NotificationCenter::defaultCenter().removeObserver(this); }

void UserActionsTracker::traceActionByType(int type, int action, const QString& itemID, const QString& parentID) {
    QVariantMap info;
    // Numbers travel as text and the handler parses them back; a missing or unreadable one becomes
    // 0, which is itself a meaningful action value.
    info.insert(QStringLiteral("type"), QString::number(type));
    info.insert(QStringLiteral("action"), QString::number(action));
    if (!itemID.isNull()) info.insert(QStringLiteral("itemID"), itemID);
    if (!parentID.isNull()) info.insert(QStringLiteral("parentID"), parentID);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNotificationName),
                                             TavrelBrain::getUserActionsTracker(), info);
}

void UserActionsTracker::handleModelNotifications(const Notification& notification) {
    if (notification.name != QLatin1String(kNotificationName)) return;
    const int type = notification.userInfo.value(QStringLiteral("type")).toString().toInt();
    const int action = notification.userInfo.value(QStringLiteral("action")).toString().toInt();
    const QString itemID = notification.userInfo.contains(QStringLiteral("itemID"))
                               ? notification.userInfo.value(QStringLiteral("itemID")).toString()
                               : QString();
    const QString parentID = notification.userInfo.contains(QStringLiteral("parentID"))
                                 ? notification.userInfo.value(QStringLiteral("parentID")).toString()
                                 : QString();
    const double now = clock_ ? clock_->now() : 0.0;

    if (action == 2) return;  // screen pushes and pops are not stored
    if (action == 0 && type == 1) {
        // Activations at 100 s and 107 s raise sadness; a gap of exactly 10 s does not. The time
        // is updated either way, so each gap is measured from the previous activation. This works
        // without a database too.
        if (skillActivateTimePeriod_ && now - *skillActivateTimePeriod_ < kQuickSwitchSeconds && raiseEmotion_)
            raiseEmotion_(kSadness, kQuickSwitchSadnessPercent);
        skillActivateTimePeriod_ = now;
    }
    if (dbManager_) {
        const QString user = username_ ? username_() : QString();
        dbManager_->storeActivityByType(type, action, orMissing(parentID), orMissing(itemID), orMissing(user));
    }
}

void UserActionsTracker::reflectActivityToEmotion() {
    if (!dbManager_) return;
    const double now = clock_ ? clock_->now() : 0.0;
    const QString user = orMissing(username_ ? username_() : QString());
    for (const QString& skillId : dbManager_->getAvailableSkillIds()) {
        // Looks up type 1, action 0 under the "-1" parent, the form in which an activation
        // reported without a parent is stored.
        const auto last = dbManager_->loadLastActivityByType(1, 0, QStringLiteral("-1"), skillId, user);
        // A skill this user never activated has no date to count from: no raise.
        if (!last) continue;
        const double days = (now - *last) / 86400.0;
        // The fraction is cut off: 2.5 days gives 12 percent, exactly one day gives nothing.
        // Nothing records the raise, so calling again raises again for the same idle time.
        if (days > 1.0 && raiseEmotion_) raiseEmotion_(kSadness, int(days * 5.0));
    }
}

}  // namespace tavrel
