#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrel {

// One unit the speaking engine reads: a sentence of a text, an item marker or
// command line, or an ad-hoc sentence read on request. Sentences are shared by
// pointer: the queue, the last sentence and the readable container may hold the
// same one, and "the same sentence" means the same object.
class SpokenSentence {
public:
    enum Type { TextSentence = 0, MarkerSentence = 1, AdHocSentence = 2 };

    SpokenSentence() = default;
    SpokenSentence(const QString& statement, int index, int type, int itemIndex = -1)
        : statement(statement), index(index), type(type), itemIndex(itemIndex) {}

    QString statement;  // may carry synthesiser tags such as " \pause=250 "
    int index = 0;      // type 0: character offset in its text; type 1: item or command position
    int type = 0;
    int itemIndex = -1;   // type 0: position of the text it belongs to; -1 for markers
    bool spoked = false;  // read to its end

    QString description() const;
};

using SpokenSentencePtr = std::shared_ptr<SpokenSentence>;
using SpokenSentenceList = QList<SpokenSentencePtr>;

inline SpokenSentencePtr makeSentence(const QString& statement, int index, int type, int itemIndex = -1) {
    return std::make_shared<SpokenSentence>(statement, index, type, itemIndex);
}

// Splits texts for reading: each text gets an item marker, then one sentence
// per non-empty part between ". " separators, each followed by a short pause
// (a long one after the last part). A null text gets its marker only.
SpokenSentenceList buildSpokenSentences(const QStringList& texts);

}  // namespace tavrel
