/*
 * Reads a layout element once into lookup tables and then answers what each component shows.
 * fromElement() fills the tables through parseComponentElements() and parseToolbarActions().
 * valueFor() is the central lookup, and textFor() and labelValueFor() build on it, so mapping,
 * parent item and fixed text are resolved in one place. The search helper at the end folds both
 * texts to the same plain form before comparing them.
 */
#include "ui/screens/LayoutDescription.h"

#include "data/util/Util.h"

namespace tavrel {

namespace {
const QString kSuperPrefix = QStringLiteral("super.");
}

LayoutDescription LayoutDescription::fromElement(XmlElement layout) {
    LayoutDescription d;
    d.type_ = layout.attribute("type");
    d.searchScope_ = layout.attributeIfPresent("searchScope");
    const auto components = layout.children("componnent");
    if (!components.empty())
        parseComponentElements(components, QString(), d.componentMapping_, d.staticComponentsValues_,
                               d.componentPropertyMapping_, &d.mappingOrder_);
    XmlElement toolBar = layout.firstChild("toolBar");
    if (toolBar.hasChild("barItem")) {
        d.hasToolbar_ = true;
        d.toolbarActions_ = parseToolbarActions(toolBar);
    }
    for (XmlElement b : layout.children("buildinViews"))
        if (auto action = ToolbarAction::initAsCustomActionWithXMLElement(b)) d.buildInViewsActions_.append(action);
    return d;
}

// Recurses with the full id of the parent, so "row" holding "cell" holding "icon" gives "row",
// "row_cell" and "row_cell_icon". A null parentId marks the top level, where no underscore is
// added. An id that occurs again overwrites its earlier entry in the table it goes to.
void LayoutDescription::parseComponentElements(const std::vector<XmlElement>& elements, const QString& parentId,
                                               QMap<QString, QString>& mapping, QMap<QString, QString>& staticValues,
                                               QMap<QString, PropertyTable>& properties, QStringList* mappingOrder) {
    for (XmlElement e : elements) {
        PropertyTable props;
        for (const auto& [name, value] : e.attributes())
            if (name != QLatin1String("id") && name != QLatin1String("refID") && name != QLatin1String("value"))
                props.insert(name, value);
        QString id = e.attribute("id");
        if (!parentId.isNull()) id = parentId + QLatin1Char('_') + id;
        // refID wins over value: an element carrying both is mapped, and its value goes neither
        // into the static table nor into the properties.
        if (e.hasAttribute("refID")) {
            mapping.insert(id, e.attribute("refID"));
            // QMap iterates by sorted key, so this list is what keeps the written order for
            // spokenComponents(). A repeated id keeps its first place.
            if (mappingOrder && !mappingOrder->contains(id)) mappingOrder->append(id);
        } else {
            staticValues.insert(id, e.attribute("value"));
        }
        properties.insert(id, props);
        const auto children = e.children("componnent");
        if (!children.empty()) parseComponentElements(children, id, mapping, staticValues, properties, mappingOrder);
    }
}

QList<ToolbarActionPtr> LayoutDescription::parseToolbarActions(XmlElement toolBar) {
    QList<ToolbarActionPtr> actions;
    for (XmlElement bar : toolBar.children("barItem")) {
        if (bar.attribute("action") == QLatin1String("more")) {
            for (XmlElement custom : bar.children("cutomAction"))
                if (auto a = ToolbarAction::initAsCustomActionWithXMLElement(custom)) actions.append(a);
        } else if (auto a = ToolbarAction::initAsStandardActionWithXMLElement(bar)) {
            actions.append(a);
        }
    }
    return actions;
}

bool LayoutDescription::propertyReadsTrue(const QString& text) { return Util::boolValue(text); }

QString LayoutDescription::buildInViewsTitle() const {
    if (buildInViewsActions_.isEmpty()) return {};
    if (buildInViewsActions_.size() >= 2) return QStringLiteral("details");
    return buildInViewsActions_.first()->label();
}

// With "title" mapped to "super.name", the prefix is cut and "name" is looked up in parentItem. A
// null source item or an item without the attribute falls through to the fixed text.
std::optional<ItemValue> LayoutDescription::valueFor(const QString& componentId, const TavrelItem* item,
                                                     const TavrelItem* parentItem) const {
    QString attribute = componentMapping_.value(componentId);
    const TavrelItem* source = item;
    if (attribute.startsWith(kSuperPrefix)) {
        source = parentItem;
        attribute = attribute.mid(kSuperPrefix.size());
    }
    // value() above gives a null string for an unmapped id, so contains() keeps that from being
    // looked up as an attribute.
    if (source && componentMapping_.contains(componentId)) {
        auto it = source->attributesValues().constFind(attribute);
        if (it != source->attributesValues().constEnd()) return *it;
    }
    auto fixed = staticComponentsValues_.constFind(componentId);
    if (fixed != staticComponentsValues_.constEnd()) return ItemValue(*fixed);
    return std::nullopt;
}

QString LayoutDescription::textFor(const QString& componentId, const TavrelItem* item,
                                   const TavrelItem* parentItem) const {
    auto v = valueFor(componentId, item, parentItem);
    if (!v || v->isList()) return {};
    return v->text();
}

// An attribute labelled "Phone" with the value "123" gives "Phone : 123". Fixed text of an
// unmapped component comes back without a label.
QString LayoutDescription::labelValueFor(const QString& componentId, const TavrelItem* item,
                                         const TavrelItem* parentItem,
                                         const std::function<AttributePtr(const QString&)>& attributeForId) const {
    const QString value = textFor(componentId, item, parentItem);
    if (!componentMapping_.contains(componentId)) return value;
    // Leaves before the label is added, so an empty value never shows as a bare "Phone : ".
    if (value.isEmpty()) return {};
    QString attribute = componentMapping_.value(componentId);
    if (attribute.startsWith(kSuperPrefix)) attribute = attribute.mid(kSuperPrefix.size());
    const AttributePtr definition = attributeForId ? attributeForId(attribute) : nullptr;
    const QString label = definition ? definition->label() : QString();
    if (label.isEmpty()) return value;
    return QStringLiteral("%1 : %2").arg(label, value);
}

// Both a missing component and a missing property read as true, so a layout has to switch a
// property off explicitly.
bool LayoutDescription::mappingProperty(const QString& property, const QString& componentId) const {
    auto props = componentPropertyMapping_.constFind(componentId);
    if (props == componentPropertyMapping_.constEnd()) return true;
    auto p = props->constFind(property);
    if (p == props->constEnd()) return true;
    return propertyReadsTrue(*p);
}

QStringList LayoutDescription::spokenComponents() const {
    QStringList ids;
    for (const QString& id : mappingOrder_)
        if (componentMapping_.contains(id) && mappingProperty(QStringLiteral("spoken"), id)) ids.append(id);
    return ids;
}

namespace {
// Case-folded, with accents taken off (decomposed, marks dropped).
QString searchKey(const QString& text) {
    // Decomposing splits "À" into "A" and a combining grave accent. The loop drops the accent and
    // case folding leaves "a", so "Àbc" and "ABC" share the key "abc".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (!c.isMark()) out.append(c);
    return out.toCaseFolded();
}
}  // namespace

bool searchTextMatches(const QString& title, const QString& text) {
    // contains() is true for an empty needle, so without this test an empty search text would
    // match every title.
    if (title.isEmpty() || text.isEmpty()) return false;
    return searchKey(title).contains(searchKey(text));
}

}  // namespace tavrel
