#pragma once
// The whole application in the sample world: the application delegate
// launched as main launches it, against the in-process sample server of
// SampleWorldTest, with the scripted speech kits standing for the sound
// devices (a microphone that hears nothing, a synthesiser that reports at
// once) and a sound layer that only records. `driver` works the
// application as a person would (driver->signIn(...), driver->say(...)).
//
// A test adds what the launch needs by overriding beforeLaunch() (its own
// layouts, another stand-in server and the settings pointing at it, its own
// login screen in `options`), and what goes after the application by
// overriding tearDownWorld() (calling the base first). quitApp() and
// launchApp() end the application and start it again, as a second run of
// the program would (what it keeps on disk is read again).
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "platform/audio/AudioManager.h"
#include "platform/audio/FakeAudioSession.h"
#include "speech/recognizer/FakeRecognizerKit.h"
#include "speech/synthesizer/FakeSynthesizerKit.h"
#include "support/SampleWorldTest.h"
#include "support/SilentMicrophone.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/app/TypedConsole.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/shell/Transcript.h"

namespace tavrel::test {

class AppWorldTest : public SampleWorldTest {
protected:
    void setUpWorld() override {
        Transcript::shared().clear();
        recognizer->setState(asrkit::StateRecognizing);
        synth->setAutoEvents(true);
        setRecognizerKitFactory([kit = recognizer] { return kit; });
        setSynthesizerKitFactory([kit = synth] { return kit; });
        setAudioInputSourceFactory([] { return std::make_unique<SilentMicrophone>(); });
        AudioManager::resetForTests();
        AudioManager::setBackend(audio);
        kit::setAnimationScale(0);
        beforeLaunch();
        if (HasFatalFailure()) return;
        launchApp();
    }

    // The application takes the coordinator, the session and the advertising
    // library down with it.
    void tearDownWorld() override {
        typedConsole.reset();
        quitApp();
        kit::setAnimationScale(1);
        setRecognizerKitFactory({});
        setSynthesizerKitFactory({});
        setAudioInputSourceFactory({});
        AudioManager::resetForTests();
        Transcript::shared().clear();
    }

    // Runs once the sample server listens, before the application launches.
    virtual void beforeLaunch() {}

    // Launches the application with `options`; the session and the cache
    // start from what the documents folder holds, as in a new run.
    void launchApp() {
        quitApp();
        TavrelCache::finalizeClass();
        TavrelSession::finalizeClass();
        app = std::make_unique<TavrelAppDelegate>(options);
        app->applicationDidFinishLaunching();
        driver = std::make_unique<AppDriver>(*app);
    }
    void quitApp() {
        if (app) app->applicationWillTerminate();
        driver.reset();
        app.reset();
    }

    // Signed in as demo (remembered for the next start when `remember`),
    // past the first-time tutorial, the skills on the dashboard.
    void signInToTheDashboard(bool remember = false) {
        ASSERT_TRUE(driver->signIn("demo", "tavrel-demo", remember)) << driver->lastError().toStdString();
        // The first time, the tutorial comes up over the dashboard.
        driver->waitFor([&] { return driver->isTutorialShown() || tile(QStringLiteral("News")); });
        ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
        ASSERT_TRUE(driver->waitFor([&] { return tile(QStringLiteral("News")); }));
    }
    // The skills screens and the one on top (null before a sign-in).
    TavrelNavigationController* nav() const { return driver ? driver->skillsNavigation() : nullptr; }
    TavrelViewController* top() const { return nav() ? nav()->topViewController() : nullptr; }
    // The shown toolbar button named `name` ("Help", "Tutorial"), or null.
    QToolButton* toolbarButton(const QString& name) const {
        if (!nav()) return nullptr;
        for (QToolButton* b : nav()->toolbarButtons())
            if (b->isVisible() && b->accessibleName() == name) return b;
        return nullptr;
    }
    // The tile named `label` on the shown page of the grid on top (the
    // dashboard's or a skill's), null when there is none.
    TavrelIconLabelView* tile(const QString& label) const {
        auto* grid = top() ? dynamic_cast<SpacedGridView*>(top()->mainView()) : nullptr;
        if (!grid) return nullptr;
        for (TavrelIconLabelView* t : grid->tilesOnPage(grid->currentPage()))
            if (t->labelText() == label) return t;
        return nullptr;
    }

    // The typed console of `tavrel --typed`, open beside the assistant and
    // active, and a command typed into it as a person would.
    void openTypedConsole() {
        typedConsole = std::make_unique<TypedConsole>();
        typedConsole->show();
        QApplication::setActiveWindow(typedConsole.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(typedConsole.get()));
    }
    void typeInConsole(const QString& words) {
        QTest::keyClicks(typedConsole->commandField(), words);
        QTest::keyClick(typedConsole->commandField(), Qt::Key_Return);
    }

    static AppOptions scriptedDevices() {
        AppOptions o;
        o.devices = SoundDevices{true, true};  // the scripted kits stand for the devices
        return o;
    }
    AppOptions options = scriptedDevices();

    std::shared_ptr<FakeRecognizerKit> recognizer = std::make_shared<FakeRecognizerKit>();
    std::shared_ptr<FakeSynthesizerKit> synth = std::make_shared<FakeSynthesizerKit>();
    std::shared_ptr<FakeAudioSession> audio = std::make_shared<FakeAudioSession>();
    std::unique_ptr<TavrelAppDelegate> app;
    std::unique_ptr<AppDriver> driver;
    std::unique_ptr<TypedConsole> typedConsole;
};

}  // namespace tavrel::test
