#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrel {

// Collects the phrase lists of one run-time grammar as parts and writes the
// grammar text (W3C ABNF with the recogniser's semantic tags), so every
// recognised phrase comes back with a "baseType", a "type" and a "value".
//
// In `cmdList` a null QString (QString()) is the null entry: it stands for an
// item chosen by its number. An empty but non-null text is an ordinary phrase.
class DynamicGrammarContainer {
public:
    DynamicGrammarContainer() = default;

    QString roName;                 // grammar name, also its root and public rule
    QString roReference;            // grammar file whose rule precedes the phrases; empty for none
    QString roReferencePublicRule;  // that file's rule; empty for its root rule
    QStringList cmdList;
    QString generatedSrcGrammar;
    QString semanticKeyPrefix;  // base type of the phrases; roName when empty
    bool generateIndex = false;

    void saveAsPart();
    QString generatePart() const;
    void generateSrcGrammar();

    const QList<std::shared_ptr<DynamicGrammarContainer>>& previousParts() const { return previousParts_; }

    // What a phrase becomes in a grammar: ASCII only, with the characters that
    // would break the grammar text removed.
    static QString grammarPhrase(const QString& phrase);

private:
    QStringList alternatives() const;
    QList<std::shared_ptr<DynamicGrammarContainer>> previousParts_;
};

}  // namespace tavrel
