#pragma once
#include <QRect>
#include <array>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// The coordinator's seams: small interfaces for everything it reaches
// outside the brain (screens, dialogs, storage, session, personality,
// platform). The real implementations plug in through BrainServices;
// tests use recording fakes.
namespace tavrel {

class BrainViewProtocol;

// Seconds since 1970.
class BrainClock {
public:
    virtual ~BrainClock() = default;
    virtual double now() const = 0;
};

// The process random generator (srand/rand).
class BrainRandomSource {
public:
    virtual ~BrainRandomSource() = default;
    virtual void seed(unsigned int seed) = 0;
    virtual int next() = 0;
};

// A repeating timer whose next firing can be pushed back.
class BrainRepeatingTimer {
public:
    virtual ~BrainRepeatingTimer() = default;
    virtual void setNextFireDate(double secondsSince1970) = 0;
    virtual void invalidate() = 0;
};

class BrainScheduler {
public:
    virtual ~BrainScheduler() = default;
    // Repeats `action` every `periodSeconds` on the main run loop.
    virtual std::unique_ptr<BrainRepeatingTimer> scheduleRepeating(double periodSeconds,
                                                                   std::function<void()> action) = 0;
};

// The root navigation controller as the brain sees it.
class NavigationHost {
public:
    virtual ~NavigationHost() = default;
    // The top controller's view when it conforms to BrainViewProtocol, else null.
    virtual BrainViewProtocol* topView() = 0;
    // Whether the tutorial's view is in a superview (on screen), and that view.
    virtual bool isTutorialOnScreen() = 0;
    virtual BrainViewProtocol* tutorialView() = 0;
    // Whether the top controller is a TavrelViewController (a screen built from a skeleton).
    virtual bool topControllerIsTavrelViewController() = 0;
    // Whether that controller's model is an ItemModel.
    virtual bool topControllerModelIsItemModel() = 0;
    // Whether that controller's view is already the help view.
    virtual bool topViewIsHelpView() = 0;
    virtual void titleTouch() = 0;  // go to the dashboard
    virtual void showHelp() = 0;
    virtual void popViewControllerAnimated(bool animated) = 0;
};

// The object a dialog reports its button presses to (optional callback).
class DialogDelegate {
public:
    virtual ~DialogDelegate() = default;
    virtual bool didDismissDialogWithIndex(int /*index*/) { return false; }
};

// The shared question panel.
class OptionsViewInterface {
public:
    virtual ~OptionsViewInterface() = default;
    virtual bool isShown() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setQuestionText(const QString& text) = 0;
};

// The shared spoken dialog (a question panel with title, buttons and input).
class DialogInterface : public OptionsViewInterface {
public:
    virtual void setButton1Text(const QString& text) = 0;  // null: no button
    virtual void setButton2Text(const QString& text) = 0;
    virtual void setDialogType(int dialogType) = 0;
    virtual void setMessage(const QString& message) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setSpokenSentence(const QString& sentence) = 0;
    virtual void setAutoDismiss(bool autoDismiss) = 0;
    virtual void setSpeakable(bool speakable) = 0;
    virtual void setEnableInput(bool enableInput) = 0;
    // The moment of the last show, seconds since 1970.
    virtual double timeSinceShown() const = 0;
    // Hides as if dismissed (a confirmation dialog answers "no").
    virtual void hideDialogWithDismissClicked() = 0;
    // The text of the input field; null when there is none.
    virtual QString inputText() const = 0;
};

class DialogFactory {
public:
    virtual ~DialogFactory() = default;
    virtual std::shared_ptr<DialogInterface> createDialog(const QString& title, const QString& message,
                                                          DialogDelegate* delegate,
                                                          const QString& spokenSentence) = 0;
    virtual std::shared_ptr<OptionsViewInterface> createOptionsView(const QString& question,
                                                                    DialogDelegate* delegate) = 0;
};

// The application delegate and platform services the coordinator uses.
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;
    virtual void showLoginWindow() = 0;
    // A short system sound from the bundle; 0 when it cannot be made.
    virtual int createSystemSound(const QString& resource, const QString& type) = 0;
    virtual void playSystemSound(int soundId) = 0;
    // Text of a bundle resource; nullopt when it cannot be read.
    virtual std::optional<QByteArray> readResource(const QString& name) = 0;
};

// The process-wide session and its settings API (owner, id, user rows).
class BrainSession {
public:
    virtual ~BrainSession() = default;
    virtual QString getUsername() = 0;       // null when nobody is signed in
    virtual QString getUserFirstName() = 0;  // null or empty when unknown
    virtual void setAttribute(const QString& key, const QVariant& value) = 0;
    virtual void removeUserAttributes() = 0;
    // A null user matches every user.
    virtual QVariantMap loadSettings(const QString& owner, const QString& id, const QString& user) = 0;
    virtual void saveSettings(const QString& owner, const QString& id, const QString& user,
                              const QVariantMap& values) = 0;
    virtual void clearSettings(const QString& owner, const QString& id, const QString& user) = 0;
};

// The stored user activities (one row per type, action, item, parent and user).
class UserActivityStore {
public:
    virtual ~UserActivityStore() = default;
    virtual void storeActivityByType(int type, int action, const QString& parentID, const QString& itemID,
                                     const QString& userId) = 0;
    // Seconds since 1970 of the latest matching row; nullopt when none.
    virtual std::optional<double> loadLastActivityByType(int type, int action, const QString& parentID,
                                                         const QString& itemID, const QString& userId) = 0;
    // The ids (decimal text) of the skills held in the local database, in the store's order.
    virtual QStringList getAvailableSkillIds() = 0;
};

// The values of one emotion wheel in wheel order.
using EmotionValues = std::array<float, 16>;

// The personality's emotion engine.
class EmotionEngineInterface {
public:
    virtual ~EmotionEngineInterface() = default;
    virtual void loadSavedEmotionStates(const QString& username) = 0;
    virtual void saveCurrentEmotionStates(const QString& username) = 0;
    // Raises one EmotionParameter of the current mood wheel.
    virtual void increaseEmotionParameter(int emotionParameter, int percentage) = 0;
    // The sixteen values of the current mood wheel, pride (0) to anger (15).
    virtual EmotionValues currentEmotionValues() const { return {}; }
};

// The sentence generator over the knowledge base. Null results mean none.
class SentenceGeneratorInterface {
public:
    virtual ~SentenceGeneratorInterface() = default;
    // `what` may be null (the generator then says "this item").
    virtual QString getCandidateSentenceByType(int type, const QString& toDo, const QString& what,
                                               int sentenceType) = 0;
    virtual QString getAnswer(const QString& question) = 0;
    virtual QString getAnswerWithIdentifier(const QString& question, const QString& identifier) = 0;
    virtual void setEmotionEngine(EmotionEngineInterface* engine) = 0;
};

// The social-network account.
class SocialAccountInterface {
public:
    virtual ~SocialAccountInterface() = default;
    virtual void disconnectFBAccount() = 0;
};

// The battery sensor: a fraction 0..1, or -1.0 when the platform cannot tell.
class EnvironmentalSensorInterface {
public:
    virtual ~EnvironmentalSensorInterface() = default;
    virtual double getBatterLevel() = 0;
};

// The mood chart view (never placed in a window).
class EmotionChartInterface {
public:
    virtual ~EmotionChartInterface() = default;
    virtual void setNeedsDisplay() = 0;
};

}  // namespace tavrel
