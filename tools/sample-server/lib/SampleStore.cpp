/*
 * Loads a fixture folder of XML and PNG files into memory and supplies the helpers that read,
 * change and copy item elements. SampleStore::load runs the loaders in turn; those for the server
 * settings, users, skills and lists can stop it, leaving the reason in error, while the rest
 * report nothing. Source, item and comment elements pass through copyItem into documents of their
 * own, and appendPublicItem makes the trimmed copy that goes into a reply. The loaders add to the
 * containers without clearing them, so load expects a fresh store.
 */
#include "SampleStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <libxml/tree.h>

namespace tavrel::sample {
namespace {

// The cast copies nothing, so the result is valid only as long as the string passed in.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// The first child with the refID wins; without a match the result is an empty element, which
// callers test as false. The hasAttribute check keeps a child that lacks a refID from matching an
// empty refId.
XmlElement valueChildOf(XmlElement item, const QString& refId) {
    for (XmlElement a : item.children("attribute")) {
        if (a.hasAttribute("refID") && a.attribute("refID") == refId) return a;
    }
    return {};
}

// Unlinking comes first because xmlFreeNode does not detach the node: its parent and siblings
// would keep pointers to freed memory. The whole subtree goes, so no XmlElement for it may be used
// afterwards.
void unlinkAndFree(xmlNodePtr node) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

}  // namespace

bool isBooleanTrue(const QString& text) {
    // The client's reading: the first non-blank character, after any sign
    // and leading zeros, is Y, y, T, t or a digit 1 to 9.
    QString t = text.trimmed();
    // One sign at most is dropped: "-05" becomes "5" and is true, "+-1" becomes "-1" and is false.
    // "0" ends up empty and "0.5" starts with a point, so both are false.
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) t.remove(0, 1);
    while (t.startsWith(QLatin1Char('0'))) t.remove(0, 1);
    if (t.isEmpty()) return false;
    const QChar c = t.at(0);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

// Unlike itemValue, an empty "id" child does not count here: the XML attribute is then used
// instead.
QString itemId(XmlElement item) {
    const QString child = valueChildOf(item, QStringLiteral("id")).childText("value");
    if (!child.isEmpty()) return child;
    return item.attribute("id");
}

// Once a child with the refID exists its value is final, even when empty, so a value can be
// cleared although the XML attribute of the same name still holds text.
QString itemValue(XmlElement item, const QString& refId) {
    XmlElement a = valueChildOf(item, refId);
    if (a) return a.childText("value");
    return item.attribute(refId.toUtf8().constData());
}

// Writes the child form even where the value was an XML attribute so far. That attribute stays,
// but itemValue looks at the child first and so returns the new value.
void setItemValue(XmlElement item, const QString& refId, const QString& value) {
    XmlElement a = valueChildOf(item, refId);
    if (!a) {
        a = item.addChild("attribute");
        a.setAttribute("refID", refId);
    }
    // The old "value" children go first, so that exactly one is left after the call.
    removeChildren(a, "value");
    a.addChild("value", value);
}

// Frees nodes during the loop, so children() must not read a node's sibling link once that node is
// gone.
void removeChildren(XmlElement element, const char* name) {
    for (XmlElement c : element.children(name)) unlinkAndFree(c.raw());
}

// Writes the element out as bytes and parses them again, so the copy shares no nodes with its
// source and outlives the fixture document. The result is null if the bytes do not parse; the
// loaders skip such elements.
ItemDoc copyItem(XmlElement item) {
    auto doc = std::make_shared<XmlDocument>(XmlDocument::parse(item.toBytes()));
    return doc->isNull() ? nullptr : doc;
}

// The item is copied first and the copy is then trimmed, so the stored item keeps its private
// parts for later requests. The returned element belongs to parent's document.
XmlElement appendPublicItem(XmlElement parent, XmlElement item, bool withDetails) {
    parent.appendCopy(item);
    // The copy was appended at the end, so the last child is the new node.
    XmlElement copy(xmlGetLastChild(parent.raw()));
    if (!copy) return {};
    // Private XML attributes ("x-parent" and the like) stay on the server.
    std::vector<QString> privateNames;
    // Names are gathered before anything is removed, so that no attribute disappears while the
    // list is being walked.
    for (const auto& [name, value] : copy.attributes()) {
        if (name.startsWith(QLatin1String("x-"))) privateNames.push_back(name);
    }
    for (const QString& n : privateNames) xmlUnsetProp(copy.raw(), X(n.toUtf8().constData()));
    if (withDetails) {
        // A detail replaces the item's own value with the same refID: with "price" 5 in the item
        // and 7 in "details", the copy ends with a single "price" of 7. valueChildOf looks at
        // direct children only, so it cannot pick the entry inside "details" itself.
        for (XmlElement details : copy.children("details")) {
            for (XmlElement a : details.children("attribute")) {
                const QString ref = a.attribute("refID");
                XmlElement old = valueChildOf(copy, ref);
                if (old) unlinkAndFree(old.raw());
                copy.appendCopy(a);
            }
        }
    }
    // Must follow the merge above, which reads from this very element.
    removeChildren(copy, "details");
    removeChildren(copy, "comments");
    // Custom actions carry "x-" attributes of their own, which the pass over the item element did
    // not reach.
    for (XmlElement action : copy.children("customAction")) {
        std::vector<QString> names;
        for (const auto& [name, value] : action.attributes()) {
            if (name.startsWith(QLatin1String("x-"))) names.push_back(name);
        }
        for (const QString& n : names) xmlUnsetProp(action.raw(), X(n.toUtf8().constData()));
    }
    return copy;
}

// Repeated refIDs stay separate pairs, since the result is a list and not a map. Values of type
// "List" are left out.
QList<QPair<QString, QString>> itemTextValues(XmlElement item) {
    QList<QPair<QString, QString>> out;
    for (XmlElement a : item.children("attribute")) {
        if (!a.hasAttribute("refID")) continue;
        XmlElement v = a.firstChild("value");
        if (v.attribute("type") == QLatin1String("List")) continue;
        out.append({a.attribute("refID"), v.text()});
    }
    return out;
}

// An unknown label and an empty value both give an empty string.
QString UserRecord::attribute(const QString& label) const {
    for (const UserAttribute& a : attributes) {
        if (a.label == label) return a.value;
    }
    return {};
}

// Changes the first entry with the label, the same one that attribute() reads, and keeps its place
// in the list. An empty type leaves the old type alone; a new label is appended with the type as
// given.
void UserRecord::setAttribute(const QString& label, const QString& value, const QString& type) {
    for (UserAttribute& a : attributes) {
        if (a.label == label) {
            a.value = value;
            if (!type.isEmpty()) a.type = type;
            return;
        }
    }
    attributes.append({label, value, type});
}

bool SampleStore::load(const QString& dataDir) {
    const QDir dir(dataDir);
    if (!dir.exists()) {
        error = QStringLiteral("no fixture folder %1").arg(dataDir);
        return false;
    }
    filesDir = dir.filePath(QStringLiteral("files"));
    if (!loadServer(dir.filePath(QStringLiteral("server.xml")))) return false;
    if (!loadUsers(dir.filePath(QStringLiteral("users.xml")))) return false;
    if (!loadSkills(dir.filePath(QStringLiteral("skills")))) return false;
    if (!loadLists(dir.filePath(QStringLiteral("lists")))) return false;
    // These four return nothing, so a problem in them cannot fail the load.
    loadAnswers(dir.filePath(QStringLiteral("answers.xml")));
    loadPlaces(dir.filePath(QStringLiteral("places.xml")));
    loadServices(dir.filePath(QStringLiteral("services.xml")));
    loadCaptchas(dir.filePath(QStringLiteral("captcha")));
    return true;
}

bool SampleStore::loadServer(const QString& path) {
    if (!QFileInfo::exists(path)) return true;  // the defaults serve
    QString err;
    XmlDocument doc = XmlDocument::parseFile(path, &err);
    if (!doc) {
        error = QStringLiteral("%1: %2").arg(path, err);
        return false;
    }
    XmlElement r = doc.root();
    // At least 1, also for text that is not a number, which toInt turns into 0. Without the
    // attribute the default of 10 stays.
    if (r.hasAttribute("pageSize")) config.pageSize = qMax(1, r.attribute("pageSize").toInt());
    config.supportContact = r.attribute("supportContact");
    if (r.hasAttribute("socialAppId")) config.socialAppId = r.attribute("socialAppId");
    TestSwitches& s = config.switches;
    s.versionRule = r.attribute("versionRule");
    s.patchVersion = r.attribute("patchVersion");
    s.newTerms = isBooleanTrue(r.attribute("newTerms"));
    // Kept within 0 to 30000: "-5" gives 0 and "60000" gives 30000.
    s.delayMs = qBound(0, r.attribute("delayMs").toInt(), 30000);
    s.errorStatus = r.attribute("errorStatus").toInt();
    XmlElement ann = r.firstChild("announcement");
    s.announcement = ann.text().trimmed();
    // Takes the exact word "true" only, unlike isBooleanTrue: "1" or "yes" leaves it false.
    s.announcementViewable = ann.attribute("viewable") == QLatin1String("true");
    return true;
}

bool SampleStore::loadUsers(const QString& path) {
    QString err;
    XmlDocument doc = XmlDocument::parseFile(path, &err);
    if (!doc) {
        error = QStringLiteral("%1: %2").arg(path, err);
        return false;
    }
    for (XmlElement u : doc.root().children("user")) {
        UserRecord rec;
        rec.name = u.attribute("userName");
        rec.password = u.attribute("password");
        rec.newTerms = isBooleanTrue(u.attribute("newTerms"));
        if (rec.name.isEmpty()) continue;
        for (XmlElement a : u.children("attribute")) {
            // Appended directly, so a label given twice is kept twice; lookups then find the
            // first.
            rec.attributes.append({a.attribute("label"), a.attribute("value"), a.attribute("type")});
        }
        for (XmlElement s : u.children("service")) {
            UserService svc;
            svc.name = s.attribute("name");
            svc.id = s.attribute("id").toInt();
            for (XmlElement d : s.children("data")) svc.data.insert(d.attribute("type"), d.text());
            rec.services.append(svc);
        }
        // A later user with the same name replaces the earlier one.
        users.insert(rec.name, rec);
    }
    if (users.isEmpty()) {
        error = QStringLiteral("%1: no users").arg(path);
        return false;
    }
    return true;
}

bool SampleStore::loadSkills(const QString& dirPath) {
    const QDir dir(dirPath);
    const QStringList files = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        QString err;
        XmlDocument doc = XmlDocument::parseFile(dir.filePath(f), &err);
        // A parse error fills err; a well-formed file with another root leaves it empty and is
        // reported as "not a skill".
        if (!doc || doc.root().name() != QLatin1String("tavrelItem")) {
            error = QStringLiteral("%1: %2").arg(dir.filePath(f), err.isEmpty() ? QStringLiteral("not a skill") : err);
            return false;
        }
        SkillFixture s;
        s.id = itemId(doc.root());
        s.version = itemValue(doc.root(), QStringLiteral("version"));
        // The move empties doc, so id and version have to be read before it.
        s.doc = std::make_shared<XmlDocument>(std::move(doc));
        skills.append(s);
    }
    // Compares ids as numbers, so "9" comes before "10", which text order would reverse. An id
    // that is not a number counts as 0.
    std::sort(skills.begin(), skills.end(),
              [](const SkillFixture& a, const SkillFixture& b) { return a.id.toInt() < b.id.toInt(); });
    if (skills.isEmpty()) {
        error = QStringLiteral("%1: no skills").arg(dirPath);
        return false;
    }
    return true;
}

// A missing folder simply yields no files and is no error. Several files may add to the same skill
// or source, in order of file name.
bool SampleStore::loadLists(const QString& dirPath) {
    const QDir dir(dirPath);
    for (const QString& f : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QString err;
        XmlDocument doc = XmlDocument::parseFile(dir.filePath(f), &err);
        if (!doc) {
            error = QStringLiteral("%1: %2").arg(dir.filePath(f), err);
            return false;
        }
        for (XmlElement list : doc.root().children("sources")) {
            QList<ItemDoc>& into = sources[list.attribute("skill")];
            for (XmlElement it : list.children("tavrelItem")) {
                if (ItemDoc d = copyItem(it)) into.append(d);
            }
        }
        for (XmlElement list : doc.root().children("items")) {
            // Skill "3" and source "7" give the key "3/7"; the comments of its item "12" are filed
            // under "3/7/12".
            const QString key = list.attribute("skill") + QLatin1Char('/') + list.attribute("source");
            QList<ItemDoc>& into = items[key];
            for (XmlElement it : list.children("tavrelItem")) {
                ItemDoc d = copyItem(it);
                if (!d) continue;
                XmlElement c = d->root().firstChild("comments");
                // Comments are copied into their own list, while the item keeps its "comments"
                // child until appendPublicItem drops it from a reply.
                QList<ItemDoc>& cs = comments[key + QLatin1Char('/') + itemId(d->root())];
                for (XmlElement comment : c.children("tavrelItem")) {
                    if (ItemDoc cd = copyItem(comment)) cs.append(cd);
                }
                into.append(d);
            }
        }
    }
    return true;
}

void SampleStore::loadAnswers(const QString& path) {
    XmlDocument doc = XmlDocument::parseFile(path);
    for (XmlElement a : doc.root().children("answer")) {
        Answer ans;
        // Keywords are stored trimmed and in lower case, "Rome, Paris" as "rome" and "paris", so
        // text compared with them must be lower case too.
        for (const QString& k : a.attribute("keywords").split(QLatin1Char(','), Qt::SkipEmptyParts))
            ans.keywords.append(k.trimmed().toLower());
        ans.text = a.text().trimmed();
        answers.append(ans);
    }
    defaultAnswer = doc.root().childText("default").trimmed();
    if (defaultAnswer.isEmpty()) defaultAnswer = QStringLiteral("I do not know that yet.");
}

void SampleStore::loadPlaces(const QString& path) {
    XmlDocument doc = XmlDocument::parseFile(path);
    for (XmlElement p : doc.root().children("place")) {
        // The order must match the fields of Place. A coordinate that is not a number becomes 0.
        places.append({p.attribute("name"), p.attribute("countryName"), p.attribute("lat").toDouble(),
                       p.attribute("lng").toDouble()});
    }
}

void SampleStore::loadServices(const QString& path) {
    XmlDocument doc = XmlDocument::parseFile(path);
    for (XmlElement s : doc.root().children("service")) {
        // The first child, whatever its name, becomes the root of the stored reply; a service
        // without one is skipped.
        XmlElement results = s.firstChild();
        if (!results) continue;
        if (ItemDoc d = copyItem(results)) serviceResults.insert(s.attribute("path"), d);
    }
}

void SampleStore::loadCaptchas(const QString& dirPath) {
    const QDir dir(dirPath);
    for (const QString& f : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The file name without its last suffix is the answer: "ab12.png" is solved by "ab12".
        // Unreadable files are skipped.
        captchas.append({QFileInfo(f).completeBaseName(), file.readAll()});
    }
}

}  // namespace tavrel::sample
