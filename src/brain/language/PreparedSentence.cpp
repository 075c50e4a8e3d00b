/*
 * Builds knowledge-base sentences from XML and lets them use the words of another sentence.
 * initWithXMLElement reads attributes as plain text or through leadingInteger, and whatever the
 * element lacks keeps its default. updateFormattedSentence supplies the words that the slots in
 * the text are filled from.
 */
#include "brain/language/PreparedSentence.h"

namespace tavrel {

int leadingInteger(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    // isDigit also accepts digits of other scripts, whose codes would spoil the subtraction of
    // '0', hence the ASCII check. "-12px" gives -12 and "abc" gives 0.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        v = v * 10 + (t[i].unicode() - '0');
        // Checked after each digit, so the 64-bit value cannot overflow. "-2147483648" also leaves
        // here, with INT_MIN as its exact value.
        if (v > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -v : v);
}

PreparedSentence PreparedSentence::initWithXMLElement(const XmlElement& element) {
    PreparedSentence ps;
    const auto integer = [&](const char* name, int& field) {
        if (const auto v = element.attributeIfPresent(name)) field = leadingInteger(*v);
    };
    const auto text = [&](const char* name, QString& field) {
        if (const auto v = element.attributeIfPresent(name)) field = *v;
    };
    integer("id", ps.sentenceId);
    integer("type", ps.type);
    integer("sentenceType", ps.sentenceType);
    integer("emotionState", ps.emotionState);
    text("timeState", ps.timeState);
    text("locationState", ps.locationState);
    integer("repeated", ps.repeated);
    text("customId", ps.customId);
    integer("questionId", ps.questionId);
    if (const XmlElement b = element.firstChild("behaviors")) ps.behaviors = b.text();
    if (const XmlElement s = element.firstChild("sentence")) ps.sentence.mainSentence = s.text();
    return ps;
}

void PreparedSentence::updateFormattedSentence(const FormattedSentence* words) {
    if (!words) return;
    // Both sentences now hold the same words, so a status written while formatting one shows in
    // the other; mainSentence stays separate.
    sentence.sSubject = words->sSubject;
    sentence.sVerb = words->sVerb;
    sentence.sObject = words->sObject;
}

}  // namespace tavrel
