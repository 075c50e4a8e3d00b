// The whole program end to end: the shell over the real coordinator, voice
// controller, personality and data layer, against the sample server on
// 127.0.0.1, with no sound device (text in, transcript out).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QRegularExpression>

#include "SampleServer.h"
#include "brain/core/TavrelBrain.h"
#include "core/Settings.h"
#include "data/db/TavrelDatabaseManager.h"
#include "data/net/TavrelEngine.h"
#include "data/session/TavrelCache.h"
#include "platform/audio/FakeAudioSession.h"
#include "data/session/TavrelSession.h"
#include "support/TestSupport.h"
#include <QPlainTextEdit>
#include <QTest>

#include "brain/questions/TavrelBrainQuestions.h"
#include "ui/shell/ShellDriver.h"
#include "ui/shell/ShellWindow.h"
#include "ui/shell/TavrelAppDelegate.h"
#include "ui/shell/Transcript.h"

using namespace tavrel;

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        Transcript::shared().clear();
        ASSERT_TRUE(server.isValid()) << server.errorString().toStdString();
        ASSERT_TRUE(server.listen(0, 0));
        auto& s = DeploymentSettings::instance();
        s.setOverride("server/host", "127.0.0.1");
        s.setOverride("server/httpPort", server.httpPort());
        s.setOverride("server/httpsPort", server.httpsPort());
        s.setOverride("tls/caFile", sample::SampleServer::defaultTlsDir() + "/ca.pem");
        launch();
    }

    void TearDown() override {
        app.reset();
        TavrelAppDelegate::finalizeServices();
        TavrelCache::finalizeClass();
        DeploymentSettings::instance().clearOverrides();
        Transcript::shared().clear();
    }

    void launch() {
        ShellOptions options;
        options.devices = SoundDevices{};  // no speaker, no microphone
        app = std::make_unique<TavrelAppDelegate>(options);
        app->applicationDidFinishLaunching();
        driver = std::make_unique<ShellDriver>(*app);
    }

    ShellWindow& window() { return *app->window(); }

    // The prompt on screen: its text field and the button titled `title`.
    QPlainTextEdit* promptField() {
        for (auto* f : window().findChildren<QPlainTextEdit*>(QStringLiteral("promptText")))
            if (f->isVisibleTo(&window())) return f;
        return nullptr;
    }
    QPushButton* promptButton(const QString& title) {
        for (auto* b : window().findChildren<QPushButton*>())
            if (b->text() == title && b->isVisibleTo(&window()) && b->window() == &window() &&
                b->parentWidget()->objectName() == QStringLiteral("promptPanel"))
                return b;
        return nullptr;
    }
    int holds() const { return TavrelBrain::getNumberOfDisableListeningRequests(); }

    // The assistant's lines among `lines`.
    static QStringList spoken(const QStringList& lines) {
        return lines.filter(QRegularExpression(QStringLiteral("^Tavrel: ")));
    }

    void signInAsDemo() {
        ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
        ASSERT_TRUE(driver->waitForList(4)) << window().listEntries().join(", ").toStdString();
    }

    test::TempFolders folders{true};
    sample::SampleServer server;
    std::unique_ptr<TavrelAppDelegate> app;
    std::unique_ptr<ShellDriver> driver;
};

}  // namespace

TEST_F(ShellTest, SignsInListsSkillsWelcomesAnswersTheTimeAndLogsOut) {
    EXPECT_TRUE(window().isLoginShown());
    EXPECT_EQ(window().size(), QSize(ShellWindow::kWidth, ShellWindow::kHeight));
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 1);  // the sign-in panel holds listening

    signInAsDemo();
    EXPECT_TRUE(TavrelBrain::isUserLoggedIn());
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);
    EXPECT_EQ(window().listTitle(), QStringLiteral("Your skills"));
    const QStringList skills = window().listEntries();
    EXPECT_TRUE(skills.contains("1. News")) << skills.join(", ").toStdString();
    EXPECT_TRUE(skills.contains("3. Places")) << skills.join(", ").toStdString();

    // The welcome names the user (the demo account's first name).
    ASSERT_TRUE(driver->waitFor([] { return !spoken(Transcript::shared().lines()).isEmpty(); }));
    EXPECT_TRUE(spoken(window().transcriptLines()).first().contains("Dana"))
        << window().transcriptLines().join(" | ").toStdString();

    // Typed words take the recogniser's road: the system grammar is active
    // after sign-in, and its "time" command is answered with a clock time.
    ASSERT_TRUE(ShellVoice::shared().listeningAgent());
    EXPECT_TRUE(ShellVoice::shared().listeningAgent()->activeNames().contains("system"));
    const int commandsBefore = ShellVoice::shared().brainPort()->commandsSent();
    const int deliveredBefore = ShellVoice::shared().listeningAgent()->typedResultsDelivered();
    const QStringList answer = driver->say("What time is it?");
    EXPECT_EQ(ShellVoice::shared().listeningAgent()->typedResultsDelivered(), deliveredBefore + 1);
    EXPECT_EQ(ShellVoice::shared().brainPort()->commandsSent(), commandsBefore + 1);
    ASSERT_FALSE(spoken(answer).isEmpty()) << answer.join(" | ").toStdString();
    EXPECT_TRUE(spoken(answer).first().contains(QRegularExpression("\\d\\d?:\\d\\d"))) << answer.join(" | ").toStdString();
    EXPECT_TRUE(window().transcriptLines().contains("You: What time is it?"));

    ASSERT_TRUE(driver->logOut()) << driver->lastError().toStdString();
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
    EXPECT_TRUE(TavrelSession::getUsername().isNull());
    // The sign-in panel's hold, once the goodbye's own hold is over.
    EXPECT_TRUE(driver->waitFor([] { return TavrelBrain::getNumberOfDisableListeningRequests() == 1; }))
        << TavrelBrain::getNumberOfDisableListeningRequests();
    // The last user's name comes back; no password was remembered.
    EXPECT_EQ(window().userNameField()->text(), QStringLiteral("demo"));
    EXPECT_TRUE(window().passwordField()->text().isEmpty());
}

TEST_F(ShellTest, SpokenLogoutAndTypedNavigationTakeTheSameRoadAsTouches) {
    signInAsDemo();
    // News: its sources, then the World source's headlines.
    ASSERT_TRUE(driver->chooseEntry(0));
    ASSERT_TRUE(driver->waitFor([&] { return window().listEntries().contains("1. World"); }))
        << window().listEntries().join(", ").toStdString();
    EXPECT_EQ(app->level(), TavrelAppDelegate::Level::SkillList);
    EXPECT_TRUE(window().backButton()->isVisible());
    ASSERT_TRUE(driver->chooseEntry(0));
    ASSERT_TRUE(driver->waitFor([&] { return window().listEntries().size() >= 10; }))
        << window().listEntries().join(", ").toStdString();
    EXPECT_EQ(app->level(), TavrelAppDelegate::Level::Items);
    EXPECT_EQ(window().listTitle(), QStringLiteral("News > World"));

    // "go back" and "go home" are system commands the coordinator obeys
    // through the navigation host.
    driver->say("go back");
    ASSERT_TRUE(driver->waitFor([&] { return app->level() == TavrelAppDelegate::Level::SkillList; }));
    driver->say("take me home");
    ASSERT_TRUE(driver->waitFor([&] { return window().listTitle() == QStringLiteral("Your skills"); }));
    EXPECT_EQ(app->level(), TavrelAppDelegate::Level::Skills);

    // Words no grammar knows are said to be unknown, and nothing is sent.
    const int commandsBefore = ShellVoice::shared().brainPort()->commandsSent();
    EXPECT_FALSE(ShellVoice::shared().submitTyped("banana split with cream"));
    EXPECT_EQ(ShellVoice::shared().brainPort()->commandsSent(), commandsBefore);
    EXPECT_TRUE(driver->transcriptContains("no command like \"banana split with cream\""));

    // A call goes to the phone-call dialogue: it asks on the question panel,
    // or says at once that there is no mobile network (as on a desktop).
    const QStringList callAnswer = driver->say("make a call");
    ASSERT_FALSE(spoken(callAnswer).isEmpty());
    if (window().isQuestionShown()) {
        EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 1);
        driver->say("cancel");
        EXPECT_TRUE(driver->waitFor([] { return TavrelBrain::getActiveStateMachineIndex() == 0; }));
    } else {
        EXPECT_TRUE(spoken(callAnswer).first().contains("mobile network")) << callAnswer.join(" | ").toStdString();
    }
    EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 0);

    // A spoken logout brings the sign-in panel back.
    EXPECT_TRUE(ShellVoice::shared().submitTyped("log out"));
    ASSERT_TRUE(driver->waitFor([&] { return window().isLoginShown(); }));
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
}

TEST_F(ShellTest, AWrongPasswordKeepsTheSignInPanelAndSays) {
    QSignalSpy failed(app.get(), &TavrelAppDelegate::loginFailed);
    window().userNameField()->setText("demo");
    window().passwordField()->setText("not-the-password");
    window().signInButton()->click();
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_TRUE(window().isLoginShown());
    EXPECT_TRUE(window().signInButton()->isEnabled());
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
    // And the right one still works afterwards.
    signInAsDemo();
}

TEST_F(ShellTest, RememberedSignInIsOfferedNextTimeAndA401BringsTheSignInBack) {
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo", /*remember=*/true)) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitForList(4));

    // The server forgets the session while the user opens a skill.
    server.switches().errorStatus = 401;
    server.switches().pathFilter = "sources";
    server.switches().remaining = 1;
    ASSERT_TRUE(driver->chooseEntry(0));
    ASSERT_TRUE(driver->waitFor([&] { return window().isLoginShown(); }));
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
    // The remembered credentials fill the panel.
    EXPECT_EQ(window().userNameField()->text(), QStringLiteral("demo"));
    EXPECT_EQ(window().passwordField()->text(), QStringLiteral("tavrel-demo"));
    EXPECT_TRUE(window().rememberBox()->isChecked());

    // A restart offers them too.
    app.reset();
    TavrelAppDelegate::finalizeServices();
    launch();
    EXPECT_EQ(window().userNameField()->text(), QStringLiteral("demo"));
    EXPECT_EQ(window().passwordField()->text(), QStringLiteral("tavrel-demo"));
    signInAsDemo();
}

TEST_F(ShellTest, ClosingTheWindowSavesTheMoodAndSaysGoodbye) {
    auto audio = std::make_shared<FakeAudioSession>();
    AudioManager::setBackend(audio);
    signInAsDemo();
    TavrelDatabaseManager db;
    // A clicked item is read aloud: News, the World source, its first headline.
    ASSERT_TRUE(driver->chooseEntry(0));
    ASSERT_TRUE(driver->waitFor([&] { return window().listEntries().contains("1. World"); }));
    ASSERT_TRUE(driver->chooseEntry(0));
    ASSERT_TRUE(driver->waitFor([&] { return window().listEntries().size() >= 10; }));
    const QString headline = window().listEntries().first().section(". ", 1);
    ASSERT_TRUE(driver->chooseEntry(0));
    EXPECT_TRUE(driver->waitFor([&] { return window().transcriptLines().contains("Tavrel: " + headline); }))
        << headline.toStdString() << " | " << window().transcriptLines().join(" | ").toStdString();

    // Going to the background saves the mood and lets the audio session go;
    // coming back takes it again.
    const double leftAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    app->applicationDidEnterBackground();
    EXPECT_GE(db.getEmotionStateForType(4, "demo").value("date_time").toDouble(), leftAt);
    EXPECT_FALSE(AudioManager::isActive());
    app->applicationWillEnterForeground();
    EXPECT_TRUE(AudioManager::isActive());

    const double closedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    window().close();
    // The current mood was saved for the user as the window closed.
    EXPECT_GE(db.getEmotionStateForType(4, "demo").value("date_time").toDouble(), closedAt);
    ASSERT_FALSE(audio->sounds.isEmpty());
    EXPECT_TRUE(audio->sounds.last().endsWith("sounds/goodbye.wav")) << audio->sounds.join(", ").toStdString();
    // Closing twice (the window, then the application quitting) says goodbye once.
    const qsizetype played = audio->sounds.size();
    app->applicationWillTerminate();
    EXPECT_EQ(audio->sounds.size(), played);
    AudioManager::resetForTests();
}

TEST_F(ShellTest, NewTermsOfServiceAreAgreedToBeforeTheSignInGoesOn) {
    window().userNameField()->setText("casey");
    window().passwordField()->setText("tavrel-casey");
    window().signInButton()->click();
    QPushButton* agree = nullptr;
    ASSERT_TRUE(driver->waitFor([&] {
        for (QPushButton* b : window().findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Agree") && b->isVisibleTo(&window())) agree = b;
        return agree != nullptr;
    }));
    EXPECT_TRUE(window().isLoginShown());
    agree->click();
    ASSERT_TRUE(driver->waitFor([&] { return window().isHomeShown(); }));
    EXPECT_EQ(TavrelSession::getUsername(), QStringLiteral("casey"));
}

TEST_F(ShellTest, ATypedQuestionIsAnsweredByTheServerAndACancelledPromptGivesListeningBack) {
    signInAsDemo();
    ASSERT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();

    // Cancelled: one hold while the prompt is up, none after.
    window().askButton()->click();
    ASSERT_TRUE(driver->waitFor([&] { return promptField() != nullptr; }));
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 1; })) << holds();
    ASSERT_TRUE(promptButton("Cancel"));
    ASSERT_TRUE(promptButton("Ask!"));
    // A second press while it is up opens no second prompt.
    window().askButton()->click();
    EXPECT_EQ(holds(), 1);
    promptButton("Cancel")->click();
    EXPECT_EQ(promptField(), nullptr);
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();
    EXPECT_TRUE(TavrelBrainQuestions::getLastQuestion().isEmpty());

    // Asked: the server's answer is shown and said.
    window().askButton()->click();
    ASSERT_TRUE(driver->waitFor([&] { return promptField() != nullptr; }));
    QTest::keyClicks(promptField(), "What is the capital of Portugal?");
    promptButton("Ask!")->click();
    EXPECT_TRUE(window().transcriptLines().contains("You: What is the capital of Portugal?"));
    ASSERT_TRUE(driver->waitFor([&] {
        return !window().transcriptLines().filter(QRegularExpression("^(Tavrel: |\\().*Lisbon")).isEmpty();
    })) << window().transcriptLines().join(" | ").toStdString();
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();

    // The next prompt starts with the last question; the clear button empties it.
    window().askButton()->click();
    ASSERT_TRUE(driver->waitFor([&] { return promptField() != nullptr; }));
    EXPECT_EQ(promptField()->toPlainText(), QStringLiteral("What is the capital of Portugal?"));
    QPushButton* clear = nullptr;
    for (auto* b : window().findChildren<QPushButton*>(QStringLiteral("promptClear")))
        if (b->isVisibleTo(&window())) clear = b;
    ASSERT_TRUE(clear);
    clear->pressed();
    EXPECT_TRUE(promptField()->toPlainText().isEmpty());
    EXPECT_TRUE(TavrelBrainQuestions::getLastQuestion().isEmpty());
    // Escape cancels.
    QTest::keyClick(promptField(), Qt::Key_Escape);
    EXPECT_EQ(promptField(), nullptr);
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();
}

TEST_F(ShellTest, FeedbackTypedIntoItsPromptReachesTheServerWithTheUsersName) {
    signInAsDemo();
    ASSERT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();
    // Cancelled or empty feedback sends nothing.
    window().feedbackButton()->click();
    ASSERT_TRUE(driver->waitFor([&] { return promptField() != nullptr; }));
    ASSERT_TRUE(promptButton("Send"));
    promptButton("Send")->click();
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();

    window().feedbackButton()->click();
    ASSERT_TRUE(driver->waitFor([&] { return promptField() != nullptr; }));
    QTest::keyClicks(promptField(), "The answers are quick");
    // Enter sends.
    QTest::keyClick(promptField(), Qt::Key_Return);
    EXPECT_EQ(promptField(), nullptr);
    ASSERT_TRUE(driver->waitFor([&] { return !server.feedback().isEmpty(); }));
    ASSERT_EQ(server.feedback().size(), 1);
    EXPECT_EQ(server.feedback().first(), QStringLiteral("The answers are quick\n\nReported By: demo"));
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();
}

TEST_F(ShellTest, LeavingAScreenStopsItsRequestAndTakesItsLoadingMessageDown) {
    signInAsDemo();
    ASSERT_TRUE(driver->waitFor([&] { return holds() == 0; })) << holds();
    // The News sources answer late, and with an error.
    server.switches().delayMs = 3000;
    server.switches().errorStatus = 500;
    server.switches().pathFilter = "sources";
    server.switches().remaining = 1;
    auto news = std::dynamic_pointer_cast<Skill>(app->skillModel().getItemForID("1"));
    ASSERT_TRUE(news);
    auto sources = news->modelAs<SourceModel>("news_sources");
    ASSERT_TRUE(sources);
    ASSERT_TRUE(driver->chooseEntry(0));
    EXPECT_EQ(sources->engine()->comm().fetchCount(), 1);
    ASSERT_TRUE(driver->waitFor([] { return TavrelBrain::getTheAlert() && TavrelBrain::getTheAlert()->isShown(); }));
    EXPECT_EQ(holds(), 1);

    app->goHome();
    EXPECT_EQ(window().listTitle(), QStringLiteral("Your skills"));
    EXPECT_EQ(sources->engine()->comm().fetchCount(), 0);  // stopped: it will report nothing
    EXPECT_FALSE(TavrelBrain::getTheAlert()->isShown());
    EXPECT_EQ(holds(), 0);
}

TEST_F(ShellTest, ASkillsListThatFailedIsFetchedAgainWhenGoingHome) {
    server.switches().errorStatus = 502;
    server.switches().pathFilter = "/skills";
    server.switches().remaining = 1;
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return app->skillModel().listFailed(); }));
    EXPECT_TRUE(window().listEntries().isEmpty());
    app->titleTouch();  // "go home", as the coordinator asks for it
    ASSERT_TRUE(driver->waitForList(4)) << window().listEntries().join(", ").toStdString();
    EXPECT_TRUE(window().listEntries().contains("1. News"));
}
