// The screens' navigation walked as a user walks it, through the whole
// application against the sample server: editing an item and coming back,
// a skill that cannot be shown, where panels and overlays land, double
// clicks, a settings page saved once, and signing out and in again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "ads/quil/AdvertisingLibrary.h"
#include "ads/quil/QuilHandler.h"
#include "brain/core/TavrelBrain.h"
#include "core/NotificationCenter.h"
#include "data/session/TavrelSession.h"
#include "support/AppWorldTest.h"
#include "ui/alerts/TermOfUse.h"
#include "ui/app/TypedConsole.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/dialog/Dialog.h"
#include "ui/dialog/OptionsView.h"
#include "ui/forms/TavrelControl.h"
#include "ui/forms/FormField.h"
#include "ui/kit/Kit.h"
#include "ui/login/LoginPanels.h"
#include "ui/login/LoginViewController.h"
#include "ui/lists/ListRegistration.h"
#include "ui/lists/TavrelTableView.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/settings/TavrelSettingView.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/Transcript.h"

using namespace tavrel;

namespace {

class Navigation : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
    }

    // On the dashboard, as the shared fixture leaves it, with listening back.
    void signInToTheDashboard() {
        ASSERT_NO_FATAL_FAILURE(test::AppWorldTest::signInToTheDashboard());
        nav = driver->skillsNavigation();
        dash = nav->dashBoardViewController();
        ASSERT_TRUE(driver->waitFor([] { return holds() == 0; }));
    }

    static int holds() { return TavrelBrain::getNumberOfDisableListeningRequests(); }
    TavrelViewController* top() const { return nav->topViewController(); }

    // The rows of the list on top.
    QList<kit::TableViewCell*> rows() const {
        auto* list = dynamic_cast<TavrelTableView*>(top()->mainView());
        return list ? list->table()->visibleCells() : QList<kit::TableViewCell*>();
    }
    kit::TableViewCell* row(const QString& text) const {
        for (kit::TableViewCell* c : rows())
            if (c->isVisible() && c->accessibleName().contains(text)) return c;
        return nullptr;
    }
    // Touches a skill on the dashboard and waits for its first screen's items.
    TavrelViewController* openSkill(const QString& name) {
        TavrelIconLabelView* t = tile(name);
        EXPECT_TRUE(t) << name.toStdString();
        if (!t) return nullptr;
        QTest::mouseClick(t, Qt::LeftButton);
        TavrelViewController* screen = top();
        EXPECT_NE(screen, dash) << name.toStdString();
        EXPECT_TRUE(driver->waitFor([&] { return screen->model() && screen->model()->getTavrelItemsCount() > 0; }));
        return screen;
    }

    TavrelNavigationController* nav = nullptr;
    DashboardViewController* dash = nullptr;
};

}  // namespace

// Places -> "My cities" -> Edit -> a city's form, closed by Done and then by
// Cancel: each time listening comes back, Edit edits again and a spoken
// command is answered.
TEST_F(Navigation, EditingACityGivesListeningAndEditBack) {
    signInToTheDashboard();
    TavrelViewController* cities = openSkill("Places");
    ASSERT_TRUE(cities);
    ASSERT_TRUE(driver->waitFor([&] { return !rows().isEmpty(); }));

    struct Case {
        const char* close;  // the form's button that closes it
        bool onTheLeft;
    } cases[] = {{"Done", false}, {"Cancel", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.close);
        QToolButton* edit = nav->rightItemButton();
        ASSERT_TRUE(edit->isVisible());
        ASSERT_EQ(edit->text(), "Edit");
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(cities->mainView()->isEditing());
        EXPECT_EQ(nav->rightItemButton()->text(), "Done");

        // A city of the list: its form.
        ASSERT_FALSE(rows().isEmpty());
        QTest::mouseClick(rows().first(), Qt::LeftButton);
        ASSERT_EQ(cities->currentView(), cities->settingView());
        // A word added to its description.
        FormField* description = cities->settingsForm()->formFieldContainer().getFormFieldForID("description");
        auto* text = description ? dynamic_cast<TavrelTextFieldControl*>(description->tavrelControl()) : nullptr;
        ASSERT_TRUE(text);
        QTest::mouseClick(text->controlTextField(), Qt::LeftButton);
        text->controlTextField()->end(false);
        QTest::keyClicks(text->controlTextField(), " Lovely.");
        ASSERT_TRUE(driver->waitFor([&] { return cities->settingsForm()->doneButton()->isEnabled(); }));
        QToolButton* close = c.onTheLeft ? nav->leftItemButton() : nav->rightItemButton();
        ASSERT_EQ(close->text(), c.close);
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(driver->waitFor([&] { return cities->isShowingMainView(); }));

        // Nothing held, the list no longer edited, Edit offered and working.
        EXPECT_TRUE(driver->waitFor([] { return holds() == 0; })) << holds();
        EXPECT_FALSE(cities->mainView()->isEditing());
        EXPECT_EQ(nav->rightItemButton()->text(), "Edit");
        EXPECT_TRUE(nav->toolbar()->isEnabled());
        const QStringList answer = driver->say("what time is it");
        EXPECT_FALSE(answer.isEmpty());
    }
    // And Edit still edits (then Done of the list ends it).
    ASSERT_TRUE(driver->waitFor([] { return holds() == 0; }));
    QTest::mouseClick(nav->rightItemButton(), Qt::LeftButton);
    EXPECT_TRUE(cities->mainView()->isEditing());
    EXPECT_EQ(holds(), 1);
    QTest::mouseClick(nav->rightItemButton(), Qt::LeftButton);
    EXPECT_FALSE(cities->mainView()->isEditing());
    EXPECT_EQ(holds(), 0);
}

// A city's form paints the screen light grey behind it; once it closes the
// screen is as it was, so a later view on the same (pooled) screen, such as a
// grid that draws no background of its own, is not drawn on grey.
TEST_F(Navigation, AClosedFormLeavesNoGreyBehindOnItsScreen) {
    signInToTheDashboard();
    TavrelViewController* cities = openSkill("Places");
    ASSERT_TRUE(cities);
    ASSERT_TRUE(driver->waitFor([&] { return !rows().isEmpty(); }));
    QWidget* stack = cities->mainView()->widget()->parentWidget();
    ASSERT_TRUE(stack);
    const bool filledBefore = stack->autoFillBackground();
    const QColor backgroundBefore = stack->palette().color(QPalette::Window);

    QTest::mouseClick(nav->rightItemButton(), Qt::LeftButton);
    ASSERT_TRUE(cities->mainView()->isEditing());
    QTest::mouseClick(rows().first(), Qt::LeftButton);
    ASSERT_EQ(cities->currentView(), cities->settingView());
    // Behind the form's rows the screen shows the form's light grey.
    QWidget* form = cities->settingView()->widget();
    const QImage shown = form->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(2, shown.height() - 3)), QColor(214, 219, 228));

    QTest::mouseClick(nav->leftItemButton(), Qt::LeftButton);  // Cancel
    ASSERT_TRUE(driver->waitFor([&] { return cities->isShowingMainView(); }));
    EXPECT_EQ(stack->autoFillBackground(), filledBefore);
    EXPECT_EQ(stack->palette().color(QPalette::Window), backgroundBefore);
}

namespace {

// The sample world with Music's first screen of a layout type no view serves.
class NavigationWithAnUnservedSkill : public Navigation {
protected:
    QString worldData() override {
        const QString dir = copyOfSampleWorld();
        editWorldFile(dir, "skills/2-music.xml",
                      {{"type=\"two_view_list_with_loadMore\"", "type=\"record_shelf\""}});
        return dir;
    }
};

}  // namespace

// Music cannot be shown: "Error", and nothing of it stays queued; News opens
// as ever afterwards, by touch and by voice.
TEST_F(NavigationWithAnUnservedSkill, ASkillThatCannotBeShownLeavesTheOthersWorking) {
    signInToTheDashboard();
    auto* alert = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    ASSERT_TRUE(alert);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QTest::mouseClick(tile("Music"), Qt::LeftButton);
        EXPECT_EQ(top(), dash);
        ASSERT_TRUE(alert->isShown());
        EXPECT_EQ(alert->title(), "Error");
        EXPECT_EQ(alert->message(), "Tavrel cannot show this screen yet!");
        // The flow is empty and every controller made is back in the pool.
        EXPECT_TRUE(nav->flow().isEmpty());
        EXPECT_EQ(nav->poolOfTavrelControllers().size(), 3);  // Music's three screens
        QTest::mouseClick(alert->button1(), Qt::LeftButton);
        EXPECT_FALSE(alert->isShown());
    }

    // News by touch: its sources, no error.
    TavrelViewController* sources = openSkill("News");
    ASSERT_TRUE(sources);
    EXPECT_FALSE(alert->isShown() && alert->title() == "Error") << alert->message().toStdString();
    EXPECT_EQ(nav->titleButton()->text(), "News");
    EXPECT_TRUE(driver->waitFor([&] { return tile("World") != nullptr; }));
    QTest::mouseClick(nav->titleButton(), Qt::LeftButton);
    ASSERT_EQ(top(), dash);
    EXPECT_EQ(nav->poolOfTavrelControllers().size(), 3);

    // Music by voice: refused again; then News by voice.
    ASSERT_TRUE(driver->waitFor([&] { return tile("Music") != nullptr; }));
    driver->say("Music");
    EXPECT_EQ(top(), dash);
    EXPECT_TRUE(nav->flow().isEmpty());
    QTest::mouseClick(alert->button1(), Qt::LeftButton);
    driver->say("News");
    EXPECT_TRUE(driver->waitFor([&] { return top() != dash; }));
    EXPECT_EQ(nav->titleButton()->text(), "News");
    EXPECT_FALSE(alert->isShown() && alert->title() == "Error") << alert->message().toStdString();
}

namespace {

// With the typed console of `tavrel --typed` (the shared fixture's).
class NavigationTyped : public NavigationWithAnUnservedSkill {};

// Children of `window` tagged `tag` and shown.
int shownWithTag(QWidget* window, int tag) {
    int n = 0;
    for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->property("tavrelTag").toInt() == tag && w->isVisible()) ++n;
    return n;
}

}  // namespace

// With the typed console active, the answer dialog of a typed command, the
// question panel and an advertisement's overlay all go over the assistant's
// window; so does a dialog raised while the terms alert is up.
TEST_F(NavigationTyped, PanelsGoOverTheAssistantWhicheverWindowIsActive) {
    signInToTheDashboard();
    openTypedConsole();
    QWidget* window = app->window();
    ASSERT_TRUE(driver->waitFor([] { return holds() == 0; }));

    // A typed command answered with a dialog ("Music" cannot be shown).
    typeInConsole("Music");
    auto* alert = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
    ASSERT_TRUE(driver->waitFor([&] { return alert && alert->isShown() && alert->title() == "Error"; }));
    EXPECT_EQ(alert->message(), "Tavrel cannot show this screen yet!");
    EXPECT_EQ(alert->panel()->parentWidget(), window);
    EXPECT_EQ(shownWithTag(typedConsole.get(), 333), 0);
    QTest::mouseClick(alert->button1(), Qt::LeftButton);

    // The question panel.
    QApplication::setActiveWindow(typedConsole.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(typedConsole.get()));
    auto* panel = dynamic_cast<OptionsView*>(TavrelBrain::presentOptionViewWithQuestion("1. Home\n2. Work", nullptr));
    ASSERT_TRUE(panel && panel->isShown());
    EXPECT_EQ(panel->panel()->parentWidget(), window);
    panel->hide();

    // An advertisement's overlay.
    QApplication::setActiveWindow(typedConsole.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(typedConsole.get()));
    std::shared_ptr<QuilHandler> ads = app->advertising()->handler();
    ASSERT_TRUE(ads);
    ads->adReady(QString());  // an audio advertisement starts
    EXPECT_EQ(shownWithTag(window, 555), 1);
    EXPECT_EQ(shownWithTag(typedConsole.get(), 555), 0);
    ads->finishedWithStatus(0);
    EXPECT_EQ(shownWithTag(window, 555), 0);

    // The terms alert up and active: casey, asked to accept new terms first.
    ASSERT_TRUE(driver->logOut()) << driver->lastError().toStdString();
    auto* login = dynamic_cast<LoginViewController*>(app->loginController());
    ASSERT_TRUE(login && login->loginView());
    TavrelLoginView* signIn = login->loginView();
    for (auto [field, text] : {std::pair{signIn->loginUserField(), "casey"}, {signIn->loginPassField(), "tavrel-casey"}}) {
        field->setValue(QString::fromLatin1(text));
        field->validate();
    }
    signIn->checkFields();
    ASSERT_TRUE(signIn->loginBtn()->isEnabled());
    QTest::mouseClick(signIn->loginBtn(), Qt::LeftButton);
    TermOfUse* terms = driver->waitForTerms();
    ASSERT_TRUE(terms);
    QApplication::setActiveWindow(terms);
    ASSERT_TRUE(QTest::qWaitForWindowActive(terms));
    TavrelBrain::presentDialogWithMessage("Checking the terms", "Terms", nullptr, false, false, 0, false,
                                          "Checking the terms", {"OK"});
    ASSERT_TRUE(alert->isShown());
    EXPECT_EQ(alert->panel()->parentWidget(), window);
    EXPECT_EQ(shownWithTag(terms, 333), 0);
    QTest::mouseClick(alert->button1(), Qt::LeftButton);
    terms->dismissWithClickedButtonIndex(1);
    EXPECT_TRUE(driver->waitFor([&] { return driver->isRootShown(); }));
}

namespace {

// Presses and releases as the window system hands them to the window, with
// event times of our own.
class WindowMouse {
public:
    explicit WindowMouse(QWidget* window) : window_(window) {}
    // Where a widget's centre is in the window.
    QPoint centreOf(QWidget* target) const { return target->mapTo(window_, target->rect().center()); }
    void press(QPoint at, int time) { send(at, QEvent::MouseButtonPress, Qt::LeftButton, time); }
    void release(QPoint at, int time) { send(at, QEvent::MouseButtonRelease, Qt::NoButton, time); }
    // A click well apart from any other.
    void click(QWidget* target) {
        const int time = QTest::lastMouseTimestamp + 2 * QTest::mouseDoubleClickInterval;
        press(centreOf(target), time);
        release(centreOf(target), time + 60);
    }

private:
    void send(QPoint at, QEvent::Type type, Qt::MouseButtons held, int time) {
        qt_handleMouseEvent(window_->windowHandle(), at, window_->mapToGlobal(at), held, Qt::LeftButton, type,
                            Qt::NoModifier, time);
        QTest::lastMouseTimestamp = time + QTest::mouseDoubleClickInterval;
        QCoreApplication::processEvents();
    }
    QWidget* window_;
};

}  // namespace

// A double click on a skill, on a list item or on Back: the first click
// changes the screen, the second goes nowhere, even with the next screen's
// items under the pointer by then.
TEST_F(Navigation, ADoubleClickChangesTheScreenOnce) {
    signInToTheDashboard();
    WindowMouse mouse(app->window());
    auto home = [&] {
        QTest::mouseClick(nav->titleButton(), Qt::LeftButton);
        ASSERT_EQ(top(), dash);
        ASSERT_TRUE(driver->waitFor([&] { return tile("News") && tile("Music"); }));
    };
    // Something of the screen on top that takes a touch is at `point`.
    auto takesATouchAt = [&](QPoint point) {
        for (QWidget* w = app->window()->childAt(point); w; w = w->parentWidget())
            if (dynamic_cast<TavrelIconLabelView*>(w) || dynamic_cast<kit::TableViewCell*>(w) ||
                dynamic_cast<QPushButton*>(w))
                return w->isVisible() && nav->isAncestorOf(w);
        return false;
    };
    struct Case {
        const char* what;
        std::function<void()> walk;          // to the screen where the double click lands
        std::function<QPoint()> target;      // where it lands, in the window
        int depth;                           // screens on the stack afterwards
    };
    const Case cases[] = {
        {"a skill", [] {}, [&] { return mouse.centreOf(tile("News")); }, 2},
        {"a list item",
         [&] {
             // Music's artists, the group "7" opened.
             openSkill("Music");
             ASSERT_TRUE(driver->waitFor([&] { return row("7") != nullptr; }));
             QTest::mouseClick(row("7"), Qt::LeftButton);
             ASSERT_TRUE(driver->waitFor([&] { return row("7 Bridges") != nullptr; }));
         },
         // Near the row's top, where the albums' first row of tiles will be.
         [&] { return row("7 Bridges")->mapTo(app->window(), QPoint(row("7 Bridges")->width() / 2, 6)); }, 3},
        {"Back",
         [&] {
             openSkill("News");
             ASSERT_TRUE(driver->waitFor([&] { return tile("World") != nullptr; }));
             QTest::mouseClick(tile("World"), Qt::LeftButton);
             ASSERT_TRUE(driver->waitFor([&] { return !rows().isEmpty(); }));
         },
         [&] { return mouse.centreOf(nav->backButton()); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.walk();
        const QPoint point = c.target();
        ASSERT_TRUE(takesATouchAt(point));
        const int time = QTest::lastMouseTimestamp + 2 * QTest::mouseDoubleClickInterval;
        mouse.press(point, time);
        mouse.release(point, time + 60);
        // The second click a moment later (by the events' clock), once the
        // next screen shows an item beneath the pointer.
        ASSERT_TRUE(driver->waitFor([&] { return takesATouchAt(point); }));
        mouse.press(point, time + 180);
        mouse.release(point, time + 240);
        EXPECT_EQ(nav->viewControllers().size(), c.depth);
        home();
    }

    // A click after the double click's time is taken as ever.
    QWidget* news = tile("News");
    mouse.click(news);
    EXPECT_EQ(nav->viewControllers().size(), 2);
    ASSERT_TRUE(driver->waitFor([&] { return tile("World") != nullptr; }));
    mouse.click(tile("World"));
    EXPECT_EQ(nav->viewControllers().size(), 3);
    EXPECT_TRUE(driver->waitFor([] { return holds() == 0; }));
}

// A settings page's "Done" saves it once: the page's closing slide leaves no
// "Done" to tap again.
TEST_F(Navigation, ASettingsPageIsSavedOnce) {
    signInToTheDashboard();
    QTest::mouseClick(nav->toolbarButtonFor(dash->settingsItem()), Qt::LeftButton);
    TavrelConfigurationViewController* conf = dash->configurationController();
    ASSERT_TRUE(conf && conf->isVisible());
    int saves = 0;
    NotificationCenter::defaultCenter().addObserver(this, TavrelBaseModel::kModelItemChanged,
                                                    conf->model()->notificationObject(),
                                                    [&](const Notification&) { ++saves; });
    // The voice page: saved on the device at once, so the slide starts
    // straight after the first tap.
    const auto& groups = conf->session().structure().groups();
    for (int g = 0; g < groups.size(); ++g)
        for (int r = 0; r < groups[g].entries.size(); ++r)
            if (groups[g].entries[r].itemID == QLatin1String("voiceSettings"))
                QTest::mouseClick(conf->table()->cellForRow({g, r}), Qt::LeftButton);
    TavrelSettingView* voice = conf->openPage();
    ASSERT_TRUE(voice);
    FormField* speed = voice->formFieldContainer().getFormFieldForID("speed");
    ASSERT_TRUE(speed);
    speed->tavrelControl()->setContentValue(QStringLiteral("70"));
    voice->fieldLoseFocussed(speed);

    kit::setAnimationScale(1);  // the slide takes its time now
    QToolButton* done = nav->rightItemButton();
    ASSERT_EQ(done->text(), "Done");
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_EQ(saves, 1);
    // Sliding away: no "Done" of the page to tap.
    EXPECT_TRUE(conf->isPageOpen());
    EXPECT_TRUE(!nav->rightItemButton()->isVisible() || nav->rightItemButton()->defaultAction() != voice->doneButton());
    if (nav->rightItemButton()->isVisible()) QTest::mouseClick(nav->rightItemButton(), Qt::LeftButton);
    voice->doneButton()->trigger();  // however it were reached
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(driver->waitFor([&] { return !conf->isPageOpen(); }));
    kit::setAnimationScale(0);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(nav->rightItemButton()->defaultAction(), conf->doneBarButton());
    NotificationCenter::defaultCenter().removeObserver(this);
    QTest::mouseClick(nav->rightItemButton(), Qt::LeftButton);
    EXPECT_FALSE(dash->isShowingConfiguration());
    EXPECT_TRUE(driver->waitFor([] { return holds() == 0; }));
}

// Signed out from inside a story: every screen goes back to the pool, and
// signing in again, as the same user, starts at the dashboard.
TEST_F(Navigation, SigningInAgainStartsAtTheDashboard) {
    signInToTheDashboard();
    // News -> World -> the first story, which is read out.
    auto openStory = [&] {
        openSkill("News");
        ASSERT_TRUE(driver->waitFor([&] { return tile("World") != nullptr; }));
        QTest::mouseClick(tile("World"), Qt::LeftButton);
        ASSERT_TRUE(driver->waitFor([&] { return !rows().isEmpty(); }));
        QTest::mouseClick(rows().first(), Qt::LeftButton);
        ASSERT_EQ(nav->viewControllers().size(), 4);
        ASSERT_TRUE(dynamic_cast<HeaderBodyView*>(top()->mainView()));
    };
    struct Case {
        const char* how;
        std::function<void()> signOut;
    } cases[] = {
        {"by voice",
         [&] {
             ASSERT_TRUE(driver->waitFor([] { return holds() == 0; }));
             TavrelBrain::setIsNavigationMode(false);
             ASSERT_TRUE(ShellVoice::shared().submitTyped("log out"));
         }},
        {"by the dashboard's button, from a story's help",
         [&] {
             QTest::mouseClick(nav->toolbarButtonFor(top()->helpItem()), Qt::LeftButton);
             ASSERT_FALSE(top()->isShowingMainView());
             TavrelBrain::logout();  // as the dashboard's "Logout" does
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        openStory();
        c.signOut();
        ASSERT_TRUE(driver->waitFor([&] { return driver->isLoginShown(); }));
        EXPECT_EQ(top(), dash);
        EXPECT_TRUE(nav->flow().isEmpty());
        EXPECT_EQ(nav->poolOfTavrelControllers().size(), 3);
        EXPECT_TRUE(dash->isShowingMainView());

        const qsizetype reads = synth->reads().size();
        ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
        EXPECT_EQ(top(), dash);
        EXPECT_EQ(nav->titleButton()->text(), "Tavrel");
        EXPECT_TRUE(driver->waitFor([&] { return tile("News") != nullptr; }));
        EXPECT_TRUE(driver->waitFor([] { return holds() == 0; }));
        EXPECT_FALSE(synth->reads().mid(reads).join(" ").contains("Harbour")) << synth->reads().mid(reads).join(" | ").toStdString();
    }
}
