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
    QStringList tableLines;  // one table a line, notes indented
    QStringList notes;
    QString text() const;
};

// The report a finished carry leaves in the installation.
inline const QString CarryReportName = QStringLiteral("Traspaso Jet.txt");

// The file steps of a carry, in the order they happen. A run stopped after
// any of them (or between two) leaves the installation in a state the next
// run finishes, or starts the carry over from.
enum class CarryStep {
    PartBegun,       // rows in "Contest.mdb.part", not yet whole
    PartWhole,       // the new file complete and on disk
    AsideNamed,      // the names the Jet files are moved aside under, on disk
    ContestKept,     // the Jet Contest.mdb moved aside
    ExtresKept,      // the same for Extres.mdb
    TemplatesKept,   // the same for Predefinidos.mdb
    ReportBegun,     // what was carried so far kept for the report
    ContestInPlace,  // the new Contest.mdb under its name
    StepsDone,       // the release steps run
    ExtresCarried,   // the user's rows of Extres.mdb carried
    ReportWritten,   // the report under its name
};
// Called after each step (a test stops the run there).
using CarryStepHook = std::function<void(CarryStep)>;

// A carry began in an earlier run that stopped before its end: its Jet files
// are kept aside and its report is not written, so the user's rows of
// Extres.mdb are still to come.
bool jetCarryPending(const QString& installation);

// Where the carry under way keeps the Jet file of `name` ("Contest.mdb"):
// "Contest.jet.mdb", or a numbered name where that one was taken; "" when
// there is none.
QString jetKeptFile(const QString& installation, const QString& name);

// The Jet logging database kept aside by a carry that stopped before its new
// Contest.mdb was in place, or "" when there is no such carry.
QString jetContestOfStoppedCarry(const QString& installation);

// Called before a run changes anything: a carry stopped before its new
// Contest.mdb was in place is started over (the Jet files kept aside go back
// under their names and the new file, whole or not, is dropped); what a
// finished carry left behind is cleared.
void settleStoppedCarry(const QString& installation);

// Before the release steps: every table of the Jet Contest.mdb into a new
// SQLite Contest.mdb of today's schema, the shipped rows of a table replaced
// by the user's; then each of the three databases that is a Jet file moved
// aside. The release steps then upgrade the SQLite file as they would any
// older one. Nothing is moved when a step fails.
// `waiting` is called now and then while the Jet file is read.
// What was carried is kept in the installation for the report until the
// report is written.
void carryJetContest(const QString& installation, CarryReport& report, const std::function<void()>& waiting = {},
                     const CarryStepHook& stepDone = {});

// After the release steps, which install the release's Extres.mdb: the
// user's rows of the Jet Extres.mdb kept aside (operators, voice keyer,
// language) replace the shipped ones; a shipped database the release did not
// bring is laid out from the program's own.
void carryJetExtres(const QString& installation, CarryReport& report);

// The end of a carry: the user's rows of Extres.mdb (carryJetExtres), then the
// report of the whole carry, begun in whichever run carried Contest.mdb,
// written as "Traspaso Jet.txt". Returns its text.
QString finishJetCarry(const QString& installation, const CarryStepHook& stepDone = {});

}  // namespace kx::upgrade
