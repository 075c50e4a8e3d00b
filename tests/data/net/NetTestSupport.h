/*
 * Lets GoogleTest print QString and QByteArray values in failed assertions as quoted text, through
 * PrintTo overloads it looks up.
 */
#pragma once
#include "support/TestSupport.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

