/*
 * Chooses stored sentences that suit an action, the mood and the time, then completes them with
 * words and current facts. A request becomes selection rules, KnowledgeBase returns candidates,
 * randomSentenceSelection picks one and fills its slots, and replaceTagsInfo puts in name, date
 * and place. Behaviours attached to a sentence act on the way: EMO items change the mood that
 * later rules are built from, and GPS items name a substitute for an unknown place. The static
 * methods share one process-wide engine pointer and tag table, and hooks in LanguageServices take
 * precedence over the real clock, location sensor and engine.
 */
#include "brain/language/SentenceGenerator.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <random>

#include "brain/language/KnowledgeBase.h"
#include "brain/language/LanguageServices.h"
#include "brain/personality/EmotionEngine.h"
#include "brain/personality/TavrelLocationSensor.h"

namespace tavrel {
namespace {

struct GeneratorState {
    // Borrowed, not owned, so it must be reset before the engine is destroyed; while null, the
    // mood counts as 0.
    EmotionEngine* emotionEngine = nullptr;
    std::optional<QHash<QString, QString>> tagsValid;
};

GeneratorState& state() {
    static GeneratorState s;
    return s;
}

// Creates the table on demand; finalizeClass destroys it again, so a reference must not be held
// across that call.
QHash<QString, QString>& tags() {
    auto& t = state().tagsValid;
    if (!t) t.emplace();
    return *t;
}

const QString kUserName = QStringLiteral("USER_NAME");
const QString kCity = QStringLiteral("CURRENT_LOCATION_CITY");
const QString kCountry = QStringLiteral("CURRENT_LOCATION_COUNTRY");
const QString kCoord = QStringLiteral("CURRENT_LOCATION_COORD");

// Tags in the order they are replaced, the date ones with their patterns.
struct TagSpec {
    // Bare name; replaceTagsInfo adds the ### on both sides, so CURRENT_DATE cannot match inside
    // CURRENT_DATE_SHORT.
    QString name;
    QString pattern;  // empty for the non-date tags
};
// The order decides which unfilled tag is met first: in a sentence without behaviours, a missing
// user name ends the work before a missing city is looked at.
const QList<TagSpec>& tagOrder() {
    static const QList<TagSpec> order = {
        {kUserName, {}},
        {QStringLiteral("CURRENT_DATETIME_FULL"), QStringLiteral("EEEE, MMMM d, yyyy. h:mm a")},
        {QStringLiteral("CURRENT_DATETIME"), QStringLiteral("h:mm a 'on' MMMM d")},
        {QStringLiteral("CURRENT_DATE"), QStringLiteral("MMMM d, yyyy")},
        {QStringLiteral("CURRENT_DATE_SHORT"), QStringLiteral("MMMM d")},
        {QStringLiteral("CURRENT_YEAR"), QStringLiteral("yyyy")},
        {QStringLiteral("CURRENT_MONTH"), QStringLiteral("MMMM")},
        {QStringLiteral("CURRENT_DAY"), QStringLiteral("EEEE")},
        {QStringLiteral("CURRENT_TIME_24"), QStringLiteral("HH:mm")},
        {QStringLiteral("CURRENT_TIME"), QStringLiteral("hh:mm a")},
        {QStringLiteral("CURRENT_HOUR"), QStringLiteral("hh a")},
        {QStringLiteral("CURRENT_MINUTE"), QStringLiteral("mm")},
        {kCity, {}},
        {kCountry, {}},
        {kCoord, {}},
    };
    return order;
}

bool isLocationTag(const QString& tag) { return tag == kCity || tag == kCountry || tag == kCoord; }

QDateTime now() {
    const auto& clock = LanguageServices::instance().now;
    return clock ? clock() : TavrelTimeSensor::now();
}

// A hook that is set has the last word: when it returns nothing, the sensor is not asked.
std::optional<LocationSensorData> currentPlace() {
    const auto& place = LanguageServices::instance().currentPlace;
    if (place) return place();
    return TavrelLocationSensor::getInstance()->getData();
}

int locationStatus() {
    const auto& status = LanguageServices::instance().locationStatus;
    return status ? status() : TavrelLocationSensor::status();
}

// The hook replaces the engine rather than adding to it, so a change is applied once; with neither
// present the request is dropped.
void increaseEmotion(int parameter, int percentage) {
    const auto& raise = LanguageServices::instance().increaseEmotion;
    if (raise) {
        raise(parameter, percentage);
        return;
    }
    if (EmotionEngine* engine = state().emotionEngine)
        engine->tavrelPersonality().currentEmotionState().increaseEmotionParameter(parameter, percentage);
}

// Empty parts are kept, so "EMO(3,5);" gives two items, the second empty, which the callers'
// patterns reject. Trimming matters because those patterns are anchored at both ends.
QStringList behaviourItems(const QString& behaviors) {
    QStringList items;
    for (const QString& item : behaviors.split(QLatin1Char(';'))) items << item.trimmed();
    return items;
}

const QRegularExpression& emotionItem() {
    static const QRegularExpression re(QStringLiteral("^EMO\\(([^,]+),([+-]?[0-9]+)\\)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// "!GPS(alt,deny," and "!GPS(alt,fail," are both 14 characters; the custom id
// runs from there to just before the closing bracket.
QString placeAlternative(const QString& item, const char* kind) {
    static const QRegularExpression deny(QStringLiteral("^\\!GPS\\(alt,deny,[^\\)]+\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fail(QStringLiteral("^\\!GPS\\(alt,fail,[^\\)]+\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression& re = qstrcmp(kind, "deny") == 0 ? deny : fail;
    // The patterns demand an id of at least one character, so an empty result means no match.
    if (!re.match(item).hasMatch()) return QString();
    // For "!GPS(alt,deny,home)", 19 characters long, this takes 4 characters from position 14:
    // "home".
    return item.mid(14, item.size() - 15);
}

}  // namespace

const QString& SentenceGenerator::locationDeclinedMessage() {
    static const QString m = QStringLiteral(
        "You declined me from seeing your current location, so I can't detect your current location!");
    return m;
}

const QString& SentenceGenerator::locationUnavailableMessage() {
    static const QString m = QStringLiteral("Sorry! I can't access your location.");
    return m;
}

void SentenceGenerator::setEmotionEngine(EmotionEngine* engine) { state().emotionEngine = engine; }

EmotionEngine* SentenceGenerator::emotionEngine() { return state().emotionEngine; }

// Drops the tag values but leaves the engine pointer; a later call to tags() starts with an empty
// table.
void SentenceGenerator::finalizeClass() { state().tagsValid.reset(); }

// Fixes the mood and time category at the moment of the call, so rules have to be built anew for a
// new request.
SelectionRules SentenceGenerator::getCurrentRulesByType(int type, int sentenceType) {
    EmotionEngine* engine = state().emotionEngine;
    const int mood = engine ? engine->tavrelPersonality().currentEmotionState().calculateMood() : 0;
    TavrelTimeSensor time;
    return {
        {QStringLiteral("action_type"), QString::number(type)},
        {QStringLiteral("sentence_type"), QString::number(sentenceType)},
        {QStringLiteral("emotion_state"), QString::number(mood)},
        {QStringLiteral("time_type"), QString::number(time.getDataCategory())},
    };
}

SelectionRules SentenceGenerator::getCurrentRulesForQuestionType() {
    return getCurrentRulesByType(SentenceAnswer, 3);
}

QString SentenceGenerator::getCandidateSentenceByType(int type, const QString& toDo, const QString& what,
                                                      int sentenceType) {
    FormattedSentence words;
    words.sVerb->wordString = toDo;
    words.sObject->wordString = what.isNull() ? QStringLiteral("this item") : what;
    const auto sentence = getRandomSentenceFromKBByType(type, sentenceType, &words);
    // Failure gives an empty but non-null string here, unlike getAnswer, where it gives a null
    // one.
    return sentence.value_or(QString(QLatin1String("")));
}

// Has no value both when no stored sentence fits the rules and when the chosen one holds a tag
// that stops replaceTagsInfo.
std::optional<QString> SentenceGenerator::getRandomSentenceFromKBByType(int type, int sentenceType,
                                                                        const FormattedSentence* params) {
    const QList<PreparedSentence> candidates = KnowledgeBase::getSentenceByRules(getCurrentRulesByType(type, sentenceType));
    return randomSentenceSelection(candidates, params);
}

int SentenceGenerator::randomIndex(int count) {
    // -1 tells randomSelection there is nothing to pick, and the early return keeps the remainder
    // below from dividing by zero.
    if (count <= 0) return -1;
    // Seeded with the time in whole seconds, as choices within one second
    // repeat; a generator of our own leaves the process's rand() alone. The
    // sum is unsigned 64-bit, so adding the time cannot overflow.
    const quint64 seconds = quint64(std::max<qint64>(0, now().toSecsSinceEpoch()));
    std::mt19937 generator{static_cast<std::uint_fast32_t>(seconds)};
    quint64 r = generator();
    // A list of seven gets the seconds added to its draw, so its index depends on the time twice,
    // through the seed and through the sum.
    if (count == 7) r += seconds;
    // The remainder lies between 0 and count - 1: a draw of 23 among 5 gives index 3.
    return int(r % quint64(count));
}

std::optional<QString> SentenceGenerator::randomSentenceSelection(const QList<PreparedSentence>& candidates,
                                                                  const FormattedSentence* params) {
    auto chosen = randomSelection(candidates);
    if (!chosen) return std::nullopt;
    PreparedSentence ps = *chosen;
    // The words go in first, then mainSentence is rebuilt, because that is the text
    // replaceTagsInfo reads; in another order the words would be missing. All this happens on a
    // copy of the candidate. Params may be null, as it is for answers.
    ps.updateFormattedSentence(params);
    ps.sentence.mainSentence = ps.sentence.getFormattedString();
    return replaceTagsInfo(ps);
}

// Acts on EMO items and skips everything else, so GPS items can share the list and wait for
// replaceTagsInfo.
void SentenceGenerator::runBehaviors(const QString& behaviors) {
    if (behaviors.isEmpty()) return;
    for (const QString& item : behaviourItems(behaviors)) {
        const QRegularExpressionMatch m = emotionItem().match(item);
        if (!m.hasMatch()) continue;
        increaseEmotion(leadingInteger(m.captured(1)), leadingInteger(m.captured(2)));
    }
}

// The date and place tags stay, and the next collectInformation puts the name back if someone is
// still signed in.
void SentenceGenerator::clearUserInformation() { tags().remove(kUserName); }

QString SentenceGenerator::tagValue(const QString& tag) { return tags().value(tag); }

void SentenceGenerator::collectInformation() {
    QHash<QString, QString>& t = tags();
    const QString first = LanguageServices::currentFirstName();
    const QString user = LanguageServices::currentUserName();
    if (!first.isEmpty()) t.insert(kUserName, first);
    else if (!user.isEmpty()) t.insert(kUserName, user);
    else t.remove(kUserName);  // nobody signed in (any more): greet no one by the last user's name

    // One instant serves all date tags, so day and time in a sentence agree even when midnight
    // passes during the loop.
    const QDateTime date = now();
    for (const TagSpec& spec : tagOrder())
        if (!spec.pattern.isEmpty()) t.insert(spec.name, formatDate(date, spec.pattern));

    // The live place comes first, the one remembered in the session second. With neither, the
    // return leaves the place tags as they were.
    std::optional<LocationSensorData> place = currentPlace();
    if (!place) place = LanguageServices::currentSessionLocation();
    if (!place) return;
    LanguageServices::storeLocationInSession(*place);
    // %f writes six decimals with a point in any locale: 48.5 and 9.25 become
    // "48.500000,9.250000".
    t.insert(kCoord, QString::asprintf("%f,%f", place->coordinate.latitude, place->coordinate.longitude));
    if (!place->cityName.isEmpty()) t.insert(kCity, place->cityName);
    if (!place->countryName.isEmpty()) t.insert(kCountry, place->countryName);
}

std::optional<QString> SentenceGenerator::replaceTagsInfo(const PreparedSentence& sentence) {
    return replaceTagsInfo(sentence, true);
}

// Behaviours run before it is known whether the text can be completed, so their emotion changes
// stand even if the result is a message or nothing. A tag with a value is replaced wherever it
// occurs. One without a value matters if its marker is in the text: a sentence without behaviours
// gives up there, while others look for an alternative or keep the marker.
std::optional<QString> SentenceGenerator::replaceTagsInfo(const PreparedSentence& ps, bool mayFollowAlternative) {
    collectInformation();
    runBehaviors(ps.behaviors);
    QString text = ps.sentence.mainSentence;
    const QHash<QString, QString>& t = tags();
    const bool hasBehaviours = !ps.behaviors.isEmpty();
    const auto locationMessage = [] {
        return locationStatus() == TavrelLocationSensor::StatusDenied ? locationDeclinedMessage()
                                                                      : locationUnavailableMessage();
    };
    for (const TagSpec& spec : tagOrder()) {
        const QString marker = QStringLiteral("###") + spec.name + QStringLiteral("###");
        const auto value = t.constFind(spec.name);
        if (value != t.cend()) {
            text.replace(marker, value.value());
            continue;
        }
        if (!text.contains(marker)) continue;
        if (!hasBehaviours) {
            if (isLocationTag(spec.name)) return locationMessage();
            return std::nullopt;
        }
        if (!isLocationTag(spec.name)) continue;  // the marker stays
        const bool denied = locationStatus() == TavrelLocationSensor::StatusDenied;
        // The first item with a matching id decides; if none matches, the marker stays in the
        // text, where getPlainText later removes it for display.
        for (const QString& item : behaviourItems(ps.behaviors)) {
            const QString customId = placeAlternative(item, denied ? "deny" : "fail");
            if (customId.isEmpty()) continue;
            // One alternative at most: alternatives naming each other would
            // otherwise never end. A missing one gets the plain message too.
            if (!mayFollowAlternative) return locationMessage();
            const auto alternative = randomSelection(KnowledgeBase::getSentencesByCustomId(customId));
            if (!alternative) return locationMessage();
            // The alternative's own behaviours run in addition to those of the first sentence, and
            // false stops it from leading to a third.
            return replaceTagsInfo(*alternative, false);
        }
    }
    return text;
}

QString SentenceGenerator::getAnswer(const QString& question) { return getAnswer(question, QString()); }

QString SentenceGenerator::getAnswer(const QString& question, const QString& identifier) {
    // The rules are taken before runBehaviors, so the answer suits the mood from before the
    // question's own EMO items change it. The chosen answer's behaviours follow later, inside
    // replaceTagsInfo.
    const SelectionRules rules = getCurrentRulesForQuestionType();
    std::optional<QuestionAnswers> record;
    // The more specific record is tried first: identifier "a" and question "who" look up "a_who",
    // and the question alone is the fallback.
    if (!identifier.isEmpty()) record = KnowledgeBase::getQuestion(identifier + QLatin1Char('_') + question);
    if (!record) record = KnowledgeBase::getQuestion(question);
    if (!record) return QString();
    runBehaviors(record->behaviors);
    const QList<PreparedSentence> answers = KnowledgeBase::getAnswerForQuestion(*record, rules);
    return randomSentenceSelection(answers, nullptr).value_or(QString());
}

QString SentenceGenerator::runAnswerWithXMLElement(const XmlElement& answer) {
    // An element that yields no prepared sentence is still used, through its plain text.
    PreparedSentence ps = KnowledgeBase::formatAnswerWithXMLElement(answer).value_or(PreparedSentence(answer.text()));
    ps.sentence.mainSentence = ps.sentence.getFormattedString();
    return replaceTagsInfo(ps).value_or(QString());
}

QString SentenceGenerator::getFormattedSentence(const QString& text) {
    PreparedSentence ps(text);
    ps.sentence.mainSentence = ps.sentence.getFormattedString();
    return replaceTagsInfo(ps).value_or(QString());
}

// The blanks after a command go with it, so "\pause=300 hello there" becomes "Hello there" without
// a leading gap.
QString SentenceGenerator::getPlainText(const QString& text) {
    if (text.isNull()) return text;
    // The synthesiser's inline commands and any unfilled tag; pauses and mixed
    // audio are spoken markup too and never shown.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const char* p : {"\\\\item=[^ ]+\\s*", "\\\\duration\\(start,value=[0-9]+\\)\\s*", "\\\\stress\\s*",
                              "\\\\volume[^ ]+\\s*", "###[^#]+###", "\\\\pause(=[0-9]+)?\\s*",
                              "\\\\audio\\([^)]*\\)\\s*"})
            list << QRegularExpression(QString::fromLatin1(p), QRegularExpression::CaseInsensitiveOption);
        return list;
    }();
    QString plain = text;
    for (const QRegularExpression& re : patterns) plain.replace(re, QString());
    return capitalizeFirstWord(plain);
}

// Trims spaces and tabs, then changes the text up to the first space and leaves the rest alone: "
// hELLO WORLD" becomes "Hello WORLD".
QString SentenceGenerator::capitalizeFirstWord(const QString& text) {
    int begin = 0, end = int(text.size());
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    const QString t = text.mid(begin, end - begin);
    // Apart from the apostrophe case below, a character that is neither letter nor digit starts a
    // new word, so "well-known" becomes "Well-Known". A digit uses up the start, so "3RD" becomes
    // "3rd".
    const auto capitalized = [](const QString& s) {
        QString out;
        out.reserve(s.size());
        bool startOfWord = true;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c.isLetterOrNumber()) {
                out += startOfWord ? c.toUpper() : c.toLower();
                startOfWord = false;
            } else {
                out += c;
                // An apostrophe inside a word does not start a new one ("It's", not "It'S").
                const bool inWordApostrophe = (c == QLatin1Char('\'') || c == QChar(0x2019)) && !startOfWord &&
                                              i + 1 < s.size() && s[i + 1].isLetter();
                startOfWord = !inWordApostrophe;
            }
        }
        return out;
    };
    const int space = int(t.indexOf(QLatin1Char(' ')));
    if (space < 0) return capitalized(t);
    return capitalized(t.left(space)) + QLatin1Char(' ') + t.mid(space + 1);
}

// Walks the pattern once, taking quoted text, plain characters and runs of one letter in turn; the
// length of a run sets the width or the long or short form. With English names, "h:mm a 'on' MMMM
// d" gives "3:05 PM on March 7" for 15:05 that day.
QString SentenceGenerator::formatDate(const QDateTime& date, const QString& format) {
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    QString out;
    // The width is a minimum: 7 at width 2 is "07", while 12 at width 1 stays "12".
    const auto pad = [](int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Quoted literal text; '' is a quote.
            int j = i + 1;
            if (j < format.size() && format[j] == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                i = j + 1;
                continue;
            }
            while (j < format.size()) {
                if (format[j] == QLatin1Char('\'')) {
                    if (j + 1 < format.size() && format[j + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += format[j++];
            }
            // Steps over the closing quote; without one, j is already at the end and the outer
            // loop stops.
            i = j + 1;
            continue;
        }
        if (!c.isLetter() || c.unicode() > 127) {
            out += c;
            ++i;
            continue;
        }
        int n = 1;
        while (i + n < format.size() && format[i + n] == c) ++n;
        switch (c.toLatin1()) {
        // yy keeps the last two digits, 2031 as "31"; other lengths write the whole year.
        case 'y': out += n == 2 ? pad(d.year() % 100, 2) : pad(d.year(), n); break;
        case 'M':
            if (n >= 4) out += locale.monthName(d.month(), QLocale::LongFormat);
            else if (n == 3) out += locale.monthName(d.month(), QLocale::ShortFormat);
            else out += pad(d.month(), n);
            break;
        case 'd': out += pad(d.day(), n); break;
        case 'E': out += locale.dayName(d.dayOfWeek(), n >= 4 ? QLocale::LongFormat : QLocale::ShortFormat); break;
        // Midnight and noon both leave remainder 0 and show as 12; 15 o'clock shows as 3.
        case 'h': out += pad(t.hour() % 12 == 0 ? 12 : t.hour() % 12, n); break;
        case 'H': out += pad(t.hour(), n); break;
        case 'm': out += pad(t.minute(), n); break;
        case 's': out += pad(t.second(), n); break;
        case 'a': out += t.hour() < 12 ? locale.amText() : locale.pmText(); break;
        // Other letters are copied with their full run, so nothing in the pattern is lost.
        default: out += QString(n, c); break;
        }
        i += n;
    }
    return out;
}

}  // namespace tavrel
