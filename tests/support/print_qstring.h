#pragma once
// GoogleTest shows a QString in a failed assertion as its text (it would print its bytes).
// The printer is found by argument-dependent lookup, so it lives in QString's namespace.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
