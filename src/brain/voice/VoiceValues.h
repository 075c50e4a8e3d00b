#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrel {

// The boolean value of a text: YES when its first non-blank character is
// Y, y, T, t or a digit 1-9. Booleans and numbers give their own value.
bool voiceBoolValue(const QVariant& value);

// The phrases of a command set's "commands": a QStringList or a list of
// values, where a null value stands for choosing an item by its number and
// becomes a null QString.
QStringList voicePhraseList(const QVariant& value);

}  // namespace tavrel
