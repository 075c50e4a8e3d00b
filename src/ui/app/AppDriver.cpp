/*
 * Operates the real widgets by sending key events and clicking buttons, then runs the event loop
 * until the expected state shows or the time runs out. Nearly everything rests on one polling
 * wait, so the calls block their caller while the application goes on working. Steps that can fail
 * answer false and leave the reason in a shared error text, which a later success does not clear.
 */
#include "ui/app/AppDriver.h"

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include "brain/core/TavrelBrain.h"
#include "data/session/TavrelSession.h"
#include "ui/app/DashboardNavigation.h"
#include "ui/alerts/TermOfUse.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/forms/ChoiceControls.h"
#include "ui/kit/Controls.h"
#include "ui/login/LoginViewController.h"
#include "ui/shell/ShellVoice.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

// The condition is tested before the deadline, so one that already holds succeeds at once without
// any events being run, even with a timeout of 0. It is called again on every round and should
// therefore be cheap and repeatable.
bool AppDriver::waitFor(const std::function<bool()>& condition) const {
    QDeadlineTimer deadline(timeoutMs_);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from taking a whole processor when no events are pending.
        QThread::msleep(2);
    }
    return true;
}

// Always answers false, so that callers can record the reason and return in one statement.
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
    // The root view may be visible while the login view is up too; the login view then decides.
    return view && view->isVisible() && !isLoginShown();
}

namespace {

// Types into a text field as a person would: one key at a time.
void typeInto(FormField* field, const QString& text) {
    // A missing field or another kind of control is skipped silently; in a sign-in it shows up
    // later, if the Login button stays disabled.
    auto* control = field ? dynamic_cast<TavrelTextFieldControl*>(field->tavrelControl()) : nullptr;
    if (!control) return;
    QLineEdit* edit = control->controlTextField();
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    // With everything selected, one Backspace empties the field, whatever it held before.
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &erase);
    for (const QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &key);
    }
}

}  // namespace

bool AppDriver::signIn(const QString& userName, const QString& password, bool remember) {
    auto* login = dynamic_cast<LoginViewController*>(app_.loginController());
    if (!login || !login->loginView()) return fail(QStringLiteral("no sign-in screen"));
    TavrelLoginView* panel = login->loginView();
    if (!waitFor([&] { return isLoginShown() && login->currentPanel() == panel && !login->isSigningIn(); }))
        return fail(QStringLiteral("the sign-in panel is not up"));
    typeInto(panel->loginUserField(), userName);
    typeInto(panel->loginPassField(), password);
    auto* box = dynamic_cast<TavrelCheckBoxControl*>(panel->loginRMCBField()->tavrelControl());
    // The box is clicked only when its state differs from the wanted one, because a click toggles
    // it.
    if (box && box->isChecked() != remember) box->controlButton()->click();
    if (!waitFor([&] { return panel->loginBtn()->isEnabled(); }))
        return fail(QStringLiteral("the Login button stays disabled"));
    panel->loginBtn()->click();
    // Either outcome ends the wait: the root screen for a success, or the same panel idle again
    // for a refusal. Only when neither comes does the time-out count as no answer.
    if (!waitFor([&] { return isRootShown() || (!login->isSigningIn() && login->currentPanel() == panel); }))
        return fail(QStringLiteral("no answer to the sign-in"));
    if (!isRootShown()) return fail(QStringLiteral("sign-in refused"));
    return true;
}

QStringList AppDriver::say(const QString& command) {
    // Someone speaking to the assistant waits until it listens again (the
    // welcome, for one, holds listening while it is read), and until what
    // was said before has been taken: words that wait would be answered
    // after this call has returned, which is not what its answer tells.
    waitFor([] {
        return TavrelBrain::getNumberOfDisableListeningRequests() == 0 && !ShellVoice::shared().holdsTypedWords();
    });
    // Counted before the words are submitted, so that the answer can be cut out of the transcript
    // afterwards.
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
    // The panel alone is not enough: the session must have dropped the user name as well. A null
    // name counts as signed out, an empty one does not.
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
    // Stops as soon as Next is hidden; the page count bounds the loop in case the button never
    // goes away.
    for (int i = 0; i < tutorial->numPages() && tutorial->nextButton()->isVisible(); ++i) tutorial->nextButton()->click();
    if (!tutorial->closeButton()->isVisible()) return fail(QStringLiteral("the tutorial has no Close button"));
    tutorial->closeButton()->click();
    return !isTutorialShown() || fail(QStringLiteral("the tutorial did not close"));
}

TermOfUse* AppDriver::shownTerms() {
    TermOfUse* terms = nullptr;
    // Looks through all windows of the application, so no pointer to the alert has to be handed
    // over. If several are visible, the last one found wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<TermOfUse*>(w); t && t->isVisible()) terms = t;
    return terms;
}

TermOfUse* AppDriver::waitForTerms() const {
    TermOfUse* terms = nullptr;
    // The condition stores what it finds, so after a time-out the result is still null.
    waitFor([&] { return (terms = shownTerms()) != nullptr; });
    return terms;
}

bool AppDriver::grab(QWidget* widget, const QString& path) {
    if (!widget) return false;
    // False also when the picture cannot be written to the path.
    return widget->grab().save(path, "PNG");
}

}  // namespace tavrel
