#pragma once

#include "schema/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace kx {

// Contests made from EDI REG1TEST files, one per contest name and date, each
// with one list per file.

// A file that cannot be imported; the text names the file and, where one
// line is at fault, the line. Meant for a message box.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The key lines of an EDI file, upper-cased, as the import uses them.
struct EdiHeader {
    QString name, address, town, country;  // RName, RAdr1, RCity, RCoun
    QString contestName;                    // TName
    QString startDate, endDate;             // the two dates of TDate, "YYYYMMDD"
    QString call, operators, bandText, section, locator;  // PCall, MOpe1, PBand, PSect, PWWLo
    QString claimedPoints, claimedScore;    // CQSOP, CToSc
    int dateLine = 0;                       // the line of TDate, 0 when absent
};

// The band in MHz of a PBand text: a number with or without a blank and
// "MHz" or "GHz" (MHz when no unit), a comma or a point as decimal sign,
// anywhere in one of the bands; 0 when it names none.
int ediBandMhz(const QString& bandText);
// The local mode name of an EDI mode code, "" for 0 and unknown codes.
QString ediModeName(const QString& code);
// A contest as the list shows it: "YYYY/MM/DD --- NAME".
QString ediEntry(const QString& date, const QString& name);

// One file read for its contest.
struct EdiScanned {
    QString path;
    QString entry;   // empty when the file could not be read
    QString error;   // why it could not, naming the file
};

// The files of one search and the contests they hold, in the order found.
struct EdiScan {
    QList<EdiScanned> files;
    QStringList entries;
};

// Reads the header of every file; a file that cannot be read is kept with
// its error and the others are still read.
EdiScan scanEdiFiles(const QStringList& paths);

// What an import did: the new contests, a message for every contest that
// was not imported, and one for every file imported that differs from what
// it announced.
struct EdiImportOutcome {
    QList<int> contests;
    QStringList errors;
    QStringList notices;
};

// Imports the contests of the chosen entries from the files of the scan,
// each as a new contest in one transaction: a fault in any of its files
// leaves nothing of that contest. `extres` holds the country table.
// How far an import has come, from 0 to 1: told now and then on long work.
using EdiProgress = std::function<void(double done)>;
EdiImportOutcome importEdiContests(const Database& db, const Database& extres, const EdiScan& scan,
                                   const QStringList& entries, const EdiProgress& progress = {});

// The checks a file must pass, without writing anything (the readers' own
// test). Throws ImportError.
void checkEdiFile(const QString& path, const QByteArray& bytes);

}  // namespace kx
