#pragma once
#include <functional>

#include "data/models/ModelHooks.h"
#include "data/net/NetHooks.h"

namespace tavrel {

// What the alerts reach in the application: its sign-in panel and its end.
struct AlertApplication {
    std::function<bool()> showLoginWindow;  // as AlertHooks::showLoginWindow
    std::function<void()> terminate;
};

// The server client's alerts: the version alerts, the terms of service
// (the held reply goes on with the user's answer), the sign-in panel after
// a 401 and the end of the program when the terms are refused.
class TavrelAlertHooks : public AlertHooks {
public:
    explicit TavrelAlertHooks(AlertApplication application) : app_(std::move(application)) {}
    void versionAlert(int kind) override;
    void showTermsOfUse(const TermsOfUseRequest& request) override;
    bool showLoginWindow() override;
    void terminateApplication() override;

private:
    AlertApplication app_;
};

// The models' plain alerts (the social-network account's reports).
class TavrelModelAlertHooks : public ModelAlertHooks {
public:
    void showAlert(const ModelAlertRequest& request) override;
};

}  // namespace tavrel
