#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

#include "ui/app/AppParts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrel {

class UserModel;

// The sign-in screen: a user name, a password, "Sign me in next time" and
// the sign-in button, over the user model. A remembered user is signed in
// silently each time the screen is about to show.
class SignInController : public AppLoginController {
public:
    SignInController();
    ~SignInController() override;

    QWidget* view() override { return view_; }
    void setDelegate(LoginControllerDelegate* delegate) override { delegate_ = delegate; }
    void showLoginWindow() override;
    void viewWillAppear() override;

    // What the sign-in button does with the fields.
    void loginUser(const QString& userName, const QString& password, bool remember);
    bool isSigningIn() const { return signingIn_; }

    QLineEdit* userNameField() const { return userName_; }
    QLineEdit* passwordField() const { return password_; }
    QCheckBox* rememberBox() const { return remember_; }
    QPushButton* signInButton() const { return signIn_; }
    QLabel* statusLabel() const { return status_; }
    UserModel& model() { return *model_; }

private:
    void build();
    void submit();
    void finished();
    void failed(const QString& reason);
    void setBusy(bool busy, const QString& status);

    std::unique_ptr<UserModel> model_;
    QPointer<QWidget> view_;
    QWidget* card_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QPushButton* signIn_ = nullptr;
    QLabel* status_ = nullptr;
    LoginControllerDelegate* delegate_ = nullptr;
    bool signingIn_ = false;
};

}  // namespace tavrel
