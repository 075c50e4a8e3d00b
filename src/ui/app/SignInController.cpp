/*
 * Runs the sign-in panel over a UserModel: the fields or a remembered user start a request, and
 * the answer comes back as a notification from the model. showLoginWindow() resets the panel and
 * must come before viewWillAppear(), which may start a silent sign-in at once. signingIn_ ties the
 * steps together: it blocks a second request and makes answers that nobody waits for fall away.
 * Success goes to the delegate, which hides the panel; failure leaves it up with the reason.
 */
#include "ui/app/SignInController.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "brain/core/TavrelBrain.h"
#include "core/NotificationCenter.h"
#include "data/models/UserModel.h"
#include "data/net/TavrelEngine.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "ui/app/AppLook.h"

namespace tavrel {

namespace {
// The hold is taken here and let go by the application delegate after authentication, under its
// own constant with the same text. Change both together, or the hold taken here is never released
// by that name.
const QString kLoginHold = QStringLiteral("Login");
}

SignInController::SignInController() : model_(std::make_unique<UserModel>()) {
    build();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Both observers are tied to this model's notification object, so changes in other models
    // don't reach them. A data change counts as success only while a sign-in runs and the model
    // has a signed-in user.
    center.addObserver(this, TavrelBaseModel::kModelDataChanged, model_->notificationObject(),
                       [this](const Notification&) {
                           if (signingIn_ && model_->signedInUser()) finished();
                       });
    center.addObserver(this, TavrelEngine::kLoginHasBeenFailed, model_->notificationObject(),
                       [this](const Notification& n) { failed(UserModel::loginFailureText(n.userInfo)); });
}

SignInController::~SignInController() {
    // The callbacks use the widgets and the model, so they are removed before either is destroyed.
    NotificationCenter::defaultCenter().removeObserver(this);
    delete view_.data();
}

void SignInController::build() {
    view_ = new ScreenBackground;
    view_->setObjectName(QStringLiteral("signInScreen"));
    view_->resize(320, 480);
    auto* column = new QVBoxLayout(view_);
    column->setContentsMargins(24, 40, 24, 24);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Tavrel"), view_);
    title->setObjectName(QStringLiteral("appTitle"));
    title->setAlignment(Qt::AlignHCenter);
    title->setFont(appFont(34, true));
    title->setStyleSheet(QStringLiteral("color: white;"));
    auto* subtitle = new QLabel(QStringLiteral("Your voice assistant. Please sign in."), view_);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    subtitle->setFont(appFont(14, false));
    subtitle->setStyleSheet(QStringLiteral("color: #d6e2f5;"));
    column->addWidget(title);
    column->addWidget(subtitle);
    column->addSpacing(14);

    card_ = new QWidget(view_);
    card_->setObjectName(QStringLiteral("signInCard"));
    // The card's background is bound to its object name so that it doesn't spread to the widgets
    // inside; the other rules reach the card's children by type.
    card_->setStyleSheet(QStringLiteral(
        "#signInCard { background: rgba(255,255,255,235); border-radius: 12px; }"
        "QLabel { color: #33405a; }"
        "QLineEdit { border: 1px solid #a9b4c8; border-radius: 6px; padding: 6px; background: white; color: #1a1a1a; }"
        "QLineEdit:focus { border: 2px solid #2f74d8; }"
        "QCheckBox { color: #33405a; }"));
    auto* form = new QVBoxLayout(card_);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(6);
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, card_);
        l->setFont(appFont(13, true));
        return l;
    };
    userName_ = new QLineEdit(card_);
    userName_->setObjectName(QStringLiteral("userName"));
    userName_->setAccessibleName(QStringLiteral("User name"));
    userName_->setPlaceholderText(QStringLiteral("user name"));
    password_ = new QLineEdit(card_);
    password_->setObjectName(QStringLiteral("password"));
    password_->setAccessibleName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("password"));
    remember_ = new QCheckBox(QStringLiteral("Sign me in next time"), card_);
    remember_->setAccessibleName(remember_->text());
    // The list type is spelled out because the three pointers have different types, from which a
    // bare braced list could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{userName_, password_, remember_}) w->setFont(appFont(14, false));
    form->addWidget(label(QStringLiteral("User name")));
    form->addWidget(userName_);
    form->addSpacing(4);
    form->addWidget(label(QStringLiteral("Password")));
    form->addWidget(password_);
    form->addSpacing(4);
    form->addWidget(remember_);
    column->addWidget(card_);

    signIn_ = new QPushButton(QStringLiteral("Sign in"), view_);
    signIn_->setObjectName(QStringLiteral("signIn"));
    signIn_->setAccessibleName(QStringLiteral("Sign in"));
    signIn_->setMinimumHeight(40);
    signIn_->setFont(appFont(16, true));
    signIn_->setStyleSheet(QString::fromLatin1(kPrimaryButtonStyle));
    column->addSpacing(6);
    column->addWidget(signIn_);
    status_ = new QLabel(view_);
    status_->setObjectName(QStringLiteral("signInStatus"));
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignHCenter);
    // Failure reasons are shown here literally, without being read as markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(appFont(13, false));
    status_->setStyleSheet(QStringLiteral("color: #ffe3a3;"));
    column->addWidget(status_);
    column->addStretch(1);

    QObject::connect(signIn_, &QPushButton::clicked, view_, [this] { submit(); });
    // Enter in the name field only moves on to the password; Enter there does the same as the
    // button.
    QObject::connect(userName_, &QLineEdit::returnPressed, view_, [this] { password_->setFocus(); });
    QObject::connect(password_, &QLineEdit::returnPressed, view_, [this] { submit(); });
    view_->hide();
}

void SignInController::showLoginWindow() {
    // A panel already up keeps its one hold.
    if (view_ && view_->isVisible() && view_->parentWidget()) return;
    TavrelBrain::userHasLogout();
    TavrelBrain::aBlockingUIAlertWillBeShownBy(kLoginHold);
    // Cleared so that the viewWillAppear() that follows can start a silent sign-in; it returns at
    // once while the flag is set.
    signingIn_ = false;
    const UserPtr remembered = model_->getUserCachedInformation();
    QString name = remembered ? remembered->userName() : QString();
    // With no remembered user, the name of the last one to sign in is filled in, and only the
    // password is left to type.
    if (name.isEmpty()) name = TavrelCache::lastLoginUser();
    userName_->setText(name);
    password_->clear();
    remember_->setChecked(bool(remembered));
    setBusy(false, QString());
}

void SignInController::viewWillAppear() {
    if (signingIn_) return;
    // A remembered user goes straight in.
    if (const UserPtr remembered = model_->getUserCachedInformation()) {
        // Set before the model is called: an answer posted from within loginUser() would otherwise
        // be ignored by both observers, and the panel would stay disabled.
        signingIn_ = true;
        setBusy(true, QStringLiteral("Signing in as %1...").arg(remembered->userName()));
        model_->loginUser(remembered);
        return;
    }
    (userName_->text().isEmpty() ? userName_ : password_)->setFocus();
}

void SignInController::submit() {
    // The name is trimmed, the password is not: " ann " is sent as "ann", but a password of one
    // space counts as filled in and goes out unchanged.
    const QString name = userName_->text().trimmed();
    if (name.isEmpty() || password_->text().isEmpty()) {
        status_->setText(QStringLiteral("Enter your user name and password."));
        return;
    }
    loginUser(name, password_->text(), remember_->isChecked());
}

// Callers other than submit() must check for empty fields themselves. A call during a running
// sign-in, silent or typed, is dropped without a message.
void SignInController::loginUser(const QString& userName, const QString& password, bool remember) {
    if (signingIn_) return;
    auto user = std::make_shared<User>();
    user->setUserName(userName);
    user->setPassword(password);
    // The choice travels with the user as the text "true" or "false", not as a bool.
    user->setSilentLogin(remember ? QStringLiteral("true") : QStringLiteral("false"));
    signingIn_ = true;
    setBusy(true, QStringLiteral("Signing in..."));
    model_->loginUser(user);
}

void SignInController::finished() {
    // Cleared before the delegate is told, so that a data change during its work doesn't run
    // finished() a second time.
    signingIn_ = false;
    setBusy(false, QString());
    password_->clear();
    if (delegate_) delegate_->userDidFinishAuthentication();
    // Runs after the delegate, which by then has stored this user as the last one signed in. The
    // session's user stands in if the model has none.
    if (UserPtr user = model_->signedInUser() ? model_->signedInUser() : TavrelSession::getUser())
        model_->clearSilentLoginIfConflict(user);
}

void SignInController::failed(const QString& reason) {
    // A failure that arrives after showLoginWindow() has reset the panel is ignored, so it can't
    // overwrite the fresh status. Otherwise the name and the check box stay as they were and only
    // the password has to be typed again.
    if (!signingIn_) return;
    signingIn_ = false;
    password_->clear();
    setBusy(false, reason);
}

void SignInController::setBusy(bool busy, const QString& status) {
    // Disabling the card disables the fields and the check box in it; the button lies outside the
    // card and needs its own call. An empty status clears the line.
    card_->setEnabled(!busy);
    signIn_->setEnabled(!busy);
    status_->setText(status);
}

}  // namespace tavrel
