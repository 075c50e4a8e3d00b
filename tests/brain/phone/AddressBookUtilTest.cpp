/*
 * Checks how a person's phone numbers are grouped by label and how the address book is offered as
 * a numbered list of named people. The fixture installs a fake book as the shared one; tests fill
 * it and then call the static AddressBookUtil functions, which read from it. Names, numbers, count
 * and filter have to agree on one numbering, since a position obtained from one is passed to
 * another.
 */
#include <gtest/gtest.h>

#include "brain/core/QtPrinters.h"
#include "brain/phone/AddressBookUtil.h"
#include "brain/phone/PhoneNumber.h"
#include "platform/contacts/testing/FakeAddressBook.h"

using namespace tavrel;
using tavrel::fakes::FakeAddressBook;

namespace {

// Writes each group as label:number,number, so one comparison covers labels, grouping and order.
QStringList describe(const QList<PhoneNumber>& records) {
    QStringList out;
    for (const PhoneNumber& r : records) out << r.getLabel() + ':' + r.getNumbers().join(',');
    return out;
}

class AddressBookUtilTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeAddressBook> book = std::make_shared<FakeAddressBook>();
    void SetUp() override { AddressBook::setShared(book); }
    // The shared book is global state, so it is taken out again before another test runs.
    void TearDown() override { AddressBook::setShared(nullptr); }
};

}  // namespace

TEST(PhoneNumberTest, EqualityIsTheLabelAndClearKeepsTheSelection) {
    PhoneNumber a("home", {"1"});
    PhoneNumber b("home", {"2", "3"});
    // The numbers differ, 1 against 2 and 3, but only the label counts. Equal objects must also
    // have equal hashes.
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == PhoneNumber("mobile", {"1"}));

    PhoneNumber empty;
    EXPECT_TRUE(empty.getLabel().isNull());
    EXPECT_TRUE(empty.getNumbers().isEmpty());
    EXPECT_EQ(empty.getSelectedNumber(), 0);

    b.addNumber("4").addNumber("5");
    EXPECT_EQ(b.getNumbers(), QStringList({"2", "3", "4", "5"}));
    // The selection is a zero-based index into 2, 3, 4, 5, so 2 picks "4".
    b.setSelectedNumber(2);
    EXPECT_EQ(b.selectedNumberValue(), "4");
    b.clear();
    EXPECT_TRUE(b.getLabel().isNull());
    EXPECT_TRUE(b.getNumbers().isEmpty());
    // The kept index 2 now points past an empty list, so the value has to come back as a null
    // string.
    EXPECT_EQ(b.getSelectedNumber(), 2);
    EXPECT_TRUE(b.selectedNumberValue().isNull());  // never reads past the list

    EXPECT_TRUE(PhoneNumber("work", {"7"}).description().endsWith(" : [work:(7)]"));
}

TEST_F(AddressBookUtilTest, NumbersAreGroupedByLowerCasedLabel) {
    // 111 and 333 end up together although 222 stands between them. Groups follow the first
    // appearance of their label, so mobile precedes home.
    book->add("Ann", {{"mobile", "111"}, {"home", "222"}, {"mobile", "333"}});
    book->add("Bob", {{"Work", "1"}, {"WORK", "2"}, {"work", "3"}, {"Other", "4"}});
    book->add("Cy");
    EXPECT_EQ(describe(AddressBookUtil::getContactNumbersByIndex(0)), QStringList({"mobile:111,333", "home:222"}));
    EXPECT_EQ(describe(AddressBookUtil::getContactNumbersByIndex(1)), QStringList({"work:1,2,3", "other:4"}));
    EXPECT_TRUE(AddressBookUtil::getContactNumbersByIndex(2).isEmpty());
    // The order is the same on every call.
    EXPECT_EQ(describe(AddressBookUtil::getContactNumbersByIndex(0)), QStringList({"mobile:111,333", "home:222"}));
}

TEST_F(AddressBookUtilTest, PositionsOutsideTheListGiveNothing) {
    book->add("Ann", {{"mobile", "1"}}).add("Bob", {{"home", "2"}});
    EXPECT_EQ(AddressBookUtil::getContactsCount(), 2);
    EXPECT_EQ(AddressBookUtil::getContactNameByIndex(1), "Bob");
    // With two people the valid positions are 0 and 1, so 2 is the first one past the end.
    for (int position : {2, -1, 1000}) {
        SCOPED_TRACE(position);
        EXPECT_TRUE(AddressBookUtil::getContactNameByIndex(position).isNull());
        EXPECT_TRUE(AddressBookUtil::getContactNumbersByIndex(position).isEmpty());
    }
}

TEST_F(AddressBookUtilTest, ANamelessPersonDoesNotShiftTheOthers) {
    book->add("Ann", {{"mobile", "111"}});
    // This person and the next have numbers but no usable name, so they take no position, and Bob,
    // stored fourth, becomes position 1.
    book->add(QString(), {{"mobile", "999"}});  // no name at all
    book->add("   ", {{"home", "998"}});         // a blank name
    book->add("Bob", {{"home", "222"}});
    EXPECT_EQ(AddressBookUtil::getContactsListNames(), QStringList({"Ann", "Bob"}));
    EXPECT_EQ(AddressBookUtil::getContactsCount(), 2);
    // Position 1 of the names (and of the grammar and the filter) is Bob.
    EXPECT_EQ(AddressBookUtil::getContactNameByIndex(1), "Bob");
    EXPECT_EQ(describe(AddressBookUtil::getContactNumbersByIndex(1)), QStringList({"home:222"}));
    // The filter returns positions as strings, in the same numbering that leaves out nameless
    // people.
    EXPECT_EQ(AddressBookUtil::filterContactsByName("bo"), QStringList({"1"}));
}

TEST_F(AddressBookUtilTest, FilterIgnoresCaseAndDiacritics) {
    // Positions run from 0 for Ann Lee to 4 for Bob. A match may lie anywhere in the name, so "an"
    // also finds Joan and Dana.
    book->add("Ann Lee").add(QString::fromUtf8("Zoë Ángel")).add("Joan").add("Dana").add("Bob");
    struct Row {
        QString letters;
        QStringList positions;
    };
    const std::vector<Row> rows = {
        {"ann", {"0"}},                     // at the start
        {"OA", {"2"}},                      // in the middle, upper case
        {"lee", {"0"}},                     // at the end
        {"an", {"0", "1", "2", "3"}},       // "Ángel" without its accent
        {QString::fromUtf8("zoe"), {"1"}},  // "ë" as "e"
        {QString::fromUtf8("ÁNG"), {"1"}},
        {"j o", {"2"}},                     // blanks between spelled letters
        {"xyz", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.letters.toStdString());
        EXPECT_EQ(AddressBookUtil::filterContactsByName(row.letters), row.positions);
    }
}

TEST_F(AddressBookUtilTest, EachOperationOpensTheBookAnew) {
    book->add("Ann");
    EXPECT_EQ(AddressBookUtil::getContactsCount(), 1);
    book->add("Bob");
    EXPECT_EQ(AddressBookUtil::getContactsCount(), 2);
    // Two counts made two reads, one per call. Keeping the people between calls would have missed
    // Bob.
    EXPECT_EQ(book->reads, 2);
}
