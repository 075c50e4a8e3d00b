/*
 * Turns texts into the flat list that the speaking engine reads, with a marker ahead of the
 * sentences of each text.
 */
#include "brain/voice/SpokenSentence.h"

namespace tavrel {

QString SpokenSentence::description() const {
    return QStringLiteral("%1 [spoked:%2]").arg(statement).arg(spoked ? 1 : 0);
}

SpokenSentenceList buildSpokenSentences(const QStringList& texts) {
    SpokenSentenceList out;
    for (int i = 0; i < texts.size(); ++i) {
        // The marker is added even for a null text, so item numbers stay equal to positions in
        // texts.
        out.append(makeSentence(QStringLiteral(". "), i, SpokenSentence::MarkerSentence, -1));
        const QString& text = texts.at(i);
        if (text.isNull()) continue;
        const QStringList parts = text.split(QStringLiteral(". "));
        // The last non-empty part closes the text with the long pause.
        int last = -1;
        // "One. Two. " splits into One, Two and an empty part; last becomes 1, so Two gets the
        // long pause. An empty text leaves last at -1 and adds no sentence.
        for (int j = 0; j < parts.size(); ++j)
            if (!parts.at(j).isEmpty()) last = j;
        int offset = 0;
        for (int j = 0; j < parts.size(); ++j) {
            const QString& part = parts.at(j);
            if (part.isEmpty()) continue;
            const QString statement =
                j == last ? QStringLiteral("%1 \\pause=1500 ").arg(part) : QStringLiteral("%1 \\pause=250 ").arg(part);
            out.append(makeSentence(statement, offset, SpokenSentence::TextSentence, i));
            offset += part.size() + 1;
        }
    }
    return out;
}

}  // namespace tavrel
