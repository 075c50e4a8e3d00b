/*
 * Checks that positions and id lookups in TavrelIndexedDictionary agree after each kind of change.
 * One helper supplies a fresh list of A, B and C, and another compares a list with the expected
 * ids in both directions, from position to element and from id back to position. A table test runs
 * one change per row on its own list. The remaining tests cover bad positions, repeated ids,
 * elements without an id and the array-based builders.
 */
#include <gtest/gtest.h>

#include "data/records/TavrelIndexedDictionary.h"

using namespace tavrel;

namespace {

TavrelItemPtr item(const QString& id) {
    auto i = std::make_shared<TavrelItem>();
    i->setItemID(id);
    return i;
}

TavrelIndexedDictionary abc() {
    TavrelIndexedDictionary list;
    list.addObject(item("A"));
    list.addObject(item("B"));
    list.addObject(item("C"));
    return list;
}

// Every element with an id is found at its own position.
void expectConsistent(const TavrelIndexedDictionary& list, const QStringList& ids) {
    // With a wrong count the loop below would only add noise. ASSERT returns from this helper
    // alone, so the calling test still goes on to its own checks.
    ASSERT_EQ(list.count(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        ASSERT_NE(list.objectAtIndex(i), nullptr) << i;
        EXPECT_EQ(list.objectAtIndex(i)->itemID(), ids[i]) << i;
        EXPECT_EQ(list.indexForID(ids[i]), i) << ids[i].toStdString();
        EXPECT_EQ(list.objectForID(ids[i]), list.objectAtIndex(i)) << ids[i].toStdString();
    }
}

}  // namespace

TEST(IndexedDictionary, PositionsAfterEachChange) {
    struct Case {
        const char* name;
        std::function<void(TavrelIndexedDictionary&)> change;
        QStringList after;
        // Ids that must not be found afterwards. For "replace unknown" this is D, which shows that
        // a replacement is not added when its target is missing.
        QStringList gone;
    };
    // Position 3 is the boundary of a three-element list: removing there changes nothing, while
    // inserting there appends. Removals and front insertions also shift later elements, so the
    // recorded positions must move too; after removing A, C goes from 2 to 1.
    const Case cases[] = {
        {"remove B by id", [](auto& l) { l.removeObjectForID("B"); }, {"A", "C"}, {"B"}},
        {"remove A by id", [](auto& l) { l.removeObjectForID("A"); }, {"B", "C"}, {"A"}},
        {"remove unknown id", [](auto& l) { l.removeObjectForID("X"); }, {"A", "B", "C"}, {"X"}},
        {"remove at 0", [](auto& l) { l.removeObjectAtIndex(0); }, {"B", "C"}, {"A"}},
        {"remove at 1", [](auto& l) { l.removeObjectAtIndex(1); }, {"A", "C"}, {"B"}},
        {"remove past the end", [](auto& l) { l.removeObjectAtIndex(3); }, {"A", "B", "C"}, {}},
        {"remove last", [](auto& l) { l.removeLastObject(); }, {"A", "B"}, {"C"}},
        {"replace A by D", [](auto& l) { l.replaceObjectForID("A", item("D")); }, {"D", "B", "C"}, {"A"}},
        {"replace unknown", [](auto& l) { l.replaceObjectForID("X", item("D")); }, {"A", "B", "C"}, {"D"}},
        {"replace at 2 by E", [](auto& l) { l.replaceObjectAtIndex(2, item("E")); }, {"A", "B", "E"}, {"C"}},
        {"insert at the end", [](auto& l) { l.insertObject(item("F"), 3); }, {"A", "B", "C", "F"}, {}},
        {"insert at the front", [](auto& l) { l.insertObject(item("F"), 0); }, {"F", "A", "B", "C"}, {}},
        {"add several", [](auto& l) { l.addObjectsFromArray(QList<TavrelItemPtr>{item("G"), item("H")}); },
         {"A", "B", "C", "G", "H"}, {}},
        {"remove all", [](auto& l) { l.removeAllObjects(); }, {}, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TavrelIndexedDictionary list = abc();
        c.change(list);
        expectConsistent(list, c.after);
        for (const QString& id : c.gone) {
            EXPECT_EQ(list.indexForID(id), 2147483647);
            EXPECT_EQ(list.objectForID(id), nullptr);
        }
    }
}

TEST(IndexedDictionary, OutOfRangeAndUnknownIds) {
    TavrelIndexedDictionary list = abc();
    EXPECT_EQ(list.objectAtIndex(3), nullptr);
    EXPECT_EQ(list.objectAtIndex(1000), nullptr);
    EXPECT_EQ(list.objectAtIndex(-1), nullptr);
    EXPECT_EQ(list.objectForID("never"), nullptr);
    // The constant and its literal value are both pinned, so a new value for kNotFound fails here.
    EXPECT_EQ(list.indexForID("never"), TavrelIndexedDictionary::kNotFound);
    EXPECT_EQ(list.indexForID("never"), 2147483647);
    TavrelIndexedDictionary empty;
    EXPECT_EQ(empty.lastObject(), nullptr);
    empty.removeLastObject();  // harmless on an empty list
    EXPECT_EQ(empty.count(), 0);
}

TEST(IndexedDictionary, SecondItemWithSameIdTakesTheRecord) {
    TavrelIndexedDictionary list = abc();
    const TavrelItemPtr first = list.objectAtIndex(0);
    const TavrelItemPtr again = item("A");
    // Ids need not be unique in the list. It now reads A, B, C, A, and the lookup follows the
    // newest A at position 3.
    list.addObject(again);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.objectAtIndex(0), first);  // still listed
    EXPECT_EQ(list.indexForID("A"), 3);
    EXPECT_EQ(list.objectForID("A"), again);
    // Removing the unrecorded first copy keeps the second one findable.
    list.removeObjectAtIndex(0);
    // Dropping position 0 moves the second copy from 3 to 2.
    EXPECT_EQ(list.indexForID("A"), 2);
    EXPECT_EQ(list.objectForID("A"), again);
}

TEST(IndexedDictionary, ElementsWithoutIdAreListedButNotRecorded) {
    TavrelIndexedDictionary list;
    list.addObject(item("A"));
    // An item without an id and a null pointer each take up a position, which puts B at 3.
    list.addObject(std::make_shared<TavrelItem>());
    list.addObject(nullptr);
    list.addObject(item("B"));
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.indexForID(""), 2147483647);
    EXPECT_EQ(list.indexForID("B"), 3);
    list.removeObjectAtIndex(1);
    // The first removal pulled the null element from 2 down to 1, so the same index removes it. B
    // moves from 3 to 2 and then to 1.
    list.removeObjectAtIndex(1);
    EXPECT_EQ(list.indexForID("B"), 1);
    EXPECT_EQ(list.lastObject()->itemID(), "B");
}

TEST(IndexedDictionary, BuiltFromArrayFilteredAndIterated) {
    auto built = TavrelIndexedDictionary::initWithArray({item("A"), item("B"), item("C")});
    expectConsistent(*built, {"A", "B", "C"});
    // The predicate reads itemID() without a null check, which suits this list because it has no
    // null elements. The result has positions of its own, with C at 1 instead of 2.
    auto filtered = built->filteredArrayUsingPredicate([](const TavrelItemPtr& i) { return i->itemID() != "B"; });
    expectConsistent(*filtered, {"A", "C"});
    QStringList seen;
    for (const TavrelItemPtr& i : *built) seen << i->itemID();
    EXPECT_EQ(seen, QStringList({"A", "B", "C"}));
    auto withCapacity = TavrelIndexedDictionary::arrayWithCapacity(10);
    EXPECT_EQ(withCapacity->count(), 0);
}
