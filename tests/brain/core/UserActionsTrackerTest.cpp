/*
 * Follows a traced action through the tracker: traceActionByType posts a notification, the tracker
 * handles it, stores a row in the fake activities and may raise an emotion when skills are
 * switched quickly. Tests read the rows from world.activities and the raises from world.journal.
 * They move world.clock by hand, so the gaps between actions are exact. The second way to an
 * emotion, reflectActivityToEmotion, starts from rows already stored and looks for skills left
 * unused.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/core/testing/BrainFakes.h"
#include "core/NotificationCenter.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {
class Tracker : public ::testing::Test {
protected:
    FakeBrainWorld world;
    void SetUp() override {
        world.skillIds = {"3", "4", "5"};
        world.start();
        world.session->username = "ann";
    }
    // Gives the journal lines in the order they were written, such as "emotion.increase(8,10)", so
    // one comparison covers emotion, amount, count and order.
    QStringList raises() const { return world.journal->starting("emotion.increase"); }
};
}  // namespace

TEST_F(Tracker, QuickSkillSwitchesMakeTheAssistantSad) {
    struct Row {
        const char* name;
        double gap;
        bool sad;
    };
    // The limit itself is no longer quick: 9.9 seconds raise the emotion, 10.0 do not.
    const std::vector<Row> rows = {{"9.9 s apart", 9.9, true}, {"10 s apart", 10.0, false}, {"a minute apart", 60, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new start per row. Otherwise the raise from the first row would still be in the
        // journal, and its last activation would count as the previous one.
        world.install();
        world.start();
        UserActionsTracker::traceActionByType(1, 0, "3");
        EXPECT_TRUE(raises().isEmpty());  // the first activation never counts as quick
        world.clock->t += row.gap;
        UserActionsTracker::traceActionByType(1, 0, "4");
        EXPECT_EQ(raises(), row.sad ? QStringList({"emotion.increase(8,10)"}) : QStringList());
    }
}

TEST_F(Tracker, QuickSwitchCountsFromTheLatestActivation) {
    UserActionsTracker::traceActionByType(1, 0, "3");
    world.clock->t += 8;
    UserActionsTracker::traceActionByType(1, 0, "4");
    // The activations are at 0, 8 and 16 seconds. The third is 16 seconds after the first but 8
    // after the second, and it still counts, which makes two raises.
    world.clock->t += 8;
    UserActionsTracker::traceActionByType(1, 0, "5");
    EXPECT_EQ(raises().size(), 2);
    // Other actions in between do not count as activations.
    world.clock->t += 8;
    UserActionsTracker::traceActionByType(0, 11);
    // This activation comes 8 seconds after the other action but 16 after the last activation, so
    // no third raise follows.
    world.clock->t += 8;
    UserActionsTracker::traceActionByType(1, 0, "3");
    EXPECT_EQ(raises().size(), 2);
}

TEST_F(Tracker, WhatIsStored) {
    struct Row {
        const char* name;
        int type, action;
        QString itemID, parentID, user;
        bool stored;
        QString storedItem, storedParent, storedUser;
    };
    // A null id in a row stands for one that is missing, and it is stored as "-1". The type alone
    // does not decide about storing: type 0 with action 2 is skipped, but type 0 with action 13 is
    // kept.
    const std::vector<Row> rows = {
        {"screen push is not stored", 0, 2, "12", QString(), "ann", false, {}, {}, {}},
        {"screen pop is not stored", 0, 2, QString(), QString(), "ann", false, {}, {}, {}},
        {"skill activation", 1, 0, "12", QString(), "ann", true, "12", "-1", "ann"},
        {"item id without a parent id", 7, 7, "31", QString(), "ann", true, "31", "-1", "ann"},
        {"parent id carried through", 0, 13, "31", "9", "ann", true, "31", "9", "ann"},
        {"sign-in has no ids", 5, 5, QString(), QString(), "ann", true, "-1", "-1", "ann"},
        {"nobody signed in", 6, 6, QString(), QString(), QString(), true, "-1", "-1", "-1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        world.activities->rows.clear();
        world.session->username = row.user;
        UserActionsTracker::traceActionByType(row.type, row.action, row.itemID, row.parentID);
        // An ASSERT, because rows[0] is read further down and must exist.
        ASSERT_EQ(world.activities->rows.size(), row.stored ? 1u : 0u);
        if (!row.stored) continue;
        const auto& r = world.activities->rows[0];
        EXPECT_EQ(r.type, row.type);
        EXPECT_EQ(r.action, row.action);
        EXPECT_EQ(r.itemID, row.storedItem);
        EXPECT_EQ(r.parentID, row.storedParent);
        EXPECT_EQ(r.userId, row.storedUser);
    }
}

TEST_F(Tracker, TheReportCarriesOnlyTheGivenIds) {
    QVariantMap seen;
    const void* poster = nullptr;
    NotificationCenter::defaultCenter().addObserver(this, "userActionNotification", nullptr,
                                                    [&](const Notification& n) {
                                                        seen = n.userInfo;
                                                        poster = n.object;
                                                    });
    UserActionsTracker::traceActionByType(7, 7, "31");
    // The observer writes to local variables by reference, so it has to be removed before this
    // test returns.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(poster, TavrelBrain::getUserActionsTracker());
    // The missing parent id has no key at all here; its "-1" appears only in the stored row.
    // Numbers travel as strings.
    EXPECT_EQ(seen, (QVariantMap{{"type", "7"}, {"action", "7"}, {"itemID", "31"}}));
}

TEST_F(Tracker, IgnoresOtherNotificationsAndOtherPosters) {
    auto* tracker = TavrelBrain::getUserActionsTracker();
    // The first notification has the right poster and a wrong name, the second the right name and
    // no poster. Both carry a skill activation, which would leave a row if it were accepted.
    tracker->handleModelNotifications(Notification{"somethingElse", tracker, {{"type", "1"}, {"action", "0"}}});
    NotificationCenter::defaultCenter().post("userActionNotification", nullptr, {{"type", "1"}, {"action", "0"}});
    EXPECT_TRUE(world.activities->rows.empty());
}

TEST_F(Tracker, UnusedSkillsMakeTheAssistantSad) {
    const double now = world.clock->t;
    const double hour = 3600.0;
    // Skill 3: 36 hours, skill 4: exactly 24 hours, skill 5: never activated.
    world.activities->rows.push_back({1, 0, "-1", "3", "ann", now - 36 * hour});
    world.activities->rows.push_back({1, 0, "-1", "4", "ann", now - 24 * hour});
    world.activities->rows.push_back({1, 0, "-1", "5", "bob", now - 72 * hour});  // another user's
    TavrelBrain::getUserActionsTracker()->reflectActivityToEmotion();
    // 1.5 days give 7 %; 24 hours nothing; a skill this user never activated nothing.
    EXPECT_EQ(raises(), QStringList({"emotion.increase(8,7)"}));

    world.journal->clear();
    world.activities->rows[0].time = now - 72 * hour;
    world.activities->rows[1].time = now - 30 * hour;
    TavrelBrain::getUserActionsTracker()->reflectActivityToEmotion();
    // The amounts fit five per unused day, cut to a whole number: 72 hours are 3 days and give 15,
    // and 30 hours are 1.25 days, 6.25, and give 6. Likewise 36 hours above give 7.5, so 7.
    EXPECT_EQ(raises(), QStringList({"emotion.increase(8,15)", "emotion.increase(8,6)"}));
}
