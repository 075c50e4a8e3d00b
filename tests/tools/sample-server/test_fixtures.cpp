// The sample world must hang together: every screen names a model of its
// skill, every settings row a field, every path a file the server has.
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include "SampleServer.h"
#include "core/Xml.h"

using tavrel::XmlDocument;
using tavrel::XmlElement;

namespace {

// The tests read the shipped files straight from this folder; no server is started.
QString dataDir() { return tavrel::sample::SampleServer::defaultDataDir(); }

// Looks a value up in the two ways a fixture can write it: first a child `attribute` with that
// refID, then an XML attribute of the item itself. For "iconName" a child with refID="iconName"
// wins over iconName="..." on the element, even when the child's value is empty.
QString valueOf(XmlElement item, const QString& ref) {
    for (XmlElement a : item.children("attribute")) {
        if (a.attribute("refID") == ref) return a.childText("value");
    }
    return item.attribute(ref.toUtf8().constData());
}

// Maps a path onto the `files` folder: "/resources/terms.txt" must be the regular file
// files/resources/terms.txt. An empty path, one without the leading slash, one containing ".." and
// a folder all give false.
bool served(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1String("..")) &&
           QFileInfo(dataDir() + QStringLiteral("/files") + path).isFile();
}

struct SkillInfo {
    QSet<QString> sourceIdentifiers, itemIdentifiers;
};

// Loads the skills in file name order. A file that does not parse is reported but still added, so
// the result has one entry per file. EXPECT is used because gtest's ASSERT cannot return from a
// function that gives a value.
std::vector<XmlDocument> skillDocs() {
    std::vector<XmlDocument> out;
    const QDir dir(dataDir() + QStringLiteral("/skills"));
    for (const QString& f : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QString err;
        out.push_back(XmlDocument::parseFile(dir.filePath(f), &err));
        EXPECT_TRUE(out.back()) << f.toStdString() << ": " << err.toStdString();
    }
    return out;
}

// Works through each skill in dependency order: the models' fields are collected first, then the
// skill's own settings, and the screens are checked last against both the known layouts and those
// fields.
TEST(SampleFixtures, SkillsHangTogether) {
    // A fixture that uses a new layout or model class fails until its name is added to these sets.
    const QSet<QString> layouts = {"spaced_grid", "grouped_list_with_addCell", "four_view_list_with_loadMore",
                                   "two_view_list_with_loadMore", "headerBody_singleItem", "headerBody_singleItemDetail",
                                   "imageBody_singleItem", "full_grid"};
    const QSet<QString> modelClasses = {"TavrelModel", "ItemModel", "SourceModel", "SkillModel", "UserModel"};
    const auto docs = skillDocs();
    ASSERT_GE(docs.size(), 3u);
    for (const XmlDocument& doc : docs) {
        XmlElement skill = doc.root();
        const std::string id = skill.attribute("id").toStdString();
        ASSERT_FALSE(id.empty());
        EXPECT_FALSE(skill.attribute("version").isEmpty()) << id;
        EXPECT_TRUE(served(valueOf(skill, QStringLiteral("iconName")))) << id;
        XmlElement st = skill.firstChild("structure");
        // Field ids by model id. A model enters the map with its first attribute, so one without
        // attributes would not count as a known screen model below.
        QMap<QString, QSet<QString>> modelFields;
        for (XmlElement m : st.firstChild("tavrelModels").children("tavrelModel")) {
            EXPECT_TRUE(modelClasses.contains(m.attribute("type"))) << id;
            int identifiers = 0;
            for (XmlElement a : m.children("attribute")) {
                modelFields[m.attribute("id")].insert(a.attribute("id"));
                // Adds 1 for each field marked as identifier. A model with none leaves the count
                // at 0 and one with two makes it 2; both fail.
                identifiers += a.attribute("identifier") == QLatin1String("true");
            }
            EXPECT_EQ(identifiers, 1) << id << " model " << m.attribute("id").toStdString();
            // Runs after the loop above has gathered all fields of this model, so a validator may
            // name any of them.
            for (XmlElement v : m.firstChild("tavrelValidators").children("validator"))
                EXPECT_TRUE(modelFields[m.attribute("id")].contains(v.attribute("attribute_ref"))) << id;
        }
        QSet<QString> skillFields;
        for (XmlElement a : st.children("attribute")) {
            skillFields.insert(a.attribute("id"));
            // An empty value passes; only a null one fails.
            EXPECT_FALSE(valueOf(skill, a.attribute("id")).isNull()) << id << " has a value for each setting";
        }
        // Rows of the skill's settings view refer to the skill's own fields, while those of a
        // screen's settings view, further down, refer to the fields of that screen's model.
        for (XmlElement sec : st.firstChild("settingsView").children("section"))
            for (XmlElement r : sec.children("attribute_ref")) EXPECT_TRUE(skillFields.contains(r.attribute("refID"))) << id;
        // ASSERT ends the whole test here, so the skills after this one are not checked.
        ASSERT_TRUE(st.hasChild("controller")) << id;
        for (XmlElement c : st.children("controller")) {
            const QString model = c.attribute("tavrelModelId");
            EXPECT_TRUE(modelFields.contains(model)) << id << " screen model " << model.toStdString();
            XmlElement layout = c.firstChild("viewLayout");
            EXPECT_TRUE(layouts.contains(layout.attribute("type"))) << id;
            // The element name must match the fixtures' spelling. With any other, the loop would
            // find no children and the checks inside would pass without testing anything.
            for (XmlElement comp : layout.children("componnent")) {
                EXPECT_FALSE(comp.attribute("id").isEmpty()) << id;
                // A component may leave out refID; it is then not tied to a model field and needs
                // only its id.
                if (comp.hasAttribute("refID")) {
                    EXPECT_TRUE(modelFields[model].contains(comp.attribute("refID"))) << id << " maps " << comp.attribute("refID").toStdString();
                }
            }
            if (c.hasAttribute("helpPath")) {
                EXPECT_TRUE(served(c.attribute("helpPath"))) << id;
            }
            for (XmlElement sec : c.firstChild("settingsView").children("section"))
                for (XmlElement r : sec.children("attribute_ref"))
                    EXPECT_TRUE(modelFields[model].contains(r.attribute("refID"))) << id;
        }
        if (st.hasChild("help")) {
            EXPECT_TRUE(served(st.firstChild("help").attribute("path"))) << id;
        }
        for (XmlElement svc : st.children("service")) EXPECT_FALSE(svc.attribute("serviceID").isEmpty()) << id;
    }
}

// Works in two passes. The first loads every file and gathers the source ids of each skill; the
// second checks the item lists. A list may therefore name a source that is declared in a later
// file.
TEST(SampleFixtures, ListsBelongToTheirSkillsAndOneHoldsFortyFive) {
    QMap<QString, QSet<QString>> sourcesOf;
    const QDir dir(dataDir() + QStringLiteral("/lists"));
    int longest = 0;
    QSet<QString> skills;
    for (const XmlDocument& d : skillDocs()) skills.insert(d.root().attribute("id"));
    std::vector<XmlDocument> lists;
    for (const QString& f : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        lists.push_back(XmlDocument::parseFile(dir.filePath(f)));
        ASSERT_TRUE(lists.back()) << f.toStdString();
        for (XmlElement s : lists.back().root().children("sources")) {
            EXPECT_TRUE(skills.contains(s.attribute("skill")));
            for (XmlElement i : s.children("tavrelItem")) sourcesOf[s.attribute("skill")].insert(i.attribute("id"));
        }
    }
    for (const XmlDocument& d : lists) {
        for (XmlElement l : d.root().children("items")) {
            const QString skill = l.attribute("skill"), source = l.attribute("source");
            // Source "-1" is accepted without being declared; any other must be a source of the
            // same skill, not merely of some skill.
            EXPECT_TRUE(source == QLatin1String("-1") || sourcesOf[skill].contains(source)) << skill.toStdString() << "/" << source.toStdString();
            // Starts empty for each list, so an id may occur in two lists but not twice in one.
            QSet<QString> ids;
            for (XmlElement i : l.children("tavrelItem")) {
                EXPECT_FALSE(ids.contains(i.attribute("id"))) << "duplicate id " << i.attribute("id").toStdString();
                ids.insert(i.attribute("id"));
                for (const char* pathRef : {"iconName", "photo"}) {
                    const QString p = valueOf(i, QString::fromLatin1(pathRef));
                    // Both pictures are optional, but a path that is given must lead to a file.
                    if (!p.isEmpty()) {
                        EXPECT_TRUE(served(p)) << p.toStdString();
                    }
                }
            }
            // Counts distinct ids: 44 different items and one repeated give 44, which is too
            // short.
            longest = qMax(longest, int(ids.size()));
        }
    }
    EXPECT_GE(longest, 45);
}

TEST(SampleFixtures, TheDemoAccountAndTheTermsAreThere) {
    const XmlDocument users = XmlDocument::parseFile(dataDir() + QStringLiteral("/users.xml"));
    // Name and password must match in the same user entry; a "demo" with another password does not
    // count.
    bool demo = false;
    for (XmlElement u : users.root().children("user"))
        demo = demo || (u.attribute("userName") == QLatin1String("demo") && u.attribute("password") == QLatin1String("tavrel-demo"));
    EXPECT_TRUE(demo);
    EXPECT_TRUE(served(QStringLiteral("/resources/terms.txt")));
    EXPECT_TRUE(served(QStringLiteral("/modules/tavrelHelp.txt"))) << "the dashboard's help";
    // At least one captcha picture has to be there.
    EXPECT_FALSE(QDir(dataDir() + QStringLiteral("/captcha")).entryList({QStringLiteral("*.png")}).isEmpty());
}

}  // namespace
