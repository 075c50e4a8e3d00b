/*
 * Builds the alert boxes that the server client and the models ask for, and passes the user's
 * answer back through the request's callback.
 */
#include "ui/alerts/AlertServices.h"

#include "ui/alerts/TavrelAlert.h"
#include "ui/alerts/TermOfUse.h"

namespace tavrel {

void TavrelAlertHooks::versionAlert(int kind) {
    if (TavrelAlert* alert = TavrelAlert::versionAlert(kind)) alert->show();
}

void TavrelAlertHooks::showTermsOfUse(const TermsOfUseRequest& request) {
    auto* terms = new TermOfUse(request.title, request.cancelButtonTitle, request.confirmButtonTitle);
    const auto answered = request.answered;
    // A tag of 0 counts as not given, and the answer then carries kTag.
    const int tag = request.tag ? request.tag : TermOfUse::kTag;
    terms->didDismiss = [terms, answered, tag](int index) {
        terms->deleteLater();
        if (answered) answered(tag, index);
    };
    terms->show();
}

bool TavrelAlertHooks::showLoginWindow() {
    // Without a sign-in panel installed, the answer is true.
    return app_.showLoginWindow ? app_.showLoginWindow() : true;
}

void TavrelAlertHooks::terminateApplication() {
    if (app_.terminate) app_.terminate();
}

void TavrelModelAlertHooks::showAlert(const ModelAlertRequest& request) {
    auto* alert = new TavrelAlert(request.title, request.message, request.cancelButtonTitle,
                                  request.otherButtonTitles);
    alert->setSpeakable(request.speakable);
    const auto answered = request.answered;
    alert->didDismiss = [alert, answered](int index) {
        // Deferred, because the alert is still inside its own dismissal when it calls this.
        alert->deleteLater();
        if (answered) answered(index);
    };
    alert->show();
}

}  // namespace tavrel
