/*
 * A test gets a whole coordinator from FakeBrainWorld, which builds the shared fakes, wraps them
 * in a BrainServices whose factories make the remaining ones on demand, and hands that to
 * TavrelBrain. The usual path is to construct the world, set public fields on the fakes, call
 * start(), drive the coordinator, then check the journal. The fakes mostly do not simulate
 * effects: a call is noted down and a preset value is returned. The clock, the random source, the
 * scheduler and the activity store write no journal entries, so a test reads their public fields
 * instead. Time stands still until a test writes the clock or calls FakeScheduler::advanceTo().
 */
#pragma once
// Recording fakes of the coordinator's seams, for tests of the brain and of
// the parts that talk to it. Every fake writes what it was asked into one
// shared, ordered journal, so a test can check sequences across fakes.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "brain/core/BrainSeams.h"
#include "brain/core/BrainViewProtocol.h"
#include "brain/core/SoundChangeListener.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/VoiceInteractionControllerInterface.h"
#include "brain/core/VoiceListeners.h"

namespace tavrel::fakes {

// Entries are plain text compared exactly, so a test has to spell an entry just as the fake
// formats it, arguments included. Changing a format string in a fake therefore breaks the tests
// that quote it.
class Journal {
public:
    void add(const QString& entry) { entries_.push_back(entry); }
    const std::vector<QString>& entries() const { return entries_; }
    QStringList list() const { return QStringList(entries_.begin(), entries_.end()); }
    // Entries that start with the prefix, in order.
    QStringList starting(const QString& prefix) const {
        // With the prefix "vic." this keeps the voice controller's calls and drops those of the
        // other fakes.
        QStringList out;
        for (const auto& e : entries_)
            if (e.startsWith(prefix)) out << e;
        return out;
    }
    bool contains(const QString& entry) const {
        // Matches a whole entry and not a part of one: after "vic.speak(YES)" was written,
        // contains("vic.speak") is still false.
        return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
    }
    int count(const QString& entry) const { return int(std::count(entries_.begin(), entries_.end(), entry)); }
    // The journal is shared, so this forgets the calls of the other fakes too. Records held
    // outside it, such as FakeVoiceController::spoken or FakeSession::settings, stay.
    void clear() { entries_.clear(); }

private:
    std::vector<QString> entries_;
};

// Keeps a null string apart from an empty one in the journal, because the interfaces give null its
// own meaning (for a header it means no header). A null header is written as
// "vic.changeCurrentReadableHeader(nil)", an empty one as "vic.changeCurrentReadableHeader()".
inline QString orNil(const QString& s) { return s.isNull() ? QStringLiteral("nil") : s; }
inline QString yn(bool b) { return b ? QStringLiteral("YES") : QStringLiteral("NO"); }

// Stands in for the voice controller without any speech state of its own. respondToSignal() and
// listen() leave the state field as it is, so a test that needs the coordinator to see another
// VoiceState must write the field itself.
class FakeVoiceController : public VoiceInteractionControllerInterface {
public:
    explicit FakeVoiceController(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    int state = VoiceStateActive;
    // The answer of changeSoundSpeed(). Set it to false to act out a refused speed; the percentage
    // itself is not checked.
    bool speedAccepted = true;
    // Sentences read, in order ("say:" uninterrupted, "interrupt:" interrupted).
    QStringList spoken;
    // Parallel to commandSetTypes: index n in both belongs to the nth changeCurrentCommands()
    // call. The full map is kept here because the journal shows just its "commands" list.
    std::vector<QVariantMap> commandSets;  // by call
    std::vector<int> commandSetTypes;

    void respondToSignal(int s) override { j_->add(QStringLiteral("vic.respondToSignal(%1)").arg(s)); }
    void switchToRecognitionMode(int m) override { j_->add(QStringLiteral("vic.switchToRecognitionMode(%1)").arg(m)); }
    int activeState() const override { return state; }
    void listen() override { j_->add(QStringLiteral("vic.listen")); }
    void speak(bool resume) override { j_->add(QStringLiteral("vic.speak(%1)").arg(yn(resume))); }
    bool changeSoundSpeed(int p) override {
        j_->add(QStringLiteral("vic.changeSoundSpeed(%1)").arg(p));
        return speedAccepted;
    }
    // The listener is noted as present or absent and is not called back, so a test that wants
    // sentenceFinishedReading() or sentenceDropped() to happen must call the listener itself.
    void readInterruptedSentence(const QString& s, SentencePromptListener* l, bool c, bool ads) override {
        spoken << QStringLiteral("interrupt:") + orNil(s);
        j_->add(QStringLiteral("vic.readInterrupted(%1,%2,%3,%4)").arg(orNil(s), l ? "listener" : "nil", yn(c), yn(ads)));
    }
    void readUnInterruptedSentence(const QString& s, SentencePromptListener* l, int p, bool c, bool ads) override {
        spoken << QStringLiteral("say:") + orNil(s);
        // Each arg() call fills the lowest numbered markers still left, so the chain must follow
        // their order: text and listener take %1 and %2, the priority %3, the two flags %4 and %5.
        // "Hello" with no listener, priority 2, true and false gives
        // "vic.readUnInterrupted(Hello,nil,2,YES,NO)".
        j_->add(QStringLiteral("vic.readUnInterrupted(%1,%2,%3,%4,%5)")
                    .arg(orNil(s), l ? "listener" : "nil")
                    .arg(p)
                    .arg(yn(c), yn(ads)));
    }
    void changeCurrentReadableHeader(const QString& h) override {
        j_->add(QStringLiteral("vic.changeCurrentReadableHeader(%1)").arg(orNil(h)));
    }
    void changeCurrentReadableContent(const QStringList& c) override {
        // An empty list is written as "vic.changeCurrentReadableContent()", and two sentences A
        // and B as "vic.changeCurrentReadableContent(A|B)".
        j_->add(QStringLiteral("vic.changeCurrentReadableContent(%1)").arg(c.join('|')));
    }
    void readContent() override { j_->add(QStringLiteral("vic.readContent")); }
    void setCurrentSpeechListener(TalkingObjectProtocol* l) override {
        j_->add(QStringLiteral("vic.setCurrentSpeechListener(%1)").arg(l ? "view" : "nil"));
    }
    void contextChanged() override { j_->add(QStringLiteral("vic.contextChanged")); }
    void contentChanged() override { j_->add(QStringLiteral("vic.contentChanged")); }
    void commandChanged() override { j_->add(QStringLiteral("vic.commandChanged")); }
    void initCurrentCommandsByName(const QString& n) override {
        j_->add(QStringLiteral("vic.initCurrentCommandsByName(%1)").arg(orNil(n)));
    }
    void changeCurrentCommands(const QVariantMap& d, int t) override {
        commandSets.push_back(d);
        commandSetTypes.push_back(t);
        // Commands "back" and "home" of type 0 give "vic.changeCurrentCommands(back|home,0)". A
        // map without a "commands" key still gets an entry, with nothing before the comma.
        j_->add(QStringLiteral("vic.changeCurrentCommands(%1,%2)")
                    .arg(d.value(QStringLiteral("commands")).toStringList().join('|'))
                    .arg(t));
    }
    void commitCurrentCommands() override { j_->add(QStringLiteral("vic.commitCurrentCommands")); }
    void generateCustomContextCommands(const QStringList& p) override {
        j_->add(QStringLiteral("vic.generateCustomContextCommands(%1)").arg(p.join('|')));
    }
    void setCommandsContainerCurrentView(const QString& s) override {
        j_->add(QStringLiteral("vic.setCurrentView(%1)").arg(orNil(s)));
    }

private:
    std::shared_ptr<Journal> j_;
};

// A view with every protocol operation switchable between "implemented"
// and "not implemented".
class FakeView : public BrainViewProtocol, public TalkingObjectProtocol {
public:
    // The name starts the journal entries of this view, so several views can share one journal: a
    // view named "list" writes "list.executeShare".
    FakeView(std::shared_ptr<Journal> j, QString name) : j_(std::move(j)), name_(std::move(name)) {}

    bool superview = true;
    BrainViewKind kind = BrainViewKind::Other;
    // Decides whether asTalkingObject() gives this view or null. The reading callbacks are not
    // overridden, so even a talking view answers them with the base's false, "not implemented".
    bool talking = false;
    // Left unset, the matching getter returns false and does not touch the caller's map. Set to an
    // empty map, it returns true and adds nothing, so "not implemented" and "no commands" can be
    // tested apart.
    std::optional<QVariantMap> acoustic, viewCommands, customCommands;
    std::optional<QStringList> content;
    std::optional<QString> description;
    bool implementsRespond = true;
    bool implementsToolbarLookup = true;
    std::map<QString, std::shared_ptr<const ViewToolbarAction>> actions;
    bool implementsShare = true, implementsDelete = true, implementsCustom = true;

    bool getViewAcousticCommands(QVariantMap& d) override { return fill(acoustic, d); }
    bool getViewCommand(QVariantMap& d) override { return fill(viewCommands, d); }
    bool getViewCustomCommand(QVariantMap& d) override { return fill(customCommands, d); }
    std::optional<QStringList> getCurrentReadableContent() override { return content; }
    std::optional<QString> getCurrentContentDescription() override { return description; }
    bool respondToVoiceCommand(const QString& c, int i) override {
        // A switched-off operation returns before the journal write and so leaves no trace. A test
        // for a lacking operation checks what the caller did next, not an entry of the view.
        if (!implementsRespond) return false;
        j_->add(QStringLiteral("%1.respondToVoiceCommand(%2,%3)").arg(name_, c).arg(i));
        return true;
    }
    std::optional<std::shared_ptr<const ViewToolbarAction>> getToolbarActionAssignedToCommand(const QString& k) override {
        // Three outcomes are possible: nullopt when the lookup is not implemented, an optional
        // holding a null pointer when it is implemented but knows no action for the key, and an
        // optional holding the action otherwise. Callers must check both the optional and the
        // pointer in it.
        if (!implementsToolbarLookup) return std::nullopt;
        auto it = actions.find(k);
        return it == actions.end() ? nullptr : it->second;
    }
    bool executeShareActionOnSelectedItem() override {
        if (!implementsShare) return false;
        j_->add(name_ + ".executeShare");
        return true;
    }
    bool executeDeleteActionOnSelectedItem() override {
        if (!implementsDelete) return false;
        j_->add(name_ + ".executeDelete");
        return true;
    }
    bool executeCustomActionOnSelectedItem(const QString& k, const QString& data) override {
        if (!implementsCustom) return false;
        j_->add(QStringLiteral("%1.executeCustom(%2,%3)").arg(name_, k, orNil(data)));
        return true;
    }
    bool hasSuperview() const override { return superview; }
    BrainViewKind brainViewKind() const override { return kind; }
    TalkingObjectProtocol* asTalkingObject() override { return talking ? this : nullptr; }

private:
    // Merges into the caller's map instead of replacing it. A key present in both takes the view's
    // value and the caller's other keys survive: {a:1, b:2} filled from {b:3} becomes {a:1, b:3}.
    static bool fill(const std::optional<QVariantMap>& from, QVariantMap& to) {
        if (!from) return false;
        for (auto it = from->begin(); it != from->end(); ++it) to.insert(it.key(), it.value());
        return true;
    }
    std::shared_ptr<Journal> j_;
    QString name_;
};

// Answers from its fields and notes the three actions. popViewControllerAnimated() does not change
// top, so a test that goes on after a pop must set the new top view itself. The view pointers are
// not owned and must outlive their use here.
class FakeNavigation : public NavigationHost {
public:
    explicit FakeNavigation(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    BrainViewProtocol* top = nullptr;
    BrainViewProtocol* tutorial = nullptr;
    bool tutorialOnScreen = false;
    bool tavrelViewController = true;
    bool itemModel = true;
    bool helpOnTop = false;

    BrainViewProtocol* topView() override { return top; }
    bool isTutorialOnScreen() override { return tutorialOnScreen; }
    BrainViewProtocol* tutorialView() override { return tutorial; }
    bool topControllerIsTavrelViewController() override { return tavrelViewController; }
    bool topControllerModelIsItemModel() override { return itemModel; }
    bool topViewIsHelpView() override { return helpOnTop; }
    void titleTouch() override { j_->add(QStringLiteral("nav.titleTouch")); }
    void showHelp() override { j_->add(QStringLiteral("nav.showHelp")); }
    void popViewControllerAnimated(bool a) override { j_->add(QStringLiteral("nav.pop(%1)").arg(yn(a))); }

private:
    std::shared_ptr<Journal> j_;
};

// Keeps the shown flag in step with show() and hide(), so isShown() follows the calls like a real
// view. A repeated show() is written again, which lets a test count needless calls.
class FakeOptionsView : public OptionsViewInterface {
public:
    FakeOptionsView(std::shared_ptr<Journal> j, QString name) : j_(std::move(j)), name_(std::move(name)) {}
    bool shown = false;
    QString question;
    bool isShown() const override { return shown; }
    void show() override {
        shown = true;
        j_->add(name_ + ".show");
    }
    void hide() override {
        shown = false;
        j_->add(name_ + ".hide");
    }
    void setQuestionText(const QString& t) override {
        question = t;
        j_->add(QStringLiteral("%1.setQuestionText(%2)").arg(name_, t));
    }

protected:
    std::shared_ptr<Journal> j_;
    QString name_;
};

// Setters store their value in a public field, and most also write an entry, so a test can check
// either the final state or the order of calls. Buttons are not simulated: the test has to call
// the delegate to act out a press.
class FakeDialog : public DialogInterface {
public:
    FakeDialog(std::shared_ptr<Journal> j, std::shared_ptr<BrainClock> clock) : j_(std::move(j)), clock_(std::move(clock)) {}
    bool shown = false;
    // The clock reading at the last show(). It stays 0 before the first show() and when no clock
    // was given, and hide() does not reset it. timeSinceShown() hands this stored value out
    // unchanged.
    double shownAt = 0;
    QString input;  // null: no input field text
    QString button1, button2, message, title, spokenSentence;
    // Stays -1 until setDialogType() is called.
    int dialogType = -1;
    bool autoDismiss = false, speakable = false, enableInput = false;
    DialogDelegate* delegate = nullptr;

    bool isShown() const override { return shown; }
    void show() override {
        shown = true;
        shownAt = clock_ ? clock_->now() : 0;
        j_->add(QStringLiteral("dialog.show"));
    }
    void hide() override {
        shown = false;
        j_->add(QStringLiteral("dialog.hide"));
    }
    // Writes the same field as setMessage(), so the later of the two calls wins, and unlike
    // setMessage() it leaves no journal entry.
    void setQuestionText(const QString& t) override { message = t; }
    void setButton1Text(const QString& t) override {
        button1 = t;
        j_->add(QStringLiteral("dialog.setButton1Text(%1)").arg(orNil(t)));
    }
    void setButton2Text(const QString& t) override {
        button2 = t;
        j_->add(QStringLiteral("dialog.setButton2Text(%1)").arg(orNil(t)));
    }
    void setDialogType(int t) override {
        dialogType = t;
        j_->add(QStringLiteral("dialog.setDialogType(%1)").arg(t));
    }
    void setMessage(const QString& m) override {
        message = m;
        j_->add(QStringLiteral("dialog.setMessage(%1)").arg(orNil(m)));
    }
    void setTitle(const QString& t) override {
        title = t;
        j_->add(QStringLiteral("dialog.setTitle(%1)").arg(orNil(t)));
    }
    void setSpokenSentence(const QString& s) override {
        spokenSentence = s;
        j_->add(QStringLiteral("dialog.setSpokenSentence(%1)").arg(orNil(s)));
    }
    void setAutoDismiss(bool b) override {
        autoDismiss = b;
        j_->add(QStringLiteral("dialog.setAutoDismiss(%1)").arg(yn(b)));
    }
    void setSpeakable(bool b) override {
        speakable = b;
        j_->add(QStringLiteral("dialog.setSpeakable(%1)").arg(yn(b)));
    }
    void setEnableInput(bool b) override {
        enableInput = b;
        j_->add(QStringLiteral("dialog.setEnableInput(%1)").arg(yn(b)));
    }
    double timeSinceShown() const override { return shownAt; }
    // Hides the dialog under an entry of its own, so a test can tell a dismissal from a plain
    // hide(). The delegate is not informed.
    void hideDialogWithDismissClicked() override {
        shown = false;
        j_->add(QStringLiteral("dialog.hideDialogWithDismissClicked"));
    }
    QString inputText() const override { return input; }

private:
    std::shared_ptr<Journal> j_;
    std::shared_ptr<BrainClock> clock_;
};

// Keeps the last dialog and the last options view it made, shared with the caller, so a test can
// reach what the coordinator was given. A newer creation replaces the field; the older object then
// lives on just as long as someone else holds it.
class FakeDialogFactory : public DialogFactory {
public:
    FakeDialogFactory(std::shared_ptr<Journal> j, std::shared_ptr<BrainClock> clock) : j_(std::move(j)), clock_(std::move(clock)) {}
    std::shared_ptr<FakeDialog> dialog;
    std::shared_ptr<FakeOptionsView> options;
    std::shared_ptr<DialogInterface> createDialog(const QString& title, const QString& message, DialogDelegate* d,
                                                  const QString& spoken) override {
        j_->add(QStringLiteral("dialogs.createDialog(%1,%2,%3,%4)").arg(orNil(title), orNil(message), d ? "delegate" : "nil", orNil(spoken)));
        dialog = std::make_shared<FakeDialog>(j_, clock_);
        // The fields are set directly and not through the setters, so creation gives the single
        // "dialogs.createDialog" entry and no "dialog.setTitle" or "dialog.setMessage". The spoken
        // text appears in that entry alone; the dialog's spokenSentence stays null until its
        // setter is called.
        dialog->title = title;
        dialog->message = message;
        dialog->delegate = d;
        return dialog;
    }
    // The delegate is not kept, so a test that acts out a choice must reach the delegate by
    // another way.
    std::shared_ptr<OptionsViewInterface> createOptionsView(const QString& q, DialogDelegate*) override {
        j_->add(QStringLiteral("dialogs.createOptionsView(%1)").arg(q));
        options = std::make_shared<FakeOptionsView>(j_, QStringLiteral("options"));
        return options;
    }

private:
    std::shared_ptr<Journal> j_;
    std::shared_ptr<BrainClock> clock_;
};

class FakeClock : public BrainClock {
public:
    double t = 1.7e9;
    double now() const override { return t; }
};

// next() returns the same value until the test changes it. Seeds are collected but have no
// influence on it, so a test picks the outcome through value and checks seeding through seeds.
class FakeRandom : public BrainRandomSource {
public:
    std::vector<unsigned> seeds;
    int value = 0;
    void seed(unsigned s) override { seeds.push_back(s); }
    int next() override { return value; }
};

// Holds the schedule but never fires by itself; FakeScheduler::advanceTo() reads these fields and
// runs the action. invalidate() just clears the flag that advanceTo() checks, and nothing here
// sets it again.
class FakeTimer : public BrainRepeatingTimer {
public:
    double period = 0;
    double nextFire = 0;
    bool valid = true;
    std::function<void()> action;
    // Moves the next firing and leaves the period alone. With a period of 10, a date of 103 gives
    // firings at 103, 113 and so on.
    void setNextFireDate(double t) override { nextFire = t; }
    void invalidate() override { valid = false; }
};

// Fires its timers when the test moves the fake clock on.
class FakeScheduler : public BrainScheduler {
public:
    explicit FakeScheduler(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}
    std::vector<FakeTimer*> timers;
    std::unique_ptr<BrainRepeatingTimer> scheduleRepeating(double period, std::function<void()> action) override {
        auto t = std::make_unique<FakeTimer>();
        t->period = period;
        // The first firing comes one full period after scheduling, not at once.
        t->nextFire = clock_->t + period;
        t->action = std::move(action);
        // The returned unique_ptr owns the timer; the list holds a plain pointer to it, through
        // which a test can inspect the period or the next date.
        timers.push_back(t.get());
        return t;
    }
    // Moves the clock to `to`, firing every due timer on the way.
    void advanceTo(double to) {
        // Searches afresh after each firing, because an action may schedule, move or invalidate
        // timers. With one timer of period 2 made at time 0, advanceTo(5) fires at 2 and 4, then
        // leaves the clock at 5. Periods must be above 0, or a due timer would stay due and the
        // loop would not end by itself.
        for (;;) {
            FakeTimer* due = nullptr;
            // Picks the earliest due timer, so firings of several timers interleave by time. On a
            // tie the one scheduled first wins, since a later one must be strictly earlier to
            // replace it. A timer due exactly at the target time still fires.
            for (FakeTimer* t : timers)
                if (t->valid && t->nextFire <= to && (!due || t->nextFire < due->nextFire)) due = t;
            if (!due) break;
            // The clock is set before the action runs, so code inside the action sees the time at
            // which the timer was due and not the target time.
            clock_->t = due->nextFire;
            // The next date is moved before the action runs, so that a setNextFireDate() made
            // inside the action has the last word and is not shifted by a period.
            due->nextFire += due->period;
            due->action();
        }
        clock_->t = to;
    }

private:
    std::shared_ptr<FakeClock> clock_;
};

// Holds the settings in memory, so what the coordinator saves can be loaded again within the same
// test. A test may also fill settings beforehand, using key() for the map keys.
class FakeSession : public BrainSession {
public:
    explicit FakeSession(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    QString username;
    QString firstName;
    QVariantMap attributes;
    // Settings keyed by "owner/id/user".
    std::map<QString, QVariantMap> settings;
    // A null user gets a key of its own: owner "o", id "i" and no user give "o/i/nil", while an
    // empty user gives "o/i/".
    static QString key(const QString& o, const QString& i, const QString& u) { return o + '/' + i + '/' + orNil(u); }

    QString getUsername() override { return username; }
    QString getUserFirstName() override { return firstName; }
    void setAttribute(const QString& k, const QVariant& v) override {
        attributes.insert(k, v);
        j_->add(QStringLiteral("session.setAttribute(%1,%2)").arg(k, v.toString()));
    }
    void removeUserAttributes() override {
        // Clears just the user name, as after a logout; firstName, attributes and settings keep
        // their values.
        username = QString();
        j_->add(QStringLiteral("session.removeUserAttributes"));
    }
    QVariantMap loadSettings(const QString& o, const QString& i, const QString& u) override {
        j_->add(QStringLiteral("session.loadSettings(%1,%2,%3)").arg(o, i, orNil(u)));
        auto it = settings.find(key(o, i, u));
        // Unknown settings come back as an empty map, so a caller cannot tell them from settings
        // saved empty. find() is used so that a mere load does not create a record.
        return it == settings.end() ? QVariantMap() : it->second;
    }
    void saveSettings(const QString& o, const QString& i, const QString& u, const QVariantMap& v) override {
        QStringList kv;
        // QVariantMap iterates in key order, so the entry does not depend on the order of
        // insertion: b=1 inserted before a=2 is still written "a=2,b=1".
        for (auto it = v.begin(); it != v.end(); ++it) kv << it.key() + '=' + it.value().toString();
        j_->add(QStringLiteral("session.saveSettings(%1,%2,%3,%4)").arg(o, i, orNil(u), kv.join(',')));
        // Replaces the earlier record as a whole; keys missing from the new map are gone and not
        // merged.
        settings[key(o, i, u)] = v;
    }
    void clearSettings(const QString& o, const QString& i, const QString& u) override {
        j_->add(QStringLiteral("session.clearSettings(%1,%2,%3)").arg(o, i, orNil(u)));
        settings.erase(key(o, i, u));
    }

private:
    std::shared_ptr<Journal> j_;
};

// Keeps one row for each combination of type, action, parent, item and user, holding the time of
// the latest activity. It writes no journal entries, so tests look at rows.
class FakeActivityStore : public UserActivityStore {
public:
    struct Row {
        int type, action;
        QString parentID, itemID, userId;
        double time;
    };
    explicit FakeActivityStore(std::shared_ptr<BrainClock> clock) : clock_(std::move(clock)) {}
    std::vector<Row> rows;
    QStringList skillIds;
    void storeActivityByType(int t, int a, const QString& p, const QString& i, const QString& u) override {
        // Storing the same combination again just renews its time: stored at 100 and again at 150,
        // it is one row with 150. QString's == treats null and empty as equal, so a null parent
        // matches an empty one.
        for (auto& r : rows)
            if (r.type == t && r.action == a && r.parentID == p && r.itemID == i && r.userId == u) {
                r.time = clock_->now();
                return;
            }
        rows.push_back({t, a, p, i, u, clock_->now()});
    }
    std::optional<double> loadLastActivityByType(int t, int a, const QString& p, const QString& i,
                                                 const QString& u) override {
        // No matching row gives nullopt, which keeps "never done" apart from a time of 0.
        for (auto& r : rows)
            if (r.type == t && r.action == a && r.parentID == p && r.itemID == i && r.userId == u) return r.time;
        return std::nullopt;
    }
    QStringList getAvailableSkillIds() override { return skillIds; }

private:
    std::shared_ptr<BrainClock> clock_;
};

// Notes loads, saves and increases but holds no emotion values, so a load after a save brings
// nothing back.
class FakeEmotionEngine : public EmotionEngineInterface {
public:
    explicit FakeEmotionEngine(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    void loadSavedEmotionStates(const QString& u) override { j_->add(QStringLiteral("emotion.load(%1)").arg(orNil(u))); }
    void saveCurrentEmotionStates(const QString& u) override { j_->add(QStringLiteral("emotion.save(%1)").arg(orNil(u))); }
    void increaseEmotionParameter(int p, int pct) override {
        j_->add(QStringLiteral("emotion.increase(%1,%2)").arg(p).arg(pct));
    }

private:
    std::shared_ptr<Journal> j_;
};

// Answers "<type>/<toDo>/<what>/<sentenceType>" unless a canned answer is set.
class FakeSentenceGenerator : public SentenceGeneratorInterface {
public:
    explicit FakeSentenceGenerator(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    std::map<QString, QString> statements;  // key as above -> sentence ("" allowed)
    std::map<QString, QString> answers;
    EmotionEngineInterface* engine = nullptr;
    static QString key(int t, const QString& d, const QString& w, int s) {
        return QStringLiteral("%1/%2/%3/%4").arg(t).arg(orNil(d), orNil(w)).arg(s);
    }
    QString getCandidateSentenceByType(int t, const QString& d, const QString& w, int s) override {
        const QString k = key(t, d, w, s);
        j_->add(QStringLiteral("kb.statement(%1)").arg(k));
        auto it = statements.find(k);
        // The default answer carries its key, as in "S[3/nil/x/1]", so a test can see from a
        // spoken sentence which request led to it. A canned "" is returned as it is, which lets a
        // test act out a generator with nothing to say.
        return it == statements.end() ? QStringLiteral("S[") + k + ']' : it->second;
    }
    QString getAnswer(const QString& q) override {
        j_->add(QStringLiteral("kb.getAnswer(%1)").arg(q));
        auto it = answers.find(q);
        return it == answers.end() ? QStringLiteral("A[") + q + ']' : it->second;
    }
    QString getAnswerWithIdentifier(const QString& q, const QString& id) override {
        j_->add(QStringLiteral("kb.getAnswerWithIdentifier(%1,%2)").arg(q, orNil(id)));
        // Does not look into answers, so canned answers have no effect here; the result depends on
        // the two arguments alone.
        return QStringLiteral("A[%1|%2]").arg(q, orNil(id));
    }
    void setEmotionEngine(EmotionEngineInterface* e) override {
        engine = e;
        j_->add(QStringLiteral("kb.setEmotionEngine"));
    }

private:
    std::shared_ptr<Journal> j_;
};

class FakeSocialAccount : public SocialAccountInterface {
public:
    explicit FakeSocialAccount(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    void disconnectFBAccount() override { j_->add(QStringLiteral("social.disconnectFBAccount")); }

private:
    std::shared_ptr<Journal> j_;
};

class FakeApplication : public ApplicationHost {
public:
    explicit FakeApplication(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    std::map<QString, QByteArray> resources;
    void showLoginWindow() override { j_->add(QStringLiteral("app.showLoginWindow")); }
    int createSystemSound(const QString& r, const QString& t) override {
        j_->add(QStringLiteral("app.createSystemSound(%1.%2)").arg(r, t));
        // The same id for each sound, so a later "app.playSystemSound(7)" shows that the caller
        // passed on the id it was given, but not which sound it was.
        return 7;
    }
    void playSystemSound(int id) override { j_->add(QStringLiteral("app.playSystemSound(%1)").arg(id)); }
    std::optional<QByteArray> readResource(const QString& name) override {
        auto it = resources.find(name);
        // A name missing from resources gives nullopt, while an empty byte array stored under it
        // counts as a resource that exists and is empty.
        if (it == resources.end()) return std::nullopt;
        return it->second;
    }

private:
    std::shared_ptr<Journal> j_;
};

// The level is fixed at construction; a different one needs a new sensor.
class FakeSensor : public EnvironmentalSensorInterface {
public:
    explicit FakeSensor(double level) : level_(level) {}
    double getBatterLevel() override { return level_; }

private:
    double level_;
};

class FakeChart : public EmotionChartInterface {
public:
    explicit FakeChart(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
    void setNeedsDisplay() override { j_->add(QStringLiteral("chart.setNeedsDisplay")); }

private:
    std::shared_ptr<Journal> j_;
};

class FakeSoundListener : public SoundChangeListener {
public:
    explicit FakeSoundListener(std::shared_ptr<Journal> j, bool implementsAll = true)
        : j_(std::move(j)), all_(implementsAll) {}
    bool readingStarted() override { return rec(QStringLiteral("readingStarted")); }
    bool readingStopped() override { return rec(QStringLiteral("readingStopped")); }
    bool readingPaused() override { return rec(QStringLiteral("readingPaused")); }
    bool hearingStatus(int s) override { return rec(QStringLiteral("hearingStatus(%1)").arg(s)); }

private:
    bool rec(const QString& what) {
        // With implementsAll false each callback returns false and writes nothing, the protocol's
        // way of saying "not implemented". Otherwise hearingStatus(2) is written as
        // "listener.hearingStatus(2)".
        if (!all_) return false;
        j_->add(QStringLiteral("listener.") + what);
        return true;
    }
    std::shared_ptr<Journal> j_;
    bool all_;
};

// The whole coordinator on fakes. Construction installs the services and
// starts from a clean coordinator; destruction tears it down again.
class FakeBrainWorld {
public:
    // Must stay above the fakes that receive it, and clock likewise: members are initialised in
    // declaration order, and the initialisers below pass both on.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>(clock);
    std::shared_ptr<FakeRandom> random = std::make_shared<FakeRandom>();
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>(journal);
    std::shared_ptr<FakeSentenceGenerator> generator = std::make_shared<FakeSentenceGenerator>(journal);
    std::shared_ptr<FakeSocialAccount> social = std::make_shared<FakeSocialAccount>(journal);
    std::shared_ptr<FakeApplication> application = std::make_shared<FakeApplication>(journal);
    std::shared_ptr<FakeDialogFactory> dialogs = std::make_shared<FakeDialogFactory>(journal, clock);
    std::shared_ptr<FakeNavigation> navigation = std::make_shared<FakeNavigation>(journal);
    // Null until the factory set up in install() runs, then it points at the latest controller
    // made. The same holds for activities and emotions, so tests should use the three just after
    // the coordinator has created the objects.
    FakeVoiceController* vic = nullptr;        // owned by the coordinator
    FakeActivityStore* activities = nullptr;   // owned by the tracker
    FakeEmotionEngine* emotions = nullptr;     // owned by the coordinator
    // Read when the sensor is made; a later change does not reach a sensor that already exists.
    // skillIds is copied into the activity store in the same way.
    double batteryLevel = 0.5;
    QStringList skillIds;  // the activity store's skills
    // Left empty, the coordinator gets a null phone-call machine. A test sets this to supply its
    // own; it is looked up at each creation, so it may be set after install().
    std::function<std::unique_ptr<BaseStateMachine>()> phoneMachine;

    FakeBrainWorld() { install(); }
    ~FakeBrainWorld() {
        // The factories hold a pointer to this world, so the coordinator is reset and given empty
        // services here, while the members still exist. Left installed, they would reach into a
        // destroyed object.
        TavrelBrain::reset();
        TavrelBrain::setServices({});
    }

    // May be called again. The shared fakes are reused and not rebuilt, so their journal, settings
    // and canned answers carry over. The lambdas capture this, so a world must not be copied or
    // moved while its services are installed.
    void install() {
        TavrelBrain::reset();
        BrainServices s;
        s.makeVoiceInteractionController = [this] {
            auto v = std::make_unique<FakeVoiceController>(journal);
            vic = v.get();
            return v;
        };
        s.makeEmotionEngine = [this] {
            auto e = std::make_unique<FakeEmotionEngine>(journal);
            emotions = e.get();
            return e;
        };
        s.makePhoneCallStateMachine = [this]() -> std::unique_ptr<BaseStateMachine> {
            return phoneMachine ? phoneMachine() : nullptr;
        };
        s.makeActivityStore = [this] {
            auto a = std::make_unique<FakeActivityStore>(clock);
            a->skillIds = skillIds;
            activities = a.get();
            return a;
        };
        s.makeEnvironmentalSensor = [this] { return std::make_unique<FakeSensor>(batteryLevel); };
        s.makeStateChart = [this](const QRect&) { return std::make_shared<FakeChart>(journal); };
        s.guideMessage = [](const QString& v, const QString& p) { return QStringLiteral("G[%1/%2]").arg(v, p); };
        s.sentenceGenerator = generator;
        s.session = session;
        s.socialAccount = social;
        s.application = application;
        s.dialogs = dialogs;
        s.clock = clock;
        s.random = random;
        s.scheduler = scheduler;
        // Runs last, so it can replace what was set above. It is still empty when the constructor
        // calls install(), hence the second call after setting it.
        if (adjust) adjust(s);
        TavrelBrain::setServices(std::move(s));
    }
    // Changes the services before they are installed (call install() again).
    std::function<void(BrainServices&)> adjust;

    // Sets the coordinator up now and forgets what set-up wrote.
    void start() {
        TavrelBrain::initialize();
        // Navigation is not one of the services; the coordinator gets a plain pointer to it here,
        // and the world keeps ownership. A test that skips start() must pass it itself.
        TavrelBrain::setMainNavController(navigation.get());
        // Cleared last, so that the first entry a test sees comes from its own action. Records
        // outside the journal are not cleared.
        journal->clear();
    }
};

}  // namespace tavrel::fakes
