#pragma once

#include "schema/Database.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace kx::test {

// Every row of a table by rowid, with the fields named (all when empty).
QList<QVariantMap> rowsOf(const Database& db, const QString& table, const QStringList& fields = {});

// Rows as lines to compare and print, each value with its kind: text "12"
// or a real 12.0 is not the whole number 12.
QStringList linesOf(const QList<QVariantMap>& rows);

}  // namespace kx::test
