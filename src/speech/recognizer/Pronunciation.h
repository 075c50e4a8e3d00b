#pragma once
#include <QString>
#include <QStringList>

namespace tavrel {

// A pronunciation in the recogniser model's phones (CMU style: "HH AH L OW")
// for a word the dictionary lacks, from eSpeak NG's phonemes.
QString pronunciationFromEspeak(const QString& espeakPhonemes);
QString pronounce(const QString& word);

// The phones of the acoustic model (without silence).
const QStringList& modelPhones();

}  // namespace tavrel
