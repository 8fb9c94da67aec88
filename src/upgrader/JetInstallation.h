#pragma once

#include "schema/JetFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kx::upgrade {

// An installation from the other platform keeps its three databases as Jet
// files. Their rows are carried into SQLite files under the same names; each
// Jet file is kept beside them, untouched, as "<name>.jet.mdb".

// Whether the installation's logging database is a Jet file.
bool hasJetContest(const QString& installation);

// The version recorded in a Jet logging database, read from its table Versio
// alone. Throws DbError naming the file.
QString jetRecordedVersion(const QString& contestFile);

// The name a Jet database is kept under: "Contest.mdb" gives "Contest.jet.mdb".
QString jetKeptName(const QString& name);

// What the carry did, for the report shown at its end.
struct CarryReport {
    QList<jet::TableCarry> tables;
    QStringList notes;
    QString text() const;
};

// The report a finished carry leaves in the installation.
inline const QString CarryReportName = QStringLiteral("Traspaso Jet.txt");

// A carry began in an earlier run that stopped before its end: its Jet files
// are kept aside and no report was written, so the user's rows of Extres.mdb
// are still to come.
bool jetCarryPending(const QString& installation);

// Before the release steps: every table of the Jet Contest.mdb into a new
// SQLite Contest.mdb of today's schema, the shipped rows of a table replaced
// by the user's; then each of the three databases that is a Jet file moved
// aside. The release steps then upgrade the SQLite file as they would any
// older one. Nothing is moved when a step fails.
// `waiting` is called now and then while the Jet file is read.
void carryJetContest(const QString& installation, CarryReport& report, const std::function<void()>& waiting = {});

// After the release steps, which install the release's Extres.mdb: the
// user's rows of the Jet Extres.mdb kept aside (operators, voice keyer,
// language) replace the shipped ones; a shipped database the release did not
// bring is laid out from the program's own.
void carryJetExtres(const QString& installation, CarryReport& report);

}  // namespace kx::upgrade
