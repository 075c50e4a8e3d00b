/*
 * Turns one recognised meaning, held in semanticInfo, into a call on the delegate. executeCommands
 * reports the signal quality first, then picks the handler by "baseType" and hands it the number
 * read from "type". The result says whether the "baseType" was known, not whether a handler ran.
 */
#include "brain/voice/ResultAnalyzer.h"

namespace tavrel {

// The first character that is not a space decides: " yes", "True" and "10" are true, while "no",
// "0", "-1" and empty text are false.
bool ResultAnalyzer::boolValue(const QString& text) {
    for (QChar c : text) {
        if (c.isSpace()) continue;
        const char ch = c.toLatin1();
        return ch == 'Y' || ch == 'y' || ch == 'T' || ch == 't' || (ch >= '1' && ch <= '9');
    }
    return false;
}

bool ResultAnalyzer::executeCommands() {
    const QString typeKey = QStringLiteral("type");
    // toInt gives 0 for absent text, so this flag is what tells a missing "type" from a real
    // command 0.
    const bool hasType = semanticInfo.contains(typeKey) && !semanticInfo.value(typeKey).isNull();
    const QString typeText = semanticInfo.value(typeKey).toString();
    const int type = typeText.trimmed().toInt();
    const QString baseType = semanticInfo.value(QStringLiteral("baseType")).toString();
    const bool hasValue =
        semanticInfo.contains(QStringLiteral("value")) && !semanticInfo.value(QStringLiteral("value")).isNull();

    // Runs before the "baseType" is matched, so an unknown one is still reported here and then
    // returns false; noise is not reported.
    if (baseType != QLatin1String("garbage") && delegate) delegate->commandIssuedWithSNR(SNR, confidence);

    ResultAnalyzerDelegate* d = delegate;
    if (baseType == QLatin1String("call_tavrel")) {
        if (d) d->attentionIssued();
    } else if (baseType == QLatin1String("cancel")) {
        if (d) d->cancelIssued();
    } else if (baseType == QLatin1String("confirmation")) {
        // Takes the text, not the parsed number: "yes" would parse to 0.
        if (d && hasType) d->confirmationIssued(boolValue(typeText));
    } else if (baseType == QLatin1String("vic")) {
        if (d && hasType) d->internalControlCommandIssued(type);
    } else if (baseType == QLatin1String("system")) {
        if (d && hasType) d->systemCommandIssued(type);
    } else if (baseType == QLatin1String("phone_call_option")) {
        if (d && hasType) d->phoneCallCommandIssued(type);
    } else if (baseType == QLatin1String("number")) {
        // The call carries no value; it stays in semanticInfo.
        if (d && hasValue) d->numberDataRecognized();
    } else if (baseType == QLatin1String("letter")) {
        if (d && hasValue) d->letterDataRecognized();
    } else if (baseType == QLatin1String("navigation")) {
        if (d && hasType) d->contextDataRecognized(type);
    } else if (baseType == QLatin1String("view_action")) {
        // Both view kinds share one handler, and the second argument tells them apart: 2 here, 1
        // below.
        if (d && hasType) d->viewCommandIssued(type, 2);
    } else if (baseType == QLatin1String("view_cust_action")) {
        if (d && hasType) d->viewCommandIssued(type, 1);
    } else if (baseType == QLatin1String("contact")) {
        if (d && hasType) d->contactDataRecognized(type);
    } else if (baseType == QLatin1String("dialog")) {
        if (d && hasType) d->dialogCommandIssued(type);
    } else if (baseType == QLatin1String("garbage")) {
        if (d && hasType) d->garbageCommandIssued(type);
    } else {
        return false;
    }
    return true;
}

}  // namespace tavrel
