// Every list the server sends is read as "tavrelItem" elements, nested lists
// included, then copied, merged and indexed by the models.
#include "FuzzSupport.h"
#include "core/Xml.h"
#include "data/records/TavrelIndexedDictionary.h"
#include "data/records/TavrelItem.h"

using namespace tavrel;

namespace {

// Reads the document as the request engine does: the items of a
// "tavrelItems" list, or the root when it is an item itself.
QList<TavrelItemPtr> readItems(const XmlDocument& doc, int kind) {
    QList<TavrelItemPtr> items;
    const XmlElement root = doc.root();
    std::vector<XmlElement> elements;
    if (root.name() == QLatin1String("tavrelItem")) elements.push_back(root);
    for (const XmlElement& list : root.children("tavrelItems"))
        for (const XmlElement& e : list.children("tavrelItem")) elements.push_back(e);
    for (const XmlElement& e : elements) {
        TavrelItemPtr item;
        switch (kind % 3) {
            case 0: item = TavrelItem::initWithXMLElement(e); break;
            case 1: item = Source::initWithXMLElement(e); break;
            default: item = Item::initWithXMLElement(e); break;
        }
        if (item) items.append(item);
    }
    return items;
}

void walk(const TavrelItemPtr& item, int depth) {
    if (!item || depth > 32) return;
    for (auto it = item->attributesValues().cbegin(); it != item->attributesValues().cend(); ++it) {
        (void)item->valueText(it.key());
        if (const TavrelItemListPtr list = item->valueList(it.key()))
            for (const TavrelItemPtr& child : *list) walk(child, depth + 1);
    }
    for (const auto& action : item->attachedActions()) (void)action;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Selector input(data, size);
    const XmlDocument doc = XmlDocument::parse(input.rest);
    if (doc.isNull()) return 0;
    const QList<TavrelItemPtr> items = readItems(doc, input.choice);
    for (const TavrelItemPtr& item : items) {
        walk(item, 0);
        // What is read must survive a write and a second read.
        const XmlDocument written = item->buildXmlDocument();
        const TavrelItemPtr again = TavrelItem::initWithXMLElement(written.root());
        if (!again || again->itemID() != item->itemID()) __builtin_trap();
        for (auto it = item->attributesValues().cbegin(); it != item->attributesValues().cend(); ++it)
            if (!it.value().isList() && again->valueText(it.key()) != it.value().text()) __builtin_trap();
        const TavrelItemPtr copy = item->copyWithZone();
        TavrelItem::copyItemAttributeFromItem(*again, *copy);
        (void)item->hash();
    }
    // Merging each item over the first, as a refreshed list does.
    if (items.size() > 1)
        for (qsizetype i = 1; i < items.size(); ++i) TavrelItem::copyItemAttributeFromItem(*items[i], *items[0]);
    const auto indexed = TavrelIndexedDictionary::initWithArray(items);
    for (const TavrelItemPtr& item : items) {
        (void)indexed->objectForID(item->itemID());
        if (input.choice & 0x80) indexed->replaceObjectForID(item->itemID(), item->copyWithZone());
    }
    indexed->addObjectsFromArray(items);
    return 0;
}
