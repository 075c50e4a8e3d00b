/*
 * Ties the shell together: it creates the window, hands the coordinator, the server client and the
 * question engine the services they call back into, and decides what the window shows. User
 * actions arrive as window signals; models answer later through NotificationCenter, and the
 * observers set up here turn those answers into lists or a finished sign-in. level_, skill_,
 * source_ and listModel_ together say where the user is and have to change together. Launching
 * must come first, since entering the background and terminating do nothing before it, and
 * finalizeServices takes the installed services down again.
 */
#include "ui/shell/TavrelAppDelegate.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>

#include "brain/core/DataBridges.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/language/PersonalityServices.h"
#include "brain/phone/PhoneCallWiring.h"
#include "brain/core/BrainDefaults.h"
#include "brain/questions/QuestionWiring.h"
#include "brain/questions/SentenceGeneratorLanguage.h"
#include "brain/questions/TavrelBrainQuestions.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/models/FaceBookAccount.h"
#include "data/net/TavrelEngine.h"
#include "data/session/TavrelCache.h"
#include "data/session/TavrelSession.h"
#include "platform/audio/AudioManager.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/ShellPrompts.h"
#include "ui/shell/ShellWindow.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

namespace {

// The reason given both when the sign-in panel blocks the coordinator and when it releases it, so
// the two calls name the same hold.
const QString kLoginHold = QStringLiteral("Login");

// The application delegate and platform services as the coordinator sees them.
class ShellApplicationHost : public ApplicationHost {
public:
    explicit ShellApplicationHost(TavrelAppDelegate* app) : app_(app) {}
    void showLoginWindow() override {
        if (app_) app_->showLoginWindow();
    }
    // Ids are positions in sounds_ plus one: the first resource gets 1, the second 2.
    // playSystemSound subtracts the one again, and ignores 0 and ids that were not handed out.
    int createSystemSound(const QString& resource, const QString& /*type*/) override {
        sounds_.append(resource);
        return int(sounds_.size());
    }
    void playSystemSound(int soundId) override {
        if (soundId < 1 || soundId > sounds_.size()) return;
        AudioManager::playSound(sounds_.at(soundId - 1));
    }
    // A file that cannot be opened gives nullopt, while an empty file gives an empty array, so the
    // caller can tell the two apart.
    std::optional<QByteArray> readResource(const QString& name) override {
        QFile f(DeploymentSettings::resourcePath(name));
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    }

private:
    // Turns null when the delegate is destroyed. The host is held by the coordinator's services
    // through a shared pointer and may live longer, hence the checks before use.
    QPointer<TavrelAppDelegate> app_;
    QStringList sounds_;
};

class ShellSocialAccount : public SocialAccountInterface {
public:
    void disconnectFBAccount() override { FaceBookAccount::disconnectFBAccount(); }
};

// The server client's calls up to the coordinator.
class ShellCoordinatorHooks : public CoordinatorHooks {
public:
    void aBlockingUIAlertWillBeShownBy(const void*) override { TavrelBrain::aBlockingUIAlertWillBeShownBy(); }
    void aBlockingUIAlertWillBeHiddenBy(const void*) override { TavrelBrain::aBlockingUIAlertWillBeHiddenBy(); }
    // The number returned is a count of showings, not the dialog itself. The coordinator has one
    // current alert, so hideDialog acts only on the latest number: after showings 1 and 2, hiding
    // 1 does nothing and hiding 2 closes the alert. Without this a late hide would close somebody
    // else's message.
    int presentDialog(const DialogRequest& r) override {
        TavrelBrain::presentDialogWithMessage(r.message, r.title, nullptr, r.speakable, r.autoDismiss, r.dialogType,
                                              r.enableInput, r.spokenSentence, r.buttonTitles);
        return ++shown_;
    }
    void hideDialog(int dialog) override {
        if (dialog != shown_) return;  // a later showing replaced it
        if (DialogInterface* alert = TavrelBrain::getTheAlert()) alert->hide();
    }
    bool isNavigationMode() const override { return TavrelBrain::isNavigationMode(); }
    // The percentage is cut to a whole number, not rounded: 12.7 is passed on as 12.
    void increaseEmotionParameter(int parameter, double percentage) override {
        TavrelBrain::increaseEmotionParameter(parameter, int(percentage));
    }

private:
    int shown_ = 0;
};

// The server client's alerts: version notices, the terms of service, 401.
class ShellAlertHooks : public AlertHooks {
public:
    explicit ShellAlertHooks(TavrelAppDelegate* app) : app_(app) {}
    // Kinds 2 and 3 have their own wording; every other value falls to the new content message.
    void versionAlert(int kind) override {
        const QString text = kind == 2 ? QStringLiteral("This version of Tavrel no longer works with the server.")
                             : kind == 3 ? QStringLiteral("A new version of Tavrel is available.")
                                         : QStringLiteral("New content is available.");
        TavrelBrain::presentDialogWithMessage(text, QStringLiteral("Tavrel"), nullptr, false, false, 0, false, text,
                                              {QStringLiteral("OK")});
    }
    // Each prompt is a pair: the answer object owns the dialog through keep, the dialog points
    // back to the answer as its delegate, and terms_ owns the answer. The back pointer is a plain
    // one, so the pair forms no ownership cycle, but the answer must stay in terms_ as long as its
    // dialog can still call it.
    void showTermsOfUse(const TermsOfUseRequest& request) override {
        // The server's reply waits until the user agrees (or leaves).
        // Prompts answered earlier can go now (never from inside their own answer).
        std::erase_if(terms_, [](const std::shared_ptr<TermsAnswer>& t) { return t->done; });
        auto answer = std::make_shared<TermsAnswer>();
        answer->answered = request.answered;
        answer->tag = request.tag;
        auto dialog = std::make_shared<ShellDialog>(app_ ? app_->window() : nullptr, answer.get());
        dialog->setTitle(request.title);
        dialog->setMessage(QStringLiteral("The terms of service have changed. Agree to them to go on using Tavrel, "
                                          "or exit."));
        dialog->setButton1Text(request.cancelButtonTitle);
        dialog->setButton2Text(request.confirmButtonTitle);
        answer->keep = dialog;
        terms_.push_back(answer);
        dialog->show();
    }
    void showLoginWindow() override {
        if (app_) app_->showLoginWindow();
    }
    void terminateApplication() override { QCoreApplication::quit(); }

private:
    struct TermsAnswer : DialogDelegate {
        std::function<void(int, int)> answered;
        int tag = 0;
        std::shared_ptr<ShellDialog> keep;
        bool done = false;
        // Passes the button index on together with the tag of the request it belongs to. The
        // object only marks itself done, because destroying it here would also destroy the dialog
        // that is still making this call.
        bool didDismissDialogWithIndex(int index) override {
            done = true;
            if (answered) answered(tag, index);
            return true;
        }
    };
    QPointer<TavrelAppDelegate> app_;
    std::vector<std::shared_ptr<TermsAnswer>> terms_;
};

}  // namespace

TavrelAppDelegate::TavrelAppDelegate(ShellOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

// NetHooks and the coordinator hold plain pointers to objects owned here, so they are cleared
// before those objects go. Each is cleared only if it is still ours; a newer delegate may have put
// its own in place. The window has no parent and is deleted here, and if it is already gone the
// pointer is null and the delete does nothing.
TavrelAppDelegate::~TavrelAppDelegate() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (NetHooks::coordinator() == coordinatorHooks_.get()) NetHooks::setCoordinator(nullptr);
    if (NetHooks::alerts() == alertHooks_.get()) NetHooks::setAlerts(nullptr);
    if (TavrelBrain::getMainNavController() == this) TavrelBrain::setMainNavController(nullptr);
    delete window_.data();
}

ShellWindow* TavrelAppDelegate::window() const { return window_.data(); }

// Devices given in the options replace detection, so a run can be made to behave as if it had no
// sound. The window must already exist, because the dialog and prompt factories are given it here.
void TavrelAppDelegate::installServices() {
    devices_ = options_.devices ? *options_.devices : SoundDevices::detect();
    if (!devices_.output || !devices_.input) {
        log("Tavrel", !devices_.output && !devices_.input
                          ? QStringLiteral("no sound device: speech output and input are unavailable; type commands instead")
                      : !devices_.output ? QStringLiteral("no speaker: speech output is unavailable; read the transcript")
                                         : QStringLiteral("no microphone: speech input is unavailable; type commands instead"));
    }
    BrainServices services;
    useDataLayer(services);
    installPersonalityServices(services);
    installPhoneCallServices(services);
    // A local copy lets the factory below do without a pointer to this delegate, which the
    // coordinator's services could outlive.
    const SoundDevices devices = devices_;
    services.makeVoiceInteractionController = [devices] { return ShellVoice::shared().makeController(devices); };
    services.application = std::make_shared<ShellApplicationHost>(this);
    services.dialogs = std::make_shared<ShellDialogFactory>(window_);
    services.socialAccount = std::make_shared<ShellSocialAccount>();
    // Has to come before setServices: it adds the question services to the same struct, which is
    // then moved away.
    installQuestions(services);
    TavrelBrain::setServices(std::move(services));

    coordinatorHooks_ = std::make_unique<ShellCoordinatorHooks>();
    alertHooks_ = std::make_unique<ShellAlertHooks>(this);
    NetHooks::setCoordinator(coordinatorHooks_.get());
    NetHooks::setAlerts(alertHooks_.get());
    // Skills hold real models, which fetch their own lists.
    TavrelModel::registerKinds();
}

void TavrelAppDelegate::installQuestions(BrainServices& services) {
    QuestionServices questions;
    questions.prompts = std::make_shared<ShellPromptFactory>(window_);
    questions.language = std::make_shared<SentenceGeneratorLanguage>();
    questions.setStatus = [](const QString& text) { FaceBookAccount::setStatus(text); };
    questions.publishStream = [](const QString& text) { FaceBookAccount::publishStream(text); };
    // No advertising adapter in the shell yet.
    questions.getAd = [](const QString& kind) {
        log("Tavrel", QStringLiteral("an advertisement (%1) was asked for; none is shown here").arg(kind));
    };
    questions.username = [] { return TavrelSession::getUsername(); };
    // Null: the shared client, looked up when the first request goes (a
    // pointer kept from launch could outlive a replaced client).
    questions.httpClient = nullptr;
    questions.clock = std::make_shared<SystemBrainClock>();
    questions.random = std::make_shared<ProcessRandomSource>();
    // The question engine is reset before it gets the new services, so no state from an earlier
    // installation meets them.
    TavrelBrainQuestions::reset();
    TavrelBrainQuestions::setServices(std::move(questions));
    installQuestionServices(services);
}

// The order matters: the window comes before the services that are given it, the services before
// the first coordinator call that uses them, and the models and connections before the sign-in
// panel can take input. A second call returns at once, so nothing is connected or observed twice.
void TavrelAppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    window_ = new ShellWindow;
    installServices();
    // The first message sets the coordinator up (voice, emotions, trackers).
    TavrelBrain::isNewUser();
    TavrelBrain::setMainNavController(this);

    userModel_ = std::make_unique<UserModel>();
    skillModel_ = std::make_unique<SkillModel>();
    observeModels();

    connect(window_, &ShellWindow::signInRequested, this, &TavrelAppDelegate::signIn);
    connect(window_, &ShellWindow::logoutRequested, this, [] { TavrelBrain::logout(nullptr); });
    connect(window_, &ShellWindow::askRequested, this, [] { TavrelBrain::askQuestion(); });
    connect(window_, &ShellWindow::feedbackRequested, this, [] { TavrelBrain::getUserFeedback(); });
    connect(window_, &ShellWindow::entryChosen, this, &TavrelAppDelegate::chooseEntry);
    connect(window_, &ShellWindow::backRequested, this, &TavrelAppDelegate::goBack);
    // Typing a command leaves navigation mode, which chooseEntry turns on when the user taps an
    // entry instead.
    connect(window_, &ShellWindow::commandTyped, this, [](const QString& text) {
        TavrelBrain::setIsNavigationMode(false);
        ShellVoice::shared().submitTyped(text);
    });
    connect(window_, &ShellWindow::closing, this, &TavrelAppDelegate::applicationWillTerminate);
    // Under a plain QCoreApplication the cast gives null, and the state and quit connections are
    // left out; closing the window still ends in applicationWillTerminate.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Losing the focus (ApplicationInactive) is deliberately matched by neither branch: a
            // window that is merely behind another one keeps working as before.
            if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
                applicationDidEnterBackground();
            else if (state == Qt::ApplicationActive)
                applicationWillEnterForeground();
        });
        connect(app, &QCoreApplication::aboutToQuit, this, &TavrelAppDelegate::applicationWillTerminate);
    }
    window_->show();
    showLoginWindow();
}

// Each observer is bound to one model's notification object, so changes in the skills do not look
// like a sign-in and the other way round.
void TavrelAppDelegate::observeModels() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, TavrelBaseModel::kModelDataChanged, userModel_->notificationObject(),
                       [this](const Notification&) {
                           // User data can change for other reasons, so a change counts as a
                           // finished sign-in only while an attempt is running and a signed-in
                           // user is there.
                           if (signingIn_ && userModel_->signedInUser()) userDidFinishAuthentication();
                       });
    center.addObserver(this, TavrelEngine::kLoginHasBeenFailed, userModel_->notificationObject(),
                       [this](const Notification& n) {
                           // Ends the attempt; while the flag stayed set, signIn would turn down
                           // every further try even with the panel enabled.
                           signingIn_ = false;
                           if (!window_) return;
                           window_->setLoginEnabled(true);
                           window_->setLoginStatus(UserModel::loginFailureText(n.userInfo));
                           emit loginFailed();
                       });
    center.addObserver(this, TavrelBaseModel::kModelDataChanged, skillModel_->notificationObject(),
                       [this](const Notification&) {
                           // While the user is inside a skill, a refreshed skills list must not
                           // replace what is on screen. goHome draws the skills from the model
                           // later.
                           if (level_ == Level::Skills) showSkills();
                       });
}

// Can be asked for by the coordinator as well as by the server client, possibly while the panel is
// already up. loginHold_ makes sure the logout and the hold happen once per sign-in; repeated
// calls only fill the panel again. userDidFinishAuthentication releases the hold.
void TavrelAppDelegate::showLoginWindow() {
    if (!window_) return;
    if (!loginHold_) {
        // Nobody listens for commands while the sign-in panel is up.
        TavrelBrain::userHasLogout();
        TavrelBrain::aBlockingUIAlertWillBeShownBy(kLoginHold);
        loginHold_ = true;
    }
    // Abandons an attempt still under way: if its user data arrives later, the observer no longer
    // takes it for a sign-in.
    signingIn_ = false;
    const UserPtr remembered = userModel_ ? userModel_->getUserCachedInformation() : nullptr;
    QString name = remembered ? remembered->userName() : QString();
    if (name.isEmpty()) name = TavrelCache::lastLoginUser();
    // With a remembered user the panel comes up with name, password and ticked box. With only the
    // last name known, say "ann", the password is empty, the box is clear and the cursor waits in
    // the password field.
    window_->showLogin(name, remembered ? remembered->password() : QString(), bool(remembered));
    emit loginShown();
}

void TavrelAppDelegate::signIn(const QString& userName, const QString& password, bool remember) {
    if (signingIn_ || !userModel_) return;
    auto user = std::make_shared<User>();
    user->setUserName(userName);
    user->setPassword(password);
    user->setSilentLogin(remember ? QStringLiteral("true") : QStringLiteral("false"));
    // Set before loginUser, because the observer checks this flag; an answer that came during the
    // call would otherwise be ignored.
    signingIn_ = true;
    window_->setLoginEnabled(false);
    window_->setLoginStatus(QStringLiteral("Signing in..."));
    userModel_->loginUser(user);
}

void TavrelAppDelegate::userDidFinishAuthentication() {
    signingIn_ = false;
    if (UserPtr user = userModel_->signedInUser()) userModel_->clearSilentLoginIfConflict(user);
    const QString name = TavrelSession::getUsername();
    const QString last = TavrelCache::lastLoginUser();
    // Both the name kept in the cache and the one from this run must match for the screen to be
    // kept. On the first sign-in of a run lastUser_ has not been set yet, so the page starts empty
    // even if the cache says "ann". If ann logs out and in again her conversation stays; if bob
    // follows her it is cleared.
    if (last != name || lastUser_ != name) {
        // Nothing of the previous user stays on screen.
        skill_.reset();
        listModel_.reset();
        source_.reset();
        level_ = Level::Skills;
        window_->setList(QStringLiteral("Your skills"), {}, false);
        Transcript::shared().clear();
    }
    lastUser_ = name;
    window_->showHome(name);
    // The shell has no tutorial that could speak first, so the welcome is read.
    TavrelBrain::userDidFinishLogin(true);
    if (loginHold_) {
        TavrelBrain::aBlockingUIAlertWillBeHiddenBy(kLoginHold);
        loginHold_ = false;
    }
    // Stored only now, since the comparison above needed the previous name.
    TavrelCache::setLastLoginUser(name);
    level_ = Level::Skills;
    // Stays until the skills model reports its data; showSkills then calls setList, which clears
    // the line.
    window_->setListStatus(QStringLiteral("Loading your skills..."));
    skillModel_->getList();
}

void TavrelAppDelegate::showSkills() {
    level_ = Level::Skills;
    QStringList entries;
    for (int i = 0; i < skillModel_->getTavrelItemsCount(); ++i)
        entries.append(entryText(skillModel_->getItemAtIndex(i), nullptr));
    window_->setList(QStringLiteral("Your skills"), entries, false);
    if (entries.isEmpty()) window_->setListStatus(QStringLiteral("No skills yet."));
    emit skillsShown();
}

// The window gives only a row, so level_ decides which model it is looked up in. A skill's first
// list can hold sources or items: a SourceModel leads one level deeper, while other models fall
// through to the Items case, where the entry is selected and read aloud. A row without an item
// does nothing.
void TavrelAppDelegate::chooseEntry(int row) {
    TavrelBrain::setIsNavigationMode(true);
    switch (level_) {
    case Level::Skills:
        // The cast gives null for an entry that is not a Skill, and openSkill returns on null.
        openSkill(std::dynamic_pointer_cast<Skill>(skillModel_->getItemAtIndex(row)));
        break;
    case Level::SkillList:
        if (!listModel_) return;
        if (dynamic_cast<SourceModel*>(listModel_.get())) {
            openSource(listModel_->getItemAtIndex(row));
            return;
        }
        [[fallthrough]];
    case Level::Items:
        if (!listModel_) return;
        if (TavrelItemPtr item = listModel_->getItemAtIndex(row)) {
            listModel_->setSelectedIndex(row);
            if (auto* vic = TavrelBrain::getVIC())
                vic->readInterruptedSentence(entryText(item, listModel_.get()), nullptr, false, false);
        }
        break;
    }
}

// Opens the model behind the skill's first screen. goBack also uses it to return from a source's
// items. When there is no such model, a message is shown and level_, skill_ and listModel_ stay
// untouched, so the list on screen still matches the state.
void TavrelAppDelegate::openSkill(const SkillPtr& skill) {
    if (!skill) return;
    const auto& screens = skill->controllerSkeletons();
    std::shared_ptr<TavrelModel> model =
        screens.isEmpty() ? nullptr : skill->modelAs<TavrelModel>(screens.first()->modelID());
    if (!model) {
        window_->setListStatus(QStringLiteral("%1 has nothing to show yet.").arg(entryText(skill, nullptr)));
        return;
    }
    UserActionsTracker::traceActionByType(1, 0, skill->itemID(), QStringLiteral("-1"));
    skill_ = skill;
    // Cleared before watchListModel, which builds the title from skill_ and source_; a source left
    // over would show up in the heading.
    source_.reset();
    level_ = Level::SkillList;
    model->setActiveSkill(skill);
    watchListModel(model);
}

void TavrelAppDelegate::openSource(const TavrelItemPtr& source) {
    if (!source || !skill_) return;
    // The skill's item list shows the chosen source's items.
    for (const auto& screen : skill_->controllerSkeletons()) {
        // The cast skips screens whose model is not an ItemModel, and the first match wins. State
        // is changed only after a match, so a skill without an item list stays on its sources.
        auto items = skill_->modelAs<ItemModel>(screen->modelID());
        if (!items) continue;
        source_ = source;
        level_ = Level::Items;
        items->setActiveSkill(skill_);
        items->setSourceItem(source);
        items->setParentItem(source);
        watchListModel(items);
        return;
    }
}

// Makes a model the one on screen. The old observer goes before the old requests are cancelled,
// and also when the same model is opened again; otherwise that model would have two observers and
// draw its list twice per change.
void TavrelAppDelegate::watchListModel(const std::shared_ptr<TavrelModel>& model) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (listModel_) center.removeObserver(this, TavrelBaseModel::kModelDataChanged, listModel_->notificationObject());
    // The screen left behind stops its requests (and takes their loading
    // message down); they report nothing.
    if (listModel_) listModel_->cancelRequests();
    listModel_ = model;
    // The plain pointer is only compared, not used to keep the model alive. A notification from a
    // model that is no longer current is dropped, so a slow answer cannot overwrite the list the
    // user has moved on to.
    center.addObserver(this, TavrelBaseModel::kModelDataChanged, model->notificationObject(),
                       [this, raw = model.get()](const Notification&) {
                           if (listModel_.get() == raw) showModelList(raw);
                       });
    window_->setList(listTitleFor(model.get()), {}, true);
    // Has to follow setList, which empties the status line.
    window_->setListStatus(QStringLiteral("Loading..."));
    // The model belongs to the skill and may still hold entries from an earlier visit, so it is
    // reset before fetching. The observer is already in place, so an answer that comes during
    // getList is seen.
    model->resetModel();
    model->getList();
}

void TavrelAppDelegate::showModelList(TavrelModel* model) {
    QStringList entries;
    for (int i = 0; i < model->getTavrelItemsCount(); ++i) entries.append(entryText(model->getItemAtIndex(i), model));
    window_->setList(listTitleFor(model), entries, true);
    if (entries.isEmpty()) window_->setListStatus(QStringLiteral("Nothing here yet."));
    emit listShown();
}

// Builds a path from the current position: skill "News" alone gives "News", and with source
// "Sports" chosen it gives "News > Sports".
QString TavrelAppDelegate::listTitleFor(const TavrelModel* model) const {
    QString title = skill_ ? entryText(skill_, nullptr) : QString();
    if (source_) title += QStringLiteral(" > ") + entryText(source_, model);
    return title;
}

// Takes the first non-empty value, trying the four common keys in order: with no name, a title
// "Rain today" and a city "Oslo", the result is "Rain today". Next come the model's own
// attributes, if a model is given, and finally the item id, so an entry without readable text can
// still be told apart. A null item gives an empty string.
QString TavrelAppDelegate::entryText(const TavrelItemPtr& item, const TavrelModel* model) const {
    if (!item) return QString();
    for (const char* key : {"name", "title", "city", "headline"}) {
        const QString v = item->valueText(QLatin1String(key));
        if (!v.isEmpty()) return v;
    }
    if (model) {
        for (auto it = model->attributes().begin(); it != model->attributes().end(); ++it) {
            const QString v = item->valueText(it.key());
            if (!v.isEmpty()) return v;
        }
    }
    return item->itemID();
}

// Goes up one level at a time: items to the skill's first list, which is fetched again, then to
// the skills. Items without a skill fall through to the skills, and at the top there is nowhere to
// go.
void TavrelAppDelegate::goBack() {
    switch (level_) {
    case Level::Items:
        if (skill_) {
            openSkill(skill_);
            return;
        }
        [[fallthrough]];
    case Level::SkillList: goHome(); return;
    case Level::Skills: return;
    }
}

// Does nothing while the sign-in panel is up, so a command to go home cannot lead past it. The
// observer is removed before the requests are cancelled, as in watchListModel.
void TavrelAppDelegate::goHome() {
    if (!window_ || !window_->isHomeShown()) return;
    if (listModel_) {
        NotificationCenter::defaultCenter().removeObserver(this, TavrelBaseModel::kModelDataChanged,
                                                           listModel_->notificationObject());
        listModel_->cancelRequests();
    }
    listModel_.reset();
    skill_.reset();
    source_.reset();
    // Draws what the model already holds first. If a fetch then starts, its loading message has to
    // come second, or setList and "No skills yet." would wipe it out.
    showSkills();
    // A skills list that failed is fetched again.
    if (skillModel_->getListIfNeeded()) window_->setListStatus(QStringLiteral("Loading your skills..."));
}

// The coordinator's way back shares the Back button's path; the animation flag has no use here.
void TavrelAppDelegate::popViewControllerAnimated(bool) { goBack(); }

void TavrelAppDelegate::showHelp() {
    const QString help = QStringLiteral(
        "Type or say a command: \"what time is it\", \"what is the date\", \"who are you\", \"go home\", "
        "\"go back\", \"battery\", \"log out\". Choose a skill from the list to see its items.");
    TavrelBrain::presentDialogWithMessage(help, QStringLiteral("Help"), nullptr, false, false, 0, false, help,
                                          {QStringLiteral("OK")});
}

// Hidden and Suspended can follow each other, and inBackground_ lets only the first count until
// the application is active again.
void TavrelAppDelegate::applicationDidEnterBackground() {
    if (inBackground_ || !launched_) return;
    inBackground_ = true;
    const QString keep = TavrelSession::attribute<QString>(TavrelSession::kRunInBackground);
    // A missing setting counts as "false", so audio is given up by default; another value, such as
    // "true", keeps it going in the background.
    if (keep.isEmpty() || keep == QLatin1String("false")) AudioManager::deactivate();
    UserActionsTracker::traceActionByType(6, 6);
    TavrelBrain::applicationWillGoToBackground();
}

// ApplicationActive also arrives when the window merely regains the focus, so this runs only after
// a recorded move to the background. Audio that was kept running is not activated a second time.
void TavrelAppDelegate::applicationWillEnterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    if (!AudioManager::isActive()) AudioManager::activate();
    // A social-network sign-in that went to the browser and never came back.
    runOnMainThreadAfter(1000, [] { FaceBookAccount::checkFBDidNotLogin(); }, this);
}

// Reached both from closing the window and from aboutToQuit, usually one after the other;
// terminated_ keeps the action from being traced and the coordinator from being closed twice.
void TavrelAppDelegate::applicationWillTerminate() {
    if (terminated_ || !launched_) return;
    terminated_ = true;
    UserActionsTracker::traceActionByType(6, 6);
    TavrelBrain::applicationWillClose();
}

}  // namespace tavrel

namespace tavrel {

// Takes the coordinator and the question engine down in the same order: reset first, while their
// services are still installed, then empty services in place of the old ones, which drops the
// factories and callbacks installServices put there. Swapping the two steps would leave objects
// being torn down without the services they were built on.
void TavrelAppDelegate::finalizeServices() {
    TavrelSession::finalizeClass();
    TavrelBrain::finalizeClass();
    // The voice controller and the rest of the coordinator go while Qt is still up.
    TavrelBrain::reset();
    TavrelBrain::setServices({});
    // Prompts still up go with the window.
    TavrelBrainQuestions::reset();
    TavrelBrainQuestions::setServices({});
    FaceBookAccount::finalizeClass();
}

}  // namespace tavrel
