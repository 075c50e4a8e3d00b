/*
 * Lets failed gtest assertions show QString and QStringList values as quoted text, through PrintTo
 * overloads that gtest finds by argument-dependent lookup.
 */
#pragma once
// Readable gtest output for Qt strings.
#include <QString>
#include <QStringList>
#include <ostream>

// Lookup searches the namespace of the argument's type, so the overloads must follow Qt into its
// namespace when it has one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << "}";
}
QT_END_NAMESPACE
