#pragma once
#include <QList>
#include <QString>

#include "core/Xml.h"
#include "data/records/SkillDefinitions.h"
#include "data/util/XmlElementCopy.h"

namespace tavrel {

// One entry of the configuration screen: a settings page, or an action that
// runs at once ("clearCache").
struct ConfigurationEntry {
    QString iconName;
    // The page's header title when the entry has a page, else its "title".
    QString title;
    // The configuration model's page name.
    QString itemID;
    XmlElementCopy settingsView;
    SettingsSkeletonPtr skeleton;

    bool hasPage() const { return !settingsView.isNull(); }
    const QString& getItemName() const { return title; }
};

struct ConfigurationGroup {
    QString title;
    QList<ConfigurationEntry> entries;
};

// The configuration screen's structure resource ("tavrel_conf_struct"): the
// settings model's element and the groups of entries.
class ConfigurationStructure {
public:
    static constexpr const char* kResourceName = "tavrel_conf_struct.xml";

    // An unreadable file gives an empty structure and the reason in `error`.
    static ConfigurationStructure load(const QString& path, QString* error = nullptr);
    static ConfigurationStructure read(XmlElement root);
    // The application's own resource.
    static ConfigurationStructure loadResource(QString* error = nullptr);

    // Null when the structure has no "settingsModel".
    const XmlElementCopy& modelElement() const { return modelElement_; }
    const QList<ConfigurationGroup>& groups() const { return groups_; }
    // Null when the position is outside the groups.
    const ConfigurationEntry* entry(int group, int row) const;

    // The footer's two lines.
    static QString clientVersionLine(const QString& version);
    static QString patchVersionLine(const QString& patch);

private:
    XmlElementCopy modelElement_;
    QList<ConfigurationGroup> groups_;
};

}  // namespace tavrel
