#include "ui/app/AppDriver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include "brain/core/TavrelBrain.h"
#include "data/session/TavrelSession.h"
#include "ui/app/DashboardNavigation.h"
#include "ui/app/SignInController.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/shell/ShellVoice.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

bool AppDriver::waitFor(const std::function<bool()>& condition) const {
    QDeadlineTimer deadline(timeoutMs_);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool AppDriver::fail(const QString& what) {
    error_ = what;
    return false;
}

bool AppDriver::isLoginShown() const {
    QWidget* view = app_.loginController() ? app_.loginController()->view() : nullptr;
    return view && view->isVisible();
}

bool AppDriver::isRootShown() const {
    QWidget* view = app_.navigationController() ? app_.navigationController()->view() : nullptr;
    return view && view->isVisible() && !isLoginShown();
}

bool AppDriver::signIn(const QString& userName, const QString& password, bool remember) {
    auto* login = dynamic_cast<SignInController*>(app_.loginController());
    if (!login) return fail(QStringLiteral("no sign-in screen"));
    if (!waitFor([&] { return isLoginShown() && login->signInButton()->isEnabled(); }))
        return fail(QStringLiteral("the sign-in panel is not up"));
    login->userNameField()->setText(userName);
    login->passwordField()->setText(password);
    login->rememberBox()->setChecked(remember);
    login->signInButton()->click();
    if (!waitFor([&] { return isRootShown() || (!login->isSigningIn() && isLoginShown()); }))
        return fail(QStringLiteral("no answer to the sign-in"));
    if (!isRootShown()) return fail(QStringLiteral("sign-in refused: ") + login->statusLabel()->text());
    return true;
}

QStringList AppDriver::say(const QString& command) {
    // Someone speaking to the assistant waits until it listens again (the
    // welcome, for one, holds listening while it is read).
    waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 0; });
    const qsizetype before = Transcript::shared().lines().size();
    TavrelBrain::setIsNavigationMode(false);
    if (!ShellVoice::shared().submitTyped(command)) return {};
    // The typed line, then at least one line in answer.
    waitFor([&] { return Transcript::shared().lines().size() >= before + 2; });
    return Transcript::shared().lines().mid(before + 1);
}

bool AppDriver::logOut() {
    TavrelBrain::logout(nullptr);
    if (!waitFor([&] { return isLoginShown(); })) return fail(QStringLiteral("the sign-in panel did not come back"));
    if (!TavrelSession::getUsername().isNull()) return fail(QStringLiteral("still signed in"));
    return true;
}

TavrelNavigationController* AppDriver::skillsNavigation() const {
    auto* root = dynamic_cast<DashboardNavigation*>(app_.navigationController());
    return root ? root->controller() : nullptr;
}

bool AppDriver::isTutorialShown() const {
    TavrelNavigationController* nav = skillsNavigation();
    return nav && nav->tutorialVC() && nav->tutorialVC()->isShown();
}

bool AppDriver::closeTutorial() {
    // The dashboard brings it up once it has appeared, just after a sign-in.
    QCoreApplication::processEvents();
    if (!isTutorialShown()) return true;
    // As a person would: Next to the last page, then Close.
    TutorialViewController* tutorial = skillsNavigation()->tutorialVC();
    for (int i = 0; i < tutorial->numPages() && tutorial->nextButton()->isVisible(); ++i) tutorial->nextButton()->click();
    if (!tutorial->closeButton()->isVisible()) return fail(QStringLiteral("the tutorial has no Close button"));
    tutorial->closeButton()->click();
    return !isTutorialShown() || fail(QStringLiteral("the tutorial did not close"));
}

bool AppDriver::grab(QWidget* widget, const QString& path) {
    if (!widget) return false;
    return widget->grab().save(path, "PNG");
}

}  // namespace tavrel
