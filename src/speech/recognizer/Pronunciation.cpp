/*
 * Turns eSpeak NG phoneme strings into the acoustic model's phones by a greedy left-to-right scan
 * over a fixed table. A word goes to eSpeak NG first, the string that comes back is cut into table
 * names, and the phones found are joined with single spaces. For example h@l'oU gives HH AH L OW,
 * the stress mark being dropped. An empty phoneme string, as after a failed lookup, gives an empty
 * pronunciation.
 */
#include "speech/recognizer/Pronunciation.h"

#include <QMap>
#include <algorithm>
#include <cstring>
#include <vector>

#include "speech/synthesizer/Espeak.h"

namespace tavrel {

namespace {
struct Entry {
    const char* espeak;
    const char* phones;
};
// eSpeak NG's English phoneme names and the model's phones; matched longest first.
const Entry kTable[] = {
    {"aI@", "AY ER"}, {"aI3", "AY ER"}, {"i@3", "IH R"}, {"A@", "AA R"}, {"e@", "EH R"}, {"i@", "IH R"},
    {"o@", "AO R"},   {"O@", "AO R"},   {"U@", "UH R"},  {"3:", "ER"},   {"A:", "AA"},   {"O:", "AO"},
    {"i:", "IY"},     {"u:", "UW"},     {"aI", "AY"},    {"aU", "AW"},   {"eI", "EY"},   {"oU", "OW"},
    {"OI", "OY"},     {"@L", "AH L"},   {"@2", "AH"},    {"@5", "AH"},   {"@-", "AH"},   {"a#", "AH"},
    {"aa", "AA"},     {"a2", "AH"},     {"I#", "IH"},    {"I2", "IH"},   {"02", "AA"},   {"tS", "CH"},
    {"dZ", "JH"},     {"t#", "T"},      {"d#", "D"},     {"n-", "N"},    {"l-", "L"},    {"m-", "M"},
    {"r-", "R"},      {"z#", "Z"},      {"s#", "S"},     {"w#", "W"},    {"a", "AE"},    {"A", "AA"},
    {"@", "AH"},      {"3", "ER"},      {"e", "EH"},     {"E", "EH"},    {"i", "IY"},    {"I", "IH"},
    {"0", "AA"},      {"O", "AO"},      {"U", "UH"},     {"V", "AH"},    {"p", "P"},     {"b", "B"},
    {"t", "T"},       {"d", "D"},       {"k", "K"},      {"g", "G"},     {"f", "F"},     {"v", "V"},
    {"T", "TH"},      {"D", "DH"},      {"s", "S"},      {"z", "Z"},     {"S", "SH"},    {"Z", "ZH"},
    {"h", "HH"},      {"x", "HH"},      {"m", "M"},      {"n", "N"},     {"N", "NG"},    {"l", "L"},
    {"r", "R"},       {"w", "W"},       {"j", "Y"},      {"?", "T"},     {"o", "OW"},    {"u", "UW"},
};
}  // namespace

const QStringList& modelPhones() {
    static const QStringList phones = QStringLiteral(
        "AA AE AH AO AW AY B CH D DH EH ER EY F G HH IH IY JH K L M N NG OW OY P R S SH T TH UH UW V W Y Z ZH")
                                          .split(' ');
    return phones;
}

QString pronunciationFromEspeak(const QString& text) {
    // Sorted once, on the first call, and shared by later ones.
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t(std::begin(kTable), std::end(kTable));
        // Longer names must come first because the scan takes the first match: tS has to give CH,
        // not T followed by SH.
        std::stable_sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return strlen(a.espeak) > strlen(b.espeak); });
        return t;
    }();
    QStringList out;
    const QByteArray s = text.toLatin1();
    int i = 0;
    while (i < s.size()) {
        bool matched = false;
        for (const Entry& e : table) {
            const int n = int(strlen(e.espeak));
            // Near the end mid() returns fewer than n bytes, so a longer name cannot match past
            // the end of the text.
            if (s.mid(i, n) == e.espeak) {
                // An entry may stand for two phones: aI@ adds AY and ER as separate items.
                out << QString::fromLatin1(e.phones).split(' ');
                i += n;
                matched = true;
                break;
            }
        }
        if (!matched) ++i;  // stress, length and boundary marks
    }
    return out.join(' ');
}

QString pronounce(const QString& word) { return pronunciationFromEspeak(espeak::phonemes(word)); }

}  // namespace tavrel
