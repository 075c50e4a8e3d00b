/*
 * Coordinates voice interaction: it offers stimuli to the state machines, tells the voice
 * controller what the active view can say and do, and ties login, dialogs, emotions and sound
 * settings to it. The methods share one BrainState, built on first use through st(), while
 * replaceable parts come from BrainServices. A part without a provider stays null, so callers of
 * the getters must expect null. View notifications pass handlesViewNotification before commands,
 * content or header go to the voice controller. setServices belongs before the first other call,
 * because the factories run during set-up.
 */
#include "brain/core/TavrelBrain.h"

#include <QFile>
#include <algorithm>

#include "brain/core/BaseStateMachine.h"
#include "brain/core/BasicStateMachine.h"
#include "brain/core/BrainDefaults.h"
#include "brain/core/BrainViewProtocol.h"
#include "brain/core/SoundChangeListener.h"
#include "brain/core/Stimulus.h"
#include "brain/core/UserActionsTracker.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/core/VoiceListeners.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "data/net/Communicator.h"

namespace tavrel {

namespace {

const QString kSoundOwner = QStringLiteral("TavrelVoice");
const QString kSpeedKey = QStringLiteral("speed");
const QString kDefaultSpeed = QStringLiteral("40");
// A machine that keeps asking for the same stimulus again is stopped
// after this many rounds rather than hanging the main thread.
constexpr int kMaxDispatchAgain = 32;

// Members are destroyed in reverse order of declaration, so on teardown the voice controller goes
// before the tracker, the emotion engine and the state machines. Keep that in mind when moving or
// adding a member.
struct BrainState {
    std::unique_ptr<TavrelBrainCore> theCore;
    // Borrowed pointers: whoever registers a listener must remove it before destroying it.
    std::vector<SoundChangeListener*> soundChangeListeners;
    std::vector<std::unique_ptr<BaseStateMachine>> stateMachines;
    // The machine that is asked first. It rises above 0 only after a later machine has answered
    // KeepActive, and goes back to 0 when a dialogue finishes.
    int activeStateMachineIndex = 0;
    std::unique_ptr<Communicator> comm;
    std::unique_ptr<EmotionEngineInterface> emotionEngine;
    std::unique_ptr<UserActionsTracker> userActionsTracker;
    std::unique_ptr<VoiceInteractionControllerInterface> voiceInteractionController;
    std::unique_ptr<BrainRepeatingTimer> idleTimer;
    std::shared_ptr<EmotionChartInterface> chart;
    NavigationHost* mainNavController = nullptr;
    bool navigationMode = false;
    bool loginDone = false;
    int numberOfDisableListeningRequests = 0;
    bool newUser = false;
    std::shared_ptr<OptionsViewInterface> theOptionView;
    std::shared_ptr<DialogInterface> theAlert;
    int goodByeSound = 0;
    bool initialized = false;
    // Set-up runs the event loop while the voice side starts; a timer or
    // notification arriving meanwhile must not start a second set-up.
    bool initializing = false;
};

BrainServices& services() {
    static BrainServices s;
    return s;
}

// While the state is being torn down, calls that arrive from the parts
// going away must not set up a fresh coordinator.
bool tearingDown = false;

std::unique_ptr<BrainState>& statePtr() {
    static std::unique_ptr<BrainState> s;
    return s;
}

// Gives the state without starting set-up, creating a bare one if there is none. Set-up and
// teardown code relies on this, since going through st() could start initialize().
BrainState& raw() {
    auto& s = statePtr();
    if (!s) s = std::make_unique<BrainState>();
    return *s;
}

// Every class message sets the coordinator up first.
BrainState& st() {
    // While set-up or teardown is running the caller gets the state as it stands, with some parts
    // possibly still null.
    BrainState& s = raw();
    if (!s.initialized && !s.initializing && !tearingDown) TavrelBrain::initialize();
    return s;
}

std::shared_ptr<BrainClock> clock() {
    auto& svc = services();
    // The default is stored back into the services, so the tracker, the scheduler and now() share
    // one clock.
    if (!svc.clock) svc.clock = std::make_shared<SystemBrainClock>();
    return svc.clock;
}

double now() { return clock()->now(); }

QString username() {
    auto session = services().session;
    return session ? session->getUsername() : QString();
}

// Does not start set-up by itself, so callers go through st() first, directly or by way of
// getActiveView().
VoiceInteractionControllerInterface* vic() { return raw().voiceInteractionController.get(); }

std::optional<QByteArray> readResource(const QString& name) {
    // When an application service is present its answer is final: a missing resource there does
    // not fall back to the file system. An empty file gives an empty array, which is different
    // from nullopt.
    if (auto app = services().application) return app->readResource(name);
    QFile f(DeploymentSettings::resourcePath(name));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

void enterHold() {
    BrainState& s = st();
    // Holds are counted because edit fields and alerts can overlap. The microphone-off signal is
    // sent for every hold, not just for the first.
    ++s.numberOfDisableListeningRequests;
    if (auto v = vic()) v->respondToSignal(VoiceSignalMicOff);
}

void leaveHold() {
    BrainState& s = st();
    --s.numberOfDisableListeningRequests;
    // The microphone comes back only with the last hold: after two enters, the first leave brings
    // the count to 1 and sends nothing, the second brings it to 0 and sends MicOn. An unmatched
    // leave reaches -1, also sends MicOn, and is then set back to 0, so it cannot cancel out a
    // later hold.
    if (s.numberOfDisableListeningRequests < 1) {
        if (auto v = vic()) v->respondToSignal(VoiceSignalMicOn);
        s.numberOfDisableListeningRequests = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- wiring

void TavrelBrain::setServices(BrainServices s) { services() = std::move(s); }

// Destroys the coordinator's state but keeps the services, so the next call through st() sets up a
// new coordinator from the same factories.
void TavrelBrain::reset() {
    auto& s = statePtr();
    if (!s) return;
    // Stopped first, so that no idle action is run on a state that is being taken apart.
    if (s->idleTimer) s->idleTimer->invalidate();
    // The machines and the tracker may call back into the coordinator while
    // they go; take the state out first so those calls see a fresh one.
    tearingDown = true;
    if (s->emotionEngine && services().sentenceGenerator) services().sentenceGenerator->setEmotionEngine(nullptr);
    std::unique_ptr<BrainState> old = std::move(s);
    old.reset();
    // A call that arrived during the destruction may have made a bare state through raw().
    // Dropping it makes the next use start with a full set-up.
    statePtr().reset();
    tearingDown = false;
}

// ---------------------------------------------------------------- set-up

void TavrelBrain::initialize() {
    BrainState& s = raw();
    // Either flag blocks a second run. A nested call made during set-up therefore works with the
    // half-built state instead of building it twice.
    if (s.initialized || s.initializing) return;
    s.initializing = true;
    auto& svc = services();

    // 1.
    s.theCore = std::make_unique<TavrelBrainCore>();
    s.soundChangeListeners.clear();
    s.soundChangeListeners.reserve(1);
    // 2.
    s.stateMachines.clear();
    // The order in this list is the order in which stimuli are offered. The basic machine must
    // stay at index 0, because respondToStimulus returns there after a finished dialogue; the
    // phone call machine, if there is one, follows at index 1.
    s.stateMachines.push_back(std::make_unique<BasicStateMachine>());
    if (svc.makePhoneCallStateMachine) {
        if (auto phone = svc.makePhoneCallStateMachine()) s.stateMachines.push_back(std::move(phone));
    }
    // 3.
    if (svc.makeCommunicator) s.comm = svc.makeCommunicator();
    // 4.
    if (svc.makeEmotionEngine) s.emotionEngine = svc.makeEmotionEngine();
    // 5.
    s.userActionsTracker = std::make_unique<UserActionsTracker>(
        svc.makeActivityStore ? svc.makeActivityStore() : nullptr, clock(), [] { return username(); },
        [](int parameter, int percentage) { TavrelBrain::increaseEmotionParameter(parameter, percentage); });
    // 6. May run the event loop for a while.
    if (svc.makeVoiceInteractionController) s.voiceInteractionController = svc.makeVoiceInteractionController();
    // 7.
    if (svc.sentenceGenerator) svc.sentenceGenerator->setEmotionEngine(s.emotionEngine.get());
    // 8.
    if (!svc.scheduler) svc.scheduler = std::make_shared<QtBrainScheduler>(clock());
    // The scheduler has to exist before this line, and its default uses the shared clock, the same
    // one that resetIdleTimer computes the next fire date from.
    s.idleTimer = svc.scheduler->scheduleRepeating(kIdleInterval, [] { TavrelBrain::doIdleAction(); });
    // 9.
    if (svc.makeStateChart) s.chart = svc.makeStateChart(QRect(10, 280, 100, 100));
    s.initialized = true;
    // 10.
    if (!svc.random) svc.random = std::make_shared<ProcessRandomSource>();
    svc.random->seed(unsigned(now()));
    // 11.
    if (svc.application) s.goodByeSound = svc.application->createSystemSound(QStringLiteral("goodbye"),
                                                                              QStringLiteral("aif"));
    // 12. TavrelBrainCore registered itself for the activity notifications.
    s.initializing = false;
}

// The getters here hand out borrowed pointers. The coordinator's own parts are valid until
// reset(), and those that finalizeClass drops only until then.
VoiceInteractionControllerInterface* TavrelBrain::getVIC() { return st().voiceInteractionController.get(); }
UserActionsTracker* TavrelBrain::getUserActionsTracker() { return st().userActionsTracker.get(); }
EmotionChartInterface* TavrelBrain::getStateChart() { return st().chart.get(); }
NavigationHost* TavrelBrain::getMainNavController() { return st().mainNavController; }
// The controller is not owned. It is used on view notifications, so it must outlive the
// coordinator's use of it or be replaced with nullptr first.
void TavrelBrain::setMainNavController(NavigationHost* controller) { st().mainNavController = controller; }
const std::vector<SoundChangeListener*>& TavrelBrain::getSoundChangeListeners() {
    return st().soundChangeListeners;
}
EmotionEngineInterface* TavrelBrain::getEmotionEngine() { return st().emotionEngine.get(); }
SentenceGeneratorInterface* TavrelBrain::getSentenceGenerator() {
    st();
    return services().sentenceGenerator.get();
}
TavrelBrainCore* TavrelBrain::getTheCore() { return st().theCore.get(); }
Communicator* TavrelBrain::getComm() { return st().comm.get(); }
bool TavrelBrain::isUserLoggedIn() { return st().loginDone; }
bool TavrelBrain::isNewUser() { return st().newUser; }
bool TavrelBrain::isNavigationMode() { return st().navigationMode; }

bool TavrelBrain::canSpeak() {
    st();
    auto v = vic();
    // activeState() is read as a set of bits and only the lowest counts here: 1 and 3 allow
    // speaking, 0 and 2 do not.
    return v && (v->activeState() & 1);
}

// Drops only some of the parts; the state machines, the voice controller and the idle timer stay.
// The initialized flag stays set as well, so later calls do not rebuild what was dropped and the
// matching getters return null until reset() and a new set-up.
void TavrelBrain::finalizeClass() {
    BrainState& s = raw();
    // The sentence generator must not keep using the engine that goes here.
    if (s.emotionEngine && services().sentenceGenerator) services().sentenceGenerator->setEmotionEngine(nullptr);
    s.emotionEngine.reset();
    s.userActionsTracker.reset();
    s.theCore.reset();
    s.comm.reset();
    s.chart.reset();
    if (services().finalizeQuestions) services().finalizeQuestions();
}

void TavrelBrain::askQuestion() {
    st();
    if (services().askQuestion)
        services().askQuestion();
    else
        logWarning("TavrelBrain", QStringLiteral("no question prompt is wired"));
}

void TavrelBrain::getUserFeedback() {
    st();
    if (services().getUserFeedback)
        services().getUserFeedback();
    else
        logWarning("TavrelBrain", QStringLiteral("no feedback prompt is wired"));
}

// ---------------------------------------------------------------- state machines

void TavrelBrain::respondToStimulus(const Stimulus& stimulus) {
    // The search starts at the active machine, so a machine in the middle of a dialogue gets the
    // stimulus first and the ones before it are not asked. If every machine from there on answers
    // NotHandled, the loop ends without clean-up and the active index stays as it was.
    BrainState& s = st();
    const int n = int(s.stateMachines.size());
    int i = s.activeStateMachineIndex;
    int again = 0;
    while (i < n) {
        BaseStateMachine* machine = s.stateMachines[size_t(i)].get();
        const int response = machine->respondToStimulus(stimulus);
        // Staying on the same index repeats the question. The count covers the whole call, not one
        // machine: the first 32 such answers loop, and the 33rd falls through to the finishing
        // steps below.
        if (response == StimulusResponseDispatchAgain && ++again <= kMaxDispatchAgain) continue;
        if (response == StimulusResponseKeepActive) {
            s.activeStateMachineIndex = i;
            return;
        }
        if (response == StimulusResponseNotHandled) {
            ++i;
            continue;
        }
        if (response == StimulusResponseDispatchAgain)
            logWarning("TavrelBrain", QStringLiteral("%1 keeps asking for the same stimulus; finishing it").arg(machine->getName()));
        // Reached for Finished, Aborted, values not known here and an exhausted repeat count. The
        // machine is cleaned up before the index and the recognition mode go back to general use,
        // so the next stimulus starts from machine 0.
        machine->cleanUpAndReturnToSteadyState();
        s.activeStateMachineIndex = 0;
        if (auto v = vic()) v->switchToRecognitionMode(RecognitionModeGeneral);
        return;
    }
}

const std::vector<std::unique_ptr<BaseStateMachine>>& TavrelBrain::getStateMachines() { return st().stateMachines; }
int TavrelBrain::getActiveStateMachineIndex() { return st().activeStateMachineIndex; }

// ---------------------------------------------------------------- listening holds

void TavrelBrain::viewEnteredEditMode(const void*) { enterHold(); }
void TavrelBrain::aBlockingUIAlertWillBeShownBy(const QString&) { enterHold(); }
void TavrelBrain::viewFinishedEditMode(const void*) { leaveHold(); }
void TavrelBrain::aBlockingUIAlertWillBeHiddenBy(const QString&) { leaveHold(); }
int TavrelBrain::getNumberOfDisableListeningRequests() { return st().numberOfDisableListeningRequests; }

// ---------------------------------------------------------------- session

void TavrelBrain::userDidFinishLogin(bool readWelcome) {
    BrainState& s = st();
    auto& svc = services();
    // Applies the user's stored speed before the voice controller gets anything to read, so the
    // welcome sentence is already spoken at that speed.
    setSoundProperties(getSavedSoundProperties());
    userHasLogin();
    if (s.emotionEngine) s.emotionEngine->loadSavedEmotionStates(username());
    if (auto v = vic()) {
        v->respondToSignal(VoiceSignalMicOn);
        v->switchToRecognitionMode(RecognitionModeGeneral);
    }
    // Comes before the welcome sentence, so the controller hears of the new context before it is
    // asked to speak.
    contextChanged();
    if (readWelcome) readWelcomeStatement();
    UserActionsTracker::traceActionByType(5, 5);

    // New-user test against the content version.
    const auto version = readResource(QStringLiteral("demo.ver"));
    // Without a version file there is no key to store a first login under, so the user counts as
    // new.
    if (!version) {
        s.newUser = true;
        return;
    }
    const QString owner = QStringLiteral("loginInformation");
    // The whole file content serves as the record id, so new content gives a new record and the
    // new-user period starts over.
    const QString id = QString::fromLatin1(*version);
    const QString user = username();
    const QVariantMap stored = svc.session ? svc.session->loadSettings(owner, id, user) : QVariantMap();
    const double t = now();
    if (!stored.isEmpty()) {
        const double first = stored.value(QStringLiteral("firstLoginDate")).toString().toDouble();
        // Times are in seconds and 86400 is one day. With a first login at 1000000, a login at
        // 1172800 is 2.0 days later and counts as new; one at 1259200 is exactly 3.0 days later
        // and does not.
        if ((t - first) / 86400.0 < 3.0) s.newUser = true;
    } else {
        if (svc.session)
            svc.session->saveSettings(owner, id, user,
                                      {{QStringLiteral("firstLoginDate"), QString::asprintf("%f", t)}});
        s.newUser = true;
    }
}

void TavrelBrain::userHasLogin() {
    BrainState& s = st();
    s.loginDone = true;
    auto session = services().session;
    if (!session) return;
    const QVariantMap settings =
        session->loadSettings(QStringLiteral("TavrelSettings"), QStringLiteral("0"), username());
    // Without a stored choice the session attribute is left untouched rather than given a default.
    if (settings.contains(QStringLiteral("runInBackground")))
        session->setAttribute(QStringLiteral("settings_run_in_background_context"),
                              settings.value(QStringLiteral("runInBackground")));
}

void TavrelBrain::userHasLogout() { st().loginDone = false; }

void TavrelBrain::readWelcomeStatement() {
    st();
    auto session = services().session;
    QString name = session ? session->getUserFirstName() : QString();
    // The first name is preferred; the username takes its place when the name is null or empty.
    if (name.isEmpty()) name = username();
    const QString sentence = getStatementForType(3, QStringLiteral("welcome"), name, 3);
    if (auto v = vic()) v->readUnInterruptedSentence(sentence, nullptr, 0, true, false);
}

void TavrelBrain::logout(const void*) {
    // The login flag is not changed here; userHasLogout() does that.
    st();
    auto& svc = services();
    if (svc.socialAccount) svc.socialAccount->disconnectFBAccount();
    if (auto v = vic()) v->readUnInterruptedSentence(QStringLiteral("."), nullptr, 2, false, false);
    if (svc.session) {
        svc.session->clearSettings(QStringLiteral("silentLoginSettings"), QStringLiteral("0"), QString());
        svc.session->removeUserAttributes();
    }
    if (svc.application) svc.application->showLoginWindow();
}

void TavrelBrain::applicationWillGoToBackground() {
    BrainState& s = st();
    // The tracker reports emotion changes through the callback it got at set-up. Running it before
    // the save lets those changes reach the stored emotion states.
    if (s.userActionsTracker) s.userActionsTracker->reflectActivityToEmotion();
    if (s.emotionEngine) s.emotionEngine->saveCurrentEmotionStates(username());
}

void TavrelBrain::applicationWillClose() {
    applicationWillGoToBackground();
    if (auto app = services().application) app->playSystemSound(raw().goodByeSound);
}

// ---------------------------------------------------------------- idle

void TavrelBrain::setIsNavigationMode(bool navigationMode) {
    resetIdleTimer();
    st().navigationMode = navigationMode;
}

void TavrelBrain::resetIdleTimer() {
    BrainState& s = st();
    // Moves the next tick a full interval ahead of now, so repeated calls keep putting off the
    // idle action.
    if (s.idleTimer) s.idleTimer->setNextFireDate(now() + kIdleInterval);
}

void TavrelBrain::doIdleAction() {
    BrainState& s = st();
    if (!s.navigationMode) return;
    // Cleared before the dialog is looked at, so later ticks return at once until
    // setIsNavigationMode(true) is called again.
    s.navigationMode = false;
    DialogInterface* alert = getTheAlert();
    if (alert && alert->isShown() && now() - alert->timeSinceShown() >= kIdleInterval)
        alert->hideDialogWithDismissClicked();
}

// ---------------------------------------------------------------- dialogs

DialogInterface* TavrelBrain::getTheAlert() {
    // One dialog is created on demand and then reused by presentDialogWithMessage. The pointer is
    // borrowed, and is null when no dialog service is present.
    BrainState& s = st();
    if (!s.theAlert) {
        if (auto dialogs = services().dialogs)
            s.theAlert = dialogs->createDialog(QStringLiteral(""), QStringLiteral(""), nullptr, QStringLiteral(""));
    }
    return s.theAlert.get();
}

DialogInterface* TavrelBrain::presentDialogWithMessage(const QString& message, const QString& title,
                                                       DialogDelegate* delegate, bool isSpeakable,
                                                       bool autoDismiss, int dialogType, bool enableInput,
                                                       const QString& spokenSentence,
                                                       const QStringList& buttonTitles) {
    BrainState& s = st();
    if (!s.theAlert) {
        if (auto dialogs = services().dialogs) s.theAlert = dialogs->createDialog(title, message, delegate, spokenSentence);
    }
    // Only one of the two overlays should be on screen, so the options view goes before the dialog
    // is shown. presentOptionViewWithQuestion does the reverse.
    if (s.theOptionView && s.theOptionView->isShown()) s.theOptionView->hide();
    DialogInterface* d = s.theAlert.get();
    if (!d) return nullptr;
    // The dialog is reused, so captions from its last use are cleared first. With the single title
    // "OK", button 1 shows it and button 2 stays without text; titles after the second are
    // ignored.
    d->setButton1Text(QString());
    d->setButton2Text(QString());
    if (!buttonTitles.isEmpty()) {
        d->setButton1Text(buttonTitles.at(0));
        if (buttonTitles.size() > 1) d->setButton2Text(buttonTitles.at(1));
    }
    d->setDialogType(dialogType);
    d->setMessage(message);
    d->setTitle(title);
    d->setSpokenSentence(spokenSentence);
    d->setAutoDismiss(autoDismiss);
    d->setSpeakable(isSpeakable);
    d->setEnableInput(enableInput);
    // Shown last, when the texts, the type and the flags are already in place.
    d->show();
    return d;
}

OptionsViewInterface* TavrelBrain::presentOptionViewWithQuestion(const QString& question, DialogDelegate* delegate) {
    BrainState& s = st();
    if (!s.theOptionView) {
        if (auto dialogs = services().dialogs) s.theOptionView = dialogs->createOptionsView(question, delegate);
    }
    OptionsViewInterface* o = s.theOptionView.get();
    if (!o) return nullptr;
    // A view that is still up from an earlier question is hidden first, so that show() below
    // presents it anew with the new text.
    if (o->isShown()) o->hide();
    if (s.theAlert && s.theAlert->isShown()) s.theAlert->hide();
    o->setQuestionText(question);
    o->show();
    return o;
}

// ---------------------------------------------------------------- emotions and sentences

EmotionValues TavrelBrain::getCurrentEmotionState() {
    auto& s = st();
    return s.emotionEngine ? s.emotionEngine->currentEmotionValues() : EmotionValues{};
}

void TavrelBrain::increaseEmotionParameter(int emotionParameter, int percentage) {
    BrainState& s = st();
    // Also the target of the tracker's callback. The engine is looked up on each call, so the
    // callback does no harm after finalizeClass has dropped it.
    if (s.emotionEngine) s.emotionEngine->increaseEmotionParameter(emotionParameter, percentage);
    if (s.chart) s.chart->setNeedsDisplay();
}

QString TavrelBrain::getStatementForType(int type, const QString& toDo, const QString& what, int sentenceType) {
    st();
    auto generator = services().sentenceGenerator;
    // Without a generator the result is a null string, which viewHeaderChanged tells apart from an
    // empty sentence in one of its cases.
    return generator ? generator->getCandidateSentenceByType(type, toDo, what, sentenceType) : QString();
}

std::unique_ptr<EnvironmentalSensorInterface> TavrelBrain::createEnvironmentalSensor() {
    st();
    auto& make = services().makeEnvironmentalSensor;
    return make ? make() : nullptr;
}

// ---------------------------------------------------------------- sound

QVariantMap TavrelBrain::getSavedSoundProperties() {
    st();
    auto session = services().session;
    QVariantMap props = session ? session->loadSettings(kSoundOwner, QStringLiteral("0"), username()) : QVariantMap();
    // The default goes only into the returned map and is not saved, so a user who never chose a
    // speed has no stored value.
    if (!props.contains(kSpeedKey)) props.insert(kSpeedKey, kDefaultSpeed);
    return props;
}

void TavrelBrain::setSoundProperties(const QVariantMap& properties) {
    // Text that is not a number converts to 0 and is passed on as speed 0. A map without the key
    // changes nothing.
    if (properties.contains(kSpeedKey)) changeSoundProperties(0, properties.value(kSpeedKey).toDouble());
}

void TavrelBrain::changeSoundProperties(int property, double value) {
    st();
    if (property != 0) return;
    // The conversion cuts off the fraction, so 42.9 is sent as 42.
    if (auto v = vic()) v->changeSoundSpeed(int(value));
}

// Stores a speed that has already changed; it does not pass it to the voice controller, which is
// the job of changeSoundProperties.
void TavrelBrain::soundPropertiesChanged(int property, std::optional<double> value) {
    st();
    if (property != 0 || !value) return;
    auto session = services().session;
    if (!session) return;
    const QString user = username();
    // Reads the stored map, changes one key and writes it back, so other settings under the same
    // owner survive. The speed is saved as whole-number text: 55.7 becomes "55".
    QVariantMap props = session->loadSettings(kSoundOwner, QStringLiteral("0"), user);
    props.insert(kSpeedKey, QString::number(qint64(*value)));
    session->saveSettings(kSoundOwner, QStringLiteral("0"), user, props);
}

void TavrelBrain::addSoundChangeListener(SoundChangeListener* listener) {
    auto& list = st().soundChangeListeners;
    // Null and repeated registrations are ignored, so a listener is told once per change and one
    // removal is enough.
    if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void TavrelBrain::removeSoundChangeListener(SoundChangeListener* listener) {
    auto& list = st().soundChangeListeners;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void TavrelBrain::notifySoundChangeListeners(int code) {
    // A listener may remove itself while being told.
    const std::vector<SoundChangeListener*> listeners = st().soundChangeListeners;
    // The loop walks the copy, so a listener removed by another one during this round may still be
    // called and must stay alive until the round ends.
    for (SoundChangeListener* l : listeners) {
        switch (code) {
        case SoundChangeReadingStarted: l->readingStarted(); break;
        case SoundChangeReadingStopped: l->readingStopped(); break;
        case SoundChangeReadingPaused: l->readingPaused(); break;
        case SoundChangeBecameDeaf: l->hearingStatus(0); break;
        case SoundChangeAttentionLost: l->hearingStatus(1); break;
        case SoundChangeAttentionBegun: l->hearingStatus(2); break;
        default: logLine(LogLevel::Debug, "TavrelBrain", QStringLiteral("unsupported status for vic")); break;
        }
    }
}

// ---------------------------------------------------------------- user actions

void TavrelBrain::userInitiateAction(int action, int index) {
    st();
    auto v = vic();
    if (!v) return;
    if (action == 0 && index == 0) v->listen();
    else if (action == 1 && index == 0) v->speak(false);
    else if (action == 1 && index == 1) v->speak(true);
}

// ---------------------------------------------------------------- active view

BrainViewProtocol* TavrelBrain::getActiveView() {
    NavigationHost* nav = st().mainNavController;
    if (!nav) return nullptr;
    BrainViewProtocol* top = nav->topView();
    if (!top) return nullptr;
    // A tutorial takes precedence over the top view, but it is only looked for when there is a top
    // view.
    if (nav->isTutorialOnScreen()) return nav->tutorialView();
    return top;
}

bool TavrelBrain::handlesViewNotification(BrainViewProtocol* view) {
    BrainViewProtocol* active = getActiveView();
    // Drops notifications from views in the background. They are let through when there is no
    // active view or when the active one has no superview, since it cannot be the one the user is
    // looking at. A null view can pass as well, so callers check for null themselves.
    return view == active || !active || !active->hasSuperview();
}

void TavrelBrain::commandsChanged(BrainViewProtocol* view) {
    if (!handlesViewNotification(view)) return;
    auto v = vic();
    if (!v) return;
    v->commandChanged();
    v->initCurrentCommandsByName(QString());
    // A null view, or one that does not implement an operation, leaves its map empty. The empty
    // map is still sent, so the controller gets all three command types before the commit.
    QVariantMap acoustic, viewCommands, custom;
    if (view) view->getViewAcousticCommands(acoustic);
    v->changeCurrentCommands(acoustic, CommandSetTypeAcoustic);
    if (view) view->getViewCommand(viewCommands);
    v->changeCurrentCommands(viewCommands, CommandSetTypeView);
    if (view) view->getViewCustomCommand(custom);
    v->changeCurrentCommands(custom, CommandSetTypeCustom);
    // Must follow the three changes above, as it closes the set that was begun with
    // initCurrentCommandsByName.
    v->commitCurrentCommands();
}

void TavrelBrain::layoutDidFinished(BrainViewProtocol* view) {
    if (!handlesViewNotification(view)) return;
    if (view) {
        // The speech listener is set before the header is changed, so the controller already knows
        // this view when it receives new text.
        if (TalkingObjectProtocol* talking = view->asTalkingObject()) {
            if (auto v = vic()) v->setCurrentSpeechListener(talking);
        }
    }
    commandsChanged(view);
    viewHeaderChanged(view);
}

void TavrelBrain::lazyFetchDidFinished(BrainViewProtocol* view) {
    if (!handlesViewNotification(view) || !view) return;
    auto content = view->getCurrentReadableContent();
    // Stops only when the view does not implement the operation. An empty list, which stands for
    // nil, still goes to the controller for the kinds below.
    if (!content) return;
    auto v = vic();
    if (!v) return;
    const BrainViewKind kind = view->brainViewKind();
    // Grouped lists with an add cell and full grids neither hand over their content nor have it
    // read. Kinds such as SpacedGrid or LoginPanel hand it over but are not read aloud, as they
    // reach the default case below.
    if (kind != BrainViewKind::GroupedListWithAddCell && kind != BrainViewKind::FullGrid)
        v->changeCurrentReadableContent(*content);
    switch (kind) {
    case BrainViewKind::LoadMoreList:
    case BrainViewKind::HeaderBodyPager:
    case BrainViewKind::HeaderBodyItemsPager:
    case BrainViewKind::HelpView:
    case BrainViewKind::TutorialView:
    case BrainViewKind::CommentView: v->readContent(); break;
    default: break;
    }
}

void TavrelBrain::viewHeaderChanged(BrainViewProtocol* view) {
    if (!handlesViewNotification(view)) return;
    auto v = vic();
    if (!v) return;
    // Sent even for a null view or one without a description, so the controller learns of the
    // change although no new header follows.
    v->contentChanged();
    if (!view) return;
    const auto description = view->getCurrentContentDescription();
    // Two kinds of absence differ here: a view that does not implement the description gets no
    // header at all, while one that returns a null string goes on to its own case or the default
    // header.
    if (!description) return;
    const QString d = *description;
    const BrainViewKind kind = view->brainViewKind();

    switch (kind) {
    case BrainViewKind::HeaderBodyPager:
    case BrainViewKind::HeaderBodyItemsPager:
    case BrainViewKind::CommentView:
    case BrainViewKind::TutorialView:
        if (!d.isNull()) {
            v->changeCurrentReadableHeader(d);
            return;
        }
        break;
    case BrainViewKind::HelpView:
        v->changeCurrentReadableHeader(d.isNull() ? QStringLiteral("What do you want me to help you with?") : d);
        return;
    case BrainViewKind::LoginPanel:
        if (!d.isNull()) {
            QString text = d;
            auto guide = services().guideMessage;
            if (d == QLatin1String("LoginView"))
                text = guide ? guide(QStringLiteral("LoginView"), QStringLiteral("WelcomeMessage")) : QString();
            else if (d == QLatin1String("RegisterView"))
                text = guide ? guide(QStringLiteral("RegisterView"), QStringLiteral("NewUserMessage")) : QString();
            // The two known names are replaced by guide messages and other text is kept as it is.
            // With "LoginView" and a guide that answers "Hello", the header is " . Hello".
            v->changeCurrentReadableHeader(QStringLiteral(" . %1").arg(text));
            return;
        }
        break;
    case BrainViewKind::GroupedListWithAddCell:
        if (!d.isNull()) {
            QString s1 = getStatementForType(1, QStringLiteral("select"), d, 1);
            const QString s2 = getStatementForType(16, QStringLiteral(""), d, 1);
            v->setCommandsContainerCurrentView(s2);
            const auto content = view->getCurrentReadableContent();
            // Nothing to select from, so the header invites the user to create an item instead.
            // Unlike the default header below, a view that does not implement its content counts
            // as empty here.
            if (!content || content->isEmpty()) s1 = getStatementForType(15, QStringLiteral("create"), d, 1);
            if (!s1.isNull()) v->changeCurrentReadableHeader(s1);
            return;
        }
        break;
    default: break;
    }

    // Default header.
    const QString s1 = getStatementForType(1, QStringLiteral("select"), d, 1);
    const QString s2 = getStatementForType(16, QStringLiteral(""), d, 1);
    v->setCommandsContainerCurrentView(s2);
    const auto content = view->getCurrentReadableContent();
    // Only content that is implemented and empty gives a null header. When the operation is not
    // implemented, nothing is known about the items and the select sentence stays.
    const QString header = (content && content->isEmpty()) ? QString() : s1;
    v->changeCurrentReadableHeader(header);
}

void TavrelBrain::contextChanged() {
    st();
    if (auto v = vic()) v->contextChanged();
}

// ---------------------------------------------------------------- the core object

TavrelBrainCore::TavrelBrainCore() {
    // The callbacks capture this, so the object must be neither copied nor moved while registered,
    // and the destructor has to take the registration back.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(TavrelBrain::kWillResignActiveNotification), nullptr,
                       [this](const Notification&) { handleNotActiveNotification(); });
    center.addObserver(this, QString::fromLatin1(TavrelBrain::kDidBecomeActiveNotification), nullptr,
                       [this](const Notification&) { handleActiveNotification(); });
}

TavrelBrainCore::~TavrelBrainCore() { NotificationCenter::defaultCenter().removeObserver(this); }

void TavrelBrainCore::handleNotActiveNotification() {
    // The hooks are empty until setFirstResponderHooks is called, and calling an empty
    // std::function would throw.
    if (resign_) resign_();
}

void TavrelBrainCore::handleActiveNotification() {
    if (become_) become_();
}

void TavrelBrainCore::setFirstResponderHooks(std::function<void()> resign, std::function<void()> become) {
    resign_ = std::move(resign);
    become_ = std::move(become);
}

}  // namespace tavrel
