// The shared dialog, the question panel and the form box: their geometry,
// button rules, speech, the coordinator's answers and their stacking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "brain/core/Stimulus.h"
#include "brain/core/TavrelBrain.h"
#include "brain/core/testing/BrainFakes.h"
#include "support/TestSupport.h"
#include "ui/dialog/Dialog.h"
#include "ui/dialog/DialogFactory.h"
#include "ui/dialog/DialogGeometry.h"
#include "ui/dialog/OptionsView.h"
#include "ui/dialog/UIDialogView.h"
#include "ui/kit/Kit.h"

using namespace tavrel;
namespace geo = tavrel::dialoggeometry;

namespace {

// Five passes, because handling one event can queue another that only a later pass delivers. With
// the delay scale at 0, the dialog's scheduled hides and speech retries come due inside this call,
// so tests need no real waiting.
void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The coordinator on fakes, with this layer's dialogs over a phone-sized window.
class DialogTest : public ::testing::Test {
protected:
    // The delay scale goes to 0 before any dialog exists, and the adjust hook is set before
    // install() so that the world is built with a dialog factory parented to this window. The hook
    // captures the fixture, which therefore has to outlive the world's use of it.
    void SetUp() override {
        Dialog::setDelayScale(0);
        window.setFixedSize(320, 480);
        window.show();
        world.adjust = [this](BrainServices& s) { s.dialogs = std::make_shared<TavrelDialogFactory>(&window, world.clock); };
        world.install();
        world.start();
    }
    // The scale is static and outlives the fixture, so it goes back to 1 for whatever test runs
    // next in the process.
    void TearDown() override { Dialog::setDelayScale(1); }

    // Presents through the coordinator, as the application would, and hands back the dialog it now
    // holds, or null if that is not a Dialog. A null spoken text means "speak the message", while
    // an empty but non-null one is passed on as it is. The tests below use type 7 for a
    // confirmation and 0 for a plain dialog.
    Dialog* present(const QString& message, const QStringList& buttons, int type = 0, bool input = false,
                    bool speakable = false, bool autoDismiss = false, const QString& spoken = {}) {
        TavrelBrain::presentDialogWithMessage(message, QStringLiteral("Title"), nullptr, speakable, autoDismiss, type,
                                              input, spoken.isNull() ? message : spoken, buttons);
        return dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    }

    // Members are destroyed in reverse order: the world with its dialogs goes first, then the
    // window they sit on, then the folders. Keep the window declared ahead of the world.
    test::TempFolders folders{true};
    QWidget window;
    fakes::FakeBrainWorld world;
};

}  // namespace

// Traced for a message 50 high: the box is 50 + 110 = 160 high and 320 - 60 = 260 wide, so its top
// is (480 - 160) / 2 = 160. With the field it grows to 250 and its top moves up to (480 - 250) / 2
// = 115.
TEST(DialogGeometry, BoxButtonsAndInputFollowTheMessageHeight) {
    const QSizeF panel(320, 480);
    // Plain: the box is the message plus 110, centred; the buttons' strip 60 from its bottom.
    EXPECT_EQ(geo::dialogBoxFrame(panel, 50, false), QRectF(30, 160, 260, 160));
    // The strip's top is relative to the box: 160 - 60 = 100, which leaves 10 points below a
    // message that ends at 40 + 50 = 90.
    EXPECT_EQ(geo::dialogButtonsFrame(50, false), QRectF(10, 100, 240, 60));
    EXPECT_EQ(geo::dialogMessageFrame(50), QRectF(10, 40, 240, 50));
    // With the input field: 90 more, the field under the message, the clear button inside it.
    EXPECT_EQ(geo::dialogBoxFrame(panel, 50, true), QRectF(30, 115, 260, 250));
    // The strip moves down by exactly the field's 90 points, from 100 to 190, so the field ends
    // where the buttons begin.
    EXPECT_EQ(geo::dialogButtonsFrame(50, true), QRectF(10, 190, 240, 60));
    EXPECT_EQ(geo::dialogInputFrame(50), QRectF(10, 100, 240, 90));
    // Its right edge is 218 + 30 = 248 and its bottom 158 + 30 = 188, two points inside the
    // field's 250 and 190.
    EXPECT_EQ(geo::dialogClearButtonFrame(50), QRectF(218, 158, 30, 30));
    // An odd height keeps its fraction until placing.
    EXPECT_DOUBLE_EQ(geo::dialogBoxFrame(panel, 51, false).y(), 159.5);
    // A long message is measured to at most 340.
    EXPECT_GT(geo::messageHeight(QStringLiteral("word ").repeated(10)), 20);
    EXPECT_LE(geo::messageHeight(QStringLiteral("word ").repeated(500)), 340);
    // No text gives no height at all, not one blank line, so such a box is just its fixed 110
    // points.
    EXPECT_EQ(geo::messageHeight(QString()), 0);
}

// A title's measured width is cut to whole points and then held between 80 and 120: 12.5 becomes
// 80, 99.9 becomes 99 and 400 becomes 120.
TEST(DialogGeometry, ButtonsAreEightyToOneHundredTwentyWideAndCentred) {
    struct Case {
        double measured, width;
    } cases[] = {{0, 80}, {12.5, 80}, {80, 80}, {99.9, 99}, {120, 120}, {400, 120}};
    for (const Case& c : cases) EXPECT_EQ(geo::buttonWidth(c.measured), c.width) << c.measured;
    EXPECT_EQ(geo::buttonWidthForTitle(QStringLiteral("OK")), 80);
    EXPECT_EQ(geo::buttonWidthForTitle(QStringLiteral("A very long button title indeed")), 120);

    // Two buttons are centred as one group with a gap of 20: 80 + 20 + 100 = 200, so the first
    // starts at (240 - 200) / 2 = 20 and the second at 20 + 80 + 20 = 120. Vertically, (60 - 30) /
    // 2 = 15.
    const QSizeF strip(240, 60);
    auto both = geo::dialogButtonFrames(strip, 80.0, 100.0);
    EXPECT_EQ(*both.first, QRectF(20, 15, 80, 30));
    EXPECT_EQ(*both.second, QRectF(120, 15, 100, 30));
    // A missing width means a missing button, which takes up neither room nor gap: the remaining
    // one is centred by itself at (240 - 90) / 2 = 75.
    auto first = geo::dialogButtonFrames(strip, 90.0, std::nullopt);
    EXPECT_EQ(*first.first, QRectF(75, 15, 90, 30));
    EXPECT_FALSE(first.second);
    // The second button alone is centred in the same way, at (240 - 80) / 2 = 80, and does not
    // keep the place it has in a pair.
    auto second = geo::dialogButtonFrames(strip, std::nullopt, 80.0);
    EXPECT_FALSE(second.first);
    EXPECT_EQ(*second.second, QRectF(80, 15, 80, 30));
    auto none = geo::dialogButtonFrames(strip, std::nullopt, std::nullopt);
    EXPECT_FALSE(none.first || none.second);
}

TEST(DialogGeometry, FormBoxWrapsItsContent) {
    // The content is 201 wide on purpose: the box becomes 201 + 30 = 231, whose centred left edge
    // of 44.5 has to drop to 44. The height is 75 above the content, its 100, and 55 below, 230 in
    // all.
    const auto l = geo::formBoxLayout(QSizeF(320, 480), QSizeF(201, 100), QSizeF(150, 24));
    EXPECT_EQ(l.box, QRectF(44, 125, 231, 230));  // whole-point origin
    EXPECT_EQ(l.content, QRectF(15, 75, 201, 100));
    // Unlike the box, the title keeps its half point: (231 - 150) / 2 = 40.5.
    EXPECT_EQ(l.title, QRectF(40.5, 20, 150, 24));
    // Two buttons of 111 with 10 between them need 232 points, one more than the box has. The
    // confirm button ends flush with the right edge at 231, so the cancel button starts one point
    // outside the left.
    EXPECT_EQ(l.cancel, QRectF(-1, 183, 111, 37));
    EXPECT_EQ(l.confirm, QRectF(120, 183, 111, 37));
}

// The keyboard takes 216 points from the bottom: 480 - 216 = 264. A screen of 100 would go
// negative and is held at 0.
TEST(DialogGeometry, PanelsMakeRoomAboveTheKeyboard) {
    const QRectF screen(0, 0, 320, 480);
    struct Case {
        QRectF screen;
        bool up;
        QRectF frame;
    } cases[] = {
        {screen, false, screen},
        {screen, true, QRectF(0, 0, 320, 264)},
        {QRectF(0, 0, 320, 100), true, QRectF(0, 0, 320, 0)},  // never a negative height
    };
    for (const Case& c : cases) EXPECT_EQ(geo::panelFrame(c.screen, c.up), c.frame) << c.up << c.screen.height();
    // The confirmation's box is recentred in what is left, but never pushed
    // past the window's top; with the keyboard down it stays centred.
    struct BoxCase {
        // With the keyboard up, a message of 50 makes a box of 250, placed at (264 - 250) / 2 = 7.
        // A message of 200 makes one of 400, whose centred top would be (264 - 400) / 2 = -68, so
        // it stops at 0.
        double messageHeight;
        bool up;
        QRectF box;
    } boxes[] = {
        {50, true, QRectF(30, 7, 260, 250)},
        {50, false, QRectF(30, 115, 260, 250)},
        {200, true, QRectF(30, 0, 260, 400)},     // taller than what is left: at the top
        {340, true, QRectF(30, 0, 260, 540)},     // taller than the window: its top stays in sight
    };
    // Placing takes two steps, as in the dialog: centre the box in the whole window first, then
    // shift it for the keyboard. The keyboard step changes the position and leaves the size alone.
    for (const BoxCase& b : boxes) {
        const QRectF centred = geo::dialogBoxFrame(screen.size(), b.messageHeight, true);
        const QRectF placed = geo::boxAboveKeyboard(centred, screen.size(), b.up);
        EXPECT_EQ(placed, b.box) << b.messageHeight << " " << b.up;
    }
}

TEST_F(DialogTest, TheInputFieldLiftsTheDialogAboveTheKeyboardAndBack) {
    // Without animation the geometry is final as soon as the focus changes, so it can be compared
    // on the very next line.
    kit::setAnimationScale(0);
    QApplication::setActiveWindow(&window);
    // Qt gives a widget real focus only in the active window. Without this wait, hasFocus() would
    // be false and the keyboard would not count as up.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    Dialog* d = present(QStringLiteral("Say it or type it"), {QStringLiteral("Yes"), QStringLiteral("No")}, 7, true);
    ASSERT_TRUE(d && d->inputField()->isVisible());
    // Nothing here has asked for focus yet: showing the confirmation gives it to the field, so the
    // keyboard is up from the start.
    ASSERT_TRUE(d->inputField()->hasFocus());
    const QRect full = window.rect();
    EXPECT_TRUE(d->keyboardUp());
    // The dim keeps covering the whole window; the box rises above the keyboard.
    EXPECT_EQ(d->panel()->geometry(), full);
    // The label's height depends on the fonts of the machine, so the expected box is worked out
    // from the measured value and not from fixed numbers.
    const double h = d->panel()->questionLabel()->height();
    const QRect lifted =
        geo::boxAboveKeyboard(geo::dialogBoxFrame(full.size(), h, true), full.size(), true).toRect();
    EXPECT_EQ(d->panel()->box()->geometry(), lifted);
    // QRect's bottom() is the last row inside, top + height - 1, so a value under 264 means that
    // the whole box clears the keyboard.
    EXPECT_LT(lifted.bottom(), 264);
    EXPECT_GE(lifted.top(), 0);

    // Taking the keyboard again moves nothing further.
    d->panel()->setFocus();
    d->inputField()->setFocus();
    // A repeated setFocus() on the field is where a lift measured from the current position,
    // instead of the centred one, would add up.
    d->inputField()->setFocus();
    EXPECT_EQ(d->panel()->box()->geometry(), lifted);

    // The focus leaving the field puts the box back in the middle.
    d->button1()->setFocus();
    EXPECT_FALSE(d->keyboardUp());
    EXPECT_EQ(d->panel()->geometry(), full);
    EXPECT_EQ(d->panel()->box()->geometry(), geo::dialogBoxFrame(full.size(), h, true).toRect());

    // Hidden with the keyboard up: the next dialog covers the window and a
    // plain one no longer follows the focus.
    d->inputField()->setFocus();
    ASSERT_EQ(d->panel()->box()->geometry(), lifted);
    // Button indexes start at 1, so this presses "Yes" and puts the dialog away while the box is
    // still lifted. That is the state the next dialog must not inherit.
    d->clickButtonAtIndex(1);
    d = present(QStringLiteral("Plain"), {QStringLiteral("OK")});
    EXPECT_EQ(d->panel()->geometry(), full);
    // A text field outside the dialog takes the focus, to show that a dialog without its own field
    // does not treat this as a keyboard of its own.
    QLineEdit elsewhere(&window);
    elsewhere.show();
    elsewhere.setFocus();
    EXPECT_FALSE(d->keyboardUp());
    EXPECT_EQ(d->panel()->geometry(), full);
    kit::setAnimationScale(1);
}

// A press anywhere on the panel except the field and the buttons takes the focus from the field,
// and the lost focus is what lowers the box. The dialog itself stays open and unanswered.
TEST_F(DialogTest, ATouchOnThePanelAwayFromTheFieldPutsTheKeyboardDown) {
    kit::setAnimationScale(0);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Dialog* d = present(QStringLiteral("Say it or type it"), {QStringLiteral("Yes"), QStringLiteral("No")}, 7, true);
    ASSERT_TRUE(d && d->inputField()->hasFocus());
    const QRect full = window.rect();
    QWidget* panel = d->panel();
    QWidget* box = d->panel()->box();
    const double h = d->panel()->questionLabel()->height();

    // Wherever the touch lands off the field and the buttons: the dimmed
    // panel above the box, the box's frame, the title, the message.
    struct Touch { const char* where; QWidget* on; QPoint at; };
    // Points are local to each widget, so they stay right while the box moves. The box's own point
    // is at x = 3 because the message, the field and the strip start 10 points in. The panel's (5,
    // 5) lies outside the box, which starts at x = 30.
    const Touch touches[] = {
        {"panel", panel, QPoint(5, 5)},
        {"box", box, QPoint(3, box->height() / 2)},
        {"title", d->titleLabel(), d->titleLabel()->rect().center()},
        {"message", d->panel()->questionLabel(), d->panel()->questionLabel()->rect().center()},
    };
    for (const Touch& t : touches) {
        // The touch of the previous round dropped the focus, so each round has to raise the
        // keyboard again first.
        d->inputField()->setFocus();
        ASSERT_TRUE(d->keyboardUp()) << t.where;
        // The box has to be away from its centred place beforehand, or the comparison after the
        // touch would hold without any movement.
        ASSERT_NE(box->geometry(), geo::dialogBoxFrame(full.size(), h, true).toRect()) << t.where;  // lifted
        QTest::mousePress(t.on, Qt::LeftButton, {}, t.at);
        QTest::mouseRelease(t.on, Qt::LeftButton, {}, t.at);
        EXPECT_FALSE(d->inputField()->hasFocus()) << t.where;
        EXPECT_FALSE(d->keyboardUp()) << t.where;
        EXPECT_EQ(panel->geometry(), full) << t.where;
        EXPECT_EQ(box->geometry(), geo::dialogBoxFrame(full.size(), h, true).toRect()) << t.where;
        EXPECT_TRUE(d->isShown()) << t.where;  // the touch answers nothing
    }

    // A touch on the field itself keeps the keyboard up.
    QTest::mouseClick(d->inputField()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(d->inputField()->hasFocus());
    EXPECT_TRUE(d->keyboardUp());
    d->clickButtonAtIndex(2);

    // Without a field a touch on the panel changes nothing.
    d = present(QStringLiteral("Plain"), {QStringLiteral("OK")});
    QTest::mouseClick(d->panel(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(d->isShown());
    EXPECT_EQ(d->panel()->geometry(), full);
    kit::setAnimationScale(1);
}

// One title shows the first button, two show both and none hides both. Presenting again has to lay
// the strip out afresh, since widths and places from the previous dialog no longer fit.
TEST_F(DialogTest, ButtonsFollowTheirTitles) {
    Dialog* d = present(QStringLiteral("Two buttons"), {QStringLiteral("Yes"), QStringLiteral("No")});
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->isShown());
    EXPECT_TRUE(d->panel()->isVisible());
    EXPECT_EQ(d->panel()->parentWidget(), &window);
    // The tag tells this panel from the others on the same window; the question panel carries 111.
    EXPECT_EQ(d->panel()->property("tavrelTag").toInt(), 333);
    EXPECT_TRUE(d->button1()->isVisible());
    EXPECT_TRUE(d->button2()->isVisible());
    EXPECT_EQ(d->button1()->width(), 80);
    // QRect's right() is one less than the true edge, hence the + 1 before the gap of 20.
    EXPECT_EQ(d->button2()->x(), d->button1()->geometry().right() + 1 + 20);
    EXPECT_EQ(d->titleLabel()->text(), QStringLiteral("Title"));

    d = present(QStringLiteral("One"), {QStringLiteral("A rather long single title")});
    EXPECT_TRUE(d->button1()->isVisible());
    EXPECT_FALSE(d->button2()->isVisible());
    EXPECT_EQ(d->button1()->width(), 120);
    // A lone button is centred in the strip: (240 - 120) / 2 = 60.
    EXPECT_EQ(d->button1()->x(), (d->buttonsView()->width() - 120) / 2);

    d = present(QStringLiteral("None"), {});
    EXPECT_FALSE(d->button1()->isVisible());
    EXPECT_FALSE(d->button2()->isVisible());
}

// Asking for input is not enough: the field appears for type 7 and stays hidden for type 0. Both
// dialogs carry the same message, so the difference in height comes from the field alone.
TEST_F(DialogTest, OnlyAConfirmationShowsTheInputField) {
    Dialog* d = present(QStringLiteral("Plain with input asked"), {QStringLiteral("OK")}, 0, true);
    const int plainHeight = d->panel()->box()->height();
    EXPECT_FALSE(d->inputField()->isVisible());
    // Null means that there was no field to type in; a field left blank gives an empty text
    // instead, as checked after the clear button below.
    EXPECT_TRUE(d->inputText().isNull());

    d = present(QStringLiteral("Plain with input asked"), {QStringLiteral("Yes"), QStringLiteral("No")}, 7, true);
    EXPECT_TRUE(d->inputField()->isVisible());
    EXPECT_TRUE(d->clearButton()->isVisible());
    EXPECT_EQ(d->panel()->box()->height(), plainHeight + 90);
    const int h = d->panel()->questionLabel()->height();
    // The field starts 40 + h + 10 down the box and is 90 high, which puts the strip at h + 140.
    EXPECT_EQ(d->inputField()->geometry(), QRect(10, h + 50, 240, 90));
    EXPECT_EQ(d->buttonsView()->y(), h + 140);
    // The box stays centred.
    EXPECT_EQ(d->panel()->box()->geometry().center().y(), 240);
    // The clear button empties the field on touch down.
    d->inputField()->setPlainText(QStringLiteral("some words"));
    QTest::mousePress(d->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(d->inputText().isEmpty());
    QTest::mouseRelease(d->clearButton(), Qt::LeftButton);
}

// Runs the whole path: a voice command reaches the coordinator, which asks first and carries out
// the share on the top view only after "Yes". The fake view writes to the journal, where the
// outcome is read.
TEST_F(DialogTest, AConfirmationAnswersWithButtonsAndTheIdleTickSaysNo) {
    fakes::FakeView view(world.journal, "list");
    view.actions["share"] = std::make_shared<const ViewToolbarAction>(ViewToolbarAction{"share", "share", 1, 0, QString()});
    // The navigation holds a plain pointer to a local view, so it has to be cleared before the
    // test returns, as the last line does.
    world.navigation->top = &view;
    auto askToShare = [] {
        auto command = VoiceCommand::initVoiceCommandStimulusDataWithCmd("share", "share", -1, 2, 0.99f, 100.0f);
        TavrelBrain::respondToStimulus(*AcousticStimulus::initWithStimulusData(command, 0));
    };
    // "Yes" pressed: the share goes ahead.
    askToShare();
    auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    ASSERT_TRUE(d && d->isShown());
    EXPECT_EQ(d->title(), QStringLiteral("Confirm"));
    QTest::mouseClick(d->button1(), Qt::LeftButton);
    EXPECT_FALSE(d->isShown());
    EXPECT_TRUE(world.journal->contains("list.executeShare"));

    // Left alone: the idle tick a minute later dismisses it, answering "no".
    world.journal->clear();
    askToShare();
    // The pointer is not fetched again: the coordinator is expected to reuse the same dialog
    // object for the second question.
    ASSERT_TRUE(d->isShown());
    TavrelBrain::setIsNavigationMode(true);
    // advanceTo() takes a point in time, not a span, so the offset is added to the fake clock's
    // present reading. No real time passes.
    world.scheduler->advanceTo(world.clock->t + 30);  // under a minute: it stays
    TavrelBrain::setIsNavigationMode(true);
    EXPECT_TRUE(d->isShown());
    world.scheduler->advanceTo(world.clock->t + 61);
    EXPECT_FALSE(d->isShown());
    // This means something only because the journal was cleared after the first round, which had
    // logged the same entry.
    EXPECT_FALSE(world.journal->contains("list.executeShare"));
    // The unanswered question must not leave its state machine active, or later commands would
    // still be taken as answers to it.
    EXPECT_EQ(TavrelBrain::getActiveStateMachineIndex(), 0);
    world.navigation->top = nullptr;
}

TEST_F(DialogTest, ButtonsActOnReleaseAndTellTheDelegate) {
    struct Delegate : DialogDelegate {
        QList<int> indexes;
        bool didDismissDialogWithIndex(int i) override {
            indexes << i;
            return true;
        }
    } delegate;
    // A separate factory makes the dialog without the coordinator, so the indexes recorded come
    // from this dialog alone.
    TavrelDialogFactory factory(&window, world.clock);
    auto dialog = std::dynamic_pointer_cast<Dialog>(factory.createDialog("T", "M", &delegate, "M"));
    dialog->setButton1Text(QStringLiteral("OK"));
    dialog->setButton2Text(QStringLiteral("Cancel"));
    dialog->show();
    // Pressing alone must not answer; the release does. The clear button and the form box differ
    // here, since they act on the press.
    QTest::mousePress(dialog->button2(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isShown());
    QTest::mouseRelease(dialog->button2(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(delegate.indexes, QList<int>{2});
    dialog->show();
    dialog->hideDialogWithDismissClicked();  // not a confirmation: the first button
    // The list accumulates: 2 from the pressed button, then 1 from the dismissal.
    EXPECT_EQ(delegate.indexes, (QList<int>{2, 1}));
}

// The test plays the speech engine by calling the sentence callbacks itself. What a callback does
// depends on whether the dialog is still shown, has buttons and is still in the same showing.
TEST_F(DialogTest, SpeaksWithTheNameLiterallyAndHidesAfterReading) {
    world.session->username = QStringLiteral("demo");
    Dialog* d = present(QStringLiteral("Hello"), {}, 0, false, true, true, QStringLiteral("Hello ###USER_NAME###, ###X###."));
    ASSERT_TRUE(d);
    ASSERT_FALSE(world.vic->spoken.isEmpty());
    EXPECT_TRUE(world.vic->spoken.last().startsWith(QStringLiteral("say:Hello "))) << world.vic->spoken.last().toStdString();
    // Any text between triple hashes is replaced, whatever it says. The name contains $1 and \0,
    // which a regular-expression replacement would read as group references, so it has to be
    // inserted as plain text.
    EXPECT_EQ(fillNameTags(QStringLiteral("Hi ###USER_NAME###, ###a b###!"), QStringLiteral("a$1\\0b")),
              QStringLiteral("Hi a$1\\0b, a$1\\0b!"));
    EXPECT_EQ(fillNameTags(QStringLiteral("no tags #here#"), QStringLiteral("x")), QStringLiteral("no tags #here#"));

    // Read to the end: it hides itself.
    d->sentenceFinishedReading();
    // The hide is scheduled, not done inside the callback, so the events have to run before it
    // shows.
    drain();
    EXPECT_FALSE(d->isShown());

    // A hide scheduled for one showing leaves the next alone.
    d = present(QStringLiteral("First"), {}, 0, false, true, true);
    d->sentenceFinishedReading();
    // Presented before the events run, so the first dialog's hide is still pending when the second
    // comes up and fires during the next drain.
    d = present(QStringLiteral("Second"), {QStringLiteral("OK")}, 0, false, true, true);
    drain();
    EXPECT_TRUE(d->isShown());
    EXPECT_EQ(d->message(), QStringLiteral("Second"));

    // Rejected speech is tried again while shown; a button press cuts it short.
    const qsizetype said = world.vic->spoken.size();
    d->sentenceRejected();
    drain();
    // One rejection leads to exactly one more attempt, not to a loop of them.
    EXPECT_EQ(world.vic->spoken.size(), said + 1);
    d->clickButtonAtIndex(1);
    // A lone full stop is what the press sends to the voice to cut the reading short.
    EXPECT_EQ(world.vic->spoken.last(), QStringLiteral("say:."));
    d->sentenceRejected();
    drain();
    // The dialog is hidden by now, so a late rejection starts no new attempt and the full stop
    // stays the last thing said.
    EXPECT_EQ(world.vic->spoken.last(), QStringLiteral("say:."));
}

// A dropped sentence counts as read when nothing needs an answer, so the dialog goes. One with a
// button has to wait for the user, even though auto-dismiss was asked for.
TEST_F(DialogTest, SpeechOffAutoDismissesOnlyADialogWithoutButtons) {
    Dialog* d = present(QStringLiteral("Loading"), {}, 0, false, true, true);
    d->sentenceDropped();
    drain();
    EXPECT_FALSE(d->isShown());
    d = present(QStringLiteral("Answer me"), {QStringLiteral("OK")}, 0, false, true, true);
    d->sentenceDropped();
    drain();
    EXPECT_TRUE(d->isShown());
    // Not spoken, auto-dismissing: it goes after its delay.
    d = present(QStringLiteral("Quiet"), {}, 0, false, false, true);
    drain();
    EXPECT_FALSE(d->isShown());
}

TEST_F(DialogTest, PanelsStayUnderTheAdvertisementAndTheLockScreen) {
    // The lock screen is created before the advertisement and so starts below it. The last order
    // check can pass only if presenting a dialog rearranges the two by their tags.
    QWidget lock(&window), ad(&window), screen(&window);
    lock.setProperty("tavrelTag", 999);
    ad.setProperty("tavrelTag", 555);
    lock.show();
    ad.show();
    screen.show();
    screen.raise();
    // A parent's child list is also its stacking order, with the topmost last, so a higher index
    // means nearer the user.
    auto order = [this](const QWidget* w) { return window.children().indexOf(const_cast<QWidget*>(w)); };
    Dialog* d = present(QStringLiteral("Over the screens"), {QStringLiteral("OK")});
    EXPECT_GT(order(d->panel()), order(&screen));
    EXPECT_LT(order(d->panel()), order(&ad));
    EXPECT_LT(order(&ad), order(&lock));

    OptionsViewInterface* options = TavrelBrain::presentOptionViewWithQuestion(QStringLiteral("1. Mobile"), nullptr);
    auto* view = dynamic_cast<OptionsView*>(options);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isShown());
    EXPECT_EQ(view->panel()->property("tavrelTag").toInt(), 111);
    EXPECT_EQ(view->panel()->questionLabel()->text(), QStringLiteral("1. Mobile"));
    EXPECT_LT(order(view->panel()), order(&ad));
    EXPECT_FALSE(d->isShown());  // the question panel puts the dialog away
    view->hide();
    // A second hide has to be harmless, since the panel may already be gone when it comes.
    view->hide();
    EXPECT_FALSE(view->isShown());
    EXPECT_FALSE(view->panel()->isVisible());
}

TEST_F(DialogTest, TheFormBoxActsOnTouchDown) {
    struct Delegate : UIDialogViewDelegate {
        QStringList calls;
        void dialogViewWillDismissWithButton(UIDialogView* v, QPushButton* b) override {
            calls << (b == v->confirmButton() ? "will:confirm" : "will:cancel");
        }
        void dialogViewDidDismissWithButton(UIDialogView* v, QPushButton* b) override {
            calls << (b == v->confirmButton() ? "did:confirm" : "did:cancel");
            // By the second call the box is already hidden, so a delegate can open something else
            // from there.
            EXPECT_FALSE(v->isVisible());
        }
    } delegate;
    UIDialogView box(QStringLiteral("Captcha"), &delegate, QStringLiteral("Cancel"), QStringLiteral("OK"));
    auto* content = new QWidget;
    content->resize(200, 100);
    box.setContentView(content);
    box.show(&window);
    ASSERT_TRUE(box.isVisible());
    // The content plus its margins: 200 + 30 wide and 75 + 100 + 55 high.
    EXPECT_EQ(box.windowView()->size(), QSize(230, 230));
    EXPECT_EQ(content->geometry(), QRect(15, 75, 200, 100));
    // Laid out before its content came, the title is still whole afterwards.
    EXPECT_EQ(box.titleView()->text(), QStringLiteral("Captcha"));
    // Both calls come from the press alone, in this order; the release further down must not add a
    // second pair.
    QTest::mousePress(box.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.calls, (QStringList{"will:confirm", "did:confirm"}));
    QTest::mouseRelease(box.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.calls.size(), 2);
}

TEST_F(DialogTest, TheFormBoxRisesAboveTheKeyboardOnceAndComesBack) {
    kit::setAnimationScale(0);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The null delegate also shows that the box works with nobody to report to.
    UIDialogView box(QStringLiteral("Captcha"), nullptr, QStringLiteral("Cancel"), QStringLiteral("OK"));
    auto* content = new QWidget;
    content->resize(200, 100);
    auto* first = new QLineEdit(content);
    auto* second = new QLineEdit(content);
    second->move(0, 50);
    box.setContentView(content);
    box.show(&window);
    ASSERT_TRUE(box.isVisible());
    EXPECT_FALSE(box.keyboardUp());
    EXPECT_EQ(box.geometry(), window.rect());

    first->setFocus();
    EXPECT_TRUE(box.keyboardUp());
    EXPECT_EQ(box.geometry(), window.rect());  // the dim still covers the whole window
    // Centred in the 264 points left above the keyboard: (264 - 230) / 2 = 17, and (320 - 230) / 2
    // = 45 across.
    EXPECT_EQ(box.windowView()->geometry(), QRect(45, 17, 230, 230));  // recentred in what is left
    // Moving between fields keeps the one lift.
    second->setFocus();
    // The first field loses the focus as the second gains it, and the box must neither drop nor
    // rise a second time.
    EXPECT_EQ(box.windowView()->geometry(), QRect(45, 17, 230, 230));

    box.confirmButton()->setFocus();
    EXPECT_FALSE(box.keyboardUp());
    EXPECT_EQ(box.geometry(), window.rect());
    // Back in the full window: (480 - 230) / 2 = 125.
    EXPECT_EQ(box.windowView()->geometry(), QRect(45, 125, 230, 230));
    kit::setAnimationScale(1);
}
