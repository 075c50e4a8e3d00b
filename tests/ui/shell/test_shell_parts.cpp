// The shell's own parts: typed words read against the shipped grammars, the
// text-only synthesiser, the keyboard's listening agent and the dialog.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <QFile>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "core/Settings.h"
#include "support/TestSupport.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/ShellPrompts.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/ShellWindow.h"
#include "ui/shell/Transcript.h"
#include "ui/shell/TypedCommands.h"

using namespace tavrel;

namespace {

QString grammarText(const QString& name) {
    QFile f(DeploymentSettings::resourcePath("grammars/" + name + ".gram"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QMap<QString, QString> shippedGrammars() {
    QMap<QString, QString> grammars;
    for (const char* name : {"call_tavrel", "system", "vic", "confirmation", "cancel", "number", "garbage"})
        grammars.insert(name, grammarText(name));
    return grammars;
}

void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class RecordingTalkingListener : public TalkingAgentListener {
public:
    void didFinishConfiguration(bool, const QString&) override {}
    void readerStateChangedTo(const QVariantMap& details) override {
        states.append(details.value("READER_STATE_DETAIL_NEW_STATE").toInt());
        prompts.append(details.value("READER_STATE_DETAIL_PROMPTID").toInt());
        engineStates.append(agent ? agent->engineState() : -1);
    }
    TalkingAgent* agent = nullptr;
    QList<int> states, prompts, engineStates;
};

class RecordingListeningListener : public ListeningAgentListener {
public:
    void recognitionResult(const std::optional<HeardResult>& result) override {
        if (result) results.append(*result);
    }
    void filterMultiRecognitionResults(const QList<HeardResult>&) override {}
    void activationFailed() override {}
    void recognitionStopped() override {}
    void voiceDetected() override {}
    void asrEngineError(const QString&) override {}
    QList<HeardResult> results;
};

class RecordingDialogDelegate : public DialogDelegate {
public:
    bool didDismissDialogWithIndex(int index) override {
        indexes.append(index);
        return true;
    }
    QList<int> indexes;
};

}  // namespace

TEST(TypedCommands, ReadAgainstTheShippedGrammarsAsTheRecogniserWould) {
    const QMap<QString, QString> grammars = shippedGrammars();
    for (auto it = grammars.begin(); it != grammars.end(); ++it) ASSERT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    const QStringList all = grammars.keys();
    struct Case {
        const char* typed;
        QStringList names;
        const char* grammar;  // null: no meaning
        const char* baseType;
        const char* type;
        const char* value;
    } cases[] = {
        {"what time is it", all, "system", "system", "4", "time"},
        {"  What TIME is it?! ", all, "system", "system", "4", "time"},
        {"take me home", all, "system", "system", "0", "home"},
        {"log out", all, "system", "system", "18", "logout"},
        {"hey tavrel", all, "call_tavrel", "call_tavrel", "0", "tavrel"},
        {"yes please", all, "confirmation", "confirmation", "true", "yes"},
        {"nope", all, "confirmation", "confirmation", "false", "no"},
        {"four one five", all, "number", "number", "0", nullptr},
        {"0415", all, "number", "number", "0", nullptr},
        // Only the grammars asked for are read: attention mode knows the
        // attention word and nothing else.
        {"what time is it", {"call_tavrel", "garbage"}, nullptr, nullptr, nullptr, nullptr},
        {"banana split", all, nullptr, nullptr, nullptr, nullptr},
        {"", all, nullptr, nullptr, nullptr, nullptr},
        {"?!", all, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<HeardResult> heard = interpretTypedWords(c.typed, grammars, c.names);
        if (!c.grammar) {
            EXPECT_FALSE(heard) << c.typed << " -> " << (heard ? heard->roName.toStdString() : "");
            continue;
        }
        ASSERT_TRUE(heard) << c.typed;
        EXPECT_EQ(heard->roName, c.grammar) << c.typed;
        EXPECT_EQ(heard->semantic("baseType"), c.baseType) << c.typed;
        EXPECT_EQ(heard->semantic("type"), c.type) << c.typed;
        if (c.value) { EXPECT_EQ(heard->semantic("value"), c.value) << c.typed; }
    }
    // Digits typed read as the words a recogniser hears.
    const auto digits = interpretTypedWords("0415", grammars, {"number"});
    ASSERT_TRUE(digits);
    EXPECT_EQ(digits->result, QStringLiteral("zero four one five"));
}

TEST(TypedCommands, ReferencesStayInsideTheResources) {
    test::TempFolders folders(true);
    // A grammar that points outside the resources folder gets nothing from there.
    const QString outside = folders.documentPath("evil.gram");
    ASSERT_TRUE(test::writeFile(outside, grammarText("system").toUtf8()));
    const QString referring = QStringLiteral(
        "#ABNF 1.0 UTF-8;\nlanguage en-US;\nmode voice;\ntag-format <loq-semantics/1.0>;\nroot $main;\n"
        "public $main = $<%1#system>;\n");
    QMap<QString, QString> grammars{{"outside", referring.arg(outside)}, {"inside", referring.arg("system.gram")}};
    EXPECT_FALSE(interpretTypedWords("what time is it", grammars, {"outside"}));
    const auto inside = interpretTypedWords("what time is it", grammars, {"inside"});
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->semantic("type"), QStringLiteral("4"));
}

TEST(TranscriptTalkingAgent, WithoutASpeakerEachSentenceIsWrittenThenReportedSpokenAndDone) {
    Transcript::shared().clear();
    TranscriptTalkingAgent agent;
    RecordingTalkingListener listener;
    listener.agent = &agent;
    agent.setListener(&listener);
    agent.read("Hello \\pause=300 there");
    EXPECT_EQ(agent.engineState(), 1);  // speaking until the main loop reports
    drain();
    EXPECT_EQ(listener.states, (QList<int>{1, 0}));
    EXPECT_EQ(listener.prompts, (QList<int>{1, 1}));
    // Speaking is reported while the engine speaks, idle once it is idle.
    EXPECT_EQ(listener.engineStates, (QList<int>{1, 0}));
    ASSERT_EQ(Transcript::shared().lines().size(), 1);
    EXPECT_TRUE(Transcript::shared().lines().first().startsWith("Tavrel: Hello"));
    EXPECT_FALSE(Transcript::shared().lines().first().contains("pause"));

    // A sentence stopped before the loop ran reports nothing more.
    agent.read("Second");
    agent.stop();
    drain();
    EXPECT_EQ(listener.states.size(), 2);
    EXPECT_EQ(agent.engineState(), 0);
    // The synthesiser's clearing "." is nobody's words.
    agent.read(".");
    drain();
    EXPECT_EQ(Transcript::shared().lines().size(), 2);
    EXPECT_TRUE(agent.setSpeed(55));
    EXPECT_EQ(agent.getSpeed(), 55);
    Transcript::shared().clear();
}

TEST(TypedListeningAgent, TypedWordsOfAnActiveGrammarReachTheListeningEngineAsSureResults) {
    TypedListeningAgent agent(nullptr, interpretTypedWords);
    RecordingListeningListener listener;
    agent.setListener(&listener);
    const QMap<QString, QString> grammars = shippedGrammars();
    for (auto it = grammars.begin(); it != grammars.end(); ++it)
        EXPECT_TRUE(agent.buildDynamicSrcGrammar(it.value(), it.key()));
    EXPECT_FALSE(agent.isRecognizing());
    EXPECT_TRUE(agent.activateROs({"call_tavrel", "system", "garbage"}));
    EXPECT_TRUE(agent.isRecognizing());  // with no microphone, typing is always listened to

    std::optional<HeardResult> meaning;
    ASSERT_TRUE(agent.hear("what is the date", &meaning));
    ASSERT_EQ(listener.results.size(), 1);
    EXPECT_EQ(listener.results[0].roName, QStringLiteral("system"));
    EXPECT_EQ(listener.results[0].semantic("type"), QStringLiteral("5"));
    EXPECT_FLOAT_EQ(listener.results[0].confidence, 0.99f);
    EXPECT_FLOAT_EQ(listener.results[0].singnalToNoiseRatio, 100.0f);

    // A grammar that is compiled but not active: not heard, but its meaning is told.
    EXPECT_FALSE(agent.hear("yes", &meaning));
    EXPECT_EQ(listener.results.size(), 1);
    ASSERT_TRUE(meaning);
    EXPECT_EQ(meaning->roName, QStringLiteral("confirmation"));
    EXPECT_FALSE(agent.hear("banana split", &meaning));
    EXPECT_FALSE(meaning);

    agent.disableAudioUnit();
    EXPECT_TRUE(agent.disabled());
    agent.initAudioUnitSource();
    EXPECT_FALSE(agent.disabled());
}

TEST(ShellDialog, ShowsTheMessageAndTellsTheDelegateWhichButtonClosedIt) {
    Transcript::shared().clear();
    ShellWindow window;
    RecordingDialogDelegate delegate;
    ShellDialogFactory factory(&window);
    auto dialog = std::dynamic_pointer_cast<ShellDialog>(factory.createDialog("Saved", "Your city was saved", &delegate, ""));
    ASSERT_TRUE(dialog);
    dialog->setButton1Text("OK");
    dialog->setButton2Text(QString());  // null: no second button
    dialog->show();
    EXPECT_TRUE(dialog->isShown());
    EXPECT_GT(dialog->timeSinceShown(), 0.0);
    EXPECT_TRUE(Transcript::shared().lines().contains("(Saved: Your city was saved)"));
    const auto buttons = dialog->widget()->findChildren<QPushButton*>();
    int visible = 0;
    for (QPushButton* b : buttons) visible += b->isVisibleTo(dialog->widget()) ? 1 : 0;
    EXPECT_EQ(visible, 1);

    dialog->press(0);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(delegate.indexes, QList<int>{0});

    // Hidden by the coordinator: nobody answered.
    dialog->show();
    dialog->hide();
    EXPECT_EQ(delegate.indexes, QList<int>{0});
    // Dismissed (the idle timer): the delegate hears of it.
    dialog->show();
    dialog->hideDialogWithDismissClicked();
    EXPECT_EQ(delegate.indexes, (QList<int>{0, 0}));

    // The input line exists only when asked for.
    dialog->setEnableInput(false);
    EXPECT_TRUE(dialog->inputText().isNull());
    Transcript::shared().clear();
}

TEST(ShellOptionsView, ShowsTheQuestionOnTheWindow) {
    ShellWindow window;
    ShellDialogFactory factory(&window);
    auto options = factory.createOptionsView("Dial a number or call a contact?", nullptr);
    EXPECT_FALSE(options->isShown());
    options->show();
    EXPECT_TRUE(options->isShown());
    EXPECT_TRUE(window.isQuestionShown());
    options->hide();
    EXPECT_FALSE(window.isQuestionShown());
    Transcript::shared().clear();
}

TEST(ShellDialog, WithoutButtonsItIsAProgressNoticeOnTheStatusLine) {
    Transcript::shared().clear();
    ShellWindow window;
    window.showHome("demo");
    ShellDialogFactory factory(&window);
    auto dialog = std::dynamic_pointer_cast<ShellDialog>(factory.createDialog("", "Loading ...", nullptr, ""));
    dialog->setButton1Text(QString());
    dialog->setButton2Text(QString());
    dialog->show();
    EXPECT_TRUE(dialog->isShown());
    EXPECT_TRUE(dialog->widget()->isHidden());  // the window stays usable
    EXPECT_TRUE(Transcript::shared().lines().isEmpty());
    EXPECT_EQ(window.listStatus(), QStringLiteral("Loading ..."));
    dialog->hide();
    EXPECT_FALSE(dialog->isShown());
    EXPECT_TRUE(window.listStatus().isEmpty());
    // The same shared dialog with a button is a modal box again.
    dialog->setButton1Text("OK");
    dialog->setMessage("Failed");
    dialog->show();
    EXPECT_FALSE(dialog->widget()->isHidden());
    dialog->hide();
    Transcript::shared().clear();
}

TEST(ShellDialog, AConfirmationAnswersTheCoordinatorAsASpokenYesOrNo) {
    fakes::FakeBrainWorld world;
    ShellWindow window;
    // The coordinator's services with this shell's dialogs.
    BrainServices services;
    services.makeVoiceInteractionController = [&world] {
        auto v = std::make_unique<fakes::FakeVoiceController>(world.journal);
        world.vic = v.get();
        return v;
    };
    services.dialogs = std::make_shared<ShellDialogFactory>(&window);
    services.clock = world.clock;
    services.scheduler = world.scheduler;
    services.random = world.random;
    TavrelBrain::reset();
    TavrelBrain::setServices(std::move(services));
    TavrelBrain::initialize();
    TavrelBrain::setMainNavController(world.navigation.get());
    fakes::FakeView view(world.journal, "list");
    view.actions["share"] = std::make_shared<const ViewToolbarAction>(ViewToolbarAction{"share", "share", 1, 0, QString()});
    world.navigation->top = &view;

    auto askToShare = [] {
        auto command = VoiceCommand::initVoiceCommandStimulusDataWithCmd("share", "share", -1, 2, 0.99f, 100.0f);
        TavrelBrain::respondToStimulus(*AcousticStimulus::initWithStimulusData(command, 0));
    };
    // "share" needs a yes: the dialog asks, and the "Yes" button answers.
    askToShare();
    auto* dialog = dynamic_cast<ShellDialog*>(TavrelBrain::getTheAlert());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->title(), QStringLiteral("Confirm"));
    dialog->press(0);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_TRUE(world.journal->contains("list.executeShare"));

    // "No" cancels.
    world.journal->clear();
    askToShare();
    ASSERT_TRUE(dialog->isShown());
    dialog->press(1);
    EXPECT_FALSE(world.journal->contains("list.executeShare"));
    EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 0);
    world.navigation->top = nullptr;
    TavrelBrain::reset();
    Transcript::shared().clear();
}

TEST(ShellDialog, EnterPressesTheFirstButtonAndEscapeTheLast) {
    ShellWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RecordingDialogDelegate delegate;
    ShellDialogFactory factory(&window);
    auto dialog = std::dynamic_pointer_cast<ShellDialog>(factory.createDialog("Save", "Save this city?", &delegate, ""));
    dialog->setButton1Text("Save");
    dialog->setButton2Text("Cancel");
    dialog->show();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(delegate.indexes, QList<int>{0});
    dialog->show();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(delegate.indexes, (QList<int>{0, 1}));
    EXPECT_FALSE(dialog->isShown());
    Transcript::shared().clear();
}

namespace {

// Records what a prompt tells its delegate; like the coordinator, it lets go
// of the prompt while being told it has gone.
struct RecordingPromptDelegate : PromptAlertDelegate {
    QStringList calls;
    std::shared_ptr<PromptAlert> held;
    void alertViewWillDismissWithButtonIndex(PromptAlert& a, int i) override {
        calls << QStringLiteral("will %1 %2 shown=%3").arg(a.tag()).arg(i).arg(a.hasSuperview());
    }
    void alertViewDidDismissWithButtonIndex(PromptAlert& a, int i) override {
        calls << QStringLiteral("did %1 %2 shown=%3 text=%4").arg(a.tag()).arg(i).arg(a.hasSuperview()).arg(a.text());
        held.reset();
    }
    void cleanQuestionTextField(PromptAlert& a, int tag) override {
        calls << QStringLiteral("clear %1").arg(tag);
        a.setText(QString());
    }
};

PromptDescription questionDescription() {
    PromptDescription d;
    d.title = QStringLiteral("Ask Tavrel a question:");
    d.message = QStringLiteral("\n\n\n");
    d.cancelButtonTitle = QStringLiteral("Cancel");
    d.otherButtonTitle = QStringLiteral("Ask!");
    d.tag = 10100;
    d.textViewTag = 10101;
    d.text = QStringLiteral("earlier question");
    d.hasClearButton = true;
    d.clearButtonTag = 10102;
    d.clearButtonImage = QStringLiteral("deleteIcon.png");
    return d;
}

QPushButton* buttonTitled(QWidget* w, const QString& title) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == title) return b;
    return nullptr;
}

}  // namespace

TEST(ShellPrompt, TellsItsDelegateBeforeAndAfterItLeavesTheWindowWithTheButtonIndex) {
    Transcript::shared().clear();
    ShellWindow window;
    window.show();
    ShellPromptFactory factory(&window);
    struct Case {
        const char* button;
        int index;
        const char* typed;
        bool transcribed;
    };
    for (const Case& c : {Case{"Cancel", 0, "never mind", false}, Case{"Ask!", 1, "  who wrote Hamlet  ", true},
                          Case{"Ask!", 1, "   ", false}}) {
        SCOPED_TRACE(c.button);
        Transcript::shared().clear();
        RecordingPromptDelegate delegate;
        delegate.held = factory.createPrompt(questionDescription(), &delegate);
        PromptAlert& prompt = *delegate.held;
        auto* widget = static_cast<ShellPrompt&>(prompt).widget();
        EXPECT_EQ(prompt.tag(), 10100);
        EXPECT_EQ(prompt.cancelButtonIndex(), 0);
        EXPECT_FALSE(prompt.hasSuperview());
        prompt.show();
        prompt.becomeFirstResponder();
        EXPECT_TRUE(prompt.hasSuperview());
        EXPECT_EQ(widget->geometry(), window.rect());
        EXPECT_EQ(prompt.text(), QStringLiteral("earlier question"));
        prompt.setText(QString::fromUtf8(c.typed));
        QPointer<QPushButton> button = buttonTitled(widget, c.button);
        ASSERT_TRUE(button);
        button->click();
        // Released while told; a second click on the same button answers nothing.
        EXPECT_FALSE(delegate.held);
        if (button) button->click();
        EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("will 10100 %1 shown=1").arg(c.index),
                                               QStringLiteral("did 10100 %1 shown=0 text=%2").arg(c.index).arg(c.typed)}));
        EXPECT_EQ(Transcript::shared().lines().contains(QStringLiteral("You: ") + QString::fromUtf8(c.typed).trimmed()),
                  c.transcribed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.findChildren<QPlainTextEdit*>().isEmpty());
    }
    Transcript::shared().clear();
}

TEST(ShellPrompt, TheClearButtonAsksTheDelegateAndEnterSendsWhileShiftEnterBreaksTheLine) {
    ShellWindow window;
    window.show();
    ShellPromptFactory factory(&window);
    RecordingPromptDelegate delegate;
    auto prompt = std::dynamic_pointer_cast<ShellPrompt>(factory.createPrompt(questionDescription(), &delegate));
    ASSERT_TRUE(prompt);
    prompt->show();
    auto* clear = prompt->widget()->findChild<QPushButton*>(QStringLiteral("promptClear"));
    ASSERT_TRUE(clear);
    QTest::mousePress(clear, Qt::LeftButton);  // a touch-down is enough
    EXPECT_EQ(delegate.calls, QStringList{"clear 10102"});
    EXPECT_TRUE(prompt->text().isEmpty());
    QTest::mouseRelease(clear, Qt::LeftButton);

    QTest::keyClicks(prompt->textField(), "first");
    QTest::keyClick(prompt->textField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(prompt->textField(), "second");
    EXPECT_TRUE(prompt->hasSuperview());
    QTest::keyClick(prompt->textField(), Qt::Key_Return);
    EXPECT_FALSE(prompt->hasSuperview());
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("did 10100 1 shown=0 text=first\nsecond"));

    // Without a clear button there is none to press.
    PromptDescription feedback = questionDescription();
    feedback.tag = 30100;
    feedback.hasClearButton = false;
    auto plain = std::dynamic_pointer_cast<ShellPrompt>(factory.createPrompt(feedback, &delegate));
    EXPECT_EQ(plain->widget()->findChild<QPushButton*>(QStringLiteral("promptClear")), nullptr);
    Transcript::shared().clear();
}
