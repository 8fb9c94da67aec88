#pragma once

#include <QString>

#include <ostream>

// gtest finds a printer by the argument's namespace: Qt's own, or none.
QT_BEGIN_NAMESPACE
// A text as it reads, in quotes, where a failed check shows it.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
