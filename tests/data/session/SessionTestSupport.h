#pragma once
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"

namespace tavrel::test {

// Fresh temporary folders (resources copied from the build) and a session
// and cache that set themselves up again in them.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { resetServices(); }
    void TearDown() override {
        resetServices();
        DeploymentSettings::instance().clearOverrides();
    }
    static void resetServices() {
        TavrelSession::finalizeClass();
        TavrelCache::finalizeClass();
    }
    static UserPtr signIn(const QString& name, bool adEnabled = false) {
        auto user = std::make_shared<User>();
        user->setUserName(name);
        user->setFirstName(QStringLiteral("First ") + name);
        user->setSessionId(QStringLiteral("sid-") + name);
        auto prefs = std::make_shared<UserPreferences>();
        prefs->setAdEnabled(adEnabled);
        user->setPreferences(prefs);
        TavrelSession::setUser(user);
        return user;
    }
    TempFolders folders{true};
};

}  // namespace tavrel::test
