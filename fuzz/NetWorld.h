#pragma once
// The request layer's world for the fuzz targets that drive it: a signed-in
// user with a token, empty stores, and a server host that is never reached.
#include "FuzzSupport.h"
#include "core/Settings.h"
#include "data/net/SessionBridge.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"

namespace tavrel::fuzz {

inline void setUpNetEnvironment() {
    setUpEnvironment();
    auto& s = DeploymentSettings::instance();
    s.setOverride("server/host", "srv.test");
    s.setOverride("server/httpPort", 8080);
    s.setOverride("server/httpsPort", 8443);
}

inline void resetNetStores() {
    TavrelCache::finalizeClass();
    TavrelSession::finalizeClass();
    clearDocuments();
    netsession::setUserForTesting("demo", "S1");
    netsession::setActiveToken("TOK");
}

}  // namespace tavrel::fuzz
