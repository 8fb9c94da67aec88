#pragma once

#include "schema/Database.h"
#include "schema/Schema.h"
#include "support/JetWriter.h"

#include <QHash>
#include <QTemporaryDir>

namespace kx::test {

// The Jet columns of a table of today's schema, typed as the old program
// kept them: Yes/No for the flags, moments for dates and times, single for
// the list factor, 16-bit integers for part numbers.
QList<JetColumn> jetColumnsOf(DatabaseKind kind, const QString& table);

// Rows for the logging database's tables: `contests` contests of `lists`
// lists each, every list with `qsos` QSOs, among them accents, Null values,
// empty texts, the largest figures the fields hold, annulled and duplicate
// QSOs; label designs, grid layouts, an address book and the program's
// small tables. Fields an older release lacked are left out by `version`.
// Fixed seed: the same arguments give the same rows.
QList<JetTable> jetContestTables(const QString& version, int contests, int lists, int qsos);

// The reference database's tables of an installation: the user's operators,
// voice keyer and language, and a little reference data of its own.
QList<JetTable> jetExtresTables();

// An installed program of an earlier release on the other platform: the
// program file "kestrelog", and its three databases as Jet files, each
// checked with libmdb's tools when written.
class JetOldInstallation {
public:
    JetOldInstallation(const QString& version, JetVersion jet, int contests = 3, int lists = 3, int qsos = 6);
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    const QList<JetTable>& contestTables() const { return contest_; }
    const QList<JetTable>& extresTables() const { return extres_; }

private:
    QTemporaryDir dir_;
    QList<JetTable> contest_;
    QList<JetTable> extres_;
};

// A written value as the program's database holds it after the carry.
QVariant expectedValue(const JetColumn& column, const QVariant& written);

// Compares every row and field written to a Jet table with the same table of
// `db`, row by row in rowid order; fields in `skip` are left alone and those
// in `fixed` must hold that value in every row. Failures name table, row and
// field.
void expectSameRows(const Database& db, const JetTable& written, const QStringList& skip = {},
                    const QHash<QString, QVariant>& fixed = {});

}  // namespace kx::test
