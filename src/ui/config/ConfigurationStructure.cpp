/*
 * Turns the configuration XML into groups of entries held in memory. loadResource() finds the
 * file, load() parses it, and read() walks the tree; an absent element leaves its part of the
 * result empty instead of failing the whole.
 */
#include "ui/config/ConfigurationStructure.h"

#include "core/Log.h"
#include "core/Settings.h"

namespace tavrel {

ConfigurationStructure ConfigurationStructure::load(const QString& path, QString* error) {
    QString why;
    const XmlDocument doc = XmlDocument::parseFile(path, &why);
    if (doc.isNull()) {
        // The parser's own reason comes first. The fallback text keeps the error from being empty,
        // as a caller may tell failure by that; on success the error is not touched.
        if (error) *error = why.isEmpty() ? QStringLiteral("cannot read %1").arg(path) : why;
        return {};
    }
    return read(doc.root());
}

ConfigurationStructure ConfigurationStructure::loadResource(QString* error) {
    return load(DeploymentSettings::resourcePath(QLatin1String(kResourceName)), error);
}

ConfigurationStructure ConfigurationStructure::read(XmlElement root) {
    ConfigurationStructure s;
    if (root.isNull()) return s;
    // A copy is kept because the document being read is local to load() and ends with it. This
    // happens before the groups are looked at, so a file without groups still yields its model
    // element.
    if (const XmlElement model = root.firstChild("settingsModel")) s.modelElement_ = XmlElementCopy(model);
    const XmlElement groups = root.firstChild("groups");
    if (groups.isNull()) return s;
    for (const XmlElement& g : groups.children("group")) {
        ConfigurationGroup group;
        group.title = g.attribute("title");
        for (const XmlElement& i : g.children("item")) {
            ConfigurationEntry entry;
            entry.iconName = i.attribute("iconName");
            entry.title = i.attribute("title");
            entry.itemID = i.attribute("id");
            if (const XmlElement page = i.firstChild("settingsView")) {
                entry.settingsView = XmlElementCopy(page);
                // Built from the entry's own copy for the same reason. If no skeleton results, the
                // entry still counts as one with a page and keeps the title from its attribute.
                entry.skeleton = SettingsSkeleton::initWithXMLElement(entry.settingsView.element());
                // The page names the entry.
                if (entry.skeleton) entry.title = entry.skeleton->headerTitle();
            }
            group.entries.append(entry);
        }
        // A group without items is added too, so positions match the file: section 2 is the third
        // "group" element.
        s.groups_.append(group);
    }
    return s;
}

// With three entries in a group, row 2 is the last valid one; rows 3 and -1 give null. The pointer
// is good only as long as the structure lives unchanged.
const ConfigurationEntry* ConfigurationStructure::entry(int group, int row) const {
    if (group < 0 || group >= groups_.size()) return nullptr;
    const auto& entries = groups_.at(group).entries;
    if (row < 0 || row >= entries.size()) return nullptr;
    return &entries.at(row);
}

QString ConfigurationStructure::clientVersionLine(const QString& version) {
    return QStringLiteral("Client version: %1").arg(version);
}

QString ConfigurationStructure::patchVersionLine(const QString& patch) {
    return QStringLiteral("Patch version: %1").arg(patch);
}

}  // namespace tavrel
