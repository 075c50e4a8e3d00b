#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

#include "core/Xml.h"
#include "data/records/ToolbarAction.h"

namespace tavrel {

class TavrelItem;
using TavrelItemPtr = std::shared_ptr<TavrelItem>;
// A nested list value. Copies of an item share the list object, and a merge
// updates its elements in place.
using TavrelItemList = QList<TavrelItemPtr>;
using TavrelItemListPtr = std::shared_ptr<TavrelItemList>;

// One value of an item: a text, or (for a value of type "List") a list of
// nested items.
class ItemValue {
public:
    ItemValue() = default;
    ItemValue(const QString& text) : text_(text) {}  // NOLINT: a text is the usual value
    ItemValue(const char* text) : text_(QString::fromUtf8(text)) {}  // NOLINT
    explicit ItemValue(TavrelItemListPtr list) : list_(std::move(list)) {}

    bool isList() const { return bool(list_); }
    // The text; empty for a list value.
    const QString& text() const { return text_; }
    const TavrelItemListPtr& list() const { return list_; }

    // Texts compare by content, lists by identity (they are shared).
    bool operator==(const ItemValue& other) const { return text_ == other.text_ && list_ == other.list_; }

private:
    QString text_;
    TavrelItemListPtr list_;
};

using AttributeValues = QMap<QString, ItemValue>;
using AttachedActions = QMap<QString, ToolbarActionPtr>;

// The record behind every server list, read from and written to the
// element "tavrelItem". Identity is the item id.
class TavrelItem {
public:
    TavrelItem() = default;  // hidden, not new, no id, no values
    virtual ~TavrelItem() = default;

    // Reads a "tavrelItem" element; nothing when it carries no id (neither as
    // XML attribute nor as "attribute" child with refID "id").
    static TavrelItemPtr initWithXMLElement(XmlElement element);

    // Appends this item as a "tavrelItem" child of `parent` and returns it.
    // List values are written as nested "tavrelItem"s of a "value" of type
    // "List", which the reader reads back.
    XmlElement buildXmlElement(XmlElement parent) const;
    // A document whose root is this item's element.
    XmlDocument buildXmlDocument() const;

    // A new item of the same kind: id, identifier, flags, hidden and isNew
    // copied; new maps holding the same values and actions (nested lists and
    // actions are shared); no parent id.
    virtual TavrelItemPtr copyWithZone() const;
    TavrelItemPtr mutableCopyWithZone() const { return copyWithZone(); }

    // Lays the source's values and actions over the target's; lists of
    // nested items are merged element by element by id (see the .cpp).
    static void copyItemAttributeFromItem(const TavrelItem& source, TavrelItem& target);

    bool isEqual(const TavrelItem* other) const { return other && (other == this || other->itemID_ == itemID_); }
    bool operator==(const TavrelItem& other) const { return isEqual(&other); }
    size_t hash() const;
    bool hasItemID() const { return !itemID_.isEmpty(); }

    const QString& itemID() const { return itemID_; }
    const QString& parentID() const { return parentID_; }
    const QString& identifier() const { return identifier_; }
    const AttributeValues& attributesValues() const { return attributesValues_; }
    AttributeValues& attributesValues() { return attributesValues_; }
    const AttachedActions& attachedActions() const { return attachedActions_; }
    AttachedActions& attachedActions() { return attachedActions_; }
    bool isNew() const { return isNew_; }
    bool hidden() const { return hidden_; }
    int flags() const { return flags_; }

    void setItemID(const QString& v) { itemID_ = v; }
    void setParentID(const QString& v) { parentID_ = v; }
    void setIdentifier(const QString& v) { identifier_ = v; }
    void setAttributesValues(const AttributeValues& v) { attributesValues_ = v; }
    void setAttachedActions(const AttachedActions& v) { attachedActions_ = v; }
    void setIsNew(bool v) { isNew_ = v; }
    void setHidden(bool v) { hidden_ = v; }
    void setFlags(int v) { flags_ = v; }

    // Conveniences over attributesValues: the text under a key (null when
    // missing), the list under a key (null when missing or a text).
    QString valueText(const QString& key) const;
    TavrelItemListPtr valueList(const QString& key) const;
    void setValue(const QString& key, const ItemValue& value) { attributesValues_.insert(key, value); }

protected:
    // Reads the element into this object as a plain item: values, actions,
    // id, flags and hidden are replaced and isNew cleared. False when the
    // element has no id. Kinds reuse it for their own readers.
    bool readItemElement(XmlElement element);
    // Copies the item fields into a new object of a kind.
    void copyItemFieldsTo(TavrelItem& target) const;

private:
    QString itemID_;
    QString parentID_;
    QString identifier_;
    AttributeValues attributesValues_;
    AttachedActions attachedActions_;
    bool isNew_ = false;
    bool hidden_ = true;
    int flags_ = 0;
};

// The items of a source model's replies.
class Source : public TavrelItem {
public:
    static std::shared_ptr<Source> initWithXMLElement(XmlElement element);
    TavrelItemPtr copyWithZone() const override;
};

// The items of an item model's replies.
class Item : public TavrelItem {
public:
    static std::shared_ptr<Item> initWithXMLElement(XmlElement element);
    TavrelItemPtr copyWithZone() const override;
};

}  // namespace tavrel
