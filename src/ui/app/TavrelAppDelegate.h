#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "ui/app/AppParts.h"
#include "ui/shell/ShellVoice.h"

namespace tavrel {

struct BrainServices;
class AppApplicationHost;
class AdvertisingLibrary;
class BrainCoordinatorHooks;
class BrainSoundSettings;
class DeviceSettingsInfo;
class KnowledgeBaseAnnouncements;
class TavrelAlertHooks;
class TavrelDialogFactory;
class TavrelModelAlertHooks;

struct AppOptions {
    // The sound devices to use; detected when unset (tests say "none").
    std::optional<SoundDevices> devices;
    // Changes the coordinator's services before they are installed (tests
    // put a scripted voice or a fake clock in).
    std::function<void(BrainServices&)> adjustServices;
    // The login screen and the root of the skills screens; the application's
    // own when empty.
    std::function<std::unique_ptr<AppLoginController>()> makeLoginController;
    std::function<std::unique_ptr<AppNavigationController>()> makeNavigationController;
};

// The application delegate: brings the coordinator up, builds the login
// screen and the root of the skills screens, switches between them on
// sign-in and sign-out, and passes the lifecycle (background, foreground,
// the end, a URL handed back) on to the parts that care. It installs the
// real implementation of every seam the lower layers leave open.
class TavrelAppDelegate : public QObject, public LoginControllerDelegate {
    Q_OBJECT
public:
    static constexpr double kIdleCheckSeconds = 60.0;
    static constexpr int kSocialCheckDelayMs = 1000;

    explicit TavrelAppDelegate(AppOptions options = {}, QObject* parent = nullptr);
    ~TavrelAppDelegate() override;

    void applicationDidFinishLaunching();
    void showLoginWindow();
    // The user signed out (the coordinator's logout).
    void signedOut();
    void userDidFinishAuthentication() override;
    void showDashBoard();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    bool handleOpenURL(const QUrl& url);

    QWidget* window() const { return window_; }
    AppLoginController* loginController() const { return loginController_.get(); }
    AppNavigationController* navigationController() const { return navigationController_.get(); }
    bool isInBackground() const { return inBackground_; }
    bool speechAvailable() const { return devices_.output; }
    bool listeningAvailable() const { return devices_.input; }
    // The advertising library, with the adapter of the current sign-in.
    AdvertisingLibrary* advertising() const;

    static QWidget* makeWindow();

signals:
    void loginShown();
    void signedIn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installServices();
    void installQuestions(BrainServices& services);
    void uninstallServices();
    void putOnWindow(QWidget* view);
    void raiseDialog();

    AppOptions options_;
    SoundDevices devices_;
    QPointer<QWidget> window_;
    QPointer<QTimer> idleTimer_;  // the window's idle watch, owned by the window
    std::unique_ptr<AppLoginController> loginController_;
    std::unique_ptr<AppNavigationController> navigationController_;
    std::shared_ptr<TavrelDialogFactory> dialogs_;
    std::unique_ptr<BrainCoordinatorHooks> coordinatorHooks_;
    std::unique_ptr<TavrelAlertHooks> alertHooks_;
    std::unique_ptr<TavrelModelAlertHooks> modelAlerts_;
    std::unique_ptr<KnowledgeBaseAnnouncements> announcements_;
    std::unique_ptr<DeviceSettingsInfo> deviceInfo_;
    std::unique_ptr<BrainSoundSettings> soundSettings_;
    std::unique_ptr<AdvertisingLibrary> advertising_;
    bool launched_ = false;
    bool terminated_ = false;
    bool inBackground_ = false;
};

}  // namespace tavrel
