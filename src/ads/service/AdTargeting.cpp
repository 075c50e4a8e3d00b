/*
 * Turns raw profile and mapping data into the values an advertisement request carries, and
 * prepares the advertisement text that comes back. A mapping answer is split into a category and a
 * template; the template is filled with bit values for the hour and weekday and with a location,
 * and the category becomes unsigned decimal. Returned text has its inline tags removed before the
 * library's music tags are put round it. The functions keep no state between calls apart from
 * constant tables and patterns, and unreadable input mostly falls back to a default or an empty
 * result.
 */
#include "ads/service/AdTargeting.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <vector>

namespace tavrel::ads {

namespace {
struct Language {
    const char* code;
    const char* name;
};
constexpr Language kLanguages[] = {
    {"ar", "Arabic"},    {"es", "Spanish"},   {"en", "English"},   {"ms", "Malay"},      {"fil", "Filipino"},
    {"ur", "Urdu"},      {"fr", "French"},    {"el", "Greek"},     {"pt", "Portuguese"}, {"hi", "Hindi"},
    {"zh", "Chinese"},   {"da", "Danish"},    {"fi", "Finnish"},   {"hu", "Hungarian"},  {"is", "Icelandic"},
    {"id", "Indonesian"}, {"fa", "Persian"},  {"he", "Hebrew"},    {"it", "Italian"},    {"ja", "Japanese"},
    {"nl", "Dutch"},     {"nn", "Norwegian"}, {"pl", "Polish"},    {"ru", "Russian"},    {"ko", "Korean"},
    {"sv", "Swedish"},   {"zu", "Zulu"},      {"th", "Thai"},
};

// Covers LF, VT, FF, CR, NEL and the Unicode line and paragraph separators, so an answer splits
// the same way whichever of them the server writes.
bool isLineEnd(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
}  // namespace

// The codes are compared as prefixes, so "fil-PH" matches both "fi" and "fil". Sorting by length
// first lets "fil" win wherever it stands in the table.
QString languageName(const QString& preferredLanguage) {
    std::vector<Language> byLength(std::begin(kLanguages), std::end(kLanguages));
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const Language& a, const Language& b) { return qstrlen(a.code) > qstrlen(b.code); });
    for (const Language& l : byLength)
        if (preferredLanguage.startsWith(QLatin1String(l.code))) return QString::fromLatin1(l.name);
    return QStringLiteral("English");
}

// "12\r\na=1" gives ("12", "a=1"). An empty second line is kept, so "12\n\nx" gives ("12", ""),
// and text after the second line is ignored.
std::optional<std::pair<QString, QString>> readMappingAnswer(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text.at(begin).isSpace() || isLineEnd(text.at(begin)))) ++begin;
    while (end > begin && (text.at(end - 1).isSpace() || isLineEnd(text.at(end - 1)))) --end;
    QStringList lines;
    QString line;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (!isLineEnd(c)) {
            line += c;
            continue;
        }
        lines.append(line);
        line.clear();
        // A server that writes CR LF means one line end, not an empty line.
        if (c == QLatin1Char('\r') && i + 1 < end && text.at(i + 1) == QLatin1Char('\n')) ++i;
        if (lines.size() >= 2) break;
    }
    // Trimming took off the final line end, so the last line is still in `line` and has to be
    // added here.
    if (lines.size() < 2) lines.append(line);
    if (lines.size() < 2) return std::nullopt;
    return std::make_pair(lines.at(0), lines.at(1));
}

// Hour 14 gives 16384. The clamp keeps the shift valid for an invalid time, whose hour is -1.
qint64 timePeriodValue(const QDateTime& local) { return qint64(1) << std::clamp(local.time().hour(), 0, 23); }

// Adding 7 keeps the remainder from going negative: with Sunday (7) first, Wednesday (3) gives
// weekday 4 and the value 8.
qint64 dayOfWeekValue(const QDate& date, Qt::DayOfWeek firstDayOfWeek) {
    const int weekday = ((date.dayOfWeek() - int(firstDayOfWeek) + 7) % 7) + 1;  // 1..7
    return qint64(1) << (weekday - 1);
}

// The location goes in last, so placeholder text inside it is not filled by the other
// replacements.
QString fillTemplate(const QString& mappedParams, qint64 dayOfWeek, qint64 timePeriod, const QString& location) {
    QString out = mappedParams;
    out.replace(QStringLiteral("%%DAY_OF_WEEK%%"), QString::number(dayOfWeek));
    out.replace(QStringLiteral("%%TIME_PERIOD%%"), QString::number(timePeriod));
    out.replace(QStringLiteral("%%LOCATION%%"), location.isEmpty() ? QStringLiteral("0:0:0:0:0") : location);
    return out;
}

// "12abc" gives 12 and "-1" gives 18446744073709551615. Digits too long for 64 bits stop at the
// nearest signed limit instead of turning into 0.
QString categoryText(const QString& mappedCategory) {
    // Like a leading-number read: optional sign and digits, anything after ignored.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = number.match(mappedCategory);
    qint64 value = 0;
    if (m.hasMatch()) {
        bool ok = false;
        value = m.captured(1).toLongLong(&ok);
        if (!ok) value = m.captured(1).startsWith(QLatin1Char('-')) ? LLONG_MIN : LLONG_MAX;
    }
    return QString::number(quint64(value));
}

// "\pause=500 Hi" becomes " Hi". The closing parenthesis is optional, so an unclosed argument
// takes the rest of the text with it.
QString stripSynthesizerTags(const QString& text) {
    // A backslash starts every tag of the synthesiser; with the tag words and
    // their arguments gone, no backslash is left to start one.
    static const QRegularExpression tag(QStringLiteral("\\\\[A-Za-z_]*(?:\\([^)]*\\)?|=[\\w.-]*)?"));
    QString out = text;
    out.remove(tag);
    out.remove(QLatin1Char('\\'));
    return out;
}

QString substitueBGMusic(const QString& text, const QString& resourcesDir) {
    static const QRegularExpression qualifies(QStringLiteral("^\\\\BG=[0-9]+"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (!qualifies.match(text).hasMatch()) return stripSynthesizerTags(text);
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const QString marker = space < 0 ? text : text.left(space);
    // Digits start at index 4, after "\BG=". Capping at INT_MAX on every step keeps a long run of
    // digits from overflowing.
    qint64 n = 0;
    for (qsizetype i = 4; i < marker.size() && marker.at(i).isDigit(); ++i)
        n = std::min<qint64>(n * 10 + marker.at(i).digitValue(), INT_MAX);
    const QString music = QStringLiteral("%1/Music/BG_Music_%2").arg(resourcesDir).arg(n) + QStringLiteral(".wav");
    QString rest = text;
    rest.remove(marker);
    // Both places are filled in one pass, so a "%1" in the advertisement's own text stays as it
    // is. Only the rest is stripped; the tags added here must survive.
    return QStringLiteral("\\audio(mix=%1,loop;fadein=2000;volume=20) \\pause=1000 %2 \\audio(fadeout=1000;mix2play)")
        .arg(music, stripSynthesizerTags(rest));
}

// Born 10 May 2000, a person is 23 on 9 May 2024 and 24 the next day. A 29 February birthday
// counts from 1 March in common years.
int ageOn(const QDate& birth, const QDate& today) {
    int age = today.year() - birth.year();
    if (birth.month() > today.month() || (birth.month() == today.month() && birth.day() > today.day())) --age;
    return age;
}

// The C locale keeps the month names English whatever the system's language is.
QDate readDateOfBirth(const QString& text) {
    return QLocale::c().toDate(text.trimmed(), QStringLiteral("dd MMM yyyy"));
}

}  // namespace tavrel::ads
