#pragma once

#include "exchange/ExportFiles.h"

namespace kx {

// EDI REG1TEST logs of a contest: one file per active list, for the contest
// committees' robots.

// base path + "-" + cleaned callsign + band + mode + ".edi".
QString ediFileName(const QString& basePath, const QSqlRecord& list);
// The whole file of one list, line by line (without line ends).
QStringList ediLines(const ExportSource& source, const QSqlRecord& list);
// Writes the file of every active list, in list order.
ExportOutcome exportEdi(const ExportSource& source, const QString& basePath, const OverwriteQuestion& ask);

// The number as "0000" (at least four digits); a text that is not a whole
// number stays as it is.
QString ediSerial(const QString& stored);
void writeEdiSerial(ExportText& out, QStringView stored);
// Mode code of a record: 1 SSB, 2 CW, 6 FM, 7 RTTY, else 0.
int ediModeCode(const QString& mode);

}  // namespace kx
