#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "brain/core/BrainSeams.h"
#include "data/models/TavrelModel.h"
#include "data/models/UserModel.h"
#include "data/net/NetHooks.h"
#include "data/records/Skill.h"
#include "ui/shell/ShellVoice.h"

namespace tavrel {

class AdvertisingLibrary;
class ShellWindow;
struct BrainServices;

struct ShellOptions {
    // The sound devices to use; detected when unset (tests say "none").
    std::optional<SoundDevices> devices;
};

// The application delegate of the shell: brings the coordinator up with the
// real data layer, personality and voice, shows the sign-in panel, and on
// sign-in the user's skills and lists; passes logout, 401 replies, going to
// the background and closing on to the parts that care. It also stands in
// for the root navigation controller as the coordinator sees it.
class TavrelAppDelegate : public QObject, public NavigationHost {
    Q_OBJECT
public:
    enum class Level { Skills, SkillList, Items };

    explicit TavrelAppDelegate(ShellOptions options = {}, QObject* parent = nullptr);
    ~TavrelAppDelegate() override;

    // Launch: coordinator set-up, the window, the sign-in panel.
    void applicationDidFinishLaunching();
    void showLoginWindow();
    void userDidFinishAuthentication();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    // The end of the process, after the delegate has gone: the session, the
    // coordinator (with its voice) and the social account are released.
    static void finalizeServices();

    ShellWindow* window() const;
    UserModel& userModel() { return *userModel_; }
    SkillModel& skillModel() { return *skillModel_; }
    Level level() const { return level_; }
    bool speechAvailable() const { return devices_.output; }
    bool listeningAvailable() const { return devices_.input; }

    // The list area's actions, as the window reports them.
    void signIn(const QString& userName, const QString& password, bool remember);
    void chooseEntry(int row);
    void goBack();
    void goHome();

    // NavigationHost
    BrainViewProtocol* topView() override { return nullptr; }
    bool isTutorialOnScreen() override { return false; }
    BrainViewProtocol* tutorialView() override { return nullptr; }
    bool topControllerIsTavrelViewController() override { return true; }
    bool topControllerModelIsItemModel() override { return level_ == Level::Items; }
    bool topViewIsHelpView() override { return false; }
    void titleTouch() override { goHome(); }
    void showHelp() override;
    void popViewControllerAnimated(bool animated) override;

signals:
    void skillsShown();
    void listShown();
    void loginShown();
    void loginFailed();

private:
    void installServices();
    // The typed question and feedback prompts over this window.
    void installQuestions(BrainServices& services);
    void observeModels();
    void showSkills();
    void openSkill(const SkillPtr& skill);
    void openSource(const TavrelItemPtr& source);
    void showModelList(TavrelModel* model);
    void watchListModel(const std::shared_ptr<TavrelModel>& model);
    QString entryText(const TavrelItemPtr& item, const TavrelModel* model) const;
    QString listTitleFor(const TavrelModel* model) const;

    ShellOptions options_;
    SoundDevices devices_;
    QPointer<ShellWindow> window_;
    std::unique_ptr<UserModel> userModel_;
    std::unique_ptr<SkillModel> skillModel_;
    std::unique_ptr<CoordinatorHooks> coordinatorHooks_;
    std::unique_ptr<AlertHooks> alertHooks_;
    // The advertising library's hooks and the signed-in user's adapter.
    std::unique_ptr<AdvertisingLibrary> advertising_;
    bool loginHold_ = false;
    bool signingIn_ = false;
    bool launched_ = false;
    bool terminated_ = false;
    bool inBackground_ = false;
    Level level_ = Level::Skills;
    SkillPtr skill_;
    std::shared_ptr<TavrelModel> listModel_;
    TavrelItemPtr source_;
    QString lastUser_;
};

}  // namespace tavrel
