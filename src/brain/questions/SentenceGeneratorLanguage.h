#pragma once
#include "brain/questions/QuestionPorts.h"

namespace tavrel {

// The question flow's language over the application's SentenceGenerator.
class SentenceGeneratorLanguage : public QuestionLanguage {
public:
    QString getAnswer(const QString& question) override;
    QString getPlainText(const QString& text) override;
    QList<QPair<QString, QString>> getCurrentRulesForQuestionType() override;
    QString runAnswerWithXMLElement(const XmlElement& answer) override;
};

}  // namespace tavrel
