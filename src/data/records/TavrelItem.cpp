/*
 * Turns "tavrelItem" elements into records and back, and copies and merges those records. Reading
 * starts at a kind's initWithXMLElement, which creates an object of that kind and lets
 * readItemElement fill it; list values come back through the same reader as nested plain items.
 * Writing walks the value map and recurses into lists the same way. Items own their maps, but list
 * objects and actions sit behind shared pointers, so a merge into one copy's list shows in the
 * others.
 */
#include "data/records/TavrelItem.h"

#include <QHash>
#include <libxml/tree.h>

#include "data/util/Util.h"

namespace tavrel {
namespace {

// The text of the first child node of a "value" element, as the parser gave
// it; empty when the element is missing or has no content.
QString firstChildText(XmlElement value) {
    if (value.isNull() || !value.raw()->children) return QLatin1String("");
    xmlNodePtr first = value.raw()->children;
    if (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE)
        return first->content ? QString::fromUtf8(reinterpret_cast<const char*>(first->content)) : QLatin1String("");
    if (first->type == XML_ELEMENT_NODE) return XmlElement(first).text();
    return QLatin1String("");
}

// Nested items without an id are dropped, so the list can be shorter than the element's children.
// A missing "value" gives an empty text, not a list.
ItemValue readValue(XmlElement attribute) {
    const XmlElement value = attribute.firstChild("value");
    if (!value.isNull() && value.attribute("type") == QLatin1String("List")) {
        auto list = std::make_shared<TavrelItemList>();
        for (const XmlElement& child : value.children("tavrelItem"))
            if (TavrelItemPtr nested = TavrelItem::initWithXMLElement(child)) list->append(nested);
        return ItemValue(list);
    }
    // The parser has already resolved the entities once; this unescapes the text it returned a
    // second time.
    return ItemValue(Util::deEscapeXmlString(firstChildText(value)));
}

// Updates only the items the target already holds: a source item without a match is not added, and
// the target's order and length stay as they are. With source ids b, c and target ids a, b, only b
// changes.
void mergeLists(const TavrelItemList& source, TavrelItemList& target) {
    for (const TavrelItemPtr& from : source) {
        if (!from) continue;
        for (const TavrelItemPtr& to : target) {
            if (to && to->isEqual(from.get())) {
                TavrelItem::copyItemAttributeFromItem(*from, *to);
                // Only the first target item with the id is updated; a duplicate further on keeps
                // its values.
                break;
            }
        }
    }
}

}  // namespace

TavrelItemPtr TavrelItem::initWithXMLElement(XmlElement element) {
    auto item = std::make_shared<TavrelItem>();
    if (!item->readItemElement(element)) return nullptr;
    return item;
}

// Everything is collected in locals and stored only once an id is found, so a failed read leaves
// the object as it was. The parent id and identifier are not touched.
bool TavrelItem::readItemElement(XmlElement element) {
    AttributeValues values;
    for (const auto& [name, text] : element.attributes()) values.insert(name, ItemValue(text));
    // Children are read after the XML attributes and replace a value of the same name: with id="1"
    // on the element and a child of refID "id" holding 2, the item id is 2.
    for (const XmlElement& attribute : element.children("attribute")) {
        const std::optional<QString> refID = attribute.attributeIfPresent("refID");
        if (!refID) continue;
        values.insert(*refID, readValue(attribute));
    }
    AttachedActions actions;
    for (const XmlElement& custom : element.children("customAction")) {
        ToolbarActionPtr action = ToolbarAction::initAsCustomActionWithXMLElement(custom);
        // An action without a name could never be asked for.
        if (!action->action().isEmpty()) actions.insert(action->action(), action);
    }

    // These three have fields of their own, so they are taken out of the map; otherwise the same
    // value would exist twice and could drift apart. A list under "id" has an empty text and
    // therefore counts as no id.
    const QString id = values.value(QStringLiteral("id")).text();
    values.remove(QStringLiteral("id"));
    const int flags = Util::intValue(values.value(QStringLiteral("flags")).text());
    values.remove(QStringLiteral("flags"));
    const bool hidden = Util::boolValue(values.value(QStringLiteral("hidden")).text());
    values.remove(QStringLiteral("hidden"));
    if (id.isEmpty()) return false;

    itemID_ = id;
    attributesValues_ = values;
    attachedActions_ = actions;
    flags_ = flags;
    hidden_ = hidden;
    isNew_ = false;
    return true;
}

// The id goes out as an XML attribute, the values as "attribute" children in key order, since the
// map is sorted. The new nodes belong to the document of the parent.
XmlElement TavrelItem::buildXmlElement(XmlElement parent) const {
    XmlElement element = parent.addChild("tavrelItem");
    element.setAttribute("id", itemID_);
    for (auto it = attributesValues_.cbegin(); it != attributesValues_.cend(); ++it) {
        XmlElement attribute = element.addChild("attribute");
        attribute.setAttribute("refID", it.key());
        XmlElement value = attribute.addChild("value");
        if (it.value().isList()) {
            value.setAttribute("type", QStringLiteral("List"));
            for (const TavrelItemPtr& nested : *it.value().list())
                if (nested) nested->buildXmlElement(value);
        } else {
            // The text node is escaped once on output: ordinary XML escaping.
            value.setText(it.value().text());
        }
    }
    // Written after the values on purpose of order: the reader lets the last child of a name win,
    // so the field prevails over a "hidden" entry someone put in the map.
    XmlElement hidden = element.addChild("attribute");
    hidden.setAttribute("refID", QStringLiteral("hidden"));
    hidden.addChild("value", hidden_ ? QStringLiteral("true") : QStringLiteral("false"));
    return element;
}

// An item can only be written below a parent, so a temporary root serves as one. The built element
// is detached before that root is freed, because xmlFreeNode frees the children too.
XmlDocument TavrelItem::buildXmlDocument() const {
    XmlDocument doc = XmlDocument::create("placeholder");
    XmlElement built = buildXmlElement(doc.root());
    xmlUnlinkNode(built.raw());
    xmlNodePtr old = xmlDocSetRootElement(doc.raw(), built.raw());
    if (old) xmlFreeNode(old);
    return doc;
}

// Leaves the target's parent id alone. A field added to the class must be added here as well, or
// the copies of every kind lose it.
void TavrelItem::copyItemFieldsTo(TavrelItem& target) const {
    target.itemID_ = itemID_;
    target.identifier_ = identifier_;
    target.attributesValues_ = attributesValues_;
    target.attachedActions_ = attachedActions_;
    target.isNew_ = isNew_;
    target.flags_ = flags_;
    target.hidden_ = hidden_;
}

TavrelItemPtr TavrelItem::copyWithZone() const {
    auto copy = std::make_shared<TavrelItem>();
    copyItemFieldsTo(*copy);
    return copy;
}

// Keys found only in the target stay. Two lists under one key are merged item by item, which comes
// back here for each matching pair and so reaches lists at any depth.
void TavrelItem::copyItemAttributeFromItem(const TavrelItem& source, TavrelItem& target) {
    for (auto it = source.attributesValues_.cbegin(); it != source.attributesValues_.cend(); ++it) {
        auto existing = target.attributesValues_.find(it.key());
        if (existing != target.attributesValues_.end() && existing->isList() && it.value().isList()) {
            // The shown list stays the same object; only its items are updated.
            if (existing->list() != it.value().list()) mergeLists(*it.value().list(), *existing->list());
        } else {
            // A new key, or one where either side is a text, takes the source's value whole. A
            // list stored this way is shared with the source from then on.
            target.attributesValues_.insert(it.key(), it.value());
        }
    }
    // Actions are replaced as a set, not merged by name; a source without actions keeps the
    // target's.
    if (!source.attachedActions_.isEmpty()) target.attachedActions_ = source.attachedActions_;
}

// Must rest on the same field as isEqual, so that equal items hash alike.
size_t TavrelItem::hash() const { return qHash(itemID_); }

QString TavrelItem::valueText(const QString& key) const {
    auto it = attributesValues_.constFind(key);
    if (it == attributesValues_.cend() || it->isList()) return {};
    return it->text();
}

// A text value holds a null list pointer, so it needs no check of its own.
TavrelItemListPtr TavrelItem::valueList(const QString& key) const {
    auto it = attributesValues_.constFind(key);
    return it == attributesValues_.cend() ? nullptr : it->list();
}

std::shared_ptr<Source> Source::initWithXMLElement(XmlElement element) {
    auto item = std::make_shared<Source>();
    if (!item->readItemElement(element)) return nullptr;
    return item;
}

// Overridden so that a copy made through a base pointer is still a Source; the base version would
// create a plain TavrelItem.
TavrelItemPtr Source::copyWithZone() const {
    auto copy = std::make_shared<Source>();
    copyItemFieldsTo(*copy);
    return copy;
}

std::shared_ptr<Item> Item::initWithXMLElement(XmlElement element) {
    auto item = std::make_shared<Item>();
    if (!item->readItemElement(element)) return nullptr;
    return item;
}

TavrelItemPtr Item::copyWithZone() const {
    auto copy = std::make_shared<Item>();
    copyItemFieldsTo(*copy);
    return copy;
}

}  // namespace tavrel
