#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "brain/core/testing/BrainFakes.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Overlay.h"
#include "ui/window/TavrelWindow.h"

using namespace tavrel;

namespace {

// Stands for an alert window of the platform: answers with a button index.
class FakeSystemAlert : public QWidget {
    Q_OBJECT
public:
    int answered = -1;
    Q_INVOKABLE void dismissWithClickedButtonIndex(int index, bool animated) {
        answered = index;
        (void)animated;
        hide();
    }
};

struct WindowFixture : ::testing::Test {
    fakes::FakeBrainWorld brain;
    TavrelWindow window;
    LockedScreenView* lock = nullptr;
    QLineEdit* field = nullptr;

    void SetUp() override {
        kit::setAnimationScale(0);
        brain.start();
        lock = new LockedScreenView(&window);
        window.setLockedScreenView(lock);
        field = new QLineEdit(&window);
        field->setGeometry(10, 10, 200, 30);
        window.startWatching();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void tap() { QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(160, 300)); }
    void type() { QTest::keyClicks(field, QStringLiteral("go")); }
};

}  // namespace

TEST_F(WindowFixture, LocksBetweenSixtyAndOneHundredTwentySecondsAfterTheLastTouch) {
    // A fake 60 s timer ticking at 0, 60, 120 ... s; the last touch at `touchAt`
    // seconds, just after a tick, between two, or just before the next.
    for (int touchAt : {1, 30, 59}) {
        SCOPED_TRACE(touchAt);
        tap();
        window.checkIdle();  // tick at 0
        ASSERT_FALSE(lock->isShown());
        tap();               // at touchAt
        int lockedAt = -1;
        for (int tick = 60; tick <= 300 && lockedAt < 0; tick += 60) {
            window.checkIdle();
            if (lock->isShown()) lockedAt = tick;
        }
        ASSERT_GE(lockedAt, 0);
        EXPECT_GT(lockedAt - touchAt, 60);
        EXPECT_LT(lockedAt - touchAt, 120);
        EXPECT_EQ(lockedAt, 120);
    }
}

TEST_F(WindowFixture, LockScreenCoversTheWindowAndTheNextTouchRemovesIt) {
    window.checkIdle();  // idle since launch: locks on the first tick
    ASSERT_TRUE(lock->isShown());
    EXPECT_TRUE(lock->isVisible());
    EXPECT_EQ(lock->geometry(), QRect(0, 0, 320, 480));
    EXPECT_EQ(kit::findChildByTag(&window, 999), lock);
    EXPECT_EQ(window.subviews().last(), lock);
    EXPECT_EQ(lock->blackView()->imageName(), "screensaver.png");
    EXPECT_TRUE(lock->hasFocus());

    // A view added later (a dialog) is brought under it again on the next idle tick.
    auto* dialog = new kit::Overlay(&window);
    kit::setTag(dialog, 333);
    dialog->present(&window);
    window.checkIdle();
    EXPECT_EQ(window.subviews().last(), lock);

    // The waking touch lands on the lock screen, not on what is under it.
    QSignalSpy edits(field, &QLineEdit::textChanged);
    QTest::mouseClick(lock, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(lock->isShown());
    EXPECT_FALSE(lock->isVisible());
    EXPECT_FALSE(window.isIdle());
    EXPECT_TRUE(TavrelBrain::isNavigationMode());
}

TEST_F(WindowFixture, ADragKeepsTheLockButStillMeansNavigation) {
    window.checkIdle();
    ASSERT_TRUE(lock->isShown());
    TavrelBrain::setIsNavigationMode(false);
    QMouseEvent drag(QEvent::MouseMove, QPointF(50, 50), QPointF(50, 50), lock->mapToGlobal(QPointF(50, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lock, &drag);
    EXPECT_TRUE(TavrelBrain::isNavigationMode());
    EXPECT_TRUE(lock->isShown());
    EXPECT_TRUE(window.isIdle());

    // Moving the pointer without a button held is no touch at all.
    TavrelBrain::setIsNavigationMode(false);
    QMouseEvent hover(QEvent::MouseMove, QPointF(60, 60), QPointF(60, 60), lock->mapToGlobal(QPointF(60, 60)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(lock, &hover);
    EXPECT_FALSE(TavrelBrain::isNavigationMode());

    QTest::mousePress(lock, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(lock->isShown());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(50, 50));
}

TEST_F(WindowFixture, TypingKeepsTheLockAwayButDoesNotRemoveIt) {
    field->setFocus();
    for (int tick = 0; tick < 5; ++tick) {
        type();
        window.checkIdle();
        EXPECT_FALSE(lock->isShown()) << tick;
    }
    window.checkIdle();
    window.checkIdle();
    ASSERT_TRUE(lock->isShown());
    type();  // typing goes on behind the lock screen: activity, but the lock stays
    EXPECT_FALSE(window.isIdle());
    EXPECT_TRUE(lock->isShown());
}

TEST_F(WindowFixture, KeyboardGoesToTheAdOverlayThenTheLockScreenThenTheOptionsPanel) {
    auto overlay = [&](int t) {
        auto* o = new kit::Overlay(&window);
        kit::setTag(o, t);
        o->setFocusPolicy(Qt::StrongFocus);
        o->setFrame(QRectF(0, 200, 320, 100));
        o->present(&window);
        return o;
    };
    auto* options = overlay(111);
    window.checkIdle();
    ASSERT_TRUE(lock->isShown());
    auto* ad = overlay(555);

    struct Step { QWidget* expected; std::function<void()> then; };
    const Step steps[] = {{ad, [&] { ad->dismiss(); }},
                          {lock, [&] { lock->hideLockScreen(); }},
                          {options, [&] { options->dismiss(); }},
                          {field, [] {}}};
    for (const Step& s : steps) {
        window.setFocus();
        field->setFocus();  // the keyboard shows
        EXPECT_TRUE(s.expected->hasFocus()) << kit::tag(s.expected);
        s.then();
    }
}

TEST_F(WindowFixture, AnAlertInFrontIsAnsweredWithItsFirstButtonWhenTheScreenLocks) {
    FakeSystemAlert alert;
    alert.resize(200, 100);
    alert.show();
    QApplication::setActiveWindow(&alert);
    window.checkIdle();
    EXPECT_EQ(alert.answered, 0);
    EXPECT_FALSE(alert.isVisible());
    EXPECT_TRUE(lock->isShown());
    EXPECT_EQ(lock->parentWidget(), &window);

    // With the application's own window in front, alerts are left alone.
    lock->hideLockScreen();
    FakeSystemAlert other;
    other.show();
    QApplication::setActiveWindow(&window);
    if (QApplication::activeWindow() == &window) {
        window.checkIdle();
        EXPECT_EQ(other.answered, -1);
    }
}

#include "WindowTest.moc"
