/*
 * Checks that vCard text becomes contact cards with a composed name and labelled phone numbers,
 * and that the address book reads such a file from the documents folder. The parser tests feed
 * small texts to VCardReader and compare names and "label=value" strings. The address book tests
 * work on a temporary folder and on the shared book, which is process-wide and therefore set back
 * at the end.
 */
#include <gtest/gtest.h>

#include "brain/core/QtPrinters.h"
#include "support/TestSupport.h"
#include "platform/contacts/AddressBook.h"
#include "platform/contacts/VCardReader.h"

using namespace tavrel;

namespace {

// Joins label and number into one string, so that a single list comparison covers labels, values
// and their order.
QStringList phonesOf(const ContactCard& card) {
    QStringList out;
    for (const ContactPhone& p : card.phones) out << p.label + '=' + p.value;
    return out;
}

}  // namespace

TEST(VCardReader, ReadsNamesAndTypedNumbers) {
    const QByteArray text =
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "N:Smith;John;;;\r\n"
        "FN:John Smith\r\n"
        "TEL;TYPE=CELL:+1 555 0100\r\n"
        "TEL;TYPE=HOME,VOICE:(555) 0101\r\n"
        "TEL;type=work;type=pref:555-0102\r\n"
        "TEL:555 0103\r\n"
        "TEL;TYPE=FAX:555 0104\r\n"
        "END:VCARD\r\n";
    const auto cards = VCardReader::parse(text);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].compositeName, "John Smith");
    // A number with several types takes the label of the one that is known: "work" wins over
    // "pref", and "home" over "voice". A fax and a number without any type both become "other".
    EXPECT_EQ(phonesOf(cards[0]), QStringList({"mobile=+1 555 0100", "home=(555) 0101", "work=555-0102",
                                               "other=555 0103", "other=555 0104"}));
}

TEST(VCardReader, NameFromPartsWhenThereIsNoFormattedName) {
    struct Row {
        const char* lines;
        QString name;  // null: no name
    };
    // The parts of N come as family, given, middle, prefix and suffix, but are shown as prefix,
    // given, middle, family, suffix. Empty parts leave no extra space, and an escaped semicolon
    // does not split a part: "O\;Brien" stays one family name.
    const std::vector<Row> rows = {
        {"N:Smith;John;;;\n", "John Smith"},
        {"N:van Dijk;Anna;Maria;Dr.;PhD\n", "Dr. Anna Maria van Dijk PhD"},
        {"N:;Cher;;;\n", "Cher"},
        {"N:O\\;Brien;Pat\n", "Pat O;Brien"},
        {"FN:   \nN:Lee;Ann\n", "Ann Lee"},  // a blank FN counts as none
        {"N:;;;;\n", QString()},
        {"TEL:1\n", QString()},
        {"FN:First\nFN:Second\n", "First"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        const auto cards = VCardReader::parse(QByteArray("BEGIN:VCARD\n") + row.lines + "END:VCARD\n");
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(cards[0].compositeName, row.name);
        // A null QString compares equal to an empty one, so the missing name needs this separate
        // check.
        EXPECT_EQ(cards[0].compositeName.isNull(), row.name.isNull());
    }
}

TEST(VCardReader, LabelsForTypes) {
    struct Row {
        QList<QString> types;
        const char* label;
    };
    const std::vector<Row> rows = {
        {{"cell"}, "mobile"},       {{"mobile"}, "mobile"}, {{"iphone"}, "mobile"}, {{"voice", "cell"}, "mobile"},
        {{"home", "voice"}, "home"}, {{"work"}, "work"},   {{"pref"}, "other"},    {{}, "other"},
    };
    for (const auto& row : rows) EXPECT_EQ(VCardReader::labelForTypes(row.types), row.label);
}

// In quoted-printable a "=" at the line end joins the next line, so the two halves give one name.
// A line starting with a space continues the line before without that space: "07" and " 01" give
// "0701". The second card is in ISO-8859-1, where the byte fc is "ü".
TEST(VCardReader, Version21BareTypesQuotedPrintableAndFolding) {
    const QByteArray text =
        "BEGIN:VCARD\n"
        "VERSION:2.1\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9 =\n"
        "Garc=C3=ADa\n"
        "TEL;CELL;VOICE:0700\n"
        "TEL;HOME:07\n"
        " 01\n"
        "END:VCARD\n"
        "BEGIN:VCARD\n"
        "N;CHARSET=ISO-8859-1:M\xfcller;J\xfcrgen\n"
        "END:VCARD\n";
    const auto cards = VCardReader::parse(text);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].compositeName, QString::fromUtf8("José García"));
    EXPECT_EQ(phonesOf(cards[0]), QStringList({"mobile=0700", "home=0701"}));
    EXPECT_EQ(cards[1].compositeName, QString::fromUtf8("Jürgen Müller"));
}

TEST(VCardReader, CustomLabelsOfGroupsAndTelAddresses) {
    const QByteArray text =
        "BEGIN:VCARD\n"
        "VERSION:4.0\n"
        "FN:Ana\n"
        "item1.TEL;TYPE=voice:111\n"
        "item1.X-ABLabel:Office\n"
        "item2.TEL:222\n"
        "ITEM2.X-ABLABEL:_$!<Mobile>!$_\n"
        "TEL;VALUE=uri;TYPE=\"home,voice\":tel:+351-21-000\n"
        "END:VCARD\n";
    const auto cards = VCardReader::parse(text);
    ASSERT_EQ(cards.size(), 1);
    // The custom label belongs to the number with the same group prefix, compared without regard
    // to case, and may come after it. It outranks the TYPE, the wrapping around "Mobile" is
    // removed, a quoted type list is split at its comma, and "tel:" is not part of the number.
    EXPECT_EQ(phonesOf(cards[0]), QStringList({"Office=111", "Mobile=222", "home=+351-21-000"}));
}

TEST(VCardReader, SurvivesMalformedCards) {
    const QByteArray text =
        "garbage before any card\n"
        "FN:Outside\n"
        "BEGIN:VCARD\n"
        "FN;Broken no colon here\n"
        "this line has no colon\n"
        ":\n"
        "FN:Kept\n"
        "TEL;TYPE=CELL:\n"          // empty number
        "TEL;TYPE=\"unclosed:123\n"  // a quote that never closes
        "BEGIN:VCARD\n"              // a card that never ended
        "FN:Second\n"
        "TEL:42\n"
        "END:VCARD\n"
        "END:VCARD\n"
        "BEGIN:VCARD\n"
        "FN:Cut off at the end\n"
        "TEL:7";
    const auto cards = VCardReader::parse(text);
    // A new BEGIN closes the unfinished card "Kept", the surplus END is ignored, and the end of
    // the text closes the last card. That makes three, and the FN outside any card counts for
    // nothing.
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].compositeName, "Kept");
    EXPECT_TRUE(cards[0].phones.isEmpty());
    EXPECT_EQ(cards[1].compositeName, "Second");
    EXPECT_EQ(phonesOf(cards[1]), QStringList({"other=42"}));
    EXPECT_EQ(cards[2].compositeName, "Cut off at the end");
    EXPECT_EQ(phonesOf(cards[2]), QStringList({"other=7"}));

    EXPECT_TRUE(VCardReader::parse("").isEmpty());
    // The length is given because the bytes start with zeros, at which a plain C string would end.
    EXPECT_TRUE(VCardReader::parse(QByteArray("\0\0\xff\xfe", 4)).isEmpty());
}

TEST(VCardReader, UnescapesValues) {
    // Unknown escapes such as "\x", and a backslash at the very end, are kept as they are.
    EXPECT_EQ(VCardReader::unescapeValue("a\\,b\\;c\\\\d\\ne\\Nf\\x"), "a,b;c\\d\ne\nf\\x");
    EXPECT_EQ(VCardReader::unescapeValue("trailing\\"), "trailing\\");
}

TEST(VCardAddressBook, ReadsContactsFromTheDocumentsFolderEachTime) {
    // Has to exist before the book, whose path is expected to lie in the temporary documents
    // folder.
    test::TempFolders folders;
    VCardAddressBook book;
    EXPECT_EQ(book.path(), folders.documentPath("contacts.vcf"));
    EXPECT_TRUE(book.allPeople().isEmpty());  // no file yet

    ASSERT_TRUE(test::writeFile(folders.documentPath("contacts.vcf"), "BEGIN:VCARD\nFN:One\nEND:VCARD\n"));
    ASSERT_EQ(book.allPeople().size(), 1);
    // The same book object must show the second contact, so it may not keep the list from its
    // earlier read.
    ASSERT_TRUE(test::writeFile(folders.documentPath("contacts.vcf"),
                                "BEGIN:VCARD\nFN:One\nEND:VCARD\nBEGIN:VCARD\nFN:Two\nEND:VCARD\n"));
    const auto people = book.allPeople();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[1].compositeName, "Two");
}

TEST(VCardAddressBook, SharedBookCanBeReplaced) {
    class Empty : public AddressBook {
    public:
        QList<ContactCard> allPeople() override { return {ContactCard{"Only", {}}}; }
    };
    AddressBook::setShared(std::make_shared<Empty>());
    EXPECT_EQ(AddressBook::shared()->allPeople().size(), 1);
    // Passing null brings back the file-based book and also keeps the test's class from staying in
    // use.
    AddressBook::setShared(nullptr);
    EXPECT_NE(dynamic_cast<VCardAddressBook*>(AddressBook::shared().get()), nullptr);
}
