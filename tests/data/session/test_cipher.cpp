/*
 * Pins the text cipher's output: lower-case hex of AES-256-CBC with padding, the same for the same
 * text and key. The fixed answers catch a change that would make stored values unreadable, which a
 * round trip would miss because both directions would change together. Further cases cover key
 * length, input that cannot be deciphered and lenient hex parsing.
 */
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "data/session/AES256.h"

#include <QRegularExpression>

using namespace tavrel;

namespace {
// Must stay longer than 32 characters, as tests below cut it at 31 and 32 to show which part
// counts.
const QString kDefaultKey = QStringLiteral("qmzv8tyesbk3xu[]71wcupe94hrqnzo62mtyav5sbe0");
}

TEST(Cipher, DeploymentKeyDefaultsToTheBuiltInText) {
    EXPECT_EQ(AES256::deploymentKey(), kDefaultKey);
}

TEST(Cipher, KnownAnswersWithTheFirst32KeyBytesAndZeroIv) {
    // Computed independently with `openssl enc -aes-256-cbc` on the key's first
    // 32 bytes and an all-zero IV.
    EXPECT_EQ(AES256::encrypt("secret", kDefaultKey), "9302b2356151f3f3be49ff4b66a483a8");
    EXPECT_EQ(AES256::encrypt("0123456789abcdef", kDefaultKey),
              "c59260a4b01a5bf2e9dc17bfa8c30ef7005de194ccd8439094bef22ed460e2b5");
}

TEST(Cipher, HexFormIsLowerCaseTwoDigitsPerByteWithAFullPaddingBlock) {
    struct Case {
        QString text;
        int hexDigits;
    };
    // Padding adds 1 to 16 bytes: 15 characters plus 1 make one block, or 32 digits, while 16 plus
    // 16 and 17 plus 15 both make two, or 64.
    const QList<Case> cases = {{"", 32}, {"a", 32}, {"fifteen chars!!", 32}, {"0123456789abcdef", 64}, {"seventeen chars!!", 64}};
    for (const Case& c : cases) {
        const QString hex = AES256::encrypt(c.text, kDefaultKey);
        EXPECT_EQ(hex.size(), c.hexDigits) << c.text.toStdString();
        EXPECT_EQ(hex, hex.toLower());
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]*$").match(hex).hasMatch());
    }
}

TEST(Cipher, RoundTripAndDeterminism) {
    const QStringList texts = {"", "p", "hunter2", QString::fromUtf8("pässwörd ✓ 密码"), QString(100, 'x')};
    for (const QString& t : texts) {
        const QString hex = AES256::encrypt(t, kDefaultKey);
        EXPECT_EQ(AES256::encrypt(t, kDefaultKey), hex);
        const QString back = AES256::decrypt(hex, kDefaultKey);
        // Null and empty QStrings compare equal, so for the empty text this check alone tells
        // success from failure.
        EXPECT_FALSE(back.isNull());
        EXPECT_EQ(back, t);
        EXPECT_EQ(AES256::decrypt(hex.toUpper(), kDefaultKey), t);
    }
}

TEST(Cipher, OnlyTheFirst32KeyBytesCountAndShortKeysArePadded) {
    const QString first32 = kDefaultKey.left(32);
    EXPECT_EQ(AES256::encrypt("pw", first32), AES256::encrypt("pw", kDefaultKey));
    EXPECT_EQ(AES256::encrypt("pw", first32 + "different tail"), AES256::encrypt("pw", kDefaultKey));
    // With 31 characters the last key byte is a zero instead of a character, so the result must
    // differ.
    EXPECT_NE(AES256::encrypt("pw", kDefaultKey.left(31)), AES256::encrypt("pw", kDefaultKey));
    EXPECT_EQ(AES256::keyBytes("abc"), QByteArray("abc") + QByteArray(29, '\0'));
    EXPECT_EQ(AES256::keyBytes(kDefaultKey).size(), 32);
}

TEST(Cipher, DecipheringFailuresGiveNothing) {
    EXPECT_TRUE(AES256::decrypt("00112233", kDefaultKey).isNull());  // not a whole block
    // Even an empty text enciphers to a whole block, so empty hex is never valid input.
    EXPECT_TRUE(AES256::decrypt("", kDefaultKey).isNull());
    // A wrong key never gives the text back (its padding almost always fails).
    const QString hex = AES256::encrypt("hunter2", kDefaultKey);
    EXPECT_NE(AES256::decrypt(hex, "another key"), "hunter2");
}

TEST(Cipher, HexToDataSkipsOtherCharactersAndKeepsAnOddLastDigit) {
    struct Case {
        QString hex;
        QByteArray bytes;
    };
    // Separators are skipped even inside a pair: "0 a-f g f" leaves 0, a, f, f. A lone last digit
    // is the byte's value, so c gives 0x0c, not 0xc0.
    const QList<Case> cases = {
        {"", QByteArray()},
        {"0aff", QByteArray("\x0a\xff", 2)},
        {"0A:FF", QByteArray("\x0a\xff", 2)},
        {"0 a-f g f", QByteArray("\x0a\xff", 2)},
        {"abc", QByteArray("\xab\x0c", 2)},
        {"zz", QByteArray()},
    };
    for (const Case& c : cases) EXPECT_EQ(AES256::hexToData(c.hex), c.bytes) << c.hex.toStdString();
}
