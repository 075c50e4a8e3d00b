/*
 * Tests the UI kit from plain helpers up to whole screens, checking geometry, visibility and
 * signal counts after direct calls or QTest clicks. The animation scale is shared by the whole
 * process: at zero a push or pop has finished when the call returns, while two tests raise it to
 * 0.05 and wait in the event loop for the end. Screens write their appearance callbacks into one
 * string list per test, which makes the order between them checkable. The expected rectangles of
 * the navigation tests rest on a 320 by 480 screen with a 44 high bar at the top and at the
 * bottom.
 */
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Navigation.h"
#include "ui/kit/Overlay.h"
#include "ui/kit/Window.h"

using namespace tavrel;
using namespace tavrel::kit;

namespace {
// TearDown sets the scale again because a test may raise it midway, and a failing ASSERT leaves
// the body before its last lines while TearDown still runs.
struct NoAnimations : ::testing::Test {
    void SetUp() override { setAnimationScale(0); }
    void TearDown() override { setAnimationScale(0); }
};
}  // namespace

TEST(KitGeometry, FramesRoundOnlyWhenPlaced) {
    EXPECT_EQ(toRect(QRectF(30, 45, 230.0 / 3, 364.0 / 3)), QRect(30, 45, 77, 121));
    // Position and size round separately, not the right and bottom edges. Here 213.33 rounds to
    // 213 and 10.4 to 10, while rounding the right edge, 223.73, to 224 would give a width of 11.
    EXPECT_EQ(toRect(QRectF(60 + 460.0 / 3, 0.5, 10.4, 9.6)), QRect(213, 1, 10, 10));
    EXPECT_EQ(contentFrame(), QRectF(0, 44, 320, 392));
}

TEST(KitScale, SettingBecomesTheQtScaleFactorUnlessOneIsGiven) {
    // qgetenv gives a null array for an unset variable, which is how the end of the test knows
    // whether to unset it or to write the old value back.
    const QByteArray saved = qgetenv("QT_SCALE_FACTOR");
    auto& settings = DeploymentSettings::instance();
    struct Case { QVariant setting; double expected; };
    const Case cases[] = {{2.0, 2.0}, {QStringLiteral("1.25"), 1.25}, {QStringLiteral("junk"), defaultScale()},
                          {0.0, defaultScale()}, {QVariant(), defaultScale()}};
    for (const Case& c : cases) {
        // applyScaleSetting() writes the variable itself and lets a value already there win, so
        // without this the second case would still see the 2 written by the first.
        qunsetenv("QT_SCALE_FACTOR");
        settings.setOverride(QStringLiteral("ui/scale"), c.setting);
        EXPECT_DOUBLE_EQ(applyScaleSetting(), c.expected) << c.setting.toString().toStdString();
        EXPECT_DOUBLE_EQ(qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(), c.expected);
    }
    qputenv("QT_SCALE_FACTOR", "3");
    settings.setOverride(QStringLiteral("ui/scale"), 2.0);
    EXPECT_DOUBLE_EQ(applyScaleSetting(), 3.0);
    settings.clearOverrides();
    if (saved.isNull()) qunsetenv("QT_SCALE_FACTOR");
    else qputenv("QT_SCALE_FACTOR", saved);
}

TEST(KitTags, FindByTagSearchesDepthFirstAndChildLookupTakesTheTopMost) {
    QWidget root;
    // The children stand in creation order, a, b, c, with later ones drawn above earlier ones. The
    // two lookups read this order from opposite ends, so for 999 one answers b and the other c.
    auto* a = new QWidget(&root);
    auto* inner = new QWidget(a);
    auto* b = new QWidget(&root);
    auto* c = new QWidget(&root);
    setTag(inner, 555);
    setTag(b, 999);
    setTag(c, 999);
    EXPECT_EQ(findByTag(&root, 555), inner);
    EXPECT_EQ(findChildByTag(&root, 555), nullptr);  // not a direct child
    EXPECT_EQ(findByTag(&root, 999), b);
    EXPECT_EQ(findChildByTag(&root, 999), c);
    // Raising b moves it to the end of the child list, past c.
    bringToFront(b);
    EXPECT_EQ(findChildByTag(&root, 999), b);
    EXPECT_EQ(findByTag(&root, 42), nullptr);
    EXPECT_EQ(findByTag(nullptr, 1), nullptr);
    EXPECT_EQ(tag(&root), 0);
}

TEST_F(NoAnimations, ZeroScaleFinishesAtOnceAndANewAnimationReplacesTheOld) {
    QWidget w;
    int finished = 0;
    animate(&w, "pos", QPoint(10, 385), 500, [&] { ++finished; });
    EXPECT_EQ(w.pos(), QPoint(10, 385));
    EXPECT_EQ(finished, 1);

    setAnimationScale(0.05);  // 25 ms: real animations, waited for by their end
    int first = 0, second = 0;
    // Both calls animate the same property of the same widget, so the second takes over and the
    // callback of the first is dropped. That count is checked once the second has ended, when a
    // late call would have had time to show.
    animate(&w, "pos", QPoint(10, 500), 500, [&] { ++first; });
    animate(&w, "pos", QPoint(0, 0), 500, [&] { ++second; });
    EXPECT_TRUE(animating());
    // Animations advance only while events are processed, which qWaitFor does; the 5 seconds are
    // just the limit for a failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second == 1; }, 5000));
    EXPECT_FALSE(animating());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(w.pos(), QPoint(0, 0));

    setAnimationScale(0);
    fade(&w, 0.0, 500);
    EXPECT_DOUBLE_EQ(opacity(&w), 0.0);
    fade(&w, 1.0, 500);
    EXPECT_DOUBLE_EQ(opacity(&w), 1.0);
}

TEST(KitText, TwoLinesBreakBetweenWordsAndCutOnlyWhatTwoCannotHold) {
    const QFont f = font(13, true);
    const QFontMetricsF m(f);
    // Just enough room for the first two words, measured in the same font that is passed to
    // textInTwoLines(), so the cases do not hang on fixed pixel widths.
    const qreal room = m.horizontalAdvance(QStringLiteral("Bruno Mar:")) + 1;
    const QChar cut(0x2026);
    struct Case {
        const char* text;
        // Null where the place of the cut depends on the font; then just the line widths and the
        // ellipsis at the end are checked.
        const char* shown;  // "~" stands for the ellipsis
    } cases[] = {
        {"Bruno Mar:", "Bruno Mar:"},                             // fits: untouched
        {"Bruno Mar: Volume 1", "Bruno Mar:\nVolume 1"},          // broken between words
        {"  Bruno   Mar:  Volume 1 ", "Bruno Mar:\nVolume 1"},   // runs of spaces do not count
        {"Bruno Mar: Volume 1 and Volume 2 together", nullptr},  // the second line cut
        {"Supercalifragilisticexpialidocious", nullptr},         // one word wider than a line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString shown = textInTwoLines(QString::fromUtf8(c.text), f, room);
        const QStringList lines = shown.split(QLatin1Char('\n'));
        ASSERT_LE(lines.size(), 2);
        for (const QString& line : lines) EXPECT_LE(m.horizontalAdvance(line), room);
        if (c.shown)
            EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        else
            EXPECT_TRUE(shown.endsWith(cut)) << shown.toStdString();
    }
}

TEST(KitArtwork, NamesFindTheirDrawingsAtTheAskedSize) {
    for (const char* name : {"screensaver.png", "stop.png", "MicOn_Icon.png", "no.png"}) {
        EXPECT_TRUE(Artwork::exists(QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(Artwork::naturalSize(QStringLiteral("screensaver.png")), QSize(320, 480));
    const QPixmap pm = Artwork::pixmap(QStringLiteral("stop.png"), QSize(20, 25));
    ASSERT_FALSE(pm.isNull());
    // Compared in device-independent pixels, since on a scaled display the pixmap may hold more
    // real pixels than 20 by 25.
    EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(20, 25));
    EXPECT_TRUE(Artwork::pixmap(QStringLiteral("missing.png")).isNull());
    EXPECT_FALSE(Artwork::exists(QStringLiteral("../tavrel.ini")));
    EXPECT_NE(Artwork::pngData(QStringLiteral("speaker_mp.png")), Artwork::pngData(QStringLiteral("speaker_mp_active.png")));
    EXPECT_EQ(Artwork::pngData(QStringLiteral("no.png")), Artwork::pngData(QStringLiteral("no.png")));
}

TEST(KitOverlay, ModalOverlayTakesEveryTouchWithoutAnEventLoop) {
    Window window;
    window.show();
    auto* under = new Button(QStringLiteral("Under"), &window);
    under->setGeometry(0, 0, 320, 100);
    under->show();
    QSignalSpy underClicks(under, &QAbstractButton::clicked);

    // Lives on the stack with the window as its parent, so it must be declared after the window.
    // It is then destroyed first and leaves the child list, and the window does not try to delete
    // it.
    Overlay panel(&window);
    setTag(&panel, 111);
    // Well below the button, which ends at 100, so a click at (50, 50) misses the panel's frame
    // and only its being modal can keep the click from the button.
    panel.setFrame(QRectF(10, 200, 300, 100));
    panel.setModal(true);
    QSignalSpy shown(&panel, &Overlay::presented), gone(&panel, &Overlay::dismissed);
    panel.present(&window);  // returns at once
    EXPECT_TRUE(panel.isPresented());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(findChildByTag(&window, 111), &panel);
    EXPECT_EQ(window.subviews().last(), &panel);

    // QTest hands a click to the very widget it is given. The first goes to the window itself, the
    // second to whatever childAt() finds topmost at the point, as a real click would.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseClick(window.childAt(QPoint(50, 50)), Qt::LeftButton);
    EXPECT_EQ(underClicks.count(), 0);

    panel.dismiss();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.parentWidget(), &window);  // still its owner's
    EXPECT_EQ(gone.count(), 1);
    QTest::mouseClick(window.childAt(QPoint(50, 50)), Qt::LeftButton);
    EXPECT_EQ(underClicks.count(), 1);
}

TEST(KitControls, LabelsShowMarkupAsTypedAndControlsHaveNames) {
    Label l(QStringLiteral("<b>$1 \\ & co</b>"));
    EXPECT_EQ(l.textFormat(), Qt::PlainText);
    EXPECT_EQ(l.text(), QStringLiteral("<b>$1 \\ & co</b>"));

    Switch s;
    s.setAccessibleName(QStringLiteral("Read aloud"));
    QSignalSpy toggled(&s, &QAbstractButton::toggled);
    QTest::mouseClick(&s, Qt::LeftButton);
    EXPECT_TRUE(s.isOn());
    EXPECT_EQ(toggled.count(), 1);

    Slider v;
    v.resize(180, 30);
    QSignalSpy changed(&v, &Slider::valueChanged);
    // Values are clamped to a range that ends at 1.0. The next call sets what is already there, so
    // the two together report one change.
    v.setValue(2.0);
    EXPECT_DOUBLE_EQ(v.value(), 1.0);
    v.setValue(1.0);
    EXPECT_EQ(changed.count(), 1);
    // Measured over the full width of 180, x = 11 would give about 0.06. Exactly 0 is expected
    // because the track starts in from the edge and touches before it clamp.
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(11, 15));
    EXPECT_DOUBLE_EQ(v.value(), 0.0);

    Spinner w;
    w.startAnimating();
    EXPECT_TRUE(w.isAnimating());
    w.stopAnimating();
    EXPECT_FALSE(w.isVisible());
}

namespace {
// Records each appearance callback as title and event in a list it does not own, so the list must
// outlive the screen; the tests declare it first.
struct Screen : ViewController {
    explicit Screen(const QString& title, QStringList* log) : log_(log) { setTitle(title); }
    void viewWillAppear(bool) override { *log_ << title() + " willAppear"; }
    void viewDidAppear(bool) override { *log_ << title() + " didAppear"; }
    void viewWillDisappear(bool) override { *log_ << title() + " willDisappear"; }
    void viewDidDisappear(bool) override { *log_ << title() + " didDisappear"; }
    QStringList* log_;
};

// Counts calls of the virtual pop before passing them on, including those that find nothing to
// remove.
struct CountingNav : NavigationController {
    using NavigationController::NavigationController;
    ViewController* popViewControllerAnimated(bool animated) override {
        ++pops;
        return NavigationController::popViewControllerAnimated(animated);
    }
    int pops = 0;
};
}  // namespace

TEST_F(NoAnimations, NavigationPushesPopsAndGoesHome) {
    QStringList log;
    Screen home(QStringLiteral("Home"), &log), one(QStringLiteral("One"), &log), two(QStringLiteral("Two"), &log);
    CountingNav nav(&home);
    Window window;
    window.setContentView(nav.view());
    window.show();
    EXPECT_EQ(nav.topViewController(), &home);
    EXPECT_FALSE(nav.navigationBar()->backButton()->isVisible());

    log.clear();
    nav.pushViewController(&one, true);
    // Both "will" callbacks come before both "did" callbacks, and in each pair the leaving screen
    // comes first.
    EXPECT_EQ(log, (QStringList{"Home willDisappear", "One willAppear", "Home didDisappear", "One didAppear"}));
    EXPECT_EQ(one.navigationController(), &nav);
    EXPECT_TRUE(nav.navigationBar()->backButton()->isVisible());
    EXPECT_TRUE(nav.navigationBar()->backButton()->text().contains("Home"));
    EXPECT_EQ(nav.navigationBar()->titleLabel()->text(), "One");
    // The origin is (0, 0) although the navigation bar lies above, because the view is placed
    // within the content area and not within the whole screen.
    EXPECT_EQ(one.view()->geometry(), QRect(0, 0, 320, 392));
    nav.pushViewController(&one, true);  // already there: nothing
    nav.pushViewController(&two, false);
    EXPECT_EQ(nav.viewControllers(), (QList<ViewController*>{&home, &one, &two}));

    // The back button goes through the (overridable) pop.
    QTest::mouseClick(nav.navigationBar()->backButton(), Qt::LeftButton);
    EXPECT_EQ(nav.pops, 1);
    EXPECT_EQ(nav.topViewController(), &one);
    EXPECT_FALSE(two.view()->isVisible());
    EXPECT_EQ(two.navigationController(), nullptr);

    nav.pushViewController(&two, false);
    EXPECT_EQ(nav.popToRootViewControllerAnimated(true), (QList<ViewController*>{&one, &two}));
    EXPECT_EQ(nav.viewControllers(), (QList<ViewController*>{&home}));
    EXPECT_TRUE(home.view()->isVisible());
    EXPECT_FALSE(one.view()->isVisible());
    EXPECT_EQ(nav.popViewControllerAnimated(true), nullptr);
    EXPECT_TRUE(nav.popToRootViewControllerAnimated(false).isEmpty());
}

TEST(KitNavigation, AnimatedPushSlidesAndReportsWhenDone) {
    setAnimationScale(0.05);
    QStringList log;
    Screen home(QStringLiteral("Home"), &log), one(QStringLiteral("One"), &log);
    NavigationController nav(&home);
    nav.view()->show();
    // Connected before the push. wait() returns true only for a signal that arrives while it
    // waits, so the test also shows that the end is not reported from inside the push call.
    QSignalSpy shown(&nav, &NavigationController::didShowViewController);
    nav.pushViewController(&one, true);
    EXPECT_TRUE(nav.isTransitioning());
    EXPECT_FALSE(log.contains("One didAppear"));
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_FALSE(nav.isTransitioning());
    EXPECT_EQ(one.view()->pos(), QPoint(0, 0));
    EXPECT_FALSE(home.view()->isVisible());
    // This test has no fixture to reset the scale for the tests that follow.
    setAnimationScale(0);
}

TEST_F(NoAnimations, ToolbarSharesFlexibleSpaceAndTapsTriggerItems) {
    QStringList log;
    Screen home(QStringLiteral("Home"), &log), one(QStringLiteral("One"), &log);
    auto* speaker = new BarItem(QStringLiteral("SpeakerIcon_small.png"), &home);
    speaker->setTag(2000);
    auto* mic = new BarItem(QStringLiteral("MicOn_Icon.png"), &home);
    mic->setTag(2002);
    auto* ask = BarItem::withTitle(QStringLiteral("Ask"), BarItem::Bordered, &home);
    home.setToolbarItems({ask, BarItem::flexibleSpace(&home), speaker, mic});
    NavigationController nav(&home);
    nav.view()->show();

    Toolbar* bar = nav.toolbar();
    EXPECT_EQ(findBarItemByTag(bar->items(), 2000), speaker);
    Button* askB = bar->buttonFor(ask);
    Button* micB = bar->buttonFor(mic);
    ASSERT_TRUE(askB && micB);
    EXPECT_LT(askB->geometry().right(), 100);
    EXPECT_GT(micB->geometry().left(), 250);  // pushed to the right edge by the space
    // An item with a title is named by it, an icon by its file name without the extension.
    EXPECT_EQ(askB->accessibleName(), "Ask");
    EXPECT_EQ(micB->accessibleName(), "MicOn_Icon");

    QSignalSpy micTaps(mic, &BarItem::triggered);
    QTest::mouseClick(micB, Qt::LeftButton);
    EXPECT_EQ(micTaps.count(), 1);
    mic->setEnabled(false);
    QTest::mouseClick(micB, Qt::LeftButton);
    EXPECT_EQ(micTaps.count(), 1);

    mic->setImageName(QStringLiteral("MicOFF_Icon.png"));
    EXPECT_EQ(bar->buttonFor(mic)->imageName(), "MicOFF_Icon.png");

    // Another screen's items replace them; coming back restores them.
    one.setToolbarItems({speaker});
    nav.pushViewController(&one, false);
    EXPECT_EQ(bar->items(), (QList<BarItem*>{speaker}));
    // Setting the items of the screen on top changes the bar at once, without a push or pop.
    one.setToolbarItems({});
    EXPECT_TRUE(bar->items().isEmpty());
    nav.popViewControllerAnimated(false);
    // Four, because the flexible space counts as an item.
    EXPECT_EQ(bar->items().size(), 4);
}

TEST_F(NoAnimations, NavigationItemsAndHiddenBarsShapeTheScreen) {
    QStringList log;
    Screen home(QStringLiteral("Home"), &log), one(QStringLiteral("One"), &log);
    auto* done = BarItem::withTitle(QStringLiteral("Done"), BarItem::Done, &one);
    one.navigationItem().rightItem = done;
    one.navigationItem().hidesBackButton = true;
    NavigationController nav(&home);
    nav.view()->show();
    nav.pushViewController(&one, false);
    EXPECT_FALSE(nav.navigationBar()->backButton()->isVisible());
    Button* doneB = nav.navigationBar()->buttonFor(done);
    ASSERT_TRUE(doneB);
    EXPECT_GT(doneB->geometry().left(), 200);
    QSignalSpy taps(done, &BarItem::triggered);
    QTest::mouseClick(doneB, Qt::LeftButton);
    EXPECT_EQ(taps.count(), 1);

    nav.setToolbarHidden(true);
    // Without the toolbar the content grows by 44, from 392 to 436. contentRect() counts from the
    // top of the screen, so it still starts below the navigation bar.
    EXPECT_EQ(nav.contentRect(), QRect(0, 44, 320, 436));
    EXPECT_EQ(one.view()->height(), 436);
    nav.setNavigationBarHidden(true);
    EXPECT_EQ(one.view()->geometry(), QRect(0, 0, 320, 480));
}
