/*
 * The fakes record the calls they receive and answer from plain fields that a test can set or
 * read. Nothing happens on its own: the test starts and ends speech, fires delays and delivers
 * results itself. The two agents keep their data in a separate Shared struct, because the
 * controller owns the agents while the test still needs to see inside them.
 */
#pragma once
// Scripted stand-ins for everything the voice side talks to: the synthesiser,
// the recogniser, the audio session, the coordinator, a clock and a timer.
#include "brain/voice/ListeningAgent.h"
#include "brain/voice/TalkingAgent.h"
#include "brain/core/VoiceListeners.h"
#include "brain/voice/VoicePorts.h"

#include <QMap>
#include <QString>
#include <ostream>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// GoogleTest finds PrintTo through argument-dependent lookup, so it has to be in the namespace of
// QString, which a Qt build can set.
QT_BEGIN_NAMESPACE
// Readable QStrings in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace tavrel::test {

// A synthesiser whose speech ends only when the test says so.
class FakeTalkingAgent : public TalkingAgent {
public:
    // Must outlive the agent, which keeps only a pointer to it. The state is 1 while speaking, 0
    // after a normal end and 2 after a stop.
    struct Shared {
        QStringList reads;
        int stops = 0;
        int state = 0;
        int volume = 60;
        int speed = 40;
        int pitch = 0;
        // Keeps each speed in order, so a test can see a temporary change that speed alone would
        // no longer show.
        QList<int> speedsSet;
        int prompt = 0;
        TalkingAgentListener* listener = nullptr;
    };
    explicit FakeTalkingAgent(Shared* shared) : s(shared) {}

    void read(const QString& text) override { s->reads.append(text); }
    // Changes the state at once but tells the listener nothing; the test delivers that event with
    // speechStopsAfterStop().
    void stop() override {
        ++s->stops;
        s->state = 2;
    }
    int engineState() const override { return s->state; }
    bool setVolume(int v) override {
        s->volume = v;
        return true;
    }
    bool setSpeed(int v) override {
        s->speed = v;
        s->speedsSet.append(v);
        return true;
    }
    bool setPitch(int v) override {
        s->pitch = v;
        return true;
    }
    int getVolume() override { return s->volume; }
    int getSpeed() override { return s->speed; }
    bool configPersona(int, int) override { return true; }
    void setListener(TalkingAgentListener* l) override { s->listener = l; }

    Shared* s;
};

// Drives the synthesiser's events.
inline void speechStarts(FakeTalkingAgent::Shared& s) {
    // The state is set before the listener is called, so a callback that asks for the engine state
    // gets the new one. A listener must have been registered, as it is called without a check.
    s.state = 1;
    // Each start gets a new prompt number, from 1 up; the end and stop events reuse it, so they
    // refer to the same speech.
    ++s.prompt;
    s.listener->readerStateChangedTo(
        {{"READER_STATE_DETAIL_PROMPTID", s.prompt}, {"READER_STATE_DETAIL_NEW_STATE", 1}});
}
inline void speechEnds(FakeTalkingAgent::Shared& s) {
    s.state = 0;
    s.listener->readerStateChangedTo(
        {{"READER_STATE_DETAIL_PROMPTID", s.prompt}, {"READER_STATE_DETAIL_NEW_STATE", 0}});
}
// A stop request's end of speech.
inline void speechStopsAfterStop(FakeTalkingAgent::Shared& s) {
    s.state = 2;
    s.listener->readerStateChangedTo(
        {{"READER_STATE_DETAIL_PROMPTID", s.prompt}, {"READER_STATE_DETAIL_NEW_STATE", 2}});
}
// The last read runs from start to end.
inline void speakToEnd(FakeTalkingAgent::Shared& s) {
    speechStarts(s);
    speechEnds(s);
}

class FakeListeningAgent : public ListeningAgent {
public:
    struct Shared {
        QMap<QString, QString> grammars;  // name -> last text
        // A grammar built twice appears twice here, while grammars keeps only its latest text.
        QStringList built;                // names in order
        QList<QStringList> activations;
        int starts = 0, stops = 0, enables = 0, disables = 0;
        bool disabled = false;
        // Starting and stopping recognition only count calls and leave this as it is; a test that
        // needs the other answer sets it.
        bool recognizing = true;
        bool refuse = false;
        ListeningAgentListener* listener = nullptr;
    };
    explicit FakeListeningAgent(Shared* shared) : s(shared) {}

    bool buildDynamicSrcGrammar(const QString& text, const QString& name) override {
        // A refused build leaves no trace in grammars or built.
        if (s->refuse) return false;
        s->grammars[name] = text;
        s->built.append(name);
        return true;
    }
    bool activateROs(const QStringList& names) override {
        s->activations.append(names);
        return true;
    }
    bool isRecognizing() const override { return s->recognizing; }
    void startRecognition() override { ++s->starts; }
    void stopRecognition() override { ++s->stops; }
    void initAudioUnitSource() override {
        ++s->enables;
        s->disabled = false;
    }
    void disableAudioUnit() override {
        ++s->disables;
        s->disabled = true;
    }
    bool disabled() const override { return s->disabled; }
    void setListener(ListeningAgentListener* l) override { s->listener = l; }

    Shared* s;
};

// Makes a recognition result. A null string leaves its semantic key out altogether, so pass
// QString() to imitate a result without that key.
inline HeardResult heard(const QString& text, const QString& baseType, const QString& type, const QString& value,
                         float confidence = 0.9f, const QString& grammar = QStringLiteral("system"), float snr = 50) {
    HeardResult r;
    r.result = text;
    if (!baseType.isNull()) r.semanticValue["baseType"] = baseType;
    if (!type.isNull()) r.semanticValue["type"] = type;
    if (!value.isNull()) r.semanticValue["value"] = value;
    r.confidence = confidence;
    r.singnalToNoiseRatio = snr;
    r.roName = grammar;
    return r;
}

class FakeAudioPort : public VoiceAudioPort {
public:
    void configureAudioChannel(int mask) override { masks.append(mask); }
    int getCurrentRouteType() override { return route; }
    int getCurrentSessionState() override { return session; }
    // The request is recorded even when it is refused. The return value tells whether the route
    // really changed: with route 16 and an entry 2 -> 2, the first request for 2 returns true and
    // a second returns false.
    bool changeOutputRoute(int r) override {
        routeRequests.append(r);
        if (routeChanges.contains(r)) {
            const int next = routeChanges.value(r);
            const bool changed = next != route;
            route = next;
            return changed;
        }
        return false;
    }
    void playSound(const QString& name) override { sounds.append(name); }
    void addAudioListener(VoiceAudioListener* l) override { listener = l; }
    void removeAudioListener(VoiceAudioListener* l) override {
        // A listener that is no longer the registered one cannot remove its successor.
        if (listener == l) listener = nullptr;
    }

    int route = 16;
    int session = 3;
    QMap<int, int> routeChanges;  // requested route -> route afterwards (absent: refused)
    QList<int> routeRequests;
    QList<int> masks;
    QStringList sounds;
    VoiceAudioListener* listener = nullptr;
};

struct SentCommand {
    QString cmd, sentence;
    int index, subType;
    float confidence, snr;
};

class FakeBrain : public VoiceBrainPort {
public:
    void respondToVoiceCommand(const QString& cmd, const QString& sentence, int index, int subType, float confidence,
                               float snr) override {
        // Recorded before the hook runs, so the hook already finds the command in the list.
        commands.push_back({cmd, sentence, index, subType, confidence, snr});
        if (onCommand) onCommand(commands.back());
    }
    void notifySoundChangeListeners(int code) override { soundCodes.append(code); }
    // The count changes before onHold runs, so the hook can tell a nested hold from the last
    // release.
    void viewEnteredEditMode() override {
        ++holds;
        ++entered;
        if (onHold) onHold(true);
    }
    void viewFinishedEditMode() override {
        // Stops at zero, so a release without a matching entry does not offset a later hold. It is
        // still counted in released and still reported to the hook.
        holds = std::max(0, holds - 1);
        ++released;
        if (onHold) onHold(false);
    }
    bool isNewUser() override { return newUser; }
    void increaseEmotionParameter(int p, int pct) override { emotions.append({p, pct}); }
    void soundPropertiesChanged(int p, int v) override { properties.append({p, v}); }
    QString candidateSentence(int a, const QString& t, const QString& w, int s) override {
        // Records the arguments as one line, such as "1|x|y|2". Both texts are filled in by one
        // call, so a percent sign and digit in the first cannot be replaced by the second.
        candidates.append(QStringLiteral("%1|%2|%3|%4").arg(a).arg(t, w).arg(s));
        return QStringLiteral("candidate sentence");
    }
    QStringList contactsListNames() override { return contacts; }

    std::vector<SentCommand> commands;
    QList<int> soundCodes;
    int holds = 0, entered = 0, released = 0;
    std::function<void(bool)> onHold;
    std::function<void(const SentCommand&)> onCommand;  // the coordinator's answer, if any
    bool newUser = false;
    QList<QPair<int, int>> emotions, properties;
    QStringList candidates;
    QStringList contacts{"Ann Lee", "Bob Stone"};
};

// Logs the callbacks as words in one list, so a test can compare their order as well as their
// number.
class RecordingSentenceListener : public SentencePromptListener {
public:
    void sentenceFinishedReading() override { events.append("finished"); }
    bool sentenceDropped() override {
        events.append("dropped");
        return true;
    }
    bool sentenceRejected() override {
        events.append("rejected");
        return true;
    }
    bool sentenceInterupted() override {
        events.append("interrupted");
        return true;
    }
    QStringList events;
};

class RecordingTalkingListener : public TalkingObjectProtocol {
public:
    bool didStartReadingFromBeginning() override {
        events.append("beginning");
        return true;
    }
    bool didStartReadingItemAtIndex(int i) override {
        events.append(QStringLiteral("item start %1").arg(i));
        return true;
    }
    bool didFinishReadingItemAtIndex(int i) override {
        events.append(QStringLiteral("item finish %1").arg(i));
        return true;
    }
    bool didStartReadingSentence(const QString& s, int o) override {
        // Sentences are trimmed for the log, but the offset is kept as received: " Hello. " at 7
        // becomes "sentence start Hello. @7".
        events.append(QStringLiteral("sentence start %1 @%2").arg(s.trimmed()).arg(o));
        return true;
    }
    bool didFinishReadingSentence(const QString& s, int o) override {
        events.append(QStringLiteral("sentence finish %1 @%2").arg(s.trimmed()).arg(o));
        return true;
    }
    QStringList events;
};

// One-shot delays the test fires by hand.
struct FakeTimers {
    // Delay in milliseconds and callback, in the order of scheduling; the delay can be checked but
    // does not affect when or in which order callbacks fire.
    std::vector<std::pair<int, std::function<void()>>> pending;
    std::function<void(int, std::function<void()>)> scheduler() {
        // The returned function keeps a pointer to this object, which must outlive whoever
        // schedules with it.
        return [this](int ms, std::function<void()> f) { pending.emplace_back(ms, std::move(f)); };
    }
    void fireAll() {
        // The list is moved out first because a callback may schedule again. Such new entries wait
        // for the next fireAll() and do not disturb this loop.
        auto now = std::move(pending);
        pending.clear();
        for (auto& p : now) p.second();
    }
};

}  // namespace tavrel::test
