#include "brain/voice/DynamicGrammarContainer.h"

namespace tavrel {

QString DynamicGrammarContainer::grammarPhrase(const QString& phrase) {
    // Lossy ASCII: characters without an ASCII form become '?', and every '?'
    // is then dropped. Phrases come from the server and the address book, so
    // quote, brace, angle bracket and backslash go too: one odd name must not
    // break the grammar of a whole screen.
    QString out;
    out.reserve(phrase.size());
    for (QChar c : phrase) {
        const ushort u = c.unicode();
        if (u >= 128) continue;
        switch (u) {
        case '?':
        case '"':
        case '{':
        case '}':
        case '<':
        case '>':
        case '\\':
            continue;
        default:
            break;
        }
        // Control characters (line breaks included) would split the token.
        if (u < 32 || u == 127) {
            out.append(QLatin1Char(' '));
            continue;
        }
        out.append(c);
    }
    return out;
}

void DynamicGrammarContainer::saveAsPart() {
    auto part = std::make_shared<DynamicGrammarContainer>();
    part->roName = roName;
    part->roReference = roReference;
    part->roReferencePublicRule = roReferencePublicRule;
    part->cmdList = cmdList;
    part->semanticKeyPrefix = semanticKeyPrefix;
    part->generateIndex = generateIndex;
    previousParts_.append(part);
}

QStringList DynamicGrammarContainer::alternatives() const {
    bool indexing = generateIndex;
    // Every alternative is followed by " |" except the last, which is followed
    // by a blank only; a phrase said by its number gets a second alternative.
    QStringList alternatives;
    auto numberAlternative = [](int k, int i, const QString& valueTag) {
        return QStringLiteral("\"%1\"{<@type \"%2\">}%3").arg(QString::number(k), QString::number(i), valueTag);
    };
    for (int i = 0; i < cmdList.size(); ++i) {
        const int k = i + 1;
        const QString& entry = cmdList.at(i);
        if (entry.isNull()) {
            indexing = true;
            alternatives.append(numberAlternative(k, i, QString()));
            continue;
        }
        const QString p = grammarPhrase(entry);
        // A phrase with nothing speakable left keeps its position (and its
        // number, when numbers may be said) but gets no words of its own.
        if (!p.trimmed().isEmpty())
            alternatives.append(
                QStringLiteral("\"%1\"{<@type \"%2\">}{<@value \"%3\">}").arg(p, QString::number(i), p));
        if (indexing) alternatives.append(numberAlternative(k, i, QStringLiteral("{<@value \"%1\">}").arg(p)));
    }
    return alternatives;
}

QString DynamicGrammarContainer::generatePart() const {
    QString reference;
    if (!roReference.isEmpty()) {
        const QString rule =
            roReferencePublicRule.isEmpty() ? QString() : QStringLiteral("#%1").arg(roReferencePublicRule);
        reference = QStringLiteral("($<%1%2>)").arg(roReference, rule);
    }
    const QString baseType = semanticKeyPrefix.isEmpty() ? roName : semanticKeyPrefix;
    const QStringList alternatives = this->alternatives();
    const QString joined =
        alternatives.isEmpty() ? QString() : alternatives.join(QStringLiteral(" |")) + QLatin1Char(' ');
    return QStringLiteral("%1 (%2 ){<@baseType \"%3\">}").arg(reference, joined, baseType);
}

void DynamicGrammarContainer::generateSrcGrammar() {
    // Six header lines; the last one opens the root rule.
    const QString header = QStringLiteral(
                               "#ABNF 1.0 UTF-8;\n"
                               "language  en-US;\n"
                               "mode  voice;\n"
                               "tag-format  <loq-semantics/1.0>;\n"
                               "root  $%1;\n"
                               "public $%1= ")
                               .arg(roName);
    QString body;
    const int count = previousParts_.size();
    for (int p = 1; p <= count; ++p) {
        const auto& part = previousParts_.at(p - 1);
        // A part with nothing to say adds nothing (an empty rule would not compile).
        if (part->cmdList.isEmpty() || part->alternatives().isEmpty()) continue;
        body += QStringLiteral("%1 %2").arg(part->generatePart(), p < count ? QStringLiteral("|") : QString());
    }
    if (body.isEmpty())
        body = QStringLiteral("abcdefghijklmnop");
    else if (body.endsWith(QLatin1Char('|')))
        body.chop(1);
    generatedSrcGrammar = header + QStringLiteral(" (%1);").arg(body);
}

}  // namespace tavrel
