/*
 * Passes the question flow's language calls on to the static SentenceGenerator, converting just
 * the rules on the way.
 */
#include "brain/questions/SentenceGeneratorLanguage.h"

#include "brain/language/SentenceGenerator.h"

namespace tavrel {

QString SentenceGeneratorLanguage::getAnswer(const QString& question) { return SentenceGenerator::getAnswer(question); }

QString SentenceGeneratorLanguage::getPlainText(const QString& text) { return SentenceGenerator::getPlainText(text); }

QList<QPair<QString, QString>> SentenceGeneratorLanguage::getCurrentRulesForQuestionType() {
    QList<QPair<QString, QString>> rules;
    // The map is held in a local so that both iterators belong to the same object. Copying it into
    // a list of pairs keeps its iteration order.
    const SelectionRules map = SentenceGenerator::getCurrentRulesForQuestionType();
    for (auto it = map.begin(); it != map.end(); ++it) rules.append({it.key(), it.value()});
    return rules;
}

QString SentenceGeneratorLanguage::runAnswerWithXMLElement(const XmlElement& answer) {
    return SentenceGenerator::runAnswerWithXMLElement(answer);
}

}  // namespace tavrel
