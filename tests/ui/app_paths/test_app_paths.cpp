// The paths a user walks through the whole application against the sample
// server, each from the screen the user touches to the server's copy: the
// story's action menu, the skills panel, refused registrations and resets,
// the server's announcements, the configuration footer, the help pages'
// promises and the emotion chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrlQuery>
#include <QToolButton>

#include "brain/core/TavrelBrain.h"
#include "brain/language/KnowledgeBase.h"
#include "data/net/TavrelEngine.h"
#include "data/session/TavrelSession.h"
#include "support/AppWorldTest.h"
#include "ui/app/AppDriver.h"
#include "ui/app/TavrelAppDelegate.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/dialog/Dialog.h"
#include "ui/kit/ActionSheet.h"
#include "ui/kit/Controls.h"
#include "ui/kit/TableView.h"
#include "ui/lists/HelpView.h"
#include "ui/lists/ListRegistration.h"
#include "ui/lists/LoadMoreLists.h"
#include "ui/login/LoginViewController.h"
#include "ui/login/RegisterPanels.h"
#include "ui/pagers/ItemPagers.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/IconGridViews.h"
#include "ui/screens/TavrelEmotionStateChart.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/shell/ShellVoice.h"
#include "ui/shell/Transcript.h"

using namespace tavrel;

namespace {

const QString kWorld = QStringLiteral("1/201");  // the News skill's World headlines on the server

class AppPaths : public test::AppWorldTest {
protected:
    void beforeLaunch() override {
        registerListLayouts();  // as main does
        registerPagerLayouts();
        HelpView::setUrlOpener([](const QUrl&) {});
    }

    TavrelNavigationController* nav() const { return driver->skillsNavigation(); }
    DashboardViewController* dashboard() const { return nav()->dashBoardViewController(); }
    TavrelViewController* top() const { return nav()->topViewController(); }
    int holds() const { return TavrelBrain::getNumberOfDisableListeningRequests(); }
    bool quiet() const { return driver->waitFor([&] { return holds() == 0; }); }

    // Signed in as demo with the dashboard's grid filled and listening on.
    void signIn() {
        ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
        // The first sign-in of the content version brings the tutorial.
        ASSERT_TRUE(driver->waitFor([&] { return driver->isTutorialShown(); }));
        ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
        ASSERT_TRUE(driver->waitFor([&] { return grid() && !grid()->tilesOnPage(0).isEmpty(); }));
        ASSERT_TRUE(quiet()) << holds();
    }

    SpacedGridView* grid() const { return top() ? dynamic_cast<SpacedGridView*>(top()->mainView()) : nullptr; }
    QStringList tileLabels() const {
        QStringList out;
        if (SpacedGridView* g = grid())
            for (auto* tile : g->tilesOnPage(g->currentPage())) out << tile->labelText();
        return out;
    }
    void tapTile(const QString& label) {
        SpacedGridView* g = grid();
        ASSERT_TRUE(g);
        for (auto* tile : g->tilesOnPage(g->currentPage()))
            if (tile->labelText() == label) {
                QTest::mouseClick(tile, Qt::LeftButton);
                return;
            }
        FAIL() << "no tile " << label.toStdString() << " in " << tileLabels().join(",").toStdString();
    }

    // News, World, then the headline at `row`: its story on screen.
    void openStory(int row) {
        tapTile("News");
        ASSERT_TRUE(driver->waitFor([&] { return tileLabels().contains("World"); })) << tileLabels().join(",").toStdString();
        tapTile("World");
        ASSERT_TRUE(driver->waitFor([&] { return headlines() && headlines()->numberOfItems() > row; }));
        headlines()->table()->cellForRow({0, row})->click();
        ASSERT_TRUE(driver->waitFor([&] { return pager() && pager()->currentPage() && pager()->getCurrentShowingItemIndex() == row; }));
    }
    FourViewListWithLoadMore* headlines() const {
        return top() ? dynamic_cast<FourViewListWithLoadMore*>(top()->mainView()) : nullptr;
    }
    HeaderBodyView* pager() const { return top() ? dynamic_cast<HeaderBodyView*>(top()->mainView()) : nullptr; }
    QString storyTitle() const {
        return pager() && pager()->currentPage() && !pager()->currentPage()->headerDataArray().isEmpty()
                   ? pager()->currentPage()->headerDataArray().first()
                   : QString();
    }
    QString shownItemId() const {
        const int i = pager() ? pager()->getCurrentShowingItemIndex() : -1;
        const TavrelItemPtr item = i >= 0 ? top()->tavrelItemForIndex(i) : nullptr;
        return item ? item->itemID() : QString();
    }

    // The story's action menu, opened by its toolbar button.
    kit::ActionSheet* openActionMenu() {
        QToolButton* button = nav()->toolbarButtonFor(pager()->barItem());
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        for (auto* sheet : nav()->window()->findChildren<kit::ActionSheet*>())
            if (sheet->isPresented()) return sheet;
        return nullptr;
    }
    static int buttonIndex(kit::ActionSheet* sheet, const QString& title) {
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitle(i) == title) return i;
        return -1;
    }
    void chooseFromMenu(const QString& title) {
        kit::ActionSheet* sheet = openActionMenu();
        ASSERT_TRUE(sheet);
        const int i = buttonIndex(sheet, title);
        ASSERT_GE(i, 0) << title.toStdString();
        QTest::mouseClick(sheet->button(i), Qt::LeftButton);
    }

    static Dialog* dialog() {
        auto* d = dynamic_cast<Dialog*>(TavrelBrain::getTheAlert());
        return d && d->isShown() ? d : nullptr;
    }
    // The shared dialog up with an answer, not the loading message.
    static bool answered() {
        return dialog() && dialog()->title() != "Confirm" && !dialog()->message().endsWith("...");
    }
    // "Share" from the menu, confirmed: the answer up.
    void share() {
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Share"));
        ASSERT_TRUE(driver->waitFor([&] { return dialog() && dialog()->title() == "Confirm"; })) << dialogText().toStdString();
        EXPECT_TRUE(dialog()->message().contains("Share")) << dialogText().toStdString();
        ASSERT_NO_FATAL_FAILURE(pressButton("Yes"));
        ASSERT_TRUE(driver->waitFor([&] { return answered(); })) << dialogText().toStdString();
    }
    QString dialogText() const { return dialog() ? dialog()->title() + " | " + dialog()->message() : QString(); }
    bool dialogSays(const QString& text) const {
        return driver->waitFor([&] { return dialog() && dialog()->message().contains(text); });
    }
    static void pressButton(const QString& title) {
        Dialog* d = dialog();
        ASSERT_TRUE(d);
        for (QPushButton* b : {d->button1(), d->button2()})
            if (b && b->isVisible() && b->text() == title) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        FAIL() << "no button " << title.toStdString();
    }
    bool assistantSaid(const QString& text, qsizetype from = 0) const {
        const QStringList lines = Transcript::shared().lines();
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].contains(text, Qt::CaseInsensitive)) return true;
        return false;
    }
    // Said again until the assistant takes it: while it reads a story
    // aloud it listens for fewer commands.
    bool sayTaken(const QString& words) {
        bool taken = false;
        driver->waitFor([&] { return taken || (taken = !driver->say(words).isEmpty()); });
        return taken;
    }
};

}  // namespace

// ---------------------------------------------------------------- the configuration footer

TEST_F(AppPaths, TheConfigurationFooterShowsTheInstalledPatchVersion) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    QFile installed(TavrelSession::documentsPatchPath());
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QString version = QString::fromLatin1(installed.readAll()).trimmed();
    ASSERT_FALSE(version.isEmpty());
    ASSERT_TRUE(server->switches().patchVersion.isEmpty());  // the sample server announces none

    QTest::mouseClick(nav()->toolbarButtonFor(dashboard()->settingsItem()), Qt::LeftButton);
    ASSERT_TRUE(dashboard()->isShowingConfiguration());
    TavrelConfigurationViewController* conf = dashboard()->configurationController();
    ASSERT_TRUE(driver->waitFor([&] { return conf->patchLabel(); }));
    EXPECT_EQ(conf->patchLabel()->text().toStdString(), ("Patch version: " + version).toStdString());
    EXPECT_TRUE(conf->clientVerLabel()->text().startsWith("Client version: "));
    QTest::mouseClick(nav()->rightItemButton(), Qt::LeftButton);  // "Done"
    EXPECT_FALSE(dashboard()->isShowingConfiguration());
    EXPECT_TRUE(quiet()) << holds();
}

// ---------------------------------------------------------------- the story's action menu

TEST_F(AppPaths, TheStoryMenuMarksMailsAndDeletesTheServersCopy) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openStory(0));
    const QString id = shownItemId();
    ASSERT_EQ(id, "1001");
    EXPECT_TRUE(storyTitle().contains("Harbour reopens")) << storyTitle().toStdString();
    kit::ActionSheet* sheet = openActionMenu();
    ASSERT_TRUE(sheet);
    QStringList titles;
    for (int i = 0; i < sheet->numberOfButtons(); ++i) titles << sheet->buttonTitle(i);
    EXPECT_EQ(titles, QStringList({"Delete", "Share", "Mark favourite", "E-mail story", "Cancel"}));
    QTest::mouseClick(sheet->button(sheet->cancelButtonIndex()), Qt::LeftButton);
    EXPECT_TRUE(quiet()) << holds();

    // "Mark favourite": the server's copy and the story's info line.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Mark favourite"));
    ASSERT_TRUE(driver->waitFor([&] { return server->itemValue(kWorld, id, "status") == "Favourite"; }))
        << server->customActions().join(",").toStdString();
    EXPECT_TRUE(driver->waitFor([&] { return top()->tavrelItemForIndex(0)->valueText("status") == "Favourite"; }));
    EXPECT_EQ(shownItemId(), id);

    // "E-mail story": asked for the address, sent with it.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("E-mail story"));
    ASSERT_TRUE(dialogSays("Which address should get the story?")) << dialogText().toStdString();
    ASSERT_TRUE(dialog()->inputField() && dialog()->inputField()->isVisible());
    QTest::keyClicks(dialog()->inputField(), "reader@tavrel.example");
    ASSERT_NO_FATAL_FAILURE(pressButton(dialog()->button1()->text()));
    ASSERT_TRUE(driver->waitFor([&] { return server->itemValue(kWorld, id, "last_action") == "email_story"; }))
        << dialogText().toStdString() << " " << server->customActions().join(",").toStdString();
    EXPECT_TRUE(server->itemValue(kWorld, id, "last_action_input").contains("reader@tavrel.example"))
        << server->itemValue(kWorld, id, "last_action_input").toStdString();
    if (dialog()) dialog()->hide();
    EXPECT_TRUE(quiet()) << holds();

    // "Delete" asks first: "No" keeps the story, "Yes" deletes it and the
    // next story takes its place.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Delete"));
    // The question's wording is picked among several, so each time only
    // that it is the confirmation is checked.
    ASSERT_TRUE(driver->waitFor([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->title(), "Confirm");
    EXPECT_FALSE(dialogText().isEmpty());
    ASSERT_NO_FATAL_FAILURE(pressButton("No"));
    EXPECT_TRUE(quiet()) << holds();
    EXPECT_TRUE(server->itemIds(kWorld).contains(id));
    EXPECT_EQ(shownItemId(), id);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Delete"));
    ASSERT_TRUE(driver->waitFor([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->title(), "Confirm");
    ASSERT_NO_FATAL_FAILURE(pressButton("Yes"));
    ASSERT_TRUE(driver->waitFor([&] { return !server->itemIds(kWorld).contains(id); })) << dialogText().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return shownItemId() == "1002"; })) << shownItemId().toStdString();
    EXPECT_TRUE(storyTitle().contains("City council")) << storyTitle().toStdString();
    EXPECT_EQ(top()->model()->totalItems(), 47);
    EXPECT_TRUE(quiet()) << holds();
}

// A "no" to the story's Delete question, said or pressed, is answered once,
// with the question's own answer; a word said at once and cut short by that
// answer in the same moment is neither heard nor written.
TEST_F(AppPaths, ANoToTheDeleteQuestionIsAnsweredOnce) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openStory(0));
    const QString id = shownItemId();
    static const QRegularExpression answer(QStringLiteral("^(Canceled|canceld)$"), QRegularExpression::CaseInsensitiveOption);
    // The answers among what the assistant said (transcript) and what went
    // to the synthesiser since a point.
    auto answersWritten = [](qsizetype from) {
        QStringList out;
        const QStringList lines = Transcript::shared().lines().mid(from);
        for (const QString& line : lines)
            if (line.startsWith("Tavrel: ") && answer.match(line.mid(8)).hasMatch()) out << line.mid(8);
        return out;
    };
    auto answersSpoken = [&](qsizetype from) {
        QStringList out;
        for (QString read : synth->reads().mid(from)) {
            if (read.endsWith(" .")) read.chop(2);
            if (answer.match(read.trimmed()).hasMatch()) out << read.trimmed();
        }
        return out;
    };
    struct Case {
        const char* how;
        bool spoken;
    } cases[] = {{"said", true}, {"pressed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Delete"));
        ASSERT_TRUE(driver->waitFor([&] { return dialog() && dialog()->title() == "Confirm"; })) << dialogText().toStdString();
        ASSERT_TRUE(quiet()) << holds();  // the question has been asked
        const qsizetype written = Transcript::shared().lines().size();
        const qsizetype spoken = synth->reads().size();
        if (c.spoken)
            ASSERT_TRUE(sayTaken("no"));
        else
            ASSERT_NO_FATAL_FAILURE(pressButton("No"));
        ASSERT_TRUE(driver->waitFor([&] { return !answersWritten(written).isEmpty() && dialog() == nullptr; }))
            << Transcript::shared().lines().mid(written).join("\n").toStdString();
        EXPECT_TRUE(quiet()) << holds();
        // The transcript shows a sentence's display form, its first word capitalised.
        EXPECT_EQ(answersWritten(written), QStringList({"Canceld"}))
            << Transcript::shared().lines().mid(written).join("\n").toStdString();
        EXPECT_EQ(answersSpoken(spoken), QStringList({"canceld"})) << synth->reads().mid(spoken).join("\n").toStdString();
        EXPECT_TRUE(server->itemIds(kWorld).contains(id));
        EXPECT_EQ(shownItemId(), id);
    }
}

// Sharing posts the story to the user's social network through the server;
// while posting is switched off the server refuses, and the refusal is what
// the user hears.
TEST_F(AppPaths, AStoryIsReportedSharedOnlyWhenTheServerPostedIt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openStory(0));
    const QString title = QStringLiteral("Harbour reopens after storm repairs");

    // Not linked (the demo account's token is "invalid").
    ASSERT_NO_FATAL_FAILURE(share());
    EXPECT_NE(dialog()->message(), "Item shared successfully") << dialogText().toStdString();
    EXPECT_TRUE(dialog()->message().contains("Facebook")) << dialogText().toStdString();
    EXPECT_TRUE(server->socialPosts().isEmpty()) << server->socialPosts().join(",").toStdString();
    dialog()->hide();
    EXPECT_TRUE(quiet()) << holds();

    // Linked as a Facebook sign-in links it: the network's token stored on the server.
    sample::SampleRequest authorize;
    authorize.method = "GET";
    authorize.path = "/social/oauth/authorize";
    authorize.query = QUrlQuery("client_id=tavrel-app&response_type=token&redirect_uri=http://127.0.0.1/back");
    sample::SampleReply granted = server->handle(authorize);
    QByteArray location;
    for (const auto& [name, value] : granted.headers)
        if (name == "Location") location = value;
    const QString token = QUrlQuery(QUrl::fromEncoded(location).fragment()).queryItemValue("access_token");
    ASSERT_FALSE(token.isEmpty()) << location.toStdString();
    TavrelEngine engine;
    engine.storeServiceInfo("facebook", {{"info_type", "ACCESS_TOKEN"}, {"info_value", token}});

    ASSERT_TRUE(driver->waitFor([&] { return server->userServiceData("demo", "facebook", "ACCESS_TOKEN") == token; }))
        << server->userServiceData("demo", "facebook", "ACCESS_TOKEN").toStdString();
    ASSERT_NO_FATAL_FAILURE(share());
    EXPECT_EQ(dialog()->message(), "Item shared successfully") << dialogText().toStdString();
    ASSERT_EQ(server->socialPosts().size(), 1);
    EXPECT_TRUE(server->socialPosts().first().contains(title)) << server->socialPosts().first().toStdString();
    dialog()->hide();
    EXPECT_TRUE(quiet()) << holds();
}

// ---------------------------------------------------------------- what the help promises

// Every phrase the story's help page tells the user to say is one the story
// screen takes.
TEST_F(AppPaths, EveryPhraseTheStorysHelpNamesIsTakenOnTheStory) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openStory(1));
    TavrelViewController* story = top();
    story->showHelp();
    auto* help = dynamic_cast<HelpView*>(story->helpView());
    ASSERT_TRUE(help);
    ASSERT_TRUE(driver->waitFor([&] { return help->getCurrentReadableContent() && !help->getCurrentReadableContent()->isEmpty(); }));
    const QString page = help->getCurrentReadableContent()->first();
    QStringList phrases;
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    for (auto m = quoted.globalMatch(page); m.hasNext();) phrases << m.next().captured(1);
    ASSERT_GE(phrases.size(), 3) << page.toStdString();
    ASSERT_TRUE(sayTaken("Done"));
    ASSERT_TRUE(driver->waitFor([&] { return story->isShowingMainView(); }));

    for (const QString& phrase : phrases) {
        SCOPED_TRACE(phrase.toStdString());
        EXPECT_TRUE(sayTaken(phrase)) << Transcript::shared().lines().mid(Transcript::shared().lines().size() - 3).join(" | ").toStdString();
        // What a phrase sets off is put away again: a question answered "No".
        if (Dialog* d = dialog()) {
            if (d->title() == "Confirm") pressButton("No");
            else d->hide();
        }
        ASSERT_EQ(top(), story);
        ASSERT_TRUE(quiet()) << holds();
    }
    EXPECT_EQ(server->itemIds(kWorld).size(), 48) << "a confirmation was answered No";
}

// ---------------------------------------------------------------- going back

// The News sources grid looks the same whether the user comes back to it by
// touch or by voice (said at once, while the headlines are still being read).
TEST_F(AppPaths, TheSourcesGridComesBackTheSameByVoiceAsByTouch) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    tapTile("News");
    ASSERT_TRUE(driver->waitFor([&] { return tileLabels().contains("World"); }));
    TavrelViewController* sources = top();

    struct Way {
        const char* name;
        std::function<void()> back;
    };
    const Way ways[] = {
        {"touch", [&] { QTest::mouseClick(nav()->backButton(), Qt::LeftButton); }},
        {"voice", [&] { ASSERT_TRUE(ShellVoice::shared().submitTyped("go back")); }},
    };
    QList<QColor> grounds;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        tapTile("World");
        ASSERT_TRUE(driver->waitFor([&] { return headlines() && headlines()->numberOfItems() > 0; }));
        way.back();
        ASSERT_TRUE(driver->waitFor([&] { return top() == sources; }));
        ASSERT_TRUE(quiet()) << holds();
        EXPECT_EQ(tileLabels(), QStringList({"World", "Technology", "Sports", "Science"}));
        QApplication::processEvents();
        // The ground between the tiles, under the white labels: dark, never a light grey.
        const QImage picture = grid()->grab().toImage();
        const QColor ground = picture.pixelColor(picture.width() / 2, picture.height() - 40);
        EXPECT_LT(ground.lightness(), 90) << ground.name().toStdString();
        grounds << ground;
    }
    ASSERT_EQ(grounds.size(), 2);
    EXPECT_EQ(grounds[0], grounds[1]);
}

// ---------------------------------------------------------------- the skills panel

TEST_F(AppPaths, ASkillSwitchedOnAndOffInThePanelIsSavedAndShown) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const QStringList on = {"News", "Music", "Places"};
    EXPECT_EQ(tileLabels(), on);
    // Jokes, switched off, is new to this user: the badge counts it.
    ASSERT_TRUE(driver->waitFor([&] { return dashboard()->badge()->isVisible(); }));
    EXPECT_EQ(dashboard()->badge()->text(), "1");

    SkillActivationView* panel = dashboard()->skillActView();
    auto jokesRow = [&]() -> SkillActCell* {
        for (SkillActCell* c : panel->cells())
            if (c->text() == "Jokes") return c;
        return nullptr;
    };
    struct Step {
        bool switchOn;
        QStringList tiles;
    };
    const Step steps[] = {{true, {"News", "Music", "Places", "Jokes"}}, {false, on}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.switchOn ? "on" : "off");
        QTest::mouseClick(nav()->toolbarButtonFor(dashboard()->skillsItem()), Qt::LeftButton);
        ASSERT_TRUE(driver->waitFor([&] { return !panel->isAway() && jokesRow(); }));
        EXPECT_EQ(panel->cells().size(), 4);
        SkillActCell* jokes = jokesRow();
        EXPECT_EQ(jokes->inSwitch()->isChecked(), !step.switchOn);
        EXPECT_EQ(jokes->showsNewMark(), step.switchOn) << "new until the panel has been seen once";
        QTest::mouseClick(jokes->inSwitch(), Qt::LeftButton);
        const QString hidden = step.switchOn ? "false" : "true";
        ASSERT_TRUE(driver->waitFor([&] { return server->userSkillValue("demo", "4", "hidden") == hidden; }))
            << server->userSkillValue("demo", "4", "hidden").toStdString();
        QTest::mouseClick(panel->hideButton(), Qt::LeftButton);
        ASSERT_TRUE(driver->waitFor([&] { return panel->isAway(); }));
        EXPECT_TRUE(driver->waitFor([&] { return tileLabels() == step.tiles; })) << tileLabels().join(",").toStdString();
        EXPECT_FALSE(dashboard()->badge()->isVisible()) << dashboard()->badge()->text().toStdString();
        EXPECT_TRUE(quiet()) << holds();
    }
    // A fresh list from the server keeps the badge cleared.
    dashboard()->refresh();
    EXPECT_TRUE(driver->waitFor([&] { return tileLabels() == on; }));
    EXPECT_FALSE(dashboard()->badge()->isVisible());
}

// ---------------------------------------------------------------- refused accounts

// A registration or a reset the server refuses: its message is shown and the
// panel stays as the user left it, still waiting for them.
TEST_F(AppPaths, ARefusedRegistrationAndARefusedResetShowTheServersWordAndStay) {
    const test::ConsoleCapture console;
    auto* login = dynamic_cast<LoginViewController*>(app->loginController());
    ASSERT_TRUE(login);
    ASSERT_TRUE(driver->waitFor([&] { return login->currentPanel() == login->loginView(); }));
    auto fill = [](FormField* field, const QString& text) {
        field->setValue(text);
        field->validate();
    };

    // The name "demo" is taken.
    login->loginView()->newUserBtn()->click();
    TavrelRegisterView* reg = login->registerView();
    ASSERT_EQ(login->currentPanel(), reg);
    fill(reg->usernameField(), "demo");
    fill(reg->emailField(), "someone@tavrel.example");
    fill(reg->passField(), "fresh-pass");
    fill(reg->confirmField(), "fresh-pass");
    reg->fieldDataChanged(reg->confirmField());
    ASSERT_TRUE(reg->registerBtn()->isEnabled());
    reg->registerBtn()->click();
    ASSERT_TRUE(reg->termsDialog() && reg->termsDialog()->isVisible());
    reg->termsDialog()->confirmButton()->click();
    ASSERT_TRUE(driver->waitFor([&] { return reg->cView() && reg->cView()->hasCaptcha(); }));
    {
        // The box's title is read whole: too long for one line, it takes two
        // above the picture, inside the box.
        const QLabel* title = reg->captchaEntry()->titleView();
        EXPECT_EQ(title->text().replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(), "Please enter Captcha text");
        const QFontMetricsF metrics(title->font());
        for (const QString& line : title->text().split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), title->width()) << line.toStdString();
        EXPECT_GE(title->height(), metrics.height() * (title->text().count(QLatin1Char('\n')) + 1) - 1);
        ASSERT_TRUE(reg->captchaEntry()->contentView());
        EXPECT_LE(title->geometry().bottom(), reg->captchaEntry()->contentView()->geometry().top());
        EXPECT_TRUE(QRect(QPoint(0, 0), reg->captchaEntry()->windowView()->size()).contains(title->geometry()));
    }
    reg->cView()->responseField()->setValue(server->captchaAnswerForHash(reg->cView()->captchaHash()));
    reg->captchaEntry()->confirmButton()->click();
    ASSERT_TRUE(dialogSays("That user name is taken.")) << dialogText().toStdString();
    EXPECT_EQ(login->currentPanel(), reg);
    EXPECT_FALSE(driver->isRootShown());
    EXPECT_FALSE(TavrelBrain::isUserLoggedIn());
    EXPECT_EQ(reg->usernameField()->value(), "demo");
    EXPECT_EQ(reg->emailField()->value(), "someone@tavrel.example");
    EXPECT_FALSE(reg->captchaEntry() && reg->captchaEntry()->isVisible());
    dialog()->hide();
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 1; })) << holds();  // the sign-in holds listening
    reg->cancelBtn()->click();
    ASSERT_EQ(login->currentPanel(), login->loginView());

    // A reset whose captcha letters are wrong.
    login->loginView()->showForgetWinBtn()->click();
    TavrelForgetPasswordView* forget = login->forgetView();
    ASSERT_EQ(login->currentPanel(), forget);
    fill(forget->forgetUserField(), "demo");
    fill(forget->forgetEmailField(), "demo@tavrel.example");
    forget->fieldDataChanged(forget->forgetEmailField());
    ASSERT_TRUE(forget->resetPasswordBtn()->isEnabled());
    forget->resetPasswordBtn()->click();
    ASSERT_TRUE(driver->waitFor([&] { return forget->captchaView() && forget->captchaView()->hasCaptcha(); }));
    forget->captchaView()->responseField()->setValue("wrong letters");
    forget->captchaDialog()->confirmButton()->click();
    ASSERT_TRUE(dialogSays("The letters did not match the picture")) << dialogText().toStdString();
    EXPECT_EQ(login->currentPanel(), forget);
    EXPECT_EQ(forget->forgetUserField()->value(), "demo");
    EXPECT_EQ(forget->forgetEmailField()->value(), "demo@tavrel.example");
    EXPECT_FALSE(driver->isRootShown());
    dialog()->hide();
    EXPECT_TRUE(driver->waitFor([&] { return holds() == 1; })) << holds();
    forget->cancelBtn()->click();
    EXPECT_EQ(login->currentPanel(), login->loginView());
    // Both captchas' answer fields have no definition of the server's, on
    // purpose: nothing on the console says otherwise.
    for (const QString& line : console.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("no attribute for the field"))) << line.toStdString();
}

// ---------------------------------------------------------------- server announcements

// A viewable announcement comes up in the shared dialog; one that is not is
// kept for the next welcome, which speaks it.
TEST_F(AppPaths, AnnouncementsReachTheDialogOrTheNextWelcome) {
    const QString shown = QStringLiteral("The sample server restarts at midnight.");
    server->switches().announcement = shown;
    server->switches().announcementViewable = true;
    // Working by touch: the dialog waits to be dismissed (spoken, it goes by itself).
    TavrelBrain::setIsNavigationMode(true);
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor([&] { return dialog() && dialog()->message() == shown; }))
        << dialogText().toStdString() << Transcript::shared().lines().join(" | ").toStdString();
    EXPECT_EQ(dialog()->title(), "Announcement");
    EXPECT_TRUE(driver->waitFor([&] { return assistantSaid(shown); }));
    ASSERT_NO_FATAL_FAILURE(pressButton("Dismiss"));
    EXPECT_FALSE(dialog());
    ASSERT_TRUE(driver->waitFor([&] { return driver->isTutorialShown(); }));  // the first sign-in's
    ASSERT_TRUE(driver->closeTutorial()) << driver->lastError().toStdString();
    ASSERT_TRUE(quiet()) << holds();

    const QString kept = QStringLiteral("New stories arrive every morning at six.");
    server->switches().announcement = kept;
    server->switches().announcementViewable = false;
    // The next run of the program: signed in again, welcomed again.
    launchApp();
    const qsizetype from = Transcript::shared().lines().size();
    ASSERT_TRUE(driver->signIn("demo", "tavrel-demo")) << driver->lastError().toStdString();
    EXPECT_TRUE(driver->waitFor([&] { return assistantSaid(kept, from); }))
        << Transcript::shared().lines().mid(from).join(" | ").toStdString();
    EXPECT_FALSE(dialog() && dialog()->message() == kept);
    server->switches().announcement.clear();
}

// ---------------------------------------------------------------- the emotion chart

// The chart draws the live engine's wheel: one bar per emotion, value x
// (width - 10) high, rising from y 95.
TEST_F(AppPaths, TheEmotionChartDrawsTheLiveEnginesValues) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto* chart = dynamic_cast<TavrelEmotionStateChart*>(TavrelBrain::getStateChart());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->geometry(), QRect(10, 280, 100, 100));
    TavrelBrain::increaseEmotionParameter(15, 60);  // anger
    TavrelBrain::increaseEmotionParameter(2, 40);   // joy
    const EmotionValues values = TavrelBrain::getEmotionEngine()->currentEmotionValues();
    ASSERT_EQ(values.size(), 16u);
    const QImage picture = chart->grab().toImage();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const QRectF bar = QRectF(5 + i * 5.625, 95 - values[i] * 90, 5.625, values[i] * 90);
        const QPoint mid = bar.center().toPoint();
        if (bar.height() >= 2) {
            EXPECT_EQ(picture.pixelColor(mid), TavrelEmotionStateChart::barColor(i)) << values[i];
        }
        // Above the bar's top there is no bar.
        const int above = int(std::floor(bar.top())) - 2;
        if (above >= 0) {
            EXPECT_NE(picture.pixelColor(mid.x(), above), TavrelEmotionStateChart::barColor(i)) << values[i];
        }
    }
    EXPECT_GT(values[15], 0.0);
}
