/*
 * Drives the configuration screen as its host would and checks what the user and the host see. The
 * fixture shows the screen over the structure from the resource folder, and a recording delegate
 * keeps the title, buttons and toolbar state it is given. Tapping a table cell opens a page, which
 * takes over the title and bar buttons until a save is announced, it is cancelled or the screen is
 * left; then the list's own ones return. The screen must have its delegate before it is shown, and
 * viewDidAppear() is what makes it follow the model's announcements.
 */
#include <QSignalSpy>

#include "data/models/ModelTestSupport.h"
#include "data/session/TavrelSession.h"
#include "ui/config/TavrelConfigurationViewController.h"
#include "ui/forms/FormField.h"
#include "ui/kit/Artwork.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Kit.h"

using namespace tavrel;

namespace {

// Records what the screen asks of its host. Title, buttons and toolbar keep just the latest value,
// while hides collects the argument of every call, so both the number of calls and the animated
// flag can be checked. The toolbar starts enabled, so a false can only come from the screen.
class Dashboard : public TavrelConfigurationControllerDelegate {
public:
    void setTitleBarItem(const QString& t) override { title = t; }
    void setLeftBarButtonItem(QAction* a) override { left = a; }
    void setRightBarButtonItem(QAction* a) override { right = a; }
    void hideConfiguration(bool animated) override { hides << animated; }
    void setToolbarEnabled(bool on) override { toolbar = on; }
    QString title;
    QAction* left = nullptr;
    QAction* right = nullptr;
    QList<bool> hides;
    bool toolbar = true;
};

class ConfigurationScreenTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        // With no animation time, pages can be checked as open or closed straight after the call
        // that changes them.
        kit::setAnimationScale(0);
        // The opener is static and captures this fixture, so links end up in a list instead of a
        // browser. TearDown has to replace it, or it would keep pointing at a destroyed fixture.
        TavrelConfigurationViewController::setUrlOpener([this](const QUrl& u) { opened << u.toString(); });
        screen = std::make_unique<TavrelConfigurationViewController>(
            ConfigurationStructure::load(folders.resourcePath("tavrel_conf_struct.xml")), nullptr, &http());
        // Lets show() do its layout and visibility work without a window appearing on the desktop.
        screen->setAttribute(Qt::WA_DontShowOnScreen);
        screen->resize(320, 392);
        screen->setTavrelController(&dash);
        screen->show();
        screen->viewDidAppear();
    }
    void TearDown() override {
        // The screen goes first, because it was given the base fixture's HTTP client and must not
        // outlive what the base TearDown ends.
        screen.reset();
        TavrelConfigurationViewController::setUrlOpener({});
        test::ModelTest::TearDown();
    }
    // Searches the structure held by the screen's own session, so the indexes fit its table.
    kit::IndexPath find(const QString& id) {
        const auto& groups = screen->session().structure().groups();
        for (int g = 0; g < groups.size(); ++g)
            for (int r = 0; r < groups[g].entries.size(); ++r)
                if (groups[g].entries[r].itemID == id) return {g, r};
        return {-1, -1};
    }
    // The id must exist: the cell found for it is clicked without a check.
    void tap(const QString& id) { screen->table()->cellForRow(find(id))->click(); }
    // Works only while a page is open, since openPage() is dereferenced.
    FormField* field(const char* id) {
        return screen->openPage()->formFieldContainer().getFormFieldForID(QString::fromLatin1(id));
    }

    // Declared before the screen, and so destroyed after it, because the screen holds a pointer to
    // it.
    Dashboard dash;
    QStringList opened;
    std::unique_ptr<TavrelConfigurationViewController> screen;
};

}  // namespace

TEST_F(ConfigurationScreenTest, EntriesShowTheirPagesTitlesAndOnlyPagesHaveADisclosure) {
    EXPECT_EQ(dash.title, QStringLiteral("Configurations"));
    EXPECT_EQ(dash.right, screen->doneBarButton());
    struct Case {
        const char* id;
        const char* text;
        bool disclosure;
    };
    const Case cases[] = {{"tavrelSettings", "Background", true}, {"voiceSettings", "Voice", true},
                          {"clearCache", "Clear cache", false},   {"userInfo", "Profile", true},
                          {"changePassword", "Change password", true}, {"FacebookGrb", "Facebook", true}};
    for (const Case& c : cases) {
        const kit::IndexPath p = find(QString::fromLatin1(c.id));
        // Fatal, because an index of -1 would otherwise be used to fetch a cell and an entry
        // below.
        ASSERT_NE(p.section, -1) << c.id;
        kit::TableViewCell* cell = screen->table()->cellForRow(p);
        EXPECT_EQ(cell->textLabel()->text(), QLatin1String(c.text)) << c.id;
        EXPECT_EQ(cell->accessoryType() == kit::TableViewCell::DisclosureIndicator, c.disclosure) << c.id;
        EXPECT_TRUE(kit::Artwork::exists(screen->session().structure().entry(p.section, p.row)->iconName)) << c.id;
    }
    screen->doneBarButton()->trigger();
    EXPECT_EQ(dash.hides, QList<bool>{true});
}

TEST_F(ConfigurationScreenTest, APageOpensWithTheCurrentValuesAndWaitsForTheModel) {
    tap("userInfo");
    ASSERT_TRUE(screen->isPageOpen());
    EXPECT_EQ(dash.title, QStringLiteral("Profile"));
    EXPECT_EQ(dash.right, screen->openPage()->doneButton());
    EXPECT_EQ(dash.left, screen->openPage()->cancelButton());
    EXPECT_FALSE(dash.toolbar);
    EXPECT_EQ(field("firstName")->tavrelControl()->getContentValue(), QStringLiteral("Dana"));

    // "Done" while the account update is on its way: the page stays.
    field("firstName")->tavrelControl()->setContentValue(QStringLiteral("Dina"));
    // Called by hand in place of a real change of focus, so the edit is finished before "Done" is
    // triggered, as it is when a user leaves the field.
    screen->openPage()->fieldLoseFocussed(field("firstName"));
    dash.right->trigger();
    EXPECT_TRUE(screen->isPageOpen());
    EXPECT_EQ(test::sent(http().last()).method, QStringLiteral("PUT"));
    // The page closes inside this call, when the reply makes the model announce the change.
    http().last().succeedXml("<Tavrel><tavrelItems><tavrelItem><attribute label=\"userName\" value=\"demo\"/>"
                             "<attribute label=\"firstName\" value=\"Dina\"/></tavrelItem></tavrelItems></Tavrel>");
    EXPECT_FALSE(screen->isPageOpen());
    EXPECT_EQ(dash.title, QStringLiteral("Configurations"));
    EXPECT_EQ(dash.right, screen->doneBarButton());
    EXPECT_EQ(dash.left, nullptr);
    EXPECT_TRUE(dash.toolbar);

    // A refused password change keeps the page and its values.
    tap("changePassword");
    field("oldPassword")->tavrelControl()->setContentValue(QStringLiteral("wrong"));
    screen->openPage()->fieldLoseFocussed(field("oldPassword"));
    screen->openPage()->saveUpdatedItem();
    EXPECT_TRUE(screen->isPageOpen());
    EXPECT_EQ(hooks.alerts.shown.size(), 1);
    EXPECT_EQ(field("oldPassword")->tavrelControl()->getContentValue(), QStringLiteral("wrong"));
    // Cancelling does not wait for the model: the page closes although the refused save was never
    // announced.
    screen->openPage()->cancelButton()->trigger();
    EXPECT_FALSE(screen->isPageOpen());
}

TEST_F(ConfigurationScreenTest, LeavingWithAPageOpenClosesIt) {
    tap("tavrelSettings");
    ASSERT_TRUE(screen->isPageOpen());
    screen->viewWillDisappear();
    EXPECT_FALSE(screen->isPageOpen());
    EXPECT_TRUE(dash.toolbar);
    // Shown again: the list, and announcements followed again.
    screen->viewDidAppear();
    tap("tavrelSettings");
    // This page is saved locally and closes only through the announcement, so its closing shows
    // that viewDidAppear() turned observing on again after viewWillDisappear().
    screen->openPage()->saveUpdatedItem();
    EXPECT_FALSE(screen->isPageOpen());
}

TEST_F(ConfigurationScreenTest, TheFooterStandsUnderTheLastGroupWithVersionsAndLinks) {
    // The server's patch when it announced one, else the one installed here.
    struct Case {
        const char* patch;      // announced by the server
        const char* installed;  // "patch.ver"
        const char* line;
    };
    const Case cases[] = {{"", "", "Patch version: "},
                          {"", "7", "Patch version: 7"},
                          {"12", "", "Patch version: 12"},
                          {"12", "7", "Patch version: 12"}};
    const int last = screen->table()->numberOfSections() - 1;
    for (const Case& c : cases) {
        // Pairs each key, held by reference, with this case's value, so both keys go through the
        // same set or remove step.
        const std::pair<const QString&, const char*> values[] = {{TavrelSession::kPatchVersion, c.patch},
                                                                 {TavrelSession::kClientPatchVersion, c.installed}};
        for (const auto& [key, value] : values) {
            // An empty value removes the key instead of storing an empty string. This also clears
            // what the previous case left: the third case must drop the "7" set by the second, or
            // it would not test the server's patch alone.
            if (*value)
                TavrelSession::setAttributeForKey(key, QString::fromLatin1(value));
            else
                TavrelSession::removeAttributeForKey(key);
        }
        // The footer takes up the changed session values on a reload, so the labels are asked for
        // again afterwards instead of being kept from one case to the next.
        screen->table()->reloadData();
        ASSERT_TRUE(screen->patchLabel());
        EXPECT_EQ(screen->patchLabel()->text(), QLatin1String(c.line));
        EXPECT_EQ(screen->clientVerLabel()->text(), QStringLiteral("Client version: ") + net.device.version);
    }
    EXPECT_EQ(screen->heightForFooter(screen->table(), last), 142);
    // Only the last group makes room for the footer. The two expectations can hold together only
    // if the table has more than one section.
    EXPECT_EQ(screen->heightForFooter(screen->table(), 0), -1);
    screen->openTwPage();
    screen->openFBPage();
    EXPECT_EQ(opened, (QStringList{"https://twitter.com/TavrelAssistant", "https://www.facebook.com/TavrelAssistant"}));
}
