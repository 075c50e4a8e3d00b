#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>

namespace tavrel::ads {

// Pure rules of the advertising library, kept apart so they can be tested
// (and fuzzed) without a fetcher.

// The language name sent for a preferred-language code ("pt-BR" ->
// "Portuguese"); the longest matching code wins ("fil" is Filipino, not
// Finnish); no match gives "English".
QString languageName(const QString& preferredLanguage);

// A mapping-service answer read as (category, template): its first two
// lines after trimming. Nothing when it has fewer than two lines. A CR LF
// pair counts as one line end.
std::optional<std::pair<QString, QString>> readMappingAnswer(const QString& text);

// 2 to the power of the hour (0..23), and 2 to the power of the local
// weekday number minus 1 (1..7, counted from the locale's first day).
qint64 timePeriodValue(const QDateTime& local);
qint64 dayOfWeekValue(const QDate& date, Qt::DayOfWeek firstDayOfWeek);

// The advertisement's "parameters": the mapping template with its
// placeholders filled (an empty location gives "0:0:0:0:0").
QString fillTemplate(const QString& mappedParams, qint64 dayOfWeek, qint64 timePeriod, const QString& location);

// "category": the mapped category read as a signed 64-bit integer (0 when
// not a number) and written as unsigned decimal.
QString categoryText(const QString& mappedCategory);

// The advertisement's text with every synthesiser tag taken out: the text
// comes from outside, and the synthesiser's inline tags could make it play
// files or pause for long. Only the library's own wrapper adds tags.
QString stripSynthesizerTags(const QString& text);

// Background music under a text advertisement that begins with "\BG=<n>"
// (any case): the marker removed and the rest wrapped in the synthesiser's
// mixing tags with "<resources>/Music/BG_Music_<n>.wav". Any other text is
// returned as it is (tags stripped either way).
QString substitueBGMusic(const QString& text, const QString& resourcesDir);

// Whole years from the birth date to `today`; the birthday itself counts.
int ageOn(const QDate& birth, const QDate& today);
// The user's "dd MMM yyyy" date of birth (English month names); invalid
// when unreadable.
QDate readDateOfBirth(const QString& text);

}  // namespace tavrel::ads
