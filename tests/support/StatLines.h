#pragma once

#include "results/Statistics.h"

#include <QStringList>

namespace kx::test {

// The texts of statistics lines, in order, as a list shows them.
inline QStringList texts(const QList<StatLine>& lines)
{
    QStringList out;
    for (const StatLine& l : lines)
        out << l.text;
    return out;
}

}  // namespace kx::test
