/*
 * Drives the login screen: a backdrop and a small container in which at most one of the login,
 * registration and password-reset panels is up. build() makes the panels from an XML structure;
 * their requests come to the controller, which passes them to the user model. Answers return as
 * notifications, which end the sign-in, bring the login panel back or show a message.
 * viewWillAppear() registers the observers for model answers, so it has to run before one is
 * expected. holds_ counts the listening pauses taken for the login panel and is zero again once a
 * sign-in succeeds.
 */
#include "ui/login/LoginViewController.h"

#include <QPainter>
#include <QPixmap>

#include "brain/core/TavrelBrain.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/models/UserModel.h"
#include "data/net/TavrelEngine.h"
#include "data/records/TavrelAlertMessage.h"
#include "data/session/TavrelSession.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

namespace tavrel {

namespace {
const QString kLoginHold = QStringLiteral("Login");
const QString kDefaultBackground = QStringLiteral("Default.png");
const QString kLoadingBackground = QStringLiteral("tavrel_loading_screen_480x320.png");
const QString kPanelBackground = QStringLiteral("Reg_BG.png");
}  // namespace

// ---- LoginBackground

LoginBackground::LoginBackground(QWidget* parent) : QWidget(parent) {}

void LoginBackground::setImageName(const QString& name) {
    // Naming the picture already shown costs no repaint.
    if (name == image_) return;
    image_ = name;
    update();
}

void LoginBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The picture is requested in logical units, but a high-density one holds more pixels. The
    // scaling below therefore multiplies by its device pixel ratio: at ratio 2 a tile has twice
    // the pixels each way and still covers one screen.
    const QPixmap pm = kit::Artwork::pixmap(image_, QSize(kit::kScreenWidth, kit::kScreenHeight));
    if (pm.isNull()) {
        p.fillRect(rect(), QColor(20, 36, 68));
        return;
    }
    // A pattern: the picture repeated over a larger window.
    p.drawTiledPixmap(rect(), pm.scaled(QSize(kit::kScreenWidth, kit::kScreenHeight) * pm.devicePixelRatio(),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// ---- LoginViewController

LoginViewController::LoginViewController(const QString& structurePath) : model_(std::make_unique<UserModel>()) {
    build(structurePath);
}

LoginViewController::~LoginViewController() {
    // The observer lambdas capture this, so they go first. view_ is a QPointer: if a parent widget
    // has already destroyed the view it reads null, and deleting null does nothing.
    NotificationCenter::defaultCenter().removeObserver(this);
    delete view_.data();
}

void LoginViewController::build(const QString& structurePath) {
    view_ = new LoginBackground;
    view_->setObjectName(QStringLiteral("loginScreen"));
    view_->resize(kit::kScreenWidth, kit::kScreenHeight);
    view_->setImageName(kDefaultBackground);
    view_->hide();
    containerView_ = new QWidget;
    containerView_->setObjectName(QStringLiteral("loginContainer"));
    kit::setFrame(containerView_, QRectF((view_->width() - kContainerWidth) / 2.0, 10, kContainerWidth, kContainerHeight));

    const QString path = structurePath.isEmpty()
                             ? DeploymentSettings::resourcePath(QStringLiteral("tavrel_login_struct.xml"))
                             : structurePath;
    QString error;
    const XmlDocument doc = XmlDocument::parseFile(path, &error);
    if (!doc) {
        // Only the background: no panel can be reached.
        logWarning("LoginViewController", QStringLiteral("the login structure %1 cannot be read: %2").arg(path, error));
        // The container has no parent yet, so nothing else would free it. After this return the
        // container, the panels and the cancel button are all null, which is why later methods
        // test them before use.
        delete containerView_;
        containerView_ = nullptr;
        return;
    }
    // Stays an empty element when no model carries the wanted id, and goes to the model like that.
    XmlElement modelElement;
    for (const XmlElement& m : doc.root().firstChild("tavrelModels").children("tavrelModel")) {
        if (m.attribute("id") == QLatin1String("login_views_model")) {
            modelElement = m;
            break;
        }
    }
    model_->initWithXMLElement(modelElement);
    const QRectF frame(0, 0, kContainerWidth, kContainerHeight);
    for (const XmlElement& v : doc.root().firstChild("tavrelViews").children("tavrelView")) {
        const QString id = v.attribute("id");
        // The first element with a given id builds the panel. A second one is skipped, since it
        // would overwrite the pointer while the earlier panel stayed in the container.
        if (id == QLatin1String("login_view") && !loginView_) {
            loginView_ = new TavrelLoginView(v, frame, kPanelBackground, true, true, this, containerView_);
            loginView_->setHeaderImage(QStringLiteral("Login_Icon.png"));
            // view_ is the context object, so Qt drops the connection, and with it the captured
            // this, when the view is destroyed. The other buttons wired in build() follow the same
            // pattern.
            QObject::connect(loginView_->newUserBtn(), &QAbstractButton::pressed, view_,
                             [this] { showRegisterWindow(loginView_); });
            QObject::connect(loginView_->showForgetWinBtn(), &QAbstractButton::pressed, view_,
                             [this] { showForgetWindow(loginView_); });
        } else if (id == QLatin1String("register_view") && !registerView_) {
            registerView_ = new TavrelRegisterView(v, frame, kPanelBackground, true, true, this, containerView_);
            registerView_->setHeaderImage(QStringLiteral("Reg_Icon.png"));
            QObject::connect(registerView_->cancelBtn(), &QAbstractButton::pressed, view_,
                             [this] { showLoginWindowFrom(registerView_); });
        } else if (id == QLatin1String("forget_view") && !forgetView_) {
            forgetView_ = new TavrelForgetPasswordView(v, frame, kPanelBackground, true, true, this, containerView_);
            forgetView_->setHeaderImage(QStringLiteral("Login_Icon.png"));
            QObject::connect(forgetView_->cancelBtn(), &QAbstractButton::pressed, view_,
                             [this] { showLoginWindowFrom(forgetView_); });
        }
    }
    // With all of them hidden, currentPanel() gives null until putPanel() shows one.
    for (QWidget* panel : std::initializer_list<QWidget*>{loginView_, registerView_, forgetView_})
        if (panel) panel->hide();
    containerView_->setParent(view_);
    containerView_->show();

    // Under "Signing you in..." on the loading picture.
    cancelSignInBtn_ = TavrelLoginUIImageView::createButton(QRectF((kit::kScreenWidth - 111) / 2.0, 320, 111, 37),
                                                           QStringLiteral("Cancel"), QStringLiteral("cancel_button.png"), -1);
    cancelSignInBtn_->setParent(view_);
    cancelSignInBtn_->setObjectName(QStringLiteral("cancelSignIn"));
    cancelSignInBtn_->setAccessibleName(QStringLiteral("Cancel sign-in"));
    cancelSignInBtn_->hide();
    QObject::connect(cancelSignInBtn_, &QAbstractButton::pressed, view_, [this] { cancelSignIn(); });
}

// The flag and the cancel button change together here, so the button is offered only while a
// request is pending. It is raised because the container is its sibling and could cover it.
void LoginViewController::setSigningIn(bool signingIn) {
    signingIn_ = signingIn;
    if (cancelSignInBtn_) {
        cancelSignInBtn_->setVisible(signingIn);
        if (signingIn) cancelSignInBtn_->raise();
    }
}

// A press that arrives after the answer finds signingIn_ false and changes nothing. Otherwise the
// requests are stopped before the panel returns, so a late answer cannot disturb the new attempt.
void LoginViewController::cancelSignIn() {
    if (!signingIn_) return;
    // Stopped: nobody hears of the request again.
    model_->cancelRequests();
    setSigningIn(false);
    if (view_) view_->setImageName(kDefaultBackground);
    showLoginWindowAgain();
}

void LoginViewController::showLoginWindowAgain() {
    // The attempt gives its hold back; the panel takes a new one.
    releaseHold();
    showLoginWindow();
    // The name is filled in after showLoginWindow(), because that runs the panel's
    // viewWillAppear(). With no name tried, or another panel up, the fields are left alone.
    if (!loginView_ || currentPanel() != loginView_ || userNameTried_.isEmpty()) return;
    loginView_->loginUserField()->setValue(userNameTried_);
    loginView_->loginUserField()->validate();
    loginView_->loginPassField()->becomeFirstResponder();
}

// Tests isHidden(), not isVisible(): a panel counts as current once it has been shown in the
// container, even while the view itself is not yet on a window.
TavrelLoginUIImageView* LoginViewController::currentPanel() const {
    if (!containerView_) return nullptr;
    for (TavrelLoginUIImageView* panel :
         std::initializer_list<TavrelLoginUIImageView*>{loginView_, registerView_, forgetView_})
        if (panel && !panel->isHidden()) return panel;
    return nullptr;
}

// Stricter than currentPanel(): the view must also have a parent and be visible. A panel prepared
// before the view is on screen therefore does not stop a later showLoginWindow() from showing it
// again.
bool LoginViewController::loginPanelIsUp() const {
    return loginView_ && currentPanel() == loginView_ && view_ && view_->parentWidget() && view_->isVisible();
}

void LoginViewController::dropKeyboard() {
    // The keyboard leaves with the panel: hiding a field that has it would
    // pass it on to the next field of the window (another screen's).
    if (!view_) return;
    // Asks the view's own window, which remembers its focus widget even while another window is
    // active. Focus outside this view is left where it is.
    QWidget* focused = view_->window() ? view_->window()->focusWidget() : nullptr;
    if (focused && view_->isAncestorOf(focused)) focused->clearFocus();
}

void LoginViewController::emptyContainer() {
    for (QWidget* panel : std::initializer_list<QWidget*>{loginView_, registerView_, forgetView_})
        if (panel) panel->hide();
}

// Hiding everything before showing one panel is what keeps currentPanel() unambiguous. A null
// panel just leaves the container empty.
void LoginViewController::putPanel(TavrelLoginUIImageView* panel, bool fromRight) {
    emptyContainer();
    if (!panel || !containerView_) return;
    panel->show();
    panel->raise();
    // The flip: the new panel opens out from its middle (from the side it
    // turns towards). The panel is in place at once; only the picture moves.
    const QRect full = containerView_->geometry();
    if (kit::animationScale() > 0 && view_ && view_->isVisible()) {
        // The container starts one pixel wide near its middle and grows to its full frame in half
        // of kFlipMs, 500 ms. For a frame at x 114 and 252 wide the centre is 239, so it opens
        // from x 259 when turning from the right and from 219 otherwise.
        QRect start = full;
        start.setWidth(1);
        start.moveLeft(full.center().x() + (fromRight ? 20 : -20));
        containerView_->setGeometry(start);
        kit::animate(containerView_, "geometry", full, kFlipMs / 2, {}, QEasingCurve::OutCubic);
    }
}

// The guard keeps the count from going below zero and from ending a hold this screen did not take.
// didPauseASR_ stays true while at least one hold is left.
void LoginViewController::releaseHold() {
    if (holds_ <= 0) return;
    TavrelBrain::aBlockingUIAlertWillBeHiddenBy(kLoginHold);
    --holds_;
    didPauseASR_ = holds_ > 0;
}

// Returns early when the panel is already on screen, so a repeated call takes no second hold. Each
// call that gets past this raises holds_ and reports one hold to the brain; the two must stay
// paired, as releaseHold() undoes them together.
void LoginViewController::showLoginWindow() {
    if (!loginView_ || loginPanelIsUp()) return;
    didPauseASR_ = true;
    ++holds_;
    TavrelBrain::userHasLogout();
    TavrelBrain::aBlockingUIAlertWillBeShownBy(kLoginHold);
    putPanel(loginView_, false);
    loginView_->viewWillAppear();
}

// Switches back from another panel without touching holds_: the hold taken by showLoginWindow()
// still stands while the user moves between panels.
void LoginViewController::showLoginWindowFrom(QObject*) {
    if (!loginView_) return;
    loginView_->viewWillAppear();
    if (registerView_) registerView_->viewWillDisappear(true);
    putPanel(loginView_, false);
}

void LoginViewController::showRegisterWindow(QObject*) {
    if (!registerView_) return;
    registerView_->viewWillAppear();
    if (loginView_) loginView_->viewWillDisappear(true);
    putPanel(registerView_, true);
}

void LoginViewController::showForgetWindow(QObject*) {
    if (!forgetView_) return;
    forgetView_->viewWillAppear();
    if (loginView_) loginView_->viewWillDisappear(true);
    putPanel(forgetView_, true);
}

// Clears every earlier registration first, so a view that appears twice does not handle each
// answer twice. That also drops a pending captcha observer.
void LoginViewController::observeModel() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    const void* object = model_->notificationObject();
    for (const QString& name : {TavrelBaseModel::kModelDataChanged, TavrelEngine::kModelRequestFailed,
                                UserModel::kLoginHasBeenStarted, TavrelEngine::kLoginHasBeenFailed})
        center.addObserver(this, name, object, [this](const Notification& n) { handleModelNotifications(n); });
}

void LoginViewController::viewWillAppear() {
    // Registered before any request goes out, so an answer delivered during loginUser() is still
    // heard.
    observeModel();
    if (view_) view_->setImageName(kDefaultBackground);
    if (const UserPtr remembered = model_->getUserCachedInformation()) {
        // Straight in: the panel does not show while the remembered user signs in.
        if (loginView_ && currentPanel() == loginView_) loginView_->viewWillDisappear(true);
        dropKeyboard();
        emptyContainer();
        // Nor is its welcome said: it asks for a name and a password.
        TavrelBrain::contextChanged();
        userNameTried_ = remembered->userName();
        // Set before the request, because a failure reported from inside loginUser() would clear
        // it; setting it afterwards would leave the screen waiting for an answer that has already
        // come. No hold is taken on this path.
        setSigningIn(true);
        model_->loginUser(remembered);
        return;
    }
    showLoginWindow();
    // The panel may have been put up before the view was on the window,
    // where it could not take the keyboard yet.
    if (loginView_ && currentPanel() == loginView_) loginView_->loginUserField()->becomeFirstResponder();
}

// A null user is refused with nothing changed. The name is stored first so showLoginWindowAgain()
// can put it back after a failure or a cancel. True means the request was handed over, not that
// the sign-in succeeded.
bool LoginViewController::loginUser(const UserPtr& user) {
    if (!user) return false;
    userNameTried_ = user->userName();
    setSigningIn(true);
    model_->loginUser(user);
    if (loginView_) loginView_->viewWillDisappear(true);
    dropKeyboard();
    emptyContainer();
    return true;
}

// The captcha hash and answer are not part of the user; they are read from the registration
// panel's captcha view, and both are empty strings when there is none. The result arrives later as
// a notification.
bool LoginViewController::registerUser(const UserPtr& user) {
    if (!user) return false;
    TavrelCaptchaView* captcha = registerView_ ? registerView_->cView() : nullptr;
    const QString hash = captcha ? captcha->captchaHash() : QString();
    const QString answer = captcha ? captcha->responseField()->value().value_or(QString()) : QString();
    model_->registerUser(user, hash, answer);
    return true;
}

bool LoginViewController::resetUserPassword(const QString& userName, const QString& email, const QString& hashedText,
                                            const QString& confirmedText) {
    model_->resetPassword(userName, email, hashedText, confirmedText);
    return true;
}

// Asking again replaces the earlier captcha observer, so one answer is handled once. The observer
// is in place before the request starts.
bool LoginViewController::requestCaptchaImage() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, TavrelEngine::kCaptchaNotification);
    center.addObserver(this, TavrelEngine::kCaptchaNotification, nullptr,
                       [this](const Notification& n) { handleCaptchaNotification(n); });
    model_->getCaptchaImage();
    return true;
}

AttributePtr LoginViewController::attributeStructureForID(const QString& attributeID) {
    return model_->getAttributeWithID(attributeID);
}

void LoginViewController::showMessage(const QVariant& value) {
    const TavrelAlertMessage message = value.value<TavrelAlertMessage>();
    TavrelBrain::presentDialogWithMessage(message.message(), message.title(), nullptr, true,
                                          !TavrelBrain::isNavigationMode(), 0, false, message.message(),
                                          {QStringLiteral("OK")});
}

void LoginViewController::handleModelNotifications(const Notification& n) {
    const QString& name = n.name;
    if (name == UserModel::kLoginHasBeenStarted) {
        if (view_) view_->setImageName(kLoadingBackground);
    } else if (name == TavrelEngine::kLoginHasBeenFailed) {
        setSigningIn(false);
        if (view_) view_->setImageName(kDefaultBackground);
        showLoginWindowAgain();
    } else if (name == TavrelBaseModel::kModelDataChanged || name == TavrelEngine::kModelRequestFailed) {
        // Empty user info marks the outcome of a sign-in: data changed ends it, request failed
        // brings the login panel back. With a message under kMessageKey the same two names only
        // open a dialog, and the sign-in state stays as it was.
        if (n.userInfo.isEmpty()) {
            if (name == TavrelBaseModel::kModelDataChanged) {
                userDidFinishAuthentication();
            } else {
                setSigningIn(false);
                showLoginWindowAgain();
            }
        } else if (n.userInfo.contains(UserModel::kMessageKey)) {
            showMessage(n.userInfo.value(UserModel::kMessageKey));
        }
    }
}

// One answer per request: the observer removes itself before doing anything else. The answer goes
// to the panel that is up now; with no panel, or one that does not take captchas, the cast gives
// null and the answer is dropped.
void LoginViewController::handleCaptchaNotification(const Notification& n) {
    NotificationCenter::defaultCenter().removeObserver(this, TavrelEngine::kCaptchaNotification);
    auto* receiver = dynamic_cast<CaptchaRecieverProtocol*>(currentPanel());
    if (!receiver) return;
    const QVariant result = n.userInfo.value(QStringLiteral("result"));
    if (!result.isValid()) {
        receiver->captchaFailed();
        return;
    }
    const auto captcha = result.value<std::shared_ptr<Captcha>>();
    QPixmap image;
    if (captcha) image.loadFromData(captcha->captchaImage());
    // The hash has to go back with the user's answer, so a captcha without one is treated as a
    // failure even if its picture loaded.
    if (!captcha || captcha->captchaHash().isEmpty()) {
        receiver->captchaFailed();
        return;
    }
    receiver->setCaptcha(image, captcha->captchaHash());
}

// Ends the screen's part in a sign-in. The observers go first, so later model notifications are
// not handled until viewWillAppear() registers again. With three holds and a delegate, the loop
// gives back two and leaves one for the delegate; without a delegate it gives back all three.
// After a silent sign-in with no holds it does nothing.
void LoginViewController::userDidFinishAuthentication() {
    NotificationCenter::defaultCenter().removeObserver(this);
    setSigningIn(false);
    userNameTried_.clear();
    // Nothing of the login screen stays up behind what comes next (a silent
    // sign-in may end after the panel was shown).
    if (loginView_ && currentPanel() == loginView_) loginView_->viewWillDisappear(true);
    dropKeyboard();
    emptyContainer();
    if (view_) view_->setImageName(kDefaultBackground);
    // The application delegate gives one "Login" hold back as it starts the
    // session; the login screen gives back any other it still has, first.
    // Never more: a release with no hold of ours open would end another's
    // (the welcome's, while it is read) and turn the microphone on under it.
    while (holds_ > (delegate_ ? 1 : 0)) releaseHold();
    // Zeroed before the delegate runs, because the hold left over is now the delegate's to give
    // back and must not be released here as well.
    holds_ = 0;
    didPauseASR_ = false;
    if (delegate_) {
        // The delegate must not destroy this controller inside the call, since model_ is used
        // right after it. The session user is read only once the delegate has returned.
        delegate_->userDidFinishAuthentication();
        model_->clearSilentLoginIfConflict(TavrelSession::getUser());
    }
}

}  // namespace tavrel
