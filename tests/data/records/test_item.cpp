/*
 * Pins how a TavrelItem is read from XML, held in memory, copied, merged and written back. One
 * helper parses a text and builds the item from its root element, while the other fills an item
 * directly through its setters. Round-trip tests send a built item through buildXmlDocument, bytes
 * and the parser, then compare what comes back. Across these tests the id decides whether an
 * element yields an item at all, when two items are equal and which nested items a merge pairs up.
 */
#include <gtest/gtest.h>

#include "core/Xml.h"
#include "data/records/TavrelItem.h"
#include "data/util/Util.h"

using namespace tavrel;

namespace {

TavrelItemPtr readItem(const QString& xml) {
    const XmlDocument doc = XmlDocument::parse(xml);
    // ASSERT macros work only in functions that return void, so a parse failure is recorded here
    // and the call carries on with the null document.
    EXPECT_FALSE(doc.isNull()) << xml.toStdString();
    return TavrelItem::initWithXMLElement(doc.root());
}

// Items made here keep the constructor's defaults, including hidden set to true. A parsed element
// that says nothing about hidden gives false instead, so tests that care set it explicitly.
TavrelItemPtr makeItem(const QString& id, std::initializer_list<std::pair<QString, QString>> values = {}) {
    auto item = std::make_shared<TavrelItem>();
    item->setItemID(id);
    for (const auto& [k, v] : values) item->setValue(k, v);
    return item;
}

}  // namespace

TEST(TavrelItemRecord, FreshItemIsHiddenAndEmpty) {
    TavrelItem item;
    EXPECT_TRUE(item.hidden());
    EXPECT_FALSE(item.isNew());
    EXPECT_EQ(item.flags(), 0);
    EXPECT_FALSE(item.hasItemID());
    EXPECT_TRUE(item.attributesValues().isEmpty());
    EXPECT_TRUE(item.attachedActions().isEmpty());
}

TEST(TavrelItemRecord, IdFlagsHiddenFromAttributeOrChildChildWins) {
    struct Case {
        const char* xml;
        // Each row gives the expected id, and a null pointer means the element must be refused.
        const char* id;  // nullptr: no item
        int flags;
        bool hidden;
    };
    // A child attribute beats the element's own attribute: id 1 with a child value of 2 gives 2,
    // and flags 3 with a child value of 1 gives 1. Flags take the leading number after any blanks,
    // so " 12abc" gives 12, while "x" gives 0. A child without refID is ignored, so its value 9
    // never becomes the id. An empty id counts as no id.
    const Case cases[] = {
        {R"(<tavrelItem id="7"/>)", "7", 0, false},
        {R"(<tavrelItem><attribute refID="id"><value>8</value></attribute></tavrelItem>)", "8", 0, false},
        {R"(<tavrelItem id="1"><attribute refID="id"><value>2</value></attribute></tavrelItem>)", "2", 0, false},
        {R"(<tavrelItem id="1" flags="3" hidden="true"/>)", "1", 3, true},
        {R"(<tavrelItem id="1" flags="3"><attribute refID="flags"><value>1</value></attribute></tavrelItem>)", "1", 1, false},
        {R"(<tavrelItem id="1" flags="x"/>)", "1", 0, false},
        {R"(<tavrelItem id="1" flags=" 12abc"/>)", "1", 12, false},
        {R"(<tavrelItem id="1" hidden="YES"/>)", "1", 0, true},
        {R"(<tavrelItem id="1" hidden="1"/>)", "1", 0, true},
        {R"(<tavrelItem id="1" hidden="false"/>)", "1", 0, false},
        {R"(<tavrelItem id="1" hidden="0"/>)", "1", 0, false},
        {R"(<tavrelItem id="1" hidden="true"><attribute refID="hidden"><value>false</value></attribute></tavrelItem>)", "1", 0, false},
        {R"(<tavrelItem name="x"/>)", nullptr, 0, false},
        {R"(<tavrelItem id=""/>)", nullptr, 0, false},
        {R"(<tavrelItem><attribute><value>9</value></attribute></tavrelItem>)", nullptr, 0, false},
    };
    for (const auto& c : cases) {
        const TavrelItemPtr item = readItem(QString::fromUtf8(c.xml));
        if (!c.id) {
            EXPECT_EQ(item, nullptr) << c.xml;
            // There is no item to inspect in a refused row, so the field checks below are skipped.
            continue;
        }
        ASSERT_NE(item, nullptr) << c.xml;
        EXPECT_EQ(item->itemID(), QString::fromUtf8(c.id)) << c.xml;
        EXPECT_EQ(item->flags(), c.flags) << c.xml;
        EXPECT_EQ(item->hidden(), c.hidden) << c.xml;
        EXPECT_FALSE(item->isNew()) << c.xml;
        // These three are lifted into fields of the item and must not also stay in the value map,
        // whichever form they arrived in.
        for (const char* gone : {"id", "flags", "hidden"}) EXPECT_FALSE(item->attributesValues().contains(gone)) << c.xml;
    }
}

TEST(TavrelItemRecord, ValuesFromElementAttributesAndChildren) {
    const TavrelItemPtr item = readItem(QStringLiteral(
        R"(<tavrelItem id="5" version="2.1" secure="yes" name="fromAttribute">
             <attribute refID="name"><value>fromChild</value></attribute>
             <attribute refID="empty"><value/></attribute>
             <attribute refID="noValue"/>
             <attribute><value>skipped: no refID</value></attribute>
             <attribute refID="twice"><value>first</value><value>second</value></attribute>
             <attribute refID="cdata"><value><![CDATA[a<b]]></value></attribute>
           </tavrelItem>)"));
    ASSERT_NE(item, nullptr);
    const AttributeValues& v = item->attributesValues();
    // The seven are version, secure, name, empty, noValue, twice and cdata. The id has its own
    // field, the child without refID is dropped, and name counts once although it is given twice.
    EXPECT_EQ(v.size(), 7);
    EXPECT_EQ(v.value("version").text(), "2.1");
    EXPECT_EQ(v.value("secure").text(), "yes");
    EXPECT_EQ(v.value("name").text(), "fromChild");
    // In Qt a null string compares equal to an empty one, so the text check alone would not prove
    // that the key was stored.
    ASSERT_TRUE(v.contains("empty"));
    EXPECT_EQ(v.value("empty").text(), "");
    ASSERT_TRUE(v.contains("noValue"));
    EXPECT_EQ(v.value("noValue").text(), "");
    // Only the first value element of an attribute is used; the second is ignored.
    EXPECT_EQ(v.value("twice").text(), "first");
    EXPECT_EQ(v.value("cdata").text(), "a<b");
}

TEST(TavrelItemRecord, ValueTextIsDecodedOnceMore) {
    struct Case {
        const char* documentText;
        const char* stored;
    };
    // Replacement order matters in the fifth row. The parser leaves "&amp;lt;", and decoding &amp;
    // first exposes a "&lt;" that is then decoded as well. With the order reversed the text would
    // stop at "&lt;".
    const Case cases[] = {
        {"a&amp;amp;b", "a&b"},     // the parser yields "&amp;", decoded again
        {"a&amp;b", "a&b"},         // the parser yields "&", which stays
        {"&amp;lt;tag&amp;gt;", "<tag>"},
        {"&amp;quot;q&amp;quot;", "\"q\""},
        {"&amp;amp;lt;", "<"},      // "&amp;" first, then "&lt;"
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        // arg() inserts the text unchanged, so its references are markup to the parser and get
        // decoded there once before the item sees them.
        const TavrelItemPtr item = readItem(QStringLiteral("<tavrelItem id=\"1\"><attribute refID=\"t\"><value>%1</value></attribute></tavrelItem>")
                                                .arg(QString::fromUtf8(c.documentText)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->valueText("t"), QString::fromUtf8(c.stored)) << c.documentText;
    }
}

TEST(TavrelItemRecord, ListValuesHoldNestedItemsAndSkipThoseWithoutId) {
    const TavrelItemPtr item = readItem(QStringLiteral(
        R"(<tavrelItem id="p">
             <attribute refID="children"><value type="List">
               <tavrelItem id="a"><attribute refID="title"><value>A</value></attribute></tavrelItem>
               <tavrelItem><attribute refID="title"><value>no id</value></attribute></tavrelItem>
               <other id="z"/>
               <tavrelItem id="b" hidden="true"/>
             </value></attribute>
             <attribute refID="emptyList"><value type="List"/></attribute>
             <attribute refID="notList"><value type="list">text</value></attribute>
           </tavrelItem>)"));
    ASSERT_NE(item, nullptr);
    const TavrelItemListPtr list = item->valueList("children");
    ASSERT_NE(list, nullptr);
    // Four child elements give two entries: the tavrelItem without an id is dropped, and so is the
    // element named other, although it has an id.
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0)->itemID(), "a");
    EXPECT_EQ(list->at(0)->valueText("title"), "A");
    EXPECT_EQ(list->at(1)->itemID(), "b");
    EXPECT_TRUE(list->at(1)->hidden());
    // A list value without children is an empty list, not null. Null is the answer for a value
    // that is not a list, so callers can tell the two apart.
    ASSERT_NE(item->valueList("emptyList"), nullptr);
    EXPECT_TRUE(item->valueList("emptyList")->isEmpty());
    // The type is matched with its exact case: "list" in lower case makes an ordinary text value.
    EXPECT_EQ(item->valueList("notList"), nullptr);
    EXPECT_EQ(item->valueText("notList"), "text");
    EXPECT_TRUE(item->valueText("children").isNull());
}

TEST(TavrelItemRecord, CustomActionsAreReadUnderTheirNames) {
    const TavrelItemPtr item = readItem(QStringLiteral(
        R"(<tavrelItem id="1">
             <customAction id="c1" action="book" label="Book it" confirmation="YES" inputType="Email" inputDescription="Your e-mail"/>
             <customAction action="note" label="Add a note" inputType="Simple"/>
             <customAction label="no name"/>
           </tavrelItem>)"));
    ASSERT_NE(item, nullptr);
    const AttachedActions& actions = item->attachedActions();
    // The map is keyed by the action attribute, so the third element, which has only a label,
    // cannot be stored.
    ASSERT_EQ(actions.size(), 2);
    const ToolbarActionPtr book = actions.value("book");
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->isCustom());
    EXPECT_EQ(book->actionID(), "c1");
    EXPECT_EQ(book->label(), "Book it");
    EXPECT_TRUE(book->needConfirmation());
    // The input type is kept as a number: "Email" gives 2 and "Simple" gives 1.
    EXPECT_EQ(book->inputType(), 2);
    EXPECT_EQ(book->inputDescription(), "Your e-mail");
    EXPECT_EQ(actions.value("note")->inputType(), 1);
    EXPECT_FALSE(actions.value("note")->needConfirmation());
}

TEST(TavrelItemRecord, EqualityAndHashFollowTheId) {
    const TavrelItemPtr a = makeItem("1", {{"t", "x"}});
    // Same id but different text under t, so the equality below can only come from the id.
    const TavrelItemPtr b = makeItem("1", {{"t", "y"}});
    auto source = std::make_shared<Source>();
    source->setItemID("1");
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_TRUE(*a == *b);
    EXPECT_TRUE(a->isEqual(source.get()));  // any kind of item
    // Equal items must have equal hashes, or hashed containers would treat them as different keys.
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(makeItem("2").get()));
    EXPECT_FALSE(a->isEqual(nullptr));
}

TEST(TavrelItemRecord, CopySharesNestedListsAndActionsButNotTheMaps) {
    const TavrelItemPtr original = readItem(QStringLiteral(
        R"(<tavrelItem id="9" flags="2" hidden="1"><attribute refID="t"><value>x</value></attribute>
           <attribute refID="l"><value type="List"><tavrelItem id="n"/></value></attribute>
           <customAction action="go" label="Go"/></tavrelItem>)"));
    ASSERT_NE(original, nullptr);
    original->setIdentifier("title");
    original->setParentID("parent");
    original->setIsNew(true);
    const TavrelItemPtr copy = original->copyWithZone();
    EXPECT_EQ(copy->itemID(), "9");
    EXPECT_EQ(copy->identifier(), "title");
    // The parent id was set on the original but is not carried over, unlike the identifier, flags,
    // hidden and new marks.
    EXPECT_TRUE(copy->parentID().isNull());
    EXPECT_EQ(copy->flags(), 2);
    EXPECT_TRUE(copy->hidden());
    EXPECT_TRUE(copy->isNew());
    // This compares pointers. A nested item edited through the copy therefore changes in the
    // original too.
    EXPECT_EQ(copy->valueList("l"), original->valueList("l"));  // the same list object
    EXPECT_EQ(copy->attachedActions().value("go"), original->attachedActions().value("go"));
    // Replacing a whole entry touches only the copy's own map, which is why the original keeps
    // "x".
    copy->setValue("t", "changed");
    EXPECT_EQ(original->valueText("t"), "x");  // the maps are new

    auto src = std::make_shared<Source>();
    src->setItemID("s");
    // Copying has to keep the concrete type. A plain TavrelItem as the result would make the cast
    // give null.
    EXPECT_NE(std::dynamic_pointer_cast<Source>(src->mutableCopyWithZone()), nullptr);
    auto it = std::make_shared<Item>();
    EXPECT_NE(std::dynamic_pointer_cast<Item>(it->copyWithZone()), nullptr);
}

TEST(TavrelItemRecord, WrittenElementShape) {
    const TavrelItemPtr item = makeItem("42", {{"title", "Fish & <Chips> \"today\""}});
    item->setHidden(false);
    item->setFlags(3);
    item->setIdentifier("title");
    XmlElement items;
    // The call returns the whole document and points items at its tavrelItems element.
    // buildXmlElement then adds the new element below it, so the later toString() on doc includes
    // the item.
    const XmlDocument doc = Util::createTavrelItemsEnvelope(&items);
    const XmlElement element = item->buildXmlElement(items);
    EXPECT_EQ(element.name(), "tavrelItem");
    EXPECT_EQ(element.attribute("id"), "42");
    const auto attributes = element.children("attribute");
    // Only title and hidden are written as children; the id goes on the element itself.
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].attribute("refID"), "title");
    // text() gives the unescaped value, while the escaped form appears only in the serialized
    // document checked further down.
    EXPECT_EQ(attributes[0].firstChild("value").text(), "Fish & <Chips> \"today\"");
    EXPECT_EQ(attributes[1].attribute("refID"), "hidden");  // always last
    EXPECT_EQ(attributes[1].firstChild("value").text(), "false");
    // Ordinary XML escaping on the wire; flags and identifier are not written.
    const QString wire = doc.toString();
    EXPECT_TRUE(wire.contains("<Tavrel><tavrelItems><tavrelItem id=\"42\">")) << wire.toStdString();
    // Quotes need no escaping in element text, so they stay as they are, unlike & and the angle
    // brackets.
    EXPECT_TRUE(wire.contains("Fish &amp; &lt;Chips&gt; \"today\"")) << wire.toStdString();
    EXPECT_FALSE(wire.contains("flags"));
    EXPECT_FALSE(wire.contains("identifier"));
}

TEST(TavrelItemRecord, RoundTripKeepsIdValuesAndHiddenAndLosesTheRest) {
    struct Case {
        const char* value;
        const char* readBack;
    };
    // Reading decodes once more than writing encodes. "&amp;" is written as "&amp;amp;", the
    // parser turns that back into "&amp;", and the item's own decoding leaves "&". "a & b"
    // survives because the extra pass finds no reference in it.
    const Case cases[] = {
        {"plain", "plain"},
        {"a & b < c > d \"e\"", "a & b < c > d \"e\""},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"", ""},
        // Texts that themselves hold references lose them by design.
        {"&amp;", "&"},
        {"&lt;b&gt;", "<b>"},
    };
    for (const auto& c : cases) {
        for (bool hidden : {true, false}) {
            const TavrelItemPtr item = makeItem("r1", {{"v", QString::fromUtf8(c.value)}, {"other", "o"}});
            item->setHidden(hidden);
            item->setFlags(5);
            // The action and the flags are set so that their absence after reading shows they are
            // not written, rather than never having been there.
            item->attachedActions().insert("go", std::make_shared<ToolbarAction>());
            const XmlDocument written = item->buildXmlDocument();
            const XmlDocument parsed = XmlDocument::parse(written.toBytes());
            const TavrelItemPtr back = TavrelItem::initWithXMLElement(parsed.root());
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->itemID(), "r1");
            EXPECT_EQ(back->valueText("v"), QString::fromUtf8(c.readBack)) << c.value;
            EXPECT_EQ(back->valueText("other"), "o");
            // Hidden is also written as a child attribute, but reading moves it back to its field,
            // so only v and other remain in the map.
            EXPECT_EQ(back->attributesValues().size(), 2);
            EXPECT_EQ(back->hidden(), hidden);
            EXPECT_EQ(back->flags(), 0);
            EXPECT_TRUE(back->attachedActions().isEmpty());
        }
    }
}

TEST(TavrelItemRecord, ListValuesRoundTripAsNestedItems) {
    const TavrelItemPtr item = makeItem("p");
    auto list = std::make_shared<TavrelItemList>();
    list->append(makeItem("a", {{"t", "A"}}));
    list->append(makeItem("b", {{"t", "B"}}));
    item->setValue("kids", ItemValue(list));
    // The list is written as nested tavrelItem elements inside the value. Each nested item needs
    // its id, because reading drops those without one.
    const XmlDocument parsed = XmlDocument::parse(item->buildXmlDocument().toBytes());
    const TavrelItemPtr back = TavrelItem::initWithXMLElement(parsed.root());
    ASSERT_NE(back, nullptr);
    const TavrelItemListPtr kids = back->valueList("kids");
    ASSERT_NE(kids, nullptr);
    ASSERT_EQ(kids->size(), 2);
    EXPECT_EQ(kids->at(1)->itemID(), "b");
    EXPECT_EQ(kids->at(1)->valueText("t"), "B");
}

TEST(TavrelItemRecord, MergeUpdatesNestedItemsById) {
    const TavrelItemPtr target = makeItem("t", {{"keep", "k"}, {"title", "old"}});
    target->setFlags(1);
    target->setHidden(true);
    auto targetList = std::make_shared<TavrelItemList>();
    // Pointers to the nested items are kept so that the checks after the merge can see whether
    // these very objects were updated.
    const TavrelItemPtr a = makeItem("A", {{"v", "a-old"}, {"x", "x"}});
    const TavrelItemPtr b = makeItem("B", {{"v", "b-old"}});
    targetList->append(a);
    targetList->append(b);
    target->setValue("list", ItemValue(targetList));
    const auto targetAction = std::make_shared<ToolbarAction>();
    target->attachedActions().insert("mine", targetAction);

    const TavrelItemPtr source = makeItem("t", {{"title", "new"}, {"added", "+"}});
    source->setFlags(7);
    source->setHidden(false);
    auto sourceList = std::make_shared<TavrelItemList>();
    sourceList->append(makeItem("A", {{"v", "a-new"}}));
    sourceList->append(makeItem("C", {{"v", "c"}}));
    source->setValue("list", ItemValue(sourceList));

    // The source comes first and the target second. Values are merged key by key; where both sides
    // hold a list, nested items are paired by id. A exists on both sides and gets the new v, B has
    // no partner and stays as it was, and C has no partner in the target and is left out. Flags
    // and hidden remain the target's own.
    TavrelItem::copyItemAttributeFromItem(*source, *target);
    EXPECT_EQ(target->valueText("title"), "new");
    EXPECT_EQ(target->valueText("added"), "+");
    EXPECT_EQ(target->valueText("keep"), "k");
    EXPECT_EQ(target->valueList("list"), targetList);  // stays in place
    ASSERT_EQ(targetList->size(), 2);                   // C is not added
    EXPECT_EQ(a->valueText("v"), "a-new");
    // The merge of a nested pair also works key by key, so x survives although the source's A
    // lacks it.
    EXPECT_EQ(a->valueText("x"), "x");
    EXPECT_EQ(b->valueText("v"), "b-old");
    EXPECT_EQ(target->flags(), 1);
    EXPECT_TRUE(target->hidden());
    EXPECT_EQ(target->attachedActions().value("mine"), targetAction);  // the source had none

    // A text replaces a list and a list replaces a text.
    const TavrelItemPtr s2 = makeItem("t", {{"list", "now text"}});
    s2->setValue("keep", ItemValue(sourceList));
    s2->attachedActions().insert("theirs", std::make_shared<ToolbarAction>());
    TavrelItem::copyItemAttributeFromItem(*s2, *target);
    EXPECT_EQ(target->valueText("list"), "now text");
    // When the target held a text, it takes over the source's list object itself, so both items
    // now share one list.
    EXPECT_EQ(target->valueList("keep"), sourceList);
    // A source that has actions replaces the target's whole action map instead of adding to it.
    EXPECT_TRUE(target->attachedActions().contains("theirs"));
    EXPECT_FALSE(target->attachedActions().contains("mine"));
}
