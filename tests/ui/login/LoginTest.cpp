// The login screen in the running application against the in-process sample
// server: the panels' states, the listening holds on every path, silent
// sign-in, registration through the terms and a captcha, password reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "brain/core/TavrelBrain.h"
#include "core/NotificationCenter.h"
#include "data/net/TavrelEngine.h"
#include "data/models/TavrelModel.h"
#include "data/models/UserModel.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "support/AppWorldTest.h"
#include "ui/alerts/TermOfUse.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/dialog/Dialog.h"
#include "ui/forms/ChoiceControls.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/login/LoginViewController.h"

using namespace tavrel;

namespace {

// Records what the registration panel hands over before it goes to the server.
class RecordingLogin : public LoginViewController {
public:
    std::vector<User> registered;
    bool registerUser(const UserPtr& user) override {
        if (user) registered.push_back(*user);
        return LoginViewController::registerUser(user);
    }
};

class LoginScreen : public test::AppWorldTest {
protected:
    // The application launches with the recording login screen.
    void beforeLaunch() override {
        options.makeLoginController = [this] {
            auto l = std::make_unique<RecordingLogin>();
            login = l.get();
            return l;
        };
    }
    void launch() {
        login = nullptr;
        launchApp();
    }
    void quit() {
        quitApp();
        login = nullptr;
    }

    TavrelLoginView* panel() const { return login->loginView(); }
    int holds() const { return TavrelBrain::getNumberOfDisableListeningRequests(); }
    // The count once what is being said has been said (a spoken message
    // holds listening while it is read).
    bool holdsSettleAt(int n) const { return driver->waitFor([&] { return holds() == n; }); }
    bool panelUp() const { return login->currentPanel() == panel() && !login->isSigningIn() && driver->isLoginShown(); }
    QString dialogMessage() const {
        auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return d && d->isShown() ? d->message() : QString();
    }
    void closeDialog() {
        if (auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert()); d && d->isShown()) d->hide();
    }
    // The login panel as every showing must leave it; after a failed
    // sign-in the name tried stays (`keptName`), the password does not.
    // (After a failure the server's message is up and has the keyboard.)
    void expectFreshLoginPanel(const char* when, bool keyboard = true, const QString& keptName = QString("")) {
        ASSERT_EQ(login->currentPanel(), panel()) << when;
        EXPECT_EQ(panel()->loginUserField()->value(), keptName) << when;
        EXPECT_EQ(panel()->loginPassField()->value(), "") << when;
        EXPECT_EQ(panel()->loginRMCBField()->value(), "true") << when;
        EXPECT_FALSE(panel()->loginBtn()->isEnabled()) << when;
        if (keyboard) {
            EXPECT_TRUE(panel()->loginUserField()->isFirstResponder()) << when;
        }
    }
    static void fill(FormField* field, const QString& text) {
        field->setValue(text);
        field->validate();
    }

    RecordingLogin* login = nullptr;
};

}  // namespace

TEST_F(LoginScreen, FailedSignInsGiveTheirHoldBackAndTheRightPasswordSignsIn) {
    test::LogCapture log;
    expectFreshLoginPanel("at launch");
    EXPECT_TRUE(holdsSettleAt(1)) << holds();
    auto* password = static_cast<TavrelTextFieldControl*>(panel()->loginPassField()->tavrelControl());
    EXPECT_EQ(password->controlTextField()->echoMode(), QLineEdit::Password);

    // "Login" waits for a valid form; focusing a text field disables it again.
    fill(panel()->loginUserField(), "demo");
    panel()->checkFields();
    EXPECT_FALSE(panel()->loginBtn()->isEnabled()) << "enabled without a password";
    fill(panel()->loginPassField(), "x1");
    panel()->checkFields();
    EXPECT_FALSE(panel()->loginBtn()->isEnabled()) << "enabled with a two-character password";
    fill(panel()->loginPassField(), "secret");
    panel()->checkFields();
    EXPECT_TRUE(panel()->loginBtn()->isEnabled());
    panel()->fieldGotFoucssed(panel()->loginPassField());
    EXPECT_FALSE(panel()->loginBtn()->isEnabled());
    panel()->fieldGotFoucssed(panel()->loginRMCBField());
    EXPECT_FALSE(panel()->loginBtn()->isEnabled());
    panel()->fieldLoseFocussed(panel()->loginPassField());
    EXPECT_TRUE(panel()->loginBtn()->isEnabled());

    // The return key: from the name to the password, then the keyboard goes.
    panel()->loginUserField()->becomeFirstResponder();
    panel()->fieldOnReturn(panel()->loginUserField());
    EXPECT_TRUE(panel()->loginPassField()->isFirstResponder());
    panel()->fieldOnReturn(panel()->loginPassField());
    EXPECT_FALSE(panel()->loginPassField()->isFirstResponder());

    // Wrong passwords: the server's message, the panel back with the name
    // kept and the password cleared, and never more than one hold.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_FALSE(driver->signIn("demo", "wrong-password")) << attempt;
        ASSERT_TRUE(driver->waitFor([&] { return panelUp(); })) << attempt;
        EXPECT_TRUE(dialogMessage().contains("The user name or the password is not right.")) << dialogMessage().toStdString();
        expectFreshLoginPanel("after a failure", false, "demo");
        EXPECT_TRUE(holdsSettleAt(1)) << "after failure " << attempt << ": " << holds();
        closeDialog();
    }

    // A captcha picture arriving while the login panel shows goes nowhere.
    login->requestCaptchaImage();
    NotificationCenter::defaultCenter().post(TavrelEngine::kCaptchaNotification);
    EXPECT_EQ(login->currentPanel(), panel());

    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();  // a first sign-in shows it
    EXPECT_EQ(TavrelSession::getUsername(), "demo");
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();
    EXPECT_EQ(login->currentPanel(), nullptr);
    EXPECT_FALSE(login->didPauseASR());
    // Not asked to be remembered: nothing is.
    EXPECT_FALSE(login->model()->getUserCachedInformation());

    // Neither password reached the log.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("wrong-password")) << line.toStdString();
        EXPECT_FALSE(line.contains("tavrel-demo")) << line.toStdString();
    }

    // Logged out: the panel again, fresh, with one hold.
    ASSERT_TRUE(driver->logOut());
    expectFreshLoginPanel("after the logout");
    // The panel's one hold (the goodbye's own ends when it has been read).
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 1; })) << holds();
}

TEST_F(LoginScreen, ARememberedUserSignsInSilentlyUntilRememberMeIsUnticked) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo", true)) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();  // a first sign-in shows it
    ASSERT_TRUE(login->model()->getUserCachedInformation());
    quit();

    // The next launch signs in without showing the panel.
    launch();
    EXPECT_EQ(login->currentPanel(), nullptr);
    EXPECT_TRUE(login->isSigningIn());
    ASSERT_TRUE(driver->waitFor([&] { return driver->isRootShown(); }));
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();  // a first sign-in shows it
    EXPECT_EQ(login->currentPanel(), nullptr) << "the panel stayed behind the dashboard";
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();

    // A 401 while remembered: signed in again at once, silently.
    server->switches().errorStatus = 401;
    server->switches().pathFilter = "skills";
    server->switches().remaining = 1;
    SkillModel skills;
    skills.getList();
    ASSERT_TRUE(driver->waitFor([&] { return server->switches().remaining == 0 && driver->isRootShown() && holds() == 0; }));
    EXPECT_EQ(login->currentPanel(), nullptr);
    quit();

    // The server cannot sign anyone in for a moment: the panel comes, and
    // the same credentials typed with "Remember me" unticked stop the remembering.
    server->switches().errorStatus = 503;
    server->switches().pathFilter = "sessions";
    server->switches().remaining = 1;
    launch();
    ASSERT_TRUE(driver->waitFor([&] { return panelUp(); }));
    expectFreshLoginPanel("after a failed silent sign-in", false, "demo");
    EXPECT_TRUE(holdsSettleAt(1)) << holds();
    closeDialog();
    ASSERT_TRUE(login->model()->getUserCachedInformation());
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo", false)) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();  // a first sign-in shows it
    EXPECT_FALSE(login->model()->getUserCachedInformation());
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();
    quit();

    launch();
    EXPECT_FALSE(login->isSigningIn());
    expectFreshLoginPanel("no longer remembered");
    EXPECT_TRUE(holdsSettleAt(1)) << holds();
    quit();

    // Remembered credentials the server refuses: the panel comes with the name and one hold.
    User stale;
    stale.setUserName("demo");
    stale.setPassword("changed-since");
    stale.setSilentLogin("true");
    TavrelCache::saveClientUserInformation(stale);
    launch();
    EXPECT_EQ(login->currentPanel(), nullptr);
    ASSERT_TRUE(driver->waitFor([&] { return panelUp(); }));
    expectFreshLoginPanel("after a refused silent sign-in", false, "demo");
    EXPECT_TRUE(holdsSettleAt(1)) << holds();
}

TEST_F(LoginScreen, ANewAccountRegistersThroughTheTermsAndACaptcha) {
    panel()->newUserBtn()->click();
    TavrelRegisterView* reg = login->registerView();
    ASSERT_EQ(login->currentPanel(), reg);
    EXPECT_FALSE(reg->registerBtn()->isEnabled());
    EXPECT_EQ(reg->getCurrentContentDescription(), "RegisterView");

    fill(reg->usernameField(), "newcomer");
    fill(reg->emailField(), "newcomer@tavrel.example");
    fill(reg->passField(), "fresh-pass");
    fill(reg->confirmField(), "fresh-typo");
    reg->checkFields();
    EXPECT_FALSE(reg->registerBtn()->isEnabled()) << "the passwords differ";
    fill(reg->confirmField(), "fresh-pass");
    reg->fieldDataChanged(reg->confirmField());
    EXPECT_TRUE(reg->registerBtn()->isEnabled());
    // Focusing the name or the address keeps "Register"; the passwords do not.
    for (FormField* f : {reg->usernameField(), reg->emailField()}) {
        reg->fieldGotFoucssed(f);
        EXPECT_TRUE(reg->registerBtn()->isEnabled());
    }
    for (FormField* f : {reg->passField(), reg->confirmField()}) {
        reg->checkFields();
        reg->fieldGotFoucssed(f);
        EXPECT_FALSE(reg->registerBtn()->isEnabled());
    }
    reg->checkFields();

    // "Disagree" with the terms sends nothing.
    reg->registerBtn()->click();
    ASSERT_TRUE(reg->termsDialog() && reg->termsDialog()->isVisible());
    EXPECT_EQ(kit::tag(reg->termsDialog()), 20100);
    EXPECT_TRUE(driver->waitFor([&] { return !reg->termsText()->toPlainText().isEmpty(); }));
    reg->termsDialog()->cancelButton()->click();
    EXPECT_FALSE(reg->captchaEntry());
    EXPECT_TRUE(login->registered.empty());

    // Agreed; the captcha dialog's "Cancel" sends nothing either.
    reg->registerBtn()->click();
    reg->termsDialog()->confirmButton()->click();
    ASSERT_TRUE(reg->captchaEntry() && reg->captchaEntry()->isVisible());
    EXPECT_EQ(kit::tag(reg->captchaEntry()), 60100);
    ASSERT_TRUE(driver->waitFor([&] { return reg->cView() && reg->cView()->hasCaptcha(); }));
    reg->captchaEntry()->cancelButton()->click();
    EXPECT_TRUE(login->registered.empty());
    EXPECT_EQ(login->currentPanel(), reg);

    // The whole way: terms, captcha, registered and signed in.
    reg->registerBtn()->click();
    reg->termsDialog()->confirmButton()->click();
    ASSERT_TRUE(reg->captchaEntry());
    EXPECT_FALSE(reg->captchaEntry()->confirmButton()->isEnabled()) << "nothing to send before the picture";
    ASSERT_TRUE(driver->waitFor([&] { return reg->cView() && reg->cView()->hasCaptcha(); }));
    EXPECT_TRUE(reg->captchaEntry()->confirmButton()->isEnabled());
    EXPECT_FALSE(reg->cView()->captchaImage()->pixmap().isNull());
    const QString answer = server->captchaAnswerForHash(reg->cView()->captchaHash());
    ASSERT_FALSE(answer.isEmpty());
    reg->cView()->responseField()->setValue(answer);
    reg->captchaEntry()->confirmButton()->click();
    ASSERT_EQ(login->registered.size(), 1u);
    const User& sent = login->registered.front();
    EXPECT_EQ(sent.userName(), "newcomer");
    EXPECT_EQ(sent.password(), "fresh-pass");
    EXPECT_EQ(sent.emailAddress(), "newcomer@tavrel.example");
    XmlDocument doc = XmlDocument::create("Tavrel");
    sent.buildXmlElement(doc.root());
    EXPECT_EQ(doc.toString().count("fresh-pass"), 1) << "the confirmation travelled too";
    ASSERT_TRUE(driver->waitFor([&] { return driver->isRootShown(); })) << dialogMessage().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();  // a first sign-in shows it
    EXPECT_EQ(TavrelSession::getUsername(), "newcomer");
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();
}

TEST_F(LoginScreen, APasswordResetGoesThroughACaptchaAndAFailedCaptchaHoldsTheButton) {
    panel()->showForgetWinBtn()->click();
    TavrelForgetPasswordView* forget = login->forgetView();
    ASSERT_EQ(login->currentPanel(), forget);
    EXPECT_FALSE(forget->resetPasswordBtn()->isEnabled());
    fill(forget->forgetUserField(), "demo");
    fill(forget->forgetEmailField(), "demo@tavrel.example");
    forget->fieldDataChanged(forget->forgetEmailField());
    ASSERT_TRUE(forget->resetPasswordBtn()->isEnabled());

    forget->resetPasswordBtn()->click();
    ASSERT_TRUE(forget->captchaDialog());
    ASSERT_TRUE(driver->waitFor([&] { return forget->captchaView() && forget->captchaView()->hasCaptcha(); }));
    forget->captchaView()->responseField()->setValue(server->captchaAnswerForHash(forget->captchaView()->captchaHash()));
    forget->captchaDialog()->confirmButton()->click();
    ASSERT_TRUE(driver->waitFor([&] { return dialogMessage().contains("new password is on its way"); }))
        << dialogMessage().toStdString();
    EXPECT_EQ(login->currentPanel(), forget);
    closeDialog();

    // No picture this time: the dialog stays for "Cancel", and neither "Reset
    // PWD" sends anything until a field changes (and a new picture comes).
    server->switches().errorStatus = 503;
    server->switches().pathFilter = "captcha";
    server->switches().remaining = 1;
    forget->fieldDataChanged(forget->forgetEmailField());
    ASSERT_TRUE(forget->resetPasswordBtn()->isEnabled());
    forget->resetPasswordBtn()->click();
    UIDialogView* dialog = forget->captchaDialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    ASSERT_TRUE(driver->waitFor([&] {
        auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return d && d->isShown() && d->title() == "Failed to get Captcha";
    }));
    EXPECT_FALSE(forget->resetPasswordBtn()->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "the dialog would send a reset without a captcha";
    EXPECT_FALSE(forget->captchaView()->busyView()->isAnimating());
    dialog->cancelButton()->click();
    EXPECT_EQ(login->currentPanel(), forget);
    forget->fieldDataChanged(forget->forgetUserField());
    EXPECT_TRUE(forget->resetPasswordBtn()->isEnabled());

    // "Cancel" goes back to a fresh login panel.
    forget->cancelBtn()->click();
    expectFreshLoginPanel("back from the password reset");
}

TEST_F(LoginScreen, AUserWithNewTermsIsAskedBeforeSigningIn) {
    // Typed, then asked: the terms alert comes over the window.
    fill(panel()->loginUserField(), "casey");
    fill(panel()->loginPassField(), "tavrel-casey");
    panel()->checkFields();
    ASSERT_TRUE(panel()->loginBtn()->isEnabled());
    panel()->loginBtn()->click();
    TermOfUse* terms = driver->waitForTerms();
    ASSERT_TRUE(terms);
    terms->dismissWithClickedButtonIndex(1);
    ASSERT_TRUE(driver->waitFor([&] { return driver->isRootShown(); })) << dialogMessage().toStdString();
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();  // a first sign-in shows it
    EXPECT_EQ(TavrelSession::getUsername(), "casey");
}
