#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace tavrel {

// A recognition result as the listening engine sees it: the recognised words,
// the semantic result ("baseType", "type", "value"), the confidence 0..1, the
// signal-to-noise ratio and the grammar that matched.
struct HeardResult {
    QString result;
    QVariantMap semanticValue;
    float confidence = 0;
    float singnalToNoiseRatio = 0;
    QString roName;
    bool typed = false;  // typed in, not heard: no echo of the speaker's

    QString semantic(const char* key) const { return semanticValue.value(QLatin1String(key)).toString(); }
    // Same meaning: equal "baseType" and equal "type".
    static bool hasTheSameSmantic(const HeardResult& a, const HeardResult& b) {
        return a.semantic("baseType") == b.semantic("baseType") && a.semantic("type") == b.semantic("type");
    }
};

// What the recogniser tells the listening engine.
class ListeningAgentListener {
public:
    virtual ~ListeningAgentListener() = default;
    virtual void recognitionResult(const std::optional<HeardResult>& result) = 0;
    virtual void filterMultiRecognitionResults(const QList<HeardResult>& results) = 0;  // best first
    virtual void activationFailed() = 0;
    virtual void recognitionStopped() = 0;
    virtual void voiceDetected() = 0;
    virtual void asrEngineError(const QString& error) = 0;
};

// The recogniser as the listening engine uses it. The recogniser wrapper sits
// behind this; tests script it.
class ListeningAgent {
public:
    virtual ~ListeningAgent() = default;
    virtual bool buildDynamicSrcGrammar(const QString& grammarText, const QString& name) = 0;
    virtual bool activateROs(const QStringList& names) = 0;
    virtual bool isRecognizing() const = 0;
    virtual void startRecognition() = 0;
    virtual void stopRecognition() = 0;
    virtual void initAudioUnitSource() = 0;  // microphone input on
    virtual void disableAudioUnit() = 0;     // microphone input off
    virtual bool disabled() const = 0;
    virtual void setListener(ListeningAgentListener* listener) = 0;
};

}  // namespace tavrel
