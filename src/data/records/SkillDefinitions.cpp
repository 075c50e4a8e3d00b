/*
 * Reads the screen, settings page, preset and picker elements of a skill into plain objects.
 * Layout, toolbar, settings and options subtrees are kept as copies instead of being interpreted
 * here. A settings page links its titles to attribute ids through the position of the section,
 * which its row lookup relies on.
 */
#include "data/records/SkillDefinitions.h"

#include "data/util/Util.h"

namespace tavrel {

std::shared_ptr<ControllerSkeleton> ControllerSkeleton::initWithXMLElement(XmlElement element) {
    auto c = std::make_shared<ControllerSkeleton>();
    c->modelID_ = element.attribute("tavrelModelId");
    c->title_ = element.attribute("title");
    c->contentDescription_ = element.attribute("contentDiscription");
    c->refreshDisabled_ = Util::boolValue(element.attribute("refreshDisabled"));
    // A helpTitle without a helpPath is ignored, and both fields then stay null.
    if (element.hasAttribute("helpPath")) {
        c->helpPath_ = element.attribute("helpPath");
        c->helpTitle_ = element.attribute("helpTitle");
    }
    c->layoutViewStructure_ = XmlElementCopy(element.firstChild("viewLayout"));
    c->settingViewStructure_ = XmlElementCopy(element.firstChild("settingsView"));
    c->toolbarStructure_ = XmlElementCopy(element.firstChild("toolBar"));
    return c;
}

std::shared_ptr<SettingsSkeleton> SettingsSkeleton::initWithXMLElement(XmlElement element) {
    auto s = std::make_shared<SettingsSkeleton>();
    s->headerTitle_ = element.attribute("title");
    int position = 0;
    for (const XmlElement& section : element.children("section")) {
        s->sections_.append(section.attribute("title"));
        QStringList ids;
        for (const XmlElement& ref : section.children("attribute_ref")) ids.append(ref.attribute("refID"));
        // A section without references gets no entry but still uses up a position, so the keys
        // match the indexes of sections_: if only the first and third sections list ids, the keys
        // are 0 and 2.
        if (!ids.isEmpty()) s->sectionAttributeMapping_.insert(position, ids);
        ++position;
    }
    s->optionsStructure_ = XmlElementCopy(element.firstChild("options"));
    return s;
}

QString SettingsSkeleton::getAttributeIDOfSection(int section, int row) const {
    auto it = sectionAttributeMapping_.constFind(section);
    // With two ids in a section, rows 0 and 1 are found, while rows -1 and 2 give null.
    if (it == sectionAttributeMapping_.cend() || row < 0 || row >= it->size()) return {};
    return it->at(row);
}

std::shared_ptr<OptionDefault> OptionDefault::initWithXMLElement(XmlElement element) {
    auto o = std::make_shared<OptionDefault>();
    o->label_ = element.attribute("label");
    o->serviceRefID_ = element.attribute("serviceRefID");
    for (const XmlElement& d : element.children("default")) {
        const auto refID = d.attributeIfPresent("refID");
        const auto value = d.attributeIfPresent("value");
        if (!refID || !value) continue;
        // An empty value is a real default, unlike a missing one. Storing it as empty and not null
        // keeps it distinct from the null string that a lookup of an absent key returns.
        o->defaultsValues_.insert(*refID, value->isNull() ? QString(QLatin1String("")) : *value);
    }
    return o;
}

std::shared_ptr<DataSourceItem> DataSourceItem::initWithXMLElement(XmlElement element) {
    const QString id = element.attribute("id");
    if (id.isEmpty()) return nullptr;
    return std::make_shared<DataSourceItem>(id, element.attribute("label"));
}

}  // namespace tavrel
