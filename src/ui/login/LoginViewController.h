#pragma once
// The login screen: a full-window view with a 252 x 264 container that shows
// one of three panels (login, registration, password reset) at a time, over
// the user model built from the resource "tavrel_login_struct.xml".
//
//   auto login = std::make_unique<LoginViewController>();
//   login->setDelegate(appDelegate);    // told userDidFinishAuthentication()
//   login->showLoginWindow();           // takes a "Login" listening hold
//   window->show(login->view());  login->viewWillAppear();   // a remembered user signs in silently
//
// Listening holds: every showing of the login panel takes one "Login" hold;
// a failed sign-in gives its hold back before the panel comes again; at a
// sign-in the application delegate gives one back and the controller any
// others it has, so a sign-in always leaves no hold of the login screen.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/Xml.h"
#include "ui/app/AppParts.h"
#include "ui/login/LoginPanels.h"
#include "ui/login/RegisterPanels.h"

class QAbstractButton;

namespace tavrel {

class UserModel;
struct Notification;

// The screen's backdrop: a picture named by the controller ("Default.png",
// or the loading picture while a sign-in runs).
class LoginBackground : public QWidget {
    Q_OBJECT
public:
    explicit LoginBackground(QWidget* parent = nullptr);
    void setImageName(const QString& name);
    QString imageName() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString image_;
};

class LoginViewController : public AppLoginController, public TavrelLoginActionDelegate {
public:
    static constexpr int kContainerWidth = 252;
    static constexpr int kContainerHeight = 264;
    static constexpr int kFlipMs = 1000;

    // Reads the structure from the resources folder; `structurePath`
    // overrides the file (tests).
    explicit LoginViewController(const QString& structurePath = QString());
    ~LoginViewController() override;

    // AppLoginController
    QWidget* view() override { return view_; }
    void setDelegate(LoginControllerDelegate* delegate) override { delegate_ = delegate; }
    void showLoginWindow() override;
    void viewWillAppear() override;

    void showLoginWindowFrom(QObject* sender);
    void showRegisterWindow(QObject* sender = nullptr);
    void showForgetWindow(QObject* sender = nullptr);

    // TavrelLoginActionDelegate
    void cancelButtonPressed(QObject*) override {}
    bool requestCaptchaImage() override;
    bool resetUserPassword(const QString& userName, const QString& email, const QString& hashedText,
                           const QString& confirmedText) override;
    bool registerUser(const UserPtr& user) override;
    bool loginUser(const UserPtr& user) override;
    AttributePtr attributeStructureForID(const QString& attributeID) override;

    void handleModelNotifications(const Notification& notification);
    void handleCaptchaNotification(const Notification& notification);
    void userDidFinishAuthentication();

    // The panel the container shows, or null.
    TavrelLoginUIImageView* currentPanel() const;
    QWidget* containerView() const { return containerView_; }
    LoginBackground* background() const { return view_; }
    TavrelLoginView* loginView() const { return loginView_; }
    TavrelRegisterView* registerView() const { return registerView_; }
    TavrelForgetPasswordView* forgetView() const { return forgetView_; }
    bool didPauseASR() const { return didPauseASR_; }
    UserModel* model() const { return model_.get(); }
    // True from a login request until its answer.
    bool isSigningIn() const override { return signingIn_; }
    // Shown while a sign-in waits for the server: stops it and brings the
    // panel back with the user name kept.
    QAbstractButton* cancelSignInButton() const { return cancelSignInBtn_; }
    void cancelSignIn();

private:
    void build(const QString& structurePath);
    void observeModel();
    void putPanel(TavrelLoginUIImageView* panel, bool fromRight);
    void emptyContainer();
    void dropKeyboard();
    void releaseHold();
    bool loginPanelIsUp() const;
    void showMessage(const QVariant& message);
    void setSigningIn(bool signingIn);
    // The login panel again after a sign-in that did not go through: the
    // name tried stays, the password is typed again.
    void showLoginWindowAgain();

    std::unique_ptr<UserModel> model_;
    QPointer<LoginBackground> view_;
    QWidget* containerView_ = nullptr;
    TavrelLoginView* loginView_ = nullptr;
    TavrelRegisterView* registerView_ = nullptr;
    TavrelForgetPasswordView* forgetView_ = nullptr;
    LoginControllerDelegate* delegate_ = nullptr;
    bool didPauseASR_ = false;
    int holds_ = 0;  // "Login" holds this screen has taken and not given back
    bool signingIn_ = false;
    QString userNameTried_;
    QAbstractButton* cancelSignInBtn_ = nullptr;
};

}  // namespace tavrel
