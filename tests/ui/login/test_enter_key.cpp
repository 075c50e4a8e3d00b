// The keyboard's Enter on the login screen's panels, in the running
// application against the in-process sample server: Enter presses the
// panel's main button ("Login", "Register", "Reset PWD", the captcha
// dialog's confirmation) when it is enabled, and nothing else.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "brain/core/TavrelBrain.h"
#include "data/session/TavrelSession.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/dialog/Dialog.h"
#include "ui/dialog/UIDialogView.h"
#include "ui/forms/ChoiceControls.h"
#include "ui/login/LoginViewController.h"

using namespace tavrel;

namespace {

class EnterKey : public test::AppWorldTest {
protected:
    LoginViewController* login() const { return dynamic_cast<LoginViewController*>(app->loginController()); }
    static QLineEdit* edit(FormField* field) {
        auto* control = dynamic_cast<TavrelTextFieldControl*>(field->tavrelControl());
        return control ? control->controlTextField() : nullptr;
    }
    // Typed as a person types: into the field with the keyboard, then Enter at once.
    static void typeThenEnter(FormField* field, const QString& text) {
        field->becomeFirstResponder();
        QTest::keyClicks(edit(field), text);
        QTest::keyClick(edit(field), Qt::Key_Return);
    }
    static void type(FormField* field, const QString& text) {
        field->becomeFirstResponder();
        QTest::keyClicks(edit(field), text);
    }
    bool panelUp() const {
        return login()->currentPanel() == login()->loginView() && !login()->isSigningIn() && driver->isLoginShown();
    }
    QString dialogMessage() const {
        auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return d && d->isShown() ? d->message() : QString();
    }
};

}  // namespace

TEST_F(EnterKey, EnterSignsInFromThePasswordAndFromRememberMeButNotWhileLoginIsDisabled) {
    ASSERT_TRUE(driver->waitFor([&] { return panelUp(); }));
    TavrelLoginView* panel = login()->loginView();

    // With no password "Login" is disabled: Enter on the name goes to the
    // password, Enter on the empty password and on the panel send nothing.
    typeThenEnter(panel->loginUserField(), "demo");
    EXPECT_TRUE(panel->loginPassField()->isFirstResponder());
    QTest::keyClick(edit(panel->loginPassField()), Qt::Key_Return);
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, panel->height() / 2));
    QTest::keyClick(panel, Qt::Key_Enter);
    EXPECT_FALSE(login()->isSigningIn());
    EXPECT_EQ(login()->currentPanel(), panel);
    EXPECT_FALSE(panel->loginBtn()->isEnabled());

    // The password typed and Enter pressed at once: signed in.
    typeThenEnter(panel->loginPassField(), "tavrel-demo");
    ASSERT_TRUE(driver->waitFor([&] { return driver->isRootShown(); })) << dialogMessage().toStdString();
    EXPECT_EQ(TavrelSession::getUsername(), "demo");
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();

    // Again, with Enter on "Remember me" (unticked first by a touch).
    ASSERT_TRUE(driver->logOut());
    ASSERT_TRUE(driver->waitFor([&] { return panelUp(); }));
    // Typed again should the panel still be settling (it is cleared each time it is shown).
    ASSERT_TRUE(driver->waitFor([&] {
        if (panel->loginUserField()->value() == "demo" && panel->loginPassField()->value() == "tavrel-demo") return true;
        panel->loginUserField()->setValue(std::nullopt);
        panel->loginPassField()->setValue(std::nullopt);
        type(panel->loginUserField(), "demo");
        type(panel->loginPassField(), "tavrel-demo");
        return false;
    }));
    auto* box = dynamic_cast<TavrelCheckBoxControl*>(panel->loginRMCBField()->tavrelControl());
    ASSERT_TRUE(box);
    QTest::mouseClick(box->controlButton(), Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    QTest::keyClick(box->controlButton(), Qt::Key_Return);
    ASSERT_TRUE(driver->waitFor([&] { return driver->isRootShown(); })) << dialogMessage().toStdString();
    EXPECT_EQ(TavrelSession::getUsername(), "demo");
    // Not asked to be remembered: nothing is.
    EXPECT_FALSE(login()->model()->getUserCachedInformation());
}

TEST_F(EnterKey, EnterPressesRegisterResetAndTheCaptchaConfirmation) {
    ASSERT_TRUE(driver->waitFor([&] { return panelUp(); }));

    // Registration: Enter walks the fields, and on the confirmation presses
    // "Register", which shows the terms first.
    login()->loginView()->newUserBtn()->click();
    TavrelRegisterView* reg = login()->registerView();
    ASSERT_EQ(login()->currentPanel(), reg);
    typeThenEnter(reg->usernameField(), "newcomer");
    EXPECT_TRUE(reg->emailField()->isFirstResponder());
    typeThenEnter(reg->emailField(), "newcomer@tavrel.example");
    typeThenEnter(reg->passField(), "fresh-pass");
    EXPECT_TRUE(reg->confirmField()->isFirstResponder());
    typeThenEnter(reg->confirmField(), "fresh-pass");
    ASSERT_TRUE(reg->termsDialog() && reg->termsDialog()->isVisible());
    reg->termsDialog()->cancelButton()->click();
    reg->cancelBtn()->click();
    ASSERT_TRUE(driver->waitFor([&] { return panelUp(); }));

    // Password reset: Enter on the address presses "Reset PWD"; Enter on the
    // captcha answer sends the reset once the picture is in.
    login()->loginView()->showForgetWinBtn()->click();
    TavrelForgetPasswordView* forget = login()->forgetView();
    ASSERT_EQ(login()->currentPanel(), forget);
    typeThenEnter(forget->forgetUserField(), "demo");
    EXPECT_TRUE(forget->forgetEmailField()->isFirstResponder());
    typeThenEnter(forget->forgetEmailField(), "demo@tavrel.example");
    ASSERT_TRUE(forget->captchaDialog() && forget->captchaDialog()->isVisible());
    ASSERT_TRUE(driver->waitFor([&] { return forget->captchaView() && forget->captchaView()->hasCaptcha(); }));
    typeThenEnter(forget->captchaView()->responseField(),
                  server->captchaAnswerForHash(forget->captchaView()->captchaHash()));
    ASSERT_TRUE(driver->waitFor([&] { return dialogMessage().contains("new password is on its way"); }))
        << dialogMessage().toStdString();
    EXPECT_EQ(login()->currentPanel(), forget);
}
