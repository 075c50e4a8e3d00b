// Waiting for the server and its failures, as a user meets them in the
// whole application against the sample server: a server that holds its
// replies, one that refuses, one that is gone, one that answers with a web
// page; what stays usable meanwhile and what the screen says afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "brain/core/TavrelBrain.h"
#include "brain/questions/TavrelBrainQuestions.h"
#include "data/net/Communicator.h"
#include "core/Settings.h"
#include "data/session/TavrelSession.h"
#include "support/AppWorldTest.h"
#include "ui/alerts/TavrelAlert.h"
#include "ui/alerts/TermOfUse.h"
#include "ui/app/AppDriver.h"
#include "ui/dialog/Dialog.h"
#include "ui/forms/FormField.h"
#include "ui/kit/Controls.h"
#include "ui/lists/ListRegistration.h"
#include "ui/login/LoginViewController.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelItemView.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/shell/Transcript.h"
#include "ui/sound/SoundControlView.h"

using namespace tavrel;

namespace {

Dialog* theDialog() { return dynamic_cast<Dialog*>(TavrelBrain::getTheAlert()); }

bool dialogShows(const QString& text) {
    Dialog* d = theDialog();
    return d && d->isShown() && d->message().contains(text);
}

// A press where a finger would land: the window decides which widget is
// under it, so whatever covers the target takes the press instead.
void pressOnScreen(QWidget* window, QWidget* target) {
    const QPoint at = target->mapTo(window, target->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// The typed prompt of `tag` on screen (the question 10100).
TavrelAlert* promptOnScreen(int tag) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = dynamic_cast<TavrelAlert*>(w); a && a->isVisible() && a->tag() == tag) return a;
    return nullptr;
}

// A port on 127.0.0.1 where nothing listens.
quint16 deadPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 1;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

class WaitingAndErrors : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
        Dialog::setDelayScale(0);  // a hide after reading comes at the next turn of the loop
    }
    void tearDownWorld() override {
        server->releaseHeld();
        AppWorldTest::tearDownWorld();
        Dialog::setDelayScale(1);
    }

    QWidget* window() { return app->window(); }
    LoginViewController* login() { return dynamic_cast<LoginViewController*>(app->loginController()); }

    // Opens a skill as a finger would, and waits for its first screen.
    void openSkill(const QString& name) {
        TavrelIconLabelView* t = tile(name);
        ASSERT_TRUE(t) << name.toStdString();
        pressOnScreen(window(), t);
        ASSERT_TRUE(driver->waitFor([&] { return nav()->topViewController() != nav()->dashBoardViewController(); }));
    }
    bool loadingShown() { return dialogShows(QStringLiteral("Loading ...")); }

    // A "Remember me" left unticked, so a failed sign-in is not tried again at launch.
    void typeSignIn(const QString& name, const QString& password) {
        TavrelLoginView* panel = login()->loginView();
        auto* user = dynamic_cast<TavrelTextFieldControl*>(panel->loginUserField()->tavrelControl());
        auto* pass = dynamic_cast<TavrelTextFieldControl*>(panel->loginPassField()->tavrelControl());
        ASSERT_TRUE(user && pass);
        user->controlTextField()->setFocus();
        user->controlTextField()->clear();
        QTest::keyClicks(user->controlTextField(), name);
        pass->controlTextField()->setFocus();
        pass->controlTextField()->clear();
        QTest::keyClicks(pass->controlTextField(), password);
        panel->checkFields();
    }
};

// While a screen waits for the server the window stays usable where it
// matters: Back, the title, Logout and the sound bar take a press through
// the "Loading ..." box, and what they leave behind stops for good.
TEST_F(WaitingAndErrors, WhileAScreenLoadsTheWaysOutWorkAndStopWhatTheyLeave) {
    signInToTheDashboard();
    DashboardViewController* dashboard = nav()->dashBoardViewController();

    struct Case {
        const char* name;
        bool onDashboard;  // the wait is the dashboard's own (Refresh)
        std::function<QWidget*()> control;
        std::function<bool()> done;  // what the press did
    };
    const QList<Case> cases = {
        {"Back", false, [&] { return static_cast<QWidget*>(nav()->backButton()); },
         [&] { return nav()->topViewController() == dashboard; }},
        {"title (home)", false, [&] { return static_cast<QWidget*>(nav()->titleButton()); },
         [&] { return nav()->topViewController() == dashboard; }},
        {"Logout", true, [&] { return static_cast<QWidget*>(nav()->leftItemButton()); },
         [&] { return driver->isLoginShown() && TavrelSession::getUsername().isNull(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!driver->isRootShown()) signInToTheDashboard();
        server->switches().hold = true;
        server->switches().pathFilter = c.onDashboard ? QStringLiteral("/skills") : QStringLiteral("rest/users/demo/skills/");
        if (c.onDashboard) {
            QToolButton* refresh = nav()->toolbarButtonFor(dashboard->refreshItem());
            ASSERT_TRUE(refresh);
            pressOnScreen(window(), refresh);
        } else {
            openSkill("News");
        }
        ASSERT_TRUE(driver->waitFor([&] { return server->heldCount() == 1 && loadingShown(); }));

        QWidget* control = c.control();
        ASSERT_TRUE(control && control->isVisible());
        pressOnScreen(window(), control);
        EXPECT_TRUE(c.done()) << "the press did not get through the loading box";
        // (Home fetches the dashboard again, which the server answers at once.)
        EXPECT_TRUE(driver->waitFor([&] { return !loadingShown(); }));
        EXPECT_EQ(server->heldCount(), 1);

        // What the way out holds by itself (a sign-out's reading) is let
        // go first, so that only the late reply could change it afterwards.
        for (int before = -1; before != TavrelBrain::getNumberOfDisableListeningRequests();) {
            before = TavrelBrain::getNumberOfDisableListeningRequests();
            QTest::qWait(300);
        }
        // The server answers at last: nobody hears of it.
        const int holdsAfter = TavrelBrain::getNumberOfDisableListeningRequests();
        server->switches() = {};
        server->releaseHeld();
        QTest::qWait(100);
        Dialog* d = theDialog();
        EXPECT_FALSE(d && d->isShown()) << d->message().toStdString();
        EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), holdsAfter);
    }

    // The sound bar while a screen loads: it opens, and its controls answer.
    signInToTheDashboard();
    server->switches().hold = true;
    server->switches().pathFilter = QStringLiteral("rest/users/demo/skills/");
    openSkill("News");
    ASSERT_TRUE(driver->waitFor([&] { return server->heldCount() == 1 && loadingShown(); }));
    SoundControlView* bar = nav()->soundControl();
    QToolButton* speaker = nav()->toolbarButtonFor(nav()->soundBarItem());
    ASSERT_TRUE(bar && speaker);
    pressOnScreen(window(), speaker);
    ASSERT_TRUE(driver->waitFor([&] { return bar->isSoundVCVisible(); })) << "the speaker button is covered";
    QSignalSpy stop(bar->stopBtn(), &QAbstractButton::pressed);
    pressOnScreen(window(), bar->stopBtn());
    EXPECT_EQ(stop.count(), 1) << "the sound bar is covered";
    EXPECT_TRUE(loadingShown());  // the sound bar leaves the screen as it is
    // What the wait covers stays out of reach: the skill screen's own content.
    QWidget* content = nav()->topViewController()->view();
    QWidget* hit = window()->childAt(content->mapTo(window(), content->rect().center()));
    QWidget* panel = theDialog()->panel();
    EXPECT_TRUE(hit == panel || panel->isAncestorOf(hit));
}

// Signing in waits with a Cancel: it stops the sign-in and the panel comes
// back with the name kept.
TEST_F(WaitingAndErrors, ASignInThatWaitsCanBeCancelled) {
    server->switches().hold = true;
    server->switches().pathFilter = QStringLiteral("/sessions");
    ASSERT_TRUE(driver->waitFor([&] { return login()->currentPanel() == login()->loginView(); }));
    typeSignIn("demo", "tavrel-demo");
    login()->loginView()->loginBtn()->click();
    ASSERT_TRUE(driver->waitFor([&] { return server->heldCount() == 1; }));
    ASSERT_TRUE(login()->isSigningIn());
    QAbstractButton* cancel = login()->cancelSignInButton();
    ASSERT_TRUE(cancel && cancel->isVisible());
    pressOnScreen(window(), cancel);
    EXPECT_FALSE(login()->isSigningIn());
    EXPECT_EQ(login()->currentPanel(), login()->loginView());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(login()->loginView()->loginUserField()->value().value_or(QString()), "demo");
    // The answer that comes after reaches nobody: still signed out.
    server->switches() = {};
    server->releaseHeld();
    QTest::qWait(100);
    EXPECT_TRUE(driver->isLoginShown());
    EXPECT_TRUE(TavrelSession::getUsername().isNull());
    // And the panel signs in as ever.
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
}

// An error stays until it is answered when nobody hears it read; the empty
// screen behind it says what failed and that Refresh tries again.
class ErrorsWithoutASpeaker : public WaitingAndErrors {
protected:
    void beforeLaunch() override {
        WaitingAndErrors::beforeLaunch();
        options.devices = SoundDevices{false, true};
    }
};

TEST_F(ErrorsWithoutASpeaker, AnErrorStaysUntilAnsweredAndTheEmptyScreenSaysWhy) {
    signInToTheDashboard();
    server->switches().errorStatus = 503;
    server->switches().pathFilter = QStringLiteral("/sources");
    openSkill("News");
    ASSERT_TRUE(driver->waitFor([&] { return dialogShows(QStringLiteral("test error 503")); }));
    Dialog* error = theDialog();
    // Nobody touches anything: it stays (a hide after reading would come at once).
    for (int i = 0; i < 20; ++i) QTest::qWait(10);
    ASSERT_TRUE(error->isShown()) << "the error went by itself";
    EXPECT_TRUE(error->button1()->isVisible());
    pressOnScreen(window(), error->button1());
    EXPECT_FALSE(error->isShown());

    // The empty screen beneath says what failed, and Refresh tries again.
    TavrelViewController* screen = nav()->topViewController();
    ASSERT_TRUE(screen->failureNote());
    EXPECT_TRUE(screen->failureNote()->isVisible());
    EXPECT_TRUE(screen->failureNote()->text().contains("test error 503")) << screen->failureNote()->text().toStdString();
    EXPECT_TRUE(screen->failureNote()->text().contains("Refresh")) << screen->failureNote()->text().toStdString();
    server->switches() = {};
    QToolButton* refresh = nav()->toolbarButtonFor(screen->refreshItem());
    ASSERT_TRUE(refresh);
    pressOnScreen(window(), refresh);
    ASSERT_TRUE(driver->waitFor([&] { return screen->model()->getTavrelItemsCount() > 0; }));
    EXPECT_FALSE(screen->failureNote()->isVisible());
}

// A question while the server cannot be reached says so, in the same words
// as every other request, instead of "I don't know".
TEST_F(WaitingAndErrors, AQuestionToAServerThatIsGoneSaysItCouldNotBeReached) {
    signInToTheDashboard();
    auto& settings = DeploymentSettings::instance();
    settings.setOverride("server/httpPort", deadPort());
    settings.setOverride("server/httpsPort", deadPort());
    TavrelBrain::askQuestion();
    TavrelAlert* prompt = promptOnScreen(10100);
    ASSERT_TRUE(prompt);
    auto* text = prompt->findChild<QPlainTextEdit*>(QStringLiteral("promptText"));
    ASSERT_TRUE(text);
    QTest::keyClicks(text, QStringLiteral("how tall is the harbour lighthouse"));
    prompt->dismissWithClickedButtonIndex(1);
    // Said, the answer goes by itself a moment after its reading (scaled
    // down here), so what it said is looked for rather than its staying.
    ASSERT_TRUE(driver->waitFor([&] {
        Dialog* d = theDialog();
        return d && (d->message().startsWith("Could not reach the server") || d->message().contains("know"));
    }));
    EXPECT_TRUE(theDialog()->message().startsWith("Could not reach the server")) << theDialog()->message().toStdString();
    EXPECT_FALSE(theDialog()->message().contains("know"));
    EXPECT_TRUE(driver->waitFor([] {
        return Transcript::shared().lines().contains(QStringLiteral("Tavrel: ") + theDialog()->message());
    })) << Transcript::shared().lines().join("\n").toStdString();
}

// The question box offers the last question selected (typing replaces it),
// and only to the user who asked it.
TEST_F(WaitingAndErrors, TheQuestionBoxKeepsNothingOfOneUserForTheNext) {
    signInToTheDashboard();
    auto ask = [&](const QString& typed) -> QString {
        TavrelBrain::askQuestion();
        TavrelAlert* prompt = promptOnScreen(10100);
        if (!prompt) return QStringLiteral("(no prompt)");
        auto* text = prompt->findChild<QPlainTextEdit*>(QStringLiteral("promptText"));
        const QString before = text->toPlainText();
        text->setFocus();
        QTest::keyClicks(text, typed);
        EXPECT_EQ(text->toPlainText(), typed) << "typing added to " << before.toStdString();
        prompt->dismissWithClickedButtonIndex(1);
        return before;
    };
    // Asked, and answered (or not): the box is what matters here.
    auto answered = [&] {
        ASSERT_TRUE(driver->waitFor([] { return TavrelBrainQuestions::getCommunicator()->fetchCount() == 0; }));
        if (Dialog* d = theDialog(); d && d->isShown()) d->hideDialogWithDismissClicked();
    };
    EXPECT_EQ(ask("capital of portugal"), QString());
    answered();
    EXPECT_EQ(ask("capital of spain"), "capital of portugal");
    answered();

    ASSERT_TRUE(driver->logOut()) << driver->lastError().toStdString();
    typeSignIn("casey", "tavrel-casey");
    login()->loginView()->loginBtn()->click();
    TermOfUse* terms = driver->waitForTerms();
    ASSERT_TRUE(terms);
    terms->dismissWithClickedButtonIndex(1);
    ASSERT_TRUE(driver->waitFor([&] { return driver->isRootShown(); }));
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    TavrelBrain::askQuestion();
    TavrelAlert* prompt = promptOnScreen(10100);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->findChild<QPlainTextEdit*>(QStringLiteral("promptText"))->toPlainText(), QString());
    prompt->dismissWithClickedButtonIndex(prompt->cancelButtonIndex());
}

// A sign-in that did not go through keeps the name typed (the password is
// typed again); a name the field refuses says why.
TEST_F(WaitingAndErrors, AFailedSignInKeepsTheNameAndARefusedNameSaysWhy) {
    ASSERT_TRUE(driver->waitFor([&] { return login()->currentPanel() == login()->loginView(); }));
    TavrelLoginView* panel = login()->loginView();
    struct Case {
        const char* name;
        const char* password;
        int serverError;  // 0: the server answers as it would
    };
    const Case cases[] = {
        {"a wrong password", "not-the-password", 0},
        {"a server error", "tavrel-demo", 503},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->switches().errorStatus = c.serverError;
        server->switches().pathFilter = QStringLiteral("/sessions");
        typeSignIn("demo", c.password);
        ASSERT_TRUE(panel->loginBtn()->isEnabled());
        panel->loginBtn()->click();
        ASSERT_TRUE(driver->waitFor([&] { return !login()->isSigningIn(); }));
        ASSERT_TRUE(driver->waitFor([&] { return login()->currentPanel() == panel; }));
        EXPECT_EQ(panel->loginUserField()->value().value_or(QString()), "demo");
        EXPECT_EQ(panel->loginPassField()->value().value_or(QString()), QString());
        EXPECT_NE(panel->loginUserField()->labelColor(), QColor(Qt::red));
        server->switches() = {};
        if (Dialog* d = theDialog(); d && d->isShown()) d->hideDialogWithDismissClicked();
        // The message read and closed, what is typed next is the password,
        // not a new name over the one kept.
        QApplication::setActiveWindow(app->window());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClicks(focus, QStringLiteral("x"));
        EXPECT_EQ(panel->loginUserField()->value().value_or(QString()), "demo");
        EXPECT_EQ(panel->loginPassField()->value().value_or(QString()), "x");
    }

    // A name the check refuses: the label turns red and the check's own
    // message shows under the field.
    typeSignIn("de<mo>", "tavrel-demo");
    EXPECT_FALSE(panel->loginBtn()->isEnabled());
    QLabel* note = panel->loginUserField()->errorNote();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Use letters, digits, dots, dashes and underscores only");
    typeSignIn("demo", "tavrel-demo");
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(panel->loginBtn()->isEnabled());
}

// A sign-in answered with a web page (a captive portal) says the reply
// could not be read.
TEST_F(WaitingAndErrors, ASignInAnsweredWithAWebPageSaysTheReplyCouldNotBeRead) {
    server->switches().webPage = true;
    server->switches().pathFilter = QStringLiteral("/sessions");
    ASSERT_TRUE(driver->waitFor([&] { return login()->currentPanel() == login()->loginView(); }));
    typeSignIn("demo", "tavrel-demo");
    login()->loginView()->loginBtn()->click();
    ASSERT_TRUE(driver->waitFor([&] { Dialog* d = theDialog(); return d && d->isShown(); }));
    EXPECT_TRUE(theDialog()->message().startsWith("The server's reply could not be read."))
        << theDialog()->message().toStdString();
    EXPECT_EQ(login()->loginView()->loginUserField()->value().value_or(QString()), "demo");
}
