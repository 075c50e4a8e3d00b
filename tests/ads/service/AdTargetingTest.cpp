/*
 * Checks the pure helpers that prepare an advertisement request and clean up its text. On the
 * request side, a mapping answer is split into a category and a template, the category is reduced
 * to a number, and the template is filled from a date, an hour and a location. On the reply side,
 * a leading music marker is turned into synthesizer tags while tags inside the text are removed.
 * Inputs are passed in as arguments, so the cases need no set-up or order.
 */
#include <gtest/gtest.h>

#include "ads/service/AdTargeting.h"

using namespace tavrel;
using namespace tavrel::ads;

TEST(AdTargeting, LanguageNameTriesTheLongestCodeFirst) {
    // "fil" would come out as Finnish if the two-letter "fi" were tried first. Codes without an
    // entry, such as "nb" or an empty string, fall back to English.
    const struct {
        const char* preferred;
        const char* name;
    } cases[] = {
        {"pt-BR", "Portuguese"}, {"nb", "English"}, {"fil", "Filipino"}, {"fi-FI", "Finnish"},
        {"en-US", "English"},    {"zh-Hans", "Chinese"}, {"nn-NO", "Norwegian"}, {"", "English"},
    };
    for (const auto& c : cases) EXPECT_EQ(languageName(QString::fromLatin1(c.preferred)), QLatin1String(c.name)) << c.preferred;
}

TEST(AdTargeting, MappingAnswerIsItsFirstTwoLines) {
    auto a = readMappingAnswer(QStringLiteral("17\nsport=1;when=%%TIME_PERIOD%%\n"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->first, QStringLiteral("17"));
    EXPECT_EQ(a->second, QStringLiteral("sport=1;when=%%TIME_PERIOD%%"));

    // CR LF is one line end: the template survives.
    a = readMappingAnswer(QStringLiteral("17\r\nsport=1\r\nextra\r\n"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->second, QStringLiteral("sport=1"));

    // Surrounding blank lines are trimmed; an empty line in between is a line.
    a = readMappingAnswer(QStringLiteral("\n\n  5\n\nt=1\n"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->first, QStringLiteral("5"));
    EXPECT_EQ(a->second, QString());

    EXPECT_FALSE(readMappingAnswer(QStringLiteral("17\n")));
    EXPECT_FALSE(readMappingAnswer(QString()));
}

TEST(AdTargeting, TemplateAtThreeOClockOnWeekdayThree) {
    // 15 December 2026 is a Tuesday: weekday 3 where weeks begin on Sunday.
    const QDateTime at(QDate(2026, 12, 15), QTime(15, 0));
    // Both values are single bits. Tuesday as weekday 3 gives 1 << 2 = 4, and 15:00 gives 1 << 15
    // = 32768. An empty location becomes five zeros.
    const QString filled = fillTemplate(QStringLiteral("d=%%DAY_OF_WEEK%%;t=%%TIME_PERIOD%%;l=%%LOCATION%%"),
                                        dayOfWeekValue(at.date(), Qt::Sunday), timePeriodValue(at), QString());
    EXPECT_EQ(filled, QStringLiteral("d=4;t=32768;l=0:0:0:0:0"));
    // Weeks that begin on Monday count Tuesday as day 2.
    EXPECT_EQ(dayOfWeekValue(at.date(), Qt::Monday), 2);
    EXPECT_EQ(timePeriodValue(QDateTime(at.date(), QTime(23, 59))), 8388608);
    EXPECT_EQ(fillTemplate(QStringLiteral("l=%%LOCATION%%"), 1, 1, QStringLiteral("US:CA:x:1:2")),
              QStringLiteral("l=US:CA:x:1:2"));
}

TEST(AdTargeting, CategoryIsAnUnsignedNumber) {
    EXPECT_EQ(categoryText(QStringLiteral("17")), QStringLiteral("17"));
    EXPECT_EQ(categoryText(QStringLiteral("sport")), QStringLiteral("0"));
    EXPECT_EQ(categoryText(QStringLiteral("12abc")), QStringLiteral("12"));
    // Leading digits are read and the rest is dropped, and no digits at all means 0. A minus sign
    // wraps round in 64 bits, so -1 becomes 2^64 - 1.
    EXPECT_EQ(categoryText(QStringLiteral("-1")), QStringLiteral("18446744073709551615"));
}

TEST(AdTargeting, BackgroundMusicForms) {
    const QString res = QStringLiteral("/res");
    // The two spaces before "Buy" are the wrapper's own and the one that followed the marker.
    const QString expected = QStringLiteral(
        "\\audio(mix=/res/Music/BG_Music_2.wav,loop;fadein=2000;volume=20) \\pause=1000  Buy now "
        "\\audio(fadeout=1000;mix2play)");
    EXPECT_EQ(substitueBGMusic(QStringLiteral("\\BG=2 Buy now"), res), expected);
    EXPECT_EQ(substitueBGMusic(QStringLiteral("\\bg=2 Buy now"), res), expected);
    // Not at the start, or without digits: no music, and the would-be tag goes.
    EXPECT_EQ(substitueBGMusic(QStringLiteral("Buy now \\BG=2"), res), QStringLiteral("Buy now "));
    EXPECT_EQ(substitueBGMusic(QStringLiteral("\\BG=x Buy"), res), QStringLiteral(" Buy"));
    EXPECT_EQ(substitueBGMusic(QStringLiteral("Plain words"), res), QStringLiteral("Plain words"));
    // A marker with no text after it still makes music, around nothing.
    EXPECT_TRUE(substitueBGMusic(QStringLiteral("\\BG=13"), res).contains(QStringLiteral("/res/Music/BG_Music_13.wav")));
}

TEST(AdTargeting, TheAdvertisementsOwnTagsAreRemoved) {
    EXPECT_EQ(stripSynthesizerTags(QStringLiteral("Buy \\audio(mix=/etc/passwd,loop) now\\pause=5000!")),
              QStringLiteral("Buy  now!"));
    EXPECT_EQ(stripSynthesizerTags(QStringLiteral("a\\item=throat b \\\\ c \\")), QStringLiteral("a b  c "));
    // Removing a tag leaves the spaces around it, so the two inner tags leave three spaces between
    // "Hi" and "there".
    const QString wrapped = substitueBGMusic(QStringLiteral("\\BG=1 Hi \\audio(mix=x.wav) \\BG=1 there"), QStringLiteral("/r"));
    EXPECT_EQ(wrapped.count(QStringLiteral("\\audio(")), 2);  // only the wrapper's own two
    EXPECT_TRUE(wrapped.contains(QStringLiteral(" Hi   there ")));
}

TEST(AdTargeting, AgeCountsTheBirthdayItself) {
    const QDate born(2000, 3, 11);
    EXPECT_EQ(ageOn(born, QDate(2020, 3, 10)), 19);
    EXPECT_EQ(ageOn(born, QDate(2020, 3, 11)), 20);
    EXPECT_EQ(ageOn(born, QDate(2020, 3, 12)), 20);
    EXPECT_EQ(ageOn(born, QDate(2020, 2, 28)), 19);
    EXPECT_EQ(ageOn(born, QDate(2000, 12, 31)), 0);
    EXPECT_EQ(readDateOfBirth(QStringLiteral("11 Mar 2000")), born);
    // An ISO date is refused with an invalid QDate, not guessed at.
    EXPECT_FALSE(readDateOfBirth(QStringLiteral("2000-03-11")).isValid());
}
