/*
 * Turns loosely typed command-set values into a boolean or a list of phrases, using booleans and
 * numbers directly and other types through their text.
 */
#include "brain/voice/VoiceValues.h"

#include "brain/voice/ResultAnalyzer.h"

namespace tavrel {

bool voiceBoolValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    default:
        return ResultAnalyzer::boolValue(value.toString());
    }
}

QStringList voicePhraseList(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    QStringList out;
    const QVariantList list = value.toList();
    for (const QVariant& v : list) {
        // A null entry keeps its place, so the phrases after it keep their numbers: "a", null, "b"
        // gives three strings.
        if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::Nullptr)
            out.append(QString());
        else
            out.append(v.toString());
    }
    return out;
}

}  // namespace tavrel
