// Settings, service forms and the configuration screen end to end: the real
// coordinator, data layer and screens against the sample server on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <QTest>

#include "data/models/ModelHooks.h"
#include "data/net/SessionBridge.h"
#include "support/SampleWorldTest.h"
#include "ui/app/AppServices.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/forms/FormField.h"
#include "ui/lists/ListRegistration.h"
#include "ui/screens/DashboardViewController.h"
#include "ui/screens/TavrelNavigationController.h"
#include "ui/screens/TutorialViewController.h"
#include "ui/screens/TavrelViewController.h"
#include "ui/service/ServiceView.h"
#include "ui/settings/TavrelSettingView.h"
#include "ui/shell/ShellVoice.h"

using namespace tavrel;

namespace {

// Drives the settings forms as a user would and then checks what the sample server or the session
// holds afterwards. Each test signs in, calls openDashboard() to build the navigation controller
// and fill dash, and then works through dash or the controller on top. Edits go through type(),
// which sets a control and tells the form that the field was left. The result is read back from
// the server with serverList() and valueOf(), or from the forms and the session. Saves finish
// asynchronously, so tests poll with waitFor before they judge the outcome.
class SettingsEndToEnd : public test::SampleWorldTest {
protected:
    // The base world comes first, and the list layouts are registered before a test builds any
    // controller.
    void setUpWorld() override {
        SampleWorldTest::setUpWorld();
        registerListLayouts();
        // The voice page reaches the coordinator as in the program.
        ModelHooks::setSoundSettings(&sound);
    }
    // Undoes setUpWorld in reverse: the hook was given the address of a fixture member, so it is
    // cleared while that member still exists.
    void tearDownWorld() override {
        ModelHooks::setSoundSettings(nullptr);
        SampleWorldTest::tearDownWorld();
    }

    // Returns void because the ASSERT_ macros leave the enclosing function with a plain return.
    // Can be called again after nav.reset(); dash is then taken from the new controller.
    void openDashboard() {
        nav.reset(TavrelNavigationController::initTavrelNavController());
        nav->setAttribute(Qt::WA_DontShowOnScreen);
        nav->resize(320, 480);
        nav->show();
        dash = nav->dashBoardViewController();
        ASSERT_TRUE(test::waitFor([&] { return dash->model()->getTavrelItemsCount() == 4; }, 20000));
        // A first sign-in: the tutorial comes up over the dashboard; closed.
        if (nav->tutorialVC()->isShown()) nav->tutorialVC()->close();
    }
    int skillIndex(const QString& name) {
        for (int i = 0; i < dash->model()->getTavrelItemsCount(); ++i)
            if (dash->model()->getItemAtIndex(i)->valueText("name") == name) return i;
        // The index is zero-based, the first match wins, and -1 means that no skill has this name.
        return -1;
    }
    // What the server holds now, read with the signed-in user's token.
    XmlDocument serverList(const QString& path) {
        // The request is handed straight to the server object, so no socket is involved and secure
        // has to be set by hand. The token is read at each call, so a user must be signed in. The
        // path goes after the user: "/skills" asks for /Pelmora/rest/users/demo/skills.
        sample::SampleRequest r;
        r.method = "GET";
        r.path = "/Pelmora/rest/users/demo" + path;
        r.secure = true;
        r.headers.append({"at", netsession::activeToken().toUtf8()});
        return XmlDocument::parse(server->handle(r).body);
    }
    // Finds the tavrelItem with this id, then its attribute with this refID, and returns the text
    // of that attribute's value child. A missing item or attribute gives a null string, which
    // equals neither "true" nor "false", so a polling caller simply keeps waiting.
    static QString valueOf(XmlElement list, const QString& id, const char* attribute) {
        for (XmlElement item : list.firstChild("tavrelItems").children("tavrelItem")) {
            if (item.attribute("id") != id) continue;
            for (XmlElement a : item.children("attribute"))
                if (a.attribute("refID") == QLatin1String(attribute)) return a.childText("value");
        }
        return {};
    }
    static FormField* field(TavrelSettingView* v, const char* id) {
        return v->formFieldContainer().getFormFieldForID(QString::fromLatin1(id));
    }
    static void type(TavrelSettingView* v, const char* id, const QString& value) {
        FormField* f = field(v, id);
        ASSERT_TRUE(f) << id;
        f->tavrelControl()->setContentValue(value);
        // Setting the value from code moves no focus, so the form is told explicitly that the
        // field was left.
        v->fieldLoseFocussed(f);
    }

    BrainSoundSettings sound;
    // Belongs to the current nav: do not use it between nav.reset() and the next openDashboard().
    DashboardViewController* dash = nullptr;
};

}  // namespace

TEST_F(SettingsEndToEnd, ASkillsSettingChangesOnTheServer) {
    signIn();
    openDashboard();
    // Pins the starting value, so that the "false" awaited at the end can only come from this
    // edit.
    EXPECT_EQ(valueOf(serverList("/skills").root(), "3", "metric_units"), QStringLiteral("true"));
    // In editing mode, choosing a skill opens its settings form instead of the skill itself.
    dash->startEditing();
    dash->selectItemAtIndex(skillIndex("Places"));
    auto* form = dynamic_cast<TavrelSettingView*>(dash->currentView());
    ASSERT_TRUE(form);
    EXPECT_EQ(field(form, "metric_units")->tavrelControl()->getContentValue(), QStringLiteral("true"));
    type(form, "metric_units", "false");
    ASSERT_TRUE(dash->navigationRightItem());
    dash->navigationRightItem()->trigger();
    // Every poll asks the server again, so this passes only once the save has arrived there, not
    // when the form merely shows the new value.
    ASSERT_TRUE(test::waitFor([&] { return valueOf(serverList("/skills").root(), "3", "metric_units") == "false"; }, 20000));
}

TEST_F(SettingsEndToEnd, ANewCityComesFromTheLookUpService) {
    signIn();
    openDashboard();
    nav->activateSkill(std::dynamic_pointer_cast<Skill>(dash->model()->getItemAtIndex(skillIndex("Places"))));
    TavrelViewController* cities = nav->topViewController();
    ASSERT_NE(cities, dash);
    ASSERT_TRUE(test::waitFor([&] { return cities->model() && cities->model()->getTavrelItemsCount() > 0; }, 20000));
    // Taken after the list has loaded; the saved city must raise this count by exactly one.
    const int before = cities->model()->getTavrelItemsCount();

    // Add: the presets; the look-up opens the service form.
    cities->addItemAtLastIndex();
    auto* form = dynamic_cast<TavrelSettingView*>(cities->settingView());
    ASSERT_TRUE(form && form->actionSheet() && form->actionSheet()->isPresented());
    EXPECT_EQ(form->actionSheet()->buttonTitle(0), QStringLiteral("Look a city up"));
    form->actionSheet()->dismissWithClickedButtonIndex(0, false);
    auto* service = dynamic_cast<ServiceView*>(cities->currentView());
    ASSERT_TRUE(service);
    service->formFieldContainer().getFormFieldForID("name")->tavrelControl()->setContentValue(QStringLiteral("Por"));
    cities->navigationRightItem()->trigger();  // "Search"
    // Results are in section 1. "Por" must leave a single row, which makes cell {1, 0} the right
    // one to click.
    ASSERT_TRUE(test::waitFor([&] { return service->table()->numberOfRows(1) == 1; }, 20000));
    service->table()->cellForRow({1, 0})->click();

    // The settings of the new city, filled from the chosen result.
    ASSERT_EQ(cities->currentView(), cities->settingView());
    // form is still the settings view fetched before the look-up, so these checks show that the
    // chosen result was written into that same form.
    EXPECT_EQ(field(form, "name")->tavrelControl()->getContentValue(), QStringLiteral("Porto"));
    EXPECT_EQ(field(form, "country")->tavrelControl()->getContentValue(), QStringLiteral("Portugal"));
    EXPECT_EQ(field(form, "iconName")->tavrelControl()->getContentValue(), QStringLiteral("/icons/porto.png"));
    EXPECT_TRUE(form->doneButton()->isEnabled());
    cities->navigationRightItem()->trigger();  // "Done"
    ASSERT_TRUE(test::waitFor([&] { return cities->model()->getTavrelItemsCount() == before + 1; }, 20000));
    EXPECT_TRUE(cities->isShowingMainView());
    const QString list = serverList("/skills/3/sources").toString();
    EXPECT_TRUE(list.contains("Porto")) << list.toStdString();
    // Every hold on listening taken along the way must have been given back by now.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);
}

TEST_F(SettingsEndToEnd, TheProfileAndTheVoiceSpeedOutliveSigningInAgain) {
    signIn();
    openDashboard();
    dash->showConfiguration();
    TavrelConfigurationViewController* conf = dash->configurationController();
    ASSERT_TRUE(conf && conf->isVisible());
    // Listening is held while the screen is up.
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 1);
    // Turns an item ID into a table cell: group g is section g and entry r is row r. An unknown ID
    // clicks nothing, so callers assert on the returned page.
    auto open = [](TavrelConfigurationViewController* conf, const char* id) {
        const auto& groups = conf->session().structure().groups();
        for (int g = 0; g < groups.size(); ++g)
            for (int r = 0; r < groups[g].entries.size(); ++r)
                if (groups[g].entries[r].itemID == QLatin1String(id)) conf->table()->cellForRow({g, r})->click();
        return conf->openPage();
    };
    TavrelSettingView* profile = open(conf, "userInfo");
    ASSERT_TRUE(profile);
    type(profile, "firstName", "Dina");
    dash->navigationRightItem()->trigger();
    // The profile page closes some time after the button is triggered, hence the wait; the voice
    // page below is expected to be closed as soon as trigger() returns.
    ASSERT_TRUE(test::waitFor([&] { return !conf->isPageOpen(); }, 20000));

    TavrelSettingView* voice = open(conf, "voiceSettings");
    ASSERT_TRUE(voice);
    type(voice, "speed", "80");
    dash->navigationRightItem()->trigger();
    EXPECT_FALSE(conf->isPageOpen());
    conf->doneBarButton()->trigger();
    EXPECT_FALSE(dash->isShowingConfiguration());
    EXPECT_TRUE(dash->mainView()->widget()->isVisible());
    EXPECT_EQ(TavrelBrain::getNumberOfDisableListeningRequests(), 0);

    // Signed out and in again.
    nav.reset();
    TavrelBrain::logout();
    // Logging out also completes later; signing in again must wait until the old user name is
    // gone.
    ASSERT_TRUE(test::waitFor([] { return TavrelSession::getUsername().isEmpty(); }, 20000));
    signIn();
    EXPECT_EQ(TavrelSession::getUser()->firstName(), QStringLiteral("Dina"));
    // Checks the saved sound properties first, then the reopened form below, so a failure shows
    // which of the two lost the speed.
    EXPECT_EQ(TavrelBrain::getSavedSoundProperties().value("speed").toString(), QStringLiteral("80"));
    openDashboard();
    dash->showConfiguration();
    ASSERT_TRUE(dash->configurationController());
    TavrelSettingView* again = open(dash->configurationController(), "voiceSettings");
    ASSERT_TRUE(again);
    // Compared as a number, so "80" and "80.0" both pass; an absent value becomes 0 and fails.
    EXPECT_EQ(field(again, "speed")->tavrelControl()->getContentValue().value_or("").toDouble(), 80.0);
}
