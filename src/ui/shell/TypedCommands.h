#pragma once
#include "ui/shell/ShellVoice.h"

namespace tavrel {

// Reads typed words against ABNF grammars as the recogniser would: the same
// word network and tag evaluation, so a typed command carries the same
// meaning (base type, type, value) and grammar name as a spoken one.
// References to other grammars resolve to grammars given by name, else to
// grammar files among the application's resources (never outside them).
std::optional<HeardResult> interpretTypedWords(const QString& text, const QMap<QString, QString>& grammars,
                                               const QStringList& names);

}  // namespace tavrel
