#pragma once

#include "schema/Database.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

namespace kx::test {

// Every row of a table by rowid, with the fields named (all when empty).
QList<QVariantMap> rowsOf(const Database& db, const QString& table, const QStringList& fields = {});

// Rows as lines to compare and print, each value with its kind: text "12"
// or a real 12.0 is not the whole number 12.
QStringList linesOf(const QList<QVariantMap>& rows);

// Each QSO of a list in `order`, as the texts of `fields` joined by spaces.
// The fields are SQL over the QSO's columns ("substr([HORA], 1, 5)" is the
// hour and minute); a null shows as an empty text.
QStringList qsoLines(const Database& db, int list, const QString& fields, const QString& order = QStringLiteral("[ID]"));
// The same, each QSO by its key.
QMap<qint64, QString> qsoLinesByKey(const Database& db, int list, const QString& fields);

}  // namespace kx::test
