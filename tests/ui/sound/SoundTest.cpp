/*
 * Drives the sliding sound panel and its toolbar buttons against a fake audio session, and checks
 * both directions of traffic. Presses are followed outwards to the brain's journal, the session's
 * recorded calls or a capturing speaker; changes of route, volume or hearing are followed back to
 * the pictures and the slider. The fake session has to be installed before the panel is built,
 * because the panel starts from its volume and route. Reports made on another thread show only
 * after the main loop has run, so those tests first check that nothing changed and then wait.
 */
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

#include "support/TestSupport.h"
#include "brain/core/testing/BrainFakes.h"
#include "brain/voice/SpeechKitAgents.h"
#include "platform/audio/FakeAudioSession.h"
#include "speech/audio/AudioOutputSink.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Navigation.h"
#include "ui/sound/SoundControlView.h"

using namespace tavrel;

namespace {

// The navigation controller is given a pointer to home, so home is declared first and outlives it.
// The bar is a plain pointer parented to the navigation view and is not deleted here; do not use
// it once nav has been reset.
struct SoundFixture : ::testing::Test {
    fakes::FakeBrainWorld brain;
    std::shared_ptr<FakeAudioSession> session = std::make_shared<FakeAudioSession>();
    kit::ViewController home;
    std::unique_ptr<kit::NavigationController> nav;
    SoundControlView* bar = nullptr;

    void SetUp() override {
        // Without animation the panel's position and opacity take their final values at once,
        // which lets the tests read them straight after a click.
        kit::setAnimationScale(0);
        brain.start();
        AudioManager::resetForTests();
        AudioManager::setBackend(session);
        // A value away from both ends and from full volume, so a slider standing at 0.25 must have
        // read it from the session.
        session->volume = 0.25;
        nav = std::make_unique<kit::NavigationController>(&home);
        bar = new SoundControlView(nav.get());
        // toolbarButton() finds the buttons through these items, so they have to be on the toolbar
        // before a test clicks.
        home.setToolbarItems({kit::BarItem::flexibleSpace(&home), bar->soundBarItem(), bar->micBtn()});
        nav->view()->show();
    }
    void TearDown() override {
        // The controller goes while the fake session is still installed. The settings reset after
        // it belong to the process and would otherwise carry over into the next test.
        nav.reset();
        AudioManager::resetForTests();
        // The factory set by SpeakerFixture captures the fixture itself, so it must not stay
        // installed after the test.
        setAudioOutputSinkFactory({});
        setOutputVolume(1.0);
        setOutputDevice({});
    }
    kit::Button* toolbarButton(kit::BarItem* item) { return nav->toolbar()->buttonFor(item); }
    // Stands in for the four seconds by emitting the timer's signal by name. Unlike a real expiry
    // this does not stop the timer, and the check before it fails if the timer was never started.
    void fireHideTimer() {
        ASSERT_TRUE(bar->hideTimer()->isActive());
        QMetaObject::invokeMethod(bar->hideTimer(), "timeout");
    }
};

}  // namespace

TEST_F(SoundFixture, SpeakerButtonShowsThePanelForFourSecondsAndASecondPressHidesIt) {
    EXPECT_FALSE(bar->isSoundVCVisible());
    EXPECT_EQ(bar->geometry(), QRect(10, 500, 300, 50));
    EXPECT_EQ(bar->parentWidget(), nav->view());
    EXPECT_EQ(kit::findBarItemByTag(nav->toolbar()->items(), 2000), bar->soundBarItem());
    EXPECT_EQ(kit::findBarItemByTag(nav->toolbar()->items(), 2002), bar->micBtn());

    QTest::mouseClick(toolbarButton(bar->soundBarItem()), Qt::LeftButton);
    EXPECT_TRUE(bar->isSoundVCVisible());
    // The panel slides up by 115 points, from y 500 to y 385, while its size stays the same.
    EXPECT_EQ(bar->geometry(), QRect(10, 385, 300, 50));
    EXPECT_DOUBLE_EQ(kit::opacity(bar), 1.0);
    EXPECT_TRUE(bar->hideTimer()->isSingleShot());
    EXPECT_EQ(bar->hideTimer()->interval(), 4000);
    EXPECT_TRUE(bar->hideTimer()->isActive());

    QTest::mouseClick(toolbarButton(bar->soundBarItem()), Qt::LeftButton);
    EXPECT_FALSE(bar->isSoundVCVisible());
    EXPECT_EQ(bar->geometry(), QRect(10, 500, 300, 50));
    // A timer left running after a manual hide could close the panel too early when it is next
    // shown.
    EXPECT_FALSE(bar->hideTimer()->isActive());

    // Once, then the four seconds run out.
    bar->toggleSoundCrtl();
    fireHideTimer();
    EXPECT_FALSE(bar->isSoundVCVisible());
    EXPECT_EQ(bar->geometry(), QRect(10, 500, 300, 50));
    EXPECT_DOUBLE_EQ(kit::opacity(bar), 0.0);

    // A screen change while it is up hides it at once; a second hide does nothing.
    bar->showSoundCrtlWithInerval(4);
    bar->hideSoundCrtl();
    bar->hideSoundCrtl();
    EXPECT_FALSE(bar->isSoundVCVisible());
    // The toolbar stays in front of the panel sliding out from under it.
    const QObjectList kids = nav->view()->children();
    // Of overlapping sibling widgets the later child is drawn on top, so a higher index means in
    // front.
    EXPECT_GT(kids.indexOf(nav->toolbar()), kids.indexOf(bar));
}

TEST_F(SoundFixture, ButtonsBecomeTheCoordinatorsUserActions) {
    struct Case { std::function<void()> press; QString expected; };
    const Case cases[] = {
        {[&] { QTest::mousePress(bar->stopBtn(), Qt::LeftButton); }, "vic.speak(NO)"},          // on touch down
        {[&] { QTest::mousePress(bar->pauseResumeBtn(), Qt::LeftButton); }, "vic.speak(YES)"},
        {[&] { QTest::mouseClick(toolbarButton(bar->micBtn()), Qt::LeftButton); }, "vic.listen"},
    };
    for (const Case& c : cases) {
        brain.journal->clear();
        c.press();
        // Comparing the whole list, not just looking for the entry, also fails when one press
        // causes a second action.
        EXPECT_EQ(brain.journal->starting("vic."), QStringList{c.expected});
        // Both buttons are released after the check, whichever was pressed, so that none is still
        // held down in the next case.
        QTest::mouseRelease(bar->stopBtn(), Qt::LeftButton);
        QTest::mouseRelease(bar->pauseResumeBtn(), Qt::LeftButton);
    }
    brain.journal->clear();
    QObject notAToolbarButton;
    // A sender that is not the toolbar's button asks nothing of the assistant, and the microphone
    // still reads as on.
    bar->toggleMic(&notAToolbarButton);
    EXPECT_TRUE(brain.journal->starting("vic.").isEmpty());
    EXPECT_TRUE(bar->isMicOn());
}

TEST_F(SoundFixture, ReadingAndHearingStatusChangeThePictures) {
    struct Case { int code; QString pause, mic; bool hint; };
    // The rows run in order on one bar, so state carries over: "resume.png" set by the pause stays
    // through the hearing changes, which shows that these leave the reading button alone.
    const Case cases[] = {
        {SoundChangeReadingStarted, "pause_btn.png", "MicOn_Icon.png", false},
        {SoundChangeReadingStopped, "resume.png", "MicOn_Icon.png", false},
        {SoundChangeReadingStarted, "pause_btn.png", "MicOn_Icon.png", false},
        {SoundChangeReadingPaused, "resume.png", "MicOn_Icon.png", false},
        {SoundChangeBecameDeaf, "resume.png", "MicOFF_Icon.png", false},
        {SoundChangeAttentionLost, "resume.png", "MicOn_Icon_partial.png", true},
        {SoundChangeAttentionBegun, "resume.png", "MicOn_Icon.png", true},
    };
    for (const Case& c : cases) {
        TavrelBrain::notifySoundChangeListeners(c.code);
        EXPECT_EQ(bar->pauseResumeBtn()->imageName(), c.pause) << c.code;
        EXPECT_EQ(bar->micBtn()->imageName(), c.mic) << c.code;
        // The picture has to reach the widget on the toolbar as well as the item that describes
        // it.
        EXPECT_EQ(toolbarButton(bar->micBtn())->imageName(), c.mic) << c.code;
        EXPECT_EQ(bar->micHintView()->isVisible(), c.hint) << c.code;
    }
    bar->hearingStatus(7);  // unknown: nothing changes
    EXPECT_EQ(bar->micBtn()->imageName(), "MicOn_Icon.png");
}

TEST_F(SoundFixture, TheHintBalloonShowsOnTheNavigationViewAndFadesAfterTenSeconds) {
    TavrelBrain::notifySoundChangeListeners(SoundChangeAttentionLost);
    kit::ImageView* hint = bar->micHintView();
    EXPECT_EQ(hint->parentWidget(), nav->view());
    EXPECT_EQ(hint->geometry(), QRect(195, 265, 128, 128));
    EXPECT_TRUE(hint->isVisible());
    // On screen above the toolbar (it would be cut off inside the 50-point bar).
    EXPECT_EQ(nav->view()->rect().intersected(hint->geometry()).height(), 128);
    // The balloon spans x 195 to 323. In a view 320 points wide 125 of its 128 points show, so
    // three may be lost at the right edge.
    EXPECT_GE(nav->view()->rect().intersected(hint->geometry()).width(), 125);
    EXPECT_DOUBLE_EQ(kit::opacity(hint), 1.0);
    EXPECT_EQ(hint->imageName(), "mic_ballon.png");
    EXPECT_TRUE(bar->hintTimer()->isActive());
    EXPECT_EQ(bar->hintTimer()->interval(), 10000);
    QMetaObject::invokeMethod(bar->hintTimer(), "timeout");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_DOUBLE_EQ(kit::opacity(hint), 0.0);
}

TEST_F(SoundFixture, RouteChangesSwitchTheLoudspeakerPictureOnTheMainThread) {
    DrovoMPVolumeView* v = bar->volumeView();
    EXPECT_EQ(v->speakerBtn()->imageName(), "speaker_mp_active.png");  // "Speaker" at start
    EXPECT_TRUE(v->speakerBtn()->isSelected());

    // The session reports from its own thread: nothing changes there.
    session->route = QStringLiteral("Headphone");
    // The thread is joined before the check, so the report has been made but the main loop has not
    // yet run. The old picture must still be there; the wait below lets the change through.
    std::thread([v] { v->audioSourceChangedToHeadset(); }).join();
    EXPECT_EQ(v->speakerBtn()->imageName(), "speaker_mp_active.png");
    ASSERT_TRUE(test::waitFor([&] { return !v->speakerBtn()->isSelected(); }));
    EXPECT_EQ(v->speakerBtn()->imageName(), "speaker_mp.png");

    // An unreadable route counts as no loudspeaker and is logged.
    test::LogCapture logs;
    // This route has a loudspeaker, as the last check shows once it can be read. The button going
    // off here can therefore only come from the failed reading.
    session->route = QStringLiteral("SpeakerAndMicrophone");
    session->routeReadable = false;
    v->adaptToNewRoute();
    EXPECT_FALSE(v->speakerBtn()->isSelected());
    EXPECT_TRUE(logs.contains("DrovoMPVolumeView:(ERROR) error in getting route info : "));
    session->routeReadable = true;
    v->adaptToNewRoute();
    EXPECT_TRUE(v->speakerBtn()->isSelected());
}

TEST_F(SoundFixture, TheLoudspeakerToggleSetsTheOverrideAndFlips) {
    DrovoMPVolumeView* v = bar->volumeView();
    ASSERT_TRUE(v->speakerBtn()->isSelected());
    // Calls recorded while the panel was built must not satisfy the checks below.
    session->calls.clear();
    QTest::mousePress(v->speakerBtn(), Qt::LeftButton);
    QTest::mouseRelease(v->speakerBtn(), Qt::LeftButton);
    EXPECT_TRUE(session->calls.contains("override:none"));
    EXPECT_FALSE(v->speakerBtn()->isSelected());
    session->calls.clear();
    v->toggleSpeaker();
    EXPECT_TRUE(session->calls.contains("override:speaker"));
    EXPECT_TRUE(v->speakerBtn()->isSelected());
}

TEST_F(SoundFixture, TheRouteButtonShowsWhenThereIsAnOutputToChooseAndFollowsTheListOnTheMainThread) {
    DrovoMPVolumeView* v = bar->volumeView();
    // The counts cross the threshold of two in both directions: the route button appears at 2,
    // stays at 3 and goes again at 1, while the loudspeaker button takes the opposite state.
    for (int n : {0, 1, 2, 3, 1}) {
        QList<AudioOutputDevice> outs;
        for (int i = 0; i < n; ++i) outs << AudioOutputDevice{QByteArray("out") + QByteArray::number(i), QStringLiteral("Output <%1>").arg(i)};
        // The platform reports the new list from its own thread: nothing changes there.
        const bool before = v->srcBtn()->isVisibleTo(bar);
        std::thread([&] { session->setOutputs(outs); }).join();
        // isVisibleTo() asks whether the button would show if the bar did, so the answer does not
        // depend on the panel being up.
        EXPECT_EQ(v->srcBtn()->isVisibleTo(bar), before) << n;
        ASSERT_TRUE(test::waitFor([&] { return v->srcBtn()->isVisibleTo(bar) == (n >= 2); })) << n;
        EXPECT_EQ(v->speakerBtn()->isVisibleTo(bar), n < 2) << n;
    }
}

// Two outputs of one name (two headsets of one make, two null sinks) are
// told apart in the list by their device names; others show their name alone.
TEST_F(SoundFixture, OutputsOfOneNameAreToldApartInTheList) {
    DrovoMPVolumeView* v = bar->volumeView();
    session->setOutputs({{"spk", QStringLiteral("Null Output")},
                         {"micsink", QStringLiteral("Null Output")},
                         {"hdmi", QStringLiteral("HDMI Audio")}});
    ASSERT_TRUE(test::waitFor([&] { return v->srcBtn()->isVisibleTo(bar); }));
    v->srcBtn()->click();
    ASSERT_TRUE(v->routeMenu());
    QStringList shown;
    for (QAction* a : v->routeMenu()->actions()) shown << a->text();
    EXPECT_EQ(shown.join(" | ").toStdString(), "Null Output (spk) | Null Output (micsink) | HDMI Audio");
    v->routeMenu()->close();
}

// The speaker as the application has it: a sink made for the synthesiser,
// following the session's output through the voice side's follower.
struct SpeakerFixture : SoundFixture {
    std::shared_ptr<CapturingAudioSink> speaker = std::make_shared<CapturingAudioSink>();
    std::unique_ptr<SpeakerOutputFollower> follower;
    std::shared_ptr<AudioOutputSink> made;
    void SetUp() override {
        SoundFixture::SetUp();
        // The factory hands out the same sink that the test holds, so what the application sets on
        // its speaker can be read back. It must be installed before makeAudioOutputSink() is
        // called.
        setAudioOutputSinkFactory([this] { return speaker; });
        follower = std::make_unique<SpeakerOutputFollower>();
        made = makeAudioOutputSink();
    }
    void TearDown() override {
        // The follower goes before the base class takes down the session it follows.
        follower.reset();
        SoundFixture::TearDown();
    }
};

TEST_F(SpeakerFixture, MovingTheSliderChangesTheVolumeTheSpeakerPlaysAt) {
    kit::Slider* slider = bar->volumeView()->slider();
    EXPECT_DOUBLE_EQ(slider->value(), 0.25);  // the session's volume
    EXPECT_DOUBLE_EQ(speaker->volume(), 0.25);
    bar->showSoundCrtl();

    // A touch at the slider's right end, then at its left end.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, slider->height() / 2));
    EXPECT_DOUBLE_EQ(slider->value(), 1.0);
    EXPECT_DOUBLE_EQ(session->volume, 1.0);
    EXPECT_DOUBLE_EQ(speaker->volume(), 1.0);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, slider->height() / 2));
    EXPECT_DOUBLE_EQ(session->volume, 0.0);
    EXPECT_DOUBLE_EQ(speaker->volume(), 0.0);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    // One key step is a sixteenth of the range: from 0 to 0.0625.
    EXPECT_DOUBLE_EQ(speaker->volume(), 0.0625);

    // The volume set elsewhere moves the slider, which does not set it again.
    session->calls.clear();
    AudioManager::setOutputVolume(0.5);
    ASSERT_TRUE(test::waitFor([&] { return slider->value() == 0.5; }));
    // Exactly one call is expected. If the slider set the volume again while following it, a
    // second entry would appear here.
    EXPECT_EQ(session->calls, QStringList{"volume:0.5"});
    EXPECT_DOUBLE_EQ(speaker->volume(), 0.5);
}

TEST_F(SpeakerFixture, ChoosingAnOutputReachesTheAudioSessionAndTheSpeaker) {
    // Writing the field directly sends no report, unlike setOutputs(), so the view is told by hand
    // below. The entry marked true is the default output.
    session->outputs = {{"hw:0", "Built-in Audio", true}, {"usb:1", "USB <Headset>"}, {"bt:2", "Speaker BT"}};
    DrovoMPVolumeView* v = bar->volumeView();
    v->outputsChanged();
    ASSERT_TRUE(v->srcBtn()->isVisibleTo(bar));
    QSignalSpy chosen(v, &DrovoMPVolumeView::outputChosen);

    QTest::mouseClick(v->srcBtn(), Qt::LeftButton);
    ASSERT_TRUE(v->routeMenu());
    QList<QAction*> actions = v->routeMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[1]->text(), "USB <Headset>");
    EXPECT_TRUE(actions[0]->isChecked());  // nothing chosen yet: the default
    actions[1]->trigger();
    v->routeMenu()->hide();
    // One choice has to arrive in three places: the session, the speaker and the view's signal.
    EXPECT_EQ(session->chosen, "usb:1");
    EXPECT_EQ(speaker->device(), "usb:1");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toByteArray(), "usb:1");

    QTest::mouseClick(v->srcBtn(), Qt::LeftButton);
    // The actions are fetched again after the menu is reopened, since those of the first opening
    // may no longer be the ones shown.
    actions = v->routeMenu()->actions();
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isChecked());

    // The output went away while the menu was open: refused, nothing changes.
    session->outputs.removeLast();
    actions[2]->trigger();
    v->routeMenu()->hide();
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(speaker->device(), "usb:1");

    // The chosen output unplugged: the speaker goes back to the default.
    session->setOutputs({{"hw:0", "Built-in Audio", true}});
    // An empty device stands for the default. It is checked without waiting because the speaker
    // follows within the call, while the buttons change only when the main loop runs.
    EXPECT_EQ(speaker->device(), "");
    ASSERT_TRUE(test::waitFor([&] { return v->speakerBtn()->isVisibleTo(bar); }));
}
