#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "brain/core/BaseStateMachine.h"
#include "brain/core/BrainSeams.h"
#include "brain/core/VoiceTypes.h"

namespace tavrel {

class BaseStateMachine;
class BrainViewProtocol;
class Communicator;
class SoundChangeListener;
class Stimulus;
class TavrelBrainCore;
class UserActionsTracker;
class VoiceInteractionControllerInterface;

// What the coordinator is built from. Set before the first class message
// (the application does it in main; tests per test). Anything left empty
// gets a harmless stand-in, except the clock, random source and scheduler,
// which default to the real ones.
struct BrainServices {
    std::function<std::unique_ptr<VoiceInteractionControllerInterface>()> makeVoiceInteractionController;
    std::function<std::unique_ptr<EmotionEngineInterface>()> makeEmotionEngine;
    // The second state machine (phone calls); none when empty.
    std::function<std::unique_ptr<BaseStateMachine>()> makePhoneCallStateMachine;
    // The coordinator's own request layer (questions and feedback); none when empty.
    std::function<std::unique_ptr<Communicator>()> makeCommunicator;
    // The tracker's own database manager.
    std::function<std::unique_ptr<UserActivityStore>()> makeActivityStore;
    std::function<std::unique_ptr<EnvironmentalSensorInterface>()> makeEnvironmentalSensor;
    std::function<std::shared_ptr<EmotionChartInterface>(const QRect& frame)> makeStateChart;
    // The guide message of a view's part ("LoginView", "WelcomeMessage").
    std::function<QString(const QString& view, const QString& part)> guideMessage;
    std::shared_ptr<SentenceGeneratorInterface> sentenceGenerator;
    std::shared_ptr<BrainSession> session;
    std::shared_ptr<SocialAccountInterface> socialAccount;
    std::shared_ptr<ApplicationHost> application;
    std::shared_ptr<DialogFactory> dialogs;
    std::shared_ptr<BrainClock> clock;
    std::shared_ptr<BrainRandomSource> random;
    std::shared_ptr<BrainScheduler> scheduler;
    // The typed question and feedback prompts, and their release at
    // finalizeClass; not offered when empty.
    std::function<void()> askQuestion;
    std::function<void()> getUserFeedback;
    std::function<void()> finalizeQuestions;
};

// The one coordinator of the assistant, used only through class operations.
// Its state is set up on the first class message. Main thread only.
class TavrelBrain {
public:
    static constexpr double kIdleInterval = 60.0;
    static constexpr const char* kWillResignActiveNotification = "ApplicationWillResignActiveNotification";
    static constexpr const char* kDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";

    // Wiring (not part of the coordinator's behaviour).
    static void setServices(BrainServices services);
    // Drops every piece of state, so the next class message sets up afresh
    // (tests, and the end of the process after finalizeClass).
    static void reset();

    // Set-up and access.
    static void initialize();
    static VoiceInteractionControllerInterface* getVIC();
    static UserActionsTracker* getUserActionsTracker();
    static EmotionChartInterface* getStateChart();
    static NavigationHost* getMainNavController();
    static void setMainNavController(NavigationHost* controller);
    static const std::vector<SoundChangeListener*>& getSoundChangeListeners();
    static EmotionEngineInterface* getEmotionEngine();
    static SentenceGeneratorInterface* getSentenceGenerator();
    static TavrelBrainCore* getTheCore();
    // The coordinator's own request layer (null when none was made).
    static Communicator* getComm();
    static bool isUserLoggedIn();
    static bool isNewUser();
    static bool isNavigationMode();
    static bool canSpeak();
    static void finalizeClass();

    // Typed question and feedback prompts.
    static void askQuestion();
    static void getUserFeedback();

    // State machines.
    static void respondToStimulus(const Stimulus& stimulus);
    static const std::vector<std::unique_ptr<BaseStateMachine>>& getStateMachines();
    static int getActiveStateMachineIndex();

    // Listening holds.
    static void viewEnteredEditMode(const void* view = nullptr);
    static void aBlockingUIAlertWillBeShownBy(const QString& label = QString());
    static void viewFinishedEditMode(const void* view = nullptr);
    static void aBlockingUIAlertWillBeHiddenBy(const QString& label = QString());
    static int getNumberOfDisableListeningRequests();

    // Session and application state.
    static void userDidFinishLogin(bool readWelcome);
    static void userHasLogin();
    static void userHasLogout();
    static void logout(const void* sender = nullptr);
    static void applicationWillGoToBackground();
    static void applicationWillClose();
    static void readWelcomeStatement();

    // Idle.
    static void setIsNavigationMode(bool navigationMode);
    static void resetIdleTimer();
    static void doIdleAction();

    // Dialogs and panels.
    static DialogInterface* getTheAlert();
    // Only the first two button titles are used.
    static DialogInterface* presentDialogWithMessage(const QString& message, const QString& title,
                                                     DialogDelegate* delegate, bool isSpeakable, bool autoDismiss,
                                                     int dialogType, bool enableInput,
                                                     const QString& spokenSentence,
                                                     const QStringList& buttonTitles);
    static OptionsViewInterface* presentOptionViewWithQuestion(const QString& question, DialogDelegate* delegate);

    // Emotions and sentences.
    static void increaseEmotionParameter(int emotionParameter, int percentage);
    // The current mood wheel's values (all 0 without an emotion engine).
    static EmotionValues getCurrentEmotionState();
    static QString getStatementForType(int type, const QString& toDo, const QString& what, int sentenceType);
    // A fresh battery sensor (null when the platform has none).
    static std::unique_ptr<EnvironmentalSensorInterface> createEnvironmentalSensor();

    // Sound.
    static QVariantMap getSavedSoundProperties();
    static void setSoundProperties(const QVariantMap& properties);
    static void changeSoundProperties(int property, double value);
    // A nullopt value stands for nil.
    static void soundPropertiesChanged(int property, std::optional<double> value);
    static void addSoundChangeListener(SoundChangeListener* listener);
    static void removeSoundChangeListener(SoundChangeListener* listener);
    static void notifySoundChangeListeners(int soundChangeCode);

    // User actions of the sound control bar.
    static void userInitiateAction(int action, int index);

    // Active view and view notifications.
    static BrainViewProtocol* getActiveView();
    static void commandsChanged(BrainViewProtocol* view);
    static void viewHeaderChanged(BrainViewProtocol* view);
    static void lazyFetchDidFinished(BrainViewProtocol* view);
    static void layoutDidFinished(BrainViewProtocol* view);
    static void contextChanged();

private:
    static bool handlesViewNotification(BrainViewProtocol* view);
};

// The coordinator's delegate object: application activity notifications
// (and the prompts' callbacks of the question and feedback flows).
class TavrelBrainCore {
public:
    TavrelBrainCore();
    ~TavrelBrainCore();
    TavrelBrainCore(const TavrelBrainCore&) = delete;
    TavrelBrainCore& operator=(const TavrelBrainCore&) = delete;

    void handleNotActiveNotification();
    void handleActiveNotification();
    // The prompt text view on screen gives up / takes back the keyboard.
    void setFirstResponderHooks(std::function<void()> resign, std::function<void()> become);

private:
    std::function<void()> resign_;
    std::function<void()> become_;
};

}  // namespace tavrel
