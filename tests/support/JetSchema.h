#pragma once

#include "schema/Database.h"
#include "schema/Schema.h"
#include "support/JetWriter.h"
#include "support/Rows.h"

#include <QHash>

namespace kx::test {

// A field of today's schema, as PRAGMA table_info gives it.
struct SchemaColumn {
    QString name;
    QString type;
    bool notNull;
    QString defaultValue;
    bool key;
};
QList<SchemaColumn> schemaColumns(DatabaseKind kind, const QString& table);

// The Jet columns of a table of today's schema, typed as the old program
// kept them: Yes/No for the flags, moments for dates and times, single for
// the list factor, 16-bit integers for part numbers, memos for comments.
QList<JetColumn> jetColumnsOf(DatabaseKind kind, const QString& table);

// A value of today's schema as a Jet column of that type holds it: dates and
// times back to moments, flags to Yes/No.
QVariant jetValueOf(const JetColumn& column, const QVariant& stored);

// A written value as the program's database holds it after the carry.
QVariant expectedValue(const JetColumn& column, const QVariant& written);

// Compares every row and field written to a Jet table with the same table of
// `db`, row by row in rowid order; fields in `skip` are left alone and those
// in `fixed` must hold that value in every row. Failures name table, row and
// field.
void expectSameRows(const Database& db, const JetTable& written, const QStringList& skip = {},
                    const QHash<QString, QVariant>& fixed = {});

}  // namespace kx::test
