/*
 * Runs the coordinator's static interface against the real session, cache and database in
 * temporary folders, while clock, scheduler, randomness and voice controller stay fake. The
 * fixture finalizes session and cache before and after a test, so what a test reads was put there
 * by itself. Tests act through TavrelBrain, the session bridge or the tracker and then read back
 * from TavrelSession, TavrelCache or a TavrelDatabaseManager, which shows that the write went
 * through. The last test needs no fixture and checks a plain conversion.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "brain/core/DataBridges.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/core/testing/BrainFakes.h"
#include "data/records/ToolbarAction.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"

using namespace tavrel;
using namespace tavrel::fakes;

namespace {
// The coordinator on the real session and database, fakes elsewhere.
class OnTheDataLayer : public ::testing::Test {
protected:
    test::TempFolders folders{true};
    std::unique_ptr<FakeBrainWorld> world;

    void SetUp() override {
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
        world = std::make_unique<FakeBrainWorld>();
        BrainServices s;
        s.clock = world->clock;
        s.scheduler = world->scheduler;
        s.random = world->random;
        // The caller takes ownership of the controller, so a raw pointer stays behind in
        // world->vic for tests to reach it. The lambda captures the fixture and reads world when
        // called, so world must still exist at that time.
        s.makeVoiceInteractionController = [this] {
            auto v = std::make_unique<FakeVoiceController>(world->journal);
            world->vic = v.get();
            return v;
        };
        useDataLayer(s);
        TavrelBrain::setServices(s);
        TavrelBrain::reset();
    }
    void TearDown() override {
        world.reset();
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
    }
    // The two names differ on purpose, "ann" and "First ann", so a getter that returns the wrong
    // one fails the test.
    static void signIn(const QString& name) {
        auto user = std::make_shared<User>();
        user->setUserName(name);
        user->setFirstName("First " + name);
        TavrelSession::setUser(user);
    }
};
}  // namespace

TEST_F(OnTheDataLayer, TheCoordinatorHasItsOwnRequestLayerUntilFinalized) {
    ASSERT_NE(TavrelBrain::getComm(), nullptr);
    TavrelBrain::finalizeClass();
    EXPECT_EQ(TavrelBrain::getComm(), nullptr);
}

TEST_F(OnTheDataLayer, SessionBridgeReadsTheSignedInUser) {
    TavrelSessionBridge bridge;
    EXPECT_TRUE(bridge.getUsername().isNull());
    signIn("ann");
    EXPECT_EQ(bridge.getUsername(), "ann");
    EXPECT_EQ(bridge.getUserFirstName(), "First ann");
    // Written through the bridge and read through the static session, which shows that both work
    // on the same attributes.
    bridge.setAttribute("settings_run_in_background_context", "YES");
    EXPECT_EQ(TavrelSession::attribute<QString>("settings_run_in_background_context"), "YES");
    bridge.removeUserAttributes();
    EXPECT_TRUE(bridge.getUsername().isNull());
}

TEST_F(OnTheDataLayer, SoundSpeedIsStoredPerUser) {
    signIn("ann");
    // "40" is what a user without a saved speed gets. The 66.0 below is stored as "66", without
    // decimals, under the user's name, so bob still gets "40" afterwards.
    EXPECT_EQ(TavrelBrain::getSavedSoundProperties().value("speed").toString(), "40");
    TavrelBrain::soundPropertiesChanged(0, 66.0);
    EXPECT_EQ(TavrelBrain::getSavedSoundProperties().value("speed").toString(), "66");
    EXPECT_EQ(TavrelCache::loadSettingsInformation("TavrelVoice", "0", "ann").value("speed"), "66");
    signIn("bob");
    EXPECT_EQ(TavrelBrain::getSavedSoundProperties().value("speed").toString(), "40");
}

TEST_F(OnTheDataLayer, LoginAndLogoutReachTheStore) {
    signIn("ann");
    TavrelCache::saveSettingsInformation({{"userName", "ann"}, {"password", "00"}}, "silentLoginSettings", "0", "ann");
    TavrelCache::saveSettingsInformation({{"runInBackground", "YES"}}, "TavrelSettings", "0", "ann");
    TavrelBrain::userDidFinishLogin(false);
    EXPECT_EQ(TavrelSession::attribute<QString>("settings_run_in_background_context"), "YES");
    // The sign-in is stored as an activity of the user.
    TavrelDatabaseManager db;
    EXPECT_TRUE(db.loadLastActivityByType(5, 5, QString(), QString(), "ann").has_value());

    TavrelBrain::logout();
    EXPECT_TRUE(TavrelCache::loadSettingsInformation("silentLoginSettings", "0", QString()).isEmpty());
    EXPECT_TRUE(TavrelSession::getUsername().isNull());
}

TEST_F(OnTheDataLayer, TrackerStoresActivitiesWithMissingIdsAsMinusOne) {
    UserActionsTracker::traceActionByType(7, 7, "31");
    TavrelDatabaseManager db;
    // The lookup takes the parent id before the item id. Only the item "31" was given, so both
    // parent and user are found as "-1".
    EXPECT_TRUE(db.loadLastActivityByType(7, 7, "-1", "31", "-1").has_value());
    UserActionsTracker::traceActionByType(0, 2, "44");  // pushes are not stored
    EXPECT_FALSE(db.loadLastActivityByType(0, 2, "-1", "44", "-1").has_value());
}

TEST(ToolbarActionBridge, CarriesWhatTheMachineReads) {
    EXPECT_EQ(toViewToolbarAction(nullptr), nullptr);
    ToolbarAction a;
    a.setAction("mail");
    a.setLabel("Send mail");
    a.setNeedConfirmation(true);
    a.setInputType(2);
    a.setInputDescription("Type the address");
    auto v = toViewToolbarAction(&a);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->action, "mail");
    EXPECT_EQ(v->label, "Send mail");
    // The record's flag is a bool, while the view's action holds it as a number, so true arrives
    // as 1.
    EXPECT_EQ(v->needConfirmation, 1);
    EXPECT_EQ(v->inputType, 2);
    EXPECT_EQ(v->inputDescription, "Type the address");
}
