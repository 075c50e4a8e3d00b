#pragma once
#include <QString>
#include <QVariantMap>

namespace tavrel {

// What the result analyser calls back, one operation per semantic base type.
class ResultAnalyzerDelegate {
public:
    virtual ~ResultAnalyzerDelegate() = default;
    virtual void attentionIssued() = 0;
    virtual void cancelIssued() = 0;
    virtual void confirmationIssued(bool yes) = 0;
    virtual void internalControlCommandIssued(int type) = 0;
    virtual void systemCommandIssued(int type) = 0;
    virtual void phoneCallCommandIssued(int type) = 0;
    virtual void numberDataRecognized() = 0;
    virtual void letterDataRecognized() = 0;
    virtual void contextDataRecognized(int type) = 0;
    virtual void viewCommandIssued(int index, int kind) = 0;  // kind 2 view command, 1 custom command
    virtual void contactDataRecognized(int type) = 0;
    virtual void dialogCommandIssued(int type) = 0;
    virtual void garbageCommandIssued(int type) = 0;
    virtual void commandIssuedWithSNR(float snr, float confidence) = 0;
};

// Dispatches one accepted recognition result by the semantic base type that
// the grammar attached to the recognised phrase.
class ResultAnalyzer {
public:
    explicit ResultAnalyzer(ResultAnalyzerDelegate* delegate = nullptr) : delegate(delegate) {}

    ResultAnalyzerDelegate* delegate = nullptr;  // not owned
    QString spokenSentence;
    QVariantMap semanticInfo;  // "baseType", "type", "value"
    float confidence = 0;
    float SNR = 0;
    QString roName;

    QString getCommand() const { return semanticInfo.value(QStringLiteral("value")).toString(); }

    // YES when the base type is one this analyser knows.
    bool executeCommands();

    // The boolean value of a text: YES when its first non-blank character is
    // Y, y, T, t or a digit 1-9.
    static bool boolValue(const QString& text);
};

}  // namespace tavrel
