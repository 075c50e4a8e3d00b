/*
 * Checks how a configuration structure is read from XML and how a ConfigurationSession built on it
 * opens and saves pages, without any widget. The structure, inline or loaded from the resource
 * folder, goes into a session together with the fixture's recording HTTP client. select() then
 * opens a page or acts at once, pageItem() hands out the values to edit, and save() passes them
 * on. A save is over when modelChanged is emitted, so the tests read isSaving() next to a signal
 * count. Observing has to be on for that signal to arrive.
 */
#include <QDir>
#include <QSignalSpy>

#include "data/models/ModelTestSupport.h"
#include "data/session/TavrelCache.h"
#include "ui/config/ConfigurationSession.h"

using namespace tavrel;

namespace {

class ConfigurationTest : public test::ModelTest {
protected:
    // Loads the structure file from the test's resource folder. The check inside is an EXPECT
    // because gtest's ASSERT macros return without a value and so cannot stand in a function that
    // returns one; after a failed load the test is marked failed but runs on with whatever load()
    // gave back.
    ConfigurationStructure authored() {
        QString error;
        ConfigurationStructure s =
            ConfigurationStructure::load(folders.resourcePath(QStringLiteral("tavrel_conf_struct.xml")), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return s;
    }
    // The position of an entry by its page name.
    static QPair<int, int> find(const ConfigurationStructure& s, const QString& id) {
        // Scans groups in order and entries within each, so the first match wins if a page name
        // occurs twice.
        for (int g = 0; g < s.groups().size(); ++g)
            for (int r = 0; r < s.groups()[g].entries.size(); ++r)
                if (s.groups()[g].entries[r].itemID == id) return {g, r};
        // Both halves are -1 when no entry has the name, so testing the group index alone is
        // enough.
        return {-1, -1};
    }
};

}  // namespace

TEST_F(ConfigurationTest, AnEntryWithAPageShowsThePageTitle) {
    // The first item has a page whose title differs from its own, the second has no page, and the
    // second group has no items at all.
    const XmlDocument doc = XmlDocument::parse(QByteArray(
        "<configuration><groups><group title=\"One\">"
        "<item id=\"voiceSettings\" iconName=\"voice\" title=\"Entry title\"><settingsView title=\"Page title\">"
        "<section title=\"S\"><attribute_ref refID=\"speed\"/></section></settingsView></item>"
        "<item id=\"clearCache\" iconName=\"clear_cache\" title=\"Clear cache\"/>"
        "</group><group title=\"Two\"/></groups></configuration>"));
    const ConfigurationStructure s = ConfigurationStructure::read(doc.root());
    ASSERT_EQ(s.groups().size(), 2);
    EXPECT_EQ(s.groups()[1].title, QStringLiteral("Two"));
    const ConfigurationEntry* page = s.entry(0, 0);
    ASSERT_TRUE(page);
    // The page's title wins over the item's "Entry title"; the next item has no page and falls
    // back to its own title.
    EXPECT_EQ(page->getItemName(), QStringLiteral("Page title"));
    EXPECT_TRUE(page->hasPage());
    EXPECT_EQ(page->skeleton->getAttributeIDOfSection(0, 0), QStringLiteral("speed"));
    EXPECT_EQ(s.entry(0, 1)->getItemName(), QStringLiteral("Clear cache"));
    EXPECT_FALSE(s.entry(0, 1)->hasPage());
    // One past the end in each direction: group 0 has rows 0 and 1, and the groups are 0 and 1.
    // Both lookups give null rather than an entry.
    EXPECT_FALSE(s.entry(0, 2));
    EXPECT_FALSE(s.entry(2, 0));
    // No model element: no model, and pages open empty.
    EXPECT_TRUE(s.modelElement().isNull());
    ConfigurationSession session(s, &http());
    EXPECT_FALSE(session.model());
    EXPECT_EQ(session.select(0, 0), ConfigurationSession::Selection::OpenPage);
    EXPECT_TRUE(session.pageItem()->attributesValues().isEmpty());
}

TEST_F(ConfigurationTest, AMissingOrBrokenStructureIsAnEmptyScreenWithAReason) {
    // This file exists but its two elements are never closed, so parsing fails; missing.xml is not
    // written at all. Both ways of failing must give the same empty result with a reason.
    test::writeFile(folders.resourcePath(QStringLiteral("broken.xml")), "<configuration><groups>");
    for (const char* name : {"missing.xml", "broken.xml"}) {
        QString error;
        const ConfigurationStructure s =
            ConfigurationStructure::load(folders.resourcePath(QString::fromLatin1(name)), &error);
        EXPECT_TRUE(s.groups().isEmpty()) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST_F(ConfigurationTest, TheAuthoredStructureCoversEveryPageOfTheModel) {
    const ConfigurationStructure s = authored();
    ConfigurationSession session(s, &http());
    ASSERT_TRUE(session.model());
    for (const char* id : {"tavrelSettings", "userInfo", "changePassword", "clearCache", "voiceSettings", "FacebookGrb"})
        EXPECT_NE(find(s, QString::fromLatin1(id)).first, -1) << id;
    // Every row of every page resolves to a field definition, and every
    // choice field to a non-empty choice list.
    for (const ConfigurationGroup& g : s.groups()) {
        for (const ConfigurationEntry& e : g.entries) {
            EXPECT_FALSE(e.iconName.isEmpty()) << e.itemID.toStdString();
            // An entry without a page has no rows to check, and its skeleton must not be followed.
            if (!e.hasPage()) continue;
            for (int sec = 0; sec < e.skeleton->getNumberOfSections(); ++sec) {
                for (int row = 0; row < e.skeleton->getNumberOfRowsInSection(sec); ++row) {
                    const QString id = e.skeleton->getAttributeIDOfSection(sec, row);
                    const AttributePtr a = session.attribute(id);
                    // Fatal, because the attribute is dereferenced on the next line.
                    ASSERT_TRUE(a) << id.toStdString();
                    if (a->type() == QLatin1String("DataSourcePicker")) {
                        EXPECT_FALSE(session.dataSource(a->dataSourceID()).isEmpty()) << id.toStdString();
                    }
                }
            }
        }
    }
}

TEST_F(ConfigurationTest, FooterLines) {
    struct Case {
        const char* version;
        const char* patch;
        const char* client;
        const char* patchLine;
    };
    const Case cases[] = {
        {"1.0.3", "7", "Client version: 1.0.3", "Patch version: 7"},
        // No patch installed: the line ends after its colon.
        {"1.0.3", "", "Client version: 1.0.3", "Patch version: "},
        {"", nullptr, "Client version: ", "Patch version: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigurationStructure::clientVersionLine(QString::fromLatin1(c.version)), QLatin1String(c.client));
        // fromLatin1(nullptr) gives a null QString, so the last case covers a null patch and the
        // second an empty one; both must end after the colon and space.
        EXPECT_EQ(ConfigurationStructure::patchVersionLine(QString::fromLatin1(c.patch)), QLatin1String(c.patchLine));
    }
}

TEST_F(ConfigurationTest, APageOpensWithTheModelsValuesAndClosesOnlyWhenTheModelAnnouncesTheSave) {
    const ConfigurationStructure s = authored();
    ConfigurationSession session(s, &http());
    // Without this the saves below would go through unannounced, as the last block of this test
    // shows.
    session.setObserving(true);
    // The spy is not cleared between the blocks, so its count runs on: 1 after the local save, 2
    // after the server's reply, and still 2 at the end.
    QSignalSpy changed(&session, &ConfigurationSession::modelChanged);

    // A local page: saved at once, and the announcement closes it.
    const auto settings = find(s, QStringLiteral("tavrelSettings"));
    ASSERT_EQ(session.select(settings.first, settings.second), ConfigurationSession::Selection::OpenPage);
    TavrelItemPtr item = session.pageItem();
    EXPECT_EQ(item->valueText(QStringLiteral("runInBackground")), QStringLiteral("false"));
    item->setValue(QStringLiteral("runInBackground"), QStringLiteral("true"));
    session.save(*item);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(session.isSaving());
    // Selecting the entry again fetches a new page item, so the value read next comes from the
    // model and not from the item edited above.
    ASSERT_EQ(session.select(settings.first, settings.second), ConfigurationSession::Selection::OpenPage);
    EXPECT_EQ(session.pageItem()->valueText(QStringLiteral("runInBackground")), QStringLiteral("true"));

    // The profile goes to the server: the page waits for the reply.
    const auto profile = find(s, QStringLiteral("userInfo"));
    ASSERT_EQ(session.select(profile.first, profile.second), ConfigurationSession::Selection::OpenPage);
    item = session.pageItem();
    EXPECT_EQ(item->valueText(QStringLiteral("firstName")), QStringLiteral("Dana"));
    item->setValue(QStringLiteral("firstName"), QStringLiteral("Dina"));
    // Taken just before the save, so that exactly one new request can be shown whatever was
    // fetched earlier.
    const std::size_t before = http().fetches.size();
    session.save(*item);
    ASSERT_EQ(http().fetches.size(), before + 1);
    EXPECT_TRUE(session.isSaving());
    // The request is out but unanswered, so the count still stands at 1 from the local page.
    EXPECT_EQ(changed.count(), 1);
    // The reply is handled within this call: the count and isSaving() are checked right after it,
    // with no event loop in between.
    http().last().succeedXml("<Tavrel><tavrelItems><tavrelItem><attribute label=\"userName\" value=\"demo\"/>"
                             "<attribute label=\"firstName\" value=\"Dina\"/></tavrelItem></tavrelItems></Tavrel>");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(session.isSaving());

    // A refused password change announces nothing: the page stays.
    const auto password = find(s, QStringLiteral("changePassword"));
    ASSERT_EQ(session.select(password.first, password.second), ConfigurationSession::Selection::OpenPage);
    item = session.pageItem();
    item->setValue(QStringLiteral("oldPassword"), QStringLiteral("wrong"));
    item->setValue(QStringLiteral("newPassword"), QStringLiteral("new"));
    session.save(*item);
    EXPECT_EQ(changed.count(), 2);
    // The refusal shows an alert but does not end the save, since only an announcement does that.
    EXPECT_TRUE(session.isSaving());
    EXPECT_EQ(hooks.alerts.shown.size(), 1);

    // Not shown: announcements are not followed.
    session.setObserving(false);
    // The refused save is still pending here, and selecting another entry opens its page all the
    // same.
    ASSERT_EQ(session.select(settings.first, settings.second), ConfigurationSession::Selection::OpenPage);
    session.save(*session.pageItem());
    // The same page raised the count when it was saved at the start; with observing off the count
    // stays at 2.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ConfigurationTest, AnEntryWithoutAPageActsAtOnce) {
    const ConfigurationStructure s = authored();
    ConfigurationSession session(s, &http());
    TavrelCache::cacheResourceData("x", QStringLiteral("/icons/picture.png"));
    const QString cached = TavrelCache::cachePathForResource(QStringLiteral("/icons/picture.png"));
    // Makes sure there is a cached file to remove; otherwise the check after the selection would
    // pass even if nothing had been cleared.
    ASSERT_TRUE(QFileInfo::exists(cached));
    const auto clear = find(s, QStringLiteral("clearCache"));
    EXPECT_EQ(session.select(clear.first, clear.second), ConfigurationSession::Selection::ActedAtOnce);
    EXPECT_FALSE(QFileInfo::exists(cached));
    // With no page to come back from, the entry does not stay selected.
    EXPECT_FALSE(session.selectedEntry());
}
