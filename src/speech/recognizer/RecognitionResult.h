#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

namespace tavrel {

// One recognised utterance as the listening engine sees it: the words, their
// meaning (semantic keys such as "baseType", "type", "value"), a 0..1
// confidence, the grammar that matched and the signal-to-noise ratio in dB.
class RecognitionResult {
public:
    RecognitionResult() = default;
    RecognitionResult(const QString& result, const QMap<QString, QString>& semantics, float confidence,
                      float noiseRatio)
        : result(result), semanticValue(semantics), confidence(confidence), singnalToNoiseRatio(noiseRatio) {}

    static std::shared_ptr<RecognitionResult> initWithResult(const QString& result,
                                                             const QMap<QString, QString>& semantics,
                                                             float confidence, float noiseRatio) {
        return std::make_shared<RecognitionResult>(result, semantics, confidence, noiseRatio);
    }

    QString semantic(const QString& key) const { return semanticValue.value(key); }
    QString description() const;

    QString result;
    QMap<QString, QString> semanticValue;
    float confidence = 0.0f;
    QString roName;
    float singnalToNoiseRatio = 0.0f;
};

using RecognitionResultPtr = std::shared_ptr<RecognitionResult>;
using RecognitionResultList = QList<RecognitionResultPtr>;

}  // namespace tavrel
