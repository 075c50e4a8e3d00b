#include "ui/app/TavrelAppDelegate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "ads/quil/AdvertisingLibrary.h"
#include "ads/quil/QuilHandler.h"
#include "ads/service/QRBService.h"
#include "brain/core/BrainDefaults.h"
#include "brain/core/DataBridges.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/language/PersonalityServices.h"
#include "brain/phone/PhoneCallWiring.h"
#include "brain/questions/QuestionWiring.h"
#include "brain/questions/SentenceGeneratorLanguage.h"
#include "brain/questions/TavrelBrainQuestions.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/models/FaceBookAccount.h"
#include "data/models/TavrelModel.h"
#include "data/net/Communicator.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "data/util/Util.h"
#include "ui/window/LockedScreenView.h"
#include "ui/window/TavrelWindow.h"
#include "platform/audio/AudioManager.h"
#include "ui/alerts/AlertServices.h"
#include "ui/alerts/TavrelAlert.h"
#include "ui/alerts/TavrelPrompt.h"
#include "ui/app/AppServices.h"
#include "ui/app/DashboardNavigation.h"
#include "ui/dialog/DialogFactory.h"
#include "ui/dialog/Stacking.h"
#include "ui/login/LoginViewController.h"
#include "ui/screens/TavrelEmotionStateChart.h"

namespace tavrel {

namespace {

const QString kLoginHold = QStringLiteral("Login");

bool isTrueText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QChar c = t.at(0);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

}  // namespace

TavrelAppDelegate::TavrelAppDelegate(AppOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

TavrelAppDelegate::~TavrelAppDelegate() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (window_) window_->removeEventFilter(this);
    uninstallServices();
    // The window, the login screen and the navigation root, then the
    // process-wide services, in that order. The screens' views belong to
    // their controllers, so they leave the window before it goes.
    for (QWidget* view : {loginController_ ? loginController_->view() : nullptr,
                          navigationController_ ? navigationController_->view() : nullptr})
        if (view && view->parentWidget() == window_) {
            view->hide();
            view->setParent(nullptr);
        }
    delete window_.data();
    loginController_.reset();
    navigationController_.reset();
    if (!launched_) return;
    // The advertising library's threads end while the services they call are up.
    QRBService::reset();
    QuilHandler::finalizeClass();
    TavrelSession::finalizeClass();
    TavrelBrain::finalizeClass();
    FaceBookAccount::finalizeClass();
    // The voice controller and the prompts go while Qt is still up.
    TavrelBrain::reset();
    TavrelBrain::setServices({});
    TavrelBrainQuestions::reset();
    TavrelBrainQuestions::setServices({});
}

QWidget* TavrelAppDelegate::makeWindow() {
    auto* window = new TavrelWindow;
    window->setObjectName(QStringLiteral("window"));
    window->setWindowTitle(QStringLiteral("Tavrel"));
    return window;
}

AdvertisingLibrary* TavrelAppDelegate::advertising() const { return advertising_.get(); }

void TavrelAppDelegate::installServices() {
    devices_ = options_.devices ? *options_.devices : SoundDevices::detect();
    if (!devices_.output || !devices_.input) {
        log("Tavrel", !devices_.output && !devices_.input
                          ? QStringLiteral("no sound device: speech output and input are unavailable")
                      : !devices_.output ? QStringLiteral("no speaker: speech output is unavailable")
                                         : QStringLiteral("no microphone: speech input is unavailable"));
    }
    BrainServices services;
    useDataLayer(services);
    installPersonalityServices(services);
    installPhoneCallServices(services);
    const SoundDevices devices = devices_;
    services.makeVoiceInteractionController = [devices] { return ShellVoice::shared().makeController(devices); };
    services.makeStateChart = TavrelEmotionStateChart::make;
    services.guideMessage = [](const QString& view, const QString& part) { return Util::getGuideMessage(view, part); };
    QPointer<TavrelAppDelegate> self(this);
    // The coordinator's way to the sign-in panel is a sign-out.
    services.application = std::make_shared<AppApplicationHost>([self] {
        if (self) self->signedOut();
    });
    services.socialAccount = std::make_shared<FaceBookAccountAdapter>();
    installQuestions(services);
    if (options_.adjustServices) options_.adjustServices(services);
    dialogs_ = std::make_shared<TavrelDialogFactory>(window_, services.clock);
    dialogs_->setSpeechHeard([devices] { return devices.output; });
    services.dialogs = dialogs_;
    TavrelBrain::setServices(std::move(services));

    coordinatorHooks_ = std::make_unique<BrainCoordinatorHooks>();
    AlertApplication alertApp;
    alertApp.showLoginWindow = [self] {
        if (!self) return true;
        self->showLoginWindow();
        // With "Remember me" the panel signs the user in again by itself.
        return !(self->loginController_ && self->loginController_->isSigningIn());
    };
    alertApp.terminate = [] { QCoreApplication::quit(); };
    alertHooks_ = std::make_unique<TavrelAlertHooks>(alertApp);
    modelAlerts_ = std::make_unique<TavrelModelAlertHooks>();
    announcements_ = std::make_unique<KnowledgeBaseAnnouncements>();
    deviceInfo_ = std::make_unique<DeviceSettingsInfo>(NetHooks::deviceInfo());
    soundSettings_ = std::make_unique<BrainSoundSettings>();
    NetHooks::setCoordinator(coordinatorHooks_.get());
    NetHooks::setAlerts(alertHooks_.get());
    NetHooks::setAnnouncements(announcements_.get());
    NetHooks::setDeviceInfo(deviceInfo_.get());
    ModelHooks::setAlerts(modelAlerts_.get());
    ModelHooks::setSoundSettings(soundSettings_.get());
    // The advertising library's hooks; it keeps the adapter of each sign-in.
    advertising_ = std::make_unique<AdvertisingLibrary>();
    // An advertisement covers the assistant's window, whichever window of
    // the program is active (the typed console, an alert).
    QuilHandler::environment().overlayWindow = [window = window_] { return window.data(); };
    TavrelAlert::setHostWindow(window_);
    TavrelAlert::setShowDashboard([self] {
        if (self) self->showDashBoard();
    });
    Util::setUrlOpener([](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); });
    // Skills hold real models, which fetch their own lists.
    TavrelModel::registerKinds();
}

void TavrelAppDelegate::installQuestions(BrainServices& services) {
    QuestionServices questions;
    questions.prompts = std::make_shared<TavrelPromptFactory>();
    questions.language = std::make_shared<SentenceGeneratorLanguage>();
    questions.setStatus = [](const QString& text) { FaceBookAccount::setStatus(text); };
    questions.publishStream = [](const QString& text) { FaceBookAccount::publishStream(text); };
    questions.getAd = [](const QString& kind) { QuilHandler::getAd(kind); };
    questions.username = [] { return TavrelSession::getUsername(); };
    // Null: the shared client, looked up when the first request goes.
    questions.httpClient = nullptr;
    questions.clock = std::make_shared<SystemBrainClock>();
    questions.random = std::make_shared<ProcessRandomSource>();
    TavrelBrainQuestions::reset();
    TavrelBrainQuestions::setServices(std::move(questions));
    installQuestionServices(services);
}

void TavrelAppDelegate::uninstallServices() {
    if (NetHooks::coordinator() == coordinatorHooks_.get()) NetHooks::setCoordinator(nullptr);
    if (NetHooks::alerts() == alertHooks_.get()) NetHooks::setAlerts(nullptr);
    if (NetHooks::announcements() == announcements_.get()) NetHooks::setAnnouncements(nullptr);
    if (deviceInfo_ && &NetHooks::deviceInfo() == deviceInfo_.get()) NetHooks::setDeviceInfo(nullptr);
    if (ModelHooks::alerts() == modelAlerts_.get()) ModelHooks::setAlerts(nullptr);
    if (ModelHooks::soundSettings() == soundSettings_.get()) ModelHooks::setSoundSettings(nullptr);
    advertising_.reset();
    if (navigationController_ && TavrelBrain::getMainNavController() == navigationController_->host())
        TavrelBrain::setMainNavController(nullptr);
    if (TavrelAlert::hostWindow() == window_) TavrelAlert::setHostWindow(nullptr);
    TavrelAlert::setShowDashboard({});
    Util::setUrlOpener({});
}

void TavrelAppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    SoundDevices::connectToSoundServer();
    window_ = makeWindow();
    installServices();
    // 1. The first message sets the coordinator up (voice, emotions, trackers).
    TavrelBrain::isNewUser();
    // 2. The login screen, told back here.
    loginController_ = options_.makeLoginController ? options_.makeLoginController()
                                                    : std::make_unique<LoginViewController>();
    loginController_->setDelegate(this);
    // 3. The root of the skills screens, which the coordinator navigates.
    navigationController_ = options_.makeNavigationController
                                ? options_.makeNavigationController()
                                : std::make_unique<DashboardNavigation>(window_);
    TavrelBrain::setMainNavController(navigationController_->host());
    navigationController_->setListeningAvailable(devices_.input);
    // 4. The window.
    window_->show();
    // 5. The sign-in panel.
    showLoginWindow();
    // 6.-8. The lock screen, the idle watch every minute, and the window
    // following touches, typing and the keyboard.
    if (auto* tavrelWindow = qobject_cast<TavrelWindow*>(window_.data())) {
        tavrelWindow->setLockedScreenView(new LockedScreenView(tavrelWindow));
        idleTimer_ = new QTimer(tavrelWindow);
        idleTimer_->callOnTimeout(tavrelWindow, &TavrelWindow::checkIdle);
        idleTimer_->start(60000);
        tavrelWindow->startWatching();
        // Someone talking with a headset touches nothing: what they say
        // keeps the window awake.
        NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(VoiceInteractionControllerInterface::kCommandHeardNotification), nullptr,
            [window = QPointer<TavrelWindow>(tavrelWindow)](const Notification&) {
                if (window) window->commandHeard();
            });
    }

    // The lifecycle as Qt reports it.
    window_->installEventFilter(this);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
                applicationDidEnterBackground();
            else if (state == Qt::ApplicationActive)
                applicationWillEnterForeground();
        });
        connect(app, &QCoreApplication::aboutToQuit, this, &TavrelAppDelegate::applicationWillTerminate);
    }
}

bool TavrelAppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::WindowStateChange) {
            // A minimised window is the desktop's way of going to the background.
            if (window_->isMinimized())
                applicationDidEnterBackground();
            else
                applicationWillEnterForeground();
        } else if (event->type() == QEvent::Close) {
            applicationWillTerminate();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TavrelAppDelegate::putOnWindow(QWidget* view) {
    if (!view || !window_) return;
    if (view->parentWidget() != window_) view->setParent(window_);
    view->setGeometry(window_->rect());
    view->show();
    view->raise();
}

void TavrelAppDelegate::raiseDialog() {
    if (!window_) return;
    for (QWidget* w : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->property("tavrelTag").toInt() == overlaytag::kDialog && w->isVisible()) w->raise();
    for (int tag : {overlaytag::kAdvertisement, overlaytag::kLockScreen})
        for (QWidget* w : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->property("tavrelTag").toInt() == tag) w->raise();
}

void TavrelAppDelegate::showLoginWindow() {
    if (!loginController_ || !window_) return;
    // What the screens and the question box were waiting for is of no use
    // to the sign-in panel: it stops, and its "Loading ..." goes with it.
    if (navigationController_) navigationController_->cancelRequests();
    if (Communicator* questions = TavrelBrainQuestions::getCommunicator()) questions->stopAllFetchers();
    loginController_->showLoginWindow();
    const bool appearing = !loginController_->view()->isVisible();
    putOnWindow(loginController_->view());
    raiseDialog();
    emit loginShown();
    if (appearing) loginController_->viewWillAppear();
}

void TavrelAppDelegate::signedOut() {
    // Nothing of the session stays open beneath the sign-in: the next
    // sign-in, the same user's too, starts at the dashboard.
    if (navigationController_) navigationController_->returnToRoot();
    showLoginWindow();
}

void TavrelAppDelegate::userDidFinishAuthentication() {
    if (!window_ || !navigationController_) return;
    QWidget* login = loginController_ ? loginController_->view() : nullptr;
    if (login) login->hide();
    QWidget* nav = navigationController_->view();
    const QString name = TavrelSession::getUsername();
    const QString last = TavrelCache::lastLoginUser();
    if (last.isEmpty() || last != name) {
        // Nothing of the previous user stays on screen.
        nav->hide();
        navigationController_->popToRootViewControllerAnimated(false);
        navigationController_->cleanDashboard();
    }
    if (nav->isVisible() && nav->parentWidget() == window_) {
        // The same user again (after a 401, say): keep the screens.
        TavrelBrain::userHasLogin();
        navigationController_->refreshTopViewController();
    } else {
        // Read before the root screen shows, which may write it.
        QString version;
        QFile demo(DeploymentSettings::resourcePath(QStringLiteral("demo.ver")));
        if (demo.open(QIODevice::ReadOnly)) version = QString::fromLatin1(demo.readAll()).trimmed();
        const bool tutorialSeen =
            !version.isEmpty() &&
            isTrueText(TavrelCache::loadSettingsInformation(QStringLiteral("demo"), QStringLiteral("0"), name).value(version));
        putOnWindow(nav);
        raiseDialog();
        navigationController_->showMicHint();
        // No tutorial version at all: nothing will speak before the welcome.
        TavrelBrain::userDidFinishLogin(tutorialSeen || version.isEmpty());
    }
    TavrelBrain::aBlockingUIAlertWillBeHiddenBy(kLoginHold);
    // A fresh advertising adapter for this user, owned by the library's
    // object here and held weakly by the library itself.
    if (advertising_) advertising_->userSignedIn();
    TavrelCache::setLastLoginUser(name);
    emit signedIn();
}

void TavrelAppDelegate::showDashBoard() {
    if (navigationController_) navigationController_->popToRootViewControllerAnimated(true);
}

void TavrelAppDelegate::applicationDidEnterBackground() {
    if (inBackground_ || !launched_) return;
    inBackground_ = true;
    const QString keep = TavrelSession::attribute<QString>(TavrelSession::kRunInBackground);
    if (keep.isEmpty() || keep == QLatin1String("false")) AudioManager::deactivate();
    UserActionsTracker::traceActionByType(6, 6);
    TavrelBrain::applicationWillGoToBackground();
}

void TavrelAppDelegate::applicationWillEnterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    if (!AudioManager::isActive()) AudioManager::activate();
    // A social-network sign-in that went to the browser and never came back.
    runOnMainThreadAfter(kSocialCheckDelayMs, [] { FaceBookAccount::checkFBDidNotLogin(); }, this);
}

void TavrelAppDelegate::applicationWillTerminate() {
    if (terminated_ || !launched_) return;
    terminated_ = true;
    UserActionsTracker::traceActionByType(6, 6);
    TavrelBrain::applicationWillClose();
}

bool TavrelAppDelegate::handleOpenURL(const QUrl& url) { return FaceBookAccount::handleOpenURL(url); }

}  // namespace tavrel
