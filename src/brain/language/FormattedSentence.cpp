/*
 * Fills the "%%" slots of a sentence with words in the requested form and derives English
 * singulars and plurals. getFormattedString splits the markup and hands each slot to substitute,
 * which picks the word object, writes the form into its status and lets the word render itself;
 * plural forms come from EnglishNoun::pluralOf. The noun lists are one process-wide NounLists,
 * read from the plist on first use and kept until finalizeClass.
 */
#include "brain/language/FormattedSentence.h"

#include <QHash>
#include <QStringList>

#include "core/Plist.h"
#include "core/Settings.h"

namespace tavrel {
namespace {

struct NounLists {
    bool loaded = false;
    QHash<QString, QString> irregularSingulars;  // singular -> plural
    QHash<QString, QString> irregularPlurals;    // plural -> singular
};

NounLists& nouns() {
    static NounLists lists;
    return lists;
}

// A plural may be written as a text or as an array whose first entry counts.
QString firstText(const PlistValue& v) { return v.isArray() ? v.at(0).toString() : v.toString(); }

const NounLists& loadedNouns() {
    NounLists& n = nouns();
    // initialize fills the same static object that n refers to, so the reference stays valid and
    // sees the loaded lists.
    if (!n.loaded) EnglishNoun::initialize();
    return n;
}

}  // namespace

QString SWord::getFormattedString() const {
    // A null word gives an empty but non-null text, so no article is put before a missing word.
    if (wordString.isNull()) return QString(QLatin1String(""));
    if (status == QLatin1String("singular"))
        return (EnglishNoun::isStartsWithVowel(wordString) ? QStringLiteral("an ") : QStringLiteral("a ")) + wordString;
    if (status == QLatin1String("plural")) return EnglishNoun::pluralOf(wordString);
    return wordString;
}

FormattedSentence::FormattedSentence()
    : sObject(std::make_shared<SObject>()), sSubject(std::make_shared<SSubject>()), sVerb(std::make_shared<SVerb>()) {}

// Splits at the first underscore: "sObject_plural" gives kind "sObject" and form "plural", while a
// bare "sVerb" gives an empty form and so the word unchanged. The method is const yet writes
// status into the word object, which other sentences may share after updateFormattedSentence.
QString FormattedSentence::substitute(const QString& slot) const {
    const int cut = slot.indexOf(QLatin1Char('_'));
    const QString kind = cut < 0 ? slot : slot.left(cut);
    const QString form = cut < 0 ? QString() : slot.mid(cut + 1);
    SWord* word = nullptr;
    if (kind == QLatin1String("sObject")) word = sObject.get();
    else if (kind == QLatin1String("sVerb")) word = sVerb.get();
    if (!word) return QString(QLatin1String(""));
    word->status = form;
    return word->getFormattedString();
}

QString FormattedSentence::getFormattedString() const {
    if (mainSentence.isNull()) return mainSentence;
    // After the split, odd positions lie between markers: "Pick %%sObject_plural%% now" gives
    // "Pick ", "sObject_plural" and " now".
    const QStringList parts = mainSentence.split(QStringLiteral("%%"));
    QString out;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (i % 2 == 0) {
            out += part;
            continue;
        }
        // The last part has no marker after it: "50%% off" splits into "50" and " off", so
        // position 1 is unclosed and gets just its leading marker back.
        const bool closed = i + 1 < parts.size();
        const bool wellFormed = part.contains(QLatin1Char('_')) || part == QLatin1String("sObject") ||
                                part == QLatin1String("sVerb");
        if (closed && wellFormed) {
            out += substitute(part);
        } else {
            // Not a slot (an unclosed marker, or a text such as "50%% off"):
            // kept as written rather than lost.
            out += QStringLiteral("%%") + part;
            if (closed) out += QStringLiteral("%%");
        }
    }
    return out;
}

void EnglishNoun::initialize() {
    NounLists& n = nouns();
    n = NounLists{};
    // Set before reading, so a missing or malformed list is not read again on every lookup;
    // finalizeClass clears the flag.
    n.loaded = true;
    const PlistValue root = readPlistFile(DeploymentSettings::resourcePath(QStringLiteral("EnglishNouns.plist")));
    if (!root.isDict()) return;  // no list: the rules alone
    for (const auto& [singular, plural] : root.value(QStringLiteral("irregular_singulars")).dict())
        n.irregularSingulars.insert(singular.toLower(), firstText(plural));
    for (const auto& [plural, singular] : root.value(QStringLiteral("irregular_plurals")).dict())
        n.irregularPlurals.insert(plural.toLower(), firstText(singular));
}

void EnglishNoun::finalizeClass() { nouns() = NounLists{}; }

bool EnglishNoun::isStartsWithVowel(const QString& word) {
    // Only lower-case vowels count: "a Apple" is what the rule gives.
    return !word.isEmpty() && QStringLiteral("aeiou").contains(word.at(0));
}

bool EnglishNoun::isPlural(const QString& word) {
    const NounLists& n = loadedNouns();
    const QString l = word.toLower();
    if (n.irregularPlurals.contains(l)) return true;
    // A listed singular ending in s must not count as plural, or pluralOf would return it as it
    // stands instead of its listed plural. A double s also marks a singular: by this rule "glass"
    // gives false and "songs" true.
    if (l.size() < 2 || !l.endsWith(QLatin1Char('s')) || n.irregularSingulars.contains(l)) return false;
    return l.at(l.size() - 2) != QLatin1Char('s');
}

QString EnglishNoun::pluralOf(const QString& word) {
    const NounLists& n = loadedNouns();
    const QString l = word.toLower();
    if (isPlural(l)) return l;
    const auto irregular = n.irregularSingulars.constFind(l);
    if (irregular != n.irregularSingulars.cend()) return irregular.value();
    if (l.size() <= 1) return word + QStringLiteral("'s");
    const QChar c = l.at(l.size() - 1);
    const QChar b = l.at(l.size() - 2);
    const auto isVowel = [](QChar ch) { return QStringLiteral("aeiou").contains(ch); };
    // isPlural and the irregular list have already dealt with other s endings, so an s here means
    // a double s: "glass" gives "glasses", and "box" gives "boxes".
    if (c == QLatin1Char('s') || c == QLatin1Char('x') || c == QLatin1Char('z') || c == QLatin1Char('o'))
        return l + QStringLiteral("es");
    if (c == QLatin1Char('h') && (b == QLatin1Char('s') || b == QLatin1Char('c'))) return l + QStringLiteral("es");
    // A y after a consonant becomes ies, as "city" to "cities"; after a vowel it stays, as "day"
    // to "days".
    if (c == QLatin1Char('y') && !isVowel(b)) return l.left(l.size() - 1) + QStringLiteral("ies");
    return l + QStringLiteral("s");
}

}  // namespace tavrel
