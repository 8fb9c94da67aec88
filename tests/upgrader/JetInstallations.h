#pragma once

#include "schema/Database.h"
#include "schema/Schema.h"
#include "support/JetSchema.h"
#include "support/JetWriter.h"

#include <QHash>
#include <QTemporaryDir>

namespace kx::test {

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
// program file "Kestrelog.exe", and its three databases as Jet files, each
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

}  // namespace kx::test
