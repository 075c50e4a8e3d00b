#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/Xml.h"
#include "data/records/Attribute.h"
#include "data/records/TavrelItem.h"
#include "data/records/ToolbarAction.h"

namespace tavrel {

// What a "viewLayout" element says, read once: the layout type, the search
// scope, the three component tables, the toolbar's item actions and the
// built-in view actions. Every layout view (grids, pagers, lists) reads its
// element through this, so they all agree on component ids and values.
class LayoutDescription {
public:
    using PropertyTable = QMap<QString, QString>;

    static LayoutDescription fromElement(XmlElement layout);

    // Reads "componnent" elements (and their nested ones) into the tables:
    // a nested component's id is "<parent id>_<own id>".
    static void parseComponentElements(const std::vector<XmlElement>& elements, const QString& parentId,
                                       QMap<QString, QString>& mapping, QMap<QString, QString>& staticValues,
                                       QMap<QString, PropertyTable>& properties, QStringList* mappingOrder = nullptr);
    // The "barItem"s of a "toolBar": "more" stands for its "cutomAction"s.
    static QList<ToolbarActionPtr> parseToolbarActions(XmlElement toolBar);
    // The reading of a property text: true when, after spaces and zeros, it
    // starts with Y, y, T, t or a digit 1-9.
    static bool propertyReadsTrue(const QString& text);

    const QString& type() const { return type_; }
    // The "searchScope" text; nullopt without a search bar.
    const std::optional<QString>& searchScope() const { return searchScope_; }
    bool hasSearch() const { return searchScope_.has_value(); }

    const QMap<QString, QString>& componentMapping() const { return componentMapping_; }
    const QMap<QString, QString>& staticComponentsValues() const { return staticComponentsValues_; }
    const QMap<QString, PropertyTable>& componentPropertyMapping() const { return componentPropertyMapping_; }
    const QList<ToolbarActionPtr>& toolbarActions() const { return toolbarActions_; }
    bool hasToolbar() const { return hasToolbar_; }
    const QList<ToolbarActionPtr>& buildInViewsActions() const { return buildInViewsActions_; }
    // The title of the built-in views button: the one action's label, or
    // "details" for two or more; empty without any.
    QString buildInViewsTitle() const;

    // The attribute id a component shows (null when it has no mapping).
    QString attributeFor(const QString& componentId) const { return componentMapping_.value(componentId); }

    // The value a component shows for `item`. A mapping "super.<id>" reads
    // <id> of `parentItem` instead. Falls back to the component's fixed
    // text; nullopt when neither gives anything.
    std::optional<ItemValue> valueFor(const QString& componentId, const TavrelItem* item,
                                      const TavrelItem* parentItem) const;
    // The value as text (null when there is none or it is a list).
    QString textFor(const QString& componentId, const TavrelItem* item, const TavrelItem* parentItem) const;
    // "<label> : <value>" for mapped components whose attribute has a label;
    // the value alone otherwise; null for a mapped component without value.
    QString labelValueFor(const QString& componentId, const TavrelItem* item, const TavrelItem* parentItem,
                          const std::function<AttributePtr(const QString&)>& attributeForId) const;
    // A component's boolean property; true when not given or not a component.
    bool mappingProperty(const QString& property, const QString& componentId) const;
    // The mapped component ids whose "spoken" property is true, in the
    // order the components were written.
    QStringList spokenComponents() const;

private:
    QString type_;
    std::optional<QString> searchScope_;
    QMap<QString, QString> componentMapping_;
    QStringList mappingOrder_;
    QMap<QString, QString> staticComponentsValues_;
    QMap<QString, PropertyTable> componentPropertyMapping_;
    QList<ToolbarActionPtr> toolbarActions_;
    bool hasToolbar_ = false;
    QList<ToolbarActionPtr> buildInViewsActions_;
};

// The local search's containment: ignores case and accents ("abc" is found
// in "xABCx" and "Àbc"). An empty text and a null title never match.
bool searchTextMatches(const QString& title, const QString& text);

}  // namespace tavrel
